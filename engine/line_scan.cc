#include "engine/line_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/checksum.h"
#include "engine/crc_folding.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define TOLVANE_WIDE_COMPARE 1
#endif

namespace {

constexpr size_t kBlock = 64;

// The masks of one block: bit i stands for byte i.
struct BlockMasks {
  uint64_t feeds;  // line feeds
  uint64_t zeros;  // zero bytes
};

// The line-end masks of two blocks in a row, and whether they hold a zero
// byte.
struct PairMasks {
  uint64_t low;   // line feeds of the first block
  uint64_t high;  // line feeds of the second
  bool zero;
};

// A pair's masks from those of its two blocks.
template <typename Masks>
inline __attribute__((always_inline)) PairMasks pair_of_blocks(const char* data) {
  BlockMasks low = Masks::block(data);
  BlockMasks high = Masks::block(data + kBlock);
  return PairMasks{low.feeds, high.feeds, (low.zeros | high.zeros) != 0};
}

// The masks of the |size| bytes (at most 64) at |data|, byte by byte, for
// any CPU.
BlockMasks masks_one_by_one(const char* data, size_t size) {
  BlockMasks masks{0, 0};
  for (size_t i = 0; i < size; ++i) {
    masks.feeds |= static_cast<uint64_t>(data[i] == '\n') << i;
    masks.zeros |= static_cast<uint64_t>(data[i] == '\0') << i;
  }
  return masks;
}

// The masks and bit counts that the baseline CPU can make.
struct NarrowMasks {
  static BlockMasks block(const char* data) {
#ifdef TOLVANE_WIDE_COMPARE
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    BlockMasks masks{0, 0};
    for (int part = 0; part < 4; ++part) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
      uint64_t feeds = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
      uint64_t zeros = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
      masks.feeds |= feeds << (16 * part);
      masks.zeros |= zeros << (16 * part);
    }
    return masks;
#else
    return masks_one_by_one(data, kBlock);
#endif
  }
  static PairMasks pair(const char* data) { return pair_of_blocks<NarrowMasks>(data); }
  static BlockMasks tail(const char* data, size_t size) { return masks_one_by_one(data, size); }
  // Whether nth finds the n-th line end of a mask without a loop.
  static constexpr bool kFindsNth = false;
  static int nth(uint64_t, size_t) { return 0; }
  static int count(uint64_t mask) { return __builtin_popcountll(mask); }
  // The number of zero bits above the highest set bit, 64 for none.
  static int leading(uint64_t mask) { return mask ? __builtin_clzll(mask) : 64; }
  // The index of the lowest set bit, 64 for none.
  static int lowest(uint64_t mask) { return mask ? __builtin_ctzll(mask) : 64; }
};

#ifdef TOLVANE_WIDE_COMPARE
#define TOLVANE_HALF_WIDE_FEATURES "avx2,popcnt,bmi,bmi2,lzcnt"
#define TOLVANE_HALF_WIDE_TARGET __attribute__((target(TOLVANE_HALF_WIDE_FEATURES)))

