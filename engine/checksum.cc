#include "engine/checksum.h"

#include <cstring>

#include "engine/parse_count.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLVANE_FOLDING 1
#endif

namespace {

constexpr uint16_t kPolynomial = 0x1021;

// Returns |value| * x^8 reduced by the polynomial, for a 16-bit remainder.
constexpr uint16_t times_x8(uint16_t value) {
  for (int bit = 0; bit < 8; ++bit) {
    value = static_cast<uint16_t>((value & 0x8000) ? (value << 1) ^ kPolynomial : value << 1);
  }
  return value;
}

struct CrcTables {
  // slice[k][i] is i * x^(8 * (k + 2)) reduced: the remainder of byte i
  // followed by k + 2 zero bytes. slice[0] is crc_table itself.
  uint16_t slice[16][256];
};

constexpr CrcTables make_tables() {
  CrcTables tables{};
  for (int i = 0; i < 256; ++i) {
    uint16_t value = times_x8(static_cast<uint16_t>(i << 8));
    tables.slice[0][i] = value;
    for (int k = 1; k < 16; ++k) {
      value = times_x8(value);
      tables.slice[k][i] = value;
    }
  }
  return tables;
}

constexpr CrcTables kTables = make_tables();

static_assert(kTables.slice[0][1] == 0x1021 && kTables.slice[0][255] == 0x1EF0,
              "the table must be that of CRC-16/XMODEM");

}  // namespace

const uint16_t (&crc_table)[256] = kTables.slice[0];

uint16_t crc_step(uint8_t byte, uint16_t crc) {
  return static_cast<uint16_t>(((crc << 8) | byte) ^ crc_table[crc >> 8]);
}

uint16_t crc_text(const char* text, uint16_t crc) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    crc = crc_step(*p, crc);
  }
  return crc;
}

namespace {

// Sixteen bytes at a step: the register moves up by 128 bits, each of its two
// bytes and the first fourteen new bytes are reduced through the table for
// their distance from the end, and the last two new bytes are the low bits.
uint16_t crc_by_slices(const unsigned char* p, size_t size, uint16_t crc) {
  const auto& t = kTables.slice;
  while (size >= 16) {
    crc = static_cast<uint16_t>(
        t[15][crc >> 8] ^ t[14][crc & 0xFF] ^ t[13][p[0]] ^ t[12][p[1]] ^ t[11][p[2]] ^
        t[10][p[3]] ^ t[9][p[4]] ^ t[8][p[5]] ^ t[7][p[6]] ^ t[6][p[7]] ^ t[5][p[8]] ^
        t[4][p[9]] ^ t[3][p[10]] ^ t[2][p[11]] ^ t[1][p[12]] ^ t[0][p[13]] ^
        (p[14] << 8) ^ p[15]);
    p += 16;
    size -= 16;
  }
  while (size-- > 0) crc = crc_step(*p++, crc);
  return crc;
}

#ifdef TOLVANE_FOLDING

// x^n reduced by the polynomial.
constexpr uint16_t x_power(unsigned n) {
  uint16_t value = 1;
  for (unsigned i = 0; i < n; ++i) {
    value = static_cast<uint16_t>((value & 0x8000) ? (value << 1) ^ kPolynomial : value << 1);
  }
  return value;
}

// Spans shorter than this go through the tables.
constexpr size_t kFoldingMinimum = 128;

// Returns |a| * x^|shift| in a form congruent to it and of fewer than 80
// bits: each 64-bit half of the 128-bit |a| is multiplied without carries by
// x^(shift + 64) or x^shift reduced, as |constants| holds them (low half
// x^shift, high half x^(shift + 64)).
__attribute__((target("pclmul,ssse3"))) inline __m128i fold(__m128i a, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, constants, 0x11), _mm_clmulepi64_si128(a, constants, 0x00));
}

// Sixteen bytes as a 128-bit polynomial, the first byte highest.
__attribute__((target("pclmul,ssse3"))) inline __m128i load_chunk(const unsigned char* p, size_t chunk,
                                                                  __m128i reverse) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * chunk)), reverse);
}

// The remainder of the register followed by |size| bytes, sixteen bytes as
// one 128-bit polynomial (the first byte highest), four of them folded in
// parallel, and the 128-bit rest reduced through the tables at the end.
__attribute__((target("pclmul,ssse3"))) uint16_t crc_by_folding(const unsigned char* p, size_t size,
                                                                uint16_t crc) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i by_one = _mm_set_epi64x(x_power(192), x_power(128));
  const __m128i by_four = _mm_set_epi64x(x_power(576), x_power(512));
  size_t chunks = size / 16;
  __m128i a0 = _mm_xor_si128(fold(_mm_cvtsi32_si128(crc), by_one), load_chunk(p, 0, reverse));
  __m128i a1 = load_chunk(p, 1, reverse), a2 = load_chunk(p, 2, reverse), a3 = load_chunk(p, 3, reverse);
  size_t chunk = 4;
  for (; chunk + 4 <= chunks; chunk += 4) {
    a0 = _mm_xor_si128(fold(a0, by_four), load_chunk(p, chunk, reverse));
    a1 = _mm_xor_si128(fold(a1, by_four), load_chunk(p, chunk + 1, reverse));
    a2 = _mm_xor_si128(fold(a2, by_four), load_chunk(p, chunk + 2, reverse));
    a3 = _mm_xor_si128(fold(a3, by_four), load_chunk(p, chunk + 3, reverse));
  }
  __m128i a = _mm_xor_si128(fold(a0, by_one), a1);
  a = _mm_xor_si128(fold(a, by_one), a2);
  a = _mm_xor_si128(fold(a, by_one), a3);
  for (; chunk < chunks; ++chunk) a = _mm_xor_si128(fold(a, by_one), load_chunk(p, chunk, reverse));
  unsigned char rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), _mm_shuffle_epi8(a, reverse));
  crc = crc_by_slices(rest, sizeof rest, 0);
  return crc_by_slices(p + 16 * chunks, size % 16, crc);
}

