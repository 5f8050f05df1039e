// The judgement of a sample generator's settings, before any file is written.
#ifndef TOLVANE_SAMPLE_SETTINGS_H_
#define TOLVANE_SAMPLE_SETTINGS_H_

#include <string>

#include "sample/generate.h"

// Returns true when |settings| can be generated: an output directory, a real
// Friday, 1 to 6 weeks, a size of 1 to kSampleSizeMax, a churn range within
// 0 to 100, stems that make file names and a short printable network text.
// Otherwise returns false with a one-line reason, naming the option, in
// |*error|.
bool check_sample_settings(const SampleSettings& settings, std::string* error);

#endif  // TOLVANE_SAMPLE_SETTINGS_H_
