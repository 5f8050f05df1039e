// What an archive is, told by its first bytes rather than by its name.
#ifndef TOLVANE_DOS_ARCHIVE_KIND_H_
#define TOLVANE_DOS_ARCHIVE_KIND_H_

#include <cstddef>

// The kinds of archive a network's files come in.
enum class ArchiveKind { kZip, kEmptyZip, kArc, kUnknown };

// The bytes sniff_archive looks at, at the most.
constexpr size_t kArchiveHeadLength = 4;

// Judges the |length| bytes at |head| (the start of the file):
// "PK\3\4" a ZIP archive, "PK\5\6" an empty one, a first byte 26 an ARC
// archive, anything else (a shorter file too) unknown.
ArchiveKind sniff_archive(const unsigned char* head, size_t length);

#endif  // TOLVANE_DOS_ARCHIVE_KIND_H_
