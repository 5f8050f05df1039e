// The contract of platform.h, run against the host file that the build
// picks (posix.cc or win32.cc). What only one host has is tested in
// posix_test.cc or win32_test.cc.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/test_host.h"

namespace {

namespace fs = std::filesystem;

// The names in the directory |dir|.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

using PlatformFindFirst = ScratchDir;

TEST_F(PlatformFindFirst, FindsOrdinaryFilesThatFit) {
  fs::create_directories("sub");
  fs::create_directory("NODELIST.372");
  write_file("nodelist.172");
  write_file("LIST.1720");
  write_file("sub/nodediff.079");
  struct Row {
    const char* pattern;
    const char* found;  // null when nothing may be found
  } rows[] = {
      {"NODELIST.?72", "nodelist.172"},
      {"NODELIST.172", "nodelist.172"},
      {"nodelist.1?2", "nodelist.172"},
      {"NODELIST.?7", nullptr},
      {"NODELIST.37?", nullptr},  // a directory
      {"LIST.?72", nullptr},
      {"SUB\\NODEDIFF.?79", "nodediff.079"},
      {"SUB\\NODEDIFF.?78", nullptr},
      {"NOSUB\\NODEDIFF.?79", nullptr},
  };
  for (const Row& row : rows) {
    char name[13] = "unchanged";
    EXPECT_EQ(platform_find_first(row.pattern, name), row.found != nullptr) << row.pattern;
    if (row.found != nullptr) {
      EXPECT_STRCASEEQ(name, row.found) << row.pattern;
    }
  }
  // A longer extension fits only a pattern as long; the name may be reported
  // in its short form.
  char name[13];
  EXPECT_TRUE(platform_find_first("LIST.?720", name));
}

TEST_F(PlatformFindFirst, FindsByAbsolutePath) {
  fs::create_directories("net/lists");
  write_file("net/lists/NODELIST.223");
  char name[13];
  std::string pattern = test_dos_form(dir_) + "\\NET\\LISTS\\NODELIST.?23";
  ASSERT_TRUE(platform_find_first(pattern.c_str(), name));
  EXPECT_STRCASEEQ(name, "NODELIST.223");
}

using PlatformFiles = ScratchDir;

TEST_F(PlatformFiles, WritesReadsAndDeletesByDosName) {
  fs::create_directory("out");
  std::FILE* f = platform_open("OUT\\NODELIST.239", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("a\nb\r\n\x1a", f);  // no line end changed, 26 is no end
  std::fclose(f);
  EXPECT_EQ(read_file("out/NODELIST.239"), "a\nb\r\n\x1a");
  f = platform_open("out\\NODELIST.239", "rb");
  ASSERT_NE(f, nullptr);
  char bytes[16] = {};
  EXPECT_EQ(std::string(bytes, std::fread(bytes, 1, sizeof bytes, f)), "a\nb\r\n\x1a");
  std::fclose(f);
  EXPECT_EQ(platform_open("MISSING\\NODELIST.239", "rb"), nullptr);
  EXPECT_EQ(platform_open("MISSING\\NODELIST.239", "wb"), nullptr);

  EXPECT_EQ(platform_delete("OUT\\NODELIST.239"), 0);
  EXPECT_FALSE(fs::exists("out/NODELIST.239"));
  EXPECT_EQ(platform_delete("OUT\\NODELIST.239"), -1);
  EXPECT_EQ(platform_delete("OUT"), -1);
  EXPECT_TRUE(fs::is_directory("out"));
}

TEST_F(PlatformFiles, ReadsOnlyRegularFiles) {
  fs::create_directory("NODEDIFF.064");
  std::FILE* f = platform_open("NODEDIFF.064", "rb");
  EXPECT_EQ(f, nullptr);
  if (f != nullptr) std::fclose(f);
}

TEST_F(PlatformFiles, SameFileUnderTwoNames) {
  fs::create_directory("sub");
  write_file("sub/nodelist.172", "a");
  write_file("nodelist.179", "a");
  fs::create_hard_link("nodelist.179", "hard.179");
  std::string absolute = test_dos_form(dir_) + "\\SUB\\NODELIST.172";
  struct Row {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"SUB\\NODELIST.172", "sub/nodelist.172", true},
      {"SUB\\NODELIST.172", absolute.c_str(), true},
      {"SUB\\..\\NODELIST.179", "HARD.179", true},
      {"NODELIST.179", "SUB\\NODELIST.172", false},
      {"NODELIST.179", "MISSING.179", false},
      {"MISSING.179", "MISSING.179", false},
  };
  for (const Row& row : rows) EXPECT_EQ(platform_same_file(row.a, row.b), row.same) << row.a << " " << row.b;
}

using PlatformNames = ScratchDir;

TEST_F(PlatformNames, TellsWhatStandsUnderAName) {
  fs::create_directory("lists");
  write_file("lists/nodelist.172");
  EXPECT_EQ(platform_name_kind("LISTS\\NODELIST.172"), NameKind::kRegularFile);
  EXPECT_EQ(platform_name_kind("LISTS"), NameKind::kDirectory);
  EXPECT_EQ(platform_name_kind("LISTS\\NODELIST.179"), NameKind::kAbsent);
  EXPECT_EQ(platform_name_kind("MISSING\\NODELIST.179"), NameKind::kAbsent);
}

TEST_F(PlatformNames, RemovesFilesAndEmptyDirectoriesOnly) {
  fs::create_directories("full/inside");
  fs::create_directory("empty");
  write_file("NODELIST.$$$");
  EXPECT_EQ(platform_remove("NODELIST.$$$"), 0);
  EXPECT_FALSE(fs::exists("NODELIST.$$$"));
  EXPECT_EQ(platform_remove("NODELIST.$$$"), -1);
  EXPECT_EQ(platform_remove("EMPTY"), 0);
  EXPECT_FALSE(fs::exists("empty"));
  EXPECT_EQ(platform_remove("FULL"), -1);
  EXPECT_TRUE(fs::is_directory("full/inside"));
}

TEST_F(PlatformNames, CreatesOnlyWhereNothingStands) {
  write_file("TAKEN.$$$", "earlier");
  fs::create_directory("DIR.$$$");
  EXPECT_EQ(platform_create_exclusive("TAKEN.$$$"), nullptr);
  EXPECT_EQ(platform_create_exclusive("DIR.$$$"), nullptr);
  EXPECT_EQ(platform_create_exclusive("MISSING\\NEW.$$$"), nullptr);
  EXPECT_EQ(read_file("TAKEN.$$$"), "earlier");
  std::FILE* f = platform_create_exclusive("NEW.$$$");
  ASSERT_NE(f, nullptr);
  std::fputs("a\r\n\x1a", f);
  EXPECT_EQ(std::fclose(f), 0);
  EXPECT_EQ(read_file("NEW.$$$"), "a\r\n\x1a");
}

TEST_F(PlatformNames, ReplacesInOneStep) {
  write_file("NODELIST.$$$", "whole list");
  write_file("NODELIST.172", "last week's copy");
  EXPECT_EQ(platform_replace("NODELIST.$$$", "NODELIST.172"), 0);
  EXPECT_EQ(read_file("NODELIST.172"), "whole list");
  EXPECT_FALSE(fs::exists("NODELIST.$$$"));
  write_file("NODELIST.$$$", "next");
  EXPECT_EQ(platform_replace("NODELIST.$$$", "NODELIST.179"), 0);
  EXPECT_EQ(read_file("NODELIST.179"), "next");
  // A directory in the way is not replaced, and both names stay as they were.
  fs::create_directory("NODELIST.186");
  write_file("NODELIST.$$$", "third");
  EXPECT_EQ(platform_replace("NODELIST.$$$", "NODELIST.186"), -1);
  EXPECT_EQ(read_file("NODELIST.$$$"), "third");
  EXPECT_TRUE(fs::is_directory("NODELIST.186"));
  EXPECT_EQ(platform_replace("ABSENT.$$$", "NODELIST.193"), -1);
}

using PlatformLock = ScratchDir;

// A lock taken again, even by the same process through another handle, is
// busy; each directory has a lock of its own.
TEST_F(PlatformLock, OneHolderPerDirectory) {
  fs::create_directory("one");
  fs::create_directory("two");
  EXPECT_EQ(platform_lock_directory("ONE"), DirectoryLock::kHeld);
  EXPECT_EQ(platform_lock_directory("ONE\\"), DirectoryLock::kBusy);
  EXPECT_EQ(platform_lock_directory("TWO"), DirectoryLock::kHeld);
  EXPECT_EQ(platform_lock_directory("MISSING"), DirectoryLock::kUnavailable);
}

using PlatformRun = ScratchDir;

TEST_F(PlatformRun, CurrentDirectoryThenPathInOrder) {
  fs::create_directory("p1");
  fs::create_directory("p2");
  test_put_program(test_program_file("tprog"), "cwd");
  test_put_program(test_program_file("p1/tprog"), "p1");
  test_put_program(test_program_file("p1/only1"), "p1");
  test_put_program(test_program_file("p2/only1"), "p2");
  test_put_program(test_program_file("p2/only2"), "p2");
  fs::create_directory(test_program_file("p1/only2"));  // a directory is no program
  // Short enough for Windows, which reads only the first 127 characters.
  set_path(std::string("nothing-here") + kTestPathSeparator + "p1" + kTestPathSeparator + dir_ + "/p2/");
  EXPECT_EQ(platform_run("tprog", nullptr, 0), 0);
  EXPECT_EQ(platform_run("only1", nullptr, 0), 0);
  EXPECT_EQ(platform_run("only2", nullptr, 0), 0);
  EXPECT_EQ(platform_run("absent", nullptr, 0), -1);
  EXPECT_EQ(platform_run("", nullptr, 0), -1);
  EXPECT_EQ(read_file("run.log"), "cwd[ ]\np1[ ]\np2[ ]\n");
}

TEST_F(PlatformRun, ReportsTheExitCode) {
  test_put_program(test_program_file("three"), "", 3);
  test_put_program(test_program_file("big"), "", 255);
  const char* args[] = {"aw"};
  EXPECT_EQ(platform_run("three", args, 1), 3);
  EXPECT_EQ(platform_run("big", nullptr, 0), 255);
  EXPECT_EQ(read_file("run.log"), "[ aw]\n[ ]\n");
}

// A program started apart from the tool: its output read as it comes, its
// environment without the variables the caller removed.
class PlatformReading : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    fs::create_directory("bin");
    set_path(dir_ + "/bin");
  }
  // Everything |child| writes, read |piece| bytes at a time, and its status.
  static std::string read_all(PlatformChild* child, int* status, size_t piece) {
    std::string out;
    std::string buffer(piece, '\0');
    long got;
    while ((got = platform_read_child(child, &buffer[0], buffer.size())) > 0) out.append(buffer, 0, got);
    *status = platform_finish_reading(child);
    return out;
  }
};

