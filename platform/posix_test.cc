#include "platform/platform.h"

#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory that is the current directory during the test.
class PosixTest : public ScratchDir {
 protected:
  static void write_script(const std::string& path, const std::string& body, mode_t mode = 0755) {
    write_file(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  // The temp directory in DOS form, as "C:\TMP\TOLVANE-TEST-..." would name it.
  std::string dos_dir() {
    std::string dos = "C:" + dir_;
    for (char& c : dos) {
      if (c == '/') c = '\\';
    }
    return dos;
  }
  std::string host(const std::string& dos) {
    char out[kHostPathSize];
    platform_host_path(dos.c_str(), out);
    return out;
  }
};

using PosixHostPath = PosixTest;

TEST_F(PosixHostPath, MapsDosPathsToHostPaths) {
  fs::create_directories("lists/sub");
  fs::create_directory("Case");
  write_file("lists/NodeList.172");
  write_file("ABC");
  write_file("Abc");
  write_file("abc");
  struct Row {
    const char* dos;
    const char* host;
  } rows[] = {
      {"C:\\NOSUCHDIR\\X", "/NOSUCHDIR/X"},
      {"C:X", "X"},
      {"D:\\", "/"},
      {"", ""},
      {"LISTS\\NODELIST.172", "lists/NodeList.172"},
      {"C:lists\\nodelist.172", "lists/NodeList.172"},
      {"LISTS\\SUB\\", "lists/sub/"},
      {"LISTS\\NODELIST.239", "lists/NODELIST.239"},
      {"NEW\\NODELIST.239", "NEW/NODELIST.239"},
      {"lists/NODELIST.172", "lists/NodeList.172"},
      {"aBC", "ABC"},
      {"abc", "abc"},
      {"Abc", "Abc"},
      {"CASE\\..\\LISTS\\.\\NODELIST.172", "Case/../lists/./NodeList.172"},
      {".\\LISTS\\SUB\\..\\nodelist.172", "./lists/sub/../NodeList.172"},
  };
  for (const Row& row : rows) EXPECT_EQ(host(row.dos), row.host) << row.dos;
}

TEST_F(PosixHostPath, ResolvesAbsolutePathsThroughUpperCaseDosForm) {
  fs::create_directories("nl/lists");
  write_file("nl/lists/nodediff.a35");
  std::string dos = dos_dir() + "\\NL\\LISTS\\NODEDIFF.A35";
  EXPECT_EQ(host(dos), dir_ + "/nl/lists/nodediff.a35");
  std::FILE* f = platform_open(dos.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
}

// For reading, a name's last component stands only for a regular file: a
// directory, pipe or dangling link under the exact name gives way to a file
// that fits ignoring case, and a name that fits only such entries opens
// nothing. Deleting takes the same file.
TEST_F(PosixHostPath, InputsAreOnlyRegularFiles) {
  fs::create_directory("NODEDIFF.064");
  write_file("nodediff.064", "file");
  fs::create_directory("NODELIST.057");
  ASSERT_EQ(mkfifo("NODELIST.050", 0644), 0);
  fs::create_symlink("nowhere", "NODELIST.043");
  write_file("nodelist.043", "behind a dangling link");
  fs::create_directory("dir.1");
  fs::create_directory("DIR.1");
  write_file("Dir.1", "the only file");
  fs::create_symlink("nodediff.064", "LINK.064");
  struct Row {
    const char* dos;
    const char* read;  // the bytes read, or null when nothing opens
  } rows[] = {
      {"NODEDIFF.064", "file"},
      {"nodediff.064", "file"},
      {"NODELIST.057", nullptr},
      {"NODELIST.050", nullptr},
      {"NODELIST.043", "behind a dangling link"},
      {"DIR.1", "the only file"},
      {"LINK.064", "file"},
      {"NODEDIFF.064\\", nullptr},
  };
  for (const Row& row : rows) {
    std::FILE* f = platform_open(row.dos, "rb");
    if (row.read == nullptr) {
      EXPECT_EQ(f, nullptr) << row.dos;
      if (f != nullptr) std::fclose(f);
      continue;
    }
    ASSERT_NE(f, nullptr) << row.dos;
    char text[64] = {};
    EXPECT_EQ(std::string(text, std::fread(text, 1, sizeof text, f)), row.read) << row.dos;
    std::fclose(f);
  }
  EXPECT_EQ(platform_delete("NODEDIFF.064"), 0);
  EXPECT_FALSE(fs::exists("nodediff.064"));
  EXPECT_TRUE(fs::is_directory("NODEDIFF.064"));
  EXPECT_EQ(platform_delete("NODELIST.057"), -1);
  EXPECT_TRUE(fs::is_directory("NODELIST.057"));
}

using PosixFindFirst = PosixTest;

// Beyond the contract: the drive, hidden names, links, bytes above 127, and
// the full name of a longer extension.
TEST_F(PosixFindFirst, MatchesNamesAsDosWould) {
  fs::create_directories("sub");
  fs::create_directory("NODELIST.372");
  write_file("nodelist.172");
  write_file("LIST.1720");
  write_file(".idden.172");
  write_file("sub/nodediff.079");
  write_file("target.bin");
  write_file("\xE9t\xE9.001");
  ASSERT_EQ(symlink("target.bin", "linked.172"), 0);
  ASSERT_EQ(symlink("no-such-file", "dangle.172"), 0);
  struct Row {
    const char* pattern;
    const char* found;  // null when nothing may be found
  } rows[] = {
      {"C:nodelist.1?2", "nodelist.172"},
      {"LIST.?720", "LIST.1720"},
      {"NODELIST.?720", nullptr},
      {"?IDDEN.172", nullptr},
      {"?idden.172", nullptr},
      {"LINKED.???", "linked.172"},
      {"DANGLE.172", nullptr},
      {"\xC9T\xC9.001", nullptr},
      {"\xE9T\xE9.001", "\xE9t\xE9.001"},
  };
  for (const Row& row : rows) {
    char name[13] = "unchanged";
    bool found = platform_find_first(row.pattern, name);
    EXPECT_EQ(found, row.found != nullptr) << row.pattern;
    if (found && row.found != nullptr) {
      EXPECT_STREQ(name, row.found) << row.pattern;
    }
  }
}

TEST_F(PosixFindFirst, FindsInDirectoryReachedByAbsoluteUpperCasePath) {
  fs::create_directories("net/lists");
  write_file("net/lists/NODELIST.223");
  write_file("net/lists/nodelist.123");
  char name[13];
  std::string pattern = dos_dir() + "\\NET\\LISTS\\NODELIST.?23";
  ASSERT_TRUE(platform_find_first(pattern.c_str(), name));
  EXPECT_STREQ(name, "NODELIST.223");  // the first in byte order
}

using PosixDelete = PosixTest;

TEST_F(PosixDelete, DeletesTheFileItsDosNameFinds) {
  fs::create_directory("lists");
  write_file("lists/nodelist.172");
  write_file("keep.172");
  EXPECT_EQ(platform_delete("C:LISTS\\NODELIST.172"), 0);
  EXPECT_FALSE(fs::exists("lists/nodelist.172"));
  EXPECT_EQ(platform_delete("LISTS\\NODELIST.172"), -1);
  EXPECT_EQ(platform_delete("LISTS"), -1);
  EXPECT_TRUE(fs::exists("keep.172"));
}

using PosixSameFile = PosixTest;

// Beyond the contract: a symbolic link names the file it points to.
TEST_F(PosixSameFile, LinkNamesTheFileItPointsTo) {
  fs::create_directory("sub");
  write_file("sub/nodelist.172", "a");
  ASSERT_EQ(symlink("sub/nodelist.172", "soft.172"), 0);
  EXPECT_TRUE(platform_same_file("SOFT.172", "SUB\\NODELIST.172"));
}

// Room set aside for a list that came out far shorter is given back: the
// file takes no more disk than its bytes, which are as written. Run in the
// scratch directory and, where there is one, in a memory file system, which
// frees room past a file's end differently.
TEST_F(PosixTest, RoomSetAsideAndNotUsedIsGivenBack) {
  constexpr int64_t kRoom = 8 << 20;
  const std::string text = "a list far shorter than the room\r\n";
  std::vector<std::string> places = {"aside"};
  if (fs::is_directory("/dev/shm")) places.push_back("/dev/shm/tolvane-aside-" + std::to_string(getpid()));
  for (const std::string& path : places) {
    SCOPED_TRACE(path);
    FILE* stream = fopen(path.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    if (!platform_set_aside_room(stream, kRoom)) {
      fclose(stream);
      remove(path.c_str());
      GTEST_SKIP() << "this file system sets no room aside: " << path;
    }
    struct stat st;
    ASSERT_EQ(fstat(fileno(stream), &st), 0);
    EXPECT_EQ(st.st_size, 0) << "setting room aside changes no size";
    EXPECT_GE(int64_t{st.st_blocks} * 512, kRoom);
    ASSERT_GE(fputs(text.c_str(), stream), 0);
    ASSERT_EQ(fflush(stream), 0);
    platform_give_back_room(stream, kRoom);
    EXPECT_EQ(platform_stream_size(stream), static_cast<int64_t>(text.size()));
    ASSERT_EQ(fstat(fileno(stream), &st), 0);
    EXPECT_LT(int64_t{st.st_blocks} * 512, int64_t{64} << 10);
    fclose(stream);
    EXPECT_EQ(read_file(path), text);
    remove(path.c_str());
  }
}

TEST(PosixLocalTime, FollowsTimeZoneAndDaylightSaving) {
  const char* old_tz = getenv("TZ");
  std::string saved = old_tz ? old_tz : "";
  setenv("TZ", "EST5EDT,M4.1.0,M10.5.0", 1);
  tzset();
  struct Row {
    int64_t t;
    LocalTime want;  // weekday, year_day, is_dst, year, month, day, utc_offset
  } rows[] = {
      {576221400, {2, 95, 1, 1988, 4, 5, -14400}},      // 1988-04-05 05:30 UTC, 00:30 EDT
      {576053940, {0, 93, 0, 1988, 4, 3, -18000}},      // 01:59 EST, a minute before the change
      {576054000, {0, 93, 1, 1988, 4, 3, -14400}},      // 03:00 EDT
      {594194340, {0, 303, 1, 1988, 10, 30, -14400}},   // 01:59 EDT, last minute of summer time
      {594194400, {0, 303, 0, 1988, 10, 30, -18000}},   // 01:00 EST again
      {599633940, {6, 365, 0, 1988, 12, 31, -18000}},   // 23:59 on the last day of a leap year
      {599634000, {0, 0, 0, 1989, 1, 1, -18000}},       // midnight, new year
      {2147601600, {3, 19, 0, 2038, 1, 20, -18000}},    // past the 32-bit clock
  };
  for (const Row& row : rows) {
    LocalTime got{};
    ASSERT_TRUE(platform_local_time(row.t, &got)) << row.t;
    EXPECT_EQ(got.weekday, row.want.weekday) << row.t;
    EXPECT_EQ(got.year_day, row.want.year_day) << row.t;
    EXPECT_EQ(got.is_dst, row.want.is_dst) << row.t;
    EXPECT_EQ(got.year, row.want.year) << row.t;
    EXPECT_EQ(got.month, row.want.month) << row.t;
    EXPECT_EQ(got.day, row.want.day) << row.t;
    EXPECT_EQ(got.utc_offset, row.want.utc_offset) << row.t;
  }
  setenv("TZ", "UTC0", 1);
  LocalTime utc{};
  ASSERT_TRUE(platform_local_time(576221400, &utc));
  EXPECT_EQ(utc.is_dst, 0);
  EXPECT_EQ(utc.day, 5);
  if (old_tz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

using PosixRun = PosixTest;

TEST_F(PosixRun, NameWithDirectoryPartIsNeverSearched) {
  fs::create_directories("bin");
  fs::create_directories("p1");
  write_script("bin/tool", "echo bin >> run.log\n");
  write_script("p1/tool", "echo p1 >> run.log\n");
  write_script("p1/other", "echo p1 >> run.log\n");
  setenv("PATH", (dir_ + "/p1").c_str(), 1);
  std::string absolute = dos_dir() + "\\BIN\\TOOL";
  EXPECT_EQ(platform_run("BIN\\TOOL", nullptr, 0), 0);
  EXPECT_EQ(platform_run(absolute.c_str(), nullptr, 0), 0);
  EXPECT_EQ(platform_run("C:TOOL", nullptr, 0), -1);
  EXPECT_EQ(platform_run("BIN\\OTHER", nullptr, 0), -1);
  EXPECT_EQ(platform_run("./other", nullptr, 0), -1);
  EXPECT_EQ(read_file("run.log"), "bin\nbin\n");
}

TEST_F(PosixRun, NotExecutableStopsTheSearch) {
  fs::create_directories("p1");
  write_script("tprog", "echo cwd >> run.log\n", 0644);
  write_script("p1/tprog", "echo p1 >> run.log\n");
  setenv("PATH", (dir_ + "/p1").c_str(), 1);
  EXPECT_EQ(platform_run("tprog", nullptr, 0), -1);
  EXPECT_FALSE(fs::exists("run.log"));
}

TEST_F(PosixRun, ReportsAProgramKilledBySignal) {
  write_script("killed", "kill -KILL $$\n");
  int status = platform_run("killed", nullptr, 0);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1);
  EXPECT_NE(status & 0xff00, 0) << status;
}

TEST_F(PosixRun, PassesArgumentsIntactWithoutShell) {
  write_script("logargs", "echo \"$#\" > args.log\n"
                          "for a in \"$@\"; do echo \"[$a]\" >> args.log; done\n");
  const char* args[] = {"oc a", "", "C:\\NL\\X", "$HOME", "*", "'q'"};
  ASSERT_EQ(platform_run("logargs", args, 6), 0);
  EXPECT_EQ(read_file("args.log"), "6\n[oc a]\n[]\n[C:\\NL\\X]\n[$HOME]\n[*]\n['q']\n");
}

TEST_F(PosixRun, ChildInheritsEnvironmentAndDirectory) {
  write_script("envlog", "echo \"$TOLVANE_PROBE\" > env.log\npwd >> env.log\n");
  setenv("TOLVANE_PROBE", "inherited", 1);
  EXPECT_EQ(platform_run("envlog", nullptr, 0), 0);
  unsetenv("TOLVANE_PROBE");
  EXPECT_EQ(read_file("env.log"), "inherited\n" + fs::current_path().string() + "\n");
}

using PosixNames = PosixTest;

// Links and pipes are names like any other: never followed, never opened.
TEST_F(PosixNames, LinksAndPipesAreNamesOfTheirOwn) {
  write_file("target", "kept");
  ASSERT_EQ(symlink("target", "LINK.$$$"), 0);
  ASSERT_EQ(symlink("nowhere", "DANGLE.$$$"), 0);
  ASSERT_EQ(mkfifo("PIPE.$$$", 0644), 0);
  for (const char* name : {"LINK.$$$", "DANGLE.$$$", "PIPE.$$$"}) {
    EXPECT_EQ(platform_name_kind(name), NameKind::kOther) << name;
    EXPECT_EQ(platform_create_exclusive(name), nullptr) << name;
  }
  EXPECT_FALSE(fs::exists("nowhere"));
  EXPECT_EQ(platform_remove("LINK.$$$"), 0);
  EXPECT_EQ(platform_remove("PIPE.$$$"), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status("LINK.$$$")));
  EXPECT_FALSE(fs::exists(fs::symlink_status("PIPE.$$$")));
  EXPECT_EQ(read_file("target"), "kept");
}

TEST_F(PosixNames, ReplacingALinkReplacesTheLinkItself) {
  write_file("target", "kept");
  ASSERT_EQ(symlink("target", "NODELIST.172"), 0);
  ASSERT_EQ(symlink("/dev/null", "NODELIST.179"), 0);
  ASSERT_EQ(mkfifo("NODELIST.186", 0644), 0);
  for (const char* name : {"NODELIST.172", "NODELIST.179", "NODELIST.186"}) {
    write_file("NODELIST.$$$", name);
    ASSERT_EQ(platform_replace("NODELIST.$$$", name), 0) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
    EXPECT_EQ(read_file(name), name);
  }
  EXPECT_EQ(read_file("target"), "kept");
}

// An input's name stands for a regular file: a pipe of the exact name gives
// way to a file that fits ignoring case, and with none is kept as written.
TEST_F(PosixNames, InputNamesGoToRegularFiles) {
  ASSERT_EQ(mkfifo("NODEDIFF.A28", 0644), 0);
  write_file("nodediff.a28");
  ASSERT_EQ(mkfifo("NODELIST.A28", 0644), 0);
  char host[kHostPathSize];
  platform_host_file_path("NODEDIFF.A28", host);
  EXPECT_STREQ(host, "nodediff.a28");
  platform_host_path("NODEDIFF.A28", host);
  EXPECT_STREQ(host, "NODEDIFF.A28");
  platform_host_file_path("NODELIST.A28", host);
  EXPECT_STREQ(host, "NODELIST.A28");
}

// The lock is held on the directory's lock file, which another process
// finds taken, while a lock on the directory itself (flock DIR) stays free
// for a wrapper; a directory that may be written but not read is locked
// all the same.
TEST_F(PosixNames, AnotherProcessFindsTheLockFileLocked) {
  if (system("command -v flock > /dev/null") != 0) GTEST_SKIP() << "no flock(1) to try the lock from a program";
  fs::create_directory("lists");
  write_script("try", "exec 3<lists\nflock -n 3 && echo free > dir.log\n"
                      "exec 4<lists/TOLVANE.LCK\nflock -n 4 && echo free > file.log\n");
  ASSERT_EQ(platform_lock_directory("LISTS"), DirectoryLock::kHeld);
  EXPECT_EQ(platform_run("try", nullptr, 0), 1);
  EXPECT_TRUE(fs::exists("dir.log"));
  EXPECT_FALSE(fs::exists("file.log"));
  fs::create_directory("box");
  fs::permissions("box", fs::perms::owner_write | fs::perms::owner_exec);
  EXPECT_EQ(platform_lock_directory("BOX"), DirectoryLock::kHeld);
  fs::permissions("box", fs::perms::owner_all);
}

// A link or a directory under the lock file's name is never followed nor
// locked.
TEST_F(PosixNames, LockFileIsNeverALink) {
  fs::create_directory("linked");
  write_file("target", "");
  fs::create_symlink("../target", "linked/TOLVANE.LCK");
  EXPECT_EQ(platform_lock_directory("LINKED"), DirectoryLock::kUnavailable);
  fs::create_directories("dir/TOLVANE.LCK");
  EXPECT_EQ(platform_lock_directory("DIR"), DirectoryLock::kUnavailable);
}

TEST_F(PosixNames, WritePastTheFileSizeLimitFails) {
  platform_report_oversized_writes();
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::FILE* f = platform_create_exclusive("BIG.$$$");
  ASSERT_NE(f, nullptr);
  setvbuf(f, nullptr, _IONBF, 0);
  std::string bytes(100, 'x');
  size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  int error = errno;
  std::fclose(f);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_LT(written, bytes.size());
  EXPECT_EQ(error, EFBIG);
}

// What a POSIX host adds to platform_start_reading and platform_install_file:
// executable bits, relative PATH entries, no input and no terminal for the
// child, links, and the permissions of a new file.
using PosixChild = PosixTest;

// Everything |child| writes, and its status.
std::string read_all(PlatformChild* child, int* status) {
  std::string out;
  char buffer[4096];
  long got;
  while ((got = platform_read_child(child, buffer, sizeof buffer)) > 0) out.append(buffer, got);
  *status = platform_finish_reading(child);
  return out;
}

TEST_F(PosixChild, LooksAlongAbsolutePathEntriesOnlyForRunnableFiles) {
  fs::create_directories("rel");
  fs::create_directories("p1");
  fs::create_directories("p2");
  write_script("which", "echo current\n");
  write_script("rel/which", "echo relative\n");
  write_script("p1/which", "echo not runnable\n", 0644);
  fs::create_directories("p1/which.d");
  write_script("p2/which", "echo p2\n");
  set_path(".::rel:" + dir_ + "/p1:" + dir_ + "/p2");
  PlatformChild* child = platform_start_reading("which", nullptr, 0, nullptr, 0);
  ASSERT_NE(child, nullptr);
  int status = -5;
  EXPECT_EQ(read_all(child, &status), "p2\n");
  EXPECT_EQ(status, 0);
  set_path(".:rel");
  EXPECT_EQ(platform_start_reading("which", nullptr, 0, nullptr, 0), nullptr);
  EXPECT_EQ(platform_start_reading("./which", nullptr, 0, nullptr, 0), nullptr);
}

// Each argument arrives as a word of its own, an empty one too.
TEST_F(PosixChild, PassesEachArgumentAsAWordOfItsOwn) {
  fs::create_directories("bin");
  write_script("bin/words", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
  set_path(dir_ + "/bin");
  const char* args[] = {"-p", "", "a\\*b", "oc a"};
  PlatformChild* child = platform_start_reading("words", args, 4, nullptr, 0);
  ASSERT_NE(child, nullptr);
  int status = -5;
  EXPECT_EQ(read_all(child, &status), "[-p][][a\\*b][oc a]");
  EXPECT_EQ(status, 0);
}

TEST_F(PosixChild, RunsWithoutInputOrTerminal) {
  fs::create_directories("bin");
  write_script("bin/probe", "/bin/cat\nif (: < /dev/tty) 2>/dev/null; then echo terminal; fi\necho end\n");
  set_path(dir_ + "/bin");
  PlatformChild* child = platform_start_reading("probe", nullptr, 0, nullptr, 0);
  ASSERT_NE(child, nullptr);
  int status = -5;
  EXPECT_EQ(read_all(child, &status), "end\n");
  EXPECT_EQ(status, 0);
}

// A link under the name is replaced itself, never what it points to; the
// new file has the permissions a new file gets.
TEST_F(PosixChild, InstallReplacesALinkWithAFileOthersMayRead) {
  fs::create_directories("out");
  fs::create_directories("elsewhere");
  write_file("elsewhere/kept", "kept");
  ASSERT_EQ(symlink((dir_ + "/elsewhere/kept").c_str(), "out/NODEDIFF.079"), 0);
  std::string temporary;
  std::FILE* out = platform_create_temporary("OUT\\NODEDIFF.079", &temporary);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(fs::path(temporary).parent_path().parent_path(), fs::path("out"));
  EXPECT_GE(std::fputs("new list", out), 0);
  EXPECT_EQ(std::fclose(out), 0);
  ASSERT_TRUE(platform_install_file(temporary, "OUT\\NODEDIFF.079"));
  EXPECT_FALSE(fs::is_symlink("out/NODEDIFF.079"));
  EXPECT_EQ(read_file("out/NODEDIFF.079"), "new list");
  EXPECT_EQ(read_file("elsewhere/kept"), "kept");
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status("out/NODEDIFF.079").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

// Temporaries: what a stopped writer left goes when the next one is made in
// the directory; what a live writer holds stays; a folder gives up its one
// file only, with the permissions of a new file and never over a name that
// is taken.
using PosixTemporaries = PosixTest;

// Holds the lock of the temporary |path| as another live writer would.
int hold(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Leaves in |dos_dir| a temporary folder as a process stopped by SIGKILL
// leaves it: made by the platform, a half-written file in it, its maker
// gone. Returns the folder's host path.
std::string abandoned_folder(const char* dos_dir) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string folder;
    if (!platform_create_temporary_folder((std::string(dos_dir) + "\\NODEDIFF.079").c_str(), &folder)) _exit(3);
    char made[kHostPathSize];
    platform_host_path(folder.c_str(), made);
    write_file(std::string(made) + "/NODEDIFF.079", "half");
    write_file("abandoned", made);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? read_file("abandoned") : std::string();
}

// Only the tool's own folders whose maker is gone are removed: proven by
// the name form, the marker that names the folder, and a lock that can be
// taken; in them only what the tool put there. A sysop's entries of any
// name, a folder a live process holds, and a folder with a copied marker
// all stay.
TEST_F(PosixTemporaries, OnlyTheToolsFoldersWhoseMakerIsGoneAreRemoved) {
  fs::create_directories("lists/.tolvane-backup/old/deeper");
  write_file("lists/.tolvane-backup/old/deeper/NODELIST.072", "a sysop's backup");
  write_file("lists/.tolvane-notes", "a sysop's notes");
  ASSERT_EQ(symlink("/etc/hostname", "lists/.tolvane-rc"), 0);
  fs::create_directories("lists/.tolvane-abc123");
  write_file("lists/.tolvane-abc123/NODEDIFF.079", "no marker");
  std::string dead = abandoned_folder("LISTS");
  ASSERT_FALSE(dead.empty());
  std::string kept = abandoned_folder("LISTS");
  ASSERT_FALSE(kept.empty());
  fs::create_directories(kept + "/a sysop's");
  std::string copied = abandoned_folder("LISTS");
  ASSERT_FALSE(copied.empty());
  fs::create_directories("lists/.tolvane-xyz789");
  fs::copy_file(copied + "/" + kFolderMarkerName, std::string("lists/.tolvane-xyz789/") + kFolderMarkerName);
  std::string live = abandoned_folder("LISTS");
  int live_fd = hold(live, O_RDONLY | O_DIRECTORY);
  ASSERT_GE(live_fd, 0);

  platform_remove_abandoned_temporaries("LISTS");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(copied));
  EXPECT_TRUE(fs::exists(kept + "/a sysop's"));
  EXPECT_TRUE(fs::exists(std::string(kept) + "/" + kFolderMarkerName));
  EXPECT_TRUE(fs::exists(live + "/NODEDIFF.079"));
  EXPECT_EQ(read_file("lists/.tolvane-backup/old/deeper/NODELIST.072"), "a sysop's backup");
  EXPECT_EQ(read_file("lists/.tolvane-notes"), "a sysop's notes");
  EXPECT_TRUE(fs::is_symlink("lists/.tolvane-rc"));
  EXPECT_EQ(read_file("lists/.tolvane-abc123/NODEDIFF.079"), "no marker");
  EXPECT_TRUE(fs::exists(std::string("lists/.tolvane-xyz789/") + kFolderMarkerName));

  // Our own folder is held too: another process finds it taken.
  std::string folder;
  ASSERT_TRUE(platform_create_temporary_folder("LISTS\\NODEDIFF.079", &folder));
  EXPECT_EQ(folder.rfind("LISTS\\.tolvane-", 0), 0u) << folder;
  EXPECT_LT(hold(host(folder), O_RDONLY | O_DIRECTORY), 0);
  close(live_fd);
  platform_remove_abandoned_temporaries("LISTS");
  EXPECT_FALSE(fs::exists(live));
  EXPECT_TRUE(fs::exists(host(folder)));
  platform_remove_temporary_folder(folder);
  EXPECT_FALSE(fs::exists(host(folder)));
}

TEST_F(PosixTemporaries, FolderGivesUpItsOneRegularFile) {
  mode_t saved = umask(002);
  struct Row {
    const char* made;    // what the folder holds, "" for nothing
    const char* second;  // a second entry, or null
    bool taken_before;   // something stands under the name already
    bool moved;
  } rows[] = {
      {"NODEDIFF.079", nullptr, false, true},
      {"nodediff.079", nullptr, false, true},
      {"", nullptr, false, false},
      {"NODEDIFF.079", "ARC.$$$", false, false},
      {"OTHER.079", nullptr, false, false},
      {"NODEDIFF.079", nullptr, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.made) + (row.second ? " and a second entry" : "") +
                 (row.taken_before ? ", name taken" : ""));
    fs::remove_all("box");
    fs::create_directories("box");
    if (row.taken_before) write_file("box/NODEDIFF.079", "already there");
    std::string folder;
    ASSERT_TRUE(platform_create_temporary_folder("BOX\\NODEDIFF.079", &folder));
    std::string inside = host(folder) + "/";
    if (row.made[0] != '\0') {
      write_file(inside + row.made, "whole");
      ASSERT_EQ(chmod((inside + row.made).c_str(), 0600), 0);
    }
    if (row.second != nullptr) write_file(inside + row.second, "more");
    EXPECT_EQ(platform_take_from_folder(folder, "NODEDIFF.079", nullptr) == FolderTake::kMoved, row.moved);
    platform_remove_temporary_folder(folder);
    EXPECT_FALSE(fs::exists(host(folder)));
    if (row.moved) {
      std::string name = std::string("box/") + row.made;
      EXPECT_EQ(read_file(name), "whole");
      EXPECT_EQ(fs::status(name).permissions(), static_cast<fs::perms>(0664));
    }
    if (row.taken_before) {
      EXPECT_EQ(read_file("box/NODEDIFF.079"), "already there");
    }
  }
  umask(saved);
}

// Packing: the archive in the folder starts as a copy of the one there,
// and replaces it when taken out under a name given.
TEST_F(PosixTemporaries, CopiedInAndTakenOverAName) {
  write_file("NODELIST.A79", "last year's");
  std::string folder;
  ASSERT_TRUE(platform_create_temporary_folder("NODELIST.A79", &folder));
  ASSERT_TRUE(platform_copy_into_folder("NODELIST.A79", folder, "NODELIST.A79"));
  EXPECT_EQ(read_file(host(folder) + "/NODELIST.A79"), "last year's");
  write_file(host(folder) + "/NODELIST.A79", "last year's and this");
  EXPECT_EQ(platform_take_from_folder(folder, "NODELIST.A79", "NODELIST.A79"), FolderTake::kMoved);
  platform_remove_temporary_folder(folder);
  EXPECT_EQ(read_file("NODELIST.A79"), "last year's and this");
  ASSERT_TRUE(platform_create_temporary_folder("NODELIST.A80", &folder));
  EXPECT_TRUE(platform_copy_into_folder("NODELIST.A80", folder, "NODELIST.A80"));
  EXPECT_FALSE(fs::exists(host(folder) + "/NODELIST.A80"));
  platform_remove_temporary_folder(folder);
}

// A caught SIGTERM removes the temporary being written, then ends the
// process by the signal.
TEST_F(PosixTemporaries, SignalRemovesTheTemporaryThenEnds) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    platform_remove_temporaries_on_signals();
    std::string temporary;
    std::FILE* out = platform_create_temporary("NODEDIFF.079", &temporary);
    if (out == nullptr) _exit(3);
    write_file("made", temporary);
    raise(SIGTERM);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  std::string temporary = read_file("made");
  EXPECT_EQ(temporary.rfind(".tolvane-", 0), 0u) << temporary;
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_FALSE(fs::exists(fs::path(temporary).parent_path()));
}

}  // namespace

namespace {

using PosixLockFile = PosixTest;

// The lock file goes at the end only when this run made it and it is
// still that empty file; what stood under the name before is locked where
// it stands and kept, or, when it is not a regular file, never followed
// and left as it is.
TEST_F(PosixLockFile, RemovesOnlyTheLockFileItMade) {
  struct Row {
    const char* what;
    DirectoryLock result;
    bool there_after;
  } rows[] = {
      {"absent", DirectoryLock::kHeld, false},
      {"data", DirectoryLock::kHeld, true},
      {"empty", DirectoryLock::kHeld, true},
      {"link", DirectoryLock::kUnavailable, true},
      {"pipe", DirectoryLock::kUnavailable, true},
      {"directory", DirectoryLock::kUnavailable, true},
  };
  write_file("target", "pointed to");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all("box");
    fs::create_directories("box");
    std::string what = row.what;
    if (what == "data") write_file("box/TOLVANE.LCK", "a sysop's data");
    if (what == "empty") write_file("box/TOLVANE.LCK", "");
    if (what == "link") {
      ASSERT_EQ(symlink((dir_ + "/target").c_str(), "box/TOLVANE.LCK"), 0);
    }
    if (what == "pipe") {
      ASSERT_EQ(mkfifo("box/TOLVANE.LCK", 0600), 0);
    }
    if (what == "directory") fs::create_directories("box/TOLVANE.LCK");
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) exit(static_cast<int>(platform_lock_directory("BOX")));  // exit, so that the lock is let go
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(row.result));
    EXPECT_EQ(fs::exists(fs::symlink_status("box/TOLVANE.LCK")), row.there_after);
    if (what == "data") {
      EXPECT_EQ(read_file("box/TOLVANE.LCK"), "a sysop's data");
    }
    if (what == "link") {
      EXPECT_TRUE(fs::is_symlink("box/TOLVANE.LCK"));
    }
    if (what == "pipe") {
      EXPECT_TRUE(fs::is_fifo("box/TOLVANE.LCK"));
    }
    if (what == "directory") {
      EXPECT_TRUE(fs::is_directory("box/TOLVANE.LCK"));
    }
  }
  EXPECT_EQ(read_file("target"), "pointed to");
}

}  // namespace
