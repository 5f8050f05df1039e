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
      {extract, "NODEDIFF.A79", "", "N1443\n", "", "control character"},
      {extract, "NODEDIFF.A79", "OUT\r", "NODEDIFF.079", "", "control character"},
      {extract, "NODE\x1b[2J.A79", "", "NODEDIFF.079", "", "control character"},
      {pack, "NODELIST.A79", "", "", "LIST\x7f", "control character"},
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

// One member line of unzip's long listing.
std::string entry_line(const char* mode, const char* kind, const std::string& size, const std::string& name) {
  return std::string(mode) + "  3.0 unx " + std::string(8 - std::min<size_t>(8, size.size()), ' ') + size + " " +
         kind + " defX 26-Apr-02 22:02 " + name + "\n";
}

std::string regular(const std::string& name) { return entry_line("-rw-r--r--", "tx", "33324", name); }

// A listing as unzip writes it around its member lines.
std::string listing(const std::string& lines) {
  return "Archive:  x.zip\nZip file size: 11012 bytes, number of entries: 1\n" + lines +
         "1 file, 33324 bytes uncompressed, 10842 bytes compressed:  67.5%\n";
}

TEST(CompanionZipListing, ReadsMemberLinesAndNothingElse) {
  struct Row {
    std::string line;
    bool member;
    const char* name;
    bool regular;
    bool encrypted;
    unsigned long long size;
  } rows[] = {
      {"-rw-r--r--  3.0 unx    33324 tx defX 26-Apr-02 22:02 tqwnet.128", true, "tqwnet.128", true, false, 33324},
      {"lrwxrwxrwx  3.0 unx       11 bx stor 26-Dec-17 03:16 lnk", true, "lnk", false, false, 11},
      {"drwxr-xr-x  3.0 unx        0 bx stor 26-Dec-17 03:16 d/", true, "d/", false, false, 0},
      {"-rw-r--r--  3.0 unx        7 TX stor 26-Dec-17 03:16 s", true, "s", true, true, 7},
      {"-rw-a--     2.0 fat     1234 Bl defN 26-Apr-02 22:02 week 79/NODEDIFF.079", true, "week 79/NODEDIFF.079",
       true, true, 1234},
      {"-rw-r--r--  3.0 unx 99999999999999999999999 tx defX 26-Apr-02 22:02 big", true, "big", true, false,
       kExtractedFileMax + 1},
      {"-rw-r--r--  3.0 unx        1 tx defX 26-Apr-02 22:02  lead", true, " lead", true, false, 1},
      {"?rw-------  2.0 unx        1 b- stor 26-Jan-01 00:00 a.txt", true, "a.txt", true, false, 1},
      {"drwx---     2.0 fat        1 b- stor 26-Jan-01 00:00 c.txt", true, "c.txt", false, false, 1},
      {"Archive:  x.zip", false, "", false, false, 0},
      {"Zip file size: 11012 bytes, number of entries: 1", false, "", false, false, 0},
      {"1 file, 33324 bytes uncompressed, 10842 bytes compressed:  67.5%", false, "", false, false, 0},
      {"-rw-r--r--  3.0 unx    33324 xx defX 26-Apr-02 22:02 odd", false, "", false, false, 0},
      {"-rw-r--r--  3.0 unx    3x324 tx defX 26-Apr-02 22:02 odd", false, "", false, false, 0},
      {"-rw-r--r--  3.0 unx    33324 tx defX 26-Apr-02 22:02 ", false, "", false, false, 0},
      {std::string("-rw-r--r--  3.0 unx 1 tx defX 26-Apr-02 22:02 a\0b", 46), false, "", false, false, 0},
      {"", false, "", false, false, 0},
  };
  for (const Row& row : rows) {
    ArchiveEntry entry{"unchanged", false, false, 0};
    ASSERT_EQ(parse_zip_entry(row.line, &entry), row.member) << row.line;
    if (!row.member) continue;
    EXPECT_EQ(entry.name, row.name) << row.line;
    EXPECT_EQ(entry.regular, row.regular) << row.line;
    EXPECT_EQ(entry.encrypted, row.encrypted) << row.line;
    EXPECT_EQ(entry.size, row.size) << row.line;
  }
}

// The verdict on |text| fed in pieces of |piece| bytes.
std::string choose(const std::string& text, const char* name, size_t piece, std::string* member,
                   bool arc = false) {
  MemberChoice choice = start_member_choice(name, arc);
  for (size_t at = 0; at < text.size(); at += piece) {
    feed_listing(&choice, text.data() + at, std::min(piece, text.size() - at));
  }
  end_listing(&choice);
  *member = choice.first.name;
  return member_choice_problem(choice, "X.ZIP");
}

