// Fuzzes the command line. The input, split at its zero bytes, is an
// argument vector that goes through reset_options and apply_switch until a
// switch is refused. After every switch the settings must keep their
// invariants, and every name composed from them must be the joined pieces
// cut to 64 characters, terminated, with compose_path saying whether it was
// cut. Every argument is also split with split_path into outputs of exactly
// the documented sizes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "cmdline/paths.h"
#include "dos/path.h"
#include "cmdline/switches.h"

namespace {

constexpr size_t kMaxArguments = 32;
constexpr size_t kDirSize = 66;
constexpr size_t kStemSize = 10;
constexpr size_t kRoom = 64;

// The arguments of the current input; the /PK names point into them.
std::vector<std::string> arguments;

bool terminated_within(const char* text, size_t size) { return memchr(text, 0, size) != nullptr; }

bool has_lower_case(const char* text) {
  for (; *text != 0; ++text) {
    if (*text >= 'a' && *text <= 'z') return true;
  }
  return false;
}

// A directory setting: terminated within its 66 bytes, upper case.
void check_dir(const char* dir) {
  if (!terminated_within(dir, kDirSize) || has_lower_case(dir)) abort();
}

// A stem setting: terminated within its 10 bytes, upper case, a period at
// most as its last character (the defaults end with one).
void check_stem(const char* stem) {
  if (!terminated_within(stem, kStemSize) || has_lower_case(stem)) abort();
  const char* period = strchr(stem, '.');
  if (period != nullptr && period[1] != 0) abort();
}

bool is_flag(int16_t value) { return value == 0 || value == 1; }

// The pieces joined without any limit, by the rules of compose_path.
std::string joined(const char* dir, const char* stem, const char* ext) {
  std::string out;
  if (dir[0] != 0) {
    out += dir;
    if (out.back() != '\\') out += '\\';
  }
  out += stem;
  if (ext[0] != 0) {
    if (out.empty() || out.back() != '.') out += '.';
    out += ext[0] == '.' ? ext + 1 : ext;
  }
  return out;
}

void check_compose(const char* dir, const char* stem, const char* ext) {
  std::unique_ptr<char[]> dest(new char[kRoom + 1]);
  bool whole = compose_path(dest.get(), nullptr, dir, stem, ext);
  std::string full = joined(dir, stem, ext);
  if (!terminated_within(dest.get(), kRoom + 1)) abort();
  if (full.compare(0, kRoom, dest.get()) != 0 || whole != (full.size() <= kRoom)) abort();
}

void check_names() {
  const char* dirs[] = {options.old_dir, options.new_dir, options.edit_dir, options.archive_own_dir,
                        options.archive_dir};
  const char* stems[] = {options.list_stem, options.diff_stem};
  const char* exts[] = {"123", "A23", "?23"};
  for (const char* dir : dirs) {
    for (const char* stem : stems) {
      for (const char* ext : exts) check_compose(dir, stem, ext);
    }
  }
}

// |before| holds the flags before the switch: they only ever go from 0 to 1.
void check_settings(const RunOptions& before) {
  check_dir(options.old_dir);
  check_dir(options.new_dir);
  check_dir(options.edit_dir);
  check_dir(options.archive_own_dir);
  if (options.archive_dir != options.new_dir && options.archive_dir != options.archive_own_dir) abort();
  check_stem(options.list_stem);
  check_stem(options.diff_stem);
  const int16_t flags[][2] = {{before.pk_mode, options.pk_mode},
                              {before.make_archive, options.make_archive},
                              {before.kill_extracted, options.kill_extracted},
                              {before.clean_old, options.clean_old},
                              {before.bridge, options.bridge},
                              {before.plan, options.plan}};
  for (const auto& flag : flags) {
    if (!is_flag(flag[1]) || flag[1] < flag[0]) abort();
  }
  if (options.unpacker_name == nullptr || options.packer_name == nullptr) abort();
  // The archive letter is A until /ZIP makes it Z for good, with pk_mode.
  if (options.archive_letter != 'A' && options.archive_letter != 'Z') abort();
  if (before.archive_letter == 'Z' && options.archive_letter != 'Z') abort();
  if (options.archive_letter == 'Z' && options.pk_mode != 1) abort();
  // Reading the names lets the sanitizer catch one that points into freed
  // memory.
  volatile size_t name_lengths = strlen(options.unpacker_name) + strlen(options.packer_name);
  (void)name_lengths;
  check_names();
}

// split_path must keep to outputs of 2, 65, 9 and 4 bytes.
void check_split(const std::string& path) {
  std::unique_ptr<char[]> drive(new char[2]);
  std::unique_ptr<char[]> dir(new char[65]);
  std::unique_ptr<char[]> stem(new char[9]);
  std::unique_ptr<char[]> ext(new char[4]);
  split_path(path.c_str(), drive.get(), dir.get(), stem.get(), ext.get());
  if (!terminated_within(drive.get(), 2) || !terminated_within(dir.get(), 65) ||
      !terminated_within(stem.get(), 9) || !terminated_within(ext.get(), 4)) {
    abort();
  }
  if (strchr(stem.get(), '.') != nullptr) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // apply_path_spec reports ignored values on standard output.
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reset_options();
  arguments.clear();
  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  while (start <= size && arguments.size() < kMaxArguments) {
    const void* zero = memchr(text + start, 0, size - start);
    size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : size;
    arguments.emplace_back(text + start, end - start);
    start = end + 1;
  }
  check_settings(options);
  for (const std::string& argument : arguments) {
    check_split(argument);
    RunOptions before = options;
    if (!apply_switch(argument.c_str())) break;
    check_settings(before);
  }
  return 0;
}
