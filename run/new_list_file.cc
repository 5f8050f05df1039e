#include "run/new_list_file.h"

#include <cstring>

#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

bool lock_new_list_directory(const char* new_dir) {
  return platform_lock_directory(new_dir) != DirectoryLock::kBusy;
}

bool new_list_name_usable(const char* new_list_path) {
  return platform_name_kind(new_list_path) != NameKind::kDirectory;
}

FILE* create_unfinished_list(const char* new_list_path, char* unfinished_path) {
  std::strcpy(unfinished_path, new_list_path);
  to_unfinished_name(unfinished_path);
  // The directory is locked, so what stands there is an earlier run's.
  if (platform_name_kind(unfinished_path) != NameKind::kAbsent) platform_remove(unfinished_path);
  return platform_create_exclusive(unfinished_path);
}

ListFileEnd finish_new_list_file(FILE* stream, const char* unfinished_path, const char* new_list_path) {
  if (std::fclose(stream) != 0) return ListFileEnd::kNotWritten;
  if (platform_replace(unfinished_path, new_list_path) != 0) return ListFileEnd::kNotNamed;
  return ListFileEnd::kNamed;
}
