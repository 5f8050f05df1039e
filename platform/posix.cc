// The host services of platform.h on a POSIX system (Linux).
//
// A DOS path meets the file system here only: the drive is dropped, each
// backslash becomes "/", and a component that does not exist under exactly
// its own name takes the spelling of the first entry of its directory (in
// byte order) that equals it ignoring ASCII case.
#include "platform/platform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

// The build asks the C library for 64-bit offsets and times (CMakeLists.txt):
// a 32-bit directory position or inode number makes readdir and stat fail
// on many file systems, and a 32-bit clock ends in 2038.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "64-bit file offsets and inode numbers");
static_assert(sizeof(time_t) == 8, "a 64-bit clock");

namespace {

// The permissions of a new file before the umask, as fopen gives them.
constexpr mode_t kNewFileMode = 0666;

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (ascii_lower(*a) != ascii_lower(*b)) return false;
  }
  return *a == *b;
}

// The pattern's "?" fits any one byte; other bytes must be equal ignoring
// ASCII case, and the lengths must be equal.
bool fits_pattern(const char* name, const char* pattern) {
  for (; *name != '\0' && *pattern != '\0'; ++name, ++pattern) {
    if (*pattern != '?' && ascii_lower(*name) != ascii_lower(*pattern)) return false;
  }
  return *name == *pattern;
}

// Skips a leading drive letter and colon.
const char* skip_drive(const char* dos_path) {
  if (dos_path[0] != '\0' && dos_path[1] == ':') return dos_path + 2;
  return dos_path;
}

// The directory in which a component of |prefix| is looked up.
const char* dir_for_listing(const std::string& prefix) {
  return prefix.empty() ? "." : prefix.c_str();
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What a component of a path may name: anything, or only a regular file (an
// input is never a directory, a device or a pipe).
enum class Names { kAnything, kRegularFile };

bool names_it(const std::string& path, Names kind) {
  struct stat st;
  if (kind == Names::kRegularFile) return is_regular_file(path);
  return lstat(path.c_str(), &st) == 0;
}

// Appends to |prefix| the component |wanted| as it is spelled on disk: the
// name itself when it names a |kind| of file, else the first entry of the
// directory in byte order that equals it ignoring ASCII case and names one,
// else |wanted| unchanged.
void append_component(std::string& prefix, const std::string& wanted, Names kind) {
  std::string exact = prefix + wanted;
  if (wanted == "." || wanted == ".." || names_it(exact, kind)) {
    prefix = exact;
    return;
  }
  std::string best;
  if (DIR* dir = opendir(dir_for_listing(prefix))) {
    while (const struct dirent* entry = readdir(dir)) {
      if (!equal_ignoring_case(entry->d_name, wanted.c_str())) continue;
      if (!best.empty() && std::strcmp(entry->d_name, best.c_str()) >= 0) continue;
      if (names_it(prefix + entry->d_name, kind)) best = entry->d_name;
    }
    closedir(dir);
  }
  prefix += best.empty() ? wanted : best;
}

// The host form of |dos_path| (rules in the file comment). The directories
// on the way may name anything; the last component names a |last| kind of
// file.
std::string host_path(const char* dos_path, Names last = Names::kAnything) {
  const char* p = skip_drive(dos_path);
  std::string result;
  std::string component;
  for (;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      bool final_component = *p == '\0';
      if (!component.empty()) append_component(result, component, final_component ? last : Names::kAnything);
      component.clear();
      if (final_component) break;
      result += '/';
    } else {
      component += *p;
    }
  }
  return result;
}

// Opens |host| for reading only when it is a regular file. The check is made
// on what was opened, so nothing can change between the check and the open;
// a pipe does not make the open wait for a writer.
FILE* open_regular_file(const std::string& host) {
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) close(fd);
  return stream;
}

// The position just behind the directory part of |dos_path| (its last
// separator, or the drive), so that the file-name part starts there.
const char* name_part(const char* dos_path) {
  const char* name = skip_drive(dos_path);
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  return name;
}

