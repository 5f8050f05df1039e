// What the tool needs of the host operating system.
//
// The rest of the tool speaks DOS paths only: an optional drive letter and
// colon, backslashes between directories, names as the tool composed them.
// The functions here are the one place where such a path meets the host's
// file system. Each host has one source file that implements this header
// (posix.cc, win32.cc); the build picks the file.
#ifndef TOLVANE_PLATFORM_PLATFORM_H_
#define TOLVANE_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Room for a host path made from a DOS path of at most 64 characters, even
// after every component has been replaced by the longest name on disk.
constexpr size_t kHostPathSize = 4096;

// Writes into |host| (kHostPathSize bytes) the host path that |dos_path|
// names. Components that exist on disk under another case are spelled as on
// disk; a component that matches nothing is kept as written.
void platform_host_path(const char* dos_path, char* host);

// The name that |dos_path| stands for on disk, as platform_host_path
// writes it, for messages that name a file or directory as the sysop finds
// it; "." for an empty path (the current directory).
inline std::string platform_disk_name(const char* dos_path) {
  if (dos_path[0] == '\0') return ".";
  char host[kHostPathSize];
  platform_host_path(dos_path, host);
  return host;
}

// Opens the file that |dos_path| names with the stdio |mode| ("rb" or "wb").
// For reading ("rb") the name's last component stands only for a regular
// file, as find-first sees files: where names are matched ignoring case, a
// directory or device of the exact name gives way to a regular file that
// fits, and what was opened is checked to be one. Returns the stream, owned
// by the caller, or null when it cannot be opened.
FILE* platform_open(const char* dos_path, const char* mode);

// A run of bytes to write, where it lies in memory.
struct WriteSpan {
  const void* data;
  size_t size;
};

// Writes the |count| spans at |spans|, in order, to |stream|, an unbuffered
// stream opened for writing, with as few calls to the host as it allows (a
// gathering write where the host has one). Returns true when every byte was
// written, false when a write failed; the stream and the spans stay the
// caller's.
bool platform_write_spans(FILE* stream, const WriteSpan* spans, size_t count);

// Looks for the first ordinary file (not a directory, not hidden, not a
// system file) whose name fits the file-name part of |dos_pattern|, where "?"
// stands for any one character. On success copies the file's name (at most
// 12 characters as DOS sees it) into |name| (13 bytes) and returns true;
// returns false when nothing fits.
bool platform_find_first(const char* dos_pattern, char* name);

// False when the directory |dos_dir| (empty: the current directory) is
// there but cannot be listed, so that platform_find_first finds nothing in
// it whatever it holds (platform_error_text says why); true otherwise,
// also when there is no such directory.
bool platform_directory_listable(const char* dos_dir);

// Deletes the regular file that |dos_path| names, the one that platform_open
// would read. Returns 0 on success, -1 on failure.
int platform_delete(const char* dos_path);

// The host path that |dos_path| names when it is to be read as an input:
// written into |host| (kHostPathSize bytes) as platform_host_path does, but
// the last component stands only for a regular file, as for platform_open
// with "rb". A name that fits no regular file is kept as written.
void platform_host_file_path(const char* dos_path, char* host);

// What stands under a name on disk. A symbolic link is not followed: it is
// kOther, whatever it points to.
enum class NameKind { kAbsent, kRegularFile, kDirectory, kOther };

// What stands under the name |dos_path| names (matched as
// platform_host_path matches it).
NameKind platform_name_kind(const char* dos_path);

// When the regular file that |dos_path| names (as platform_open reads it)
// was last written: nanoseconds since 1970-01-01 00:00 UTC, as fine as the
// host keeps it, stored into |time|. Returns false when no regular file
// stands there or the host cannot tell.
bool platform_modification_time(const char* dos_path, int64_t* time);

// Removes whatever stands under the name |dos_path| names: a file, a link
// itself (never what it points to), a pipe, or an empty directory. Returns 0
// on success, -1 when nothing was removed.
int platform_remove(const char* dos_path);

// Creates the file |dos_path| for writing in binary mode, only when nothing
// at all stands under that name (not even a link, which is never followed).
// Returns the stream, owned by the caller, or null when the name is taken
// or the file cannot be created.
FILE* platform_create_exclusive(const char* dos_path);

// Gives the file |from| the name |to| in one step, replacing what stood
// under |to|: a file, or a link itself, never what a link points to. A
// directory under |to| is not replaced. Returns 0 on success, -1 on failure
// (then both names are as they were).
int platform_replace(const char* from, const char* to);

// The result of platform_lock_directory.
enum class DirectoryLock { kHeld, kBusy, kUnavailable };

// The lock file of a directory, on every host: a name that no search of the
// tool fits. A run makes it, empty, only where nothing stands under that
// name, and removes it as it ends only when it made it and it is still
// that same empty file; a lock file it found there (an earlier run's, or
// one holding data) is locked where it stands and left in place. On
// Windows the file it makes is hidden.
constexpr char kLockFileName[] = "TOLVANE.LCK";

