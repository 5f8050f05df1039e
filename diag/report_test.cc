/*
 * Tests the one-line reports by capturing standard error through googletest's internal capture
 * calls. The tests check the program-name prefix and how set_program_name changes it, and how
 * failure_reason drops null or empty parts with their separators. They also check that control
 * bytes are escaped, with backslashes kept in report lines and doubled only when append_escaped is
 * asked.
 */
#include "diag/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Report, OneLineNamingTheProgram) {
  testing::internal::CaptureStderr();
  report_error("cannot run %s: %s", "arc", "not found in the current directory or along PATH");
  set_program_name("tolvane-archiver");
  report_error("cannot write %s: %s", "TQWDIFF.135", "Permission denied");
  // Restores the default name, so later tests in the same process still see "tolvane".
  set_program_name("tolvane");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tolvane: cannot run arc: not found in the current directory or along PATH\n"
            "tolvane-archiver: cannot write TQWDIFF.135: Permission denied\n");
}

TEST(Report, FailureReasonJoinsWhatNameAndReason) {
  struct Case {
    const char* what;
    const char* name;
    const char* reason;
    const char* expected;
  };
  // A null name drops the name and its space. A null reason drops ": ". Both empty leave only the
  // text of what failed.
  const Case cases[] = {
      {"cannot write", "NODEDIFF.179", "Permission denied", "cannot write NODEDIFF.179: Permission denied"},
      {"cannot run", "unzip (looked for along PATH)", "No such file or directory",
       "cannot run unzip (looked for along PATH): No such file or directory"},
      {"cannot write", nullptr, "No space left on device", "cannot write: No space left on device"},
      {"cannot write", "", "", "cannot write"},
      {"nothing to do", "NODELIST.072", nullptr, "nothing to do NODELIST.072"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_reason(c.what, c.name, c.reason), c.expected) << c.expected;
}

TEST(Report, FailureLineNamesTheProgram) {
  testing::internal::CaptureStderr();
  report_failure("cannot read", "/var/lib/nodelist/NODEDIFF.179", "Permission denied");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tolvane: cannot read /var/lib/nodelist/NODEDIFF.179: Permission denied\n");
}

TEST(Report, ControlBytesOfANameStayOnTheReasonsLine) {
  testing::internal::CaptureStderr();
  // The single backslashes stay single, while the line feed, the escape byte 0x1b, the tab and
  // 0x7f each become escapes. The reason therefore stays on one line.
  report_failure("cannot read", "NET\\a\nb\x1b[31m\tc\x7f\\NODEDIFF.179", "Permission denied");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tolvane: cannot read NET\\a\\nb\\x1b[31m\\tc\\x7f\\NODEDIFF.179: Permission denied\n");
}

TEST(Report, EscapesDoubleBackslashesOnlyWhenAsked) {
  const char text[] = "a\\b\r\n\x1a";
  std::string kept;
  // sizeof text - 1 leaves out the terminating zero, so the last byte handled is 0x1a.
  append_escaped(text, sizeof text - 1, false, &kept);
  EXPECT_EQ(kept, "a\\b\\r\\n\\x1a");
  std::string doubled;
  append_escaped(text, sizeof text - 1, true, &doubled);
  EXPECT_EQ(doubled, "a\\\\b\\r\\n\\x1a");
}

}  // namespace
