#include "locate/open_source.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "cmdline/options.h"
#include "diag/abort.h"
#include "diag/report.h"
#include "dos/archive_kind.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

bool find_first_name(const char* pattern, char* name) { return platform_find_first(pattern, name); }

ArchiverChoice chosen_archivers() {
  return ArchiverChoice{options.pk_mode != 0, options.unpacker_name, options.packer_name};
}

namespace {

// What an archive on disk is: its kind, and the most bytes that extracting
// its first member needs, as far as its header tells (else its own size).
struct ArchiveFacts {
  ArchiveKind kind;
  unsigned long long room;
};

// Little-endian 32-bit value at |bytes|.
unsigned long long little_endian(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (static_cast<unsigned long long>(bytes[2]) << 16) |
         (static_cast<unsigned long long>(bytes[3]) << 24);
}

ArchiveFacts archive_facts(const char* archive) {
  // An ARC member header: mark 26, method, 13 bytes of name, then the
  // packed size, date, time and CRC; from method 2 on, the original size.
  constexpr size_t kArcOriginalSize = 25;
  constexpr unsigned char kArcOldMethod = 1;
  // A ZIP local header: "PK\3\4", and the member's size at byte 22.
  constexpr size_t kZipOriginalSize = 22;
  constexpr size_t kHeadSize = 30;
  ArchiveFacts facts{ArchiveKind::kUnknown, 0};
  FILE* stream = platform_open(archive, "rb");
  if (stream == nullptr) return facts;
  unsigned char head[kHeadSize] = {};
  size_t got = fread(head, 1, sizeof head, stream);
  if (fseek(stream, 0, SEEK_END) == 0) {
    long size = ftell(stream);
    if (size > 0) facts.room = static_cast<unsigned long long>(size);
  }
  fclose(stream);
  facts.kind = sniff_archive(head, got);
  unsigned long long declared = 0;
  if (got == kHeadSize && facts.kind == ArchiveKind::kArc && head[1] > kArcOldMethod) {
    declared = little_endian(head + kArcOriginalSize);
  } else if (got == kHeadSize && facts.kind == ArchiveKind::kZip) {
    declared = little_endian(head + kZipOriginalSize);
  }
  // A damaged header may claim anything: the test of the room never writes
  // more than some ten times the largest node list.
  constexpr unsigned long long kMostRoomTested = 64ull << 20;
  if (declared > facts.room) facts.room = declared < kMostRoomTested ? declared : kMostRoomTested;
  return facts;
}

// The archive of the day's file that is on disk: the "A" archive, else the
// ZIP archive of the same day ("Z" in its place). Empty when neither is.
std::string archive_on_disk(const char* archive_path, char* other) {
  if (platform_name_kind(archive_path) == NameKind::kRegularFile) return archive_path;
  to_archive_name(other, kZipArchiveLetter);
  if (platform_name_kind(other) == NameKind::kRegularFile) return other;
  return std::string();
}

// Says, in one reason line, why the file |path| could not be had from its
// archive |archive_path| (the "A" name) when the unpacker gave |status|.
// Says nothing where a line was written already: a program that could not
// be run at all.
void report_not_extracted(const char* path, const char* archive_path, int status) {
  std::string name = platform_disk_name(path);
  if (platform_name_kind(path) != NameKind::kAbsent) {
    report_failure("cannot extract", (name + ": something that is not a regular file stands under that name").c_str(),
                   nullptr);
    return;
  }
  char zip_path[kPathSize];
  strcpy(zip_path, archive_path);
  std::string archive = archive_on_disk(archive_path, zip_path);
  if (archive.empty()) {
    report_error("%s is not there, nor an archive of it (%s)", name.c_str(),
                 platform_disk_name(archive_path).c_str());
    return;
  }
  ArchiveFacts facts = archive_facts(archive.c_str());
  std::string archive_name = platform_disk_name(archive.c_str());
  ArchiverChoice choice = chosen_archivers();
  const char* unpacker = choice.pk_mode ? choice.unpacker_name : "arc";
  if ((facts.kind == ArchiveKind::kZip || facts.kind == ArchiveKind::kEmptyZip) && !choice.pk_mode) {
    report_error("%s is there only in %s, a ZIP archive, which arc cannot read: the switch /ZIP reads it",
                 name.c_str(), archive_name.c_str());
    return;
  }
  if (status == -1) return;
  std::string why = room_problem(path, facts.room);
  if (!why.empty()) {
    report_failure("cannot extract", (name + " from " + archive_name).c_str(), why.c_str());
    return;
  }
  report_error("%s could not extract %s from %s (status %d): what it printed above says why; most often the "
               "archive is damaged or cut short, or does not hold that file",
               unpacker, name.c_str(), archive_name.c_str(), status);
}

// Opens the exact name, extracting it from the day's archive first when
// only the archive is there. |probe| is the probe pattern, which becomes the
// archive's name. Returns false when the file cannot be had.
bool open_plain_or_extracted(ListSource* source, const char* dir, const char* stem, char* probe) {
  char name[kFileNameSize];
  if (!find_first_name(source->path, name)) {
    to_archive_name(probe, options.archive_letter);
    int status = extract_file(chosen_archivers(), probe, dir, stem, extension_text);
    if (status != 0) {
      report_not_extracted(source->path, probe, status);
      return false;
    }
    source->extracted = 1;
  }
  source->stream = platform_open(source->path, "rb");
  if (source->stream == nullptr) {
    std::string reason = platform_error_text();  // before naming the file, which may set the error anew
    report_failure("cannot read", platform_disk_name(source->path).c_str(), reason.c_str());
  }
  return source->stream != nullptr;
}

}  // namespace

ListSource* open_source(const char* dir, SourceKind kind, int day) {
  const char* stem = kind == kDifferenceFile ? options.diff_stem : options.list_stem;
  char probe[kPathSize];
  char name[kFileNameSize];
  format_probe_extension(extension_text, day);
  // A name cut short by the 64-character room could fit another file, which
  // the clean-up might then delete; such a day counts as absent.
  if (!compose_path(probe, nullptr, dir, stem, extension_text)) return nullptr;
  if (!find_first_name(probe, name)) return nullptr;
  auto* source = static_cast<ListSource*>(calloc(1, sizeof(ListSource)));
  if (source == nullptr) {
    report_error("the system gave no memory to open %s: close other programs, or raise the job's memory limit",
                 platform_disk_name(probe).c_str());
    abort_run(kFatal, "Not enough memory to open %s\n", probe);
  }
  format_day_extension(extension_text, day);
  compose_path(source->path, nullptr, dir, stem, extension_text);
  if (!open_plain_or_extracted(source, dir, stem, probe)) {
    free(source);
    return nullptr;
  }
  source->is_diff = kind;
  source->header_pending = kind;
  return source;
}
