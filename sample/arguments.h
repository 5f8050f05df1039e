// The command line of the sample generator.
#ifndef TOLVANE_SAMPLE_ARGUMENTS_H_
#define TOLVANE_SAMPLE_ARGUMENTS_H_

#include <string>

#include "sample/generate.h"

// The usage text, several lines, each ending in a line feed.
extern const char kSampleUsage[];

// Reads the options in |argv|[1] to |argv|[|argc| - 1] into |*settings|,
// whose fields keep their defaults where no option sets them; an option
// given twice takes its last value. Only the form of each value is checked
// here (generate_sample judges the values themselves). Returns true when
// every option is known and well formed and --out and --friday are given;
// otherwise false with a one-line reason in |*error|.
bool parse_sample_arguments(int argc, const char* const* argv, SampleSettings* settings,
                            std::string* error);

#endif  // TOLVANE_SAMPLE_ARGUMENTS_H_
