#include "run/reissue.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "archiver/archiver.h"
#include "cmdline/options.h"
#include "diag/report.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "locate/open_source.h"
#include "platform/platform.h"
#include "run/explain.h"
#include "run/full_list.h"
#include "run/weeks.h"

namespace {

// The list in place, the archive beside it, and the edition in the archive.
struct Editions {
  char list[kPathSize];
  char archive[kPathSize];
  std::string folder;     // the temporary folder the archive's list went to
  std::string extracted;  // that list's DOS path in the folder
};

// True when the files |a| and |b| hold the same bytes; false when they
// differ or either cannot be read.
bool same_bytes(const char* a, const char* b) {
  constexpr size_t kChunk = 64 * 1024;
  static char chunk_a[kChunk];
  static char chunk_b[kChunk];
  FILE* stream_a = platform_open(a, "rb");
  FILE* stream_b = platform_open(b, "rb");
  bool same = stream_a != nullptr && stream_b != nullptr;
  while (same) {
    size_t got_a = fread(chunk_a, 1, kChunk, stream_a);
    size_t got_b = fread(chunk_b, 1, kChunk, stream_b);
    same = got_a == got_b && std::memcmp(chunk_a, chunk_b, got_a) == 0 && ferror(stream_a) == 0 &&
           ferror(stream_b) == 0;
    if (got_a == 0) break;
  }
  if (stream_a != nullptr) fclose(stream_a);
  if (stream_b != nullptr) fclose(stream_b);
  return same;
}

// True when the archive |archive| is a regular file written later than the
// list |list|.
bool archive_is_newer(const char* archive, const char* list) {
  int64_t archive_time = 0;
  int64_t list_time = 0;
  return platform_modification_time(archive, &archive_time) && platform_modification_time(list, &list_time) &&
         archive_time > list_time;
}

// Extracts the archive's list of day |day| into a new temporary folder
// beside the list in place. Returns false, having said why, when it
// cannot; the folder is then gone.
bool extract_edition(Editions* editions, int day) {
  if (!platform_create_temporary_folder(editions->list, &editions->folder)) {
    std::string reason = platform_error_text();  // before naming the file, which may set the error anew
    report_failure("cannot extract", (platform_disk_name(editions->list) + ": no temporary folder beside it").c_str(),
                   reason.c_str());
    return false;
  }
  char extension[kExtensionTextSize];
  format_day_extension(extension, day);
  int status =
      extract_into_folder(chosen_archivers(), editions->archive, options.new_dir, options.list_stem, extension,
                          editions->folder);
  editions->extracted = editions->folder + "\\" + last_component(editions->list);
  if (status == 0 && platform_name_kind(editions->extracted.c_str()) == NameKind::kRegularFile) return true;
  // A program that could not be run at all has said so already.
  if (status != -1) {
    report_error("%s is newer than %s, but its list of that day could not be extracted (status %d): the list in "
                 "place stays",
                 platform_disk_name(editions->archive).c_str(), platform_disk_name(editions->list).c_str(), status);
  }
  platform_remove_temporary_folder(editions->folder);
  return false;
}

// Judges the extracted edition and gives it the list's name when it is
// good. Returns true when it took the name.
bool judge_and_take(const Editions& editions) {
  if (judge_list_file(editions.extracted.c_str()) != ListVerdict::kGood) {
    report_error("%s is newer than %s and holds another edition of that day's list, with a bad checksum: it was "
                 "not taken, the list in place stays; put a sound copy of the archive in its place",
                 platform_disk_name(editions.archive).c_str(), platform_disk_name(editions.list).c_str());
    return false;
  }
  FolderTake taken = platform_take_from_folder(editions.folder, last_component(editions.list), editions.list);
  if (taken != FolderTake::kMoved) {
    std::string why = taken == FolderTake::kNotMoved ? platform_error_text() : std::string("the unpacker left more");
    report_failure("cannot replace", platform_disk_name(editions.list).c_str(), why.c_str());
    return false;
  }
  report_error("%s is newer than %s and holds another edition of that day's list, with a good checksum: it "
               "replaced the list in place",
               platform_disk_name(editions.archive).c_str(), platform_disk_name(editions.list).c_str());
  printf("Re-issued nodelist: %s\n", editions.list);
  return true;
}

}  // namespace

bool take_reissued_list(char* path, int* day) {
  Editions editions;
  if (!newest_list_is_there(editions.list)) return false;
  std::strcpy(editions.archive, editions.list);
  to_archive_name(editions.archive, options.archive_letter);
  if (!archive_is_newer(editions.archive, editions.list)) return false;
  int newest_day = friday_day(0);
  if (!extract_edition(&editions, newest_day)) return false;
  // The same bytes are the list in place (the run's own archive of it, say):
  // nothing to tell.
  bool taken = !same_bytes(editions.extracted.c_str(), editions.list) && judge_and_take(editions);
  platform_remove_temporary_folder(editions.folder);
  if (!taken) return false;
  snprintf(path, kPathSize, "%s", editions.list);
  *day = newest_day;
  return true;
}
