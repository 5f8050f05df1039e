/*
 * Checks the path helpers against tables of cases: compose_path near and past its 64-character
 * room, split_path with each output present or left out, last_component with backslashes, slashes
 * and drives, and case folding that touches only ASCII letters.
 */
#include "dos/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A directory part of |length| characters (at least 2), from a backslash to
// a backslash.
std::string dir_part(size_t length) { return "\\" + std::string(length - 2, 'D') + "\\"; }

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
  // 63 characters and a final backslash, 64 in all; compose_path has no separator to add, so
  // nothing is dropped.
  const std::string dir64_slash = std::string(63, 'D') + "\\";
  // The long cases count up to 64. dir54 and its backslash make 55 and NODELIST. brings 64, so
  // neither 172 nor, after NODELIST1, a period fits. dir63 and its backslash fill the room, so the
  // stem is dropped. dir64 alone fills it, so even its backslash is lost. C: and 62 D make 64.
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
    // Filled with # so that only what compose_path writes, terminator included, can match the
    // expected text.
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
  // VERYLONGNAME.TEXT shows the cut to 8 and 3. C:/NET/X.Y shows that a slash is no separator, so
  // /NET/X is the stem. ::\X shows that any first character before a colon is taken as the drive.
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
    // Sized as the header asks: kDriveSize, kDirPartSize, kStemMax + 1 and kExtensionMax + 1.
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

struct ComponentCase {
  const char* path;
  const char* name;
};

TEST(LastComponent, FollowsDriveBackslashAndSlash) {
  // The slash case is a host path, and NET/X\Y shows that whichever separator comes last wins.
  const ComponentCase cases[] = {
      {"", ""},
      {"NODELIST.172", "NODELIST.172"},
      {"C:NODELIST.172", "NODELIST.172"},
      {"C:\\NET\\NODELIST.172", "NODELIST.172"},
      {"/tmp/net/nodelist.172", "nodelist.172"},
      {"C:\\NET\\", ""},
      {"NET/X\\Y", "Y"},
  };
  for (const ComponentCase& c : cases) EXPECT_STREQ(last_component(c.path), c.name) << c.path;
}

TEST(LetterCase, OnlyAsciiLettersChange) {
  // Byte 0xE4 and the brackets lie outside A to Z, so neither call changes them.
  char text[] = "c:\\Net\\nodelist.a72 \xe4[]";
  upper_case(text);
  EXPECT_STREQ(text, "C:\\NET\\NODELIST.A72 \xe4[]");
  lower_case(text);
  EXPECT_STREQ(text, "c:\\net\\nodelist.a72 \xe4[]");
}

TEST(LetterCase, EqualIgnoringCase) {
  EXPECT_TRUE(equal_ignoring_case("tqwnet.128", "TQWNET.128"));
  EXPECT_TRUE(equal_ignoring_case("", ""));
  EXPECT_FALSE(equal_ignoring_case("tqwnet.128", "TQWNET.12"));
  EXPECT_FALSE(equal_ignoring_case("a", "b"));
  EXPECT_FALSE(equal_ignoring_case("[", "{"));  // only letters fold
  // Bytes above ASCII are compared as they are, with no folding.
  EXPECT_FALSE(equal_ignoring_case("\xe4", "\xc4"));
}

}  // namespace
