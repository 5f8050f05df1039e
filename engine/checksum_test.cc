#include "engine/checksum.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <random>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "tests/support/reference_crc.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(ChecksumTest, TableIsThatOfTheXmodemPolynomial) {
  EXPECT_EQ(crc_table[0], 0x0000);
  EXPECT_EQ(crc_table[1], 0x1021);
  EXPECT_EQ(crc_table[2], 0x2042);
  EXPECT_EQ(crc_table[3], 0x3063);
  EXPECT_EQ(crc_table[254], 0x0ED1);
  EXPECT_EQ(crc_table[255], 0x1EF0);
}

TEST(ChecksumTest, KnownAnswers) {
  uint16_t crc = crc_text("123456789", 0);
  EXPECT_EQ(crc, 0xBEEF);
  crc = crc_step(0, crc_step(0, crc));
  EXPECT_EQ(crc, 0x31C3);
  EXPECT_EQ(crc_block("123456789", 9, 0), 0xBEEF);
  EXPECT_EQ(crc_text("", 0x1234), 0x1234);
}

TEST(ChecksumTest, BlockEqualsByteByByteAndSplitEqualsWhole) {
  std::mt19937 random(7);
  // Short spans go through the tables, long ones are folded 16 bytes at a
  // time, and longer ones 64 bytes in each of four registers with a rest of
  // whole 64s and a tail under 64; all must give the byte-by-byte result at
  // any alignment.
  for (size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 33u, 127u, 128u, 129u, 191u, 255u, 511u, 512u, 513u, 575u, 576u,
                      767u, 768u, 831u, 1000u, 1024u, 1087u, 4099u, 65543u, 262144u}) {
    std::string storage(size + 3, '\0');
    for (char& byte : storage) byte = static_cast<char>(random());
    const char* bytes = storage.data() + 3;
    uint16_t one_by_one = 0x5A5A;
    for (size_t i = 0; i < size; ++i) one_by_one = crc_step(static_cast<uint8_t>(bytes[i]), one_by_one);
    EXPECT_EQ(crc_block(bytes, size, 0x5A5A), one_by_one) << size;
    for (size_t split : {size_t{0}, size / 3, size / 2, size}) {
      uint16_t first = crc_block(bytes, split, 0x5A5A);
      EXPECT_EQ(crc_block(bytes + split, size - split, first), one_by_one) << size << " at " << split;
    }
    std::string body(bytes, size);
    uint16_t register_of_body = crc_block(bytes, size, 0);
    EXPECT_EQ(checksum_verdict(register_of_body, reference_crc(body)), 0) << size;
    EXPECT_NE(checksum_verdict(register_of_body, reference_crc(body) ^ 1), 0) << size;
  }
}

TEST(ChecksumTest, StreamOfPiecesEqualsByteByByte) {
  std::mt19937 random(11);
  std::string bytes(200000, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  // Pieces shorter than, equal to and longer than a folding step, at every
  // offset within one, so that staged bytes meet every kind of piece; the
  // value is taken now and then in the middle and the stream goes on.
  const size_t kPieceSizes[] = {1, 2, 15, 16, 31, 63, 64, 65, 127, 128, 129, 255, 256, 257, 511, 700, 1300, 4097};
  CrcStream stream;
  crc_stream_start(&stream, 0x5A5A);
  uint16_t one_by_one = 0x5A5A;
  size_t at = 0;
  for (size_t piece = 0; at < bytes.size(); ++piece) {
    size_t size = std::min(kPieceSizes[random() % (sizeof kPieceSizes / sizeof kPieceSizes[0])], bytes.size() - at);
    crc_stream_add(&stream, bytes.data() + at, size);
    for (size_t i = at; i < at + size; ++i) one_by_one = crc_step(static_cast<uint8_t>(bytes[i]), one_by_one);
    at += size;
    if (piece % 97 == 0) {
      ASSERT_EQ(crc_stream_value(&stream), one_by_one) << "after " << at << " bytes";
    }
  }
  EXPECT_EQ(crc_stream_value(&stream), one_by_one);
  // A value taken twice in a row does not change it, and an empty piece adds nothing.
  crc_stream_add(&stream, bytes.data(), 0);
  EXPECT_EQ(crc_stream_value(&stream), one_by_one);
}

TEST(ChecksumTest, ExpectedValueIsTheNumberAfterTheLastSpace) {
  struct Case {
    const char* line;
    uint16_t expected;
  } cases[] = {
      {";A List for Friday -- Day number 353 : 00984\r\n", 984},
      {";A two spaces before  12345\r\n", 12345},
      {";A number with a trailing space 12345 \r\n", 0},
      {";A a tab before\t777\r\n", 0},
      {";A a tab after the space \t777\r\n", 777},
      {";A 55 tab\t777\r\n", 0},
      {"no-space-at-all-4\r\n", 0},
      {"", 0},
      {"x -1\r\n", 65535},
      {"x 65536\r\n", 0},
      {"x 65535\r\n", 65535},
      {"x +40000\r\n", 40000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expected_checksum(c.line, strlen(c.line)), c.expected) << c.line;
  }
}

TEST(ChecksumTest, VerdictOfAListWithOnlyItsFirstLine) {
  EXPECT_EQ(checksum_verdict(0, 0), 0);
  EXPECT_NE(checksum_verdict(0, 5), 0);
}

// The published data: lists with good and bad checksums, and weekly sets.
std::string real_data() { return std::string(TOLVANE_SHARED_DATA) + "/real"; }

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      if (entry->d_name[0] != '.') names.push_back(dir + "/" + entry->d_name);
    }
    closedir(d);
  }
  return names;
}

