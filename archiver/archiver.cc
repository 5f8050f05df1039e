#include "archiver/archiver.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diag/report.h"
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

// The arguments of a program as the host hands them over: a DOS path in the
// host's form (which may be longer), an empty one still an empty argument.
struct HostArguments {
  std::vector<std::string> forms;
  std::vector<const char*> texts;
};

// Flushes standard output and standard error, so that what was printed so
// far comes before the program's output, and makes the host's arguments.
// Returns false when the command line is too long to be run.
bool ready_to_run(const ProgramArgument* args, int count, HostArguments* host) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (command_line_length(args, count) > kCommandLineMax) return false;
  host->forms.resize(count);
  host->texts.resize(count);
  for (int i = 0; i < count; ++i) {
    host->texts[i] = args[i].text;
    if (args[i].kind == ArgumentKind::kWord || args[i].text[0] == '\0') continue;
    char form[kHostPathSize];
    if (args[i].kind == ArgumentKind::kDosInput) {
      platform_host_file_path(args[i].text, form);
    } else {
      platform_host_path(args[i].text, form);
    }
    host->forms[i] = form;
    host->texts[i] = host->forms[i].c_str();
  }
  return true;
}

// Writes the one line that says why the program |name| could not be run at
// all, and returns the status of such a run, -1.
int cannot_run(const char* name, const char* why) {
  report_error("cannot run %s: %s", name, why);
  return -1;
}

// The same for a command line too long to be passed.
int command_line_too_long(const char* name) {
  report_error("cannot run %s: its command line is longer than %d characters", name,
               static_cast<int>(kCommandLineMax));
  return -1;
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
  platform_host_file_path(archive_path, host);
  if (has_upper_case(last_component(host))) return false;
  std::FILE* archive = platform_open(archive_path, "rb");
  if (archive == nullptr) return false;
  std::fclose(archive);
  return true;
}

// True when the archive may be handed to the unpacker: a regular file
// stands under its name, or nothing at all does (the unpacker then has its
// own say, as an unpacker that looks for other kinds of archive may).
bool archive_can_be_handed_over(const char* archive_path) {
  std::FILE* archive = platform_open(archive_path, "rb");
  if (archive != nullptr) {
    std::fclose(archive);
    return true;
  }
  return platform_name_kind(archive_path) == NameKind::kAbsent;
}

// Removes whatever stands under |path| in any case, as far as it can. The
// count bounds the work should something go on putting entries there.
void remove_all_under(const char* path) {
  constexpr int kMostEntries = 16;
  for (int i = 0; i < kMostEntries && platform_name_kind(path) != NameKind::kAbsent; ++i) {
    if (platform_remove(path) != 0) return;
  }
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
  if (!archive_can_be_handed_over(archive_path)) return -1;
  char wanted[kPathRoom + 1];
  compose_path(wanted, nullptr, choice.pk_mode ? nullptr : dir, stem, extension);
  if (archive_is_lower_case(archive_path)) lower_case(last_component(wanted));
  if (choice.pk_mode) {
    const ProgramArgument args[] = {
        {"/r", ArgumentKind::kWord},
        {archive_path, ArgumentKind::kDosInput},
        {dir, ArgumentKind::kDosPath},
        {wanted, ArgumentKind::kWord},
    };
    return run_program(choice.unpacker_name, args, 4);
  }
  const ProgramArgument args[] = {
      {"ew", ArgumentKind::kWord},
      {archive_path, ArgumentKind::kDosInput},
      {wanted, ArgumentKind::kDosPath},
  };
  return run_program("arc", args, 3);
}

int extract_file(const ArchiverChoice& choice, const char* archive_path, const char* dir, const char* stem,
                 const char* extension) {
  char path[kPathRoom + 1];
  compose_path(path, nullptr, dir, stem, extension);
  if (platform_name_kind(path) != NameKind::kAbsent) return -1;
  int status = unpack_file(choice, archive_path, dir, stem, extension);
  if (status == 0 && platform_name_kind(path) == NameKind::kRegularFile) return 0;
  remove_all_under(path);
  return status != 0 ? status : -1;
}

int run_program(const char* name, const ProgramArgument* args, int count) {
  HostArguments host;
  if (!ready_to_run(args, count, &host)) return command_line_too_long(name);
  int status = platform_run(name, host.texts.data(), count);
  return status == -1 ? cannot_run(name, platform_run_failure()) : status;
}
