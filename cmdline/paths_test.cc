/*
 * Checks apply_path_spec and path_spec_usable against the process-wide options. Each case resets
 * options, captures standard output, applies one value to old_dir and list_stem, and compares the
 * settings and the output afterwards. Accepted values must print nothing, while refused ones must
 * print the ignore message once and keep the preset settings.
 */
#include "cmdline/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmdline/options.h"

namespace {

const char kIgnored[] = "Invalid path parameter ignored\n";

// A directory part of |length| characters (at least 2), from a backslash to
// a backslash.
std::string dir_part(size_t length) { return "\\" + std::string(length - 2, 'D') + "\\"; }

struct PathSpecCase {
  std::string value;
  std::string old_dir;    // afterwards
  const char* list_stem;  // afterwards
};

TEST(PathSpec, ValuesBecomeDirectoryAndStem) {
  // A backslash, 62 D's and a backslash make 64 characters, the longest directory part still taken
  // in front of a stem.
  const std::string dir64 = dir_part(64);
  // Values not ending in a period, such as "c:/net/" or "NODELIST.172", are copied whole and
  // upper-cased. The "x:\\ä\\" case expects the non-ASCII letter kept as it is, and "C:\\NET\\."
  // expects an empty stem.
  const PathSpecCase cases[] = {
      {"C:\\NET\\LISTS\\", "C:\\NET\\LISTS\\", "NODELIST."},
      {"c:\\net\\lists", "C:\\NET\\LISTS", "NODELIST."},
      {"C:\\NET\\MYLIST.", "C:\\NET\\", "MYLIST"},
      {"MYLIST.", "", "MYLIST"},
      {"C:MYLIST.", "C:", "MYLIST"},
      {"\\MYLIST.", "\\", "MYLIST"},
      {"C:\\MYLIST.", "C:\\", "MYLIST"},
      {"VERYLONGNAME.", "", "VERYLONG"},
      {"C:\\NET.DIR\\MY.LIST.", "C:\\NET.DIR\\", "MY"},
      {"NODELIST.172", "NODELIST.172", "NODELIST."},
      {"C:\\NET\\.", "C:\\NET\\", ""},
      {"c:/net/", "C:/NET/", "NODELIST."},
      {"C:", "C:", "NODELIST."},
      {"x:\\ä\\mylist.", "X:\\ä\\", "MYLIST"},
      // The longest values taken: 65 characters as a directory, a directory
      // part of 64 characters in front of a stem.
      {std::string(65, 'D'), std::string(65, 'D'), "NODELIST."},
      {dir64 + "x.", dir64, "X"},
  };
  for (const PathSpecCase& c : cases) {
    SCOPED_TRACE(c.value);
    reset_options();
    testing::internal::CaptureStdout();
    apply_path_spec(c.value.c_str(), options.old_dir, options.list_stem);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(std::string(options.old_dir), c.old_dir);
    EXPECT_STREQ(options.list_stem, c.list_stem);
    // Only list_stem is passed, so diff_stem must keep its default.
    EXPECT_STREQ(options.diff_stem, "NODEDIFF.");
  }
}

TEST(PathSpec, RefusedValuesChangeNothing) {
  // 66 characters is one more than a plain directory may have. The two stem values carry a
  // 65-character directory part, and the drive in front of the second does not count toward that
  // limit.
  const std::string long_dir(66, 'D');
  const std::string long_stem_spec = dir_part(65) + "X.";
  const std::string long_stem_spec_drive = "C:" + dir_part(65) + "X.";
  const char* const values[] = {nullptr, "", long_dir.c_str(), long_stem_spec.c_str(),
                                long_stem_spec_drive.c_str()};
  for (const char* value : values) {
    SCOPED_TRACE(value == nullptr ? "(none)" : value);
    reset_options();
    // Non-default settings are preset so that any change made by a refused value would show.
    strcpy(options.old_dir, "C:\\KEEP\\");
    strcpy(options.list_stem, "KEEP");
    testing::internal::CaptureStdout();
    apply_path_spec(value, options.old_dir, options.list_stem);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kIgnored);
    EXPECT_STREQ(options.old_dir, "C:\\KEEP\\");
    EXPECT_STREQ(options.list_stem, "KEEP");
    EXPECT_FALSE(path_spec_usable(value));
  }
}

TEST(PathSpec, WithoutStemSettingTakesOnlyTheDirectory) {
  reset_options();
  testing::internal::CaptureStdout();
  // With a null stem setting the stem MYNAME is dropped, and only the upper-cased drive and
  // directory are kept.
  apply_path_spec("d:\\arc\\myname.", options.archive_own_dir, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_STREQ(options.archive_own_dir, "D:\\ARC\\");
  EXPECT_STREQ(options.list_stem, "NODELIST.");
  EXPECT_STREQ(options.diff_stem, "NODEDIFF.");
}

}  // namespace
