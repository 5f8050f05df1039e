// The host services of platform.h on Windows.
//
// Windows paths are DOS paths: a name the tool composed is handed to the
// system as it is, and the system's own rules (names without regard to case,
// "?" in patterns, hidden and system attributes) apply. Programs are found by
// the DOS rules: ".com" before ".exe", the current directory before PATH.
#include "platform/platform.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32_zone.h"

namespace {

// Seconds from 1601-01-01 (the origin of FILETIME) to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;
// Only the first kPathScanLength characters of PATH count.
constexpr size_t kPathScanLength = 127;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive(const char* path) {
  return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
}

// The file-name part of |path|: what follows its last separator or drive.
// The DOS name rules lie above this layer; the program search needs only
// this much of them.
const char* last_component(const char* path) {
  const char* name = has_drive(path) ? path + 2 : path;
  for (const char* p = name; *p != '\0'; ++p) {
    if (is_separator(*p)) name = p + 1;
  }
  return name;
}

// Neither a directory, nor hidden, nor a system file.
bool is_ordinary(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

// The name of a found file as DOS sees it: the short name when the system
// keeps one apart from a long name.
void copy_dos_name(const WIN32_FIND_DATAA& found, char* name) {
  const char* source = found.cAlternateFileName[0] != '\0' ? found.cAlternateFileName : found.cFileName;
  size_t n = std::strlen(source);
  if (n > 12) n = 12;
  std::memcpy(name, source, n);
  name[n] = '\0';
}

// Seconds from |from| to |to|, both wall-clock readings.
int64_t seconds_between(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  FILETIME a;
  FILETIME b;
  SystemTimeToFileTime(&from, &a);
  SystemTimeToFileTime(&to, &b);
  return win32_filetime_to_seconds(b) - win32_filetime_to_seconds(a);
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1 January to the first of |month| (1 .. 12).
int days_before_month(int year, int month) {
  static const int kDays[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return kDays[month - 1] + (month > 2 && is_leap_year(year) ? 1 : 0);
}

// True when |path| names a file that is not a directory.
bool program_is_there(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The first of the names that |base| stands for that is there: |base|
// itself when its last component holds ".", else |base| with ".com", then
// with ".exe". Empty when none is there.
std::string first_candidate(const std::string& base) {
  if (std::strchr(last_component(base.c_str()), '.') != nullptr) {
    return program_is_there(base) ? base : std::string();
  }
  for (const char* extension : {".com", ".exe"}) {
    if (program_is_there(base + extension)) return base + extension;
  }
  return std::string();
}

// The directories of PATH in order, as written there; empty entries are
// left out.
std::vector<std::string> path_directories() {
  std::vector<std::string> dirs;
  const char* value = std::getenv("PATH");
  if (value == nullptr) return dirs;
  std::string path(value, strnlen(value, kPathScanLength));
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) dirs.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

// The first program file that |name| stands for in the directory |dir|, as
// first_candidate finds it, or an empty text.
std::string candidate_in(const std::string& dir, const char* name) {
  return first_candidate(is_separator(dir.back()) ? dir + name : dir + '\\' + name);
}

// The program file that |name| names: tried as given, then, unless it
// starts at a root or a drive, in each directory of PATH in order.
std::string find_program(const char* name) {
  if (name[0] == '\0') return std::string();
  std::string found = first_candidate(name);
  if (!found.empty() || is_separator(name[0]) || has_drive(name)) return found;
  for (const std::string& dir : path_directories()) {
    found = candidate_in(dir, name);
    if (!found.empty()) return found;
  }
  return std::string();
}

// The system's text for the error |error|, without the full stop and line
// end it comes with: a reason in a line has neither. A number when the
// system has no text for it.
std::string system_text(DWORD error) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && std::strchr("\r\n .", text[length - 1]) != nullptr) --length;
  if (length == 0) return "error " + std::to_string(static_cast<unsigned long>(error));
  return std::string(text, length);
}

// The status of a program that ended with |code|: the code itself when it
// fits a byte; a code that does not (an exception, a forced end) gives a
// non-zero value with 1 in the high byte.
int status_of(DWORD code) {
  if (code <= 0xff) return static_cast<int>(code);
  return 0x100 | static_cast<int>(code & 0xff);
}

}  // namespace

int64_t win32_filetime_to_seconds(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return static_cast<int64_t>(ticks.QuadPart / kTicksPerSecond) - kEpochDifference;
}

bool win32_seconds_to_systemtime(int64_t t, SYSTEMTIME* out) {
  if (t < -kEpochDifference || t > INT64_MAX / kTicksPerSecond - kEpochDifference) return false;
  ULARGE_INTEGER ticks;
  ticks.QuadPart = static_cast<ULONGLONG>(t + kEpochDifference) * kTicksPerSecond;
  FILETIME time;
  time.dwLowDateTime = ticks.LowPart;
  time.dwHighDateTime = ticks.HighPart;
  return FileTimeToSystemTime(&time, out) != 0;
}

TIME_ZONE_INFORMATION win32_zone_rules(int year) {
  TIME_ZONE_INFORMATION rules{};
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  if (GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID) {
    DWORD first = 0;
    DWORD last = 0;
    if (GetDynamicTimeZoneInformationEffectiveYears(&zone, &first, &last) == ERROR_SUCCESS && first <= last) {
      if (year < static_cast<int>(first)) year = static_cast<int>(first);
      if (year > static_cast<int>(last)) year = static_cast<int>(last);
    }
    if (GetTimeZoneInformationForYear(static_cast<USHORT>(year), &zone, &rules)) return rules;
  }
  GetTimeZoneInformation(&rules);
  return rules;
}

void platform_host_path(const char* dos_path, char* host) {
  size_t n = strnlen(dos_path, kHostPathSize - 1);
  std::memcpy(host, dos_path, n);
  host[n] = '\0';
}

// An input is read only from a file on disk: never from a device such as
// NUL or CON, whose names the system gives to any directory.
// Windows has no gathering write for ordinary files: one write per span on
// the unbuffered stream.
bool platform_write_spans(FILE* stream, const WriteSpan* spans, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (fwrite(spans[i].data, 1, spans[i].size, stream) != spans[i].size) return false;
  }
  return true;
}

FILE* platform_open(const char* dos_path, const char* mode) {
  FILE* stream = std::fopen(dos_path, mode);
  if (stream == nullptr || std::strcmp(mode, "rb") != 0) return stream;
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

bool platform_find_first(const char* dos_pattern, char* name) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(dos_pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    if (is_ordinary(found.dwFileAttributes)) {
      copy_dos_name(found, name);
      any = true;
    }
  } while (!any && FindNextFileA(search, &found));
  FindClose(search);
  return any;
}

bool platform_directory_listable(const char* dos_dir) {
  std::string pattern = std::string(dos_dir) + "*";
  if (dos_dir[0] != '\0' && pattern[pattern.size() - 2] != '\\' && pattern[pattern.size() - 2] != ':') {
    pattern.insert(pattern.size() - 1, "\\");
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return true;
  }
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

int platform_delete(const char* dos_path) { return DeleteFileA(dos_path) ? 0 : -1; }

void platform_host_file_path(const char* dos_path, char* host) { platform_host_path(dos_path, host); }

NameKind platform_name_kind(const char* dos_path) {
  DWORD attributes = GetFileAttributesA(dos_path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return absent ? NameKind::kAbsent : NameKind::kOther;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return NameKind::kOther;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NameKind::kDirectory;
  return NameKind::kRegularFile;
}

bool platform_modification_time(const char* dos_path, int64_t* time) {
  // A file time counts 100-nanosecond steps from 1601-01-01 00:00 UTC.
  constexpr int64_t kStepsTo1970 = 116444736000000000LL;
  constexpr int64_t kNanosecondsPerStep = 100;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(dos_path, GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return false;
  const FILETIME& written = data.ftLastWriteTime;
  int64_t steps = (static_cast<int64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  *time = (steps - kStepsTo1970) * kNanosecondsPerStep;
  return true;
}

int platform_remove(const char* dos_path) {
  DWORD attributes = GetFileAttributesA(dos_path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
  bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  BOOL done = directory ? RemoveDirectoryA(dos_path) : DeleteFileA(dos_path);
  return done ? 0 : -1;
}

namespace {

// A stream for writing in binary mode on the newly created |file|, which
// the stream then owns; null, with the handle closed, when none can be had.
FILE* writing_stream(HANDLE file) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return nullptr;
  }
  FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace

// CREATE_NEW fails on any name that is taken, a link among them; the link
// is never followed.
FILE* platform_create_exclusive(const char* dos_path) {
  HANDLE file = CreateFileA(dos_path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : writing_stream(file);
}

int platform_replace(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

namespace {

// Windows locks files, not directories: the lock is taken on the hidden
// lock file in the directory, which goes again when the last process that
// has it open ends.

// The open lock file, closed on the way out (and so deleted, when this
// process made it).
HANDLE held_lock = INVALID_HANDLE_VALUE;

// Closes the lock file before the process ends. Left to the end of the
// process, the file can still stand for a moment after the exit status is
// known (wine closes a dead process's handles late), and the caller would
// find it.
void release_lock() {
  if (held_lock != INVALID_HANDLE_VALUE) CloseHandle(held_lock);
  held_lock = INVALID_HANDLE_VALUE;
}

}  // namespace

DirectoryLock platform_lock_directory(const char* dos_dir) {
  std::string path = dos_dir;
  if (!path.empty() && !is_separator(path.back()) && path.back() != ':') path += '\\';
  path += kLockFileName;
  constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Made, hidden and to go when it is closed, only where nothing stands
  // under the name; a file that stands there is locked where it stands and
  // kept, and a directory or a link there is left as it is.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShared, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  DWORD why = GetLastError();
  if (file == INVALID_HANDLE_VALUE && (why == ERROR_FILE_EXISTS || why == ERROR_ALREADY_EXISTS)) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      SetLastError(ERROR_DIRECTORY);
      return DirectoryLock::kUnavailable;
    }
    file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShared, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return DirectoryLock::kUnavailable;
  OVERLAPPED whole{};
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    // The handle is not inherited and stays open until the process ends,
    // or until another directory is locked in its place.
    static bool release_registered = false;
    release_lock();
    if (!release_registered) atexit(release_lock);
    release_registered = true;
    held_lock = file;
    return DirectoryLock::kHeld;
  }
  bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
  CloseHandle(file);
  return busy ? DirectoryLock::kBusy : DirectoryLock::kUnavailable;
}

// Windows has no file-size signal: a failed write already fails.
void platform_report_oversized_writes() {}

bool platform_same_file(const char* dos_path_a, const char* dos_path_b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const char* paths[] = {dos_path_a, dos_path_b};
  for (int i = 0; i < 2; ++i) {
    HANDLE file = CreateFileA(paths[i], FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BOOL got = GetFileInformationByHandle(file, &info[i]);
    CloseHandle(file);
    if (!got) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

int64_t platform_clock() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return win32_filetime_to_seconds(now);
}

// The zone is the one the system is set to (under wine, the one that TZ
// named when the process started); the rules of the moment's own year apply.
bool platform_local_time(int64_t t, LocalTime* out) {
  SYSTEMTIME utc;
  if (!win32_seconds_to_systemtime(t, &utc)) return false;
  TIME_ZONE_INFORMATION rules = win32_zone_rules(utc.wYear);
  SYSTEMTIME standard;
  if (!win32_seconds_to_systemtime(t - 60 * static_cast<int64_t>(rules.Bias + rules.StandardBias), &standard)) return false;
  // Near New Year the local date may lie in the other year.
  if (standard.wYear != utc.wYear) rules = win32_zone_rules(standard.wYear);
  SYSTEMTIME local;
  if (!SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) return false;
  int64_t offset = seconds_between(utc, local);
  int64_t standard_offset = -60 * static_cast<int64_t>(rules.Bias + rules.StandardBias);
  out->weekday = local.wDayOfWeek;
  out->year_day = days_before_month(local.wYear, local.wMonth) + local.wDay - 1;
  out->is_dst = (rules.DaylightDate.wMonth != 0 && offset != standard_offset) ? 1 : 0;
  out->year = local.wYear;
  out->month = local.wMonth;
  out->day = local.wDay;
  out->utc_offset = static_cast<int>(offset);
  return true;
}

namespace {

// The command line after the program's name: each argument after one space,
// as on DOS, never quoted. Its length was checked by the caller.
std::string command_tail(const char* const* args, int count) {
  std::string tail;
  for (int i = 0; i < count; ++i) tail += std::string(" ") + args[i];
  return tail.empty() ? " " : tail;
}

// What platform_run_failure tells: kProgramNotFound when no program was found, else
// the system's text for the error that stopped it.
std::string system_reason;
const char* run_failure = kProgramNotFound;

// Keeps the system's text for |error| as the reason of the failed run.
void fail_with(DWORD error) {
  system_reason = system_text(error);
  run_failure = system_reason.c_str();
}

// The whole command line of |program| run with |args|, as CreateProcessA may
// change it. The child finds its own name first on its command line; a name
// with a space in it is quoted so that it stays one word. The arguments are
// not.
std::vector<char> command_line(const std::string& program, const char* const* args, int count) {
  bool quote = program.find_first_of(" \t") != std::string::npos;
  std::string line = (quote ? "\"" + program + "\"" : program) + command_tail(args, count);
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  return writable;
}

// Starts the program |name| with |args| and the tool's own standard
// handles. Returns the process handle, owned by the caller, or null when no
// program is found or it cannot be started.
HANDLE start(const char* name, const char* const* args, int count) {
  std::string program = find_program(name);
  run_failure = kProgramNotFound;
  if (program.empty()) return nullptr;
  std::vector<char> line = command_line(program, args, count);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    fail_with(GetLastError());
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Waits for |process| to end and closes it. Returns its status as
// platform_run does.
int wait_for(HANDLE process) {
  DWORD code = 1;
  bool waited = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return waited ? status_of(code) : -1;
}

}  // namespace

const char* platform_run_failure() { return run_failure; }

int platform_run(const char* name, const char* const* args, int count) {
  HANDLE process = start(name, args, count);
  return process == nullptr ? -1 : wait_for(process);
}

namespace {

// Temporary files and folders are named by the prefix and eight
// hexadecimal digits.
constexpr char kTemporaryFormat[] = "%s%08lX";
constexpr int kTemporaryTries = 1000;

bool is_absolute(const std::string& dir) {
  return (!dir.empty() && is_separator(dir[0])) || (has_drive(dir.c_str()) && is_separator(dir[2]));
}

// The program |name| in the first absolute PATH directory that holds it,
// with ".com" before ".exe", or an empty text.
std::string find_along_path(const char* name) {
  if (name[0] == '\0' || last_component(name) != name) return std::string();
  for (const std::string& dir : path_directories()) {
    if (!is_absolute(dir)) continue;
    std::string found = candidate_in(dir, name);
    if (!found.empty()) return found;
  }
  return std::string();
}

// True when the environment entry |entry| ("NAME=value") sets one of the
// |count| variables |names|, whose case does not matter here.
bool sets_one_of(const char* entry, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    size_t length = std::strlen(names[i]);
    if (_strnicmp(entry, names[i], length) == 0 && entry[length] == '=') return true;
  }
  return false;
}

// The tool's environment block without the |count| variables |names|.
std::vector<char> environment_without(const char* const* names, int count) {
  std::vector<char> block;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; entry != nullptr && *entry != '\0'; entry += std::strlen(entry) + 1) {
    if (!sets_one_of(entry, names, count)) block.insert(block.end(), entry, entry + std::strlen(entry) + 1);
  }
  if (strings != nullptr) FreeEnvironmentStringsA(strings);
  block.push_back('\0');
  if (block.size() == 1) block.push_back('\0');
  return block;
}

}  // namespace

struct PlatformChild {
  HANDLE process;
  HANDLE output;
};

PlatformChild* platform_start_reading(const char* name, const char* const* args, int count,
                                      const char* const* removed, int removed_count) {
  std::string program = find_along_path(name);
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  SECURITY_ATTRIBUTES inherited{};
  inherited.nLength = sizeof inherited;
  inherited.bInheritHandle = TRUE;
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return nullptr;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                               0, nullptr);
  std::vector<char> line = command_line(program, args, count);
  std::vector<char> environment = environment_without(removed, removed_count);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  bool started = nothing != INVALID_HANDLE_VALUE &&
                 CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                                nullptr, &startup, &process);
  DWORD reason = GetLastError();
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    SetLastError(reason);
    return nullptr;
  }
  CloseHandle(process.hThread);
  return new PlatformChild{process.hProcess, read_end};
}

long platform_read_child(PlatformChild* child, char* buffer, size_t size) {
  DWORD got = 0;
  DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  if (ReadFile(child->output, buffer, wanted, &got, nullptr)) return static_cast<long>(got);
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

int platform_finish_reading(PlatformChild* child) {
  CloseHandle(child->output);
  int status = wait_for(child->process);
  delete child;
  return status;
}

namespace {

// How many temporary files one process writes at a time.
constexpr int kHeldFilesMax = 4;
// The number of hexadecimal digits after the prefix in a temporary's name.
constexpr size_t kUniqueLength = 8;
// The most bytes a marker's text takes.
constexpr DWORD kMarkerRoom = 128;
// How deep temporary folders nest: the tool's, and the companion's inside it.
constexpr int kFolderDepth = 2;

// The temporary files this process writes, for the signal handler: each
// lies alone in a temporary folder of its own, held by |hold|.
struct HeldFile {
  volatile sig_atomic_t used;
  HANDLE hold;
  char file[MAX_PATH];
  char marker[MAX_PATH];
  char folder[MAX_PATH];
};
HeldFile held_files[kHeldFilesMax];

// The temporary folders this process holds, each with a handle that keeps
// others from removing it.
std::vector<std::pair<std::string, HANDLE>> held_folders;

// The directory part of |dos_path| as written, separator and all.
std::string directory_part(const char* dos_path) { return std::string(dos_path, last_component(dos_path)); }

// A new temporary name in the directory part |dir|, drawn from the process
// and the attempt.
std::string temporary_name(const std::string& dir, int attempt) {
  char name[sizeof kTemporaryPrefix + 16];
  std::snprintf(name, sizeof name, kTemporaryFormat, kTemporaryPrefix,
                static_cast<unsigned long>((GetCurrentProcessId() << 10) + attempt) & 0xffffffffUL);
  return dir + name;
}

// True when |name| has the whole form of a temporary folder's name: the
// prefix and eight hexadecimal digits.
bool has_temporary_form(const std::string& name) {
  constexpr size_t kPrefixLength = sizeof kTemporaryPrefix - 1;
  if (name.size() != kPrefixLength + kUniqueLength || _strnicmp(name.c_str(), kTemporaryPrefix, kPrefixLength) != 0) {
    return false;
  }
  for (size_t i = kPrefixLength; i < name.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// The marker's text for the folder |folder|, by its identity: the folder
// proves to be the tool's only while the marker in it names it. Empty when
// the folder has no identity to give.
std::string marker_text(const std::string& folder) {
  FileIdentity identity{};
  if (!platform_name_identity(folder.c_str(), &identity)) return std::string();
  char text[kMarkerRoom];
  std::snprintf(text, sizeof text, "tolvane temporary folder %llu %llu\n",
                static_cast<unsigned long long>(identity.volume), static_cast<unsigned long long>(identity.index));
  return text;
}

bool write_marker(const std::string& folder) {
  std::string text = marker_text(folder);
  if (text.empty()) return false;
  HANDLE file = CreateFileA((folder + "\\" + kFolderMarkerName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool written = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) && wrote == text.size();
  CloseHandle(file);
  return written;
}

// True when the folder |folder| holds a marker, a plain file, that names
// this very folder.
bool has_own_marker(const std::string& folder) {
  std::string expected = marker_text(folder);
  std::string path = folder + "\\" + kFolderMarkerName;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (expected.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char text[kMarkerRoom];
  DWORD got = 0;
  bool read = ReadFile(file, text, sizeof text, &got, nullptr) != 0;
  CloseHandle(file);
  return read && got == expected.size() && std::memcmp(text, expected.data(), got) == 0;
}

// Removes what the folder |path| holds, and the folders in it down to
// |depth| levels. Only for a folder this process made and holds.
void remove_contents(const std::string& path, int depth) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    std::string inner = path + "\\" + name;
    SetFileAttributesA(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      DeleteFileA(inner.c_str());
    } else if (depth > 0) {
      remove_contents(inner, depth - 1);
      RemoveDirectoryA(inner.c_str());
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

bool remove_abandoned_folder(const std::string& path, const std::string& name, int depth);

// Removes from the folder |path|, proven the tool's, what the tool put
// there: every entry that is not a folder, a link or junction itself
// (never what it points to), and the tool's own folders in it down to
// |depth| levels. The marker goes last, and only when nothing else is
// left. Returns true when the folder is empty now.
bool clear_own_folder(const std::string& path, int depth) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool emptied = true;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == ".." || name == kFolderMarkerName) continue;
    std::string inner = path + "\\" + name;
    DWORD attributes = found.dwFileAttributes;
    bool gone;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      gone = remove_abandoned_folder(inner, name, depth - 1);
    } else {
      SetFileAttributesA(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
      gone = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryA(inner.c_str()) != 0
                                                           : DeleteFileA(inner.c_str()) != 0;
    }
    emptied = emptied && gone;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return emptied && DeleteFileA((path + "\\" + kFolderMarkerName).c_str()) != 0;
}

// Removes the folder |path| (named |name|) when it proves to be a
// temporary folder of the tool's whose maker is gone: the name form, a
// marker that names it, and no live process holding it (a folder that
// its maker holds cannot be opened for deletion). Returns true when the
// folder is gone.
bool remove_abandoned_folder(const std::string& path, const std::string& name, int depth) {
  if (depth < 0 || !has_temporary_form(name)) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  HANDLE probe = CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  CloseHandle(probe);
  if (!has_own_marker(path) || !clear_own_folder(path, depth)) return false;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return RemoveDirectoryA(path.c_str()) != 0;
}

// Makes, holds and marks a new temporary folder in the directory part
// |dir|; stores its path into |folder| and the handle that holds it into
// |hold|. Returns false when it cannot be made.
bool new_temporary_folder(const std::string& dir, std::string* folder, HANDLE* hold) {
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::string candidate = temporary_name(dir, attempt);
    if (candidate.size() >= MAX_PATH) return false;
    if (!CreateDirectoryA(candidate.c_str(), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return false;
    }
    SetFileAttributesA(candidate.c_str(), FILE_ATTRIBUTE_HIDDEN);
    *hold = CreateFileA(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (!write_marker(candidate)) {
      DWORD reason = GetLastError();
      if (*hold != INVALID_HANDLE_VALUE) CloseHandle(*hold);
      remove_contents(candidate, 0);
      RemoveDirectoryA(candidate.c_str());
      SetLastError(reason);
      return false;
    }
    *folder = candidate;
    return true;
  }
  return false;
}

// Ends the hold on the folder of a temporary file and removes the folder,
// which holds nothing but its marker now.
void remove_file_folder(HeldFile& held) {
  if (held.hold != INVALID_HANDLE_VALUE) CloseHandle(held.hold);
  held.hold = INVALID_HANDLE_VALUE;
  DeleteFileA(held.marker);
  SetFileAttributesA(held.folder, FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryA(held.folder);
}

void release_held_file(const std::string& name) {
  for (HeldFile& held : held_files) {
    if (!held.used || name != held.file) continue;
    held.used = 0;
    remove_file_folder(held);
  }
}

bool copy_path(char* into, const std::string& path) {
  if (path.size() >= MAX_PATH) return false;
  std::memcpy(into, path.c_str(), path.size() + 1);
  return true;
}

void remove_temporaries_and_end(int signal_number) {
  for (HeldFile& held : held_files) {
    if (!held.used) continue;
    DeleteFileA(held.file);
    remove_file_folder(held);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void platform_remove_abandoned_temporaries(const char* dos_dir) {
  std::string dir = dos_dir;
  if (!dir.empty() && !is_separator(dir.back()) && dir.back() != ':') dir += '\\';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((dir + kTemporaryPrefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (const std::string& name : names) remove_abandoned_folder(dir + name, name, kFolderDepth);
}

FILE* platform_create_temporary(const char* dos_path, std::string* temporary) {
  std::string dir = directory_part(dos_path);
  platform_remove_abandoned_temporaries(dir.c_str());
  int slot = -1;
  for (int i = 0; i < kHeldFilesMax && slot < 0; ++i) {
    if (!held_files[i].used) slot = i;
  }
  std::string folder;
  HANDLE hold = INVALID_HANDLE_VALUE;
  if (slot < 0 || !new_temporary_folder(dir, &folder, &hold)) return nullptr;
  HeldFile& held = held_files[slot];
  held.hold = hold;
  std::string file = folder + "\\" + last_component(dos_path);
  FILE* stream = nullptr;
  if (copy_path(held.file, file) && copy_path(held.marker, folder + "\\" + kFolderMarkerName) &&
      copy_path(held.folder, folder)) {
    HANDLE created = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
      stream = writing_stream(created);
      if (stream == nullptr) DeleteFileA(file.c_str());
    }
  }
  if (stream == nullptr) {
    DWORD reason = GetLastError();
    if (hold != INVALID_HANDLE_VALUE) CloseHandle(hold);
    remove_contents(folder, 0);
    RemoveDirectoryA(folder.c_str());
    SetLastError(reason);
    return nullptr;
  }
  held.used = 1;
  *temporary = file;
  return stream;
}

bool platform_install_file(const std::string& temporary, const char* dos_path) {
  if (MoveFileExA(temporary.c_str(), dos_path, MOVEFILE_REPLACE_EXISTING)) {
    release_held_file(temporary);
    return true;
  }
  platform_discard_file(temporary);
  return false;
}

void platform_discard_file(const std::string& temporary) {
  DWORD reason = GetLastError();
  DeleteFileA(temporary.c_str());
  release_held_file(temporary);
  SetLastError(reason);
}

// Windows has SIGINT (Ctrl-C) and SIGTERM in its runtime, and no SIGHUP.
void platform_remove_temporaries_on_signals() {
  for (int signal_number : {SIGINT, SIGTERM}) {
    void (*before)(int) = signal(signal_number, remove_temporaries_and_end);
    if (before == SIG_IGN) signal(signal_number, SIG_IGN);
  }
}

bool platform_create_temporary_folder(const char* dos_path, std::string* folder) {
  std::string dir = directory_part(dos_path);
  platform_remove_abandoned_temporaries(dir.c_str());
  HANDLE hold = INVALID_HANDLE_VALUE;
  if (!new_temporary_folder(dir, folder, &hold)) return false;
  held_folders.emplace_back(*folder, hold);
  return true;
}

FolderTake platform_take_from_folder(const std::string& folder, const char* name, const char* dos_target) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return FolderTake::kNotLeft;
  int entries = 0;
  std::string made;
  bool regular = false;
  do {
    std::string entry = found.cFileName;
    if (entry == "." || entry == ".." || entry == kFolderMarkerName) continue;
    ++entries;
    made = entry;
    regular = (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  if (entries != 1 || !regular || _stricmp(made.c_str(), name) != 0) return FolderTake::kNotLeft;
  std::string source = folder + "\\" + made;
  SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!platform_flush_to_disk(source.c_str())) return FolderTake::kNotMoved;
  std::string target = dos_target == nullptr ? directory_part(folder.c_str()) + made : std::string(dos_target);
  DWORD how = MOVEFILE_WRITE_THROUGH | (dos_target == nullptr ? 0 : MOVEFILE_REPLACE_EXISTING);
  return MoveFileExA(source.c_str(), target.c_str(), how) ? FolderTake::kMoved : FolderTake::kNotMoved;
}

bool platform_copy_into_folder(const char* dos_source, const std::string& folder, const char* name) {
  if (platform_name_kind(dos_source) != NameKind::kRegularFile) return true;
  DWORD attributes = GetFileAttributesA(dos_source);
  if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) return true;
  return CopyFileA(dos_source, (folder + "\\" + name).c_str(), TRUE) != 0;
}

void platform_remove_temporary_folder(const std::string& folder) {
  for (auto held = held_folders.begin(); held != held_folders.end(); ++held) {
    if (held->first != folder) continue;
    if (held->second != INVALID_HANDLE_VALUE) CloseHandle(held->second);
    remove_contents(folder, kFolderDepth);
    RemoveDirectoryA(folder.c_str());
    held_folders.erase(held);
    return;
  }
}

// The directory's entries are the file system's own journal's to keep.
bool platform_flush_stream(FILE* stream) {
  if (std::fflush(stream) != 0) return false;
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return file != INVALID_HANDLE_VALUE && FlushFileBuffers(file) != 0;
}

bool platform_flush_to_disk(const char* dos_path) {
  HANDLE file = CreateFileA(dos_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool flushed = FlushFileBuffers(file) != 0;
  DWORD reason = GetLastError();
  CloseHandle(file);
  SetLastError(reason);
  return flushed;
}

namespace {

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

bool platform_stream_identity(FILE* stream, FileIdentity* identity) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  BY_HANDLE_FILE_INFORMATION info;
  if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info)) return false;
  *identity = identity_of(info);
  return true;
}

int64_t platform_stream_size(FILE* stream) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  LARGE_INTEGER size;
  if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) return -1;
  return static_cast<int64_t>(size.QuadPart);
}

// The file system finds room for each write as it comes.
bool platform_set_aside_room(FILE*, int64_t) { return false; }
void platform_give_back_room(FILE*, int64_t) {}

bool platform_name_identity(const char* dos_path, FileIdentity* identity) {
  HANDLE file = CreateFileA(dos_path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL got = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (got) *identity = identity_of(info);
  return got != 0;
}

// A failure inside the C runtime (a stream's write, say) sets errno and may
// leave the system's own error at 0, whose text would read as success.
std::string platform_error_text() {
  DWORD error = GetLastError();
  if (error == 0 && errno != 0) return std::strerror(errno);
  return system_text(error);
}
