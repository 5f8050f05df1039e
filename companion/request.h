// The companion's command line: the two jobs of /PK, help and the version,
// and the checks on the values a job is given.
#ifndef TOLVANE_COMPANION_REQUEST_H_
#define TOLVANE_COMPANION_REQUEST_H_

#include <string>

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

// Composes DIR\NAME of an extraction request into |target| (kPathSize
// bytes). Returns false when it does not fit.
bool compose_target(const CompanionRequest& request, char* target);

#endif  // TOLVANE_COMPANION_REQUEST_H_
