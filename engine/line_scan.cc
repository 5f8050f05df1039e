#include "engine/line_scan.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLVANE_WIDE_COMPARE 1
#endif

namespace {

constexpr size_t kBlock = 64;

#ifdef TOLVANE_WIDE_COMPARE
// One compare for the whole block where the CPU has 64-byte registers.
__attribute__((target("avx512bw"))) uint64_t feeds_in_block_wide(const char* data) {
  return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data), _mm512_set1_epi8('\n'));
}

const bool kWideCompare = __builtin_cpu_supports("avx512bw");
#endif

// Bit i is set when |data[i]| is a line feed, for the first 64 bytes.
uint64_t feeds_in_block(const char* data) {
#ifdef TOLVANE_WIDE_COMPARE
  if (kWideCompare) return feeds_in_block_wide(data);
  const __m128i feed = _mm_set1_epi8('\n');
  uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
    uint64_t bits = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
    mask |= bits << (16 * part);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (size_t i = 0; i < kBlock; ++i) mask |= static_cast<uint64_t>(data[i] == '\n') << i;
  return mask;
#endif
}

// The same for the |size| bytes (fewer than 64) at the end of the data.
uint64_t feeds_in_tail(const char* data, size_t size) {
  uint64_t mask = 0;
  for (size_t i = 0; i < size; ++i) mask |= static_cast<uint64_t>(data[i] == '\n') << i;
  return mask;
}

int lowest_bit(uint64_t mask) { return __builtin_ctzll(mask); }

}  // namespace

size_t scan_lines(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines) {
  size_t start = 0;
  size_t count = 0;
  for (size_t block = 0; block < size && count < max_lines; block += kBlock) {
    size_t block_size = size - block < kBlock ? size - block : kBlock;
    uint64_t feeds = block_size == kBlock ? feeds_in_block(data + block) : feeds_in_tail(data + block, block_size);
    while (feeds != 0 && count < max_lines) {
      size_t end = block + static_cast<size_t>(lowest_bit(feeds)) + 1;
      feeds &= feeds - 1;
      while (end - start > limit && count < max_lines) {
        start += limit;
        ++count;
      }
      if (count == max_lines) break;
      start = end;
      ++count;
    }
    // Every line feed before the end of this block has been seen, so bytes
    // from |start| on hold none: long enough, they make a piece.
    size_t seen = block + block_size;
    while (count < max_lines && seen - start >= limit) {
      start += limit;
      ++count;
    }
  }
  if (at_end) {
    while (count < max_lines && start < size) {
      start += size - start < limit ? size - start : limit;
      ++count;
    }
  }
  *lines = count;
  return start;
}
