// tolvane-archiver: the unpacker and packer that tolvane runs under /ZIP,
// or when /PK names it, so that lists and difference files published as
// ZIP archives (".Znn") are read and made like those in ARC archives
// (".Ann").
//
// It speaks the two command lines of /PK:
//   /r ARCHIVE DIR NAME     extract NAME from ARCHIVE into DIR
//   "oc a" ARCHIVE LIST     pack LIST into ARCHIVE
// ZIP archives are read with Info-ZIP unzip and made with zip, ARC archives
// are read and made with arc. Nothing but DIR\NAME is ever written by an
// extraction, nothing but ARCHIVE by packing.
//
// The pieces: request.h (the command line), archive_file.h (finding the
// archive and its kind), listing.h and member_choice.h (reading the
// archiver's listing and choosing the member), extract.h and pack.h (the
// two jobs), programs.h (running the archivers), messages.h and
// size_limit.h (what the messages share).
#ifndef TOLVANE_COMPANION_COMPANION_H_
#define TOLVANE_COMPANION_COMPANION_H_

#include "companion/request.h"

// The exit statuses of the companion.
constexpr int kCompanionDone = 0;       // the job was done (or help or the version was shown)
constexpr int kCompanionFailed = 1;     // the job failed; one line on stderr says why
constexpr int kCompanionBadUsage = 2;   // wrong arguments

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