// The verdict over a whole list file as the run computes it: the number
// after the first line's last space against the body up to a final byte 26.
uint16_t verdict_of_list(const std::string& bytes) {
  size_t first_end = bytes.find('\n');
  size_t body_start = first_end == std::string::npos ? bytes.size() : first_end + 1;
  size_t body_end = bytes.size();
  if (body_end > body_start && bytes[body_end - 1] == '\x1A') --body_end;
  uint16_t expected = expected_checksum(bytes.data(), body_start);
  return checksum_verdict(crc_block(bytes.data() + body_start, body_end - body_start, 0), expected);
}

TEST(RealDataTest, GoodListsVerifyAndBadOnesDoNot) {
  std::vector<std::string> good = files_in(real_data() + "/lists/good");
  std::vector<std::string> bad = files_in(real_data() + "/lists/bad-crc");
  if (good.empty()) GTEST_SKIP() << "no published lists at " << real_data() << "; skipped";
  for (const std::string& path : good) {
    std::string bytes;
    ASSERT_TRUE(read_file(path, &bytes));
    EXPECT_EQ(verdict_of_list(bytes), 0) << path;
  }
  ASSERT_FALSE(bad.empty());
  for (const std::string& path : bad) {
    std::string bytes;
    ASSERT_TRUE(read_file(path, &bytes));
    EXPECT_NE(verdict_of_list(bytes), 0) << path;
  }
}

TEST(RealDataTest, WeeklyDifferenceFilesGiveThePublishedLists) {
  struct Set {
    const char* folder;
    const char* old_list;
    const char* diff;
    const char* expected;
  } sets[] = {
      {"weekly-2021-239", "NODELIST.232", "NODEDIFF.239", "NODELIST.239"},
      {"weekly-2025-360", "NODELIST.353", "NODEDIFF.360", "NODELIST.360"},
      {"weekly-2026-135", "NODELIST.128", "NODEDIFF.135", "NODELIST.135"},
  };
  for (const Set& set : sets) {
    std::string dir = real_data() + "/" + set.folder + "/";
    std::string old_list, diff, expected;
    if (!read_file(dir + set.old_list, &old_list)) GTEST_SKIP() << "no published set at " << dir << "; skipped";
    ASSERT_TRUE(read_file(dir + set.diff, &diff));
    ASSERT_TRUE(read_file(dir + "expected/" + set.expected, &expected));
    TestChain chain;
    ASSERT_TRUE(build_chain({{set.old_list, old_list}, {set.diff, diff}}, &chain));
    std::string produced = pull_all_spans(&chain) + "\x1A";
    close_chain(&chain);
    EXPECT_EQ(produced, expected) << set.folder;
    EXPECT_EQ(verdict_of_list(produced), 0) << set.folder;
  }
}

}  // namespace
