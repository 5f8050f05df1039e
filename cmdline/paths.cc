#include "cmdline/paths.h"

#include <cstdio>
#include <cstring>

#include "dos/path.h"

namespace {

// Length of the directory part of |value| behind its drive (up to and
// including its last backslash), 0 when it holds no backslash.
size_t dir_part_length(const char* value) {
  const char* rest = (value[0] != 0 && value[1] == ':') ? value + 2 : value;
  const char* last = strrchr(rest, '\\');
  return last == nullptr ? 0 : static_cast<size_t>(last - rest) + 1;
}

}  // namespace

bool path_spec_usable(const char* value) {
  if (value == nullptr || value[0] == 0) return false;
  size_t length = strlen(value);
  if (value[length - 1] != '.') return length < kPathSize;
  return dir_part_length(value) < kDirPartSize;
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
  char drive[kDriveSize];
  char dir[kDirPartSize];
  split_path(value, drive, dir, stem_setting, nullptr);
  upper_case(drive);
  upper_case(dir);
  if (stem_setting != nullptr) upper_case(stem_setting);
  compose_path(dir_setting, drive, dir, nullptr, nullptr);
}
