/*
 * Runs generate_sample in a fresh temporary directory per test and checks its files with helpers
 * of its own. These are a CR LF line splitter, a bit-by-bit CRC-16/XMODEM, and an applier of
 * difference commands that rebuilds the new list and records what was deleted and added. The tests
 * chain the old list through each difference file to the expected list. They also check file names
 * built from Friday day numbers, size, sameness by seed, weekly churn bounds, the split of long
 * copies, the longest first line, refused settings and accepted edge values.
 */
#include "sample/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets an empty directory of its own, removed afterwards.
class SampleGenerate : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The clock keeps two builds running the same test apart.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // The test's name and the steady clock's count make up the directory name, and any leftover of
    // that name is removed first.
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("tolvane_sample_") + info->name() + "_" + std::to_string(now));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  SampleSettings settings_in(const std::string& sub, const char* friday) {
    SampleSettings settings;
    settings.out_dir = (dir_ / sub).string();
    settings.friday = date_of(friday);
    return settings;
  }

  // Reads fixed offsets, so |text| must be exactly YYYY-MM-DD.
  static SampleDate date_of(const char* text) {
    return SampleDate{std::stoi(std::string(text, 4)), std::stoi(std::string(text + 5, 2)),
                      std::stoi(std::string(text + 8, 2))};
  }

  fs::path dir_;
};

std::string read_bytes(const fs::path& path) {
  // Binary mode keeps each CR LF exactly as it is in the file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below |dir|, as paths relative to it.
std::set<std::string> files_below(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // generic_string uses forward slashes, so the names compare the same on every platform.
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), dir).generic_string());
  }
  return names;
}

// The lines of |bytes|, each with its CR LF; bytes after the last line feed
// are one more line.
std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Only CR LF ends a line, so a lone line feed stays inside one; in a published list the final
  // byte 26 becomes the extra last line.
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end + 2 - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// CRC-16/XMODEM, bit by bit.
uint16_t xmodem(const std::string& bytes) {
  uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    // The byte enters the top eight bits; each bit then shifts out, and when the top bit was set
    // the shifted value is XORed with 0x1021.
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

// The first line's number must be the CRC of every later line.
void expect_checksum_good(const std::vector<std::string>& lines, const std::string& what) {
  ASSERT_FALSE(lines.empty()) << what;
  const std::string& first = lines[0];
  // The number follows the last space; stoul stops at the CR, so ": 12345\r\n" reads as 12345.
  const size_t space = first.rfind(' ');
  ASSERT_NE(space, std::string::npos) << what;
  std::string body;
  // Every later line with its CR LF; callers pass lists from which the byte 26 is already gone.
  for (size_t i = 1; i < lines.size(); ++i) body += lines[i];
  EXPECT_EQ(std::stoul(first.substr(space + 1)), xmodem(body)) << what;
}

// What a difference file did to the list below it.
struct Applied {
  std::vector<std::string> lines;    // the new list
  std::vector<std::string> deleted;  // lines dropped by "D", the first line included
  std::vector<std::string> added;    // lines added by "A", the new first line included
  size_t node_runs;                  // "D" and "A" commands below the comment block
};

// Applies |diff| to |below| (whole lines; a last line without CR LF, the
// byte 26, is outside the commands). Every line up to the last CR LF line
// must be covered by the commands.
bool apply_diff(const std::vector<std::string>& below, const std::string& diff, Applied* out,
                std::string* why) {
  if (diff.size() < 2 || diff.compare(diff.size() - 2, 2, "\r\n") != 0 ||
      diff.find('\x1a') != std::string::npos) {
    *why = "the file must end with CR LF and hold no byte 26";
    return false;
  }
  const std::vector<std::string> lines = split_lines(diff);
  // Every difference file starts with the old first line as its header, then D1 drops that line
  // and A1 adds the new one from the fourth line; the command loop starts at D1, so the header
  // itself is never applied.
  if (lines.size() < 4 || below.empty() || lines[0] != below[0] || lines[1] != "D1\r\n" ||
      lines[2] != "A1\r\n") {
    *why = "the header must match the first line of the list below, then D1 and A1";
    return false;
  }
  size_t covered = below.size();
  if (below.back().size() < 2 || below.back().compare(below.back().size() - 2, 2, "\r\n") != 0) {
    --covered;
  }
  size_t position = 0;
  *out = Applied{};
  for (size_t i = 1; i < lines.size();) {
    const std::string& command = lines[i++];
    if (command.size() < 3) {
      *why = "empty command line";
      return false;
    }
    // The count lies between the letter and the CR LF: "C65535\r\n" gives "65535". The length is
    // checked before stoul, so a long run of digits cannot overflow it.
    const std::string digits = command.substr(1, command.size() - 3);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits.size() > 5 || std::stoul(digits) == 0 || std::stoul(digits) > 65535) {
      *why = "bad count in " + command;
      return false;
    }
    const size_t count = std::stoul(digits);
    // A command counts as a node run only once the last line consumed from below is not a comment;
    // the first line of these lists starts with ";", so the header's D1 and A1 do not count.
    const bool in_nodes = position > 0 && below[position - 1][0] != ';';
    if (command[0] == 'A') {
      if (i + count > lines.size()) {
        *why = "the file ends inside " + command;
        return false;
      }
      out->lines.insert(out->lines.end(), lines.begin() + i, lines.begin() + i + count);
      out->added.insert(out->added.end(), lines.begin() + i, lines.begin() + i + count);
      i += count;
    } else if (command[0] == 'C' || command[0] == 'D') {
      if (position + count > covered) {
        *why = command + " runs past the end of the list below";
        return false;
      }
      // C lines go into the new list, D lines only into the record of deletions.
      auto& to = command[0] == 'C' ? out->lines : out->deleted;
      to.insert(to.end(), below.begin() + position, below.begin() + position + count);
      position += count;
    } else {
      *why = "bad command " + command;
      return false;
    }
    // Counts each D or A but not C, so a change made as D then A counts twice.
    out->node_runs += command[0] != 'C' && in_nodes;
  }
  // Every covered line must be consumed, by copy or deletion, exactly once.
  if (position != covered) {
    *why = "the commands cover " + std::to_string(position) + " of " + std::to_string(covered) +
           " lines";
    return false;
  }
  return true;
}

