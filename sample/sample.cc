// tolvane-sample: writes an old node list, the weekly difference files that
// follow it and the list they must give, for tests, demonstrations and
// benchmarks.
#include <cstdio>
#include <cstring>
#include <string>

#include "sample/arguments.h"
#include "sample/generate.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kSampleUsage, stdout);
    return 0;
  }
  SampleSettings settings;
  settings.report = true;
  std::string error;
  if (!parse_sample_arguments(argc, argv, &settings, &error)) {
    std::fprintf(stderr, "tolvane-sample: %s\n%s", error.c_str(), kSampleUsage);
    return 2;
  }
  if (!generate_sample(settings, &error)) {
    std::fprintf(stderr, "tolvane-sample: %s\n", error.c_str());
    return 2;
  }
  return 0;
}
