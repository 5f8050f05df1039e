/*
 * Writes the programs' lines on standard error and their version line. report_error formats a
 * message into a fixed buffer and escapes its control bytes through append_escaped. It then writes
 * the line, prefixed with the name that set_program_name last gave, to error_stream(), which first
 * flushes standard output. failure_reason joins what failed, a name and a reason into one text,
 * and report_failure sends that text through report_error.
 */
#include "diag/report.h"

#include <algorithm>
#include <cstdarg>

namespace {

// Far more than any line the programs report: two names, two paths on disk,
// a reason, or two first lines of 255 bytes each with every byte escaped.
constexpr size_t kLineSize = 4096;

// Used by report_error until set_program_name replaces it; the pointer is kept, not the text.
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

void append_escaped(const char* text, size_t size, bool escape_backslash, std::string* out) {
  constexpr unsigned char kFirstPrintable = 32;
  constexpr unsigned char kDelete = 127;
  for (size_t i = 0; i < size; ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    // Backslash is tested first: when not asked to double it, it falls through to the last branch
    // and is copied as it is.
    if (byte == '\\' && escape_backslash) {
      out->append("\\\\");
    } else if (byte == '\r') {
      out->append("\\r");
    } else if (byte == '\n') {
      out->append("\\n");
    } else if (byte == '\t') {
      out->append("\\t");
    } else if (byte < kFirstPrintable || byte == kDelete) {
      char code[8];
      // Eight bytes hold "\x", two digits and the terminator.
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      out->append(code);
    } else {
      out->push_back(static_cast<char>(byte));
    }
  }
}

void report_error(const char* format, ...) {
  char message[kLineSize];
  va_list values;
  va_start(values, format);
  int length = std::vsnprintf(message, sizeof message, format, values);
  va_end(values);
  // vsnprintf returns the length the full message would have had, so a longer message is cut to
  // the buffer's 4095 bytes. A negative result gives an empty message.
  size_t size = length < 0 ? 0 : std::min(static_cast<size_t>(length), sizeof message - 1);
  std::string line;
  append_escaped(message, size, false, &line);
  // One write, so that the line stays whole beside a child's output.
  std::fprintf(error_stream(), "%s: %s\n", program_name, line.c_str());
}

std::string failure_reason(const char* what, const char* name, const char* reason) {
  std::string text = what;
  // Each part brings its own separator: ("cannot write", "", "Permission denied") gives "cannot
  // write: Permission denied".
  if (name != nullptr && name[0] != '\0') text.append(" ").append(name);
  if (reason != nullptr && reason[0] != '\0') text.append(": ").append(reason);
  return text;
}

void report_failure(const char* what, const char* name, const char* reason) {
  // Passing the text as a "%s" value keeps a percent sign in a file name from being read as a
  // conversion.
  report_error("%s", failure_reason(what, name, reason).c_str());
}
