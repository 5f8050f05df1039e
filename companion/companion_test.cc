#include "companion/companion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct ArgumentRow {
  std::vector<const char*> args;
  CompanionJob job;
  const char* archive;
  const char* dir;
  const char* name;
  const char* list;
};

TEST(CompanionArguments, ReadsTheTwoCommandLinesAndHelp) {
  const CompanionJob wrong = CompanionJob::kWrongArguments;
  const CompanionJob help = CompanionJob::kHelp;
  const CompanionJob extract = CompanionJob::kExtract;
  const CompanionJob pack = CompanionJob::kPack;
  const ArgumentRow rows[] = {
      {{}, wrong, "", "", "", ""},
      {{"-h"}, help, "", "", "", ""},
      {{"--help"}, help, "", "", "", ""},
      {{"-h", "x"}, wrong, "", "", "", ""},
      {{"-help"}, wrong, "", "", "", ""},
      {{"/?"}, wrong, "", "", "", ""},
      {{"/r"}, wrong, "", "", "", ""},
      {{"/r", "NODEDIFF.A79"}, wrong, "", "", "", ""},
      {{"/r", "NODEDIFF.A79", "NODEDIFF.079"}, extract, "NODEDIFF.A79", "", "NODEDIFF.079", ""},
      {{"/r", "C:\\NL\\NODEDIFF.A79", "C:\\NL", "NODEDIFF.079"}, extract, "C:\\NL\\NODEDIFF.A79", "C:\\NL",
       "NODEDIFF.079", ""},
      {{"/r", "NODEDIFF.A79", "", "NODEDIFF.079"}, extract, "NODEDIFF.A79", "", "NODEDIFF.079", ""},
      {{"/r", "A", "D", "N", "X"}, wrong, "", "", "", ""},
      {{"/R", "A", "D", "N"}, wrong, "", "", "", ""},
      {{"r", "A", "D", "N"}, wrong, "", "", "", ""},
      {{"oc a", "NODELIST.A79", "NODELIST.079"}, pack, "NODELIST.A79", "", "", "NODELIST.079"},
      {{"oc", "a", "NODELIST.A79", "NODELIST.079"}, pack, "NODELIST.A79", "", "", "NODELIST.079"},
      {{"oc a", "NODELIST.A79"}, wrong, "", "", "", ""},
      {{"oc a", "A", "L", "X"}, wrong, "", "", "", ""},
      {{"oc", "A", "L"}, wrong, "", "", "", ""},
      {{"oc", "b", "A", "L"}, wrong, "", "", "", ""},
      {{"oc  a", "A", "L"}, wrong, "", "", "", ""},
      {{"a", "A", "L"}, wrong, "", "", "", ""},
  };
  for (const ArgumentRow& row : rows) {
    std::string shown;
    for (const char* arg : row.args) shown += std::string("[") + arg + "]";
    CompanionRequest request = parse_companion_arguments(static_cast<int>(row.args.size()), row.args.data());
    EXPECT_EQ(request.job, row.job) << shown;
    EXPECT_STREQ(request.archive, row.archive) << shown;
    EXPECT_STREQ(request.dir, row.dir) << shown;
    EXPECT_STREQ(request.name, row.name) << shown;
    EXPECT_STREQ(request.list, row.list) << shown;
  }
}

struct ProblemRow {
  CompanionJob job;
  std::string archive;
  std::string dir;
  std::string name;
  std::string list;
  const char* problem;  // a part of the reason, or null when usable
};