// Two loads and four compares for the whole block where the CPU has 32-byte
// registers, and the bit counts in one instruction each.
struct HalfWideMasks {
  TOLVANE_HALF_WIDE_TARGET static BlockMasks block(const char* data) {
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + kBlock / 2));
    return BlockMasks{equal(low, feed) | equal(high, feed) << (kBlock / 2),
                      equal(low, zero) | equal(high, zero) << (kBlock / 2)};
  }
  // Four loads, four compares for the line feeds, and one compare of the
  // bytes' minimum for the zero bytes.
  TOLVANE_HALF_WIDE_TARGET static PairMasks pair(const char* data) {
    const __m256i feed = _mm256_set1_epi8('\n');
    constexpr size_t kHalf = kBlock / 2;
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + kHalf));
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 2 * kHalf));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 3 * kHalf));
    __m256i least = _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d));
    __m256i zeros = _mm256_cmpeq_epi8(least, _mm256_setzero_si256());
    return PairMasks{equal(a, feed) | equal(b, feed) << kHalf, equal(c, feed) | equal(d, feed) << kHalf,
                     !_mm256_testz_si256(zeros, zeros)};
  }
  // Bit i set where byte i of |bytes| is the byte of |of|.
  TOLVANE_HALF_WIDE_TARGET static uint64_t equal(__m256i bytes, __m256i of) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, of)));
  }
  static BlockMasks tail(const char* data, size_t size) { return masks_one_by_one(data, size); }
  // Left to the loop: a processor of this kind may deposit bits slowly.
  static constexpr bool kFindsNth = false;
  static int nth(uint64_t, size_t) { return 0; }
  TOLVANE_HALF_WIDE_TARGET static int count(uint64_t mask) { return static_cast<int>(_mm_popcnt_u64(mask)); }
  TOLVANE_HALF_WIDE_TARGET static int lowest(uint64_t mask) { return static_cast<int>(_tzcnt_u64(mask)); }
  TOLVANE_HALF_WIDE_TARGET static int leading(uint64_t mask) { return static_cast<int>(_lzcnt_u64(mask)); }
};

#define TOLVANE_WIDE_FEATURES "avx512f,avx512bw,popcnt,bmi,bmi2,lzcnt"
#define TOLVANE_WIDE_TARGET __attribute__((target(TOLVANE_WIDE_FEATURES)))

// One load and two compares for the whole block where the CPU has 64-byte
// registers; the tail is loaded under a mask, so no byte past the data is
// touched.
struct WideMasks {
  TOLVANE_WIDE_TARGET static BlockMasks of(__m512i bytes, __mmask64 present) {
    return BlockMasks{_mm512_mask_cmpeq_epi8_mask(present, bytes, _mm512_set1_epi8('\n')),
                      _mm512_mask_testn_epi8_mask(present, bytes, bytes)};
  }
  TOLVANE_WIDE_TARGET static BlockMasks block(const char* data) { return of(_mm512_loadu_si512(data), ~__mmask64{0}); }
  TOLVANE_WIDE_TARGET static BlockMasks tail(const char* data, size_t size) {
    __mmask64 present = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(size));
    return of(_mm512_maskz_loadu_epi8(present, data), present);
  }
  // The index of the set bit of |mask| that has |n| set bits below it: the
  // bit deposited into the n-th place of the mask.
  static constexpr bool kFindsNth = true;
  TOLVANE_WIDE_TARGET static int nth(uint64_t mask, size_t n) {
    return static_cast<int>(_tzcnt_u64(_pdep_u64(uint64_t{1} << n, mask)));
  }
  TOLVANE_WIDE_TARGET static int count(uint64_t mask) { return static_cast<int>(_mm_popcnt_u64(mask)); }
  TOLVANE_WIDE_TARGET static int lowest(uint64_t mask) { return static_cast<int>(_tzcnt_u64(mask)); }
  TOLVANE_WIDE_TARGET static int leading(uint64_t mask) { return static_cast<int>(_lzcnt_u64(mask)); }
  TOLVANE_WIDE_TARGET static PairMasks pair(const char* data) { return pair_of_blocks<WideMasks>(data); }
};
#endif

int lowest_bit(uint64_t mask) { return __builtin_ctzll(mask); }

// Where a scan stands: the lines counted so far, the start of the line after
// them, and the block to look at next.
struct ScanState {
  size_t start;
  size_t count;
  size_t block;
};

