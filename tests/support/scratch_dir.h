// The one scratch directory of the unit tests, and reading and writing whole
// files in it.
#ifndef TOLVANE_TESTS_SUPPORT_SCRATCH_DIR_H_
#define TOLVANE_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <gtest/gtest.h>

#include <string>

// Reads the whole file |path| into |bytes|. Returns false, leaving |bytes|
// empty, when the file cannot be read.
bool read_file(const std::string& path, std::string* bytes);

// The whole file |path|; empty when it cannot be read.
std::string read_file(const std::string& path);

// Writes |bytes| as the whole file |path|, replacing what was there.
void write_file(const std::string& path, const std::string& bytes = "x");

// Each test runs in a fresh directory of its own, which is the current
// directory during the test. PATH and the old current directory come back
// afterwards, and the directory is removed.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets PATH for the rest of the test.
  static void set_path(const std::string& value);

  std::string dir_;      // the directory, in the host's form
  bool had_path_ = false;
  std::string old_path_;  // PATH before the test, when it had one

 private:
  std::string old_cwd_;
};

#endif  // TOLVANE_TESTS_SUPPORT_SCRATCH_DIR_H_
