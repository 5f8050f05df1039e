// The packing job: the new list packed into its archive.
#ifndef TOLVANE_COMPANION_PACK_H_
#define TOLVANE_COMPANION_PACK_H_

#include <string>

#include "companion/request.h"

// Packs LIST into ARCHIVE with "arc aw", found along PATH only; what arc
// prints is passed on to standard output. Returns an empty text when arc
// ended with status 0 and ARCHIVE is there, else a one-line reason.
std::string pack_requested_list(const CompanionRequest& request);

#endif  // TOLVANE_COMPANION_PACK_H_