// A candidate program counts as there when it exists and is not a directory.
bool program_is_there(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool has_directory_part(const char* name) {
  if (name[0] != '\0' && name[1] == ':') return true;
  return std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
}

// The directories of PATH in order, each with a "/" at its end; empty
// entries are left out.
std::vector<std::string> path_directories() {
  std::vector<std::string> dirs;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return dirs;
  while (true) {
    const char* end = std::strchr(path, ':');
    std::string dir = end ? std::string(path, end) : std::string(path);
    if (!dir.empty()) dirs.push_back(dir.back() == '/' ? dir : dir + '/');
    if (end == nullptr) return dirs;
    path = end + 1;
  }
}

// What platform_run_failure tells: set to kProgramNotFound by each search for a
// program, then to the system's reason by a step that fails after it.
const char* run_failure = kProgramNotFound;

// The host path of the program |name|, or an empty text when there is none.
// A name with a drive or a separator is mapped and taken as it is; a bare
// name is looked for under exactly that name in the current directory, then
// in each PATH directory in order. The first candidate that is there wins,
// whether or not it can then be run.
std::string find_program(const char* name) {
  run_failure = kProgramNotFound;
  if (has_directory_part(name)) return host_path(name);
  if (name[0] == '\0') return std::string();
  if (program_is_there(name)) return name;
  for (const std::string& dir : path_directories()) {
    if (program_is_there(dir + name)) return dir + name;
  }
  return std::string();
}

}  // namespace

void platform_host_path(const char* dos_path, char* host) {
  std::string result = host_path(dos_path);
  size_t n = result.size() < kHostPathSize ? result.size() : kHostPathSize - 1;
  std::memcpy(host, result.data(), n);
  host[n] = '\0';
}

bool platform_write_spans(FILE* stream, const WriteSpan* spans, size_t count) {
  // One gathering write takes at most this many spans.
  constexpr size_t kMostSpans = IOV_MAX < 1024 ? IOV_MAX : 1024;
  iovec parts[kMostSpans];
  int fd = fileno(stream);
  size_t done = 0;    // spans written whole
  size_t offset = 0;  // bytes of spans[done] already written
  while (done < count) {
    size_t used = 0;
    for (size_t i = done; i < count && used < kMostSpans; ++i, ++used) {
      size_t skip = i == done ? offset : 0;
      parts[used].iov_base = const_cast<char*>(static_cast<const char*>(spans[i].data) + skip);
      parts[used].iov_len = spans[i].size - skip;
    }
    ssize_t wrote = writev(fd, parts, static_cast<int>(used));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    // Steps over what the call wrote, which may end inside a span.
    size_t left = static_cast<size_t>(wrote);
    while (done < count && left >= spans[done].size - offset) {
      left -= spans[done].size - offset;
      offset = 0;
      ++done;
    }
    offset += left;
  }
  return true;
}

FILE* platform_open(const char* dos_path, const char* mode) {
  if (std::strcmp(mode, "rb") == 0) return open_regular_file(host_path(dos_path, Names::kRegularFile));
  return std::fopen(host_path(dos_path).c_str(), mode);
}

// Of several fitting names the first in byte order is reported, so the
// answer does not depend on the order of the directory's entries.
bool platform_find_first(const char* dos_pattern, char* name) {
  const char* pattern = name_part(dos_pattern);
  std::string dir_dos(dos_pattern, pattern);
  std::string dir = host_path(dir_dos.c_str());
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) return false;
  std::string best;
  while (const struct dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.' || !fits_pattern(entry->d_name, pattern)) continue;
    if (!best.empty() && std::strcmp(entry->d_name, best.c_str()) >= 0) continue;
    if (is_regular_file(dir + entry->d_name)) best = entry->d_name;
  }
  closedir(listing);
  if (best.empty()) return false;
  size_t n = best.size() < 12 ? best.size() : 12;
  std::memcpy(name, best.data(), n);
  name[n] = '\0';
  return true;
}

bool platform_directory_listable(const char* dos_dir) {
  std::string dir = host_path(dos_dir);
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) return errno == ENOENT || errno == ENOTDIR;
  bool listed = true;
  errno = 0;
  while (readdir(listing) != nullptr) {
  }
  if (errno != 0) listed = false;
  int reason = errno;
  closedir(listing);
  errno = reason;
  return listed;
}

int platform_delete(const char* dos_path) {
  return unlink(host_path(dos_path, Names::kRegularFile).c_str()) == 0 ? 0 : -1;
}

void platform_host_file_path(const char* dos_path, char* host) {
  std::string result = host_path(dos_path, Names::kRegularFile);
  size_t n = result.size() < kHostPathSize ? result.size() : kHostPathSize - 1;
  std::memcpy(host, result.data(), n);
  host[n] = '\0';
}

