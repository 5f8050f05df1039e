#include "run/full_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmdline/options.h"
#include "diag/report.h"
#include "dos/path.h"
#include "engine/checksum.h"
#include "engine/line_reader.h"
#include "engine/list_source.h"
#include "locate/open_source.h"
#include "platform/platform.h"
#include "run/explain.h"
#include "run/weeks.h"

namespace {

constexpr char kEndMark = 0x1A;

}  // namespace

bool list_checksum_is_good(FILE* stream) {
  constexpr size_t kChunk = 64 * 1024;
  static char chunk[kChunk];
  std::string first;
  bool in_first = true;
  CrcStream body;
  crc_stream_start(&body, 0);
  // The last byte read is held back: an end mark there is not part of the body.
  bool held = false;
  char last = 0;
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0) {
    size_t at = 0;
    if (in_first) {
      const char* end = static_cast<const char*>(memchr(chunk, '\n', got));
      size_t take = end == nullptr ? got : static_cast<size_t>(end - chunk) + 1;
      if (first.size() + take > kLineLimit) return false;
      first.append(chunk, take);
      at = take;
      in_first = end == nullptr;
    }
    if (at == got) continue;
    if (held) crc_stream_add(&body, &last, 1);
    crc_stream_add(&body, chunk + at, got - at - 1);
    last = chunk[got - 1];
    held = true;
  }
  if (ferror(stream) != 0 || in_first) return false;
  if (held && last != kEndMark) crc_stream_add(&body, &last, 1);
  uint16_t expected = expected_checksum(first.data(), first.size());
  return checksum_verdict(crc_stream_value(&body), expected) == 0;
}

ListVerdict judge_list_file(const char* path) {
  FILE* stream = platform_open(path, "rb");
  if (stream == nullptr) return ListVerdict::kUnreadable;
  bool good = list_checksum_is_good(stream);
  fclose(stream);
  return good ? ListVerdict::kGood : ListVerdict::kBad;
}

FullList take_newest_full_list(char* path, int* day) {
  // The list lands in the old list's directory; it is the new list only
  // where that is the new list's directory too, however the two are spelled.
  if (!platform_same_directory(options.old_dir, options.new_dir)) return FullList::kNone;
  char newest[kPathSize];
  if (newest_list_is_there(newest)) return FullList::kNone;
  int newest_day = friday_day(0);
  // The list is judged where the unpacker left it and takes its name only
  // when its checksum is good: a bad list, or a run stopped while it is
  // judged, leaves nothing under the name.
  std::string folder;
  ListSource* list = open_source(options.old_dir, kOldList, newest_day, &folder);
  if (list == nullptr) return FullList::kNone;
  if (!list->extracted) {
    // Found plain after all (in another case, say): it is the list already.
    close_source(list);
    free(list);
    return FullList::kNone;
  }
  bool good = list_checksum_is_good(list->stream);
  close_source(list);
  std::string name = platform_disk_name(list->path);
  FolderTake taken = good ? platform_take_from_folder(folder, last_component(list->path), nullptr) : FolderTake::kNotLeft;
  std::string why = platform_error_text();
  platform_remove_temporary_folder(folder);
  if (!good) {
    write_bad_checksum_alarm();
    report_error("the full list %s taken from its archive has a bad checksum: it was deleted again and its archive "
                 "kept; put a sound copy of the archive in its place",
                 name.c_str());
    free(list);
    return FullList::kBad;
  }
  if (taken != FolderTake::kMoved) {
    report_failure("cannot extract", name.c_str(), why.c_str());
    free(list);
    return FullList::kNone;
  }
  snprintf(path, kPathSize, "%s", list->path);
  *day = newest_day;
  free(list);
  return FullList::kGood;
}
