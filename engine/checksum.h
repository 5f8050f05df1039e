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
// register; the same result as the byte-by-byte form, many bytes at a step
// (a stream of one piece).
uint16_t crc_block(const void* data, size_t size, uint16_t crc);

// A register taken over bytes that arrive in pieces. Whole steps of bytes
// are folded into carry-less-multiplication registers that carry over from
// one piece to the next, and the bytes short of a step wait in |staged|, so
// that many short pieces cost little more than one long one. Made by
// crc_stream_start; owned by the caller, holds no pointer.
struct CrcStream {
  alignas(64) unsigned char registers[256];  // the folding registers, while |folding|
  unsigned char staged[256];                 // bytes not yet folded, fewer than a step
  size_t staged_size;
  bool folding;  // the registers hold every byte added since |crc|
  uint16_t crc;  // the register of the bytes before the folding ones
};

// Starts |*stream| from the register |crc|.
void crc_stream_start(CrcStream* stream, uint16_t crc);

// Adds the |size| bytes at |data| to |*stream|; they need not stay after the
// call.
void crc_stream_add(CrcStream* stream, const void* data, size_t size);

// Returns the register of every byte added so far, as crc_step would have
// left it; the stream goes on from there.
uint16_t crc_stream_value(CrcStream* stream);

// Returns the number after the last space of the first line |line| (|size|
// bytes, the line end included), read with parse_count. A line without any
// space gives 0.
uint16_t expected_checksum(const char* line, size_t size);

// Folds the expected value into the body's register, high byte first, and
// returns the verdict: 0 when the list is sound, anything else when not.
uint16_t checksum_verdict(uint16_t running_crc, uint16_t expected_crc);

#endif  // TOLVANE_ENGINE_CHECKSUM_H_