// Takes the host's exclusive lock of the lock file kLockFileName in the
// directory |dos_dir| (empty: the current directory) for the rest of the
// process, without waiting. The file is opened for reading and writing
// (so that the lock also holds on network file systems), never through a
// link, and is not handed to the programs the process runs; so the
// directory itself need not be readable, and a lock that a caller holds on
// the directory (flock(1)) is not in the way. Returns kHeld when this
// process holds it now, kBusy when another process holds it, kUnavailable
// when the host cannot lock there (no such directory, no lock file can be
// made, a file system without locks, or something that is not a regular
// file stands under the name: a link, a pipe, a directory, each left as it
// is); then platform_error_text says why.
DirectoryLock platform_lock_directory(const char* dos_dir);

// Which file a name or an open stream stands for: the same two values mean
// the same file.
struct FileIdentity {
  uint64_t volume;
  uint64_t index;
};

// The identity of the file open as |stream|. Returns false when the host
// cannot tell.
bool platform_stream_identity(FILE* stream, FileIdentity* identity);

// The size in bytes of the regular file open as |stream|, or -1 when the
// host cannot tell.
int64_t platform_stream_size(FILE* stream);

// Sets aside |size| bytes of disk room from the start of the file being
// written through |stream|, without changing its size, where the host and
// the file system can do that in one step: the writes that follow land in
// room already found instead of each finding its own. Only a hint: returns
// true when the room was set aside, false when it was not, and the file is
// the same either way. What is not written into is given back by
// platform_give_back_room.
bool platform_set_aside_room(FILE* stream, int64_t size);

// Gives back the room set aside by platform_set_aside_room (|size| bytes)
// beyond the end of what was written through |stream|, so that the file
// takes no more disk than its bytes. The file's bytes and size stay.
void platform_give_back_room(FILE* stream, int64_t size);

// The identity of what stands under |dos_path| itself (a link is not
// followed). Returns false when nothing stands there.
bool platform_name_identity(const char* dos_path, FileIdentity* identity);

// Makes a write that would pass the host's file-size limit fail with an
// error, as any failed write does, instead of ending the process. Programs
// that the process runs get the host's default again.
void platform_report_oversized_writes();

// True when both DOS paths name the same existing file on disk (the same
// file under two names counts too); false when they differ or either is
// absent.
bool platform_same_file(const char* dos_path_a, const char* dos_path_b);

// True when the two DOS directory paths name one existing directory,
// however each is spelled (relative or absolute, with or without a final
// separator or a drive, "" for the current directory), by its identity on
// disk; false when they differ or either is absent.
inline bool platform_same_directory(const char* dos_dir_a, const char* dos_dir_b) {
  return platform_same_file(dos_dir_a[0] == '\0' ? "." : dos_dir_a, dos_dir_b[0] == '\0' ? "." : dos_dir_b);
}

// The local-time fields that the release-day calendar reads.
struct LocalTime {
  int weekday;   // 0 Sunday .. 6 Saturday
  int year_day;  // 0 for 1 January
  int is_dst;    // 1 while daylight saving is in force, else 0
  int year;      // the full year, as 1988
  int month;     // 1 .. 12
  int day;       // 1 .. 31
  int utc_offset;  // seconds east of UTC: the local clock minus UTC
};

// The host clock: seconds since 1970-01-01 00:00 UTC, as a 64-bit count.
int64_t platform_clock();

// Converts the moment |t| (as from platform_clock) into local time, following
// the host's time-zone setting (TZ). Returns false when the host cannot.
bool platform_local_time(int64_t t, LocalTime* out);

// Runs the program |name| with the arguments |args| (|count| texts, the
// program name not among them) and waits for it. The program is looked for
// by the host's rules (current directory first, then PATH) unless |name| has
// a directory part. Paths among the arguments are passed exactly as given.
// Returns 0 when the program ended normally with exit code 0; its exit code,
// or a non-zero value with the way it ended in the high byte, otherwise; -1
// when it could not be started at all.
int platform_run(const char* name, const char* const* args, int count);

// The reason of platform_run_failure for a program that no search found.
constexpr char kProgramNotFound[] = "not found in the current directory or along PATH";

// Why the last platform_run that returned -1 could not run its program, as
// text without a line end: kProgramNotFound for a name that no search found,
// else the system's own reason ("Permission denied"). The text is the
// platform's and holds until the next run.
const char* platform_run_failure();

// A program whose standard output the tool reads as it comes, started by
// platform_start_reading. Owned by the caller until platform_finish_reading.
struct PlatformChild;

// Starts the program |name| (a bare name) with the arguments |args| (|count|
// texts, the program name not among them) apart from the tool: the program
// is looked for in the directories of PATH only, in order, never in the
// current directory nor through a relative PATH entry, and only a regular
// file that may be run counts; its environment is the tool's without the
// |removed_count| variables named in |removed|; its standard input is the
// null device and it has no terminal to ask on; its standard output is a
// pipe that platform_read_child reads. Returns the child, or null when no
// such program is found or it cannot be started.
PlatformChild* platform_start_reading(const char* name, const char* const* args, int count,
                                      const char* const* removed, int removed_count);

