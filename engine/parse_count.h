// Reading the counts of difference commands and the checksum of a first
// line.
#ifndef TOLVANE_ENGINE_PARSE_COUNT_H_
#define TOLVANE_ENGINE_PARSE_COUNT_H_

#include <cstddef>
#include <cstdint>

// Reads a decimal number from the start of |text| (|length| bytes, or up to
// its first zero byte if that comes earlier): blanks and tabs are skipped,
// one "+" or "-" is taken, then digits up to the first other byte. Returns
// the number modulo 65536, negated modulo 65536 after "-"; 0 when no digit
// follows.
uint16_t parse_count(const char* text, size_t length);

#endif  // TOLVANE_ENGINE_PARSE_COUNT_H_
