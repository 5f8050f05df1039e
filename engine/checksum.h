// The CRC-16 that a node list carries at the end of its first line.
//
// The register holds the remainder of the bytes so far, not yet multiplied by
// x^16 (the table form that shifts each byte in at the low end). Feeding the
// two bytes of the expected value after the body leaves 0 exactly when the
// expected value is the CRC-16/XMODEM of the body.
#ifndef TOLVANE_ENGINE_CHECKSUM_H_
#define TOLVANE_ENGINE_CHECKSUM_H_

#include <cstddef>
#include <cstdint>

// The most-significant-bit-first table of the polynomial 0x1021: entry i is
// i * 256 divided by the polynomial, eight shifts in 16 bits.
extern const uint16_t (&crc_table)[256];

// Shifts |byte| into the low end of |crc| and returns the new register.
uint16_t crc_step(uint8_t byte, uint16_t crc);

// Applies crc_step to each byte of the zero-terminated |text|, in order, and
// returns the register.
uint16_t crc_text(const char* text, uint16_t crc);

// Applies crc_step to each of the |size| bytes at |data| and returns the
// register; the same result as the byte-by-byte form, many bytes at a step.
uint16_t crc_block(const void* data, size_t size, uint16_t crc);

// Returns the number after the last space of the first line |line| (|size|
// bytes, the line end included), read with parse_count. A line without any
// space gives 0.
uint16_t expected_checksum(const char* line, size_t size);

// Folds the expected value into the body's register, high byte first, and
// returns the verdict: 0 when the list is sound, anything else when not.
uint16_t checksum_verdict(uint16_t running_crc, uint16_t expected_crc);

#endif  // TOLVANE_ENGINE_CHECKSUM_H_
