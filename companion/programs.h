// Running the archivers the companion leaves the work to: unzip, zip and
// arc, each found along PATH only and reading nothing from the terminal.
#ifndef TOLVANE_COMPANION_PROGRAMS_H_
#define TOLVANE_COMPANION_PROGRAMS_H_

#include <cstddef>
#include <string>

#include "platform/platform.h"

// The program names.
constexpr char kUnzip[] = "unzip";
constexpr char kZip[] = "zip";
constexpr char kArc[] = "arc";

// A program's output flows through one buffer of this size.
constexpr size_t kCopyBufferSize = 64 * 1024;

// A DOS path as a program is to get it: the host form, and not taken for an
// option when it starts with "-".
std::string host_argument(const char* dos_path);

// Starts |program| with the |count| texts |args| apart from the tool (see
// platform_start_reading), without the settings through which unzip,
// zipinfo and zip take options from the environment. Returns the child to read
// from, or null with |why| set to a one-line reason when it cannot be run.
PlatformChild* start_program(const char* program, const char* const* args, int count, std::string* why);

#endif  // TOLVANE_COMPANION_PROGRAMS_H_