// Lines end with CR LF, are shorter than 255 bytes and hold no zero byte
// and no byte 26; node lines are 40 to 160 bytes of the usual fields.
void expect_lines_well_formed(const std::vector<std::string>& lines, const std::string& what) {
  // The empty keyword is the plain node line, which begins with a comma.
  static const std::set<std::string> kKeywords = {"",    "Pvt",  "Hold",   "Down",
                                                  "Hub", "Host", "Region", "Zone"};
  size_t nodes = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE(what + " line " + std::to_string(i + 1) + ": " + line);
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.compare(line.size() - 2, 2, "\r\n"), 0);
    EXPECT_LT(line.size(), 255u);
    EXPECT_EQ(line.find('\0'), std::string::npos);
    EXPECT_EQ(line.find('\x1a'), std::string::npos);
    // The first line and comment lines get only the line checks above.
    if (i == 0 || line[0] == ';') continue;
    ++nodes;
    EXPECT_GE(line.size(), 40u);
    EXPECT_LE(line.size(), 160u);
    const size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos);
    EXPECT_EQ(kKeywords.count(line.substr(0, comma)), 1u);
    // Six commas give at least seven fields, and the field after the keyword must start with a
    // digit.
    EXPECT_GE(std::count(line.begin(), line.end(), ','), 6);
    EXPECT_TRUE(line[comma + 1] >= '0' && line[comma + 1] <= '9');
    if (line.rfind("Pvt,", 0) == 0) {
      EXPECT_NE(line.find(",-Unpublished-,"), std::string::npos) << "a private node has no phone";
    }
  }
  EXPECT_GT(nodes, 0u) << what;
}

// Reads a published list: its lines, then exactly one byte 26.
std::vector<std::string> read_list(const fs::path& path) {
  std::vector<std::string> lines = split_lines(read_bytes(path));
  EXPECT_FALSE(lines.empty()) << path;
  if (lines.empty()) return lines;
  // split_lines leaves the byte 26 after the last CR LF as a line of its own, so that line must be
  // exactly that one byte.
  EXPECT_EQ(lines.back(), "\x1a") << path;
  lines.pop_back();
  return lines;
}