// Line ends from |state->start| on, in the block at |state->block| whose
// line-end mask is |feeds| and which holds |block_size| bytes, one at a time:
// for the block where the count runs out or a line is over |limit|.
inline __attribute__((always_inline)) void walk_block(uint64_t feeds, size_t block_size, size_t limit,
                                                      size_t max_lines, ScanState* state) {
  size_t& start = state->start;
  size_t& count = state->count;
  while (feeds != 0 && count < max_lines) {
    size_t end = state->block + static_cast<size_t>(lowest_bit(feeds)) + 1;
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
  size_t seen = state->block + block_size;
  while (count < max_lines && seen - start >= limit) {
    start += limit;
    ++count;
  }
}

// The position just after the last line end of the block at |block| whose
// line-end mask is |feeds|, or |start| when it has none. A select by mask,
// not a branch: whether a block holds a line end follows no pattern a
// predictor could learn.
inline __attribute__((always_inline)) size_t after_last_feed(uint64_t feeds, size_t block, size_t start) {
  // The low bit keeps the count of leading zeros defined for an empty mask.
  size_t after_last = block + kBlock - static_cast<size_t>(__builtin_clzll(feeds | 1));
  size_t has_feed = size_t{0} - static_cast<size_t>(feeds != 0);
  return (after_last & has_feed) | (start & ~has_feed);
}

// Takes the block at |state->block| whole when its line ends leave the count
// short of |max_lines| and its first line, the one that began before it, is
// within |limit| (the others are shorter than a block, and so is what
// follows the last): its lines are counted by population count. Otherwise
// walks it end by end. Returns false, leaving |state->block| at the block,
// when the scan ends in it: the count ran out or a zero byte ends the data.
template <typename Masks, bool kZeroEnds>
inline __attribute__((always_inline)) bool take_block(const BlockMasks& masks, size_t limit, size_t max_lines,
                                                      ScanState* state) {
  size_t in_block = static_cast<size_t>(Masks::count(masks.feeds));
  // The first line end, or 64 when there is none: then the bytes from
  // |start| to the block's end must stay short of a piece.
  size_t first_end = state->block + static_cast<size_t>(Masks::lowest(masks.feeds)) + 1;
  if (__builtin_expect(in_block >= max_lines - state->count || first_end - state->start > limit ||
                           (kZeroEnds && masks.zeros != 0),
                       0)) {
    if (kZeroEnds && masks.zeros != 0) return false;
    if (Masks::kFindsNth && in_block >= max_lines - state->count && first_end - state->start <= limit) {
      // The count runs out at a line end of this block, and every line up
      // to it is within the limit: the span ends just after that line end.
      state->start = state->block + static_cast<size_t>(Masks::nth(masks.feeds, max_lines - state->count - 1)) + 1;
      state->count = max_lines;
      return false;
    }
    walk_block(masks.feeds, kBlock, limit, max_lines, state);
    if (state->count == max_lines) return false;
  } else {
    state->count += in_block;
    state->start = after_last_feed(masks.feeds, state->block, state->start);
  }
  state->block += kBlock;
  return true;
}

// What a scan adds to a checksum while it walks: nothing.
struct NoSum {};

inline __attribute__((always_inline)) void sum_pair(NoSum*, size_t) {}
inline __attribute__((always_inline)) void sum_up_to(NoSum*, size_t) {}

#ifdef TOLVANE_FOLDING
// Copies |size| bytes, fewer than a folding step, from |from| into a
// stream's stage at |to|: with the library's copy, or, where the folding is
// 64 bytes wide, with four moves under a mask inline, which cost a span
// far less than a call (the stage is filled and emptied once per span).
template <typename Lanes>
inline void copy_to_stage(unsigned char* to, const char* from, size_t size) {
  if (size > 0) memcpy(to, from, size);
}

template <>
TOLVANE_CRC_WIDE_TARGET inline void copy_to_stage<crc_folding::WideLanes>(
    unsigned char* to, const char* from, size_t size) {
  constexpr size_t kWidth = sizeof(__m512i);
  static_assert(crc_folding::Folder<crc_folding::WideLanes>::kStep == 4 * kWidth, "a step is four moves");
  for (size_t at = 0; at < 4 * kWidth; at += kWidth) {
    size_t left = size > at ? size - at : 0;
    __mmask64 present = left >= kWidth ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    _mm512_mask_storeu_epi8(to + at, present, _mm512_maskz_loadu_epi8(present, from + at));
  }
}

// Folds the bytes a scan has taken into a checksum stream's registers in
// the same walk, while they are in the cache: a step is folded once the
// scan's count of whole lines has passed its end, so no byte after the last
// line taken is ever folded, and the bytes short of a step at the end go to
// the stream's stage (close_sum). The first step is the stream's staged
// bytes completed from the data; the steps after it lie in the data.
template <typename Lanes>
struct FoldingSum {
  static constexpr size_t kStep = crc_folding::Folder<Lanes>::kStep;
  crc_folding::Folder<Lanes> folder;
  const unsigned char* data;
  const unsigned char* step;  // the bytes of the next step
  size_t step_end;            // where in the data the next step ends
  bool folded;                // a step was folded
};

// Starts adding the data at |data| (|size| bytes) to |*stream|.
template <typename Lanes>
inline __attribute__((always_inline)) void open_sum(FoldingSum<Lanes>* sum, CrcStream* stream, const char* data,
                                                    size_t size) {
  constexpr size_t kStep = FoldingSum<Lanes>::kStep;
  crc_folding::open_folder(&sum->folder, stream);
  sum->data = reinterpret_cast<const unsigned char*>(data);
  sum->folded = false;
  size_t staged = stream->staged_size;
  if (staged == 0) {
    sum->step = sum->data;
    sum->step_end = kStep;
    return;
  }
  // The stage is completed now; the bytes count only once the step is
  // folded, and they are only ever data that follows the staged bytes.
  sum->step_end = kStep - staged;
  copy_to_stage<Lanes>(stream->staged + staged, data, std::min(sum->step_end, size));
  sum->step = stream->staged;
}

// Folds the next step and moves on to the one after it.
template <typename Lanes>
inline __attribute__((always_inline)) void fold_next(FoldingSum<Lanes>* sum) {
  crc_folding::fold_step(&sum->folder, sum->step);
  sum->step = sum->data + sum->step_end;
  sum->step_end += FoldingSum<Lanes>::kStep;
  sum->folded = true;
}

// After a pair of blocks taken whole: folds as many steps as a pair holds,
// each only when the lines taken, which end at |taken|, cover it. Behind
// the scan by a step or two, this folds the same number of steps for every
// pair, so the test is one a predictor learns.
template <typename Lanes>
inline __attribute__((always_inline)) void sum_pair(FoldingSum<Lanes>* sum, size_t taken) {
  constexpr size_t kStep = FoldingSum<Lanes>::kStep;
  constexpr size_t kStepsPerPair = kStep < 2 * kBlock ? 2 * kBlock / kStep : 1;
  for (size_t i = 0; i < kStepsPerPair; ++i) {
    if (sum->step_end <= taken) fold_next(sum);
  }
}

// Folds every whole step that the lines taken, which end at |taken|, cover.
template <typename Lanes>
inline __attribute__((always_inline)) void sum_up_to(FoldingSum<Lanes>* sum, size_t taken) {
  while (sum->step_end <= taken) fold_next(sum);
}

// Ends adding to |*stream| the first |length| bytes of the data: every
// whole step they cover is folded, the registers go back into the stream,
// and the bytes after the last step folded, fewer than a step, wait in its
// stage.
template <typename Lanes>
inline __attribute__((always_inline)) void close_sum(FoldingSum<Lanes>* sum, CrcStream* stream, size_t length) {
  sum_up_to(sum, length);
  if (!sum->folded) {
    // No step was completed: the bytes join those staged. open_sum has
    // copied them there already unless the stage was empty.
    const char* bytes = reinterpret_cast<const char*>(sum->data);
    if (stream->staged_size == 0) copy_to_stage<Lanes>(stream->staged, bytes, length);
    stream->staged_size += length;
    return;
  }
  crc_folding::close_folder(sum->folder, stream);
  size_t folded_to = sum->step_end - FoldingSum<Lanes>::kStep;
  stream->staged_size = length - folded_to;
  copy_to_stage<Lanes>(stream->staged, reinterpret_cast<const char*>(sum->data) + folded_to, stream->staged_size);
}
#endif

// Two pairs in a row that each hold a line end leave no line between them
// longer than this: from just after the first pair's first byte to the end
// of the second pair.
constexpr size_t kFullPairsLine = 4 * kBlock - 1;

// The position just after the last line end of the pair at |block| whose
// masks are |pair|, which holds one.
template <typename Masks>
inline __attribute__((always_inline)) size_t after_last_in_pair(const PairMasks& pair, size_t block) {
  size_t high_empty = size_t{0} - static_cast<size_t>(pair.high == 0);
  return block + 2 * kBlock - static_cast<size_t>(Masks::leading(pair.high)) -
         (static_cast<size_t>(Masks::leading(pair.low)) & high_empty);
}

// Takes pairs from |*block| on for as long as each holds a line end and no
// zero byte and the count does not run out in it, for a |limit| of at least
// kFullPairsLine, right after a pair taken whole (|last|, at |*block| - two
// blocks): then no line is longer than |limit|, so neither the first line
// end nor the last of a pair is looked for, and the lines are only counted.
// Leaves |*block|, |*count| and |*start| after the last pair taken; steps of
// the checksum are folded as they are covered.
template <typename Masks, bool kZeroEnds, typename Sum>
inline __attribute__((always_inline)) void take_full_pairs(const char* data, size_t size, size_t max_lines,
                                                           PairMasks last, size_t* block, size_t* count,
                                                           size_t* start, Sum* sum) {
  size_t at = *block;
  size_t counted = *count;
  while (at + 2 * kBlock <= size) {
    PairMasks pair = Masks::pair(data + at);
    size_t in_pair = static_cast<size_t>(Masks::count(pair.low) + Masks::count(pair.high));
    bool whole = ((pair.low | pair.high) != 0) & (in_pair < max_lines - counted) & !(kZeroEnds && pair.zero);
    if (!whole) break;
    counted += in_pair;
    last = pair;
    // The lines taken reach at least past the pair's first byte.
    sum_pair(sum, at + 1);
    at += 2 * kBlock;
  }
  if (at != *block) {
    *start = after_last_in_pair<Masks>(last, at - 2 * kBlock);
    sum_up_to(sum, *start);
  }
  *block = at;
  *count = counted;
}

// Takes whole blocks two at a time, for a |limit| of at least two blocks:
// within two blocks every line but the first is then shorter than a piece,
// and so is what follows the last line end, so a pair that holds a line end
// is taken whole when its first line is within |limit|, the count does not
// run out in it and it holds no zero byte. Any other pair is taken block by
// block (take_block). Returns false when the scan ends in a block, leaving
// |state->block| at it.
template <typename Masks, bool kZeroEnds, typename Sum>
inline __attribute__((always_inline)) bool take_pairs(const char* data, size_t size, size_t limit, size_t max_lines,
                                                      ScanState* state, Sum* sum) {
  // The state is kept in locals here, where the compiler holds it in
  // registers.
  size_t block = state->block;
  size_t start = state->start;
  size_t count = state->count;
  while (block + 2 * kBlock <= size) {
    PairMasks pair = Masks::pair(data + block);
    size_t in_pair = static_cast<size_t>(Masks::count(pair.low) + Masks::count(pair.high));
    // Selects by mask, not branches: whether a block holds a line end
    // follows no pattern a predictor could learn. "lowest" and "leading"
    // are 64 for an empty mask, so the high block's first line end counts
    // only when the low block has none, and the low block's last only when
    // the high block has none.
    size_t low_empty = size_t{0} - static_cast<size_t>(pair.low == 0);
    size_t high_empty = size_t{0} - static_cast<size_t>(pair.high == 0);
    size_t first_end = block + 1 + static_cast<size_t>(Masks::lowest(pair.low)) +
                       (static_cast<size_t>(Masks::lowest(pair.high)) & low_empty);
    size_t after_last = block + 2 * kBlock - static_cast<size_t>(Masks::leading(pair.high)) -
                        (static_cast<size_t>(Masks::leading(pair.low)) & high_empty);
    bool whole = ((pair.low | pair.high) != 0) & (in_pair < max_lines - count) & (first_end - start <= limit) &
                 !(kZeroEnds && pair.zero);
    if (__builtin_expect(whole, 1)) {
      count += in_pair;
      start = after_last;
      block += 2 * kBlock;
      sum_pair(sum, start);
      if (limit >= kFullPairsLine) {
        take_full_pairs<Masks, kZeroEnds>(data, size, max_lines, pair, &block, &count, &start, sum);
      }
      continue;
    }
    *state = ScanState{start, count, block};
    if (!take_block<Masks, kZeroEnds>(Masks::block(data + state->block), limit, max_lines, state) ||
        !take_block<Masks, kZeroEnds>(Masks::block(data + state->block), limit, max_lines, state)) {
      return false;
    }
    start = state->start;
    count = state->count;
    block = state->block;
    sum_up_to(sum, start);
  }
  *state = ScanState{start, count, block};
  return true;
}

// Takes whole blocks one at a time, for a |limit| of at least one block.
// Returns false when the scan ends in a block, leaving |state->block| at it.
template <typename Masks, bool kZeroEnds>
inline __attribute__((always_inline)) bool take_blocks(const char* data, size_t size, size_t limit,
                                                       size_t max_lines, ScanState* state) {
  while (state->block + kBlock <= size) {
    if (!take_block<Masks, kZeroEnds>(Masks::block(data + state->block), limit, max_lines, state)) return false;
  }
  return true;
}

// Walks the blocks from |state->block| on end by end: the one where a faster
// step stopped, the blocks of a short |limit|, and the tail of the data.
// With |kZeroEnds| the data ends before its first zero byte. When nothing
// follows the data (|at_end|), the bytes after its last line end make lines
// too.
template <typename Masks, bool kZeroEnds>
inline __attribute__((always_inline)) void walk_rest(const char* data, size_t size, size_t limit, size_t max_lines,
                                                     bool at_end, ScanState* state) {
  for (; state->block < size && state->count < max_lines; state->block += kBlock) {
    size_t block_size = size - state->block < kBlock ? size - state->block : kBlock;
    BlockMasks masks = block_size == kBlock ? Masks::block(data + state->block)
                                            : Masks::tail(data + state->block, block_size);
    if (kZeroEnds && masks.zeros != 0) {
      // The data ends before the zero byte; what precedes it in the block stays.
      block_size = static_cast<size_t>(lowest_bit(masks.zeros));
      masks.feeds &= (uint64_t{1} << block_size) - 1;
      size = state->block + block_size;
      at_end = false;
    }
    walk_block(masks.feeds, block_size, limit, max_lines, state);
  }
  if (at_end) {
    while (state->count < max_lines && state->start < size) {
      state->start += size - state->start < limit ? size - state->start : limit;
      ++state->count;
    }
  }
}

// scan_lines with the masks of |Masks|; with |kZeroEnds| the data ends at its
// first zero byte, as for scan_lines_before_zero. Whole blocks are taken two
// at a time where |limit| allows it, then one at a time; only a block where
// the count runs out, a line is too long or a zero byte ends the data is
// walked end by end, and so is the tail.
template <typename Masks, bool kZeroEnds, typename Sum = NoSum>
inline __attribute__((always_inline)) size_t scan_with(const char* data, size_t size, size_t limit,
                                                       size_t max_lines, bool at_end, size_t* lines,
                                                       Sum* sum = nullptr) {
  ScanState state{0, 0, 0};
  bool going = limit < 2 * kBlock || take_pairs<Masks, kZeroEnds>(data, size, limit, max_lines, &state, sum);
  if (going && limit >= kBlock) take_blocks<Masks, kZeroEnds>(data, size, limit, max_lines, &state);
  walk_rest<Masks, kZeroEnds>(data, size, limit, max_lines, at_end, &state);
  *lines = state.count;
  return state.start;
}

template <bool kZeroEnds>
size_t scan_narrow(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines) {
  return scan_with<NarrowMasks, kZeroEnds>(data, size, limit, max_lines, at_end, lines);
}

#ifdef TOLVANE_WIDE_COMPARE
template <bool kZeroEnds>
TOLVANE_WIDE_TARGET size_t scan_wide(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end,
                                     size_t* lines) {
  return scan_with<WideMasks, kZeroEnds>(data, size, limit, max_lines, at_end, lines);
}

template <bool kZeroEnds>
TOLVANE_HALF_WIDE_TARGET size_t scan_half_wide(const char* data, size_t size, size_t limit, size_t max_lines,
                                               bool at_end, size_t* lines) {
  return scan_with<HalfWideMasks, kZeroEnds>(data, size, limit, max_lines, at_end, lines);
}

// The leading-zero count instruction is told by the extended feature bits,
// read directly: not every compiler's CPU check knows its name.
constexpr unsigned kExtendedFeatures = 0x80000001;
constexpr unsigned kLeadingZeroCountBit = 1u << 5;

bool has_leading_zero_count() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(kExtendedFeatures, &eax, &ebx, &ecx, &edx) != 0 && (ecx & kLeadingZeroCountBit) != 0;
}

