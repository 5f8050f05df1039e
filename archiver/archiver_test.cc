#include "archiver/archiver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs in a fresh directory that is the current one, with <dir>/bin first in
// PATH, and PATH and directory restored afterwards. Stand-in archivers log
// their name tag, their argument count and each argument on a line of its
// own into <dir>/args.log.
class ArchiverTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    log_ = dir_ + "/args.log";
    fs::create_directory(dir_ + "/bin");
    std::string new_path = dir_ + "/bin" + (had_path_ ? ":" + old_path_ : "");
    setenv("PATH", new_path.c_str(), 1);
  }

  void write_logger(const std::string& path, const std::string& tag, int status = 0) {
    std::ofstream(path, std::ios::binary)
        << "#!/bin/sh\necho " << tag << " > '" << log_ << "'\necho \"$#\" >> '" << log_
        << "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log_ << "'; done\nexit "
        << status << "\n";
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  // What the last stand-in logged; empty when none ran since the last call.
  std::string take_log() {
    std::string text = read_file(log_);
    fs::remove(log_);
    return text;
  }

  std::string log_;
  // The default choice: arc for both jobs, PKXARC and PKARC in pk mode.
  ArchiverChoice choice_ = {false, "PKXARC", "PKARC"};
};

using ArchiverVectors = ArchiverTest;

TEST_F(ArchiverVectors, EachOperationBuildsItsArgumentVector) {
  fs::create_directories("lists");
  fs::create_directories("tools");
  write_logger("arc", "arc");
  write_logger("PKARC", "PKARC");
  write_logger("PKXARC", "PKXARC");
  write_logger("bin/mya", "mya");
  write_logger("tools/myx", "myx");
  struct Row {
    bool pack;
    bool pk_mode;
    const char* program;  // the packer or unpacker name set for pk_mode
    const char* archive;
    const char* dir;  // the list's path when packing
    const char* log;
  } rows[] = {
      {true, 0, nullptr, "C:\\NL\\NODELIST.A78", "C:\\NL\\NODELIST.078",
       "arc\n3\naw\n/NL/NODELIST.A78\n/NL/NODELIST.078\n"},
      {true, 1, nullptr, "C:\\NL\\NODELIST.A78", "C:\\NL\\NODELIST.078",
       "PKARC\n3\noc a\n/NL/NODELIST.A78\n/NL/NODELIST.078\n"},
      {false, 0, nullptr, "C:\\NL\\NODEDIFF.A78", "C:\\NL",
       "arc\n3\new\n/NL/NODEDIFF.A78\n/NL/NODEDIFF.078\n"},
      {false, 1, nullptr, "C:\\NL\\NODEDIFF.A78", "C:\\NL",
       "PKXARC\n4\n/r\n/NL/NODEDIFF.A78\n/NL\nNODEDIFF.078\n"},
      {false, 1, nullptr, "NODEDIFF.A78", "", "PKXARC\n4\n/r\nNODEDIFF.A78\n\nNODEDIFF.078\n"},
      {false, 0, nullptr, "NODEDIFF.A78", "", "arc\n3\new\nNODEDIFF.A78\nNODEDIFF.078\n"},
      {false, 0, nullptr, "C:LISTS\\NODEDIFF.A78", "C:LISTS\\",
       "arc\n3\new\nlists/NODEDIFF.A78\nlists/NODEDIFF.078\n"},
      {false, 1, nullptr, "LISTS\\NODEDIFF.A78", "LISTS\\",
       "PKXARC\n4\n/r\nlists/NODEDIFF.A78\nlists/\nNODEDIFF.078\n"},
      {true, 1, "mya", "LISTS\\NODELIST.A78", "NODELIST.078",
       "mya\n3\noc a\nlists/NODELIST.A78\nNODELIST.078\n"},
      {false, 1, "TOOLS\\MYX", "NODEDIFF.A78", "", "myx\n4\n/r\nNODEDIFF.A78\n\nNODEDIFF.078\n"},
  };
  for (const Row& row : rows) {
    choice_ = ArchiverChoice{row.pk_mode, "PKXARC", "PKARC"};
    int status;
    if (row.pack) {
      if (row.program) choice_.packer_name = row.program;
      status = pack_list(choice_, row.archive, row.dir);
    } else {
      if (row.program) choice_.unpacker_name = row.program;
      status = unpack_file(choice_, row.archive, row.dir, "NODEDIFF.", "078");
    }
    EXPECT_EQ(status, 0) << row.log;
    EXPECT_EQ(take_log(), row.log);
  }
}

