#include "companion/archive_file.h"

#include <cstdio>
#include <cstring>

#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

namespace {

constexpr size_t kHeadLength = 4;
constexpr unsigned char kArcMark = 26;

// Networks publish their ZIP archives with "Z" in place of the "A".
constexpr char kZipArchiveLetter = 'Z';

}  // namespace

ArchiveKind sniff_archive(const unsigned char* head, size_t length) {
  if (length >= kHeadLength && std::memcmp(head, "PK\3\4", kHeadLength) == 0) return ArchiveKind::kZip;
  if (length >= kHeadLength && std::memcmp(head, "PK\5\6", kHeadLength) == 0) return ArchiveKind::kEmptyZip;
  if (length >= 1 && head[0] == kArcMark) return ArchiveKind::kArc;
  return ArchiveKind::kUnknown;
}

ArchiveKind archive_kind(const char* archive) {
  std::FILE* in = platform_open(archive, "rb");
  if (in == nullptr) return ArchiveKind::kUnknown;
  unsigned char head[kHeadLength];
  size_t got = std::fread(head, 1, sizeof head, in);
  std::fclose(in);
  return sniff_archive(head, got);
}

bool find_companion_archive(const char* archive, char* found) {
  if (!compose_path(found, nullptr, nullptr, archive, nullptr)) return false;
  char name[kFileNameSize];
  if (!platform_find_first(found, name)) {
    const char* period = std::strrchr(last_component(found), '.');
    if (period == nullptr || std::strlen(period + 1) != kExtensionMax) return false;
    to_archive_name(found, kZipArchiveLetter);
    if (!platform_find_first(found, name)) return false;
  }
  // The name on disk, so that a file of the same name in another case (a
  // pipe, a directory) is never taken for it.
  char* last = last_component(found);
  if (std::strlen(last) == std::strlen(name)) std::memcpy(last, name, std::strlen(name));
  return true;
}

bool is_there(const char* path) {
  char name[kFileNameSize];
  return platform_find_first(path, name);
}
