#include "engine/list_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"

namespace {

// Joins texts into CR LF lines.
std::string lines(std::initializer_list<std::string> texts) {
  std::string out;
  for (const std::string& text : texts) out += text + "\r\n";
  return out;
}

const std::string kOld = lines({"L1", "L2", "L3", "L4", "L5"});

// Builds a chain from |files|, pulls all of it and checks that pulling in
// spans gives the same bytes as pulling line by line.
std::string apply(const std::vector<TestFile>& files) {
  TestChain by_line, by_span;
  EXPECT_TRUE(build_chain(files, &by_line));
  EXPECT_TRUE(build_chain(files, &by_span));
  std::string out = pull_all(&by_line);
  EXPECT_EQ(out, pull_all_spans(&by_span));
  close_chain(&by_line);
  close_chain(&by_span);
  return out;
}

// The stderr text of an abort with |message|.
std::string aborted(const std::string& message) { return "ABORT -- " + message + "\n"; }

// The reason line that goes before an abort with |message| that names a
// file cut short or damaged; empty for any other message.
std::string reason_before(const std::string& message) {
  const std::string eof = "Premature EOF on ";
  const std::string command = "Edit command error ";
  const std::string in = "\" in ";
  if (message.compare(0, eof.size(), eof) == 0) {
    std::string name = message.substr(eof.size(), message.size() - eof.size() - 1);
    if (name.find("DIFF") != std::string::npos) {
      return "tolvane: " + name + " ends before its edit commands are done: it is cut short or damaged; fetch it again\n";
    }
    return "tolvane: " + name +
           " ends before the edit commands applied to it are done: it is cut short, or the difference files were made "
           "from another list; fetch the network's list again\n";
  }
  if (message.compare(0, command.size(), command) == 0) {
    size_t at = message.rfind(in) + in.size();
    return "tolvane: " + message.substr(at, message.size() - at - 1) +
           " holds a line where an edit command is due that begins with none of A, C and D: it is damaged; fetch it "
           "again\n";
  }
  return "";
}

// Runs |files| through the chain in a child process that must abort with
// |message|, after the reason line |reason| when one is given, else after
// the reason line such a message has.
void expect_abort(const std::vector<TestFile>& files, const std::string& message, const std::string& reason = "") {
  std::string before = reason.empty() ? reason_before(message) : reason;
  EXPECT_EXIT(
      {
        TestChain chain;
        build_chain(files, &chain);
        pull_all(&chain);
        exit(0);
      },
      testing::ExitedWithCode(3), testing::Eq(before + aborted(message)));
}

TEST(EngineTest, WorkedExamplePullByPull) {
  std::string diff = lines({"L1", "D1", "A1", "M1", "C2", "D1", "A2", "X", "Y", "C1"});
  TestChain chain;
  ASSERT_TRUE(build_chain({{"OLD", kOld}, {"DIFF", diff}}, &chain));
  const char* expected[] = {"M1\r\n", "L2\r\n", "L3\r\n", "X\r\n", "Y\r\n", "L5\r\n"};
  for (const char* line : expected) {
    ASSERT_TRUE(next_line(chain.head));
    EXPECT_EQ(std::string(current_line.data, current_line.size), line);
  }
  EXPECT_FALSE(next_line(chain.head));
  EXPECT_EQ(chain.head->header_pending, 0);
  close_chain(&chain);
}

TEST(EngineTest, CountFormsInCommands) {
  struct Case {
    const char* what;
    std::string diff;
    std::string out;
  } cases[] = {
      {"zero and missing counts do nothing", lines({"L1", "D1", "A0", "C", "A1", "N", "D 0", "C+4"}),
       lines({"N", "L2", "L3", "L4", "L5"})},
      {"a word reads as zero", lines({"L1", "D1", "Cabc", "C 4"}), lines({"L2", "L3", "L4", "L5"})},
      {"blanks and a plus sign", lines({"L1", "D 1", "C\t+2", "D  +1", "C1"}), lines({"L2", "L3", "L5"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply({{"OLD", kOld}, {"DIFF", c.diff}}), c.out) << c.what;
  }
}

TEST(EngineDeathTest, MinusOneDropsMoreThanAShortListHolds) {
  expect_abort({{"NODELIST.001", kOld}, {"NODEDIFF.008", lines({"L1", "D-1"})}},
               "Premature EOF on NODELIST.001\n");
}

TEST(EngineTest, MinusOneDropsSixtyFiveThousandLines) {
  std::string old = "H\r\n";
  for (int i = 0; i < 65536; ++i) old += "x\r\n";
  old += "last\r\n";
  EXPECT_EQ(apply({{"OLD", old}, {"DIFF", lines({"H", "D-1", "C3", "A1", "end"})}}), lines({"x", "x", "last", "end"}));
}

TEST(EngineTest, StackedFilesChainTheirHeaders) {
  std::string first = lines({"L1", "D1", "A1", "W1", "C4"});   // L1 -> W1
  std::string second = lines({"W1", "D1", "A1", "W2", "C2", "D1", "A1", "Z", "C1"});
  EXPECT_EQ(apply({{"OLD", kOld}, {"D1", first}, {"D2", second}}), lines({"W2", "L2", "L3", "Z", "L5"}));
}

TEST(EngineDeathTest, UpperHeaderThatIsTheOldFirstLine) {
  std::string first = lines({"L1", "D1", "A1", "W1", "C4"});
  std::string second = lines({"L1", "D1", "A1", "W2", "C4"});
  expect_abort({{"NODELIST.001", kOld}, {"NODEDIFF.008", first}, {"NODEDIFF.015", second}},
               "Either NODEDIFF.008 or NODEDIFF.015 has been corrupted\n",
               "tolvane: NODEDIFF.015 was not made from the list that NODEDIFF.008 makes: NODEDIFF.015 expects "
               "\"L1\\r\\n\", the list that NODEDIFF.008 makes begins \"W1\\r\\n\"\n");
}

TEST(EngineDeathTest, PrematureEofNamesTheRightFile) {
  std::string good1 = lines({"L1", "D1", "A1", "W1", "C4"});
  std::string good2 = lines({"W1", "D1", "A1", "W2", "C4"});
  struct Case {
    const char* what;
    std::string old, diff1, diff2;
    const char* names;
  } cases[] = {
      {"old list too short for a copy", lines({"L1", "L2"}), good1, good2, "A"},
      {"lower file ends inside its add run", kOld, lines({"L1", "D1", "A3", "W1"}), good2, "B"},
      {"upper copy needs more than the lower list has", kOld, lines({"L1", "D1", "A1", "W1", "C1"}), good2, "B"},
      {"upper file of zero bytes", kOld, good1, "", "C"},
      {"lower file of zero bytes", kOld, "", good2, "B"},
      {"upper file with only its header", kOld, good1, lines({"W1"}), "C"},
      {"lower file with only its header and the end mark", kOld, lines({"L1"}) + "\x1A", good2, "B"},
      {"upper drop past the end of the lower list", kOld, good1, lines({"W1", "D9"}), "B"},
  };
  const char* paths[] = {"NODELIST.001", "NODEDIFF.008", "NODEDIFF.015"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string named = paths[c.names[0] - 'A'];
    expect_abort({{paths[0], c.old}, {paths[1], c.diff1}, {paths[2], c.diff2}}, "Premature EOF on " + named + "\n");
  }
}

TEST(EngineTest, LongLinesArriveInPieces) {
  std::string long_line(300, 'x');
  std::string old = lines({"H", long_line, "tail"});
  // The 300-byte line is two lines for the counts: 255 bytes, then 45 and CR LF.
  EXPECT_EQ(apply({{"OLD", old}, {"DIFF", lines({"H", "D1", "C1", "D1", "C1"})}}),
            std::string(255, 'x') + "tail\r\n");
  EXPECT_EQ(apply({{"OLD", old}, {"DIFF", lines({"H", "D1", "C3"})}}), lines({long_line, "tail"}));
  std::string added = lines({"H", "D1", "A2", long_line, "C1"});
  EXPECT_EQ(apply({{"OLD", old}, {"DIFF", added}}), lines({long_line}) + std::string(255, 'x'));
}

TEST(EngineTest, EndOfTextByteInItsThreePlaces) {
  // Where a command is expected it ends the file: the copy after it is not made.
  EXPECT_EQ(apply({{"OLD", kOld}, {"DIFF", lines({"L1", "D1", "C1", "\x1A", "C3"})}}), lines({"L2"}));
  // Inside an add run it is data.
  EXPECT_EQ(apply({{"OLD", kOld}, {"DIFF", lines({"L1", "D1", "A1", "\x1A" "x", "C1"})}}),
            lines({"\x1A" "x", "L2"}));
  // In the old list it is an ordinary line.
  std::string old = lines({"L1", "\x1A", "L3"});
  EXPECT_EQ(apply({{"OLD", old}, {"DIFF", lines({"L1", "D1", "C2"})}}), lines({"\x1A", "L3"}));
}

TEST(EngineDeathTest, CommandErrorsQuoteTheLineAsRead) {
  struct Case {
    std::string diff;
    const char* quoted;
  } cases[] = {
      {lines({"L1", "D1", "c5"}), "c5\r\n"},
      {lines({"L1", "D1", ""}), "\r\n"},
      {lines({"L1", "D1", "X 3 more"}), "X 3 more\r\n"},
      {lines({"L1", "D1"}) + "Q", "Q"},
  };
  for (const Case& c : cases) {
    expect_abort({{"NODELIST.001", kOld}, {"NODEDIFF.008", c.diff}},
                 std::string("Edit command error \"") + c.quoted + "\" in NODEDIFF.008\n");
  }
}

TEST(EngineTest, HeaderOf131BytesIsReadWhole) {
  std::string first = std::string(129, 'h');  // 129 bytes and CR LF make 131
  std::string old = lines({first, "L2"});
  EXPECT_EQ(apply({{"OLD", old}, {"DIFF", lines({first, "D1", "C1"})}}), lines({"L2"}));
}

TEST(EngineDeathTest, HeaderOf132BytesLeavesItsLineFeed) {
  std::string first = std::string(130, 'h');
  expect_abort({{"NODELIST.001", lines({first, "L2"})}, {"NODEDIFF.008", lines({first, "D1", "C1"})}},
               "Edit command error \"\n\" in NODEDIFF.008\n");
}

TEST(EngineTest, ZeroByteEndsALinesText) {
  std::string old = lines({"L1", std::string("ab\0cd", 5), "L3"});
  EXPECT_EQ(apply({{"OLD", old}, {"DIFF", lines({"L1", "D1", "C2"})}}), "ab" + lines({"L3"}));
  // The header is compared only up to the zero byte on both sides.
  std::string old_first = std::string("L1\0junk", 7), diff_header = std::string("L1\0other", 8);
  EXPECT_EQ(apply({{"OLD", lines({old_first, "L2"})}, {"DIFF", lines({diff_header, "D1", "C1"})}}), lines({"L2"}));
}

TEST(EngineTest, LinesLeftBelowAreNotDelivered) {
  EXPECT_EQ(apply({{"OLD", kOld}, {"DIFF", lines({"L1", "D1", "C1"})}}), lines({"L2"}));
}

TEST(EngineTest, LastLineWithoutLineFeedIsALine) {
  EXPECT_EQ(apply({{"OLD", "L1\r\nL2\r\nend"}, {"DIFF", lines({"L1", "D1", "C2"})}}), "L2\r\nend");
}

TEST(EngineTest, HeaderIsComparedOnTheFirstDroppedLine) {
  // Lines added or copied before the first "D" are not held against the
  // header; the first line that a "D" drops is.
  EXPECT_EQ(apply({{"OLD", kOld}, {"DIFF", lines({"L1", "A1", "N", "D1", "C4"})}}),
            lines({"N", "L2", "L3", "L4", "L5"}));
  EXPECT_EQ(apply({{"OLD", kOld}, {"DIFF", lines({"L3", "C2", "D1", "C2"})}}), lines({"L1", "L2", "L4", "L5"}));
}

TEST(EngineDeathTest, FileThatNeverDropsALineIsRefused) {
  struct Case {
    const char* what;
    std::string diff;
    const char* message;
    const char* reason;
  };
  const Case cases[] = {
      {"copies all and ends", lines({"L1", "C3"}), "Premature EOF on NODEDIFF.008\n", ""},
      {"adds and ends", lines({"L1", "A1", "N"}), "Premature EOF on NODEDIFF.008\n", ""},
      {"wrong header, never dropped", lines({"L0", "A1", "N", "C2"}), "Premature EOF on NODEDIFF.008\n", ""},
      {"copied line matches, dropped one does not", lines({"L1", "C1", "D1", "C3"}),
       "Either NODELIST.001 or NODEDIFF.008 has been corrupted\n",
       "tolvane: NODEDIFF.008 was not made from NODELIST.001: NODEDIFF.008 expects \"L1\\r\\n\", NODELIST.001 "
       "begins \"L2\\r\\n\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_abort({{"NODELIST.001", kOld}, {"NODEDIFF.008", c.diff}}, c.message, c.reason);
  }
}

TEST(EngineTest, TopFileIsPulledAgainAfterItsEnd) {
  // After the end mark the file reads on where it stands.
  TestChain chain;
  ASSERT_TRUE(build_chain({{"OLD", kOld}, {"DIFF", lines({"L1", "D1", "\x1A", "C1"})}}, &chain));
  EXPECT_FALSE(next_line(chain.head));
  ASSERT_TRUE(next_line(chain.head));
  EXPECT_EQ(std::string(current_line.data, current_line.size), "L2\r\n");
  EXPECT_FALSE(next_line(chain.head));
  close_chain(&chain);
}

// The lines of |body| as the reader delivers them: up to a line feed or of
// 255 bytes, the last one also without its line feed; each cut at its first
// zero byte.
std::vector<std::string> delivered_lines(const std::string& body) {
  std::vector<std::string> out;
  for (size_t pos = 0; pos < body.size();) {
    size_t feed = body.find('\n', pos);
    size_t length = feed == std::string::npos ? body.size() - pos : feed - pos + 1;
    if (length > kLineLimit) length = kLineLimit;
    std::string line = body.substr(pos, length);
    out.push_back(line.substr(0, line.find('\0')));
    pos += length;
  }
  return out;
}

TEST(EngineTest, ZeroBytesAndPiecesAcrossReadBoundaries) {
  // Over a megabyte of lines of 1 to 400 bytes, some with zero bytes (at the
  // start, inside, just before the line feed), so that lines, pieces and
  // zero bytes meet every read boundary of the old list; all of it is copied.
  uint32_t state = 14;
  auto next = [&state]() { return state = state * 1103515245 + 12345, state >> 16; };
  std::string old = "HEAD\r\n";
  while (old.size() < (1 << 20) + 300 * 1024) {
    std::string line(1 + next() % 400, 'a');
    for (char& byte : line) byte = static_cast<char>('a' + next() % 26);
    if (next() % 7 == 0) line[next() % line.size()] = '\0';
    if (next() % 50 == 0) line[0] = '\0';
    old += line + "\n";
  }
  std::vector<std::string> expected_lines = delivered_lines(old.substr(6));
  std::string diff = "HEAD\r\nD1\r\n", expected;
  for (size_t left = expected_lines.size(); left > 0; left -= std::min<size_t>(left, 60000)) {
    diff += "C" + std::to_string(std::min<size_t>(left, 60000)) + "\r\n";
  }
  for (const std::string& line : expected_lines) expected += line;
  EXPECT_EQ(apply({{"OLD", old}, {"DIFF", diff}}), expected);
}

TEST(EngineTest, LargeListsCrossBufferBoundaries) {
  // Lines of varying length past several buffer fills, copied and added.
  std::string old = "HEAD\r\n", expected, diff = lines({"HEAD", "D1", "A1", "NEW"});
  expected = "NEW\r\n";
  for (int i = 0; i < 40000; ++i) {
    std::string line = std::to_string(i) + std::string(static_cast<size_t>(i % 300), 'a' + i % 26) + "\r\n";
    old += line;
  }
  diff += "C30000\r\nD5000\r\nA2\r\nadded one\r\nadded two\r\nC5000\r\n";
  std::string body = old.substr(6);
  size_t pos = 0;
  auto skip_lines = [&](int count, bool keep) {
    for (int n = 0; n < count; ++n) {
      size_t feed = body.find('\n', pos);
      size_t length = feed - pos + 1;
      if (length > 255) length = 255;  // long lines count as pieces
      if (keep) expected += body.substr(pos, length);
      pos += length;
    }
  };
  skip_lines(30000, true);
  skip_lines(5000, false);
  expected += "added one\r\nadded two\r\n";
  skip_lines(5000, true);
  EXPECT_EQ(apply({{"OLD", old}, {"DIFF", diff}}), expected);
}

}  // namespace