TEST_F(PlatformReading, PassesArgumentsAndReadsInPiecesOfAnySize) {
  // More than a pipe holds at once, with a zero byte, CR LF and 26 among it.
  std::string data = std::string("a\0b\r\n\x1a", 6) + std::string(200000, 'x');
  write_file("data.bin", data);
  test_put_writer(test_program_file("bin/emit"), "emit", {}, "data.bin", 3);
  const char* args[] = {"-p", "", "a\\*b"};
  for (size_t piece : {size_t{7}, size_t{1} << 16}) {
    PlatformChild* child = platform_start_reading("emit", args, 3, nullptr, 0);
    ASSERT_NE(child, nullptr) << piece;
    int status = -5;
    std::string out = read_all(child, &status, piece);
    EXPECT_EQ(status, 3) << piece;
    EXPECT_TRUE(out == data) << piece << ": " << out.size() << " bytes";
  }
  EXPECT_EQ(read_file("run.log"), "emit[ -p  a\\*b]\nemit[ -p  a\\*b]\n");
}

// Only an absolute PATH directory counts; the current directory never does.
TEST_F(PlatformReading, NeverFromTheCurrentDirectory) {
  test_put_writer(test_program_file("emit"), "cwd", {}, "");
  set_path(std::string(".") + kTestPathSeparator + dir_ + "/bin");
  EXPECT_EQ(platform_start_reading("emit", nullptr, 0, nullptr, 0), nullptr);
  EXPECT_FALSE(platform_error_text().empty());
  EXPECT_EQ(platform_start_reading("", nullptr, 0, nullptr, 0), nullptr);
  EXPECT_EQ(read_file("run.log"), "");
}

