/*
 * Composes day-numbered extensions into the given buffer, and rewrites a name's last three
 * characters in place for the archive and unfinished forms. Both rewrites leave a text shorter
 * than three characters as it is.
 */
#include "dos/day_names.h"

#include <cstdio>
#include <cstring>

char extension_text[kExtensionTextSize];

namespace {

// The extension of a day's name is its last three characters.
constexpr size_t kDayExtensionLength = 3;
constexpr int kDaysPerProbe = 100;

}  // namespace

void format_day_extension(char* out, int day) { snprintf(out, kExtensionTextSize, "%03d", day); }

void format_probe_extension(char* out, int day) {
  // Only day % 100 is kept, so days 23 and 123 share the probe "?23".
  snprintf(out, kExtensionTextSize, "?%02d", day % kDaysPerProbe);
}

void to_archive_name(char* path, char letter) {
  size_t length = strlen(path);
  if (length >= kDayExtensionLength) path[length - kDayExtensionLength] = letter;
}

void to_unfinished_name(char* path) {
  size_t length = strlen(path);
  // Copies exactly three bytes and no terminator, so the name keeps its length and ending.
  if (length >= kDayExtensionLength) memcpy(path + length - kDayExtensionLength, kUnfinishedExtension, kDayExtensionLength);
}