TEST_F(ArchiverVectors, StatusOfTheArchiverComesBack) {
  write_logger("arc", "arc", 7);
  write_logger("PKXARC", "PKXARC", 1);
  EXPECT_EQ(pack_list(choice_, "NODELIST.A78", "NODELIST.078"), 7);
  choice_.pk_mode = 1;
  EXPECT_EQ(unpack_file(choice_, "NODELIST.A78", "", "NODELIST.", "078"), 1);
  choice_.unpacker_name = "NOSUCHX";
  EXPECT_EQ(unpack_file(choice_, "NODELIST.A78", "", "NODELIST.", "078"), -1);
  choice_.packer_name = "";
  EXPECT_EQ(pack_list(choice_, "NODELIST.A78", "NODELIST.078"), -1);
}

using ArchiverLimit = ArchiverTest;

TEST_F(ArchiverLimit, CommandLineOfMoreThan125CharactersRunsNothing) {
  write_logger("arc", "arc");
  write_logger("PKXARC", "PKXARC");
  struct Row {
    bool pack;
    size_t archive_length;
    int line_length;  // " aw A L" or " /r A  NODEDIFF.078"
  } rows[] = {
      {true, 60, 124},  {true, 60, 125},   {true, 60, 126},   {true, 64, 133},
      {false, 106, 124}, {false, 107, 125}, {false, 108, 126},
  };
  for (const Row& row : rows) {
    std::string archive(row.archive_length, 'A');
    int status;
    if (row.pack) {
      choice_.pk_mode = 0;
      std::string list(row.line_length - 5 - row.archive_length, 'L');
      status = pack_list(choice_, archive.c_str(), list.c_str());
    } else {
      choice_.pk_mode = 1;  // the empty directory counts a space of its own
      ASSERT_EQ(6 + row.archive_length + 12, static_cast<size_t>(row.line_length));
      status = unpack_file(choice_, archive.c_str(), "", "NODEDIFF.", "078");
    }
    std::string log = take_log();
    if (row.line_length <= 125) {
      EXPECT_EQ(status, 0) << row.line_length;
      EXPECT_FALSE(log.empty()) << row.line_length;
    } else {
      EXPECT_EQ(status, -1) << row.line_length;
      EXPECT_EQ(log, "") << row.line_length;
    }
  }
}

TEST_F(ArchiverLimit, OutputIsFlushedBeforeTheProgramRuns) {
  std::ofstream("bin/arc") << "#!/bin/sh\necho child\n";
  ASSERT_EQ(chmod("bin/arc", 0755), 0);
  std::fflush(stdout);
  int saved = dup(1);
  int file = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_GE(dup2(file, 1), 0);
  close(file);
  std::printf("before ");  // no line end: only a flush sends it out now
  int status = pack_list(choice_, "NODELIST.A78", "NODELIST.078");
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("out.txt"), "before child\n");
}

using ArchiverLowerCase = ArchiverTest;

