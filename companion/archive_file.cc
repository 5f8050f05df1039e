/*
 * Locates the archive a request names and judges its kind from its first bytes.
 * find_companion_archive tries the name as given, then the same name with the ZIP letter in its
 * extension, and copies the on-disk spelling into the last path component. read_archive_kind is
 * then handed that path.
 */
#include "companion/archive_file.h"

#include <cstdio>
#include <cstring>

#include "diag/report.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

std::string read_archive_kind(const char* archive, ArchiveKind* kind) {
  std::FILE* in = platform_open(archive, "rb");
  if (in == nullptr) return failure_reason("cannot read", archive, platform_error_text().c_str());
  unsigned char head[kArchiveHeadLength];
  // A file shorter than the head gives fewer bytes, and sniff_archive judges only the |got| bytes
  // it has.
  size_t got = std::fread(head, 1, sizeof head, in);
  bool failed = std::ferror(in) != 0;
  std::string why = failed ? failure_reason("cannot read", archive, platform_error_text().c_str()) : std::string();
  std::fclose(in);
  *kind = sniff_archive(head, got);
  return why;
}

bool find_companion_archive(const char* archive, char* found) {
  if (!compose_path(found, nullptr, nullptr, archive, nullptr)) return false;
  char name[kFileNameSize];
  if (!platform_find_first(found, name)) {
    const char* period = std::strrchr(last_component(found), '.');
    // Only an extension of exactly kExtensionMax characters gets the Z name. "NODEDIFF." and a
    // name without a period fail here.
    if (period == nullptr || std::strlen(period + 1) != kExtensionMax) return false;
    to_archive_name(found, kZipArchiveLetter);
    if (!platform_find_first(found, name)) return false;
  }
  // The name on disk, so that a file of the same name in another case (a
  // pipe, a directory) is never taken for it.
  char* last = last_component(found);
  // The lengths match whenever only the case differs, so the copy keeps the existing terminator.
  if (std::strlen(last) == std::strlen(name)) std::memcpy(last, name, std::strlen(name));
  return true;
}

bool is_there(const char* path) {
  char name[kFileNameSize];
  return platform_find_first(path, name);
}