TEST_F(SampleGenerate, DifferenceFilesTurnTheOldListIntoTheExpectedOne) {
  SampleSettings settings = settings_in("set", "2026-12-11");
  settings.weeks = 3;
  settings.size = 40000;
  settings.churn_min = 3;
  settings.churn_max = 8;
  settings.seed = 42;
  std::string error;
  ASSERT_TRUE(generate_sample(settings, &error)) << error;

  const fs::path out = settings.out_dir;
  // 2026-12-11 is day 345; the three Fridays before it are days 338, 331 and 324, the last of
  // which names the old list.
  EXPECT_EQ(files_below(out), (std::set<std::string>{"NODELIST.324", "NODEDIFF.331", "NODEDIFF.338",
                                                     "NODEDIFF.345", "expected/NODELIST.345"}));
  std::vector<std::string> list = read_list(out / "NODELIST.324");
  expect_checksum_good(list, "old list");
  expect_lines_well_formed(list, "old list");
  for (const char* day : {"331", "338", "345"}) {
    SCOPED_TRACE(std::string("NODEDIFF.") + day);
    Applied applied;
    ASSERT_TRUE(apply_diff(list, read_bytes(out / (std::string("NODEDIFF.") + day)), &applied, &error))
        << error;
    // Each new first line names the day of the difference file that made it.
    EXPECT_NE(applied.lines[0].find(std::string("-- Day number ") + day + " : "), std::string::npos)
        << applied.lines[0];
    // The first added line is the new first line, so the search starts after it.
    EXPECT_TRUE(std::any_of(applied.added.begin() + 1, applied.added.end(),
                            [](const std::string& line) { return line.rfind(";S ", 0) == 0; }))
        << "this week's notes";
    expect_checksum_good(applied.lines, "new list");
    expect_lines_well_formed(applied.lines, "new list");
    list = applied.lines;
  }
  std::string expected;
  for (const std::string& line : list) expected += line;
  // Chaining the three files must give the expected list byte for byte, followed by its byte 26.
  EXPECT_EQ(read_bytes(out / "expected" / "NODELIST.345"), expected + '\x1a');
}

TEST_F(SampleGenerate, NamesFilesByTheDaysOfTheFridays) {
  struct Case {
    const char* friday;
    int weeks;
    const char* list_stem;
    const char* diff_stem;
    const char* expected_dir;  // below the test directory; "" for the default
    std::set<std::string> files;
    const char* first_line;
  };
  // Day numbers run across year ends and leap years: 2027-01-08 two weeks back is 2026-12-25, day
  // 359; in 2024 the Friday 1 March is day 61; 2021-01-01 six weeks back is 2020-11-20, day 325 of
  // a leap year.
  const Case cases[] = {
      {"2027-01-08", 2, "NODELIST", "NODEDIFF", "",
       {"out/NODELIST.359", "out/NODEDIFF.001", "out/NODEDIFF.008", "out/expected/NODELIST.008"},
       ";A Sample Network Nodelist for Friday, January 8, 2027 -- Day number 008 : "},
      {"2024-03-01", 1, "nodelist", "Diff", "exp",
       {"out/nodelist.054", "out/Diff.061", "exp/nodelist.061"},
       ";A Sample Network Nodelist for Friday, March 1, 2024 -- Day number 061 : "},
      {"2021-01-01", 6, "NL", "ND", "",
       {"out/NL.325", "out/ND.332", "out/ND.339", "out/ND.346", "out/ND.353", "out/ND.360",
        "out/ND.001", "out/expected/NL.001"},
       ";A Sample Network Nodelist for Friday, January 1, 2021 -- Day number 001 : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.friday);
    fs::remove_all(dir_);
    SampleSettings settings = settings_in("out", c.friday);
    settings.weeks = c.weeks;
    settings.size = 3000;
    settings.list_stem = c.list_stem;
    settings.diff_stem = c.diff_stem;
    if (*c.expected_dir != 0) settings.expected_dir = (dir_ / c.expected_dir).string();
    std::string error;
    ASSERT_TRUE(generate_sample(settings, &error)) << error;
    EXPECT_EQ(files_below(dir_), c.files);
    for (const std::string& file : c.files) {
      // Only the expected lists are opened; "exp" matches both the default "expected" directory
      // and "exp".
      if (file.find("exp") == std::string::npos) continue;
      std::vector<std::string> lines = read_list(dir_ / file);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0].rfind(c.first_line, 0), 0u) << lines[0];
      // There are seven more bytes: the five-digit checksum and CR LF.
      EXPECT_EQ(lines[0].size(), std::string(c.first_line).size() + 7) << "five digits and CR LF";
      const std::string copyright = std::string("-") + std::string(c.friday, 4) + ", Sample Network, ";
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&copyright](const std::string& line) {
        return line.rfind(";A Copyright ", 0) == 0 && line.find(copyright) != std::string::npos;
      })) << "the copyright runs to this year";
    }
  }
}

