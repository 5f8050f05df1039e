#include "locate/open_source.h"

#include <cstdlib>
#include <cstring>

#include "archiver/archiver.h"
#include "cmdline/options.h"
#include "cmdline/paths.h"
#include "platform/platform.h"
#include "run/abort.h"

bool find_first_name(const char* pattern, char* name) { return platform_find_first(pattern, name); }

namespace {

// Opens the exact name, extracting it from the archive first when only the
// archive is there. Returns false when the file cannot be had.
bool open_plain_or_extracted(ListSource* source, const char* dir, const char* stem, char* pattern) {
  char name[13];
  if (!find_first_name(source->path, name)) {
    // The archive name is the probe pattern with "A" for its "?".
    pattern[strlen(pattern) - 3] = 'A';
    if (unpack_file(pattern, dir, stem, extension_text) != 0) return false;
    source->extracted = 1;
  }
  source->stream = platform_open(source->path, "rb");
  return source->stream != nullptr;
}

}  // namespace

ListSource* open_source(const char* dir, int16_t is_diff, int day) {
  const char* stem = is_diff ? options.diff_stem : options.list_stem;
  char pattern[kPathSize];
  char name[13];
  format_probe_extension(extension_text, day);
  // A name cut short by the 64-character room could fit another file, which
  // the clean-up might then delete; such a day counts as absent.
  if (!compose_path(pattern, nullptr, dir, stem, extension_text)) return nullptr;
  if (!find_first_name(pattern, name)) return nullptr;
  auto* source = static_cast<ListSource*>(calloc(1, sizeof(ListSource)));
  if (source == nullptr) abort_run(3, "Not enough memory to open %s\n", pattern);
  format_day_extension(extension_text, day);
  compose_path(source->path, nullptr, dir, stem, extension_text);
  if (!open_plain_or_extracted(source, dir, stem, pattern)) {
    free(source);
    return nullptr;
  }
  source->is_diff = is_diff;
  source->header_pending = is_diff;
  return source;
}
