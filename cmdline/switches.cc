/*
 * Applies command-line arguments to the process-wide options. apply_switch first checks the exact
 * plan word, then parse_switch splits name from value and upper-cases the name. lookup_switch then
 * picks the first table row that the name abbreviates, and its code selects a helper setting
 * flags, path settings through apply_path_spec, or program-name pointers. Names from /PK point
 * into the argument or into one file-level copy.
 */
#include "cmdline/switches.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmdline/options.h"
#include "cmdline/paths.h"
#include "cmdline/usage_text.h"
#include "diag/report.h"
#include "dos/day_names.h"
#include "dos/path.h"

namespace {

// Room for a switch name; every table name is shorter.
constexpr size_t kNameSize = 16;

// The unpacker name of a /PK value that a comma cuts. The argument itself is
// read-only here, so the text before the comma lives in this copy instead.
std::string cut_unpacker_name;

void apply_pk_value(const char* value) {
  options.pk_mode = 1;
  // A /PK without a value, or with an empty one, only turns on pk_mode and leaves both names as
  // they were.
  if (value == nullptr || value[0] == 0) return;
  const char* comma = strchr(value, ',');
  if (comma == nullptr) {
    options.unpacker_name = value;
    return;
  }
  // The text before the comma may be empty, so "/PK=,MYA" sets an empty unpacker name; every later
  // cut /PK overwrites this single copy.
  cut_unpacker_name.assign(value, static_cast<size_t>(comma - value));
  options.unpacker_name = cut_unpacker_name.c_str();
  // Only a non-empty packer after the comma sets the packer and asks for an archive, so "/PK=MYX,"
  // keeps the default packer and make_archive.
  if (comma[1] != 0) {
    options.packer_name = comma + 1;
    options.make_archive = 1;
  }
}

// ZIP archives: their letter, and the companion in place of each program
// that /PK has not named, before or after this switch.
void apply_zip() {
  options.archive_letter = kZipArchiveLetter;
  options.pk_mode = 1;
  // These are pointer comparisons, not text comparisons. After "/PK=PKXARC" the unpacker name
  // points into the argument, so /ZIP leaves it as PKXARC.
  if (options.unpacker_name == kDefaultUnpacker) options.unpacker_name = kCompanionProgram;
  if (options.packer_name == kDefaultPacker) options.packer_name = kCompanionProgram;
}

void apply_archive(const char* value) {
  options.make_archive = 1;
  if (value == nullptr) return;
  apply_path_spec(value, options.archive_own_dir, nullptr);
  // archive_dir moves only for a usable value. A refused "/ARCHIVE=" prints the message and still
  // sets make_archive, but leaves archive_dir where it was.
  if (path_spec_usable(value)) options.archive_dir = options.archive_own_dir;
}

size_t longest_name(const SwitchEntry* table) {
  size_t longest = 0;
  for (; table->name != nullptr; ++table) {
    size_t length = strlen(table->name);
    if (length > longest) longest = length;
  }
  return longest;
}

}  // namespace

const SwitchEntry switch_table[] = {
    {"ARCHIVE", 1, kArchiveSwitch}, {"BRIDGE", 1, kBridgeSwitch}, {"CLEAN", 1, kCleanSwitch},
    {"EDIT", 1, kEditSwitch},       {"KILL", 1, kKillSwitch},     {"NEW", 1, kNewSwitch},
    {"OLD", 1, kOldSwitch},         {"PK", 1, kPkSwitch},         {"X", 1, kPkSwitch},
    {"ZIP", 1, kZipSwitch},         {nullptr, 0, kNoSwitch},
};

int16_t parse_switch(const char* argument, const SwitchEntry* table, const char** value) {
  const char* unused;
  if (value == nullptr) value = &unused;
  if (argument[0] != '/' && argument[0] != '-') {
    *value = argument;
    return kNoSwitch;
  }
  const char* name = argument + 1;
  const char* equals = strchr(name, '=');
  size_t length = equals == nullptr ? strlen(name) : static_cast<size_t>(equals - name);
  *value = equals == nullptr ? nullptr : equals + 1;
  // This check runs before the copy into upper, so no name of any length overruns the 16-byte
  // buffer, and a name longer than every table name could match no row anyway.
  if (length > longest_name(table) || length >= kNameSize) return kNoSwitch;

  char upper[kNameSize];
  memcpy(upper, name, length);
  upper[length] = 0;
  upper_case(upper);
  return lookup_switch(upper, table);
}

int16_t lookup_switch(const char* name, const SwitchEntry* table) {
  size_t length = strlen(name);
  for (; table->name != nullptr; ++table) {
    // strncmp over the length of |name| requires it to be a prefix of the row's name. A longer
    // name meets the row's terminating zero, so "ARCHIVES" misses ARCHIVE.
    if (strncmp(name, table->name, length) == 0 &&
        length >= static_cast<size_t>(table->min_length)) {
      return table->code;
    }
  }
  return table->code;
}

bool apply_switch(const char* argument) {
  // The whole argument is compared before parsing, so "--PLAN", "/PLAN" and "--plan=x" go to the
  // table and name no switch.
  if (strcmp(argument, kPlanWord) == 0) {
    options.plan = 1;
    return true;
  }
  const char* value = nullptr;
  switch (parse_switch(argument, switch_table, &value)) {
    case kArchiveSwitch:
      apply_archive(value);
      return true;
    case kBridgeSwitch:
      options.bridge = 1;
      return true;
    case kCleanSwitch:
      options.clean_old = 1;
      return true;
    case kEditSwitch:
      apply_path_spec(value, options.edit_dir, options.diff_stem);
      return true;
    case kKillSwitch:
      options.kill_extracted = 1;
      return true;
    case kNewSwitch:
      apply_path_spec(value, options.new_dir, options.list_stem);
      return true;
    case kOldSwitch:
      apply_path_spec(value, options.old_dir, options.list_stem);
      return true;
    case kPkSwitch:
      apply_pk_value(value);
      return true;
    case kZipSwitch:
      apply_zip();
      return true;
    default:
      return false;
  }
}

void write_usage(std::FILE* stream) { fprintf(stream, "%s", kUsageScreen); }
