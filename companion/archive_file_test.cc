/*
 * Checks how find_companion_archive chooses among files. Each row of files is written into a fresh
 * directory, which is made current. The row then gets the expected path, or a failure.
 */
#include "companion/archive_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using CompanionLookup = ScratchDir;

TEST_F(CompanionLookup, ArchiveFirstThenTheZName) {
  struct Row {
    std::vector<std::string> files;
    const char* wanted;
    // The "nl" row shows that only the file name takes the disk spelling; the directory part stays
    // as requested.
    const char* found;  // null: none
  } rows[] = {
      {{"NODEDIFF.A79"}, "NODEDIFF.A79", "NODEDIFF.A79"},
      {{"NODEDIFF.Z79"}, "NODEDIFF.A79", "NODEDIFF.Z79"},
      {{"NODEDIFF.A79", "NODEDIFF.Z79"}, "NODEDIFF.A79", "NODEDIFF.A79"},
      {{"nodediff.z79"}, "NODEDIFF.A79", "nodediff.z79"},
      {{"nodediff.a79", "nodediff.z79"}, "NODEDIFF.A79", "nodediff.a79"},
      {{"nl/nodediff.z79"}, "NL\\NODEDIFF.A79", "NL\\nodediff.z79"},
      {{"NODEDIFF.Z78", "NODEDIFF.Y79", "NODEDIFF.079"}, "NODEDIFF.A79", nullptr},
      {{"NODEDIFF"}, "NODEDIFF", "NODEDIFF"},
      {{"ZODEDIFF"}, "NODEDIFF", nullptr},
      {{"NODEDIFF.Z"}, "NODEDIFF.", nullptr},
      {{}, "NODEDIFF.A79", nullptr},
  };
  int case_number = 0;
  for (const Row& row : rows) {
    // A directory per case keeps one row's files from answering another row's lookup.
    fs::path here = fs::path(dir_) / ("case" + std::to_string(++case_number));
    fs::create_directories(here / "nl");
    fs::current_path(here);
    // "NODEDIFF." has an empty extension, and "NODEDIFF" has none, so neither falls back to a Z
    // name.
    for (const std::string& file : row.files) write_file(file, "archive");
    char found[65] = "";
    bool got = find_companion_archive(row.wanted, found);
    EXPECT_EQ(got, row.found != nullptr) << case_number;
    if (row.found != nullptr) {
      EXPECT_STREQ(found, row.found) << case_number;
    }
  }
}

// platform_find_first does not report a directory under the Z name as a match, so the lookup
// fails.
TEST_F(CompanionLookup, DirectoryUnderTheZNameDoesNotCount) {
  fs::create_directory("NODEDIFF.Z79");
  char found[65];
  EXPECT_FALSE(find_companion_archive("NODEDIFF.A79", found));
}

}  // namespace