TEST_F(SampleGenerate, SizeIsMetAndLinesKeepTheirLimits) {
  SampleSettings settings = settings_in("big", "2026-12-11");
  settings.size = 1000000;
  settings.weeks = 2;
  std::string error;
  ASSERT_TRUE(generate_sample(settings, &error)) << error;
  const fs::path old_list = fs::path(settings.out_dir) / "NODELIST.331";
  // The size is approximate: within 10 percent of the million bytes asked for.
  EXPECT_NEAR(static_cast<double>(fs::file_size(old_list)), 1000000.0, 100000.0);
  std::vector<std::string> lines = read_list(old_list);
  expect_lines_well_formed(lines, "1 MB list");
  expect_checksum_good(lines, "1 MB list");
  EXPECT_GT(lines.size(), 5000u);
}

TEST_F(SampleGenerate, SameSeedSameFilesOtherSeedOtherFiles) {
  std::vector<std::string> contents[3];
  // Runs 0 and 1 share a seed and must match in every file; run 2 only needs a different old list.
  const uint64_t seeds[3] = {7, 7, 8};
  for (int run = 0; run < 3; ++run) {
    SampleSettings settings = settings_in("run" + std::to_string(run), "2026-05-15");
    settings.weeks = 2;
    settings.size = 20000;
    settings.seed = seeds[run];
    std::string error;
    ASSERT_TRUE(generate_sample(settings, &error)) << error;
    // 2026-05-15 is day 135; two weeks back, 2026-05-01, is day 121.
    for (const char* name : {"NODELIST.121", "NODEDIFF.128", "NODEDIFF.135", "expected/NODELIST.135"}) {
      contents[run].push_back(read_bytes(fs::path(settings.out_dir) / name));
    }
  }
  EXPECT_EQ(contents[0], contents[1]);
  EXPECT_NE(contents[0][0], contents[2][0]);
}

// A change counts once but is a "D" and an "A", so the lines deleted (d)
// and added (a) below the comments bound the week's churn c:
// max(d, a) <= c <= d + a.
TEST_F(SampleGenerate, ChurnFollowsTheShareAsked) {
  const int shares[] = {0, 4, 10, 30};
  for (int share : shares) {
    SCOPED_TRACE(share);
    fs::remove_all(dir_);
    SampleSettings settings = settings_in("churn", "2026-12-11");
    settings.size = 200000;
    settings.churn_min = share;
    settings.churn_max = share;
    std::string error;
    ASSERT_TRUE(generate_sample(settings, &error)) << error;
    const std::vector<std::string> list = read_list(fs::path(settings.out_dir) / "NODELIST.338");
    Applied applied;
    ASSERT_TRUE(apply_diff(list, read_bytes(fs::path(settings.out_dir) / "NODEDIFF.345"), &applied,
                           &error))
        << error;
    auto is_node = [](const std::string& line) { return line[0] != ';'; };
    const size_t nodes = static_cast<size_t>(std::count_if(list.begin(), list.end(), is_node));
    // The expected churn rounds down: 2000 node lines at 4 percent would give 80.
    const size_t churn = nodes * static_cast<size_t>(share) / 100;
    const size_t d = static_cast<size_t>(std::count_if(applied.deleted.begin(), applied.deleted.end(), is_node));
    const size_t a = static_cast<size_t>(std::count_if(applied.added.begin(), applied.added.end(), is_node));
    EXPECT_LE(std::max(d, a), churn);
    EXPECT_GE(d + a, churn);
    // At 30 percent all three kinds of change must appear, so neither count alone reaches the
    // churn and their sum exceeds it.
    if (share >= 30) {
      EXPECT_LT(d, churn) << "some lines are added";
      EXPECT_LT(a, churn) << "some lines are deleted";
      EXPECT_GT(d + a, churn) << "some lines are changed";
    }
    if (share >= 4) {
      // At 0 percent no D or A may follow a node line.
      EXPECT_GE(applied.node_runs, 10u) << "changes at many places";
    } else {
      EXPECT_EQ(applied.node_runs, 0u);
    }
  }
}

