// The most a file taken out of an archive may hold, and how a message
// states it.
#ifndef TOLVANE_COMPANION_SIZE_LIMIT_H_
#define TOLVANE_COMPANION_SIZE_LIMIT_H_

#include <string>

// The most bytes a file taken out of an archive may hold: some fifty times
// the largest node list, and still far from filling a disk by surprise.
constexpr unsigned long long kExtractedFileMax = 512ull << 20;

// The limit as a sysop reads it: "512 MiB".
std::string size_limit_text();

#endif  // TOLVANE_COMPANION_SIZE_LIMIT_H_