const bool kBitInstructions = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
                              __builtin_cpu_supports("bmi2") && has_leading_zero_count();
const bool kHalfWideCompare = kBitInstructions && __builtin_cpu_supports("avx2");
const bool kWideCompare = kBitInstructions && __builtin_cpu_supports("avx512bw");
#endif

template <bool kZeroEnds>
size_t scan(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines) {
#ifdef TOLVANE_WIDE_COMPARE
  if (kWideCompare) return scan_wide<kZeroEnds>(data, size, limit, max_lines, at_end, lines);
  if (kHalfWideCompare) return scan_half_wide<kZeroEnds>(data, size, limit, max_lines, at_end, lines);
#endif
  return scan_narrow<kZeroEnds>(data, size, limit, max_lines, at_end, lines);
}

#ifdef TOLVANE_FOLDING
// scan_lines_before_zero with |Masks|, folding the lines taken into
// |*checksum| with |Lanes| in the same walk.
template <typename Masks, typename Lanes>
inline __attribute__((always_inline)) size_t scan_summed_with(const char* data, size_t size, size_t limit,
                                                              size_t max_lines, bool at_end, size_t* lines,
                                                              CrcStream* checksum) {
  FoldingSum<Lanes> sum;
  open_sum(&sum, checksum, data, size);
  size_t length = scan_with<Masks, true>(data, size, limit, max_lines, at_end, lines, &sum);
  close_sum(&sum, checksum, length);
  return length;
}

