#include "engine/line_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// One line at a time, as a reader that looks for each line feed would.
size_t scan_one_by_one(const std::string& data, size_t limit, size_t max_lines, bool at_end, size_t* lines) {
  size_t start = 0, count = 0;
  while (count < max_lines && start < data.size()) {
    size_t window = std::min(limit, data.size() - start);
    const void* feed = memchr(data.data() + start, '\n', window);
    size_t length;
    if (feed != nullptr) {
      length = static_cast<size_t>(static_cast<const char*>(feed) - (data.data() + start)) + 1;
    } else if (window == limit || at_end) {
      length = window;
    } else {
      break;
    }
    start += length;
    ++count;
  }
  *lines = count;
  return start;
}

TEST(LineScanTest, Cases) {
  struct Case {
    std::string data;
    size_t limit, max_lines;
    bool at_end;
    size_t lines, bytes;
  } cases[] = {
      {"a\nb\nc\n", 255, 10, false, 3, 6},
      {"a\nb\nc\n", 255, 2, false, 2, 4},
      {"a\nb\npartial", 255, 10, false, 2, 4},
      {"a\nb\nlast", 255, 10, true, 3, 8},
      {"", 255, 10, true, 0, 0},
      {std::string(300, 'x') + "\n", 255, 10, false, 2, 301},
      {std::string(255, 'x') + "\n", 255, 10, false, 2, 256},
      {std::string(254, 'x') + "\n", 255, 10, false, 1, 255},
      {std::string(600, 'x'), 255, 10, false, 2, 510},
      {std::string(600, 'x'), 255, 10, true, 3, 600},
      {std::string(132, 'h') + "\n", 131, 1, false, 1, 131},
      {std::string(70, '\n'), 255, 65, false, 65, 65},
  };
  for (const Case& c : cases) {
    size_t lines = 99;
    EXPECT_EQ(scan_lines(c.data.data(), c.data.size(), c.limit, c.max_lines, c.at_end, &lines), c.bytes)
        << c.data.size() << " bytes, limit " << c.limit;
    EXPECT_EQ(lines, c.lines) << c.data.size() << " bytes, limit " << c.limit;
  }
}

TEST(LineScanTest, AgreesWithOneLineAtATime) {
  std::mt19937 random(11);
  for (int round = 0; round < 400; ++round) {
    std::string data;
    size_t size = random() % 3000;
    int feed_every = 1 + static_cast<int>(random() % 400);
    for (size_t i = 0; i < size; ++i) data += (random() % feed_every == 0) ? '\n' : static_cast<char>('a' + random() % 26);
    size_t limit = round % 2 ? 255 : 131;
    size_t max_lines = 1 + random() % 50;
    bool at_end = random() % 2;
    size_t want_lines, got_lines;
    size_t want = scan_one_by_one(data, limit, max_lines, at_end, &want_lines);
    ASSERT_EQ(scan_lines(data.data(), data.size(), limit, max_lines, at_end, &got_lines), want) << "round " << round;
    ASSERT_EQ(got_lines, want_lines) << "round " << round;
  }
}

}  // namespace
