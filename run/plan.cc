#include "run/plan.h"

#include <cstdio>
#include <string>

#include "cmdline/options.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "locate/calendar.h"
#include "locate/open_source.h"
#include "platform/platform.h"
#include "run/explain.h"
#include "run/update.h"
#include "run/weeks.h"

namespace {

// How a day's file is there.
enum class Found { kNot, kPlain, kArchive };

// Looks for day |day|'s file with |stem| in |dir|: under its own name, else
// its archive. Writes the name found, on disk, into |name|.
Found find_day_file(const char* dir, const char* stem, int day, std::string* name) {
  char path[kPathSize];
  char extension[kExtensionTextSize];
  format_day_extension(extension, day);
  if (!compose_path(path, nullptr, dir, stem, extension)) return Found::kNot;
  char found[kFileNameSize];
  if (find_first_name(path, found)) {
    *name = last_component(platform_disk_name(path).c_str());
    return Found::kPlain;
  }
  to_archive_name(path, options.archive_letter);
  if (!find_first_name(path, found)) return Found::kNot;
  *name = last_component(platform_disk_name(path).c_str());
  return Found::kArchive;
}

// Writes the lines of the Friday |weeks| weeks before the newest one under
// |key|: its day, its date and how many days ago it was.
void write_friday(const char* key, int weeks) {
  LocalTime date = friday_date(weeks);
  printf("%s_day=%03d\n%s_date=%04d-%02d-%02d\n%s_days=%d\n", key, day_number(date), key, date.year, date.month,
         date.day, key, days_since_friday(weeks));
}

void write_found(const char* key, const std::string& name, Found found, int weeks) {
  printf("%s=%s\n%s_in=%s\n", key, name.c_str(), key, found == Found::kPlain ? "file" : "archive");
  write_friday(key, weeks);
}

// The newest Friday's full list in its archive, as a run under /BRIDGE may
// take it.
bool newest_full_list_in_archive() {
  std::string name;
  return options.bridge && find_day_file(options.old_dir, options.list_stem, friday_day(0), &name) == Found::kArchive;
}

}  // namespace

void write_plan() {
  write_friday("newest_friday", 0);
  char path[kPathSize];
  if (newest_list_is_there(path)) {
    printf("list=%s\n", last_component(platform_disk_name(path).c_str()));
    write_friday("list", 0);
    printf("would=nothing\nreason=up-to-date\n");
    return;
  }
  int last_week = options.bridge ? kBridgeWeeksBack : kMaxWeeksBack;
  int list_weeks = 0;
  std::string name;
  for (int weeks = 1; weeks <= last_week && list_weeks == 0; ++weeks) {
    Found found = find_day_file(options.old_dir, options.list_stem, friday_day(weeks), &name);
    if (found != Found::kNot) {
      write_found("list", name, found, weeks);
      list_weeks = weeks;
    }
  }
  if (list_weeks == 0) {
    printf(newest_full_list_in_archive() ? "would=full-list\nreason=no-old-list\n" : "would=nothing\nreason=no-old-list\n");
    return;
  }
  // The difference files that follow, up to the first missing one (with
  // /BRIDGE across missing ones): the newest found, and the Friday awaited
  // after it.
  int newest_found = list_weeks;
  int count = 0;
  std::string newest_name;
  for (int weeks = list_weeks - 1; weeks >= 0; --weeks) {
    Found found = find_day_file(options.edit_dir, options.diff_stem, friday_day(weeks), &name);
    if (found == Found::kNot) {
      if (!options.bridge) break;
      continue;
    }
    ++count;
    newest_found = weeks;
    newest_name = name;
  }
  printf("difference_files=%d\n", count);
  if (count > 0) printf("newest_difference_file=%s\n", newest_name.c_str());
  if (newest_found > 0) {
    char awaited[kPathSize];
    char extension[kExtensionTextSize];
    format_day_extension(extension, friday_day(newest_found - 1));
    if (compose_path(awaited, nullptr, options.edit_dir, options.diff_stem, extension)) {
      printf("awaited=%s\n", last_component(platform_disk_name(awaited).c_str()));
    }
    write_friday("awaited", newest_found - 1);
  }
  // A chain that does not reach the newest Friday gives way to that
  // Friday's full list, as in a run.
  if (count > 0 && newest_found == 0) {
    printf("would=new-list\nreason=difference-files\n");
  } else if (newest_full_list_in_archive()) {
    printf("would=full-list\nreason=%s\n", count > 0 ? "difference-files-so-far" : "no-difference-file");
  } else if (count > 0) {
    printf("would=new-list\nreason=difference-files-so-far\n");
  } else {
    printf("would=nothing\nreason=no-difference-file\n");
  }
}
