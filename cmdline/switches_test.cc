/*
 * Tests the switch table and the three stages of switch handling: lookup_switch on bare upper-case
 * names, parse_switch on whole arguments, and apply_switch through apply_all, which stops at the
 * first argument naming no switch, as a run does. Each apply case starts from reset_options(),
 * captures standard output for path messages and compares changed_settings(), a compact text of
 * every setting away from its default. The usage test compares write_usage output with the screen
 * file on disk.
 */
#include "cmdline/switches.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmdline/options.h"

namespace {

const char kIgnored[] = "Invalid path parameter ignored\n";

struct LookupCase {
  const char* name;
  int16_t code;
};

TEST(SwitchLookup, AbbreviationsSelectOneRow) {
  // Each prefix of a name that reaches its minimum of one character selects that row. Names longer
  // than the full name select none, and so do lower-case names (lookup expects upper case) and
  // names with a wrong letter. PLAN misses PK at its second letter.
  const LookupCase cases[] = {
      {"A", kArchiveSwitch}, {"ARCH", kArchiveSwitch}, {"ARCHIVE", kArchiveSwitch}, {"ARCHIVES", kNoSwitch},
      {"B", kBridgeSwitch}, {"BR", kBridgeSwitch}, {"BRIDGE", kBridgeSwitch}, {"BRIDGES", kNoSwitch},
      {"C", kCleanSwitch}, {"CLEAN", kCleanSwitch}, {"E", kEditSwitch}, {"EDIT", kEditSwitch},
      {"K", kKillSwitch}, {"KILL", kKillSwitch}, {"N", kNewSwitch}, {"NEW", kNewSwitch},
      {"O", kOldSwitch}, {"OL", kOldSwitch}, {"OLD", kOldSwitch}, {"OLDER", kNoSwitch},
      {"P", kPkSwitch}, {"PK", kPkSwitch}, {"PKX", kNoSwitch}, {"X", kPkSwitch},
      {"XY", kNoSwitch}, {"", kNoSwitch}, {"Z", kZipSwitch}, {"ZI", kZipSwitch},
      {"ZIP", kZipSwitch}, {"ZIPS", kNoSwitch}, {"ZAP", kNoSwitch}, {"old", kNoSwitch},
      {"OLX", kNoSwitch}, {"EX", kNoSwitch},
      {"PLAN", kNoSwitch},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lookup_switch(c.name, switch_table), c.code);
  }
}

TEST(SwitchLookup, FirstRowTakenWinsAndMinimumLengthCounts) {
  // In this made-up table the rows share prefixes, with minimum lengths 2, 1 and 0 and an end code
  // of -7, so row order and minimums can be seen deciding the result.
  const SwitchEntry table[] = {{"AB", 2, 1}, {"ABC", 1, 2}, {"Q", 0, 3}, {nullptr, 0, -7}};
  EXPECT_EQ(lookup_switch("A", table), 2);    // too short for the first row
  EXPECT_EQ(lookup_switch("AB", table), 1);   // fits both, the first wins
  EXPECT_EQ(lookup_switch("ABC", table), 2);  // longer than the first row's name
  EXPECT_EQ(lookup_switch("", table), 3);     // a minimum of 0 takes the empty name
  EXPECT_EQ(lookup_switch("Z", table), -7);   // the end row's code
}

struct ParseCase {
  const char* argument;
  int16_t code;
  const char* value;  // null: no value
};

