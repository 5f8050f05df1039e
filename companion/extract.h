// The extraction job: one member of a ZIP or ARC archive written under
// DIR\NAME, whole or not at all.
#ifndef TOLVANE_COMPANION_EXTRACT_H_
#define TOLVANE_COMPANION_EXTRACT_H_

#include <string>

#include "companion/request.h"

// Finds the archive that |request| names (or its "Z" name), tells its kind,
// chooses the member named NAME from the archiver's listing and streams it
// into DIR\NAME: written under a temporary name and renamed once all came,
// within the size limit, and the archiver ended with status 0. Returns an
// empty text when DIR\NAME then exists, else a one-line reason; nothing is
// left behind then.
std::string extract_requested_member(const CompanionRequest& request);

#endif  // TOLVANE_COMPANION_EXTRACT_H_
