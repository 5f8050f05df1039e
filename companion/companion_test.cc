/*
 * Runs companion_main on argument lists and checks three things: the exit status, which stream got
 * the usage text, and the single error line. It then runs extraction jobs that must fail before
 * any archiver starts. Those jobs must leave the scratch directory exactly as it was.
 */
#include "companion/companion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(CompanionMain, HelpWrongArgumentsAndRefusedValues) {
  struct Row {
    std::vector<const char*> args;
    int status;
    bool usage_on_stdout;
    bool usage_on_stderr;
    const char* message;  // a part of the one line on standard error
  } rows[] = {
      {{"--help"}, kCompanionDone, true, false, nullptr},
      {{"-h"}, kCompanionDone, true, false, nullptr},
      {{}, kCompanionBadUsage, false, true, nullptr},
      {{"/r", "A"}, kCompanionBadUsage, false, true, nullptr},
      {{"/r", "NODEDIFF.A79", "", "..\\X"}, kCompanionBadUsage, false, false, "bare file name"},
      {{"/r", "", "", "NODEDIFF.079"}, kCompanionBadUsage, false, false, "no archive"},
      {{"oc a", "NODELIST.A79", ""}, kCompanionBadUsage, false, false, "no file to pack"},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // With no arguments the count is 0, and the pointer from an empty vector's data() is never
    // read.
    int status = companion_main(static_cast<int>(row.args.size()), row.args.data());
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // The first argument labels a failing row in the test output.
    std::string shown = row.args.empty() ? "(none)" : row.args[0];
    EXPECT_EQ(status, row.status) << shown;
    // Only the usage text holds this line, so finding it tells which stream the usage went to.
    const char* usage_line = "tolvane /PK=tolvane-archiver,tolvane-archiver";
    EXPECT_EQ(out.find(usage_line) != std::string::npos, row.usage_on_stdout) << shown << out;
    EXPECT_EQ(err.find(usage_line) != std::string::npos, row.usage_on_stderr) << shown << err;
    if (row.message != nullptr) {
      // rfind at position 0 tests that the text starts with the program's prefix.
      EXPECT_EQ(err.rfind("tolvane-archiver: ", 0), 0u) << err;
      EXPECT_NE(err.find(row.message), std::string::npos) << err;
      // The only newline is the last character, so exactly one line was written.
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
  }
}

// Runs in a scratch directory of its own.
class CompanionDir : public ScratchDir {
 protected:
  // Every file and directory below the directory, by relative path.
  std::vector<std::string> entries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      found.push_back(fs::relative(entry.path(), dir_).generic_string());
    }
    // Sorted, so the before and after lists compare equal whatever order the iterator visits
    // entries in.
    std::sort(found.begin(), found.end());
    return found;
  }
};


using CompanionJobRun = CompanionDir;

// Archives that no program is asked about: nothing is written, the job fails
// with one line that says why.
TEST_F(CompanionJobRun, RefusesWithoutRunningAnythingAndWritesNothing) {
  // A row whose archive bytes hold only the 22-byte empty form expects the message for
  // ArchiveKind::kEmptyZip. That case is refused without starting unzip.
  struct Row {
    std::string archive_bytes;  // empty: no archive at all
    const char* message;
  } rows[] = {
      {"", "no archive NODEDIFF.A79"},
      {"STANDIN\nnot an archive", "is neither a ZIP nor an ARC archive"},
      {std::string("PK\5\6", 4) + std::string(18, '\0'), "NODEDIFF.079 is not in NODEDIFF.Z79"},
  };
  for (const Row& row : rows) {
    // Each row starts from an empty "out" and no archive, so one row's files cannot satisfy the
    // next.
    fs::remove_all("out");
    fs::remove("NODEDIFF.Z79");
    fs::create_directory("out");
    // The archive is written only under the Z name, so each lookup of NODEDIFF.A79 goes through
    // the fallback. Empty bytes leave no archive at all.
    if (!row.archive_bytes.empty()) write_file("NODEDIFF.Z79", row.archive_bytes);
    std::vector<std::string> before = entries();
    CompanionRequest request = {CompanionJob::kExtract, "NODEDIFF.A79", "out", "NODEDIFF.079", ""};
    testing::internal::CaptureStderr();
    int status = run_companion_job(request);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kCompanionFailed) << row.message;
    EXPECT_NE(err.find(row.message), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // No file, not even a temporary one, may appear anywhere below the directory.
    EXPECT_EQ(entries(), before) << row.message;
  }
}


}  // namespace
