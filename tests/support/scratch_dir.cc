/*
 * Gives each test a fresh temporary directory as its current directory, saving the old directory
 * and PATH in SetUp for TearDown to restore; the helpers move whole files in binary.
 */
#include "tests/support/scratch_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/test_host.h"

namespace fs = std::filesystem;

bool read_file(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching end of file is not a failure; only badbit marks a read error.
  return !in.bad();
}

std::string read_file(const std::string& path) {
  std::string bytes;
  // Failure shows only as an empty result, the same as an empty file.
  read_file(path, &bytes);
  return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void ScratchDir::SetUp() {
  // The clock keeps apart two test programs that run the same test at once.
  static int serial = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path dir = fs::temp_directory_path() /
                 ("tolvane-test-" + std::to_string(now) + "-" + std::to_string(++serial));
  // A name already taken returns false and stops SetUp before the current directory changes.
  ASSERT_TRUE(fs::create_directory(dir));
  dir_ = dir.string();
  old_cwd_ = fs::current_path().string();
  const char* path = std::getenv("PATH");
  had_path_ = path != nullptr;
  old_path_ = had_path_ ? path : "";
  fs::current_path(dir);
}

void ScratchDir::TearDown() {
  std::error_code ignored;
  fs::current_path(old_cwd_, ignored);
  EXPECT_FALSE(ignored) << "cannot return to " << old_cwd_;
  test_set_env("PATH", had_path_ ? old_path_.c_str() : nullptr);
  // Removed only after the current directory has left it.
  fs::remove_all(dir_, ignored);
}

void ScratchDir::set_path(const std::string& value) { test_set_env("PATH", value.c_str()); }