TEST(CompanionArguments, RefusesValuesThatCouldWriteElsewhereOrDoNotFit) {
  const CompanionJob extract = CompanionJob::kExtract;
  const CompanionJob pack = CompanionJob::kPack;
  const std::string a64 = std::string(60, 'A') + ".A79";
  const std::string a65 = std::string(61, 'A') + ".A79";
  const std::string d51(51, 'D');  // with "\" and a 12-character name, 64
  const ProblemRow rows[] = {
      {extract, "NODEDIFF.A79", "", "NODEDIFF.079", "", nullptr},
      {extract, "NODEDIFF.A79", "", "nodediff.079", "", nullptr},
      {extract, "NODEDIFF.A79", "C:\\NL", "README", "", nullptr},
      {extract, "nl/nodediff.a79", "nl", "X.Y", "", nullptr},
      {extract, "", "", "NODEDIFF.079", "", "no archive"},
      {extract, "NODEDIFF.A79", "", "", "", "no file name"},
      {extract, "NODEDIFF.A79", "", "..\\NODEDIFF.079", "", "bare file name"},
      {extract, "NODEDIFF.A79", "", "NL\\NODEDIFF.079", "", "bare file name"},
      {extract, "NODEDIFF.A79", "", "nl/nodediff.079", "", "bare file name"},
      {extract, "NODEDIFF.A79", "", "/etc/passwd", "", "bare file name"},
      {extract, "NODEDIFF.A79", "", "C:NODEDIFF.079", "", "bare file name"},
      {extract, "NODEDIFF.A79", "", "..", "", "bare file name"},
      {extract, "NODEDIFF.A79", "", "A..079", "", "bare file name"},
      {extract, "NODEDIFF.A79", "", "NODEDIFF.?79", "", "bare file name"},
      {extract, "NODEDIFF.A79", "", "*.079", "", "bare file name"},
      {extract, "NODEDIFF.A79", "", "NODEDIFFX.079", "", "DOS file name"},
      {extract, "NODEDIFF.A79", "", "NODEDIFF.0799", "", "DOS file name"},
      {extract, "NODEDIFF.A79", "", "NODEDIFF.", "", "DOS file name"},
      {extract, a64, "", "NODEDIFF.079", "", nullptr},
      {extract, a65, "", "NODEDIFF.079", "", "longer than 64"},
      {extract, "NODEDIFF.A79", d51, "NODEDIFF.079", "", nullptr},
      {extract, "NODEDIFF.A79", d51 + "D", "NODEDIFF.079", "", "longer than 64"},
      {pack, "NODELIST.A79", "", "", "NODELIST.079", nullptr},
      {pack, "", "", "", "NODELIST.079", "no archive"},
      {pack, "NODELIST.A79", "", "", "", "no file to pack"},
      {pack, a65, "", "", "NODELIST.079", "longer than 64"},
  };
  for (const ProblemRow& row : rows) {
    CompanionRequest request = {row.job, row.archive.c_str(), row.dir.c_str(), row.name.c_str(), row.list.c_str()};
    std::string shown = row.archive + " | " + row.dir + " | " + row.name + " | " + row.list;
    std::string problem = companion_request_problem(request);
    if (row.problem == nullptr) {
      EXPECT_EQ(problem, "") << shown;
    } else {
      EXPECT_NE(problem.find(row.problem), std::string::npos) << shown << " gave: " << problem;
      EXPECT_EQ(problem.find('\n'), std::string::npos) << shown;
    }
  }
}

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
    int status = companion_main(static_cast<int>(row.args.size()), row.args.data());
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    std::string shown = row.args.empty() ? "(none)" : row.args[0];
    EXPECT_EQ(status, row.status) << shown;
    const char* usage_line = "tolvane /PK=tolvane-archiver,tolvane-archiver";
    EXPECT_EQ(out.find(usage_line) != std::string::npos, row.usage_on_stdout) << shown << out;
    EXPECT_EQ(err.find(usage_line) != std::string::npos, row.usage_on_stderr) << shown << err;
    if (row.message != nullptr) {
      EXPECT_EQ(err.rfind("tolvane-archiver: ", 0), 0u) << err;
      EXPECT_NE(err.find(row.message), std::string::npos) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
  }
}

TEST(CompanionSniff, DecidesByTheFirstBytes) {
  struct Row {
    std::string head;
    ArchiveKind kind;
  } rows[] = {
      {std::string("PK\3\4", 4), ArchiveKind::kZip},
      {std::string("PK\5\6", 4), ArchiveKind::kEmptyZip},
      {std::string("\x1a\x08tqw", 5), ArchiveKind::kArc},
      {std::string("\x1a", 1), ArchiveKind::kArc},
      {std::string("PK\3", 3), ArchiveKind::kUnknown},
      {std::string("PK\1\2", 4), ArchiveKind::kUnknown},
      {std::string("pk\3\4", 4), ArchiveKind::kUnknown},
      {std::string(";A Nodelist", 11), ArchiveKind::kUnknown},
      {std::string("STANDIN\n", 8), ArchiveKind::kUnknown},
      {std::string("\0\x1a", 2), ArchiveKind::kUnknown},
      {std::string(), ArchiveKind::kUnknown},
  };
  for (const Row& row : rows) {
    const unsigned char* head = reinterpret_cast<const unsigned char*>(row.head.data());
    EXPECT_EQ(sniff_archive(head, row.head.size()), row.kind) << row.head;
  }
}

TEST(CompanionZipMember, ChoosesTheFirstMemberWhoseBareNameFits) {
  struct Row {
    const char* listing;
    const char* name;
    const char* member;  // null: none
  } rows[] = {
      {"NODEDIFF.079\n", "NODEDIFF.079", "NODEDIFF.079"},
      {"nodediff.079\n", "NODEDIFF.079", "nodediff.079"},
      {"NODEDIFF.079\r\n", "nodediff.079", "NODEDIFF.079"},
      {"readme.txt\nweek/79/NodeDiff.079\nNODEDIFF.079\n", "NODEDIFF.079", "week/79/NodeDiff.079"},
      {"../NODEDIFF.079", "NODEDIFF.079", "../NODEDIFF.079"},
      {"/abs/nodediff.079\n", "NODEDIFF.079", "/abs/nodediff.079"},
      {"dos\\NODEDIFF.079\n", "NODEDIFF.079", "dos\\NODEDIFF.079"},
      {"NODEDIFF.179\nNODEDIFF.07\nXNODEDIFF.079\nNODEDIFF.0790\n", "NODEDIFF.079", nullptr},
      {"NODEDIFF.079/\n", "NODEDIFF.079", nullptr},
      {"", "NODEDIFF.079", nullptr},
  };
  for (const Row& row : rows) {
    std::string member = "unchanged";
    bool found = choose_zip_member(row.listing, row.name, &member);
    EXPECT_EQ(found, row.member != nullptr) << row.listing;
    if (row.member != nullptr) {
      EXPECT_EQ(member, row.member) << row.listing;
    }
  }
  std::string with_zero("a\0b/NODEDIFF.079\n", 17);
  std::string member;
  EXPECT_FALSE(choose_zip_member(with_zero, "NODEDIFF.079", &member));
}

