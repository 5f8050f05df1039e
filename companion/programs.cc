#include "companion/programs.h"

#include "diag/report.h"
#include "dos/path.h"

namespace {

// The variables through which unzip, zipinfo and zip take options that
// change what they write; the programs are run without them.
constexpr const char* kOptionVariables[] = {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT", "ZIP", "ZIPOPT"};
constexpr int kOptionVariableCount = sizeof kOptionVariables / sizeof kOptionVariables[0];

}  // namespace

std::string host_argument(const char* dos_path) {
  char host[kHostPathSize];
  platform_host_path(dos_path, host);
  return host[0] == '-' ? std::string("./") + host : std::string(host);
}

PlatformChild* start_program(const char* program, const char* const* args, int count, std::string* why) {
  PlatformChild* child = platform_start_reading(program, args, count, kOptionVariables, kOptionVariableCount);
  if (child == nullptr) *why = failure_reason("cannot run", (std::string(program) + " (looked for along PATH)").c_str(), platform_error_text().c_str());
  return child;
}
