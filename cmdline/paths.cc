#include "cmdline/paths.h"

#include <cstdio>
#include <cstring>

char extension_text[8];

namespace {

constexpr size_t kDirMax = 65;        // characters of a directory setting
constexpr size_t kDirPartMax = 64;    // characters of a split directory, final backslash counted
constexpr size_t kStemMax = 8;
constexpr size_t kExtMax = 3;
constexpr int kRoom = 64;             // characters of a composed path

void upper_case(char* text) {
  for (; *text != 0; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

// Copies at most |limit| characters of the |size| at |from| into |to| and
// terminates it.
void copy_cut(char* to, const char* from, size_t size, size_t limit) {
  if (size > limit) size = limit;
  memcpy(to, from, size);
  to[size] = 0;
}

// The text after the drive letter and colon, if |path| has them.
const char* after_drive(const char* path) {
  return (path[0] != 0 && path[1] == ':') ? path + 2 : path;
}

// Length of the directory part of |rest| (up to and including its last
// backslash), 0 when it holds no backslash.
size_t dir_part_length(const char* rest) {
  const char* last = strrchr(rest, '\\');
  return last == nullptr ? 0 : static_cast<size_t>(last - rest) + 1;
}

bool is_present(const char* piece) { return piece != nullptr && piece[0] != 0; }

}  // namespace

bool path_spec_usable(const char* value) {
  if (!is_present(value)) return false;
  size_t length = strlen(value);
  if (value[length - 1] != '.') return length <= kDirMax;
  return dir_part_length(after_drive(value)) <= kDirPartMax;
}

void apply_path_spec(const char* value, char* dir_setting, char* stem_setting) {
  if (!path_spec_usable(value)) {
    printf("Invalid path parameter ignored\n");
    return;
  }
  size_t length = strlen(value);
  if (value[length - 1] != '.') {
    memcpy(dir_setting, value, length + 1);
    upper_case(dir_setting);
    return;
  }
  // Splitting looks only at colons, backslashes and periods, so the pieces
  // are upper-cased after the split.
  char drive[2];
  char dir[kDirPartMax + 1];
  split_path(value, drive, dir, stem_setting, nullptr);
  upper_case(drive);
  upper_case(dir);
  if (stem_setting != nullptr) upper_case(stem_setting);
  compose_path(dir_setting, drive, dir, nullptr, nullptr);
}

void split_path(const char* path, char* drive, char* dir, char* stem, char* ext) {
  const char* rest = after_drive(path);
  if (drive != nullptr) copy_cut(drive, path, rest == path ? 0 : 1, 1);

  size_t dir_length = dir_part_length(rest);
  if (dir != nullptr) {
    size_t shown = dir_length == 1 ? 1 : (dir_length == 0 ? 0 : dir_length - 1);
    copy_cut(dir, rest, shown, kDirPartMax);
  }

  const char* name = rest + dir_length;
  const char* period = strchr(name, '.');
  if (stem != nullptr) {
    copy_cut(stem, name, period == nullptr ? strlen(name) : static_cast<size_t>(period - name),
             kStemMax);
  }
  if (ext != nullptr) {
    if (period == nullptr) {
      ext[0] = 0;
    } else {
      copy_cut(ext, period + 1, strlen(period + 1), kExtMax);
    }
  }
}

namespace {

// The destination of compose_path with its room count.
struct ComposeState {
  char* dest;
  int length;
  bool complete;  // false once anything was dropped
};

void put(ComposeState* s, char c) {
  if (s->length < kRoom) {
    s->dest[s->length++] = c;
  } else {
    s->complete = false;
  }
}

void put_text(ComposeState* s, const char* text) {
  for (; *text != 0; ++text) put(s, *text);
}

char last_written(const ComposeState* s) { return s->length == 0 ? 0 : s->dest[s->length - 1]; }

}  // namespace

bool compose_path(char* dest, const char* drive, const char* dir, const char* stem,
                  const char* ext) {
  ComposeState s = {dest, 0, true};
  if (is_present(drive)) {
    put(&s, drive[0]);
    put(&s, ':');
  }
  if (is_present(dir)) {
    put_text(&s, dir);
    if (last_written(&s) != '\\') put(&s, '\\');
  }
  if (is_present(stem)) put_text(&s, stem);
  if (is_present(ext)) {
    if (last_written(&s) != '.') put(&s, '.');
    put_text(&s, ext[0] == '.' ? ext + 1 : ext);
  }
  dest[s.length] = 0;
  return s.complete;
}

void format_day_extension(char* out, int day) { snprintf(out, 8, "%03d", day); }

void format_probe_extension(char* out, int day) { snprintf(out, 8, "?%02d", day % 100); }

void format_archive_extension(char* out, int day) { snprintf(out, 8, "A%02d", day % 100); }
