#include "companion/pack.h"

#include <cstdio>
#include <string>

#include "companion/archive_file.h"
#include "companion/messages.h"
#include "companion/programs.h"
#include "platform/platform.h"

std::string pack_requested_list(const CompanionRequest& request) {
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
  if (!is_there(request.archive)) return std::string(request.archive) + " is not there after packing";
  return std::string();
}