TEST(SwitchParse, SplitsNameAndValue) {
  // "/=X" has an empty name, which no switch_table row takes. A backslash is not a switch sign, so
  // "\\OLD=X" comes back whole as the value, and "/OLD=A=B" splits at the first equals sign only.
  const ParseCase cases[] = {
      {"/O=C:\\NET", kOldSwitch, "C:\\NET"},
      {"/OL=C:\\NET", kOldSwitch, "C:\\NET"},
      {"/OLD=C:\\NET", kOldSwitch, "C:\\NET"},
      {"-old=c:\\net\\", kOldSwitch, "c:\\net\\"},
      {"-oLd", kOldSwitch, nullptr},
      {"/OLD=", kOldSwitch, ""},
      {"/OLD=A=B", kOldSwitch, "A=B"},
      {"/OLDER=C:\\NET", kNoSwitch, "C:\\NET"},
      {"/", kNoSwitch, nullptr},
      {"-", kNoSwitch, nullptr},
      {"/=X", kNoSwitch, "X"},
      {"OLD=C:\\NET", kNoSwitch, "OLD=C:\\NET"},
      {"NODELIST.172", kNoSwitch, "NODELIST.172"},
      {"", kNoSwitch, ""},
      {"/P", kPkSwitch, nullptr},
      {"/X", kPkSwitch, nullptr},
      {"/XY", kNoSwitch, nullptr},
      {"/pk=MyX,MyA", kPkSwitch, "MyX,MyA"},
      {"/KILL=YES", kKillSwitch, "YES"},
      {"-zip", kZipSwitch, nullptr},
      {"/Z=YES", kZipSwitch, "YES"},
      {"\\OLD=X", kNoSwitch, "\\OLD=X"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.argument);
    // The non-null start value shows that parse_switch writes |*value| in every case, including
    // null when there is no equals sign.
    const char* value = "untouched";
    EXPECT_EQ(parse_switch(c.argument, switch_table, &value), c.code);
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.value);
      // The value is the argument's own text.
      EXPECT_GE(value, c.argument);
      EXPECT_LE(value, c.argument + strlen(c.argument));
    }
  }
}

TEST(SwitchParse, LongNamesAreUnknown) {
  // 8 characters already exceed ARCHIVE, the longest table name. 15 and 16 sit on either side of
  // the name buffer's size, and the 5000-character name is turned away before any copy.
  const std::string names[] = {std::string(8, 'A'), std::string(15, 'A'), std::string(16, 'A'),
                               std::string(5000, 'a') + "=X"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const std::string argument = "/" + name;
    EXPECT_EQ(parse_switch(argument.c_str(), switch_table, nullptr), kNoSwitch);
  }
}

// The settings that differ from their defaults, as "field=value" words in
// field order; archive_dir is shown only when it no longer refers to new_dir.
std::string changed_settings() {
  std::string out;
  // Each lambda appends a "field=value " word only when the value differs from its default, and
  // the trailing space is dropped at the end.
  auto text = [&out](const char* field, const char* value, const char* fallback) {
    if (strcmp(value, fallback) != 0) out += std::string(field) + "=" + value + " ";
  };
  auto flag = [&out](const char* field, int16_t value) {
    if (value != 0) out += std::string(field) + "=" + std::to_string(value) + " ";
  };
  text("old_dir", options.old_dir, "");
  text("new_dir", options.new_dir, "");
  text("edit_dir", options.edit_dir, "");
  text("archive_own_dir", options.archive_own_dir, "");
  // archive_dir is compared as a pointer, since it refers to one of two settings instead of
  // holding text of its own.
  if (options.archive_dir == options.archive_own_dir) {
    out += "archive_dir->archive_own_dir ";
  } else if (options.archive_dir != options.new_dir) {
    out += "archive_dir->elsewhere ";
  }
  text("list_stem", options.list_stem, "NODELIST.");
  text("diff_stem", options.diff_stem, "NODEDIFF.");
  flag("pk_mode", options.pk_mode);
  flag("make_archive", options.make_archive);
  flag("kill_extracted", options.kill_extracted);
  flag("clean_old", options.clean_old);
  flag("bridge", options.bridge);
  flag("plan", options.plan);
  if (options.archive_letter != 'A') out += std::string("archive_letter=") + options.archive_letter + " ";
  // Compared as text, so a name equal to the default but given with /PK, as after "/PK=PKXARC",
  // shows as unchanged.
  text("unpacker_name", options.unpacker_name, "PKXARC");
  text("packer_name", options.packer_name, "PKARC");
  if (!out.empty()) out.pop_back();
  return out;
}

