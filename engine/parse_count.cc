/*
 * Reads a decimal count: skips blanks and tabs, takes one sign, then folds digits into 16 bits,
 * wrapping modulo 65536.
 */
#include "engine/parse_count.h"

uint16_t parse_count(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = static_cast<uint16_t>(value * 10 + (text[i] - '0'));
  }
  // After "-", 1 gives 0 - 1 = 65535.
  return negative ? static_cast<uint16_t>(0 - value) : value;
}
