#include "engine/line_scan.h"

#include <gtest/gtest.h>

#include "engine/checksum.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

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
      // Whole 64-byte blocks of line ends, and counts that run out inside a block.
      {std::string(64, '\n'), 255, 64, false, 64, 64},
      {std::string(64, '\n'), 255, 63, false, 63, 63},
      {std::string(128, '\n'), 255, size_t(-1), false, 128, 128},
      {repeat("a\n", 40), 255, 33, false, 33, 66},
      {repeat("a\n", 40), 255, 32, false, 32, 64},
      // Line ends at the last byte of a block and the first byte of the next.
      {std::string(63, 'x') + "\ny\n", 255, 10, false, 2, 66},
      {std::string(64, 'x') + "\ny\n", 255, 10, false, 2, 67},
      {std::string(127, 'x') + "\n" + repeat("b\n", 31), 131, 100, false, 32, 190},
      // Pieces of the limit's length, with short lines after them in the same block.
      {std::string(300, 'x') + "\n" + repeat("a\n", 10), 255, size_t(-1), false, 12, 321},
      {std::string(256, 'x') + "\n", 255, size_t(-1), false, 2, 257},
      {std::string(510, 'x') + "\n", 255, size_t(-1), false, 3, 511},
      // After a pair of blocks taken whole, pairs that each hold one line
      // end: the line from the first byte of one pair to the last byte of the
      // next is 255 bytes, the longest such a run can hold.
      {repeat("a\n", 64) + "\n" + std::string(254, 'x') + "\n" + repeat("b\n", 64), 255, size_t(-1), false, 130, 512},
      {repeat("a\n", 64) + "\n" + std::string(254, 'x') + "\n" + repeat("b\n", 64), 255, 66, false, 66, 384},
      {repeat("a\n", 64) + std::string(255, 'x') + "\n" + repeat("b\n", 64), 255, size_t(-1), false, 130, 512},
      {std::string(131, 'h') + "\n", 131, 10, false, 2, 132},
      {std::string(131, 'h') + "\n", 131, 1, false, 1, 131},
      {std::string(262, 'h') + repeat("a\n", 3), 131, size_t(-1), false, 5, 268},
      {std::string(192, 'z'), 131, size_t(-1), true, 2, 192},
      // Zero bytes are ordinary bytes.
      {std::string("a\0b\n\0\n", 6), 255, 10, false, 2, 6},
      {std::string(64, '\0') + "\n", 255, 10, false, 1, 65},
      // A last line without its line end, across a block edge.
      {std::string(130, 'q') + "\n" + std::string(5, 'r'), 255, 10, true, 2, 136},
      {std::string(130, 'q') + "\n" + std::string(5, 'r'), 255, 10, false, 1, 131},
  };
  for (const Case& c : cases) {
    size_t lines = 99;
    EXPECT_EQ(scan_lines(c.data.data(), c.data.size(), c.limit, c.max_lines, c.at_end, &lines), c.bytes)
        << c.data.size() << " bytes, limit " << c.limit;
    EXPECT_EQ(lines, c.lines) << c.data.size() << " bytes, limit " << c.limit;
    size_t reference_lines = 0;
    EXPECT_EQ(scan_one_by_one(c.data, c.limit, c.max_lines, c.at_end, &reference_lines), c.bytes) << c.data.size();
    EXPECT_EQ(reference_lines, c.lines) << c.data.size();
  }
}

// scan_lines_before_zero as its definition says: scan_lines over the bytes
// before the first zero byte.
size_t before_zero_by_definition(const std::string& data, size_t limit, size_t max_lines, bool at_end,
                                 size_t* lines) {
  size_t zero = data.find('\0');
  if (zero == std::string::npos) return scan_one_by_one(data, limit, max_lines, at_end, lines);
  return scan_one_by_one(data.substr(0, zero), limit, max_lines, false, lines);
}

