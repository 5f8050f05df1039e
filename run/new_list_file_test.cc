#include "run/new_list_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/path.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using NewListFile = ScratchDir;

// The list is written beside its name under the unfinished one, which an
// earlier run's leftover does not block in a locked directory, and takes
// its name when whole.
TEST_F(NewListFile, WrittenUnderTheUnfinishedNameThenRenamed) {
  fs::create_directory("new");
  ASSERT_TRUE(lock_new_list_directory("NEW"));
  write_file("new/NODELIST.$$$", "an earlier run's lines");
  write_file("new/NODELIST.352", "an older copy");
  char unfinished[kPathSize];
  std::FILE* stream = create_unfinished_list("NEW\\NODELIST.352", unfinished, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_STREQ(unfinished, "NEW\\NODELIST.$$$");
  EXPECT_EQ(read_file("new/NODELIST.352"), "an older copy");
  std::fputs("list\r\n\x1a", stream);
  EXPECT_EQ(finish_new_list_file(stream, unfinished, "NEW\\NODELIST.352"), ListFileEnd::kNamed);
  EXPECT_EQ(read_file("new/NODELIST.352"), "list\r\n\x1a");
  EXPECT_FALSE(fs::exists("new/NODELIST.$$$"));
}

// Without the directory's lock, what stands under the unfinished name may
// be another run's: it is kept and no list is written; and a list whose
// unfinished name came to stand for another file is not named.
TEST_F(NewListFile, WithoutTheLockOnlyItsOwnFileIsRenamed) {
  ASSERT_TRUE(lock_new_list_directory("MISSING"));
  write_file("NODELIST.$$$", "another run's lines");
  char unfinished[kPathSize];
  EXPECT_EQ(create_unfinished_list("NODELIST.352", unfinished, 0), nullptr);
  EXPECT_EQ(read_file("NODELIST.$$$"), "another run's lines");
  fs::remove("NODELIST.$$$");
  std::FILE* stream = create_unfinished_list("NODELIST.352", unfinished, 0);
  ASSERT_NE(stream, nullptr);
  std::fputs("mine", stream);
  std::error_code kept_in_place;
  fs::remove("NODELIST.$$$", kept_in_place);
  if (kept_in_place) {
    std::fclose(stream);
    GTEST_SKIP() << "this host keeps a file that is being written under its name: " << kept_in_place.message();
  }
  write_file("NODELIST.$$$", "another run's lines");
  EXPECT_EQ(finish_new_list_file(stream, unfinished, "NODELIST.352"), ListFileEnd::kNotNamed);
  EXPECT_EQ(read_file("NODELIST.$$$"), "another run's lines");
  EXPECT_FALSE(fs::exists("NODELIST.352"));
}

TEST_F(NewListFile, DirectoryUnderTheNameIsNotReplaced) {
  fs::create_directory("NODELIST.352");
  EXPECT_FALSE(new_list_name_usable("NODELIST.352"));
  EXPECT_TRUE(new_list_name_usable("NODELIST.359"));
  char unfinished[kPathSize];
  std::FILE* stream = create_unfinished_list("NODELIST.352", unfinished, 0);
  ASSERT_NE(stream, nullptr);
  std::fputs("whole", stream);
  // Should a directory come in the way, the list stays under the unfinished name.
  EXPECT_EQ(finish_new_list_file(stream, unfinished, "NODELIST.352"), ListFileEnd::kNotNamed);
  EXPECT_EQ(read_file("NODELIST.$$$"), "whole");
  EXPECT_TRUE(fs::is_directory("NODELIST.352"));
}

TEST_F(NewListFile, OneRunPerDirectory) {
  fs::create_directory("new");
  EXPECT_TRUE(lock_new_list_directory("NEW"));
  EXPECT_FALSE(lock_new_list_directory("NEW"));
  // Where no lock can be had, the run goes on as it would without locks.
  EXPECT_TRUE(lock_new_list_directory("MISSING"));
}

}  // namespace