// The writer has far more to write than a pipe holds when the reading ends.
TEST_F(PlatformReading, FinishingEarlyEndsAWriter) {
  constexpr size_t kLarge = size_t{4} << 20;
  write_file("large.bin", std::string(kLarge, 'y'));
  test_put_writer(test_program_file("bin/writer"), "writer", {}, "large.bin");
  PlatformChild* child = platform_start_reading("writer", nullptr, 0, nullptr, 0);
  ASSERT_NE(child, nullptr);
  char buffer[10];
  ASSERT_GT(platform_read_child(child, buffer, sizeof buffer), 0);
  EXPECT_NE(platform_finish_reading(child), 0);
}

TEST_F(PlatformReading, RunsWithoutTheRemovedVariables) {
  test_put_writer(test_program_file("bin/probe"), "probe", {"UNZIP", "UNZIPOPT", "KEPT", "UNZIPX"}, "", 4);
  test_set_env("UNZIP", "-a");
  test_set_env("UNZIPOPT", "-h");
  test_set_env("UNZIPX", "x");
  test_set_env("KEPT", "k");
  const char* removed[] = {"UNZIP", "UNZIPOPT"};
  PlatformChild* child = platform_start_reading("probe", nullptr, 0, removed, 2);
  for (const char* name : {"UNZIP", "UNZIPOPT", "UNZIPX", "KEPT"}) test_set_env(name, nullptr);
  ASSERT_NE(child, nullptr);
  int status = -5;
  EXPECT_EQ(read_all(child, &status, 4096), "[][][k][x]");
  EXPECT_EQ(status, 4);
}

