#include "companion/member_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "companion/size_limit.h"

namespace {

// One member line of unzip's long listing.
std::string entry_line(const char* mode, const char* kind, const std::string& size, const std::string& name) {
  return std::string(mode) + "  3.0 unx " + std::string(8 - std::min<size_t>(8, size.size()), ' ') + size + " " +
         kind + " defX 26-Apr-02 22:02 " + name + "\n";
}

std::string regular(const std::string& name) { return entry_line("-rw-r--r--", "tx", "33324", name); }

// The number of lines in |lines|.
int line_count(const std::string& lines) { return static_cast<int>(std::count(lines.begin(), lines.end(), '\n')); }

// A listing as unzip writes it around its member lines, stating |count|
// members (by default as many as there are lines).
std::string listing(const std::string& lines, int count = -1) {
  std::string stated = std::to_string(count < 0 ? line_count(lines) : count);
  return "Archive:  x.zip\nZip file size: 11012 bytes, number of entries: " + stated + "\n" + lines + stated +
         " files, 33324 bytes uncompressed, 10842 bytes compressed:  67.5%\n";
}

// A member line as unzip shows it for an archive made on VMS with full
// access for all: the protection is so long that no version follows it.
std::string vms(const std::string& name) {
  return "RWED,RWED,RWED  vms    33324 tx defX 26-Apr-02 22:02 " + name + "\n";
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

// A listing, the wanted name, and the verdict.
struct ChoiceRow {
  std::string listing;
  const char* name;
  const char* member;   // the chosen one, or null when refused
  const char* problem;  // a part of the refusal
};

// Checks the verdict on |row| (arc's listing with |arc|) fed whole and in
// pieces of 1 and 7 bytes.
void check_choice(const ChoiceRow& row, bool arc) {
  for (size_t piece : {size_t{1}, size_t{7}, row.listing.size() + 1}) {
    std::string member;
    std::string problem = choose(row.listing, row.name, piece, &member, arc);
    if (row.member != nullptr) {
      EXPECT_EQ(problem, "") << row.listing.substr(0, 300);
      EXPECT_EQ(member, row.member) << row.listing.substr(0, 300);
    } else {
      EXPECT_NE(problem.find(row.problem), std::string::npos) << problem << " / " << row.listing.substr(0, 300);
      EXPECT_EQ(problem.find('\n'), std::string::npos);
    }
  }
}

TEST(CompanionZipMember, TakesOnlyOneRegularUnencryptedMemberWithinTheLimit) {
  const std::string too_big = std::to_string(kExtractedFileMax + 1);
  const ChoiceRow rows[] = {
      {listing(regular("NODEDIFF.079")), "NODEDIFF.079", "NODEDIFF.079", nullptr},
      {listing(regular("nodediff.079")), "NODEDIFF.079", "nodediff.079", nullptr},
      {listing(regular("readme.txt") + regular("week/79/NodeDiff.079")), "NODEDIFF.079", "week/79/NodeDiff.079",
       nullptr},
      {listing(regular("dos\\NODEDIFF.079")), "NODEDIFF.079", "dos\\NODEDIFF.079", nullptr},
      {"Archive:  x.zip\r\nZip file size: 11012 bytes, number of entries: 1\r\n" +
           regular("NODEDIFF.079 ").substr(0, regular("NODEDIFF.079 ").size() - 2) + "\r",
       "NODEDIFF.079", "NODEDIFF.079", nullptr},
      {listing(entry_line("-rw-r--r--", "tx", std::to_string(kExtractedFileMax), "NODEDIFF.079")), "NODEDIFF.079",
       "NODEDIFF.079", nullptr},
      {listing(regular("NODEDIFF.179") + regular("XNODEDIFF.079") + regular("NODEDIFF.079/")), "NODEDIFF.079",
       nullptr, "NODEDIFF.079 is not in X.ZIP"},
      {"", "NODEDIFF.079", nullptr, "does not say how many members"},
      {"NODEDIFF.079\n", "NODEDIFF.079", nullptr, "the listing of X.ZIP has a line of no known form: NODEDIFF.079"},
      // A line that cannot be read could hide a second member of the name,
      // which unzip would write joined to the first: the archive is refused.
      {listing(regular("NODEDIFF.079") + "RWED,RWED,RWED  vms tx defX 26-Apr-02 22:02 NODEDIFF.079\n"),
       "NODEDIFF.079", nullptr, "has a line of no known form: RWED,RWED,RWED  vms tx"},
      {listing(regular("NODEDIFF.079"), 2), "NODEDIFF.079", nullptr, "says 2 members but shows 1"},
      {listing(regular("NODEDIFF.079"), 0), "NODEDIFF.079", nullptr, "says 0 members but shows 1"},
      {listing(vms("NODEDIFF.079")), "NODEDIFF.079", "NODEDIFF.079", nullptr},
      {listing(regular("README") + vms("nl/NODEDIFF.079")), "NODEDIFF.079", "nl/NODEDIFF.079", nullptr},
      {listing(regular("NODEDIFF.079") + vms("NODEDIFF.079")), "NODEDIFF.079", nullptr, "more than once"},
      {listing(vms("NODEDIFF.079") + vms("nodediff.079")), "NODEDIFF.079", nullptr, "more than once"},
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
  for (const ChoiceRow& row : rows) check_choice(row, false);
}

// arc's listing ("arc l") around its member lines, stating |count|
// members (by default as many as there are lines).
std::string arc_listing(const std::string& lines, int count = -1) {
  std::string stated = std::to_string(count < 0 ? line_count(lines) : count);
  return "Name          Length    Date     \n============  ========  =========\n" + lines +
         "        ====  ========\nTotal      " + stated + "     31443\n";
}

TEST(CompanionArcMember, ChoosesByTheListingIgnoringCase) {
  const std::string too_big = std::to_string(kExtractedFileMax + 1);
  const char* nodediff = "NODEDIFF.079";
  const ChoiceRow rows[] = {
      {arc_listing("tqwnet.002       31443   2 Jan 26\n"), "TQWNET.002", "tqwnet.002", nullptr},
      {arc_listing("README.TXT          12   2 Jan 26\nNODEDIFF.079     31443  12 Dec 25\n"), nodediff, nodediff,
       nullptr},
      {arc_listing("NODEDIFF.079     31443   2 Jan 26\nnodediff.079         5   2 Jan 26\n"), nodediff, nullptr,
       "more than once"},
      {arc_listing("NODEDIFF.079 " + too_big + "   2 Jan 26\n"), nodediff, nullptr, "holds more than 512 MiB"},
      {arc_listing("NODEDIFF.079     31443   2 Jan\nNODEDIFF.079 x 2 Jan 26\n", 0), nodediff, nullptr,
       "has a line of no known form: NODEDIFF.079     31443   2 Jan"},
      {"File not found: X.ARC\n", nodediff, nullptr, "has a line of no known form: File not found"},
      {arc_listing(std::string("NODEDIFF.079\0 7   2 Jan 26\n", 27), 0), nodediff, nullptr, "no known form"},
      // arc shows a month out of range (0, 13 to 15) as "???".
      {arc_listing("NODEDIFF.079         7  17 ??? 26\n"), nodediff, nodediff, nullptr},
      {arc_listing("NODEDIFF.079     31443   2 Jan 26\nNODEDIFF.079         7  17 ??? 26\n"), nodediff, nullptr,
       "more than once"},
      {arc_listing("NODEDIFF.079     31443   2 Jan 26\n", 2), nodediff, nullptr, "says 2 members but shows 1"},
      {arc_listing("NODEDIFF.079     31443   2 Jan 26\n") + "arc: something odd\n", nodediff, nullptr,
       "no known form: arc: something odd"},
  };
  for (const ChoiceRow& row : rows) check_choice(row, true);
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

}  // namespace
