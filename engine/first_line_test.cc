#include "engine/first_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/list_source.h"

namespace {

std::string lines(std::initializer_list<std::string> texts) {
  std::string out;
  for (const std::string& text : texts) out += text + "\r\n";
  return out;
}

const std::string kOld = lines({"L1", "L2", "L3", "L4"});

// Reads the start of |diff| from a stream of its own, as the run does.
DifferenceStart start_of(const std::string& diff) {
  DifferenceStart start;
  FILE* stream = tmpfile();
  EXPECT_NE(stream, nullptr);
  fwrite(diff.data(), 1, diff.size(), stream);
  rewind(stream);
  read_difference_start(stream, "DIFF", &start);
  fclose(stream);
  return start;
}

std::string text_of(const FirstLine& line) { return std::string(line.text, line.size); }

struct WorkOutCase {
  const char* what;
  std::string diff;
  FirstLineFrom from;
  std::string first;  // the first line of the new list, when known
  bool follows;       // the header is the old list's first line
  std::string old = kOld;
};

TEST(FirstLineWorkOut, LeadingCommandsTellTheFirstLine) {
  const std::string long_line(300, 'M');
  const std::string long_header(130, 'H');  // with CR LF one byte over the header copy
  const WorkOutCase cases[] = {
      {"drop then add", lines({"L1", "D1", "A1", "M1", "C3"}), kFirstLineAdded, "M1\r\n", true},
      {"counts of zero and no number first", lines({"L1", "A0", "C", "D+0", "D 1", "A1", "M1", "C3"}),
       kFirstLineAdded, "M1\r\n", true},
      {"two dropped, then an add", lines({"L1", "D2", "A1", "M1", "C2"}), kFirstLineAdded, "M1\r\n", true},
      {"add before any drop", lines({"L1", "A1", "M1", "D1", "C3"}), kFirstLineAdded, "M1\r\n", true},
      {"copy before any drop keeps the old first line", lines({"L1", "C1", "D1", "A1", "M2", "C2"}),
       kFirstLineCopied, "L1\r\n", true},
      {"drop then copy needs a line inside the list", lines({"L1", "D1", "C3"}), kFirstLineUnknown, "", true},
      {"header of another list", lines({"X1", "D1", "A1", "M1", "C3"}), kFirstLineAdded, "M1\r\n", false},
      {"header without its line end", "L1", kFirstLineUnknown, "", false},
      {"header only", lines({"L1"}), kFirstLineUnknown, "", true},
      {"end mark before any line", lines({"L1", "D1", "\x1a"}), kFirstLineUnknown, "", true},
      {"command error", lines({"L1", "d1", "A1", "M1"}), kFirstLineUnknown, "", true},
      {"empty command line", lines({"L1", "", "A1", "M1"}), kFirstLineUnknown, "", true},
      {"file ends inside the first add", lines({"L1", "D1", "A1"}), kFirstLineUnknown, "", true},
      {"an added line is cut at a zero byte", lines({"L1", "D1", "A1", std::string("M\0X", 3), "C3"}),
       kFirstLineAdded, "M", true},
      {"a long added line gives its first piece", lines({"L1", "D1", "A2", long_line, "C3"}), kFirstLineAdded,
       long_line.substr(0, kLineLimit), true},
      // The copy takes 131 bytes; the header's line feed is then read as a
      // command line.
      {"a header longer than the copy never follows", lines({long_header, "D1", "A1", "M1", "C3"}),
       kFirstLineUnknown, "", false, lines({long_header, "L2", "L3", "L4"})},
  };
  for (const WorkOutCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestChain chain;
    ASSERT_TRUE(build_chain({{"OLD", c.old}, {"DIFF", c.diff}}, &chain));
    FirstLine below = first_line_of_old_list(chain.head->next);
    DifferenceStart start = start_of(c.diff);
    EXPECT_EQ(start.from, c.from);
    EXPECT_EQ(follows(start, below), c.follows);
    FirstLine first = first_line_after(start, below);
    EXPECT_EQ(first.known, c.from != kFirstLineUnknown);
    if (first.known) {
      EXPECT_EQ(text_of(first), c.first);
    }
    if (first.known && c.follows) {
      // The engine delivers the same line, and the old list's first line was
      // left for it to read.
      ASSERT_TRUE(next_line(chain.head));
      EXPECT_EQ(std::string(current_line.data, current_line.size), c.first);
    }
    close_chain(&chain);
  }
}

TEST(FirstLineWorkOut, OldListLineIsLeftForThePull) {
  TestChain chain;
  ASSERT_TRUE(build_chain({{"OLD", kOld}}, &chain));
  FirstLine first = first_line_of_old_list(chain.head);
  ASSERT_TRUE(first.known);
  EXPECT_EQ(text_of(first), "L1\r\n");
  EXPECT_EQ(pull_all(&chain), kOld);
  close_chain(&chain);

  ASSERT_TRUE(build_chain({{"OLD", ""}}, &chain));
  EXPECT_FALSE(first_line_of_old_list(chain.head).known);
  close_chain(&chain);
}

TEST(FirstLineWorkOut, StackedFilesFollowTheLineBelowThem) {
  const std::string lower = lines({"L1", "D1", "A1", "M1", "C3"});
  const std::string copies = lines({"M1", "C4"});
  const std::string upper = lines({"M1", "D1", "A1", "N1", "C3"});
  const std::string stale = lines({"L1", "D1", "A1", "N1", "C3"});
  FirstLine old_first{true, 4, "L1\r\n"};
  FirstLine lower_first = first_line_after(start_of(lower), old_first);
  EXPECT_TRUE(follows(start_of(upper), lower_first));
  EXPECT_FALSE(follows(start_of(stale), lower_first));
  // A file that copies its first line hands on the line below it.
  FirstLine through = first_line_after(start_of(copies), lower_first);
  EXPECT_TRUE(follows(start_of(upper), through));
  // Nothing follows a line that cannot be told.
  EXPECT_FALSE(follows(start_of(upper), FirstLine{}));
  EXPECT_FALSE(first_line_after(start_of(copies), FirstLine{}).known);
}

}  // namespace