// One instance for each pair of compares and folding, built for the
// instructions of both: |Target| is the union of their features.
#define TOLVANE_SCAN_SUMMED(name, Masks, Lanes, Target)                                                    \
  Target size_t name(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines, \
                     CrcStream* checksum) {                                                               \
    return scan_summed_with<Masks, Lanes>(data, size, limit, max_lines, at_end, lines, checksum);          \
  }

#define TOLVANE_TARGET_OF(features) __attribute__((target(features)))
TOLVANE_SCAN_SUMMED(summed_narrow_narrow, NarrowMasks, crc_folding::NarrowLanes,
                    TOLVANE_TARGET_OF(TOLVANE_CRC_LANE_FEATURES))
TOLVANE_SCAN_SUMMED(summed_narrow_half_wide, NarrowMasks, crc_folding::HalfWideLanes,
                    TOLVANE_TARGET_OF(TOLVANE_CRC_HALF_WIDE_FEATURES))
TOLVANE_SCAN_SUMMED(summed_narrow_wide, NarrowMasks, crc_folding::WideLanes,
                    TOLVANE_TARGET_OF(TOLVANE_CRC_WIDE_FEATURES))
TOLVANE_SCAN_SUMMED(summed_half_wide_narrow, HalfWideMasks, crc_folding::NarrowLanes,
                    TOLVANE_TARGET_OF(TOLVANE_HALF_WIDE_FEATURES "," TOLVANE_CRC_LANE_FEATURES))