// Each row sets up its own directory, named by the row's DOS directory in
// lower case, with the archive under the name it has on disk.
TEST_F(ArchiverLowerCase, MemberNameFollowsLowerCaseArchive) {
  write_logger("bin/arc", "arc");
  write_logger("bin/PKXARC", "PKXARC");
  struct Row {
    const char* disk_dir;
    const char* disk_name;  // null: no archive on disk
    const char* dos_dir;
    bool pk_mode;
    const char* log;
  } rows[] = {
      {"r1", "nodediff.a35", "R1", 0, "arc\n3\new\nr1/nodediff.a35\nr1/nodediff.035\n"},
      {"r2", "nodediff.a35", "R2", 1, "PKXARC\n4\n/r\nr2/nodediff.a35\nr2\nnodediff.035\n"},
      {"R3", "nodediff.a35", "r3", 0, "arc\n3\new\nR3/nodediff.a35\nR3/nodediff.035\n"},
      {"r4", "NODEDIFF.A35", "R4", 0, "arc\n3\new\nr4/NODEDIFF.A35\nr4/NODEDIFF.035\n"},
      {"r5", "NodeDiff.a35", "R5", 1, "PKXARC\n4\n/r\nr5/NodeDiff.a35\nr5\nNODEDIFF.035\n"},
      {"r6", nullptr, "R6", 0, "arc\n3\new\nr6/NODEDIFF.A35\nr6/NODEDIFF.035\n"},
      {"r7", "nodediff.a35", "R7", 0, nullptr},
  };
  for (const Row& row : rows) {
    fs::create_directory(row.disk_dir);
    if (row.disk_name) std::ofstream(std::string(row.disk_dir) + "/" + row.disk_name) << "arc";
    choice_.pk_mode = row.pk_mode;
    std::string archive = std::string(row.dos_dir) + "\\NODEDIFF.A35";
    if (row.log == nullptr) {  // the archive in the current directory, no directory given
      ASSERT_EQ(chdir(row.disk_dir), 0);
      EXPECT_EQ(unpack_file(choice_, "NODEDIFF.A35", "", "NODEDIFF.", "035"), 0);
      EXPECT_EQ(take_log(), "arc\n3\new\nnodediff.a35\nnodediff.035\n");
      choice_.pk_mode = 1;
      EXPECT_EQ(unpack_file(choice_, "NODEDIFF.A35", "", "NODEDIFF.", "035"), 0);
      EXPECT_EQ(take_log(), "PKXARC\n4\n/r\nnodediff.a35\n\nnodediff.035\n");
      ASSERT_EQ(chdir(dir_.c_str()), 0);
      continue;
    }
    EXPECT_EQ(unpack_file(choice_, archive.c_str(), row.dos_dir, "NODEDIFF.", "035"), 0);
    EXPECT_EQ(take_log(), row.log) << row.disk_dir;
  }
}

using ArchiverRealArc = ArchiverTest;

// Debian's arc extracts the lower-case member of a real archive asked for
// under the upper-case DOS names.
TEST_F(ArchiverRealArc, ExtractsLowerCaseMemberOfRealArchive) {
  std::string data = std::string(TOLVANE_SHARED_DATA) + "/real/arc-archive";
  if (!fs::exists(data + "/tqwnet.a02")) GTEST_SKIP() << "no data folder at " << data;
  bool have_arc = false;
  std::string path = old_path_;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start) + "/arc";
    if (end > start && access(candidate.c_str(), X_OK) == 0) have_arc = true;
    start = end + 1;
  }
  if (!have_arc) GTEST_SKIP() << "Debian's arc is not installed (apt-get install arc)";
  std::string expected = read_file(data + "/unpacked/tqwnet.002");
  ASSERT_FALSE(expected.empty());

  fs::create_directory("sub");
  fs::copy_file(data + "/tqwnet.a02", "sub/tqwnet.a02");
  fs::copy_file(data + "/tqwnet.a02", "tqwnet.a02");
  fs::create_directory("upper");
  fs::copy_file(data + "/tqwnet.a02", "upper/TQWNET.A02");

  ASSERT_EQ(unpack_file(choice_, "SUB\\TQWNET.A02", "SUB", "TQWNET.", "002"), 0);
  std::FILE* extracted = platform_open("SUB\\TQWNET.002", "rb");
  ASSERT_NE(extracted, nullptr);
  std::fclose(extracted);
  EXPECT_EQ(read_file("sub/tqwnet.002"), expected);

  ASSERT_EQ(unpack_file(choice_, "C:TQWNET.A02", "", "TQWNET.", "002"), 0);
  EXPECT_EQ(read_file("tqwnet.002"), expected);

  // Under an upper-case archive name the member is asked for as written,
  // which arc does not find.
  EXPECT_NE(unpack_file(choice_, "UPPER\\TQWNET.A02", "UPPER", "TQWNET.", "002"), 0);
  EXPECT_FALSE(fs::exists("upper/TQWNET.002"));
  EXPECT_FALSE(fs::exists("upper/tqwnet.002"));
}

}  // namespace
