// Finding the archive a request names, and reading what kind it is.
#ifndef TOLVANE_COMPANION_ARCHIVE_FILE_H_
#define TOLVANE_COMPANION_ARCHIVE_FILE_H_

#include <cstddef>
#include <string>

#include "dos/archive_kind.h"

// Reads up to the first 4 bytes of the file |archive| (a DOS path) and
// judges them into |kind|. Returns an empty text, or when the file cannot
// be read "cannot read ARCHIVE: " and the system's reason ("Permission
// denied").
std::string read_archive_kind(const char* archive, ArchiveKind* kind);

// Finds the archive that |archive| (a DOS path, at most 64 characters) names
// the way the tool finds its own files; when it is absent, the same name
// with "Z" as the first character of its three-character extension. Writes
// into |found| (kPathSize bytes) the directory part of |archive| and the
// name of the regular file found, as it is spelled on disk, so that the
// archiver is handed that file and no other of a name differing in case.
// Returns false when neither is there.
bool find_companion_archive(const char* archive, char* found);

// True when a regular file stands under the DOS path |path|.
bool is_there(const char* path);

#endif  // TOLVANE_COMPANION_ARCHIVE_FILE_H_