TOLVANE_SCAN_SUMMED(summed_half_wide_half_wide, HalfWideMasks, crc_folding::HalfWideLanes,
                    TOLVANE_TARGET_OF(TOLVANE_HALF_WIDE_FEATURES "," TOLVANE_CRC_HALF_WIDE_FEATURES))
TOLVANE_SCAN_SUMMED(summed_half_wide_wide, HalfWideMasks, crc_folding::WideLanes,
                    TOLVANE_TARGET_OF(TOLVANE_HALF_WIDE_FEATURES "," TOLVANE_CRC_WIDE_FEATURES))
TOLVANE_SCAN_SUMMED(summed_wide_wide, WideMasks, crc_folding::WideLanes,
                    TOLVANE_TARGET_OF(TOLVANE_WIDE_FEATURES "," TOLVANE_CRC_WIDE_FEATURES))
#undef TOLVANE_SCAN_SUMMED
#undef TOLVANE_TARGET_OF

// The folding of the checksum's stream, which the summed scan must use too.
// Beside it the scan compares 64 bytes at a time only where the folding
// is 64 bytes wide too: that processor has the 64-byte registers anyway,
// and the line-end masks land in mask registers, where the count and the
// tests need no move out of the vector unit (measured: the one walk at 30
// against 25 GB/s with 32-byte compares on a processor with both). Where
// the folding is narrower, 32-byte compares, so that no 64-byte
// instruction is run where nothing else needs one.
const crc_folding::Kind kFolding = crc_folding::folding_kind();

