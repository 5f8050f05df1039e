// tolvane-archiver: the unpacker and packer that tolvane runs through /PK,
// so that lists and difference files published as ZIP archives (".Znn")
// are read like those in ARC archives (".Ann").
//
// It speaks the two command lines of /PK:
//   /r ARCHIVE DIR NAME     extract NAME from ARCHIVE into DIR
//   "oc a" ARCHIVE LIST     pack LIST into the ARC archive ARCHIVE
// ZIP archives are read with Info-ZIP unzip, ARC archives are read and made
// with arc, each run by the tool's own archiver calls. Nothing but DIR\NAME
// is ever written by an extraction.
#ifndef TOLVANE_COMPANION_COMPANION_H_
#define TOLVANE_COMPANION_COMPANION_H_

#include <cstddef>
#include <string>

#include "dos/path.h"

// The exit statuses of the companion.
constexpr int kCompanionDone = 0;       // the job was done (or help or the version was shown)
constexpr int kCompanionFailed = 1;     // the job failed; one line on stderr says why
constexpr int kCompanionBadUsage = 2;   // wrong arguments

// What a command line asks for.
enum class CompanionJob { kWrongArguments, kHelp, kVersion, kExtract, kPack };

// A parsed command line. The texts point into the arguments given to
// parse_companion_arguments and are owned by the caller; those a job does
// not use are empty.
struct CompanionRequest {
  CompanionJob job;
  const char* archive;
  const char* dir;    // extraction: the target directory, "" for the current one
  const char* name;   // extraction: the wanted file's bare name
  const char* list;   // packing: the file to pack
};

// Reads the |count| arguments |args| (the program name not among them):
// "-h" or "--help" alone; "--version" alone; "/r" with ARCHIVE, DIR and NAME, or with ARCHIVE
// and NAME only (an empty DIR vanishes from a DOS command line); "oc a" with
// ARCHIVE and LIST, also as the two words "oc" "a" (as a DOS command line
// splits it). Anything else is kWrongArguments. Values are not checked here.
CompanionRequest parse_companion_arguments(int count, const char* const* args);

// Checks the values of an extraction or packing request. Returns an empty
// text when they can be used, else a one-line reason without line end: a
// control character (below 32, or 127) in any value; an empty ARCHIVE, LIST
// or NAME; a NAME that holds "\", "/", ":", "..", "?" or
// "*", or that is not a DOS file name (a stem of at most 8 characters, an
// extension of at most 3); an ARCHIVE, or DIR\NAME, longer than a DOS path
// may be (64 characters).
std::string companion_request_problem(const CompanionRequest& request);

// What the first bytes of an archive say it is.
enum class ArchiveKind { kZip, kEmptyZip, kArc, kUnknown };

// Judges the |length| bytes at |head| (the start of the file, up to 4
// bytes): "PK\3\4" a ZIP archive, "PK\5\6" an empty one, a first byte 26 an
// ARC archive, anything else (a shorter file too) unknown.
ArchiveKind sniff_archive(const unsigned char* head, size_t length);

// Finds the archive that |archive| (a DOS path, at most 64 characters) names
// the way the tool finds its own files; when it is absent, the same name
// with "Z" as the first character of its three-character extension. Writes
// into |found| (kPathSize bytes) the directory part of |archive| and the
// name of the regular file found, as it is spelled on disk, so that the
// archiver is handed that file and no other of a name differing in case.
// Returns false when neither is there.
bool find_companion_archive(const char* archive, char* found);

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

// What a listing says of the wanted bare name, gathered as the listing
// arrives in pieces of any size: the members whose name without the folders
// it is stored under equals the wanted one ignoring ASCII case.
struct MemberChoice {
  bool arc;             // arc's listing rather than unzip's
  std::string wanted;
  int matches;          // how many members fit
  ArchiveEntry first;       // the first that fits
  std::string partial;  // the start of a line still to come whole
  bool overlong;        // a line longer than any member's line can be
};

// Starts a choice of the member named |name| in the listing of unzip, or
// with |arc| in that of arc.
MemberChoice start_member_choice(const char* name, bool arc);

// Takes the next |length| bytes of the listing.
void feed_listing(MemberChoice* choice, const char* bytes, size_t length);

// Takes the end of the listing (a last line without line end counts).
void end_listing(MemberChoice* choice);

// Judges a finished choice. Returns an empty text when exactly one member
// fits and it is a regular, unencrypted file of at most kExtractedFileMax
// bytes, else a one-line reason naming |archive|.
std::string member_choice_problem(const MemberChoice& choice, const char* archive);

// The pattern under which unzip matches exactly the member |member|, and no
// other: its wildcard characters escaped, and a leading "-" too.
std::string zip_member_pattern(const std::string& member);

// Does what |request| asks (parsed and checked) and reports a failure as one
// line on standard error. Returns kCompanionDone when DIR\NAME, or the
// packed ARCHIVE, then exists as a regular file, kCompanionFailed otherwise.
int run_companion_job(const CompanionRequest& request);

// The whole program: parses the |count| arguments |args|, shows the usage
// text (on standard output for help, on standard error for wrong
// arguments) or the name and version ("tolvane-archiver -- Version 4.00",
// on standard output), checks the values and runs the job. Every line on
// standard error starts with "tolvane-archiver: ". Returns the exit status.
int companion_main(int count, const char* const* args);

#endif  // TOLVANE_COMPANION_COMPANION_H_