TEST(CompanionZipMember, TakesOnlyOneRegularUnencryptedMemberWithinTheLimit) {
  const std::string too_big = std::to_string(kExtractedFileMax + 1);
  struct Row {
    std::string listing;
    const char* name;
    const char* member;   // the chosen one, or null when refused
    const char* problem;  // a part of the refusal
  } rows[] = {
      {listing(regular("NODEDIFF.079")), "NODEDIFF.079", "NODEDIFF.079", nullptr},
      {listing(regular("nodediff.079")), "NODEDIFF.079", "nodediff.079", nullptr},
      {listing(regular("readme.txt") + regular("week/79/NodeDiff.079")), "NODEDIFF.079", "week/79/NodeDiff.079",
       nullptr},
      {listing(regular("dos\\NODEDIFF.079")), "NODEDIFF.079", "dos\\NODEDIFF.079", nullptr},
      {"Archive:  x.zip\r\n" + regular("NODEDIFF.079 ").substr(0, regular("NODEDIFF.079 ").size() - 2) + "\r",
       "NODEDIFF.079", "NODEDIFF.079", nullptr},
      {listing(entry_line("-rw-r--r--", "tx", std::to_string(kExtractedFileMax), "NODEDIFF.079")), "NODEDIFF.079",
       "NODEDIFF.079", nullptr},
      {listing(regular("NODEDIFF.179") + regular("XNODEDIFF.079") + regular("NODEDIFF.079/")), "NODEDIFF.079",
       nullptr, "NODEDIFF.079 is not in X.ZIP"},
      {"", "NODEDIFF.079", nullptr, "is not in"},
      {"NODEDIFF.079\n", "NODEDIFF.079", nullptr, "is not in"},
      {listing(regular("NODEDIFF.079") + regular("NODEDIFF.079")), "NODEDIFF.079", nullptr, "more than once"},
      {listing(regular("NODEDIFF.079") + regular("nodediff.079")), "NODEDIFF.079", nullptr, "more than once"},
      {listing(regular("NODEDIFF.079") + regular("old/week/NodeDiff.079")), "NODEDIFF.079", nullptr,
       "more than once"},
      {listing(entry_line("lrwxrwxrwx", "bx", "11", "NODEDIFF.079")), "NODEDIFF.079", nullptr,
       "NODEDIFF.079 in X.ZIP is not a regular file"},
      {listing(entry_line("drwxr-xr-x", "bx", "0", "NODEDIFF.079")), "NODEDIFF.079", nullptr, "not a regular file"},
      {listing(entry_line("prw-r--r--", "bx", "0", "NODEDIFF.079")), "NODEDIFF.079", nullptr, "not a regular file"},
      {listing(entry_line("-rw-r--r--", "TX", "5", "NODEDIFF.079")), "NODEDIFF.079", nullptr, "is encrypted"},
      {listing(entry_line("lrwxrwxrwx", "bx", "5", "\x1b[2J/NODEDIFF.079")), "NODEDIFF.079", nullptr,
       "?[2J/NODEDIFF.079 in X.ZIP is not a regular file"},
      {listing(entry_line("-rw-r--r--", "tx", too_big, "NODEDIFF.079")), "NODEDIFF.079", nullptr,
       "holds more than 512 MiB"},
      {listing(regular(std::string(70000, 'd') + "/NODEDIFF.079")), "NODEDIFF.079", nullptr, "longer than"},
  };
  for (const Row& row : rows) {
    for (size_t piece : {size_t{1}, size_t{7}, row.listing.size() + 1}) {
      std::string member;
      std::string problem = choose(row.listing, row.name, piece, &member);
      if (row.member != nullptr) {
        EXPECT_EQ(problem, "") << row.listing.substr(0, 300);
        EXPECT_EQ(member, row.member) << row.listing.substr(0, 300);
      } else {
        EXPECT_NE(problem.find(row.problem), std::string::npos) << problem << " / " << row.listing.substr(0, 300);
        EXPECT_EQ(problem.find('\n'), std::string::npos);
      }
    }
  }
}

// arc's listing ("arc l") around its member lines.
std::string arc_listing(const std::string& lines) {
  return "Name          Length    Date     \n============  ========  =========\n" + lines +
         "        ====  ========\nTotal      1     31443\n";
}

TEST(CompanionArcMember, ChoosesByTheListingIgnoringCase) {
  const std::string too_big = std::to_string(kExtractedFileMax + 1);
  const char* nodediff = "NODEDIFF.079";
  struct Row {
    std::string listing;
    const char* name;
    const char* member;   // the chosen one, or null when refused
    const char* problem;  // a part of the refusal
  } rows[] = {
      {arc_listing("tqwnet.002       31443   2 Jan 26\n"), "TQWNET.002", "tqwnet.002", nullptr},
      {arc_listing("README.TXT          12   2 Jan 26\nNODEDIFF.079     31443  12 Dec 25\n"), nodediff, nodediff,
       nullptr},
      {arc_listing("NODEDIFF.079     31443   2 Jan 26\nnodediff.079         5   2 Jan 26\n"), nodediff, nullptr,
       "more than once"},
      {arc_listing("NODEDIFF.079 " + too_big + "   2 Jan 26\n"), nodediff, nullptr, "holds more than 512 MiB"},
      {arc_listing("NODEDIFF.079     31443   2 Jan\nNODEDIFF.079 x 2 Jan 26\n"), nodediff, nullptr, "is not in"},
      {"File not found: X.ARC\n", nodediff, nullptr, "is not in"},
      {arc_listing(std::string("NODEDIFF.079\0 7   2 Jan 26\n", 27)), nodediff, nullptr, "is not in"},
  };
  for (const Row& row : rows) {
    for (size_t piece : {size_t{1}, row.listing.size() + 1}) {
      std::string member;
      std::string problem = choose(row.listing, row.name, piece, &member, true);
      if (row.member != nullptr) {
        EXPECT_EQ(problem, "") << row.listing;
        EXPECT_EQ(member, row.member) << row.listing;
      } else {
        EXPECT_NE(problem.find(row.problem), std::string::npos) << problem << " / " << row.listing;
      }
    }
  }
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
      {{"nodediff.z79"}, "NODEDIFF.A79", "nodediff.z79"},
      {{"nodediff.a79", "nodediff.z79"}, "NODEDIFF.A79", "nodediff.a79"},
      {{"nl/nodediff.z79"}, "NL\\NODEDIFF.A79", "NL\\nodediff.z79"},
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
