// The two questions a sysop may ask the tool instead of running it:
// "--help" and "--version".
#ifndef TOLVANE_RUN_HELP_H_
#define TOLVANE_RUN_HELP_H_

#include <cstdio>

// The exit status after an answer.
constexpr int kAnswered = 0;

// True when the argument vector |argv| (the program's name first, a null
// entry last) holds exactly one argument and it is "--help" or "--version",
// spelled so. Any other argument that names no switch stays a usage error.
bool asks_help_or_version(char** argv);

// Answers the question |word| ("--help" or "--version") on standard output:
// the usage screen, or the first line of the banner. Returns kAnswered.
int answer_help_or_version(const char* word);

// Writes the first line of the banner, the tool's name and version
// ("TOLVANE -- Version 4.00\n"), to |stream|.
void write_version_line(std::FILE* stream);

#endif  // TOLVANE_RUN_HELP_H_
