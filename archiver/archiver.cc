#include "archiver/archiver.h"

#include <cstdint>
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
// Returns false when the command line, |length| characters as composed, is
// too long to be run.
bool ready_to_run(const ProgramArgument* args, int count, size_t length, HostArguments* host) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (length > kCommandLineMax) return false;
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
// own say, as an unpacker that looks for other kinds of archive may). A
// regular file that cannot be read is named with the system's reason.
bool archive_can_be_handed_over(const char* archive_path) {
  std::FILE* archive = platform_open(archive_path, "rb");
  if (archive != nullptr) {
    std::fclose(archive);
    return true;
  }
  std::string reason = platform_error_text();
  NameKind kind = platform_name_kind(archive_path);
  if (kind == NameKind::kRegularFile) {
    report_failure("cannot read", platform_disk_name(archive_path).c_str(), reason.c_str());
  }
  return kind == NameKind::kAbsent;
}

// Runs |name| with |args| as run_program does, the command line counted
// as |length| characters: its length as composed, before a temporary
// folder took the place of a directory.
int run_program_counted(const char* name, const ProgramArgument* args, int count, size_t length) {
  HostArguments host;
  if (!ready_to_run(args, count, length, &host)) return command_line_too_long(name);
  int status = platform_run(name, host.texts.data(), count);
  return status == -1 ? cannot_run(name, platform_run_failure()) : status;
}

// The DOS path of the file |name| in the temporary folder |folder|.
std::string in_folder(const std::string& folder, const char* name) { return folder + "\\" + name; }

// Runs the packer on |list_path|, packing into |archive_path|, or with
// |folder| into the archive of that name in the temporary folder |folder|.
int run_packer(const ArchiverChoice& choice, const char* archive_path, const char* list_path,
               const std::string* folder) {
  std::string packed = folder ? in_folder(*folder, last_component(archive_path)) : archive_path;
  const ProgramArgument args[] = {
      {choice.pk_mode ? "oc a" : "aw", ArgumentKind::kWord},
      {packed.c_str(), ArgumentKind::kDosPath},
      {list_path, ArgumentKind::kDosPath},
  };
  const ProgramArgument composed[] = {args[0], {archive_path, ArgumentKind::kDosPath}, args[2]};
  return run_program_counted(choice.pk_mode ? choice.packer_name : "arc", args, 3, command_line_length(composed, 3));
}

// Runs the unpacker as unpack_file says, or with |folder| so that it
// writes the wanted file into the temporary folder |folder| instead of its
// directory.
int run_unpacker(const ArchiverChoice& choice, const char* archive_path, const char* dir, const char* stem,
                 const char* extension, const std::string* folder) {
  if (dir == nullptr) dir = "";
  if (!archive_can_be_handed_over(archive_path)) return -1;
  char wanted[kPathRoom + 1];
  compose_path(wanted, nullptr, choice.pk_mode ? nullptr : dir, stem, extension);
  if (archive_is_lower_case(archive_path)) lower_case(last_component(wanted));
  if (choice.pk_mode) {
    const ProgramArgument args[] = {
        {"/r", ArgumentKind::kWord},
        {archive_path, ArgumentKind::kDosInput},
        {folder ? folder->c_str() : dir, ArgumentKind::kDosPath},
        {wanted, ArgumentKind::kWord},
    };
    const ProgramArgument composed[] = {args[0], args[1], {dir, ArgumentKind::kDosPath}, args[3]};
    return run_program_counted(choice.unpacker_name, args, 4, command_line_length(composed, 4));
  }
  std::string target = folder ? in_folder(*folder, last_component(wanted)) : wanted;
  const ProgramArgument args[] = {
      {"ew", ArgumentKind::kWord},
      {archive_path, ArgumentKind::kDosInput},
      {target.c_str(), ArgumentKind::kDosPath},
  };
  const ProgramArgument composed[] = {args[0], args[1], {wanted, ArgumentKind::kDosPath}};
  return run_program_counted("arc", args, 3, command_line_length(composed, 3));
}

// How a program that ran ended, for a reason line: "ended with exit code
// 1", or "was stopped (code 9)" for a status with the way it ended in its
// high byte (a signal, or on Windows an exception).
std::string ending(int status) {
  constexpr int kCodeBits = 8;
  constexpr int kCodeMask = 0xff;
  if ((status >> kCodeBits) != 0) return "was stopped (code " + std::to_string(status & kCodeMask) + ")";
  return "ended with exit code " + std::to_string(status);
}

}  // namespace

int pack_list(const ArchiverChoice& choice, const char* archive_path, const char* list_path) {
  return run_packer(choice, archive_path, list_path, nullptr);
}

int unpack_file(const ArchiverChoice& choice, const char* archive_path, const char* dir, const char* stem,
                const char* extension) {
  return run_unpacker(choice, archive_path, dir, stem, extension, nullptr);
}