TEST(LineScanTest, BeforeZeroCases) {
  struct Case {
    std::string data;
    size_t max_lines;
    bool at_end;
    size_t lines, bytes;
  } cases[] = {
      {std::string("a\nb\0c\n", 6), 10, true, 1, 2},
      {std::string("\0a\n", 3), 10, true, 0, 0},
      {"a\nb\n", 10, true, 2, 4},
      {"a\nb", 10, true, 2, 3},
      {std::string("a\nb\0", 4), 10, true, 1, 2},
      // The zero byte at the last byte of a block, the first of the next, and in a tail.
      {repeat("x\n", 31) + std::string(1, 'y') + std::string(1, '\0') + "z\n", size_t(-1), false, 31, 62},
      {repeat("x\n", 32) + std::string(1, '\0') + "z\n", size_t(-1), false, 32, 64},
      {repeat("x\n", 32) + "ab" + std::string(1, '\0'), size_t(-1), true, 32, 64},
      {repeat("x\n", 70) + std::string(1, '\0'), 50, false, 50, 100},
      // A piece of the limit's length before the zero byte still counts.
      {std::string(300, 'p') + std::string(1, '\0') + "\n", size_t(-1), true, 1, 255},
      {std::string(128, '\0'), 10, true, 0, 0},
  };
  for (const Case& c : cases) {
    size_t lines = 99;
    EXPECT_EQ(scan_lines_before_zero(c.data.data(), c.data.size(), 255, c.max_lines, c.at_end, &lines, nullptr),
              c.bytes)
        << c.data.size() << " bytes";
    EXPECT_EQ(lines, c.lines) << c.data.size() << " bytes";
    size_t reference_lines = 0;
    EXPECT_EQ(before_zero_by_definition(c.data, 255, c.max_lines, c.at_end, &reference_lines), c.bytes);
    EXPECT_EQ(reference_lines, c.lines) << c.data.size() << " bytes";
  }
}

TEST(LineScanTest, AgreesWithOneLineAtATime) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    // Line ends from every byte to rarer than the limit, with zero bytes
    // none, rare or frequent among the rest; the data lies at any alignment
    // and ends where its allocation ends, so a read past it is caught by
    // the sanitizer.
    size_t size = random() % 3000;
    unsigned feed_every = 1 + static_cast<unsigned>(random() % 400);
    unsigned zero_every = round % 3 == 0 ? 0 : round % 3 == 1 ? 2000 : 50;
    std::vector<char> data(size);
    for (char& byte : data) {
      unsigned roll = static_cast<unsigned>(random());
      byte = roll % feed_every == 0 ? '\n'
             : zero_every != 0 && roll / 7 % zero_every == 0 ? '\0'
                                                             : static_cast<char>('a' + roll % 26);
    }
    // Every fourth round, lines of node-list lengths mixed with lines close
    // to the limit on either side, so that runs of 128-byte pairs that each
    // hold a line end are broken by a line just too long, just short enough,
    // a zero byte or the count running out at any point.
    if (round % 4 == 3) {
      for (size_t at = 0; at < size;) {
        size_t length = random() % 3 == 0 ? 250 + random() % 10 : 1 + random() % 140;
        for (size_t i = 0; i + 1 < length && at < size; ++i) data[at++] = static_cast<char>('a' + i % 26);
        if (at < size) data[at++] = zero_every == 50 && random() % 40 == 0 ? '\0' : '\n';
      }
    }
    std::string copy(data.begin(), data.end());
    size_t limit = round % 2 ? 255 : 131;
    size_t max_lines = round % 5 < 2 ? size_t(-1) : 1 + random() % 80;
    bool at_end = random() % 2;
    size_t want_lines, got_lines;
    size_t want = scan_one_by_one(copy, limit, max_lines, at_end, &want_lines);
    ASSERT_EQ(scan_lines(data.data(), size, limit, max_lines, at_end, &got_lines), want) << "round " << round;
    ASSERT_EQ(got_lines, want_lines) << "round " << round;
    want = before_zero_by_definition(copy, limit, max_lines, at_end, &want_lines);
    ASSERT_EQ(scan_lines_before_zero(data.data(), size, limit, max_lines, at_end, &got_lines, nullptr), want)
        << "round " << round;
    ASSERT_EQ(got_lines, want_lines) << "round " << round;
    // The same scan adding the lines it takes to a checksum stream that
    // already holds bytes: none, or any number short of a folding step or
    // past it, so that the walk starts on every kind of staged rest.
    std::string before(random() % 700, 'p');
    for (char& byte : before) byte = static_cast<char>(random());
    CrcStream stream;
    crc_stream_start(&stream, static_cast<uint16_t>(random()));
    uint16_t expected = crc_block(before.data(), before.size(), stream.crc);
    crc_stream_add(&stream, before.data(), before.size());
    ASSERT_EQ(scan_lines_before_zero(data.data(), size, limit, max_lines, at_end, &got_lines, &stream), want)
        << "round " << round;
    ASSERT_EQ(got_lines, want_lines) << "round " << round;
    ASSERT_EQ(crc_stream_value(&stream), crc_block(data.data(), want, expected)) << "round " << round;
  }
}

}  // namespace