TEST(CompanionZipMember, PatternEscapesWildcardsAndALeadingDash) {
  struct Row {
    const char* member;
    const char* pattern;
  } rows[] = {
      {"NODEDIFF.079", "NODEDIFF.079"},
      {"week/79/NODEDIFF.079", "week/79/NODEDIFF.079"},
      {"a*b/[x]/?.079", "a\\*b/\\[x\\]/\\?.079"},
      {"dos\\NODEDIFF.079", "dos\\\\NODEDIFF.079"},
      {"-d", "\\-d"},
      {"x-d", "x-d"},
  };
  for (const Row& row : rows) EXPECT_EQ(zip_member_pattern(row.member), row.pattern) << row.member;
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
    std::sort(found.begin(), found.end());
    return found;
  }
};

using CompanionLookup = CompanionDir;

TEST_F(CompanionLookup, ArchiveFirstThenTheZName) {
  struct Row {
    std::vector<std::string> files;
    const char* wanted;
    const char* found;  // null: none
  } rows[] = {
      {{"NODEDIFF.A79"}, "NODEDIFF.A79", "NODEDIFF.A79"},
      {{"NODEDIFF.Z79"}, "NODEDIFF.A79", "NODEDIFF.Z79"},
      {{"NODEDIFF.A79", "NODEDIFF.Z79"}, "NODEDIFF.A79", "NODEDIFF.A79"},
      {{"nodediff.z79"}, "NODEDIFF.A79", "NODEDIFF.Z79"},
      {{"nodediff.a79", "nodediff.z79"}, "NODEDIFF.A79", "NODEDIFF.A79"},
      {{"nl/nodediff.z79"}, "NL\\NODEDIFF.A79", "NL\\NODEDIFF.Z79"},
      {{"NODEDIFF.Z78", "NODEDIFF.Y79", "NODEDIFF.079"}, "NODEDIFF.A79", nullptr},
      {{"NODEDIFF"}, "NODEDIFF", "NODEDIFF"},
      {{"ZODEDIFF"}, "NODEDIFF", nullptr},
      {{"NODEDIFF.Z"}, "NODEDIFF.", nullptr},
      {{}, "NODEDIFF.A79", nullptr},
  };
  int case_number = 0;
  for (const Row& row : rows) {
    fs::path here = fs::path(dir_) / ("case" + std::to_string(++case_number));
    fs::create_directories(here / "nl");
    fs::current_path(here);
    for (const std::string& file : row.files) write_file(file, "archive");
    char found[65] = "";
    bool got = find_companion_archive(row.wanted, found);
    EXPECT_EQ(got, row.found != nullptr) << case_number;
    if (row.found != nullptr) {
      EXPECT_STREQ(found, row.found) << case_number;
    }
  }
}

TEST_F(CompanionLookup, DirectoryUnderTheZNameDoesNotCount) {
  fs::create_directory("NODEDIFF.Z79");
  char found[65];
  EXPECT_FALSE(find_companion_archive("NODEDIFF.A79", found));
}

using CompanionJobRun = CompanionDir;

// Archives that no program is asked about: nothing is written, the job fails
// with one line that says why.
TEST_F(CompanionJobRun, RefusesWithoutRunningAnythingAndWritesNothing) {
  struct Row {
    std::string archive_bytes;  // empty: no archive at all
    const char* message;
  } rows[] = {
      {"", "no archive NODEDIFF.A79"},
      {"STANDIN\nnot an archive", "is neither a ZIP nor an ARC archive"},
      {std::string("PK\5\6", 4) + std::string(18, '\0'), "NODEDIFF.079 is not in NODEDIFF.Z79"},
  };
  for (const Row& row : rows) {
    fs::remove_all("out");
    fs::remove("NODEDIFF.Z79");
    fs::create_directory("out");
    if (!row.archive_bytes.empty()) write_file("NODEDIFF.Z79", row.archive_bytes);
    std::vector<std::string> before = entries();
    CompanionRequest request = {CompanionJob::kExtract, "NODEDIFF.A79", "out", "NODEDIFF.079", ""};
    testing::internal::CaptureStderr();
    int status = run_companion_job(request);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, kCompanionFailed) << row.message;
    EXPECT_NE(err.find(row.message), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(entries(), before) << row.message;
  }
}

}  // namespace
