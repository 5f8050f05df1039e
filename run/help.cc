/*
 * Answers a lone "--help" or "--version" on standard output, with the usage screen or the banner's
 * version line, before any run begins.
 */
#include "run/help.h"

#include <cstring>

#include "cmdline/switches.h"
#include "diag/report.h"

namespace {

constexpr char kHelp[] = "--help";
constexpr char kVersion[] = "--version";

}  // namespace

bool asks_help_or_version(char** argv) {
  // The checks run in this order so that each entry is read only after the one before it proved
  // non-null.
  if (argv[0] == nullptr || argv[1] == nullptr || argv[2] != nullptr) return false;
  return std::strcmp(argv[1], kHelp) == 0 || std::strcmp(argv[1], kVersion) == 0;
}

int answer_help_or_version(const char* word) {
  if (std::strcmp(word, kHelp) == 0) {
    write_usage(stdout);
  } else {
    write_version_line(stdout);
  }
  return kAnswered;
}

void write_version_line(std::FILE* stream) {
  write_version(stream, "TOLVANE");
}
