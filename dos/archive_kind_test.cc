/*
 * Table test of sniff_archive. Exact signatures and a single mark byte are recognised. Near misses
 * are all unknown: a cut or different PK signature, lowercase "pk", plain text, the mark in second
 * place, and no bytes at all.
 */
#include "dos/archive_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArchiveKind, DecidesByTheFirstBytes) {
  struct Row {
    std::string head;
    ArchiveKind kind;
  } rows[] = {
      {std::string("PK\3\4", 4), ArchiveKind::kZip},
      {std::string("PK\5\6", 4), ArchiveKind::kEmptyZip},
      {std::string("\x1a\x08tqw", 5), ArchiveKind::kArc},
      {std::string("\x1a", 1), ArchiveKind::kArc},
      {std::string("PK\3", 3), ArchiveKind::kUnknown},
      {std::string("PK\1\2", 4), ArchiveKind::kUnknown},
      {std::string("pk\3\4", 4), ArchiveKind::kUnknown},
      {std::string(";A Nodelist", 11), ArchiveKind::kUnknown},
      {std::string("STANDIN\n", 8), ArchiveKind::kUnknown},
      {std::string("\0\x1a", 2), ArchiveKind::kUnknown},
      {std::string(), ArchiveKind::kUnknown},
  };
  for (const Row& row : rows) {
    // The string's bytes are handed over as unsigned bytes, as sniff_archive reads them.
    const unsigned char* head = reinterpret_cast<const unsigned char*>(row.head.data());
    EXPECT_EQ(sniff_archive(head, row.head.size()), row.kind) << row.head;
  }
}

}  // namespace
