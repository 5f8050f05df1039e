#include "platform/platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/test_host.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory that is the current directory during the test, with
// the stand-in archiver at hand.
class Win32Test : public ScratchDir {
 protected:
  // A copy of the stand-in under |name| that appends "<tag>[<command line
  // after its name>]" to run.log and ends with |status|.
  void standin(const std::string& name, const std::string& tag, unsigned long status = 0) {
    test_put_program(name, tag, status);
    ASSERT_TRUE(fs::exists(name)) << name;
  }
  // What the stand-ins logged since the last call.
  std::string take_log() {
    std::string text = read_file("run.log");
    DeleteFileA("run.log");
    return text;
  }
};

using Win32FindFirst = Win32Test;

// Beyond the contract: hidden and system files, and "/" in a pattern.
TEST_F(Win32FindFirst, FindsOrdinaryFilesOnly) {
  ASSERT_TRUE(CreateDirectoryA("sub", nullptr));
  ASSERT_TRUE(CreateDirectoryA("NODELIST.372", nullptr));
  write_file("nodelist.172");
  write_file("LIST.1720");
  write_file("sub\\nodediff.079");
  write_file("HIDDEN.172");
  write_file("SYSTEM.172");
  write_file("BOTH.123");
  write_file("BOTH.223");
  ASSERT_TRUE(SetFileAttributesA("HIDDEN.172", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA("SYSTEM.172", FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesA("BOTH.123", FILE_ATTRIBUTE_HIDDEN));
  struct Row {
    const char* pattern;
    bool found;
    const char* name;  // the name reported, when it is checked
  } rows[] = {
      {"LIST.?720", true, nullptr},      // reported by its short name, if it has one
      {"HIDDEN.172", false, nullptr},
      {"HIDDEN.?72", false, nullptr},
      {"SYSTEM.?72", false, nullptr},
      {"BOTH.?23", true, "BOTH.223"},  // the hidden one is passed over
      {"sub/NODEDIFF.079", true, "nodediff.079"},
  };
  for (const Row& row : rows) {
    char name[13] = "unchanged";
    EXPECT_EQ(platform_find_first(row.pattern, name), row.found) << row.pattern;
    if (row.name != nullptr) {
      EXPECT_STRCASEEQ(name, row.name) << row.pattern;
    }
  }
}

TEST_F(Win32FindFirst, LongNameFitsTwelveCharacters) {
  write_file("A-LONG-NAME-FOR-A-LIST.172");
  char name[16];
  std::memset(name, '#', sizeof name);
  ASSERT_TRUE(platform_find_first("A-LONG-NAME-FOR-A-LIST.?72", name));
  EXPECT_LE(strnlen(name, sizeof name), 12u);
  EXPECT_EQ(name[13], '#');
}

using Win32Files = Win32Test;

// An input is read only from a file on disk: a directory or a device name
// opens nothing for reading.
TEST_F(Win32Files, ReadsOnlyRegularFiles) {
  ASSERT_TRUE(CreateDirectoryA("NODEDIFF.064", nullptr));
  write_file("NODELIST.057", "list");
  const char* refused[] = {"NODEDIFF.064", "NUL", "CON", "NUL.057"};
  for (const char* name : refused) {
    std::FILE* f = platform_open(name, "rb");
    EXPECT_EQ(f, nullptr) << name;
    if (f != nullptr) std::fclose(f);
  }
  std::FILE* f = platform_open("nodelist.057", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'l');
  std::fclose(f);
}

TEST_F(Win32Files, HostPathIsTheDosPath) {
  char host[kHostPathSize];
  for (const char* dos : {"C:\\NL\\NODELIST.A78", "NODELIST.078", "", "lists\\sub\\"}) {
    platform_host_path(dos, host);
    EXPECT_STREQ(host, dos);
  }
}

// The zone is read once when the process starts, from the system's setting
// (under wine from TZ); these cases need TZ=EST5EDT there.
bool started_in(const char* zone) {
  const char* tz = std::getenv("TZ");
  return tz != nullptr && std::strcmp(tz, zone) == 0;
}

TEST(Win32LocalTime, FollowsTheZoneAndItsDaylightSaving) {
  if (!started_in("EST5EDT")) GTEST_SKIP() << "needs TZ=EST5EDT when the process starts";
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
      {1773558000, {0, 73, 1, 2026, 3, 15, -14400}},    // 2026: from the second Sunday in March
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
}

// For this decade's dates the C runtime reads UTC0 and EST5EDT as the
// system does; both must give the same local dates and flags.
TEST(Win32LocalTime, AgreesWithTheCRuntime) {
  if (!started_in("EST5EDT") && !started_in("UTC0")) GTEST_SKIP() << "needs TZ=EST5EDT or TZ=UTC0 at the start";
  const int64_t start = 1735689600;  // 2025-01-01 00:00 UTC
  for (int64_t t = start; t < start + 3 * 366 * 86400; t += 7 * 3600 + 13 * 60) {
    LocalTime got{};
    ASSERT_TRUE(platform_local_time(t, &got)) << t;
    __time64_t moment = t;
    std::tm* crt = _localtime64(&moment);
    ASSERT_NE(crt, nullptr);
    ASSERT_EQ(got.year_day, crt->tm_yday) << t;
    ASSERT_EQ(got.weekday, crt->tm_wday) << t;
    ASSERT_EQ(got.is_dst, crt->tm_isdst > 0 ? 1 : 0) << t;
    ASSERT_EQ(got.year, crt->tm_year + 1900) << t;
    ASSERT_EQ(got.month, crt->tm_mon + 1) << t;
    ASSERT_EQ(got.day, crt->tm_mday) << t;
  }
}

TEST(Win32Clock, ReadsTheSystemClock) {
  int64_t before = static_cast<int64_t>(_time64(nullptr));
  int64_t now = platform_clock();
  int64_t after = static_cast<int64_t>(_time64(nullptr));
  EXPECT_GE(now, before);
  EXPECT_LE(now, after + 1);
}

using Win32Run = Win32Test;

TEST_F(Win32Run, ComComesBeforeExe) {
  standin("tprog.com", "com");
  standin("tprog.exe", "exe");
  EXPECT_EQ(platform_run("tprog", nullptr, 0), 0);
  EXPECT_EQ(platform_run("TPROG", nullptr, 0), 0);
  EXPECT_EQ(platform_run("tprog.exe", nullptr, 0), 0);
  ASSERT_TRUE(DeleteFileA("tprog.com"));
  EXPECT_EQ(platform_run("tprog", nullptr, 0), 0);
  EXPECT_EQ(take_log(), "com[ ]\ncom[ ]\nexe[ ]\nexe[ ]\n");
}

TEST_F(Win32Run, NameWithExtensionIsTriedAsItIs) {
  standin("tool.bin", "bin");
  standin("tool.bin.com", "bincom");
  standin("other.com", "other");
  EXPECT_EQ(platform_run("tool.bin", nullptr, 0), 0);
  EXPECT_EQ(platform_run("other.exe", nullptr, 0), -1);
  EXPECT_EQ(platform_run("tool", nullptr, 0), -1);
  EXPECT_EQ(take_log(), "bin[ ]\n");
}

TEST_F(Win32Run, CurrentDirectoryThenPathInOrder) {
  for (const char* d : {"p1", "p2", "p3"}) ASSERT_TRUE(CreateDirectoryA(d, nullptr));
  standin("here.exe", "cwd");
  standin("p1\\here.com", "p1");
  standin("p1\\both.exe", "p1");
  standin("p2\\both.com", "p2");
  standin("p2\\only2.exe", "p2");
  standin("p3\\only3.com", "p3");
  ASSERT_TRUE(CreateDirectoryA("p1\\only2.com", nullptr));  // a directory is no program
  set_path("nothing-here;;" + dir_ + "\\p1;p2\\;p3/");
  EXPECT_EQ(platform_run("here", nullptr, 0), 0);
  EXPECT_EQ(platform_run("both", nullptr, 0), 0);
  EXPECT_EQ(platform_run("only2", nullptr, 0), 0);
  EXPECT_EQ(platform_run("only3", nullptr, 0), 0);
  EXPECT_EQ(platform_run("absent", nullptr, 0), -1);
  EXPECT_EQ(platform_run("", nullptr, 0), -1);
  EXPECT_EQ(take_log(), "cwd[ ]\np1[ ]\np2[ ]\np3[ ]\n");
}

TEST_F(Win32Run, OnlyTheFirst127CharactersOfPathCount) {
  ASSERT_TRUE(CreateDirectoryA("pa", nullptr));
  ASSERT_TRUE(CreateDirectoryA("pab", nullptr));
  standin("pa\\tprog.exe", "pa");
  standin("pab\\tprog.exe", "pab");
  // Directories that do not exist, |n| characters with the ";", then "pab".
  auto filler = [](size_t n) { return "x" + std::string(n - 2, 'y') + ";"; };
  set_path(filler(124) + "pab");  // 127 characters: all of "pab" counts
  EXPECT_EQ(platform_run("tprog", nullptr, 0), 0);
  set_path(filler(125) + "pab");  // "pa" is what is left of it
  EXPECT_EQ(platform_run("tprog", nullptr, 0), 0);
  set_path(filler(126) + "pab");  // "p" is no directory
  EXPECT_EQ(platform_run("tprog", nullptr, 0), -1);
  EXPECT_EQ(take_log(), "pab[ ]\npa[ ]\n");
}

TEST_F(Win32Run, RootOrDriveIsNeverSearchedAlongPath) {
  ASSERT_TRUE(CreateDirectoryA("p1", nullptr));
  ASSERT_TRUE(CreateDirectoryA("p1\\sub", nullptr));
  ASSERT_TRUE(CreateDirectoryA("bin", nullptr));
  standin("p1\\tool.exe", "p1");
  standin("p1\\sub\\tool.exe", "p1sub");
  standin("bin\\tool.com", "bin");
  set_path(dir_ + "\\p1");
  std::string absolute = dir_ + "\\BIN\\TOOL";
  std::string drive_relative = dir_.substr(0, 2) + "TOOL";  // "C:TOOL"
  std::string rooted = dir_.substr(2) + "\\TOOL";            // "\\...\\TOOL"
  EXPECT_EQ(platform_run(absolute.c_str(), nullptr, 0), 0);
  EXPECT_EQ(platform_run("BIN\\TOOL", nullptr, 0), 0);
  EXPECT_EQ(platform_run("SUB\\TOOL", nullptr, 0), 0);  // a relative directory is looked for along PATH
  EXPECT_EQ(platform_run(drive_relative.c_str(), nullptr, 0), -1);
  EXPECT_EQ(platform_run(rooted.c_str(), nullptr, 0), -1);
  EXPECT_EQ(platform_run("/TOOL", nullptr, 0), -1);
  EXPECT_EQ(take_log(), "bin[ ]\nbin[ ]\np1sub[ ]\n");
}

TEST_F(Win32Run, CommandLineIsTheArgumentsJoinedBySpaces) {
  standin("logargs.exe", "");
  const char* args[] = {"oc a", "", "C:\\NL\\X", "\"q\"", "*"};
  ASSERT_EQ(platform_run("logargs", args, 5), 0);
  const char* one[] = {"aw"};
  ASSERT_EQ(platform_run("logargs", one, 1), 0);
  EXPECT_EQ(take_log(), "[ oc a  C:\\NL\\X \"q\" *]\n[ aw]\n");
}

// Beyond the contract: codes that do not fit a byte.
TEST_F(Win32Run, ReportsCodesBeyondAByte) {
  standin("huge.exe", "", 256);
  standin("crash.exe", "", 0xC0000005);
  for (const char* name : {"huge", "crash"}) {
    int status = platform_run(name, nullptr, 0);
    EXPECT_NE(status, 0) << name;
    EXPECT_NE(status, -1) << name;
    EXPECT_NE(status & 0xff00, 0) << name << " " << status;
  }
}

TEST_F(Win32Run, CandidateThatCannotRunEndsTheSearch) {
  ASSERT_TRUE(CreateDirectoryA("p1", nullptr));
  write_file("tprog.com", "this is no program");
  standin("tprog.exe", "exe");
  standin("p1\\tprog.com", "p1");
  set_path(dir_ + "\\p1");
  EXPECT_EQ(platform_run("tprog", nullptr, 0), -1);
  EXPECT_EQ(take_log(), "");
}

}  // namespace
