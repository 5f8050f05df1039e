#include "engine/line_scan.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLVANE_WIDE_COMPARE 1
#endif

namespace {

constexpr size_t kBlock = 64;

// Bit i is set when |data[i]| is a line feed, for the |size| bytes (at most
// 64) at |data|; byte by byte, for any CPU.
uint64_t feeds_one_by_one(const char* data, size_t size) {
  uint64_t mask = 0;
  for (size_t i = 0; i < size; ++i) mask |= static_cast<uint64_t>(data[i] == '\n') << i;
  return mask;
}

// The line-end masks that the baseline CPU can make.
struct NarrowFeeds {
  static uint64_t block(const char* data) {
#ifdef TOLVANE_WIDE_COMPARE
    const __m128i feed = _mm_set1_epi8('\n');
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
      uint64_t bits = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
      mask |= bits << (16 * part);
    }
    return mask;
#else
    return feeds_one_by_one(data, kBlock);
#endif
  }
  static uint64_t tail(const char* data, size_t size) { return feeds_one_by_one(data, size); }
  static int count(uint64_t mask) { return __builtin_popcountll(mask); }
};

#ifdef TOLVANE_WIDE_COMPARE
#define TOLVANE_WIDE_TARGET __attribute__((target("avx512f,avx512bw,popcnt,bmi,bmi2")))

// One compare for the whole block where the CPU has 64-byte registers; the
// tail is loaded under a mask, so no byte past the data is touched.
struct WideFeeds {
  TOLVANE_WIDE_TARGET static uint64_t block(const char* data) {
    return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data), _mm512_set1_epi8('\n'));
  }
  TOLVANE_WIDE_TARGET static uint64_t tail(const char* data, size_t size) {
    __mmask64 present = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(size));
    return _mm512_mask_cmpeq_epi8_mask(present, _mm512_maskz_loadu_epi8(present, data), _mm512_set1_epi8('\n'));
  }
  TOLVANE_WIDE_TARGET static int count(uint64_t mask) { return static_cast<int>(_mm_popcnt_u64(mask)); }
};
#endif

int lowest_bit(uint64_t mask) { return __builtin_ctzll(mask); }
int highest_bit(uint64_t mask) { return 63 - __builtin_clzll(mask); }

// scan_lines with the masks of |Feeds|. A block whose line ends all fit in
// |max_lines| is taken whole, its lines counted by population count, when no
// line in it can be over |limit|: the first one is checked, and the others
// are shorter than a block. Only the block where the count runs out, or one
// with an over-long line, is walked line end by line end.
template <typename Feeds>
inline __attribute__((always_inline)) size_t scan_with(const char* data, size_t size, size_t limit,
                                                       size_t max_lines, bool at_end, size_t* lines) {
  size_t start = 0;
  size_t count = 0;
  for (size_t block = 0; block < size && count < max_lines; block += kBlock) {
    size_t block_size = size - block < kBlock ? size - block : kBlock;
    uint64_t feeds = block_size == kBlock ? Feeds::block(data + block) : Feeds::tail(data + block, block_size);
    if (feeds != 0) {
      size_t in_block = static_cast<size_t>(Feeds::count(feeds));
      if (in_block <= max_lines - count && limit >= kBlock && block + lowest_bit(feeds) + 1 - start <= limit) {
        count += in_block;
        start = block + static_cast<size_t>(highest_bit(feeds)) + 1;
        feeds = 0;
      }
    }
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

size_t scan_narrow(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines) {
  return scan_with<NarrowFeeds>(data, size, limit, max_lines, at_end, lines);
}

#ifdef TOLVANE_WIDE_COMPARE
TOLVANE_WIDE_TARGET size_t scan_wide(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end,
                                     size_t* lines) {
  return scan_with<WideFeeds>(data, size, limit, max_lines, at_end, lines);
}

const bool kWideCompare = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt") &&
                          __builtin_cpu_supports("bmi2");
#endif

}  // namespace

size_t scan_lines(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines) {
#ifdef TOLVANE_WIDE_COMPARE
  if (kWideCompare) return scan_wide(data, size, limit, max_lines, at_end, lines);
#endif
  return scan_narrow(data, size, limit, max_lines, at_end, lines);
}
