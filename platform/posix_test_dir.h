// A test fixture for POSIX hosts: each test runs in a fresh directory of its
// own, which is the current directory, and PATH and the old current
// directory come back afterwards.
#ifndef TOLVANE_PLATFORM_POSIX_TEST_DIR_H_
#define TOLVANE_PLATFORM_POSIX_TEST_DIR_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class PosixTestDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvane-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_cwd_ = std::filesystem::current_path();
    const char* path = getenv("PATH");
    had_path_ = path != nullptr;
    if (had_path_) old_path_ = path;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    if (had_path_) {
      setenv("PATH", old_path_.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    std::filesystem::remove_all(dir_);
  }

  static void write_file(const std::string& path, const std::string& text = "x") {
    std::ofstream(path, std::ios::binary) << text;
  }
  static void write_script(const std::string& path, const std::string& body, mode_t mode = 0755) {
    write_file(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_;
  std::filesystem::path old_cwd_;
  bool had_path_ = false;
  std::string old_path_;
};

#endif  // TOLVANE_PLATFORM_POSIX_TEST_DIR_H_
