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

// The exit statuses of the companion.
constexpr int kCompanionDone = 0;       // the job was done (or help or the version was shown)
constexpr int kCompanionFailed = 1;     // the job failed; one line on stderr says why
constexpr int kCompanionBadUsage = 2;   // wrong arguments

// The most a ZIP member (or a listing of an archive) may hold: far more than
// any node list, far less than memory.
constexpr size_t kMaxMemberBytes = 64u << 20;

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
// text when they can be used, else a one-line reason without line end: an
// empty ARCHIVE, LIST or NAME; a NAME that holds "\", "/", ":", "..", "?" or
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
// the name found into |found| (66 bytes) and returns true; returns false
// when neither is there.
bool find_companion_archive(const char* archive, char* found);

// The ZIP member of |listing| (unzip's list of member names, one a line)
// whose last path component (after the last "/" or "\") equals |name|
// ignoring ASCII case; the first such in the listing. Returns false when
// there is none.
bool choose_zip_member(const std::string& listing, const char* name, std::string* member);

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