// Reads into |buffer| up to |size| bytes of what |child| wrote next. Returns
// the number of bytes read, 0 at the end of its output, -1 on a read error.
long platform_read_child(PlatformChild* child, char* buffer, size_t size);

// Closes the reading end of |child|'s output (a program still writing meets
// a closed pipe and ends), waits for it and frees |child|. Returns the
// status as platform_run does.
int platform_finish_reading(PlatformChild* child);

// What the tool and the companion remove, replace or rename is one rule,
// kept by the functions below and by platform_lock_directory: only the
// inputs a run is told to delete, and what the tool made itself, in this
// run or an earlier one, proven by identity and never by its name alone.
//
// Everything the tool writes before it is whole lies in a temporary folder
// of its own: a hidden folder named kTemporaryPrefix and a few letters or
// digits (six on POSIX hosts, eight hexadecimal digits on Windows) that
// holds the marker kFolderMarkerName, a file naming that very folder by
// its identity. The process that made the folder holds it (locked, on
// Windows open) for as long as it is there; whoever makes a new one in a
// directory first removes those there whose maker is gone (stopped by
// SIGKILL, or by a power cut): only folders of that name form whose marker
// names them and that no live process holds, and in them only files,
// links and the tool's own folders, never following a link. Any other
// entry, whatever its name, is never touched.
constexpr char kTemporaryPrefix[] = ".tolvane-";

// The marker file inside each temporary folder of the tool's.
constexpr char kFolderMarkerName[] = ".tolvane";

// Removes from the directory |dos_dir| (empty: the current directory) the
// temporaries whose writer is gone. A directory that cannot be listed is
// left as it is.
void platform_remove_abandoned_temporaries(const char* dos_dir);

// Creates a new, empty file for |dos_path| alone in a new temporary folder
// in the directory of |dos_path|, exclusively (never an existing file,
// never through a link), hidden from platform_find_first, with the
// permissions a new file gets. Stores its host name into |temporary| for
// platform_install_file or platform_discard_file, which also remove the
// folder and end its hold.
// Returns the stream for writing, owned by the caller, or null when it
// cannot be created.
FILE* platform_create_temporary(const char* dos_path, std::string* temporary);

// Gives the closed temporary file |temporary| the name |dos_path| in one
// step, replacing what had that name (a file in another case too, or a link
// itself, never what a link points to). Returns true on success; on failure deletes the temporary file and
// returns false.
bool platform_install_file(const std::string& temporary, const char* dos_path);

// Deletes the temporary file |temporary|, if it is there.
void platform_discard_file(const std::string& temporary);

// From now on a SIGTERM, SIGINT or SIGHUP first deletes the temporary
// files that this process is writing (platform_create_temporary), then
// ends the process as the signal would have. Where the host has no such
// signals, what it has in their place.
void platform_remove_temporaries_on_signals();

// Creates a new, empty folder under a temporary name in the directory of
// |dos_path|, held by this process until platform_remove_temporary_folder.
// Stores into |folder| its DOS path: the directory part of |dos_path| as
// written, then the folder's name. Returns false when it cannot be made.
bool platform_create_temporary_folder(const char* dos_path, std::string* folder);

// How platform_take_from_folder ended.
enum class FolderTake { kMoved, kNotLeft, kNotMoved };

// Moves the one file of the temporary folder |folder| out of it, when the
// folder holds, besides its marker, exactly one entry, a regular file whose name is |name|
// ignoring case: the file gets the permissions a new file gets, is flushed
// to disk, and takes, with |dos_target| null, its own name beside the
// folder, only where nothing stands under that name; else the name
// |dos_target|, replacing what stood there as platform_replace does.
// Returns kMoved when it moved; kNotLeft when the folder holds anything
// else; kNotMoved, the file left in the folder, when flushing or naming it
// failed (platform_error_text says why).
FolderTake platform_take_from_folder(const std::string& folder, const char* name, const char* dos_target);

// Copies the regular file that |dos_source| names, when there is one, into
// the temporary folder |folder| under the name |name|. Returns true when it
// was copied or when no regular file stands under |dos_source|; false when
// the copy failed.
bool platform_copy_into_folder(const char* dos_source, const std::string& folder, const char* name);

// Removes the temporary folder |folder| with everything in it and ends this
// process's hold on it.
void platform_remove_temporary_folder(const std::string& folder);

// Flushes what was written to |stream|, a stream open for writing, through
// to the disk, so that the file holds all of it after a power cut (the
// durability bench measures what that costs). Returns true when it was flushed,
// false otherwise (platform_error_text says why); the stream stays the
// caller's.
bool platform_flush_stream(FILE* stream);

// Flushes the file |dos_path| and its directory's entries to disk, so that
// what was written and the name it has survive a power cut. Returns true
// when both were flushed, false otherwise (platform_error_text says why).
bool platform_flush_to_disk(const char* dos_path);

// The host's text for the reason of the last failed system call.
std::string platform_error_text();

#endif  // TOLVANE_PLATFORM_PLATFORM_H_
