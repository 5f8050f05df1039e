/*
 * Renders kExtractedFileMax in whole mebibytes by shifting off 20 bits: 512 << 20 gives "512 MiB".
 */
#include "companion/size_limit.h"

namespace {

constexpr int kMebibyteShift = 20;

}  // namespace

std::string size_limit_text() { return std::to_string(kExtractedFileMax >> kMebibyteShift) + " MiB"; }