TEST_F(SampleGenerate, SplitsCopiesLongerThanACount) {
  SampleSettings settings = settings_in("long_copy", "2026-12-11");
  // With churn 0 the difference file is mostly copies; more than 65635 lines force a copy run
  // longer than one count, which must appear as C65535, the largest count.
  settings.size = 7000000;
  settings.churn_min = 0;
  settings.churn_max = 0;
  std::string error;
  ASSERT_TRUE(generate_sample(settings, &error)) << error;
  const std::vector<std::string> list = read_list(fs::path(settings.out_dir) / "NODELIST.338");
  ASSERT_GT(list.size(), 65535u + 100u);
  const std::string diff = read_bytes(fs::path(settings.out_dir) / "NODEDIFF.345");
  EXPECT_NE(diff.find("\r\nC65535\r\n"), std::string::npos);
  Applied applied;
  ASSERT_TRUE(apply_diff(list, diff, &applied, &error)) << error;
  std::string expected;
  for (const std::string& line : applied.lines) expected += line;
  EXPECT_EQ(read_bytes(fs::path(settings.out_dir) / "expected" / "NODELIST.345"), expected + '\x1a');
}

TEST_F(SampleGenerate, LongestFirstLineFitsTheHeaderOfADifferenceFile) {
  SampleSettings settings = settings_in("long", "2026-09-25");
  // The longest network text accepted must still give a first line within the 131 bytes of a
  // difference file's header.
  settings.network = std::string(kNetworkTextMax, 'N');
  std::string error;
  ASSERT_TRUE(generate_sample(settings, &error)) << error;
  const std::vector<std::string> lines =
      read_list(fs::path(settings.out_dir) / "expected" / "NODELIST.268");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("September 25, 2026"), std::string::npos);
  EXPECT_LE(lines[0].size(), 131u);
}

TEST_F(SampleGenerate, RefusesBadSettingsAndWritesNothing) {
  const SampleSettings base = settings_in("refused", "2026-12-11");
  std::vector<std::pair<std::string, SampleSettings>> cases;
  // Each case is a copy of the base with one field spoiled; the lambda returns the stored copy for
  // that change.
  auto refused = [&cases, &base](const char* what) -> SampleSettings& {
    cases.emplace_back(what, base);
    return cases.back().second;
  };
  refused("no directory").out_dir.clear();
  refused("a Thursday").friday = SampleDate{2026, 12, 10};
  refused("a Saturday").friday = SampleDate{2026, 12, 12};
  refused("29 February of a common year").friday = SampleDate{2026, 2, 29};
  refused("month 13").friday = SampleDate{2026, 13, 4};
  refused("day 0").friday = SampleDate{2026, 12, 0};
  refused("0 weeks").weeks = 0;
  refused("7 weeks").weeks = 7;
  refused("size 0").size = 0;
  refused("size too big").size = kSampleSizeMax + 1;
  refused("churn upside down").churn_min = 6;
  refused("churn over 100").churn_max = 101;
  refused("churn below 0").churn_min = -1;
  refused("empty stem").diff_stem.clear();
  refused("stem with a period").list_stem = "NODE.LST";
  refused("stem with a slash").list_stem = "a/b";
  refused("network too long").network = std::string(kNetworkTextMax + 1, 'N');
  refused("network with a tab").network = "Sample\tNet";
  for (const auto& [what, settings] : cases) {
    SCOPED_TRACE(what);
    std::string error;
    EXPECT_FALSE(generate_sample(settings, &error));
    EXPECT_FALSE(error.empty());
    // Refused settings must stop before any directory is created.
    EXPECT_FALSE(fs::exists(dir_ / "refused"));
  }
}

TEST_F(SampleGenerate, AcceptsTheEdgesOfEachSetting) {
  SampleSettings settings = settings_in("edges", "2026-12-11");
  // Six weeks, a size of 1, churn from 0 to 100 and an empty network text are each at the edge of
  // what is accepted; 2026-12-11 six weeks back is 2026-10-30, day 303.
  settings.weeks = 6;
  settings.size = 1;
  settings.churn_min = 0;
  settings.churn_max = 100;
  settings.network = "";
  std::string error;
  ASSERT_TRUE(generate_sample(settings, &error)) << error;
  std::vector<std::string> list = read_list(fs::path(settings.out_dir) / "NODELIST.303");
  for (const char* day : {"310", "317", "324", "331", "338", "345"}) {
    Applied applied;
    ASSERT_TRUE(apply_diff(list, read_bytes(fs::path(settings.out_dir) / (std::string("NODEDIFF.") + day)),
                           &applied, &error))
        << day << ": " << error;
    expect_checksum_good(applied.lines, day);
    list = applied.lines;
  }
}

}  // namespace
