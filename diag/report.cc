#include "diag/report.h"

#include <cstdarg>

namespace {

// Far more than any line the programs report: two names, two paths on disk,
// a reason, or two first lines of 255 bytes each with every byte escaped.
constexpr size_t kLineSize = 4096;

const char* program_name = "tolvane";

}  // namespace

void write_version(std::FILE* stream, const char* program) {
  std::fprintf(stream, "%s -- Version %s.%s\n", program, kVersionMajor, kVersionMinor);
}

std::FILE* error_stream() {
  std::fflush(stdout);
  return stderr;
}

void set_program_name(const char* name) { program_name = name; }

void report_error(const char* format, ...) {
  char message[kLineSize];
  va_list values;
  va_start(values, format);
  std::vsnprintf(message, sizeof message, format, values);
  va_end(values);
  // One write, so that the line stays whole beside a child's output.
  std::fprintf(error_stream(), "%s: %s\n", program_name, message);
}

std::string failure_reason(const char* what, const char* name, const char* reason) {
  std::string text = what;
  if (name != nullptr && name[0] != '\0') text.append(" ").append(name);
  if (reason != nullptr && reason[0] != '\0') text.append(": ").append(reason);
  return text;
}

void report_failure(const char* what, const char* name, const char* reason) {
  report_error("%s", failure_reason(what, name, reason).c_str());
}
