#include "archiver/archiver.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos/path.h"
#include "platform/platform.h"

namespace {

// The length of the DOS command line: one space, then the arguments joined
// by single spaces.
size_t command_line_length(const ProgramArgument* args, int count) {
  size_t length = 1;
  for (int i = 0; i < count; ++i) length += std::strlen(args[i].text) + (i > 0 ? 1 : 0);
  return length;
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

}  // namespace

int pack_list(const ArchiverChoice& choice, const char* archive_path, const char* list_path) {
  const ProgramArgument args[] = {
      {choice.pk_mode ? "oc a" : "aw", ArgumentKind::kWord},
      {archive_path, ArgumentKind::kDosPath},
      {list_path, ArgumentKind::kDosPath},
  };
  return run_program(choice.pk_mode ? choice.packer_name : "arc", args, 3);
}

int unpack_file(const ArchiverChoice& choice, const char* archive_path, const char* dir, const char* stem,
                const char* extension) {
  if (dir == nullptr) dir = "";
  char wanted[kPathRoom + 1];
  compose_path(wanted, nullptr, choice.pk_mode ? nullptr : dir, stem, extension);
  if (archive_is_lower_case(archive_path)) lower_case(last_component(wanted));
  if (choice.pk_mode) {
    const ProgramArgument args[] = {
        {"/r", ArgumentKind::kWord},
        {archive_path, ArgumentKind::kDosPath},
        {dir, ArgumentKind::kDosPath},
        {wanted, ArgumentKind::kWord},
    };
    return run_program(choice.unpacker_name, args, 4);
  }
  const ProgramArgument args[] = {
      {"ew", ArgumentKind::kWord},
      {archive_path, ArgumentKind::kDosPath},
      {wanted, ArgumentKind::kDosPath},
  };
  return run_program("arc", args, 3);
}

int run_program(const char* name, const ProgramArgument* args, int count) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (command_line_length(args, count) > kCommandLineMax) return -1;
  // The host form of a path may be longer than its DOS form; an empty one
  // stays an empty argument.
  std::vector<std::string> host_forms(count);
  std::vector<const char*> host_args(count);
  for (int i = 0; i < count; ++i) {
    host_args[i] = args[i].text;
    if (args[i].kind != ArgumentKind::kDosPath || args[i].text[0] == '\0') continue;
    char host[kHostPathSize];
    platform_host_path(args[i].text, host);
    host_forms[i] = host;
    host_args[i] = host_forms[i].c_str();
  }
  return platform_run(name, host_args.data(), count);
}
