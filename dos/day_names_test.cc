#include "dos/day_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ExtensionCase {
  int day;
  const char* day_text;
  const char* probe_text;
  const char* archive_name;  // of NODELIST.<day text>
};

TEST(DayNames, DayNumberForms) {
  const ExtensionCase cases[] = {
      {1, "001", "?01", "NODELIST.A01"},    {5, "005", "?05", "NODELIST.A05"},
      {99, "099", "?99", "NODELIST.A99"},   {100, "100", "?00", "NODELIST.A00"},
      {123, "123", "?23", "NODELIST.A23"},  {179, "179", "?79", "NODELIST.A79"},
      {366, "366", "?66", "NODELIST.A66"},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.day);
    format_day_extension(extension_text, c.day);
    EXPECT_STREQ(extension_text, c.day_text);
    format_probe_extension(extension_text, c.day);
    EXPECT_STREQ(extension_text, c.probe_text);
    // The archive is named the same from the day's name and from its probe.
    for (const char* extension : {c.day_text, c.probe_text}) {
      std::string name = std::string("NODELIST.") + extension;
      to_archive_name(&name[0], kArchiveLetter);
      EXPECT_EQ(name, c.archive_name);
    }
  }
}

TEST(DayNames, OtherArchiveLetters) {
  char name[] = "C:\\NL\\NODEDIFF.A79";
  to_archive_name(name, kZipArchiveLetter);
  EXPECT_STREQ(name, "C:\\NL\\NODEDIFF.Z79");
  char short_name[] = "AB";
  to_archive_name(short_name, kArchiveLetter);
  EXPECT_STREQ(short_name, "AB");
}

// The name a list is written under until it is whole is the same for every
// day, and fits no day's probe.
TEST(DayNames, UnfinishedNameFitsNoProbe) {
  char name[] = "C:\\NL\\NODELIST.072";
  to_unfinished_name(name);
  EXPECT_STREQ(name, "C:\\NL\\NODELIST.$$$");
  for (int day = 1; day <= 366; ++day) {
    format_probe_extension(extension_text, day);
    for (int i = 0; i < 3; ++i) {
      if (extension_text[i] != '?') {
        EXPECT_NE(extension_text[i], kUnfinishedExtension[i]) << day;
      }
    }
  }
  char short_name[] = "AB";
  to_unfinished_name(short_name);
  EXPECT_STREQ(short_name, "AB");
}

}  // namespace