using PlatformTemporary = ScratchDir;

TEST_F(PlatformTemporary, HiddenUntilInstalledOverWhatHadTheName) {
  fs::create_directory("out");
  write_file("out/nodediff.079", "last week");
  std::string temporary;
  std::FILE* out = platform_create_temporary("OUT\\NODEDIFF.079", &temporary);
  ASSERT_NE(out, nullptr);
  // The file lies alone in a hidden folder of the tool's beside its name.
  std::string hidden = fs::path(temporary).parent_path().filename().string();
  EXPECT_EQ(hidden.rfind(kTemporaryPrefix, 0), 0u) << temporary;
  EXPECT_TRUE(fs::is_regular_file(temporary)) << temporary;
  EXPECT_GE(std::fputs("new list", out), 0);
  EXPECT_EQ(std::fclose(out), 0);
  char name[13];
  EXPECT_FALSE(platform_find_first(("OUT\\" + hidden).c_str(), name)) << hidden;
  EXPECT_EQ(read_file("out/nodediff.079"), "last week");

  ASSERT_TRUE(platform_install_file(temporary, "OUT\\NODEDIFF.079"));
  ASSERT_TRUE(platform_find_first("OUT\\NODEDIFF.079", name));
  EXPECT_STRCASEEQ(name, "NODEDIFF.079");
  std::vector<std::string> names = names_in("out");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(read_file("out/" + names[0]), "new list");
}

TEST_F(PlatformTemporary, FailedInstallOrDiscardLeavesNothing) {
  fs::create_directories("NODEDIFF.079/inner");
  std::string temporary;
  std::FILE* out = platform_create_temporary("NODEDIFF.079", &temporary);
  ASSERT_NE(out, nullptr);
  std::fclose(out);
  EXPECT_FALSE(platform_install_file(temporary, "NODEDIFF.079"));
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_TRUE(fs::is_directory("NODEDIFF.079/inner"));
  out = platform_create_temporary("OTHER.079", &temporary);
  ASSERT_NE(out, nullptr);
  std::fclose(out);
  platform_discard_file(temporary);
  EXPECT_FALSE(fs::exists(temporary));
  std::FILE* none = platform_create_temporary("MISSING\\OTHER.079", &temporary);
  std::string why = platform_error_text();
  EXPECT_EQ(none, nullptr);
  // The reason is one line of text.
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(why.find_first_of("\r\n"), std::string::npos) << why;
  EXPECT_EQ(names_in("."), std::vector<std::string>{"NODEDIFF.079"});
}

