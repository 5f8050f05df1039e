#include "companion/pack.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "companion/archive_file.h"
#include "companion/messages.h"
#include "companion/programs.h"
#include "companion/stream.h"
#include "diag/report.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

namespace {

// zip's options: no extra attributes (owner, times beyond the DOS one), no
// folders, nothing said, no directory entries.
constexpr const char* kZipOptions[] = {"-X", "-j", "-q", "-D"};
constexpr int kZipOptionCount = sizeof kZipOptions / sizeof kZipOptions[0];

// What a packer's failure names: "packing NODELIST.079 into NODELIST.Z79".
std::string packing_job(const CompanionRequest& request) {
  return std::string("packing ") + request.list + " into " + request.archive;
}

// Runs |program| with |args| to its end, passing on what it prints to
// standard output. Returns an empty text when it ended with status 0, else
// why not, naming |job|.
std::string run_to_end(const char* program, const char* const* args, int count, const std::string& job) {
  std::string why;
  PlatformChild* child = start_program(program, args, count, &why);
  if (child == nullptr) return why;
  char buffer[kCopyBufferSize];
  long got;
  while ((got = platform_read_child(child, buffer, sizeof buffer)) > 0) {
    std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
  }
  std::fflush(stdout);
  int status = platform_finish_reading(child);
  if (status != 0) return run_failure(program, status) + " " + job;
  return std::string();
}

// zip packs into a copy of the archive (when there is one) in a temporary
// folder beside it, so that the archive's other members stay and only the
// list's member is replaced; the copy takes the archive's name only when
// zip ended with status 0.
std::string pack_zip(const CompanionRequest& request) {
  std::string folder;
  if (!platform_create_temporary_folder(request.archive, &folder)) {
    return failure_reason("cannot write", request.archive, platform_error_text().c_str());
  }
  const char* name = last_component(request.archive);
  std::string packed = folder + "\\" + name;
  std::string why;
  if (!platform_copy_into_folder(request.archive, folder, name)) {
    why = failure_reason("cannot read", request.archive, platform_error_text().c_str());
  }
  if (why.empty()) {
    std::string archive_arg = host_argument(packed.c_str());
    std::string list_arg = host_argument(request.list);
    const char* args[kZipOptionCount + 2];
    for (int i = 0; i < kZipOptionCount; ++i) args[i] = kZipOptions[i];
    args[kZipOptionCount] = archive_arg.c_str();
    args[kZipOptionCount + 1] = list_arg.c_str();
    why = run_to_end(kZip, args, kZipOptionCount + 2, packing_job(request));
  }
  if (why.empty() && platform_take_from_folder(folder, name, request.archive) != FolderTake::kMoved) {
    why = failure_reason("cannot write", request.archive, platform_error_text().c_str());
  }
  platform_remove_temporary_folder(folder);
  return why;
}

std::string pack_arc(const CompanionRequest& request) {
  std::string archive_arg = host_argument(request.archive);
  std::string list_arg = host_argument(request.list);
  const char* args[] = {"aw", archive_arg.c_str(), list_arg.c_str()};
  return run_to_end(kArc, args, 3, packing_job(request));
}

}  // namespace

bool names_zip_archive(const char* archive) {
  const char* period = std::strrchr(last_component(archive), '.');
  if (period == nullptr || std::strlen(period + 1) != kExtensionMax) return false;
  return std::toupper(static_cast<unsigned char>(period[1])) == kZipArchiveLetter;
}

std::string pack_requested_list(const CompanionRequest& request) {
  std::string why = names_zip_archive(request.archive) ? pack_zip(request) : pack_arc(request);
  if (why.empty() && !is_there(request.archive)) why = std::string(request.archive) + " is not there after packing";
  return why;
}
