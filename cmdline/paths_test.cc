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
  const std::string dir64 = dir_part(64);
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
    EXPECT_STREQ(options.diff_stem, "NODEDIFF.");
  }
}

TEST(PathSpec, RefusedValuesChangeNothing) {
  const std::string long_dir(66, 'D');
  const std::string long_stem_spec = dir_part(65) + "X.";
  const std::string long_stem_spec_drive = "C:" + dir_part(65) + "X.";
  const char* const values[] = {nullptr, "", long_dir.c_str(), long_stem_spec.c_str(),
                                long_stem_spec_drive.c_str()};
  for (const char* value : values) {
    SCOPED_TRACE(value == nullptr ? "(none)" : value);
    reset_options();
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
  apply_path_spec("d:\\arc\\myname.", options.archive_own_dir, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_STREQ(options.archive_own_dir, "D:\\ARC\\");
  EXPECT_STREQ(options.list_stem, "NODELIST.");
  EXPECT_STREQ(options.diff_stem, "NODEDIFF.");
}

struct ComposeCase {
  const char* drive;
  std::string dir;
  const char* stem;
  const char* ext;
  std::string expected;
  bool complete;
};

TEST(ComposePath, JoinsPiecesWithinSixtyFourCharacters) {
  const std::string dir54(54, 'D');
  const std::string dir63(63, 'D');
  const std::string dir64(64, 'D');
  const std::string dir64_slash = std::string(63, 'D') + "\\";
  const ComposeCase cases[] = {
      {nullptr, "C:\\NET", "NODELIST.", "172", "C:\\NET\\NODELIST.172", true},
      {nullptr, "C:\\NET\\", "MYLIST", "172", "C:\\NET\\MYLIST.172", true},
      {nullptr, "C:", "MYLIST", "172", "C:\\MYLIST.172", true},
      {nullptr, "", "NODELIST.", "?72", "NODELIST.?72", true},
      {nullptr, "", "NODELIST", ".172", "NODELIST.172", true},
      {nullptr, "", "NODELIST.", ".172", "NODELIST.172", true},
      {"D", "\\NET", nullptr, nullptr, "D:\\NET\\", true},
      {"D", "\\", nullptr, nullptr, "D:\\", true},
      {"C", "", "MYLIST", "", "C:MYLIST", true},
      {"", "", "", "", "", true},
      {nullptr, "C:\\NET\\", "", "172", "C:\\NET\\.172", true},
      {nullptr, "C:/NET/", "NODELIST.", "172", "C:/NET/\\NODELIST.172", true},
      {nullptr, "", "A", "TEXT", "A.TEXT", true},
      {nullptr, "", nullptr, "172", ".172", true},
      {nullptr, dir54, "NODELIST.", "172", dir54 + "\\NODELIST.", false},
      {nullptr, dir54, "NODELIST1", "172", dir54 + "\\NODELIST1", false},
      {nullptr, dir63, "NODELIST.", "172", dir63 + "\\", false},
      {nullptr, dir64, "NODELIST.", "172", dir64, false},
      {nullptr, dir64, nullptr, nullptr, dir64, false},
      {nullptr, dir64_slash, nullptr, nullptr, dir64_slash, true},
      {"C", dir64, "NODELIST.", "172", "C:" + std::string(62, 'D'), false},
  };
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.dir);
    char dest[65];
    memset(dest, '#', sizeof dest);
    EXPECT_EQ(compose_path(dest, c.drive, c.dir.c_str(), c.stem, c.ext), c.complete);
    EXPECT_EQ(std::string(dest), c.expected);
  }
}

struct SplitCase {
  std::string path;
  const char* drive;
  std::string dir;
  const char* stem;
  const char* ext;
};

TEST(SplitPath, DeliversDriveDirectoryStemAndExtension) {
  const SplitCase cases[] = {
      {"D:\\NET\\LISTS\\NODELIST.172", "D", "\\NET\\LISTS", "NODELIST", "172"},
      {"\\NODELIST.172", "", "\\", "NODELIST", "172"},
      {"NODELIST", "", "", "NODELIST", ""},
      {"D:\\NET\\VERYLONGNAME.TEXT", "D", "\\NET", "VERYLONG", "TEX"},
      {"A.B.C", "", "", "A", "B.C"},
      {"C:MYLIST.", "C", "", "MYLIST", ""},
      {"C:\\NET\\", "C", "\\NET", "", ""},
      {"C:", "C", "", "", ""},
      {"", "", "", "", ""},
      {"C:/NET/X.Y", "C", "", "/NET/X", "Y"},
      {"::\\X", ":", "\\", "X", ""},
      // A directory part longer than 64 characters is cut to its first 64.
      {dir_part(70) + "N.E", "", dir_part(70).substr(0, 64), "N", "E"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    char drive[2], dir[65], stem[9], ext[4];
    split_path(c.path.c_str(), drive, dir, stem, ext);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_EQ(std::string(dir), c.dir);
    EXPECT_STREQ(stem, c.stem);
    EXPECT_STREQ(ext, c.ext);

    // Outputs left out do not move the others.
    char only_ext[4];
    split_path(c.path.c_str(), nullptr, nullptr, nullptr, only_ext);
    EXPECT_STREQ(only_ext, c.ext);
    char only_stem[9];
    split_path(c.path.c_str(), nullptr, nullptr, only_stem, nullptr);
    EXPECT_STREQ(only_stem, c.stem);
  }
}

struct ExtensionCase {
  int day;
  const char* day_text;
  const char* probe_text;
  const char* archive_text;
};

TEST(PathExtension, DayNumberForms) {
  const ExtensionCase cases[] = {
      {1, "001", "?01", "A01"},    {5, "005", "?05", "A05"},    {99, "099", "?99", "A99"},
      {100, "100", "?00", "A00"},  {123, "123", "?23", "A23"},  {179, "179", "?79", "A79"},
      {366, "366", "?66", "A66"},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.day);
    format_day_extension(extension_text, c.day);
    EXPECT_STREQ(extension_text, c.day_text);
    format_probe_extension(extension_text, c.day);
    EXPECT_STREQ(extension_text, c.probe_text);
    format_archive_extension(extension_text, c.day);
    EXPECT_STREQ(extension_text, c.archive_text);
  }
}

}  // namespace
