// The services of platform.h that keep a program's run apart from the tool
// and that write a file under a temporary name, on a POSIX host.
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class PosixChild : public ScratchDir {
 protected:
  static void write_script(const std::string& path, const std::string& body, mode_t mode = 0755) {
    write_file(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
};

// Everything |child| writes, and its status.
std::string read_all(PlatformChild* child, int* status, size_t piece = 4096) {
  std::string out;
  std::string buffer(piece, '\0');
  long got;
  while ((got = platform_read_child(child, &buffer[0], buffer.size())) > 0) out.append(buffer, 0, got);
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

TEST_F(PosixChild, RunsWithoutTheRemovedVariablesInputOrTerminal) {
  fs::create_directories("bin");
  write_script("bin/probe",
               "echo \"[$UNZIP][$UNZIPOPT][$KEPT][$UNZIPX]\"\ncat\n"
               "if (: < /dev/tty) 2>/dev/null; then echo terminal; fi\nexit 4\n");
  set_path(dir_ + "/bin");
  setenv("UNZIP", "-a", 1);
  setenv("UNZIPOPT", "-h", 1);
  setenv("UNZIPX", "x", 1);
  setenv("KEPT", "k", 1);
  const char* removed[] = {"UNZIP", "UNZIPOPT"};
  PlatformChild* child = platform_start_reading("probe", nullptr, 0, removed, 2);
  unsetenv("UNZIP");
  unsetenv("UNZIPOPT");
  unsetenv("UNZIPX");
  unsetenv("KEPT");
  ASSERT_NE(child, nullptr);
  int status = -5;
  EXPECT_EQ(read_all(child, &status), "[][][k][x]\n");
  EXPECT_EQ(status, 4);
}

TEST_F(PosixChild, PassesArgumentsAndReadsInPiecesOfAnySize) {
  fs::create_directories("bin");
  write_script("bin/emit",
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n/usr/bin/head -c 200000 /dev/zero\n");
  set_path(dir_ + "/bin");
  const char* args[] = {"-p", "", "a\\*b"};
  int status = -5;
  std::string out = read_all(platform_start_reading("emit", args, 3, nullptr, 0), &status, 7);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(out == "[-p][][a\\*b]" + std::string(200000, '\0')) << out.size();
}

TEST_F(PosixChild, FinishingEarlyEndsAWriterThatWouldNotStop) {
  fs::create_directories("bin");
  write_script("bin/endless", "exec /usr/bin/yes abcdefghi\n");
  set_path(dir_ + "/bin");
  PlatformChild* child = platform_start_reading("endless", nullptr, 0, nullptr, 0);
  ASSERT_NE(child, nullptr);
  char buffer[10];
  ASSERT_GT(platform_read_child(child, buffer, sizeof buffer), 0);
  EXPECT_NE(platform_finish_reading(child), 0);
}

TEST_F(PosixChild, TemporaryFileIsHiddenUntilInstalledOverWhatHadTheName) {
  fs::create_directories("out");
  fs::create_directories("elsewhere");
  write_file("elsewhere/kept", "kept");
  ASSERT_EQ(symlink((dir_ + "/elsewhere/kept").c_str(), "out/NODEDIFF.079"), 0);
  std::string temporary;
  std::FILE* out = platform_create_temporary("OUT\\NODEDIFF.079", &temporary);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(fs::path(temporary).parent_path(), fs::path("out"));
  EXPECT_EQ(fs::path(temporary).filename().string()[0], '.');
  EXPECT_EQ(std::fputs("new list", out), 1);
  EXPECT_EQ(std::fclose(out), 0);
  char name[13];
  EXPECT_FALSE(platform_find_first("OUT\\*", name) && name[0] == '.');
  ASSERT_TRUE(platform_install_file(temporary, "OUT\\NODEDIFF.079"));
  EXPECT_FALSE(fs::is_symlink("out/NODEDIFF.079"));
  EXPECT_EQ(read_file("out/NODEDIFF.079"), "new list");
  EXPECT_EQ(read_file("elsewhere/kept"), "kept");
  EXPECT_EQ(fs::status("out/NODEDIFF.079").permissions() & fs::perms::owner_read, fs::perms::owner_read);
}

TEST_F(PosixChild, FailedInstallOrDiscardLeavesNothing) {
  fs::create_directories("NODEDIFF.079/inner");
  std::string temporary;
  std::FILE* out = platform_create_temporary("NODEDIFF.079", &temporary);
  ASSERT_NE(out, nullptr);
  std::fclose(out);
  EXPECT_FALSE(platform_install_file(temporary, "NODEDIFF.079"));
  EXPECT_FALSE(fs::exists(temporary));
  out = platform_create_temporary("OTHER.079", &temporary);
  ASSERT_NE(out, nullptr);
  std::fclose(out);
  platform_discard_file(temporary);
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(platform_create_temporary("MISSING\\OTHER.079", &temporary), nullptr);
}

}  // namespace