NameKind platform_name_kind(const char* dos_path) {
  struct stat st;
  if (lstat(host_path(dos_path).c_str(), &st) != 0) return NameKind::kAbsent;
  if (S_ISREG(st.st_mode)) return NameKind::kRegularFile;
  if (S_ISDIR(st.st_mode)) return NameKind::kDirectory;
  return NameKind::kOther;
}

bool platform_modification_time(const char* dos_path, int64_t* time) {
  constexpr int64_t kNanosecondsPerSecond = 1000000000;
  struct stat st;
  if (stat(host_path(dos_path, Names::kRegularFile).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *time = static_cast<int64_t>(st.st_mtim.tv_sec) * kNanosecondsPerSecond + st.st_mtim.tv_nsec;
  return true;
}

int platform_remove(const char* dos_path) {
  std::string host = host_path(dos_path);
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return -1;
  int done = S_ISDIR(st.st_mode) ? rmdir(host.c_str()) : unlink(host.c_str());
  return done == 0 ? 0 : -1;
}

FILE* platform_create_exclusive(const char* dos_path) {
  int fd = open(host_path(dos_path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return nullptr;
  FILE* stream = fdopen(fd, "wb");
  if (stream == nullptr) close(fd);
  return stream;
}

int platform_replace(const char* from, const char* to) {
  return rename(host_path(from).c_str(), host_path(to).c_str()) == 0 ? 0 : -1;
}

namespace {

// The directory part of the host path |host|, with its final "/", or an
// empty text for a name in the current directory.
std::string directory_of(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

// The host path of a file named |name| in the directory |dos_dir|.
std::string in_directory(const char* dos_dir, const char* name) {
  std::string dir = host_path(dos_dir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name;
}

// How often the lock file is opened anew when the one opened was removed,
// or made, by another run in between.
constexpr int kLockTries = 8;

// Opens the regular file |path| to lock it: for reading and writing where
// allowed (network file systems lock only such files), else for reading.
// What stands there is opened where it stands; only when nothing does is
// the file made, exclusively, and then |created| is set. Never through a
// link; a pipe, a directory or a device is refused (EISDIR for a
// directory, EINVAL for the rest) and left as it is. Not inherited.
// Returns the descriptor or -1.
int open_lock_file(const char* path, bool* created) {
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = -1;
  for (int attempt = 0; attempt < kLockTries && fd < 0; ++attempt) {
    *created = false;
    fd = open(path, O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES) fd = open(path, O_RDONLY | kFlags);
    if (fd >= 0 || errno != ENOENT) break;
    fd = open(path, O_RDWR | O_CREAT | O_EXCL | kFlags, kNewFileMode);
    *created = fd >= 0;
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int reason = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = reason;
    return -1;
  }
  return fd;
}

// Takes the exclusive lock of |fd| without waiting. Returns 0 when taken,
// else the error (EWOULDBLOCK: another holder).
int lock_now(int fd) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

namespace {

// The lock file this process holds, its name, and whether this process
// made it.
int held_lock = -1;
std::string held_lock_path;
bool held_lock_created = false;

bool names_file(int fd, const std::string& path);
bool is_own_empty_file(int fd, const std::string& path);

// Removes the lock file while it is still held, when this process made it
// and it is still that empty file, then lets it go; a run that opened it
// meanwhile finds it gone from its name and makes a new one. A lock file
// this process found is left where it stands.
void release_lock() {
  if (held_lock < 0) return;
  if (held_lock_created && is_own_empty_file(held_lock, held_lock_path)) unlink(held_lock_path.c_str());
  close(held_lock);
  held_lock = -1;
}

}  // namespace

// The descriptor stays open (and the lock held) until the process ends; it
// is closed in the programs the process runs.
DirectoryLock platform_lock_directory(const char* dos_dir) {
  std::string path = in_directory(dos_dir, kLockFileName);
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    bool created = false;
    int fd = open_lock_file(path.c_str(), &created);
    if (fd < 0) return DirectoryLock::kUnavailable;
    int error = lock_now(fd);
    if (error != 0) {
      close(fd);
      errno = error;
      return error == EWOULDBLOCK ? DirectoryLock::kBusy : DirectoryLock::kUnavailable;
    }
    if (!names_file(fd, path)) {
      close(fd);
      continue;
    }
    release_lock();
    if (held_lock_path.empty()) atexit(release_lock);
    held_lock = fd;
    held_lock_path = path;
    held_lock_created = created;
    return DirectoryLock::kHeld;
  }
  errno = EAGAIN;
  return DirectoryLock::kUnavailable;
}

namespace {

// True when |fd| is still what the name |path| stands for.
bool names_file(int fd, const std::string& path) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// True when |fd| is still what the name |path| stands for and still empty:
// a file this process made and wrote nothing into.
bool is_own_empty_file(int fd, const std::string& path) {
  struct stat opened;
  return names_file(fd, path) && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size == 0;
}

}  // namespace

namespace {

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace

bool platform_stream_identity(FILE* stream, FileIdentity* identity) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return false;
  *identity = identity_of(st);
  return true;
}

int64_t platform_stream_size(FILE* stream) {
  struct stat st;
  if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

#ifdef FALLOC_FL_KEEP_SIZE
bool platform_set_aside_room(FILE* stream, int64_t size) {
  // Never the C library's posix_fallocate: where the file system cannot set
  // room aside, that writes zeros through the whole of it.
  return size > 0 && fallocate(fileno(stream), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0;
}

void platform_give_back_room(FILE* stream, int64_t size) {
  int fd = fileno(stream);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size >= size) return;
  // Cutting the file to its own size frees the room past its end on most
  // file systems (ext4, xfs); a memory file system frees it only for a hole
  // punched there, which the others refuse or pass over past the end. Where
  // neither works the room stays taken, and the file's bytes are whole all
  // the same.
  off_t end = static_cast<off_t>(st.st_size);
  if (ftruncate(fd, end) != 0) return;
  fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, end, static_cast<off_t>(size) - end);
}
#else
bool platform_set_aside_room(FILE*, int64_t) { return false; }
void platform_give_back_room(FILE*, int64_t) {}
#endif

bool platform_name_identity(const char* dos_path, FileIdentity* identity) {
  struct stat st;
  if (lstat(host_path(dos_path).c_str(), &st) != 0) return false;
  *identity = identity_of(st);
  return true;
}

namespace {

void let_the_write_fail(int) {}

}  // namespace

// A handler that does nothing rather than SIG_IGN: the write past the limit
// then fails with EFBIG all the same, and unlike an ignored signal a caught
// one is back to its default in a program that the process runs.
void platform_report_oversized_writes() {
  struct sigaction action {};
  action.sa_handler = let_the_write_fail;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &action, nullptr);
}

bool platform_same_file(const char* dos_path_a, const char* dos_path_b) {
  struct stat a;
  struct stat b;
  // A path of a drive alone ("C:") is the current directory.
  std::string host_a = host_path(dos_path_a);
  std::string host_b = host_path(dos_path_b);
  if (stat(host_a.empty() ? "." : host_a.c_str(), &a) != 0) return false;
  if (stat(host_b.empty() ? "." : host_b.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int64_t platform_clock() {
  return static_cast<int64_t>(time(nullptr));
}

bool platform_local_time(int64_t t, LocalTime* out) {
  time_t moment = static_cast<time_t>(t);
  if (static_cast<int64_t>(moment) != t) return false;
  tzset();  // localtime_r need not look at TZ again by itself
  struct tm local;
  if (localtime_r(&moment, &local) == nullptr) return false;
  out->weekday = local.tm_wday;
  out->year_day = local.tm_yday;
  out->is_dst = local.tm_isdst > 0 ? 1 : 0;
  out->year = local.tm_year + 1900;
  out->month = local.tm_mon + 1;
  out->day = local.tm_mday;
  out->utc_offset = static_cast<int>(local.tm_gmtoff);
  return true;
}

namespace {

// The argument vector of a program run as |name| with the |count| texts
// |args|, ended by a null pointer. The texts stay the caller's.
std::vector<char*> argument_vector(const char* name, const char* const* args, int count) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(name));
  for (int i = 0; i < count; ++i) argv.push_back(const_cast<char*>(args[i]));
  argv.push_back(nullptr);
  return argv;
}

// Starts |program| (a host path from find_program) as |name| with the |count|
// texts |args|. Returns the child's process id, or -1 when it could not be
// started. Whether the file may be run is asked first: where posix_spawn
// cannot tell a failed start (under qemu-user it gives a child that ends
// with status 127), the run still fails with the system's reason.
pid_t spawn(const std::string& program, const char* name, const char* const* args, int count) {
  if (access(program.c_str(), X_OK) != 0) {
    run_failure = std::strerror(errno);
    return -1;
  }
  std::vector<char*> argv = argument_vector(name, args, count);
  pid_t pid;
  int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    run_failure = std::strerror(error);
    return -1;
  }
  return pid;
}

// Waits for the child |pid| to end. Returns its status as platform_run does.
int wait_for(pid_t pid) {
  int wait_status;
  while (waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) {
      run_failure = std::strerror(errno);
      return -1;
    }
  }
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // Killed by a signal: 1 in the high byte, the signal's number in the low.
  if (WIFSIGNALED(wait_status)) return 0x100 | (WTERMSIG(wait_status) & 0xff);
  return -1;
}

}  // namespace

const char* platform_run_failure() { return run_failure; }

int platform_run(const char* name, const char* const* args, int count) {
  std::string program = find_program(name);
  if (program.empty()) return -1;
  pid_t pid = spawn(program, name, args, count);
  return pid < 0 ? -1 : wait_for(pid);
}

namespace {


// True when |path| is a regular file that this process may run.
bool is_runnable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The host path of the program |name| in the first absolute PATH directory
// that holds it as a runnable file, or an empty text.
std::string find_along_path(const char* name) {
  if (name[0] == '\0' || std::strchr(name, '/') != nullptr) return std::string();
  for (const std::string& dir : path_directories()) {
    if (dir[0] == '/' && is_runnable(dir + name)) return dir + name;
  }
  return std::string();
}

// True when the environment entry |entry| ("NAME=value") sets one of the
// |count| variables |names|.
bool sets_one_of(const char* entry, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    size_t length = std::strlen(names[i]);
    if (std::strncmp(entry, names[i], length) == 0 && entry[length] == '=') return true;
  }
  return false;
}

}  // namespace

struct PlatformChild {
  pid_t pid;
  int output;
};

PlatformChild* platform_start_reading(const char* name, const char* const* args, int count,
                                      const char* const* removed, int removed_count) {
  std::string program = find_along_path(name);
  if (program.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  std::vector<char*> argv = argument_vector(name, args, count);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!sets_one_of(*entry, removed, removed_count)) envp.push_back(*entry);
  }
  envp.push_back(nullptr);
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  // A new session has no controlling terminal, so nothing can ask on one;
  // a closed pipe ends the child even where the tool's caller ignored it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int failure = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (failure != 0) {
    close(pipe_ends[0]);
    errno = failure;
    return nullptr;
  }
  return new PlatformChild{pid, pipe_ends[0]};
}

long platform_read_child(PlatformChild* child, char* buffer, size_t size) {
  while (true) {
    ssize_t got = read(child->output, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

int platform_finish_reading(PlatformChild* child) {
  close(child->output);
  int status = wait_for(child->pid);
  delete child;
  return status;
}

namespace {

// A temporary folder's name: the prefix, and six characters that make it
// unique (as mkdtemp draws them: letters and digits).
const std::string kTemporaryName = std::string(kTemporaryPrefix) + "XXXXXX";
constexpr size_t kUniqueLength = 6;
// How often a temporary name is drawn anew when the one drawn was taken
// away before it was locked.
constexpr int kTemporaryTries = 8;
// How deep temporary folders nest: the tool's, and the companion's inside it.
constexpr int kFolderDepth = 2;
// How many temporary files one process writes at a time.
constexpr int kHeldFilesMax = 4;
// The most bytes a marker's text takes.
constexpr size_t kMarkerRoom = 128;

// The temporary files this process writes, read by the signal handler:
// each lies alone in a temporary folder of its own, whose locked
// descriptor is held until the file is installed or discarded.
struct HeldFile {
  volatile sig_atomic_t used;
  int folder_fd;
  char file[PATH_MAX];
  char marker[PATH_MAX];
  char folder[PATH_MAX];
};
HeldFile held_files[kHeldFilesMax];

// The temporary folders this process holds, each with its locked descriptor.
std::vector<std::pair<std::string, int>> held_folders;

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return kNewFileMode & ~mask;
}

bool is_temporary_name(const char* name) {
  return std::strncmp(name, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) == 0;
}

// True when |name| has the whole form of a temporary folder's name: the
// prefix and six letters or digits.
bool has_temporary_form(const char* name) {
  constexpr size_t kPrefixLength = sizeof kTemporaryPrefix - 1;
  if (!is_temporary_name(name) || std::strlen(name) != kPrefixLength + kUniqueLength) return false;
  for (const char* p = name + kPrefixLength; *p != '\0'; ++p) {
    bool letter_or_digit = (*p >= '0' && *p <= '9') || (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z');
    if (!letter_or_digit) return false;
  }
  return true;
}

// The marker's text for the folder whose identity |st| holds: the folder
// proves to be the tool's only while the marker in it names it.
std::string marker_text(const struct stat& st) {
  return "tolvane temporary folder " + std::to_string(static_cast<unsigned long long>(st.st_dev)) + " " +
         std::to_string(static_cast<unsigned long long>(st.st_ino)) + "\n";
}

// Writes the marker into the new folder open as |dirfd|.
bool write_marker(int dirfd) {
  struct stat st;
  if (fstat(dirfd, &st) != 0) return false;
  std::string text = marker_text(st);
  int fd = openat(dirfd, kFolderMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  int reason = errno;
  close(fd);
  errno = reason;
  return written;
}

// True when the folder open as |dirfd| holds a marker, a regular file,
// that names this very folder.
bool has_own_marker(int dirfd) {
  struct stat folder;
  if (fstat(dirfd, &folder) != 0 || !S_ISDIR(folder.st_mode)) return false;
  int fd = openat(dirfd, kFolderMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat marker;
  char text[kMarkerRoom];
  ssize_t got = fstat(fd, &marker) == 0 && S_ISREG(marker.st_mode) ? read(fd, text, sizeof text) : -1;
  close(fd);
  std::string expected = marker_text(folder);
  return got == static_cast<ssize_t>(expected.size()) && std::memcmp(text, expected.data(), expected.size()) == 0;
}

// Takes the lock of a new temporary folder |fd| named |path|. Returns
// false when it was taken away before it could be locked (then another
// name is drawn); true when it is locked, or when the file system has no
// locks.
bool hold_new_temporary(int fd, const std::string& path) {
  int error = lock_now(fd);
  if (error == EWOULDBLOCK) return false;
  return names_file(fd, path);
}

// The names of the entries of the directory open as |dirfd|, "." and ".."
// left out; with |temporaries_only| only the temporaries' names.
std::vector<std::string> entries_of(int dirfd, bool temporaries_only) {
  std::vector<std::string> names;
  int copy = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return names;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    close(copy);
    return names;
  }
  while (const struct dirent* entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (temporaries_only && !is_temporary_name(entry->d_name)) continue;
    names.push_back(entry->d_name);
  }
  closedir(listing);
  return names;
}

// Removes everything in the directory open as |dirfd|, folders down to
// |depth| levels; links are removed themselves, never followed. Only for a
// folder this process made and holds.
void remove_contents(int dirfd, int depth) {
  for (const std::string& name : entries_of(dirfd, false)) {
    if (unlinkat(dirfd, name.c_str(), 0) == 0 || depth == 0) continue;
    int inner = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) continue;
    remove_contents(inner, depth - 1);
    close(inner);
    unlinkat(dirfd, name.c_str(), AT_REMOVEDIR);
  }
}

bool remove_abandoned_folder(int dirfd, const char* name, int depth);

// Removes from the folder open as |dirfd|, proven the tool's, what the
// tool put there: every entry that is not a folder (files, links, pipes,
// never followed), and the tool's own folders in it down to |depth|
// levels. The marker goes last, and only when nothing else is left, so
// that a folder still holding something of another's stays proven.
// Returns true when the folder is empty now.
bool clear_own_folder(int dirfd, int depth) {
  bool emptied = true;
  for (const std::string& name : entries_of(dirfd, false)) {
    if (name == kFolderMarkerName) continue;
    struct stat st;
    if (fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    bool gone = S_ISDIR(st.st_mode) ? remove_abandoned_folder(dirfd, name.c_str(), depth - 1)
                                    : unlinkat(dirfd, name.c_str(), 0) == 0;
    emptied = emptied && gone;
  }
  return emptied && (unlinkat(dirfd, kFolderMarkerName, 0) == 0 || errno == ENOENT);
}

// Removes the folder |name| of the directory open as |dirfd| when it
// proves to be a temporary folder of the tool's whose writer is gone: the
// name form, a marker that names it, and a lock that can be taken. Then
// only what the tool put there goes (clear_own_folder). Returns true when
// the folder is gone.
bool remove_abandoned_folder(int dirfd, const char* name, int depth) {
  if (depth < 0 || !has_temporary_form(name)) return false;
  int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = lock_now(fd) == 0 && has_own_marker(fd) && clear_own_folder(fd, depth) &&
                 unlinkat(dirfd, name, AT_REMOVEDIR) == 0;
  close(fd);
  return removed;
}

// Clears the directory |dir| (a host directory ending with "/", or empty
// for the current one) of the temporary folders whose writer is gone. A
// directory that cannot be listed is left as it is; so is every entry that
// does not prove to be the tool's.
void remove_abandoned_temporaries(const std::string& dir) {
  int dirfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return;
  for (const std::string& name : entries_of(dirfd, true)) remove_abandoned_folder(dirfd, name.c_str(), kFolderDepth);
  close(dirfd);
}

// Makes, locks and marks a new temporary folder in the host directory
// |dir| and stores its host path into |path|. Returns its descriptor,
// which holds the lock, or -1.
int new_temporary_folder(const std::string& dir, std::string* path) {
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::string name = dir + kTemporaryName;
    if (mkdtemp(&name[0]) == nullptr) return -1;
    int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (!hold_new_temporary(fd, name)) {
      close(fd);
      continue;
    }
    if (!write_marker(fd)) {
      int reason = errno;
      remove_contents(fd, 0);
      rmdir(name.c_str());
      close(fd);
      errno = reason;
      return -1;
    }
    *path = name;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

int free_held_file() {
  for (int i = 0; i < kHeldFilesMax; ++i) {
    if (!held_files[i].used) return i;
  }
  return -1;
}

// Ends the hold on the temporary file |name|: its folder (with nothing but
// the marker left in it) goes, and with it the lock.
void release_held_file(const std::string& name) {
  for (HeldFile& held : held_files) {
    if (!held.used || name != held.file) continue;
    held.used = 0;
    unlink(held.marker);
    rmdir(held.folder);
    close(held.folder_fd);
  }
}

bool copy_path(char* into, const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  std::memcpy(into, path.c_str(), path.size() + 1);
  return true;
}

void remove_temporaries_and_end(int signal_number) {
  for (HeldFile& held : held_files) {
    if (!held.used) continue;
    unlink(held.file);
    unlink(held.marker);
    rmdir(held.folder);
  }
  // The handler was reset on entry: the signal now ends the process.
  raise(signal_number);
}

// Makes the temporary folder beside |host| and the file in it, recorded in
// held_files[|slot|] for the signal handler. Returns the open stream, or
// null with errno set and nothing left on disk.
FILE* create_held_file(const std::string& dir, const std::string& host, int slot, std::string* temporary) {
  std::string folder;
  int folder_fd = new_temporary_folder(dir, &folder);
  if (folder_fd < 0) return nullptr;
  HeldFile& held = held_files[slot];
  std::string file = folder + "/" + host.substr(dir.size());
  FILE* stream = nullptr;
  if (copy_path(held.file, file) && copy_path(held.marker, folder + "/" + kFolderMarkerName) &&
      copy_path(held.folder, folder)) {
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (stream == nullptr && fd >= 0) close(fd);
  } else {
    errno = ENAMETOOLONG;
  }
  if (stream == nullptr) {
    int reason = errno;
    remove_contents(folder_fd, 0);
    rmdir(folder.c_str());
    close(folder_fd);
    errno = reason;
    return nullptr;
  }
  held.folder_fd = folder_fd;
  held.used = 1;
  *temporary = file;
  return stream;
}

}  // namespace

void platform_remove_abandoned_temporaries(const char* dos_dir) {
  std::string dir = host_path(dos_dir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  remove_abandoned_temporaries(dir);
}

FILE* platform_create_temporary(const char* dos_path, std::string* temporary) {
  std::string host = host_path(dos_path);
  std::string dir = directory_of(host);
  remove_abandoned_temporaries(dir);
  int slot = free_held_file();
  if (slot < 0) {
    errno = EMFILE;
    return nullptr;
  }
  // A stopping signal waits until the handler knows the folder: one that
  // came between the folder's making and its record would leave it behind.
  sigset_t stopping, before;
  sigemptyset(&stopping);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopping, signal_number);
  sigprocmask(SIG_BLOCK, &stopping, &before);
  FILE* stream = create_held_file(dir, host, slot, temporary);
  int reason = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = reason;
  return stream;
}

bool platform_install_file(const std::string& temporary, const char* dos_path) {
  if (rename(temporary.c_str(), host_path(dos_path).c_str()) == 0) {
    release_held_file(temporary);
    return true;
  }
  platform_discard_file(temporary);
  return false;
}

void platform_discard_file(const std::string& temporary) {
  int reason = errno;
  unlink(temporary.c_str());
  release_held_file(temporary);
  errno = reason;
}

// A signal that the caller had set to be ignored stays ignored.
void platform_remove_temporaries_on_signals() {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal_number, &action, nullptr);
  }
}

bool platform_create_temporary_folder(const char* dos_path, std::string* folder) {
  std::string dir = directory_of(host_path(dos_path));
  remove_abandoned_temporaries(dir);
  std::string name;
  int fd = new_temporary_folder(dir, &name);
  if (fd < 0) return false;
  held_folders.emplace_back(name, fd);
  *folder = std::string(dos_path, name_part(dos_path)) + name.substr(dir.size());
  return true;
}

namespace {

// Gives |from| (in the directory open as |dirfd|) the host name |to| only
// where nothing stands under it; where the file system cannot rename so,
// by a second link and the removal of the first.
bool rename_into_absent(int dirfd, const char* from, const std::string& to) {
  if (renameat2(dirfd, from, AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (linkat(dirfd, from, AT_FDCWD, to.c_str(), 0) != 0) return false;
  unlinkat(dirfd, from, 0);
  return true;
}

// Gives the regular file |name| in the directory open as |dirfd| the
// permissions of a new file and flushes it to disk.
bool finish_file(int dirfd, const char* name) {
  int fd = openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool done = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fchmod(fd, new_file_mode()) == 0 && fsync(fd) == 0;
  int reason = errno;
  close(fd);
  errno = reason;
  return done;
}

}  // namespace

FolderTake platform_take_from_folder(const std::string& folder, const char* name, const char* dos_target) {
  std::string host = host_path(folder.c_str());
  int dirfd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirfd < 0) return FolderTake::kNotLeft;
  std::vector<std::string> entries;
  for (const std::string& entry : entries_of(dirfd, false)) {
    if (entry != kFolderMarkerName) entries.push_back(entry);
  }
  struct stat st;
  if (entries.size() != 1 || !equal_ignoring_case(entries[0].c_str(), name) ||
      fstatat(dirfd, entries[0].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    close(dirfd);
    return FolderTake::kNotLeft;
  }
  const char* made = entries[0].c_str();
  bool moved = finish_file(dirfd, made);
  if (moved && dos_target == nullptr) moved = rename_into_absent(dirfd, made, directory_of(host) + made);
  if (moved && dos_target != nullptr) moved = renameat(dirfd, made, AT_FDCWD, host_path(dos_target).c_str()) == 0;
  int reason = errno;
  close(dirfd);
  errno = reason;
  return moved ? FolderTake::kMoved : FolderTake::kNotMoved;
}

bool platform_copy_into_folder(const char* dos_source, const std::string& folder, const char* name) {
  std::string source = host_path(dos_source, Names::kRegularFile);
  if (!is_regular_file(source)) return true;
  FILE* in = open_regular_file(source);
  if (in == nullptr) return false;
  std::string target = host_path(folder.c_str()) + "/" + name;
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
  bool copied = out >= 0;
  char buffer[1 << 16];
  while (copied) {
    size_t got = std::fread(buffer, 1, sizeof buffer, in);
    if (got == 0) {
      copied = !std::ferror(in);
      break;
    }
    copied = write(out, buffer, got) == static_cast<ssize_t>(got);
  }
  int reason = errno;
  std::fclose(in);
  if (out >= 0) close(out);
  errno = reason;
  return copied;
}

void platform_remove_temporary_folder(const std::string& folder) {
  std::string host = host_path(folder.c_str());
  for (auto held = held_folders.begin(); held != held_folders.end(); ++held) {
    if (held->first != host) continue;
    remove_contents(held->second, kFolderDepth);
    rmdir(host.c_str());
    close(held->second);
    held_folders.erase(held);
    return;
  }
}

bool platform_flush_stream(FILE* stream) {
  // The data alone: the name the file takes next is flushed with its
  // directory when the run comes to delete anything.
  return std::fflush(stream) == 0 && fdatasync(fileno(stream)) == 0;
}

bool platform_flush_to_disk(const char* dos_path) {
  std::string host = host_path(dos_path);
  int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool flushed = fsync(fd) == 0;
  std::string dir = directory_of(host);
  int dirfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (flushed && dirfd >= 0) {
    flushed = fsync(dirfd) == 0;
  } else if (flushed) {
    // A directory that may not be read (a drop box) cannot be opened to be
    // flushed: its whole file system is, entries and all.
    flushed = syncfs(fd) == 0;
  }
  int reason = errno;
  if (dirfd >= 0) close(dirfd);
  close(fd);
  errno = reason;
  return flushed;
}

std::string platform_error_text() { return std::strerror(errno); }
