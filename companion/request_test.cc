/*
 * Tests parse_companion_arguments and companion_request_problem from tables. Each row holds the
 * input and the expected outcome, and one loop checks every row. A failing expectation prints the
 * row's values, so the failing row can be found among the others.
 */
#include "companion/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One command line and its expected parse: every text a job does not use is expected to be empty,
// so wrong rows expect "" everywhere.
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
  // The rows cover help in both spellings, extraction with three values, with two values, and with
  // an empty DIR kept, and packing as one word "oc a" or the two words "oc" "a". The near misses
  // are all kWrongArguments: extra or missing values, "/R" or "r" for "/r", "b" for "a", a double
  // space inside "oc  a", and "-help" and "/?", which are not help.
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
    // Brackets around each argument make an empty argument, such as the empty DIR, visible in a
    // failure message.
    for (const char* arg : row.args) shown += std::string("[") + arg + "]";
    // For the empty row, size 0 is passed and data() may be null, so the parser must not read any
    // argument when the count is zero.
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
  // 60 characters plus ".A79" make 64, the longest ARCHIVE allowed; a65 is one character more and
  // must be refused.
  const std::string a64 = std::string(60, 'A') + ".A79";
  const std::string a65 = std::string(61, 'A') + ".A79";
  const std::string d51(51, 'D');  // with "\" and a 12-character name, 64
  // A null problem expects an empty reason. Lowercase names and a "/" in ARCHIVE or a "\" in DIR
  // are accepted; only NAME must be bare. The last rows put a control character into each of the
  // four values in turn.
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
      {extract, "NODEDIFF.A79", "", "N1443\n", "", "control character"},
      {extract, "NODEDIFF.A79", "OUT\r", "NODEDIFF.079", "", "control character"},
      {extract, "NODE\x1b[2J.A79", "", "NODEDIFF.079", "", "control character"},
      {pack, "NODELIST.A79", "", "", "LIST\x7f", "control character"},
  };
  for (const ProblemRow& row : rows) {
    // The pointers come from the row's strings, which live for the whole loop body, so the request
    // stays usable while it is checked.
    CompanionRequest request = {row.job, row.archive.c_str(), row.dir.c_str(), row.name.c_str(), row.list.c_str()};
    std::string shown = row.archive + " | " + row.dir + " | " + row.name + " | " + row.list;
    std::string problem = companion_request_problem(request);
    if (row.problem == nullptr) {
      EXPECT_EQ(problem, "") << shown;
    } else {
      // Only a fragment of the reason is required, so its wording may change around that fragment.
      EXPECT_NE(problem.find(row.problem), std::string::npos) << shown << " gave: " << problem;
      // A reason must never carry a line feed, so it prints as one line.
      EXPECT_EQ(problem.find('\n'), std::string::npos) << shown;
    }
  }
}

}  // namespace
