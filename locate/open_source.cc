#include "locate/open_source.h"

#include <cstdlib>

#include "cmdline/options.h"
#include "diag/abort.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

bool find_first_name(const char* pattern, char* name) { return platform_find_first(pattern, name); }

ArchiverChoice chosen_archivers() {
  return ArchiverChoice{options.pk_mode != 0, options.unpacker_name, options.packer_name};
}

namespace {

// Opens the exact name, extracting it from the day's archive first when
// only the archive is there. |probe| is the probe pattern, which becomes the
// archive's name. Returns false when the file cannot be had.
bool open_plain_or_extracted(ListSource* source, const char* dir, const char* stem, char* probe) {
  char name[kFileNameSize];
  if (!find_first_name(source->path, name)) {
    to_archive_name(probe, options.archive_letter);
    if (extract_file(chosen_archivers(), probe, dir, stem, extension_text) != 0) return false;
    source->extracted = 1;
  }
  source->stream = platform_open(source->path, "rb");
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
  if (source == nullptr) abort_run(kFatal, "Not enough memory to open %s\n", probe);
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
