/*
 * Tests parse_sample_arguments through a helper that adds the program name. It checks that every
 * option is read into its field, and that defaults are kept and the last of a repeated option is
 * taken. A table of malformed command lines follows, each of which must fail with a message
 * holding a given fragment.
 */
#include "sample/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool parse(std::vector<const char*> args, SampleSettings* settings, std::string* error) {
  // The parser starts at index 1, so a program name goes first; |args| is taken by value, leaving
  // each case's vector unchanged.
  args.insert(args.begin(), "tolvane-sample");
  return parse_sample_arguments(static_cast<int>(args.size()), args.data(), settings, error);
}

TEST(SampleArguments, ReadsEveryOption) {
  SampleSettings settings;
  std::string error;
  // The seed is UINT64_MAX, the largest value read_number lets through; the size is only read
  // here, so any value up to that passes.
  ASSERT_TRUE(parse({"--out", "/tmp/s", "--friday", "2026-12-11", "--weeks", "6", "--size",
                     "200000000", "--churn", "0-100", "--seed", "18446744073709551615",
                     "--list-stem", "nodelist", "--diff-stem", "ND", "--expected", "/tmp/e",
                     "--network", "Tiny Net"},
                    &settings, &error))
      << error;
  EXPECT_EQ(settings.out_dir, "/tmp/s");
  EXPECT_EQ(settings.friday.year, 2026);
  EXPECT_EQ(settings.friday.month, 12);
  EXPECT_EQ(settings.friday.day, 11);
  EXPECT_EQ(settings.weeks, 6);
  EXPECT_EQ(settings.size, 200000000u);
  EXPECT_EQ(settings.churn_min, 0);
  EXPECT_EQ(settings.churn_max, 100);
  EXPECT_EQ(settings.seed, 18446744073709551615u);
  EXPECT_EQ(settings.list_stem, "nodelist");
  EXPECT_EQ(settings.diff_stem, "ND");
  EXPECT_EQ(settings.expected_dir, "/tmp/e");
  EXPECT_EQ(settings.network, "Tiny Net");
}

TEST(SampleArguments, KeepsTheDefaultsAndTakesTheLastOfARepeatedOption) {
  SampleSettings settings;
  std::string error;
  // --out is given as a then b, and --friday as 2026-12-04 then 2026-12-11; the later of each must
  // win.
  ASSERT_TRUE(parse({"--friday", "2026-12-04", "--out", "a", "--out", "b", "--friday", "2026-12-11"},
                    &settings, &error))
      << error;
  EXPECT_EQ(settings.out_dir, "b");
  EXPECT_EQ(settings.friday.day, 11);
  // These are the SampleSettings defaults, untouched because no option set them.
  EXPECT_EQ(settings.weeks, 1);
  EXPECT_EQ(settings.size, 30000u);
  EXPECT_EQ(settings.churn_min, 1);
  EXPECT_EQ(settings.churn_max, 5);
  EXPECT_EQ(settings.list_stem, "NODELIST");
  EXPECT_EQ(settings.diff_stem, "NODEDIFF");
  EXPECT_EQ(settings.expected_dir, "");
  EXPECT_EQ(settings.network, "Sample Network");
}

TEST(SampleArguments, RefusesMalformedCommandLines) {
  struct Case {
    std::vector<const char*> args;
    const char* reason;  // a part of the message
  };
  // A name is checked before its value, so "--bogus" with nothing after it is still an unknown
  // option, and a bare word such as "extra" is read as a name; "18446744073709551616" is one past
  // UINT64_MAX.
  const Case cases[] = {
      {{}, "--out DIR is required"},
      {{"--out", "d"}, "--friday YYYY-MM-DD is required"},
      {{"--friday", "2026-12-11"}, "--out DIR is required"},
      {{"--out", "d", "--friday", "2026-12-11", "--bogus", "1"}, "unknown option --bogus"},
      {{"--out", "d", "--friday", "2026-12-11", "--bogus"}, "unknown option --bogus"},
      {{"--out", "d", "--friday", "2026-12-11", "extra"}, "unknown option extra"},
      {{"--out", "d", "--friday"}, "--friday needs a value"},
      {{"--out", "d", "--friday", "2026-12-1"}, "YYYY-MM-DD"},
      {{"--out", "d", "--friday", "2026/12/11"}, "YYYY-MM-DD"},
      {{"--out", "d", "--friday", "26-12-11xx"}, "YYYY-MM-DD"},
      {{"--out", "d", "--friday", "2026-1a-11"}, "YYYY-MM-DD"},
      {{"--out", "d", "--friday", "2026-12-11", "--weeks", "x"}, "--weeks x"},
      {{"--out", "d", "--friday", "2026-12-11", "--weeks", "-1"}, "--weeks -1"},
      {{"--out", "d", "--friday", "2026-12-11", "--weeks", ""}, "--weeks "},
      {{"--out", "d", "--friday", "2026-12-11", "--size", "1e6"}, "--size 1e6"},
      {{"--out", "d", "--friday", "2026-12-11", "--seed", "18446744073709551616"}, "--seed"},
      {{"--out", "d", "--friday", "2026-12-11", "--churn", "5"}, "MIN-MAX"},
      {{"--out", "d", "--friday", "2026-12-11", "--churn", "1-"}, "MIN-MAX"},
      {{"--out", "d", "--friday", "2026-12-11", "--churn", "a-b"}, "MIN-MAX"},
      {{"--out", "d", "--friday", "2026-12-11", "--churn", "1-2-3"}, "MIN-MAX"},
  };
  for (const Case& c : cases) {
    SampleSettings settings;
    std::string error;
    std::string line;
    // The arguments joined by spaces label a failing case in the test output.
    for (const char* arg : c.args) line += std::string(arg) + " ";
    SCOPED_TRACE(line);
    EXPECT_FALSE(parse(c.args, &settings, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
