/*
 * Classifies an archive by its first bytes. The two four-byte ZIP signatures are tried before the
 * single ARC mark, and each test first checks that enough bytes were given.
 */
#include "dos/archive_kind.h"

#include <cstring>

namespace {

// The first byte of every ARC member header.
constexpr unsigned char kArcMark = 26;

}  // namespace

ArchiveKind sniff_archive(const unsigned char* head, size_t length) {
  if (length >= kArchiveHeadLength && std::memcmp(head, "PK\3\4", kArchiveHeadLength) == 0) return ArchiveKind::kZip;
  if (length >= kArchiveHeadLength && std::memcmp(head, "PK\5\6", kArchiveHeadLength) == 0) {
    return ArchiveKind::kEmptyZip;
  }
  if (length >= 1 && head[0] == kArcMark) return ArchiveKind::kArc;
  return ArchiveKind::kUnknown;
}
