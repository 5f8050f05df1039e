#include "run/new_list_file.h"

#include <cstring>
#include <string>

#include "diag/report.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

namespace {

// Whether this run holds the lock of the new list's directory, and when
// not, why the host could not lock there.
bool directory_locked = false;
std::string why_unlocked;
// The file that this run created under the unfinished name, and the disk
// room set aside in it.
FileIdentity unfinished_identity{};
int64_t room_set_aside = 0;

bool same_file(const FileIdentity& a, const FileIdentity& b) { return a.volume == b.volume && a.index == b.index; }

// Says in one line when something that is not a regular file stands
// under the lock file's name in |new_dir|: it is never followed nor
// removed, and the run goes on as where no lock can be had.
void explain_unusable_lock_file(const char* new_dir) {
  char lock_path[kPathSize];
  if (!compose_path(lock_path, nullptr, new_dir, kLockFileName, nullptr)) return;
  NameKind kind = platform_name_kind(lock_path);
  if (kind != NameKind::kDirectory && kind != NameKind::kOther) return;
  report_error("%s is not a regular file (%s): it was left as it stands, and this run goes on without the lock of "
               "the new list's directory",
               platform_disk_name(lock_path).c_str(), kind == NameKind::kDirectory ? "a directory" : "a link or a pipe");
}

}  // namespace

bool lock_new_list_directory(const char* new_dir) {
  DirectoryLock lock = platform_lock_directory(new_dir);
  if (lock == DirectoryLock::kBusy) return false;
  directory_locked = lock == DirectoryLock::kHeld;
  if (!directory_locked) {
    why_unlocked = platform_error_text();
    explain_unusable_lock_file(new_dir);
  }
  // What runs stopped before their end left there is no run's any more.
  platform_remove_abandoned_temporaries(new_dir);
  return true;
}

bool new_list_name_usable(const char* new_list_path) {
  return platform_name_kind(new_list_path) != NameKind::kDirectory;
}

FILE* create_unfinished_list(const char* new_list_path, char* unfinished_path, int64_t expected_size) {
  std::strcpy(unfinished_path, new_list_path);
  to_unfinished_name(unfinished_path);
  if (platform_name_kind(unfinished_path) != NameKind::kAbsent) {
    // Only a locked directory tells that what stands there is an earlier
    // run's and not the file of a run that is writing now.
    if (!directory_locked) {
      report_error("%s is there and %s cannot be locked in the new list's directory (%s): remove it once no run "
                   "is writing it",
                   unfinished_path, kLockFileName, why_unlocked.c_str());
      return nullptr;
    }
    platform_remove(unfinished_path);
  }
  FILE* stream = platform_create_exclusive(unfinished_path);
  if (stream == nullptr) return nullptr;
  if (!platform_stream_identity(stream, &unfinished_identity)) unfinished_identity = {};
  // Room found once for the whole list costs less than room found for each
  // write.
  room_set_aside = platform_set_aside_room(stream, expected_size) ? expected_size : 0;
  return stream;
}

ListFileEnd finish_new_list_file(FILE* stream, const char* unfinished_path, const char* new_list_path) {
  // The data is not flushed here: a power cut may leave the list cut short
  // under its name, but the inputs it was made from are all still there, so
  // the next run makes it again. The run flushes before it deletes any of
  // them, and a run that finds the list with nothing left to make it from
  // judges it by its checksum.
  if (room_set_aside > 0 && std::fflush(stream) == 0) platform_give_back_room(stream, room_set_aside);
  if (std::fclose(stream) != 0) return ListFileEnd::kNotWritten;
  // Without the lock another run may have put its own file there: only the
  // file this run wrote gets the list's name.
  FileIdentity named{};
  if (!platform_name_identity(unfinished_path, &named) || !same_file(named, unfinished_identity)) {
    report_error("%s is no longer the file this run wrote: the new list was not named", unfinished_path);
    return ListFileEnd::kNotNamed;
  }
  if (platform_replace(unfinished_path, new_list_path) != 0) return ListFileEnd::kNotNamed;
  return ListFileEnd::kNamed;
}
