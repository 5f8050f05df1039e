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
  // The index of the lowest set bit, 64 for none.
  static int lowest(uint64_t mask) { return mask ? __builtin_ctzll(mask) : 64; }
  // The number of clear bits above the highest set one, 64 for none.
  static int leading(uint64_t mask) { return mask ? __builtin_clzll(mask) : 64; }
};

#ifdef TOLVANE_WIDE_COMPARE
#define TOLVANE_WIDE_TARGET __attribute__((target("avx512f,avx512bw,popcnt,bmi,bmi2,lzcnt")))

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
  TOLVANE_WIDE_TARGET static int lowest(uint64_t mask) { return static_cast<int>(_tzcnt_u64(mask)); }
  TOLVANE_WIDE_TARGET static int leading(uint64_t mask) { return static_cast<int>(_lzcnt_u64(mask)); }
};
#endif

int lowest_bit(uint64_t mask) { return __builtin_ctzll(mask); }

// Line ends from |start| on, in the block at |block| whose line-end mask is
// |feeds| and which holds |block_size| bytes, one at a time: for the block
// where the count runs out or a line is over |limit|.
inline __attribute__((always_inline)) void walk_block(uint64_t feeds, size_t block, size_t block_size,
                                                      size_t limit, size_t max_lines, size_t* start, size_t* count) {
  while (feeds != 0 && *count < max_lines) {
    size_t end = block + static_cast<size_t>(lowest_bit(feeds)) + 1;
    feeds &= feeds - 1;
    while (end - *start > limit && *count < max_lines) {
      *start += limit;
      ++*count;
    }
    if (*count == max_lines) break;
    *start = end;
    ++*count;
  }
  // Every line feed before the end of this block has been seen, so bytes
  // from |start| on hold none: long enough, they make a piece.
  size_t seen = block + block_size;
  while (*count < max_lines && seen - *start >= limit) {
    *start += limit;
    ++*count;
  }
}

// scan_lines with the masks of |Feeds|. A whole block is taken at once when
// its line ends leave the count short of |max_lines| and its first line, the
// one that began before it, is within |limit| (the others are shorter than a
// block, and so is what follows the last). Its lines are then counted by
// population count without a branch on what the block holds; only a block
// where the count runs out or a line is too long is walked end by end.
template <typename Feeds>
inline __attribute__((always_inline)) size_t scan_with(const char* data, size_t size, size_t limit,
                                                       size_t max_lines, bool at_end, size_t* lines) {
  size_t start = 0;
  size_t count = 0;
  size_t block = 0;
  if (limit >= kBlock) {
    for (; block + kBlock <= size; block += kBlock) {
      uint64_t feeds = Feeds::block(data + block);
      size_t in_block = static_cast<size_t>(Feeds::count(feeds));
      // The first line end, or 64 when there is none: then the bytes from
      // |start| to the block's end must stay short of a piece.
      size_t first_end = block + static_cast<size_t>(Feeds::lowest(feeds)) + 1;
      if (__builtin_expect(in_block >= max_lines - count || first_end - start > limit, 0)) {
        walk_block(feeds, block, kBlock, limit, max_lines, &start, &count);
        if (count == max_lines) break;
        continue;
      }
      count += in_block;
      size_t after_last = block + kBlock - static_cast<size_t>(Feeds::leading(feeds));
      start = feeds != 0 ? after_last : start;
    }
  }
  for (; block < size && count < max_lines; block += kBlock) {
    size_t block_size = size - block < kBlock ? size - block : kBlock;
    uint64_t feeds = block_size == kBlock ? Feeds::block(data + block) : Feeds::tail(data + block, block_size);
    walk_block(feeds, block, block_size, limit, max_lines, &start, &count);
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
                          __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                          __builtin_cpu_supports("abm");
#endif

}  // namespace

size_t scan_lines(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines) {
#ifdef TOLVANE_WIDE_COMPARE
  if (kWideCompare) return scan_wide(data, size, limit, max_lines, at_end, lines);
#endif
  return scan_narrow(data, size, limit, max_lines, at_end, lines);
}
