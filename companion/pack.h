// The packing job: the new list packed into its archive, a ZIP archive
// when the archive's extension starts with the ZIP archive letter, an ARC
// archive otherwise.
#ifndef TOLVANE_COMPANION_PACK_H_
#define TOLVANE_COMPANION_PACK_H_

#include <string>

#include "companion/request.h"

// True when the DOS path |archive| names a ZIP archive: its extension has
// three characters, the first of them kZipArchiveLetter in either case
// (NODELIST.Z46).
bool names_zip_archive(const char* archive);

// Packs LIST into ARCHIVE. A ZIP archive is made with Info-ZIP zip, found
// along PATH only and run without its environment options: LIST as one
// member under its own file name without folders or extra attributes,
// added to a copy of the archive (when there is one) in a temporary folder
// beside it, so that its other members stay and only LIST's member is
// replaced; the copy takes the name ARCHIVE once zip ended with status 0.
// An ARC archive is made with "arc aw", whose messages are passed on to
// standard output. Returns an empty text when the archive is then there,
// else a one-line reason.
std::string pack_requested_list(const CompanionRequest& request);

#endif  // TOLVANE_COMPANION_PACK_H_
