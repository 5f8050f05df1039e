#include "run/explain.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmdline/options.h"
#include "diag/report.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "locate/open_source.h"
#include "platform/platform.h"
#include "run/full_list.h"
#include "run/weeks.h"

const char kBadChecksumWarning[] = ";A WARNING -- This file generated a bad CRC -- its data is suspect!\r\n";
const size_t kBadChecksumWarningSize = sizeof kBadChecksumWarning - 1;

void write_bad_checksum_alarm() {
  fprintf(error_stream(), "Bad CRC!  One or more input files may have been corrupted\n");
}

namespace {

// Composes the name of day |day|'s file in |dir| with |stem| into |path|
// (kPathSize bytes). False when it does not fit.
bool day_path(char* path, const char* dir, const char* stem, int day) {
  char extension[kExtensionTextSize];
  format_day_extension(extension, day);
  return compose_path(path, nullptr, dir, stem, extension);
}

bool is_there(const char* path) {
  char name[kFileNameSize];
  return find_first_name(path, name);
}

// Says in one reason line that the directory |dir| cannot be listed, when
// that is so: nothing was found there for that reason. Returns true when it
// said so.
bool report_unlistable(const char* dir) {
  if (platform_directory_listable(dir)) return false;
  std::string reason = platform_error_text();  // before naming the directory, which may set the error anew
  report_failure("cannot read the directory", platform_disk_name(dir).c_str(), reason.c_str());
  return true;
}

// Says that the newest Friday's list at |path| is in place, once its
// checksum was judged: a list under that name is trusted only when whole.
void report_up_to_date(const char* path) {
  std::string name = platform_disk_name(path);
  // A list cut short by a power cut before its data reached the disk, say.
  if (judge_list_file(path) == ListVerdict::kBad) {
    report_error("%s is the list of the newest Friday, but its checksum is bad: it is cut short or damaged; delete "
                 "it and run again with the list before it and the difference files, or put a sound copy there",
                 name.c_str());
    return;
  }
  report_error("%s is already the list of the newest Friday: the list is up to date, nothing to do", name.c_str());
}

}  // namespace

bool newest_list_is_there(char* path) {
  return day_path(path, options.new_dir, options.list_stem, friday_day(0)) && is_there(path);
}

void explain_no_old_list(int weeks) {
  char path[kPathSize];
  if (newest_list_is_there(path)) {
    report_up_to_date(path);
    return;
  }
  if (report_unlistable(options.old_dir)) return;
  std::string dir = platform_disk_name(options.old_dir);
  for (int back = weeks + 1; back <= kWeeksNamedBack; ++back) {
    if (!day_path(path, options.old_dir, options.list_stem, friday_day(back)) || !is_there(path)) continue;
    report_error("no list of the last %d Fridays could be taken from %s; the newest there, %s, is %d weeks old: "
                 "put the network's newest list there",
                 weeks, dir.c_str(), platform_disk_name(path).c_str(), back);
    return;
  }
  report_error("no list of the last %d Fridays is in %s: put the network's newest list there", kWeeksNamedBack,
               dir.c_str());
}

void explain_no_difference_file(int weeks_old) {
  char path[kPathSize];
  if (newest_list_is_there(path)) {
    report_up_to_date(path);
    return;
  }
  if (report_unlistable(options.edit_dir)) return;
  // The first Friday after the old list; with /BRIDGE, the newest one.
  int weeks = options.bridge ? 0 : weeks_old - 1;
  int day = friday_day(weeks);
  char probe[kPathSize];
  char extension[kExtensionTextSize];
  format_probe_extension(extension, day);
  if (!compose_path(probe, nullptr, options.edit_dir, options.diff_stem, extension) || is_there(probe)) return;
  if (!day_path(path, options.edit_dir, options.diff_stem, day)) return;
  int days = days_since_friday(weeks);
  report_error("%s, the difference file of day %03d, is not in %s, nor its archive: it has not come yet "
               "(its Friday was %d day%s ago)",
               last_component(platform_disk_name(path).c_str()), day, platform_disk_name(options.edit_dir).c_str(),
               days, days == 1 ? "" : "s");
}

bool explain_suspect_old_list(const char* path) {
  FILE* stream = platform_open(path, "rb");
  if (stream == nullptr) return false;
  // The warning line, the end mark and a little room for what a copy adds.
  char tail[kBadChecksumWarningSize + 8];
  long want = static_cast<long>(sizeof tail);
  size_t got = 0;
  if (fseek(stream, -want, SEEK_END) == 0 || fseek(stream, 0, SEEK_SET) == 0) got = fread(tail, 1, sizeof tail, stream);
  fclose(stream);
  std::string text(tail, got);
  if (text.find(kBadChecksumWarning) == std::string::npos) return false;
  std::string name = platform_disk_name(path);
  report_error("%s ends with the warning line of a bad checksum that an earlier run wrote: its data is suspect; "
               "delete it and the next run starts again from the list before it",
               name.c_str());
  return true;
}
