// What a POSIX host adds to the contract of platform_start_reading and
// platform_install_file: executable bits, relative PATH entries, no input
// and no terminal for the child, links, and the permissions of a new file.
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
  EXPECT_EQ(fs::path(temporary).parent_path(), fs::path("out"));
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

}  // namespace
