#include "archiver/archiver.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "cmdline/paths.h"
#include "platform/platform.h"

namespace {

// The length of the DOS command line: one space, then the arguments joined
// by single spaces.
size_t command_line_length(const char* const* args, int count) {
  size_t length = 1;
  for (int i = 0; i < count; ++i) length += std::strlen(args[i]) + (i > 0 ? 1 : 0);
  return length;
}

// Flushes standard output and standard error, so that what was printed so
// far comes before the program's output. Returns false when the command line
// is too long to be run.
bool ready_to_run(const char* const* args, int count) {
  std::fflush(stdout);
  std::fflush(stderr);
  return command_line_length(args, count) <= static_cast<size_t>(kMaxCommandLine);
}

// Runs |name| as run_program does. The arguments whose bit is set in
// |path_args| (bit i for args[i]) are DOS paths: once the command line has
// passed the length check, they are handed over in host form.
int run_with_paths(const char* name, const char* const* args, int count, unsigned path_args) {
  if (!ready_to_run(args, count)) return -1;
  std::vector<std::string> hosts(count);
  std::vector<const char*> host_args(count);
  for (int i = 0; i < count; ++i) {
    host_args[i] = args[i];
    if (((path_args >> i) & 1u) == 0 || args[i][0] == '\0') continue;
    char host[kHostPathSize];
    platform_host_path(args[i], host);
    hosts[i] = host;
    host_args[i] = hosts[i].c_str();
  }
  return platform_run(name, host_args.data(), count);
}

// The last component of a path, DOS or host form.
char* last_component(char* path) {
  char* name = path;
  if (name[0] != '\0' && name[1] == ':') name += 2;
  for (char* p = name; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  return name;
}

bool has_upper_case(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') return true;
  }
  return false;
}

// True when |archive_path| names a file that is on disk under a name
// without upper-case letters.
bool archive_is_lower_case(const char* archive_path) {
  char host[kHostPathSize];
  platform_host_path(archive_path, host);
  if (has_upper_case(last_component(host))) return false;
  std::FILE* archive = platform_open(archive_path, "rb");
  if (archive == nullptr) return false;
  std::fclose(archive);
  return true;
}

void lower_case(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
}

}  // namespace

int pack_list(const char* archive_path, const char* list_path) {
  const unsigned paths = (1u << 1) | (1u << 2);  // the archive and the list
  if (options.pk_mode) {
    const char* args[] = {"oc a", archive_path, list_path};
    return run_with_paths(options.packer_name, args, 3, paths);
  }
  const char* args[] = {"aw", archive_path, list_path};
  return run_with_paths("arc", args, 3, paths);
}

int unpack_file(const char* archive_path, const char* dir, const char* stem,
                const char* extension) {
  if (dir == nullptr) dir = "";
  char wanted[65];
  compose_path(wanted, nullptr, options.pk_mode ? nullptr : dir, stem, extension);
  if (archive_is_lower_case(archive_path)) lower_case(last_component(wanted));
  if (options.pk_mode) {
    const char* args[] = {"/r", archive_path, dir, wanted};
    return run_with_paths(options.unpacker_name, args, 4, (1u << 1) | (1u << 2));
  }
  const char* args[] = {"ew", archive_path, wanted};
  return run_with_paths("arc", args, 3, (1u << 1) | (1u << 2));
}

int run_program(const char* name, const char* const* args, int count) {
  return run_with_paths(name, args, count, 0);
}

int run_program_captured(const char* name, const char* const* args, int count, size_t limit,
                         std::string* output) {
  output->clear();
  if (!ready_to_run(args, count)) return -1;
  return platform_run_captured(name, args, count, limit, output);
}