// The bytes the summed walk compares at a time, by the rule above.
int summed_compare_bytes() {
  if (kFolding == crc_folding::Kind::kWide && kWideCompare) return 64;
  return kHalfWideCompare ? 32 : 16;
}
const int kSummedCompare = summed_compare_bytes();
#endif

// scan_lines_before_zero that adds the bytes of the lines taken to
// |*checksum| in the same walk where the CPU can fold, and after the scan
// where it cannot.
size_t scan_summed(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines,
                   CrcStream* checksum) {
#ifdef TOLVANE_FOLDING
  using crc_folding::Kind;
  switch (kFolding) {
    case Kind::kWide:
      return (kSummedCompare == 64   ? summed_wide_wide
              : kSummedCompare == 32 ? summed_half_wide_wide
                                     : summed_narrow_wide)(data, size, limit, max_lines, at_end, lines, checksum);
    case Kind::kHalfWide:
      return (kSummedCompare == 32 ? summed_half_wide_half_wide : summed_narrow_half_wide)(
          data, size, limit, max_lines, at_end, lines, checksum);
    case Kind::kNarrow:
      return (kSummedCompare == 32 ? summed_half_wide_narrow : summed_narrow_narrow)(data, size, limit, max_lines,
                                                                                     at_end, lines, checksum);
    case Kind::kNone:
      break;
  }
#endif
  size_t length = scan<true>(data, size, limit, max_lines, at_end, lines);
  crc_stream_add(checksum, data, length);
  return length;
}

}  // namespace

const char* walk_path_name() {
#ifdef TOLVANE_FOLDING
  int folding_bytes = 0;
  switch (kFolding) {
    case crc_folding::Kind::kWide:
      folding_bytes = 64;
      break;
    case crc_folding::Kind::kHalfWide:
      folding_bytes = 32;
      break;
    case crc_folding::Kind::kNarrow:
      folding_bytes = 16;
      break;
    case crc_folding::Kind::kNone:
      break;
  }
  if (folding_bytes != 0) {
    static char name[64];
    snprintf(name, sizeof name, "%d-byte compares, %d-byte folding", kSummedCompare, folding_bytes);
    return name;
  }
#endif
  return "a scan, then the checksum sixteen bytes at a step by tables";
}

size_t scan_lines(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end, size_t* lines) {
  return scan<false>(data, size, limit, max_lines, at_end, lines);
}

size_t scan_lines_before_zero(const char* data, size_t size, size_t limit, size_t max_lines, bool at_end,
                              size_t* lines, CrcStream* checksum) {
  if (checksum != nullptr) return scan_summed(data, size, limit, max_lines, at_end, lines, checksum);
  return scan<true>(data, size, limit, max_lines, at_end, lines);
}
