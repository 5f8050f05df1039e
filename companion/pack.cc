#include "companion/pack.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "companion/archive_file.h"
#include "companion/messages.h"
#include "companion/programs.h"
#include "companion/stream.h"
#include "dos/day_names.h"
#include "dos/path.h"
#include "platform/platform.h"

namespace {

// zip's options: no extra attributes (owner, times beyond the DOS one), no
// folders, nothing said, no directory entries; "-" writes the archive to
// standard output.
constexpr const char* kZipOptions[] = {"-X", "-j", "-q", "-D", "-"};
constexpr int kZipOptionCount = sizeof kZipOptions / sizeof kZipOptions[0];

std::string pack_zip(const CompanionRequest& request) {
  std::string list_arg = host_argument(request.list);
  const char* args[kZipOptionCount + 1];
  for (int i = 0; i < kZipOptionCount; ++i) args[i] = kZipOptions[i];
  args[kZipOptionCount] = list_arg.c_str();
  std::string job = std::string("packing ") + request.list + " into " + request.archive;
  return write_program_output(kZip, args, kZipOptionCount + 1, "", request.archive, request.archive, job.c_str(),
                              kAnySize);
}

std::string pack_arc(const CompanionRequest& request) {
  std::string archive_arg = host_argument(request.archive);
  std::string list_arg = host_argument(request.list);
  const char* args[] = {"aw", archive_arg.c_str(), list_arg.c_str()};
  std::string why;
  PlatformChild* child = start_program(kArc, args, 3, &why);
  if (child == nullptr) return why;
  char buffer[kCopyBufferSize];
  long got;
  while ((got = platform_read_child(child, buffer, sizeof buffer)) > 0) {
    std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
  }
  std::fflush(stdout);
  int status = platform_finish_reading(child);
  if (status != 0) return run_failure(kArc, status) + " packing " + request.list + " into " + request.archive;
  return std::string();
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