int extract_into_folder(const ArchiverChoice& choice, const char* archive_path, const char* dir, const char* stem,
                        const char* extension, const std::string& folder) {
  return run_unpacker(choice, archive_path, dir, stem, extension, &folder);
}

namespace {

// The size of the file |path|, or 0 when it cannot be read.
unsigned long long file_size(const char* path) {
  FILE* stream = platform_open(path, "rb");
  if (stream == nullptr) return 0;
  int64_t size = platform_stream_size(stream);
  fclose(stream);
  return size > 0 ? static_cast<unsigned long long>(size) : 0;
}

// What failed of an archive that was not made: "NODELIST.A72 not made: |what|".
std::string not_made(const char* archive_path, const char* what) {
  return std::string(archive_path) + " not made: " + what;
}

}  // namespace

std::string room_problem(const char* path, unsigned long long room) {
  constexpr size_t kChunk = 64 * 1024;
  static const char zeros[kChunk] = {};
  std::string temporary;
  FILE* stream = platform_create_temporary(path, &temporary);
  if (stream == nullptr) return platform_error_text();
  std::string why;
  for (unsigned long long left = room; left > 0 && why.empty();) {
    size_t part = left < kChunk ? static_cast<size_t>(left) : kChunk;
    if (fwrite(zeros, 1, part, stream) != part || fflush(stream) != 0) why = platform_error_text();
    left -= part;
  }
  if (fclose(stream) != 0 && why.empty()) why = platform_error_text();
  platform_discard_file(temporary);
  return why;
}

int make_archive_file(const ArchiverChoice& choice, const char* archive_path, const char* list_path) {
  const char* packer = choice.pk_mode ? choice.packer_name : "arc";
  const char* name = last_component(archive_path);
  std::string folder;
  if (!platform_create_temporary_folder(archive_path, &folder)) {
    report_failure(not_made(archive_path, "no temporary folder beside it").c_str(), nullptr,
                   platform_error_text().c_str());
    return -1;
  }
  int status = -1;
  if (!platform_copy_into_folder(archive_path, folder, name)) {
    report_failure(not_made(archive_path, "cannot copy it to add to it").c_str(), nullptr,
                   platform_error_text().c_str());
  } else {
    status = run_packer(choice, archive_path, list_path, &folder);
    if (status > 0) {
      // A packer says a full disk in words of its own: the tool tests the
      // room itself, so that the line gives the system's reason.
      std::string why = room_problem(archive_path, file_size(list_path));
      report_error("%s not made: %s %s%s%s", archive_path, packer, ending(status).c_str(), why.empty() ? "" : ": ",
                   why.c_str());
    }
    FolderTake taken = status == 0 ? platform_take_from_folder(folder, name, archive_path) : FolderTake::kMoved;
    if (taken == FolderTake::kNotLeft) report_error("%s not made: %s left no archive %s", archive_path, packer, name);
    if (taken == FolderTake::kNotMoved) {
      report_failure(not_made(archive_path, "it cannot take its name").c_str(), nullptr, platform_error_text().c_str());
    }
    if (taken != FolderTake::kMoved) status = -1;
  }
  platform_remove_temporary_folder(folder);
  return status;
}

namespace {

// Moves the file the unpacker left in |folder| to its name |path|, taken
// from |archive_path|. Returns 0 when it stands there; otherwise says why
// in one reason line and returns -1.
int take_extracted_file(const std::string& folder, const char* path, const char* archive_path) {
  FolderTake taken = platform_take_from_folder(folder, last_component(path), nullptr);
  if (taken == FolderTake::kMoved) return 0;
  std::string reason = platform_error_text();  // before naming the files, which may set the error anew
  std::string what = platform_disk_name(path) + " from " + platform_disk_name(archive_path);
  if (taken == FolderTake::kNotLeft) {
    report_error("cannot extract %s: the unpacker ended well but left no regular file of that name", what.c_str());
  } else {
    report_failure("cannot extract", (what + ": it cannot take its name").c_str(), reason.c_str());
  }
  return -1;
}

}  // namespace

int extract_file(const ArchiverChoice& choice, const char* archive_path, const char* dir, const char* stem,
                 const char* extension, std::string* kept_folder) {
  char path[kPathRoom + 1];
  compose_path(path, nullptr, dir, stem, extension);
  if (platform_name_kind(path) != NameKind::kAbsent) return -1;
  std::string folder;
  if (!platform_create_temporary_folder(path, &folder)) {
    report_failure("cannot extract", (std::string(path) + ": no temporary folder beside it").c_str(),
                   platform_error_text().c_str());
    return -1;
  }
  int status = run_unpacker(choice, archive_path, dir, stem, extension, &folder);
  if (status == 0 && kept_folder != nullptr) {
    *kept_folder = folder;
    return 0;
  }
  if (status == 0) status = take_extracted_file(folder, path, archive_path);
  platform_remove_temporary_folder(folder);
  return status;
}

int run_program(const char* name, const ProgramArgument* args, int count) {
  return run_program_counted(name, args, count, command_line_length(args, count));
}