const bool kCanFold = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");

// Spans shorter than this go through the 16-byte folding.
constexpr size_t kWideFoldingMinimum = 512;

#define TOLVANE_WIDE_FOLDING __attribute__((target("pclmul,ssse3,vpclmulqdq,avx512f,avx512bw")))

// The same folding as fold, in each of the four 128-bit lanes of |a|.
TOLVANE_WIDE_FOLDING inline __m512i fold_wide(__m512i a, __m512i constants) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(a, constants, 0x11), _mm512_clmulepi64_epi128(a, constants, 0x00));
}

// Sixty-four bytes as four 128-bit polynomials, each with its first byte highest.
TOLVANE_WIDE_FOLDING inline __m512i load_wide(const unsigned char* p, size_t block, __m512i reverse) {
  return _mm512_shuffle_epi8(_mm512_loadu_si512(p + 64 * block), reverse);
}

// crc_by_folding with 64-byte registers: four of them, 256 bytes at a step.
// The lanes are then folded into one 128-bit rest as crc_by_folding does,
// and the bytes after the last whole 64 go through the tables.
TOLVANE_WIDE_FOLDING uint16_t crc_by_wide_folding(const unsigned char* p, size_t size, uint16_t crc) {
  const __m512i reverse = _mm512_set4_epi64(0x0001020304050607, 0x08090A0B0C0D0E0F, 0x0001020304050607,
                                            0x08090A0B0C0D0E0F);
  const __m128i by_one = _mm_set_epi64x(x_power(192), x_power(128));
  const __m512i by_64_bytes = _mm512_set4_epi64(x_power(576), x_power(512), x_power(576), x_power(512));
  const __m512i by_256_bytes = _mm512_set4_epi64(x_power(2112), x_power(2048), x_power(2112), x_power(2048));
  size_t blocks = size / 64;
  __m512i a0 = _mm512_xor_si512(_mm512_zextsi128_si512(fold(_mm_cvtsi32_si128(crc), by_one)), load_wide(p, 0, reverse));
  __m512i a1 = load_wide(p, 1, reverse), a2 = load_wide(p, 2, reverse), a3 = load_wide(p, 3, reverse);
  size_t block = 4;
  for (; block + 4 <= blocks; block += 4) {
    a0 = _mm512_xor_si512(fold_wide(a0, by_256_bytes), load_wide(p, block, reverse));
    a1 = _mm512_xor_si512(fold_wide(a1, by_256_bytes), load_wide(p, block + 1, reverse));
    a2 = _mm512_xor_si512(fold_wide(a2, by_256_bytes), load_wide(p, block + 2, reverse));
    a3 = _mm512_xor_si512(fold_wide(a3, by_256_bytes), load_wide(p, block + 3, reverse));
  }
  __m512i a = _mm512_xor_si512(fold_wide(a0, by_64_bytes), a1);
  a = _mm512_xor_si512(fold_wide(a, by_64_bytes), a2);
  a = _mm512_xor_si512(fold_wide(a, by_64_bytes), a3);
  for (; block < blocks; ++block) a = _mm512_xor_si512(fold_wide(a, by_64_bytes), load_wide(p, block, reverse));
  __m128i lanes[4];
  _mm512_storeu_si512(lanes, a);
  __m128i rest = lanes[0];
  for (int lane = 1; lane < 4; ++lane) rest = _mm_xor_si128(fold(rest, by_one), lanes[lane]);
  unsigned char bytes[16];
  const __m128i reverse_one = _mm_set_epi64x(0x0001020304050607, 0x08090A0B0C0D0E0F);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(rest, reverse_one));
  crc = crc_by_slices(bytes, sizeof bytes, 0);
  size_t done = 64 * blocks;
  return crc_by_slices(p + done, size - done, crc);
}

const bool kCanFoldWide = kCanFold && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw");

#endif  // TOLVANE_FOLDING

}  // namespace

uint16_t crc_block(const void* data, size_t size, uint16_t crc) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
#ifdef TOLVANE_FOLDING
  if (kCanFoldWide && size >= kWideFoldingMinimum) return crc_by_wide_folding(p, size, crc);
  if (kCanFold && size >= kFoldingMinimum) return crc_by_folding(p, size, crc);
#endif
  return crc_by_slices(p, size, crc);
}

uint16_t expected_checksum(const char* line, size_t size) {
  for (size_t i = size; i-- > 0;) {
    if (line[i] == ' ') return parse_count(line + i + 1, size - i - 1);
  }
  return 0;
}

uint16_t checksum_verdict(uint16_t running_crc, uint16_t expected_crc) {
  running_crc = crc_step(static_cast<uint8_t>(expected_crc >> 8), running_crc);
  return crc_step(static_cast<uint8_t>(expected_crc & 0xFF), running_crc);
}
