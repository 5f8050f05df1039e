/*
 * Death tests for abort_run. Each test runs the call in a child process and checks its exit code
 * and its exact standard error. The checks cover the empty line that a message's own line feed
 * leaves after the report, a message as long as the longest expected one arriving uncut, and a
 * fully buffered file still reaching the disk when the run ends.
 */
#include "diag/abort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(AbortDeathTest, FramesTheMessageAndEndsWithTheCode) {
  EXPECT_EXIT(abort_run(kNothingToDo, "No valid edit file found\n"), testing::ExitedWithCode(2),
              testing::Eq(std::string("ABORT -- No valid edit file found\n\n")));
  EXPECT_EXIT(abort_run(kFatal, "Premature EOF on %s\n", "C:\\NET\\NODEDIFF.008"), testing::ExitedWithCode(3),
              testing::Eq(std::string("ABORT -- Premature EOF on C:\\NET\\NODEDIFF.008\n\n")));
}

TEST(AbortDeathTest, LongMessagesAreNeverCut) {
  // A command line of 255 bytes, the longest allowed, framed by the message text and a long path,
  // must come out whole.
  std::string command(255, 'q');
  std::string path = "C:\\" + std::string(56, 'D') + "\\N.008";
  std::string want = "ABORT -- Edit command error \"" + command + "\" in " + path + "\n\n";
  EXPECT_EXIT(abort_run(kFatal, "Edit command error \"%s\" in %s\n", command.c_str(), path.c_str()),
              testing::ExitedWithCode(3), testing::Eq(want));
}

TEST(AbortDeathTest, EndFlushesFilesBeingWritten) {
  // A fixed name in the current directory: where the dying process runs this
  // test again from its start (Windows), it must write the same file.
  const char* path = "tolvane-abort-flush.tmp";
  // Removes any file left by an earlier run, so the read below sees only what this child wrote.
  std::remove(path);
  // The 64 KiB full buffer keeps the short line in memory, so it reaches the file only if
  // end_process flushes open streams.
  EXPECT_EXIT(
      {
        FILE* file = fopen(path, "wb");
        setvbuf(file, nullptr, _IOFBF, 65536);
        fputs("line one\r\n", file);
        abort_run(kFatal, "Premature EOF on %s\n", "X");
      },
      testing::ExitedWithCode(3), "");
  FILE* file = fopen(path, "rb");
  ASSERT_NE(file, nullptr);
  char text[32] = {};
  size_t got = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  std::remove(path);
  // The file is read in binary mode, so the "\r\n" must come back byte for byte.
  EXPECT_EQ(std::string(text, got), "line one\r\n");
}

}  // namespace
