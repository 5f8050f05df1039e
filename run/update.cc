#include "run/update.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archiver/archiver.h"
#include "cmdline/options.h"
#include "cmdline/switches.h"
#include "diag/abort.h"
#include "diag/report.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "engine/checksum.h"
#include "engine/first_line.h"
#include "engine/list_source.h"
#include "engine/output_writer.h"
#include "locate/open_source.h"
#include "platform/platform.h"
#include "run/bridge.h"
#include "run/clean_up.h"
#include "run/explain.h"
#include "run/full_list.h"
#include "run/help.h"
#include "run/new_list_file.h"
#include "run/plan.h"
#include "run/reissue.h"
#include "run/weeks.h"

namespace {

// The state of the run; it lives for the whole process.
int16_t weeks_back;
int newest_day;
ListSource* chain_head;
char new_list_path[kPathSize];
// Where the new list is written until it is whole.
char unfinished_path[kPathSize];
// The new list's archive, once it is made.
char archive_path[kPathSize];
FILE* output_stream;
uint16_t expected_crc;
// After the last line: 0 when the list is sound.
uint16_t verdict;

void write_banner() {
  FILE* stream = error_stream();
  write_version_line(stream);
  fprintf(stream, "Brings a weekly node list up to date from its difference files.\n");
}

void read_arguments(char** argv) {
  for (char** argument = argv + 1; *argument != nullptr; ++argument) {
    if (!apply_switch(*argument)) {
      std::string shown;
      escape_line(*argument, strlen(*argument), &shown);
      report_error("%s is not a switch: see the usage below", shown.c_str());
      write_usage(error_stream());
      end_process(kUsage);
    }
  }
}

bool make_archive();
void clean_up(bool good, bool archive_missing);

// With /BRIDGE, when the chain of difference files does not reach the
// newest Friday: that Friday's full list, taken from its archive, becomes
// the new list, and the run ends as one that wrote it. Where that list
// stands in place already, a re-issue of it in a newer archive does the
// same. Returns when there is no such list to take.
void take_full_list_instead() {
  int day = 0;
  FullList full = take_newest_full_list(new_list_path, &day);
  bool reissued = full == FullList::kNone && take_reissued_list(new_list_path, &day);
  if (reissued) full = FullList::kGood;
  if (full == FullList::kNone) return;
  verdict = full == FullList::kGood ? 0 : 1;
  bool archive_missing = false;
  if (full == FullList::kGood) {
    newest_day = day;
    format_day_extension(extension_text, day);
    if (!reissued) printf("Full nodelist: %s\n", new_list_path);
    archive_missing = options.make_archive && !make_archive();
  }
  if (chain_head != nullptr && (options.kill_extracted || options.clean_old)) clean_up(verdict == 0, archive_missing);
  end_process(verdict == 0 ? kSoundList : kBadChecksum);
}

void find_old_list() {
  int last_week = options.bridge ? kBridgeWeeksBack : kMaxWeeksBack;
  for (int weeks = 1; weeks <= last_week; ++weeks) {
    chain_head = open_source(options.old_dir, kOldList, friday_day(weeks));
    if (chain_head != nullptr) {
      weeks_back = static_cast<int16_t>(weeks);
      printf("Old nodelist: %s is %d week%s old\n", chain_head->path, weeks_back, weeks_back > 1 ? "s" : "");
      explain_suspect_old_list(chain_head->path);
      return;
    }
  }
  if (options.bridge) take_full_list_instead();
  explain_no_old_list(last_week);
  if (options.bridge) abort_run(kNothingToDo, "Cannot find an old nodelist less than %d weeks old\n", last_week + 1);
  abort_run(kNothingToDo, "Cannot find an old nodelist less than seven weeks old\n");
}

// Stacks the difference files of the following weeks, up to the first one
// that is missing. With /BRIDGE a missing week does not end the chain: the
// next file found is stacked when it follows the chain below it; one that
// does not is passed over as if its Friday had none.
void link_difference_files() {
  Gap gap{};
  int old_weeks = weeks_back;
  while (weeks_back > 0) {
    --weeks_back;
    int day = friday_day(weeks_back);
    ListSource* source = open_source(options.edit_dir, kDifferenceFile, day);
    if (source == nullptr && !options.bridge) break;
    if (source == nullptr || !bridge_gap(&gap, source, chain_head)) {
      note_missing_friday(&gap, day);
      continue;
    }
    source->next = chain_head;
    chain_head = source;
    printf("Applying edit file: %s\n", source->path);
    newest_day = day;
  }
  // A chain that does not reach the newest Friday gives way to that
  // Friday's own full list, when it is there in its archive.
  if (options.bridge && newest_day != friday_day(0)) take_full_list_instead();
  if (!chain_head->is_diff) {
    explain_no_difference_file(old_weeks);
    abort_run(kNothingToDo, "No valid edit file found\n");
  }
}

// The size of the old list at the bottom of the chain, which the new list
// comes near; 0 when it cannot be told.
int64_t old_list_size() {
  ListSource* source = chain_head;
  while (source->next != nullptr) source = source->next;
  int64_t size = source->stream != nullptr ? platform_stream_size(source->stream) : -1;
  return size > 0 ? size : 0;
}

// True when the new list's name is that of one of the run's own inputs.
bool names_an_input(const char* path) {
  for (ListSource* source = chain_head; source != nullptr; source = source->next) {
    if (platform_same_file(path, source->path)) return true;
  }
  return false;
}

[[noreturn]] void cannot_create() { abort_run(kFatal, "Unable to create new node list.\n"); }

void create_new_list() {
  format_day_extension(extension_text, newest_day);
  bool whole = compose_path(new_list_path, nullptr, options.new_dir, options.list_stem, extension_text);
  // Never write over an input, nor under a name that had to be cut short.
  if (!whole) {
    report_error("the new list's name in %s would be longer than the %d characters a name may hold",
                 platform_disk_name(options.new_dir).c_str(), static_cast<int>(kPathRoom));
    cannot_create();
  }
  std::string name = platform_disk_name(new_list_path);
  if (names_an_input(new_list_path)) {
    report_failure("cannot create", name.c_str(), "it is one of this run's own inputs");
    cannot_create();
  }
  if (!new_list_name_usable(new_list_path)) {
    report_failure("cannot create", name.c_str(), "a directory stands under that name");
    cannot_create();
  }
  output_stream = create_unfinished_list(new_list_path, unfinished_path, old_list_size());
  if (output_stream == nullptr) {
    std::string reason = platform_error_text();  // before naming the file, which may set the error anew
    report_failure("cannot create", platform_disk_name(unfinished_path).c_str(), reason.c_str());
    cannot_create();
  }
  output_name(unfinished_path);
  setvbuf(output_stream, nullptr, _IONBF, 0);
  printf("Writing new nodelist: %s\n", new_list_path);
}

// Streams the new list out of the chain. Returns false when what came out
// cannot be a list: no line at all, or a lone first line without its line
// end, which is what a difference file cut inside its first added line
// gives (the number of such a line often reads as 0, the checksum of an
// empty body).
bool write_lines() {
  output_start(output_stream);
  bool first_line_whole = false;
  if (next_line(chain_head)) {
    first_line_whole = current_line.size > 0 && current_line.data[current_line.size - 1] == '\n';
    expected_crc = expected_checksum(current_line.data, current_line.size);
    output_text(current_line.data, current_line.size);
  }
  bool any_body_line = false;
  LineView span;
  // The readers checksum the body's lines in the same walk that finds them.
  CrcStream* body_checksum = output_body_checksum();
  while (next_lines(chain_head, static_cast<size_t>(-1), &span, body_checksum) > 0) {
    any_body_line = true;
    output_checksummed_body(span.data, span.size);
  }
  return any_body_line || first_line_whole;
}

// Judges the checksum, marks a bad list, ends and closes the file.
void finish_new_list(bool is_list) {
  verdict = checksum_verdict(output_checksum(), expected_crc);
  // Nothing a sysop could rely on, and nothing to delete the inputs for.
  if (!is_list && verdict == 0) verdict = 1;
  if (verdict != 0) {
    write_bad_checksum_alarm();
    output_text(kBadChecksumWarning, kBadChecksumWarningSize);
  }
  static const char kEndMark[] = "\x1A";
  output_text(kEndMark, sizeof kEndMark - 1);
  output_stop();
  FILE* stream = output_stream;
  output_stream = nullptr;
  ListFileEnd end = finish_new_list_file(stream, unfinished_path, new_list_path);
  if (end == ListFileEnd::kNamed) return;
  std::string reason = platform_error_text();
  if (end == ListFileEnd::kNotWritten) {
    report_failure("cannot write", platform_disk_name(unfinished_path).c_str(), reason.c_str());
    abort_run(kFatal, "%s", kCannotWriteList);
  }
  report_failure("cannot rename",
                 (platform_disk_name(unfinished_path) + " to " + platform_disk_name(new_list_path)).c_str(),
                 reason.c_str());
  cannot_create();
}

// Packs the new list into its archive. Returns true when the archive was
// made.
bool make_archive() {
  // The extension still holds the new list's day: "179" becomes "A79".
  to_archive_name(extension_text, options.archive_letter);
  char path[kPathSize];
  bool whole = compose_path(path, nullptr, options.archive_dir, options.list_stem, extension_text);
  printf("Creating archive: %s\n", path);
  int status = whole ? make_archive_file(chosen_archivers(), path, new_list_path) : -1;
  if (status != 0) {
    printf("Error creating archive -- Processing continues\n");
    return false;
  }
  std::memcpy(archive_path, path, sizeof path);
  return true;
}

// Flushes what the run made, the new list and its archive, to disk with
// their directories' entries, so that no deletion reaches the disk before
// them. Returns false, having said why, when that failed.
bool made_files_on_disk() {
  for (const char* path : {new_list_path, archive_path}) {
    if (path[0] != '\0' && !platform_flush_to_disk(path)) {
      std::string reason = platform_error_text();  // before naming the file, which may set the error anew
      report_failure("nothing deleted: cannot flush to disk", platform_disk_name(path).c_str(), reason.c_str());
      return false;
    }
  }
  return true;
}

// Deletes the files that /KILL and /CLEAN give up. When the archive was
// asked for and not made (|archive_missing|), /CLEAN keeps the inputs as
// for a bad checksum, so that a later run can make it from them.
void clean_up(bool good, bool archive_missing) {
  for (ListSource* source = chain_head; source != nullptr; source = source->next) close_source(source);
  if (good && archive_missing && options.clean_old) report_error("the inputs are kept: the archive was not made");
  CleanUpPlan plan;
  plan_clean_up(chain_head, options.kill_extracted != 0, options.clean_old != 0, good && !archive_missing,
                options.archive_letter, &plan);
  if (plan.count == 0 || !made_files_on_disk()) return;
  for (int i = 0; i < plan.count; ++i) {
    printf("Deleting: %s\n", plan.names[i]);
    if (platform_delete(plan.names[i]) == 0) continue;
    std::string reason = platform_error_text();  // before looking at the name, which may set the error anew
    // The plan names each input's archive too, which need not be there.
    if (platform_name_kind(plan.names[i]) != NameKind::kAbsent) {
      report_failure("cannot delete", platform_disk_name(plan.names[i]).c_str(), reason.c_str());
    }
  }
}

}  // namespace

int run_update(char** argv) {
  write_banner();
  reset_options();
  read_arguments(argv);
  if (options.plan) {
    write_plan();
    return kSoundList;
  }
  if (!lock_new_list_directory(options.new_dir)) {
    abort_run(kBusy, "Another run is busy in the new list's directory; try again later\n");
  }
  find_old_list();
  link_difference_files();
  create_new_list();
  bool is_list = write_lines();
  finish_new_list(is_list);
  bool good = verdict == 0;
  bool archive_missing = options.make_archive && !make_archive();
  if (options.kill_extracted || options.clean_old) clean_up(good, archive_missing);
  return good ? kSoundList : kBadChecksum;
}
