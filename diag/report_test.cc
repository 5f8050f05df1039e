#include "diag/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Report, OneLineNamingTheProgram) {
  testing::internal::CaptureStderr();
  report_error("cannot run %s: %s", "arc", "not found in the current directory or along PATH");
  set_program_name("tolvane-archiver");
  report_error("cannot write %s: %s", "TQWDIFF.135", "Permission denied");
  set_program_name("tolvane");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tolvane: cannot run arc: not found in the current directory or along PATH\n"
            "tolvane-archiver: cannot write TQWDIFF.135: Permission denied\n");
}

}  // namespace