// A folder gives up its one file only, and never over a taken name unless
// told to replace it; entries of the temporaries' name form that are not
// the tool's own folders stay.
TEST_F(PlatformTemporary, FolderGivesUpItsOneFileAndOthersStay) {
  fs::create_directories("box/.tolvane-left01");
  write_file("box/.tolvane-left01/NODEDIFF.079", "a sysop's own folder");
  write_file("box/.tolvane-left02", "a sysop's own file");
  // The name form of the Windows host's folders, without the marker.
  fs::create_directories("box/.tolvane-0000ABCD");
  write_file("box/.tolvane-0000ABCD/NODEDIFF.079", "no marker");
  struct Row {
    const char* made;     // what the folder holds, "" for nothing
    bool second;          // a second entry beside it
    const char* target;   // null: beside the folder, where nothing stands
    bool taken;           // something stands under the name already
    FolderTake result;
  } rows[] = {
      {"NODEDIFF.079", false, nullptr, false, FolderTake::kMoved},
      {"", false, nullptr, false, FolderTake::kNotLeft},
      {"NODEDIFF.079", true, nullptr, false, FolderTake::kNotLeft},
      {"OTHER.079", false, nullptr, false, FolderTake::kNotLeft},
      {"NODEDIFF.079", false, nullptr, true, FolderTake::kNotMoved},
      {"NODEDIFF.079", false, "BOX\\NODEDIFF.079", true, FolderTake::kMoved},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.made) + (row.second ? " and more" : "") + (row.taken ? ", name taken" : ""));
    fs::remove("box/NODEDIFF.079");
    if (row.taken) write_file("box/NODEDIFF.079", "already there");
    std::string folder;
    ASSERT_TRUE(platform_create_temporary_folder("BOX\\NODEDIFF.079", &folder));
    EXPECT_EQ(folder.rfind("BOX\\.tolvane-", 0), 0u) << folder;
    char host[kHostPathSize];
    platform_host_path(folder.c_str(), host);
    if (row.made[0] != '\0') write_file(std::string(host) + "/" + row.made, "whole");
    if (row.second) write_file(std::string(host) + "/ARC.TMP", "more");
    EXPECT_EQ(platform_take_from_folder(folder, "NODEDIFF.079", row.target), row.result);
    platform_remove_temporary_folder(folder);
    bool moved = row.result == FolderTake::kMoved;
    EXPECT_EQ(read_file("box/NODEDIFF.079") == "whole", moved);
    std::vector<std::string> names = names_in("box");
    EXPECT_EQ(names.size(), row.taken || moved ? 4u : 3u);
    EXPECT_EQ(read_file("box/.tolvane-0000ABCD/NODEDIFF.079"), "no marker");
    EXPECT_EQ(read_file("box/.tolvane-left01/NODEDIFF.079"), "a sysop's own folder");
    EXPECT_EQ(read_file("box/.tolvane-left02"), "a sysop's own file");
  }
}

using PlatformIdentity = ScratchDir;

TEST_F(PlatformIdentity, AStreamAndItsNameAreTheSameFile) {
  std::FILE* out = platform_create_exclusive("NODELIST.$$$");
  ASSERT_NE(out, nullptr);
  FileIdentity opened{};
  FileIdentity named{};
  ASSERT_TRUE(platform_stream_identity(out, &opened));
  ASSERT_TRUE(platform_name_identity("NODELIST.$$$", &named));
  EXPECT_EQ(opened.volume, named.volume);
  EXPECT_EQ(opened.index, named.index);
  std::fclose(out);
  write_file("OTHER.$$$", "another file");
  ASSERT_TRUE(platform_name_identity("OTHER.$$$", &named));
  EXPECT_NE(opened.index, named.index);
  EXPECT_FALSE(platform_name_identity("ABSENT.$$$", &named));
}

// Times taken by any name of the file, in any case, order as written; a
// directory or an absent name has none.
TEST_F(PlatformNames, TellsWhenAFileWasWritten) {
  fs::create_directory("lists");
  write_file("lists/nodelist.172", "list");
  write_file("lists/NODELIST.A72", "archive");
  auto now = fs::last_write_time("lists/nodelist.172");
  // Both times are set the same way: a host that sets them in whole seconds
  // drops the same fraction from each.
  fs::last_write_time("lists/nodelist.172", now);
  fs::last_write_time("lists/NODELIST.A72", now + std::chrono::seconds(2));
  int64_t list = 0;
  int64_t archive = 0;
  ASSERT_TRUE(platform_modification_time("LISTS\\NODELIST.172", &list));
  ASSERT_TRUE(platform_modification_time("lists\\nodelist.a72", &archive));
  EXPECT_EQ(archive - list, 2000000000);
  EXPECT_FALSE(platform_modification_time("lists", &list));
  EXPECT_FALSE(platform_modification_time("lists\\NODELIST.179", &list));
}

}  // namespace