// As the run does it: each argument in turn until one names no switch.
// Returns how many were applied.
size_t apply_all(const std::vector<std::string>& arguments) {
  size_t applied = 0;
  while (applied < arguments.size() && apply_switch(arguments[applied].c_str())) ++applied;
  return applied;
}

struct RunCase {
  std::vector<std::string> arguments;
  // The number of arguments taken before the first one that names no switch.
  size_t applied;
  std::string settings;  // as changed_settings() shows them
  // The exact standard output, holding one ignore message per refused path value, for example for
  // "/E" with no value or for "/NEW=" with an empty one.
  std::string output;    // standard output
};

TEST(SwitchApply, CommandLinesSetOptions) {
  // 66 characters is one over the limit for a plain directory.
  const std::string long_dir(66, 'D');
  // A backslash, 63 D's and a backslash make a 65-character directory part, one over the limit in
  // front of a stem.
  const std::string long_stem_dir = "\\" + std::string(63, 'D') + "\\X.";
  // A later /PK replaces only the names it gives, so "/X=OTHER" keeps packer MYA. "/PK=A,B,C" cuts
  // at the first comma only, giving the packer "B,C". /OLD and /NEW share list_stem, so the later
  // stem wins.
  const RunCase cases[] = {
      {{}, 0, "", ""},
      {{"-old=c:\\net\\"}, 1, "old_dir=C:\\NET\\", ""},
      {{"/O=C:\\A", "/OL=C:\\B"}, 2, "old_dir=C:\\B", ""},
      {{"/OLD=A=B"}, 1, "old_dir=A=B", ""},
      {{"/P"}, 1, "pk_mode=1", ""},
      // The plan's word only as spelled.
      {{"/BRIDGE", "--plan"}, 2, "bridge=1 plan=1", ""},
      {{"--PLAN"}, 0, "", ""},
      {{"/PLAN"}, 0, "", ""},
      {{"--plan=x"}, 0, "", ""},
      {{"/X="}, 1, "pk_mode=1", ""},
      {{"/PK=MYX"}, 1, "pk_mode=1 unpacker_name=MYX", ""},
      {{"/PK=MYX,MYA"}, 1, "pk_mode=1 make_archive=1 unpacker_name=MYX packer_name=MYA", ""},
      {{"/PK=MYX,"}, 1, "pk_mode=1 unpacker_name=MYX", ""},
      {{"/PK=,MYA"}, 1, "pk_mode=1 make_archive=1 unpacker_name= packer_name=MYA", ""},
      {{"/PK=A,B,C"}, 1, "pk_mode=1 make_archive=1 unpacker_name=A packer_name=B,C", ""},
      {{"/pk=pkxarc,pkarc"},
       1,
       "pk_mode=1 make_archive=1 unpacker_name=pkxarc packer_name=pkarc",
       ""},
      {{"/PK=MYX,MYA", "/X=OTHER"},
       2,
       "pk_mode=1 make_archive=1 unpacker_name=OTHER packer_name=MYA",
       ""},
      {{"/PK=MYX,MYA", "/X=,NEWA"},
       2,
       "pk_mode=1 make_archive=1 unpacker_name= packer_name=NEWA",
       ""},
      {{"/KILL=YES"}, 1, "kill_extracted=1", ""},
      // /ZIP: the letter Z and the companion for each program /PK does not
      // name, in either order; it asks for no archive by itself.
      {{"/ZIP"}, 1, "pk_mode=1 archive_letter=Z unpacker_name=tolvane-archiver packer_name=tolvane-archiver", ""},
      {{"-z=YES"}, 1, "pk_mode=1 archive_letter=Z unpacker_name=tolvane-archiver packer_name=tolvane-archiver", ""},
      {{"/Z", "/PK"}, 2, "pk_mode=1 archive_letter=Z unpacker_name=tolvane-archiver packer_name=tolvane-archiver",
       ""},
      {{"/ZIP", "/PK=MYX"}, 2, "pk_mode=1 archive_letter=Z unpacker_name=MYX packer_name=tolvane-archiver", ""},
      {{"/PK=MYX", "/ZIP"}, 2, "pk_mode=1 archive_letter=Z unpacker_name=MYX packer_name=tolvane-archiver", ""},
      {{"/PK=,MYA", "/ZIP"}, 2, "pk_mode=1 make_archive=1 archive_letter=Z unpacker_name= packer_name=MYA", ""},
      {{"/ZIP", "/PK=MYX,MYA"},
       2,
       "pk_mode=1 make_archive=1 archive_letter=Z unpacker_name=MYX packer_name=MYA",
       ""},
      {{"/PK=PKXARC", "/ZIP"}, 2, "pk_mode=1 archive_letter=Z packer_name=tolvane-archiver", ""},
      {{"/ZIP", "/ARCHIVE", "/CLEAN"},
       3,
       "pk_mode=1 make_archive=1 clean_old=1 archive_letter=Z unpacker_name=tolvane-archiver "
       "packer_name=tolvane-archiver",
       ""},
      {{"/C=NO"}, 1, "clean_old=1", ""},
      {{"/B"}, 1, "bridge=1", ""},
      {{"-bridge", "/CL", "/K"}, 3, "kill_extracted=1 clean_old=1 bridge=1", ""},
      {{"/ARCHIVE"}, 1, "make_archive=1", ""},
      {{"/ARCHIVE", "/NEW=c:\\out\\"}, 2, "new_dir=C:\\OUT\\ make_archive=1", ""},
      {{"/NEW=C:\\OUT\\", "/A"}, 2, "new_dir=C:\\OUT\\ make_archive=1", ""},
      {{"/ARCHIVE="}, 1, "make_archive=1", kIgnored},
      {{"/A=d:\\arc\\myname.", "/NEW=C:\\OUT\\"},
       2,
       "new_dir=C:\\OUT\\ archive_own_dir=D:\\ARC\\ archive_dir->archive_own_dir make_archive=1",
       ""},
      {{"/A=D:\\ARC", "/ARCHIVE="},
       2,
       "archive_own_dir=D:\\ARC archive_dir->archive_own_dir make_archive=1",
       kIgnored},
      {{"/A=D:\\ARC", "/ARCHIVE"},
       2,
       "archive_own_dir=D:\\ARC archive_dir->archive_own_dir make_archive=1",
       ""},
      {{"/OLD=C:\\A\\X.", "/NEW=D:\\B\\Y."}, 2, "old_dir=C:\\A\\ new_dir=D:\\B\\ list_stem=Y", ""},
      {{"/NEW=D:\\B\\Y.", "/OLD=x."}, 2, "new_dir=D:\\B\\ list_stem=X", ""},
      {{"/EDIT=C:\\DIFFS\\", "/EDIT=MYDIFF."}, 2, "diff_stem=MYDIFF", ""},
      {{"/EDIT=C:\\DIFFS\\X.", "/E"}, 2, "edit_dir=C:\\DIFFS\\ diff_stem=X", kIgnored},
      {{"/OLD", "/NEW="}, 2, "", std::string(kIgnored) + kIgnored},
      {{"/NEW=" + long_dir}, 1, "", kIgnored},
      {{"/OLD=" + long_stem_dir}, 1, "", kIgnored},
      {{"/ARCHIVE=" + long_dir}, 1, "make_archive=1", kIgnored},
      // The first argument that names no switch stops the loop; the ones
      // before it stay applied.
      {{"/OLD=MYLIST.", "FOO", "/NEW=X"}, 1, "list_stem=MYLIST", ""},
      {{"/KILL", "/OLDER=X", "/CLEAN"}, 1, "kill_extracted=1", ""},
      {{"/OLD=", "/XY", "/C"}, 1, "", kIgnored},
      {{"/"}, 0, "", ""},
      {{"-"}, 0, "", ""},
      {{"/=X"}, 0, "", ""},
      {{"OLD=C:\\NET"}, 0, "", ""},
  };
  for (const RunCase& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    // Each case starts from the defaults, because options are process-wide and earlier cases
    // changed them.
    reset_options();
    testing::internal::CaptureStdout();
    EXPECT_EQ(apply_all(c.arguments), c.applied);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(changed_settings(), c.settings);
  }
}

