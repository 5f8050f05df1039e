// Reading the lines of the two archivers' listings: unzip's long listing
// ("unzip -Z -s") and arc's ("arc l").
#ifndef TOLVANE_COMPANION_LISTING_H_
#define TOLVANE_COMPANION_LISTING_H_

#include <string>

// One member of an archive as a listing shows it; for a ZIP archive as unzip's long listing ("unzip -Z -s") shows
// it: the mode first, then the version, the system, the size, the kind
// ("t" text, "b" binary; upper case when encrypted) with a second letter,
// the method, the date, the time, and after one space the name, which may
// hold spaces itself.
struct ArchiveEntry {
  std::string name;
  bool regular;              // the mode's first letter is "-", or "?" (no type)
  bool encrypted;
  unsigned long long size;   // as the archive states it
};

// Reads the listing line |line| (without its line end). Returns true and
// fills |entry| when it describes a member; false for the archive's heading
// and summary lines and anything else.
bool parse_zip_entry(const std::string& line, ArchiveEntry* entry);

// Reads the line |line| of arc's listing ("arc l"): a member's name, its
// length and its date as day, month and year. Returns true and fills
// |entry| (a regular, unencrypted file) when it describes a member; false
// for the heading and total lines and anything else.
bool parse_arc_entry(const std::string& line, ArchiveEntry* entry);

#endif  // TOLVANE_COMPANION_LISTING_H_
