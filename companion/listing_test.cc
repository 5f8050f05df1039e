/*
 * Checks parse_zip_entry and read_listing_line against tables of listing lines. The first table
 * gives lines of unzip's long listing, each either read into an ArchiveEntry (name, regular,
 * encrypted, size) or refused. The second sorts whole lines of unzip's or arc's listing into
 * members, frame lines, count lines and lines of no known form, and checks the number a count line
 * gives.
 */
#include "companion/listing.h"

#include <gtest/gtest.h>

#include <string>

#include "companion/size_limit.h"

namespace {

// The rows set out the expected reading. The name is everything after the time field, spaces
// included, so "  lead" gives " lead". An uppercase first letter of the kind field ("TX", "Bl")
// marks encryption. A size too large to hold comes back as kExtractedFileMax + 1. VMS protections
// need no version field, but other forms do. A missing name, an embedded NUL, a bad kind or a bad
// size is refused.
TEST(CompanionZipListing, ReadsMemberLinesAndNothingElse) {
  struct Row {
    std::string line;
    bool member;
    const char* name;
    bool regular;
    bool encrypted;
    // Wide enough for the overflowing row's kExtractedFileMax + 1.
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
      {"RWED,RWED,RWED  vms    33324 tx defX 26-Apr-02 22:02 NODEDIFF.079", true, "NODEDIFF.079", true, false,
       33324},
      {"RWED,RE,R       2.0 vms       12 bx stor 26-Apr-02 22:02 a b", true, "a b", true, false, 12},
      {"RWED,RWED,RWED  vms    33324 TX defX 26-Apr-02 22:02 s", true, "s", true, true, 33324},
      {"rwxd,RWED,RWED  vms    33324 tx defX 26-Apr-02 22:02 NODEDIFF.079", false, "", false, false, 0},
      {"-rw-r--r--  unx    33324 tx defX 26-Apr-02 22:02 NODEDIFF.079", false, "", false, false, 0},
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
    // Each row starts from the same filled entry, so a field the parser leaves alone shows as
    // "unchanged" or zero rather than carrying over from the row before.
    ArchiveEntry entry{"unchanged", false, false, 0};
    // ASSERT ends the whole test at the first wrong verdict, since the field checks after it would
    // mean nothing.
    ASSERT_EQ(parse_zip_entry(row.line, &entry), row.member) << row.line;
    // Refused rows check only the verdict; their other fields are placeholders.
    if (!row.member) continue;
    EXPECT_EQ(entry.name, row.name) << row.line;
    EXPECT_EQ(entry.regular, row.regular) << row.line;
    EXPECT_EQ(entry.encrypted, row.encrypted) << row.line;
    EXPECT_EQ(entry.size, row.size) << row.line;
  }
}

TEST(CompanionListing, TellsTheLinesAroundTheMembersFromUnknownOnes) {
  struct Row {
    bool arc;
    std::string line;
    ListingLine kind;
    unsigned long long count;  // for a count line
  } rows[] = {
      {false, "-rw-r--r--  3.0 unx    33324 tx defX 26-Apr-02 22:02 tqwnet.128", ListingLine::kMember, 0},
      {false, "Archive:  /srv/nodelist/tqwnet.z28", ListingLine::kFrame, 0},
      {false, "Zip file size: 11012 bytes, number of entries: 1", ListingLine::kCount, 1},
      {false, "Zip file size: 11012 bytes, number of entries: 12", ListingLine::kCount, 12},
      {false, "Zip file size: 11012 bytes, number of entries: x", ListingLine::kUnknown, 0},
      {false, "1 file, 33324 bytes uncompressed, 10842 bytes compressed:  67.5%", ListingLine::kFrame, 0},
      {false, "2 files, 33324 bytes uncompressed, 10842 bytes compressed:  67.5%", ListingLine::kFrame, 0},
      {false, "", ListingLine::kFrame, 0},
      {false, "warning:  x.zip appears to use backslashes as path separators", ListingLine::kUnknown, 0},
      {false, "NODEDIFF.079", ListingLine::kUnknown, 0},
      {true, "tqwnet.002       31443   2 Jan 26", ListingLine::kMember, 0},
      {true, "NODEDIFF.079         7  17 ??? 26", ListingLine::kMember, 0},
      {true, "NODEDIFF.079         7  17 ?? 26", ListingLine::kUnknown, 0},
      {true, "Name          Length    Date     ", ListingLine::kFrame, 0},
      {true, "============  ========  =========", ListingLine::kFrame, 0},
      {true, "        ====  ========", ListingLine::kFrame, 0},
      {true, "Total      1     31443", ListingLine::kCount, 1},
      {true, "Total      3     31443 x", ListingLine::kUnknown, 0},
      {true, "File not found: X.ARC", ListingLine::kUnknown, 0},
  };
  for (const Row& row : rows) {
    // A fresh entry and count for every row keep one row's result out of the next.
    ArchiveEntry entry{"", false, false, 0};
    unsigned long long count = 0;
    EXPECT_EQ(read_listing_line(row.line, row.arc, &entry, &count), row.kind) << row.line;
    // The count is compared only on count lines; other kinds make no promise about it.
    if (row.kind == ListingLine::kCount) {
      EXPECT_EQ(count, row.count) << row.line;
    }
  }
}

}  // namespace
