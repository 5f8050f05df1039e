/*
 * Takes DOS paths apart, puts them together and folds letter case. split_path skips a drive prefix
 * with after_drive, takes the directory up to the last backslash, and takes the stem and extension
 * around the name's first period, cutting each piece to its size with copy_cut. compose_path
 * appends each present piece through put, which writes only within kPathRoom and clears the
 * complete flag whenever it drops a character.
 */
#include "dos/path.h"

#include <cstring>

namespace {

// Copies at most |limit| characters of the |size| at |from| into |to| and
// terminates it.
void copy_cut(char* to, const char* from, size_t size, size_t limit) {
  // The caller's buffer needs limit + 1 bytes; longer input is cut, not refused.
  if (size > limit) size = limit;
  memcpy(to, from, size);
  to[size] = 0;
}

// The text after the drive letter and colon, if |path| has them.
const char* after_drive(const char* path) { return (path[0] != 0 && path[1] == ':') ? path + 2 : path; }

bool is_present(const char* piece) { return piece != nullptr && piece[0] != 0; }

// The destination of compose_path with its room count.
struct ComposeState {
  char* dest;
  size_t length;
  bool complete;  // false once anything was dropped
};

// A character past kPathRoom is dropped, so with the terminator a destination never needs more
// than kPathRoom + 1 bytes.
void put(ComposeState* s, char c) {
  if (s->length < kPathRoom) {
    s->dest[s->length++] = c;
  } else {
    s->complete = false;
  }
}

void put_text(ComposeState* s, const char* text) {
  for (; *text != 0; ++text) put(s, *text);
}

// Gives 0 when nothing is written yet, so a separator check then always adds the separator: a lone
// extension 172 becomes .172.
char last_written(const ComposeState* s) { return s->length == 0 ? 0 : s->dest[s->length - 1]; }

}  // namespace

void split_path(const char* path, char* drive, char* dir, char* stem, char* ext) {
  const char* rest = after_drive(path);
  if (drive != nullptr) copy_cut(drive, path, rest == path ? 0 : 1, kDriveSize - 1);

  const char* last_backslash = strrchr(rest, '\\');
  size_t dir_length = last_backslash == nullptr ? 0 : static_cast<size_t>(last_backslash - rest) + 1;
  if (dir != nullptr) {
    size_t shown = dir_length == 1 ? 1 : (dir_length == 0 ? 0 : dir_length - 1);
    copy_cut(dir, rest, shown, kDirPartSize - 1);
  }

  const char* name = rest + dir_length;
  // The first period of the name, so A.B.C has stem A and extension B.C.
  const char* period = strchr(name, '.');
  if (stem != nullptr) {
    copy_cut(stem, name, period == nullptr ? strlen(name) : static_cast<size_t>(period - name), kStemMax);
  }
  if (ext != nullptr) {
    if (period == nullptr) {
      ext[0] = 0;
    } else {
      copy_cut(ext, period + 1, strlen(period + 1), kExtensionMax);
    }
  }
}

bool compose_path(char* dest, const char* drive, const char* dir, const char* stem, const char* ext) {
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

const char* last_component(const char* path) {
  const char* name = after_drive(path);
  for (const char* p = name; *p != '\0'; ++p) {
    // A slash counts as a separator here, though split_path treats it as an ordinary character.
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  return name;
}

char* last_component(char* path) {
  return const_cast<char*>(last_component(static_cast<const char*>(path)));
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  // True only when both texts ended together, so TQWNET.12 against TQWNET.128 is unequal.
  return *a == *b;
}

void upper_case(char* text) {
  for (; *text != 0; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

void lower_case(char* text) {
  for (; *text != 0; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
}
