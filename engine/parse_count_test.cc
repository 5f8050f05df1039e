/*
 * Checks parse_count on texts with signs, blanks, stray bytes and overflow, and that a zero byte
 * ends the digits.
 */
#include "engine/parse_count.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ParseCount, AcceptedForms) {
  struct Case {
    const char* text;
    // Expected result after wrapping: 70000 gives 70000 - 65536 = 4464.
    uint16_t value;
  } cases[] = {
      {"0", 0},         {"", 0},          {"+5", 5},       {" \t 7\r\n", 7},   {"word\r\n", 0},
      {"-1", 65535},    {"65535", 65535}, {"65536", 0},    {"70000", 4464},    {"- 5", 0},
      {"12abc", 12},    {"+", 0},         {"--3", 0},      {"\n5", 0},         {"007", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_count(c.text, strlen(c.text)), c.value) << "text \"" << c.text << "\"";
  }
  EXPECT_EQ(parse_count("12\0" "9", 4), 12) << "a zero byte ends the text";
}

}  // namespace
