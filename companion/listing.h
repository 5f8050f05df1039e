// Reading the lines of the two archivers' listings: unzip's long listing
// ("unzip -Z -s") and arc's ("arc l").
#ifndef TOLVANE_COMPANION_LISTING_H_
#define TOLVANE_COMPANION_LISTING_H_

#include <string>

// One member of an archive as a listing shows it; for a ZIP archive as unzip's long listing ("unzip -Z -s") shows
// it: the mode first, then the version (missing after a long VMS
// protection such as "RWED,RWED,RWED"), the system, the size, the kind
// ("t" text, "b" binary; upper case when encrypted) with a second letter,
// the method, the date, the time, and after one space the name, which may
// hold spaces itself.
struct ArchiveEntry {
  std::string name;
  bool regular;              // the mode's first letter is "-" or "?" (no type), or the mode is a VMS protection
  bool encrypted;
  unsigned long long size;   // as the archive states it
};

// Reads the listing line |line| (without its line end). Returns true and
// fills |entry| when it describes a member; false for the archive's heading
// and summary lines and anything else.
bool parse_zip_entry(const std::string& line, ArchiveEntry* entry);

// Reads the line |line| of arc's listing ("arc l"): a member's name, its
// length and its date as day, month and year, the month as arc names it
// ("???" for a month the archive states out of range). Returns true and
// fills |entry| (a regular, unencrypted file) when it describes a member;
// false for the heading and total lines and anything else.
bool parse_arc_entry(const std::string& line, ArchiveEntry* entry);

// What a line of a listing is.
enum class ListingLine {
  kMember,   // a member's line
  kCount,    // the line that states how many members the archive holds
  kFrame,    // another line the archiver writes around the members
  kUnknown,  // anything else
};

// Reads the line |line| (without its line end) of unzip's listing, or with
// |arc| of arc's. For a member's line fills |entry|; for the count line
// ("Zip file size: ... number of entries: N", "Total  N  ...") stores N in
// |count|. The frame lines are unzip's "Archive:" heading and its summary
// ("N file(s), ..."), arc's heading and its two rules.
ListingLine read_listing_line(const std::string& line, bool arc, ArchiveEntry* entry, unsigned long long* count);

#endif  // TOLVANE_COMPANION_LISTING_H_
