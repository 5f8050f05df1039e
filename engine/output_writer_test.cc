#include "engine/output_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "diag/abort.h"
#include "engine/checksum.h"
#include "engine/engine_test_util.h"
#include "engine/list_source.h"
#include "tests/support/scratch_dir.h"

namespace {

using OutputWriterTest = ScratchDir;

constexpr char kListName[] = "NEW";

FILE* open_new_list() {
  FILE* stream = fopen(kListName, "wb");
  if (stream != nullptr) setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

// An old list of |count| lines of many lengths, and a difference file that
// copies, drops and adds runs all through it, so that every reader of the
// chain refills many times while spans into its buffer wait to be written.
std::vector<TestFile> churned_chain(size_t count) {
  std::string old_list = "Header of the old list\r\n";
  for (size_t i = 0; i < count; ++i) {
    old_list += "Node " + std::to_string(i) + "," + std::string(i * 7 % 150, 'x') + "\r\n";
  }
  std::string diff = "Header of the old list\r\n";
  diff += "D1\r\nA1\r\nHeader of the new list 12345\r\n";
  size_t left = count;
  for (size_t step = 0; left > 0; ++step) {
    size_t copy = std::min<size_t>(left, 1 + step * 37 % 400);
    diff += "C" + std::to_string(copy) + "\r\n";
    left -= copy;
    size_t drop = std::min<size_t>(left, step % 3);
    if (drop > 0) diff += "D" + std::to_string(drop) + "\r\n";
    left -= drop;
    size_t add = step % 4;
    diff += "A" + std::to_string(add) + "\r\n";
    for (size_t i = 0; i < add; ++i) diff += "Added " + std::to_string(step) + std::string(step % 90, 'y') + "\r\n";
  }
  return {{"OLD", old_list}, {"DIFF", diff}};
}

TEST_F(OutputWriterTest, ChainWrittenFromTheReadersBuffersEqualsThePulledList) {
  std::vector<TestFile> files = churned_chain(40000);
  TestChain reference;
  ASSERT_TRUE(build_chain(files, &reference));
  std::string expected = pull_all(&reference);
  close_chain(&reference);
  ASSERT_GT(expected.size(), size_t{2} << 20) << "the list must be far larger than the readers' buffers";

  TestChain chain;
  ASSERT_TRUE(build_chain(files, &chain));
  FILE* stream = open_new_list();
  ASSERT_NE(stream, nullptr);
  output_start(stream);
  ASSERT_TRUE(next_line(chain.head));
  size_t first_line = current_line.size;
  output_text(current_line.data, current_line.size);
  // As the run does: the readers checksum the lines in the walk that finds them.
  LineView span;
  while (next_lines(chain.head, static_cast<size_t>(-1), &span, output_body_checksum()) > 0) {
    output_checksummed_body(span.data, span.size);
  }
  uint16_t body_crc = output_checksum();
  output_stop();
  fclose(stream);
  close_chain(&chain);

  EXPECT_TRUE(read_file(kListName) == expected) << "the written list differs from the pulled one";
  EXPECT_EQ(body_crc, crc_block(expected.data() + first_line, expected.size() - first_line, 0));
}

TEST_F(OutputWriterTest, TextsAreWrittenInOrderAndLeftOutOfTheChecksum) {
  // More pieces than one gathering write takes, none next to another in
  // memory, in a table that does not move.
  constexpr size_t kPieces = 5000;
  std::vector<std::string> pieces;
  for (size_t i = 0; i < kPieces; ++i) pieces.push_back(std::to_string(i) + std::string(i % 23, 'b') + "\r\n");
  FILE* stream = open_new_list();
  ASSERT_NE(stream, nullptr);
  output_start(stream);
  std::string expected, body;
  uint16_t taken_in_the_middle = 0;
  for (size_t i = 0; i < kPieces; ++i) {
    bool is_body = i % 5 != 0;
    if (is_body) {
      output_body(pieces[i].data(), pieces[i].size());
      body += pieces[i];
    } else {
      output_text(pieces[i].data(), pieces[i].size());
    }
    expected += pieces[i];
    if (i == kPieces / 2) {
      taken_in_the_middle = output_checksum();
      EXPECT_EQ(taken_in_the_middle, crc_block(body.data(), body.size(), 0));
    }
  }
  EXPECT_EQ(output_checksum(), crc_block(body.data(), body.size(), 0));
  output_stop();
  // After the stop nothing more reaches the stream.
  output_text("late", 4);
  output_flush();
  fclose(stream);
  EXPECT_TRUE(read_file(kListName) == expected);
}

// A reader about to reuse part of its buffer releases it; the bytes waiting
// there must reach the list as they were handed over, whether the writer
// copies them aside (few) or writes them at once (many).
TEST_F(OutputWriterTest, ReleasedBytesReachTheListAsHandedOver) {
  struct Case {
    size_t buffer_size;    // two buffers of this size, end to end in memory
    bool written_at_once;  // the release itself writes to the file
  };
  const Case cases[] = {{64, false}, {4096, false}, {1 << 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer_size);
    std::string memory(2 * c.buffer_size, '\0');
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<char>('a' + i % 26);
    char* first = &memory[0];
    char* second = first + c.buffer_size;
    const std::string expected = "First line\r\n" + memory + memory.substr(0, 10);
    FILE* stream = open_new_list();
    ASSERT_NE(stream, nullptr);
    output_start(stream);
    output_text("First line\r\n", 12);
    // Two spans that join into one across the two buffers, then one more.
    output_body(first, c.buffer_size);
    output_body(second, c.buffer_size);
    output_body(first, 10);
    output_release(second, second + c.buffer_size);
    EXPECT_EQ(read_file(kListName).size(), c.written_at_once ? expected.size() : 0);
    // The second buffer is refilled; then the first.
    std::fill(second, second + c.buffer_size, '#');
    output_release(first, first + c.buffer_size);
    std::fill(first, first + c.buffer_size, '#');
    output_stop();
    fclose(stream);
    EXPECT_TRUE(read_file(kListName) == expected);
  }
}

TEST_F(OutputWriterTest, AnAbortedRunLeavesWhatWasHandedOver) {
  static const char kBody[] = "Node 1\r\nNode 2\r\n";
  // Where death tests run in a process started afresh (Windows), that
  // process has a scratch directory of its own: the list goes to a name
  // both processes agree on.
  const std::string list = testing::TempDir() + "tolvane_aborted_run_list";
  remove(list.c_str());
  EXPECT_EXIT(
      {
        FILE* stream = fopen(list.c_str(), "wb");
        setvbuf(stream, nullptr, _IONBF, 0);
        output_start(stream);
        output_text("First line\r\n", 12);
        output_body(kBody, sizeof kBody - 1);
        abort_run(kFatal, "Premature EOF on %s\n", "DIFF");
      },
      testing::ExitedWithCode(kFatal), testing::Eq("ABORT -- Premature EOF on DIFF\n\n"));
  EXPECT_EQ(read_file(list), std::string("First line\r\n") + kBody);
  remove(list.c_str());
}

// Writes to a stream opened for reading, which refuses every write, in a
// child that must end through the abort.
void fail_a_write() {
  FILE* stream = fopen(kListName, "rb");
  setvbuf(stream, nullptr, _IONBF, 0);
  output_start(stream);
  output_name(kListName);
  output_body("Node 1\r\n", 8);
  output_flush();
  exit(0);
}

TEST_F(OutputWriterTest, AFailedWriteEndsTheRun) {
  write_file(kListName, "");
  // The reason line names the file and gives the system's reason; then the
  // abort. (Death tests match a text anywhere in standard error.)
  EXPECT_EXIT(fail_a_write(), testing::ExitedWithCode(kFatal), "^tolvane: cannot write NEW: ");
  EXPECT_EXIT(fail_a_write(), testing::ExitedWithCode(kFatal), "ABORT -- Unable to write new node list");
}

}  // namespace