TEST(SwitchApply, ArchiveDirectoryFollowsNewDirectory) {
  // After a bare /ARCHIVE, archive_dir still refers to new_dir, so it follows each later /NEW.
  // Once an /ARCHIVE value names its own directory, /NEW no longer moves it.
  reset_options();
  ASSERT_TRUE(apply_switch("/ARCHIVE"));
  ASSERT_TRUE(apply_switch("/NEW=C:\\OUT\\"));
  EXPECT_STREQ(options.archive_dir, "C:\\OUT\\");
  ASSERT_TRUE(apply_switch("/NEW=E:\\LAST\\"));
  EXPECT_STREQ(options.archive_dir, "E:\\LAST\\");
  ASSERT_TRUE(apply_switch("/ARCHIVE=F:\\ARC\\"));
  ASSERT_TRUE(apply_switch("/NEW=G:\\"));
  EXPECT_STREQ(options.archive_dir, "F:\\ARC\\");
}

TEST(SwitchApply, ProgramNamesReferToTheArgument) {
  reset_options();
  const char unpacker_only[] = "/PK=MYX";
  ASSERT_TRUE(apply_switch(unpacker_only));
  // Offset 4 skips "/PK=", so the name is the argument's own storage, not a copy.
  EXPECT_EQ(options.unpacker_name, unpacker_only + 4);

  const char both[] = "/X=MYX,MYA";
  ASSERT_TRUE(apply_switch(both));
  // Offset 7 is just past the comma in "/X=MYX,MYA". The unpacker, cut off by the comma, lives in
  // a copy and only matches by text.
  EXPECT_EQ(options.packer_name, both + 7);
  EXPECT_STREQ(options.unpacker_name, "MYX");
  EXPECT_STREQ(both, "/X=MYX,MYA");  // the argument is left as it was
}

