/*
 * Builds the shared pieces of one-line messages: control bytes (below 32, and 127) are shown as
 * "?", and a program's failure is worded from its status.
 */
#include "companion/messages.h"

#include <algorithm>

namespace {

constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kDelete = 127;

}  // namespace

bool is_control(char c) {
  // Without the cast, bytes above 127 would be negative as a signed char and count as control.
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < kFirstPrintable || byte == kDelete;
}

std::string shown_text(const std::string& text) {
  std::string shown = text;
  std::replace_if(shown.begin(), shown.end(), is_control, '?');
  return shown;
}

std::string member_in(const std::string& member, const char* archive) { return shown_text(member) + " in " + archive; }

std::string run_failure(const char* program, int status) {
  if (status == -1) return std::string("cannot run ") + program;
  return std::string(program) + " ended with status " + std::to_string(status);
}