TEST(SwitchApply, ResetRestoresDefaults) {
  // This test runs without a reset first, so it starts from whatever earlier tests left; it needs
  // only some setting to differ before reset_options().
  ASSERT_TRUE(apply_switch("/A=D:\\ARC\\"));
  ASSERT_TRUE(apply_switch("/PK=A,B"));
  ASSERT_TRUE(apply_switch("/EDIT=C:\\D\\X."));
  ASSERT_TRUE(apply_switch("/KILL"));
  ASSERT_TRUE(apply_switch("/CLEAN"));
  ASSERT_TRUE(apply_switch("/ZIP"));
  ASSERT_NE(changed_settings(), "");
  reset_options();
  EXPECT_EQ(changed_settings(), "");
  // The pointer itself must be back on new_dir, not just equal text.
  EXPECT_EQ(options.archive_dir, options.new_dir);
}

// The usage screen as the tool must write it; the end-to-end cases read the
// same file.
std::string usage_screen() {
  // Binary mode keeps line-end translation from altering the bytes compared.
  std::ifstream in(TOLVANE_USAGE_SCREEN, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SwitchUsage, ScreenIsWrittenWholeToTheStreamAskedFor) {
  const std::string expected = usage_screen();
  ASSERT_FALSE(expected.empty()) << "cannot read " << TOLVANE_USAGE_SCREEN;
  for (bool to_stdout : {false, true}) {
    SCOPED_TRACE(to_stdout ? "standard output" : "standard error");
    // Both streams are captured so the test can also check that nothing reaches the stream not
    // asked for.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    write_usage(to_stdout ? stdout : stderr);
    // Standard output is buffered, so it is flushed before its capture is read; standard error
    // needs no flush.
    std::fflush(stdout);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(to_stdout ? out : err, expected);
    EXPECT_EQ(to_stdout ? err : out, "");
  }
}

}  // namespace
