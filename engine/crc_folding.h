// The carry-less-multiplication folding of the checksum, for the engine's
// own sources: the checksum's stream and the line scan that adds the bytes
// of the lines it walks to a stream in the same pass. Only where the CPU
// may have the instructions; folding_kind says whether this one does.
#ifndef TOLVANE_ENGINE_CRC_FOLDING_H_
#define TOLVANE_ENGINE_CRC_FOLDING_H_

#include <cstddef>
#include <cstdint>

#include "engine/checksum.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLVANE_FOLDING 1
#endif

namespace crc_folding {

// The widths of folding, each with the instructions it needs.
enum class Kind { kNone, kNarrow, kHalfWide, kWide };

// The widest folding this CPU can do; kNone where it cannot fold.
Kind folding_kind();

// The polynomial 0x1021, x^16 + x^12 + x^5 + 1, without its top bit.
constexpr uint16_t kPolynomial = 0x1021;

#ifdef TOLVANE_FOLDING

// x^n reduced by the polynomial.
constexpr uint16_t x_power(unsigned n) {
  uint16_t value = 1;
  for (unsigned i = 0; i < n; ++i) {
    value = static_cast<uint16_t>((value & 0x8000) ? (value << 1) ^ kPolynomial : value << 1);
  }
  return value;
}

// The two constants that move a 128-bit lane up by |bits| bits: the high
// half of the lane is multiplied by x^(bits + 64), the low half by x^bits.
struct Shift {
  uint16_t high;
  uint16_t low;
};

constexpr Shift shift_by(unsigned bits) { return Shift{x_power(bits + 64), x_power(bits)}; }

constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kLaneBytes = 16;
constexpr Shift kByOneLane = shift_by(kLaneBytes * kBitsPerByte);

#define TOLVANE_CRC_LANE_FEATURES "pclmul,ssse3"
#define TOLVANE_CRC_LANE_TARGET __attribute__((target(TOLVANE_CRC_LANE_FEATURES)))

// Returns |a| * x^shift in a form congruent to it and of fewer than 80
// bits: each 64-bit half of the 128-bit |a| is multiplied without carries by
// the constant |by| holds for it.
TOLVANE_CRC_LANE_TARGET inline __m128i fold_lane(__m128i a, __m128i by) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, by, 0x11), _mm_clmulepi64_si128(a, by, 0x00));
}

TOLVANE_CRC_LANE_TARGET inline __m128i lane_shift(Shift shift) { return _mm_set_epi64x(shift.high, shift.low); }

// The register |crc| moved up by one lane: what it contributes to a lane of
// sixteen bytes that follow it.
TOLVANE_CRC_LANE_TARGET inline __m128i crc_lane(uint16_t crc) {
  return fold_lane(_mm_cvtsi32_si128(crc), lane_shift(kByOneLane));
}

// The byte order that makes sixteen bytes one 128-bit polynomial, the first
// byte highest, as the two halves of a shuffle control.
constexpr int64_t kReversedHigh = 0x0001020304050607;
constexpr int64_t kReversedLow = 0x08090A0B0C0D0E0F;

TOLVANE_CRC_LANE_TARGET inline __m128i reversed_lane() { return _mm_set_epi64x(kReversedHigh, kReversedLow); }

// The register of |lane|, a 128-bit rest of folding, as sixteen bytes would
// leave it that follow a register of 0 (in checksum.cc).
TOLVANE_CRC_LANE_TARGET uint16_t lane_register(__m128i lane);

// The folding registers of each width. Their operations take and give the
// registers through pointers: a register passed by value between a
// function built for its instruction set and one that is not would change
// the calling convention, and some compilers refuse that even where every
// call is inlined.

// One folding register of sixteen bytes: one lane.
struct NarrowLanes {
  using Register = __m128i;
  TOLVANE_CRC_LANE_TARGET static Register load(const unsigned char* p) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reversed_lane());
  }
  TOLVANE_CRC_LANE_TARGET static Register fold(Register a, Shift by) { return fold_lane(a, lane_shift(by)); }
  TOLVANE_CRC_LANE_TARGET static Register add(Register a, Register b) { return _mm_xor_si128(a, b); }
  TOLVANE_CRC_LANE_TARGET static Register first_lane(__m128i lane) { return lane; }
  TOLVANE_CRC_LANE_TARGET static __m128i rest(Register a) { return a; }
};

#define TOLVANE_CRC_HALF_WIDE_FEATURES "pclmul,ssse3,avx,avx2,vpclmulqdq"
#define TOLVANE_CRC_HALF_WIDE_TARGET __attribute__((target(TOLVANE_CRC_HALF_WIDE_FEATURES)))

// One folding register of thirty-two bytes: two lanes, each folded as
// NarrowLanes folds its one.
struct HalfWideLanes {
  using Register = __m256i;
  TOLVANE_CRC_HALF_WIDE_TARGET static Register load(const unsigned char* p) {
    const __m256i reverse = _mm256_set_epi64x(kReversedHigh, kReversedLow, kReversedHigh, kReversedLow);
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
  }
  TOLVANE_CRC_HALF_WIDE_TARGET static Register fold(Register a, Shift by) {
    const __m256i constants = _mm256_set_epi64x(by.high, by.low, by.high, by.low);
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(a, constants, 0x11), _mm256_clmulepi64_epi128(a, constants, 0x00));
  }
  TOLVANE_CRC_HALF_WIDE_TARGET static Register add(Register a, Register b) { return _mm256_xor_si256(a, b); }
  TOLVANE_CRC_HALF_WIDE_TARGET static Register first_lane(__m128i lane) { return _mm256_zextsi128_si256(lane); }
  // The lanes folded into one, the first lane highest.
  TOLVANE_CRC_HALF_WIDE_TARGET static __m128i rest(Register a) {
    return _mm_xor_si128(fold_lane(_mm256_castsi256_si128(a), lane_shift(kByOneLane)), _mm256_extracti128_si256(a, 1));
  }
};

#define TOLVANE_CRC_WIDE_FEATURES "pclmul,ssse3,avx,avx2,vpclmulqdq,avx512f,avx512bw"
#define TOLVANE_CRC_WIDE_TARGET __attribute__((target(TOLVANE_CRC_WIDE_FEATURES)))

// One folding register of sixty-four bytes: four lanes.
struct WideLanes {
  using Register = __m512i;
  TOLVANE_CRC_WIDE_TARGET static Register load(const unsigned char* p) {
    const __m512i reverse = _mm512_set4_epi64(kReversedHigh, kReversedLow, kReversedHigh, kReversedLow);
    return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse);
  }
  TOLVANE_CRC_WIDE_TARGET static Register fold(Register a, Shift by) {
    const __m512i constants = _mm512_set4_epi64(by.high, by.low, by.high, by.low);
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(a, constants, 0x11), _mm512_clmulepi64_epi128(a, constants, 0x00));
  }
  TOLVANE_CRC_WIDE_TARGET static Register add(Register a, Register b) { return _mm512_xor_si512(a, b); }
  TOLVANE_CRC_WIDE_TARGET static Register first_lane(__m128i lane) { return _mm512_zextsi128_si512(lane); }
  TOLVANE_CRC_WIDE_TARGET static __m128i rest(Register a) {
    __m128i lanes[4];
    _mm512_storeu_si512(lanes, a);
    __m128i rest = lanes[0];
    for (int lane = 1; lane < 4; ++lane) rest = _mm_xor_si128(fold_lane(rest, lane_shift(kByOneLane)), lanes[lane]);
    return rest;
  }
};

// The operations the folding needs, on registers of |Lanes| held in memory
// (which the compiler keeps in the CPU's registers once all is inlined).
// Each is built for the instruction set of |Lanes|, given as |Target|.
#define TOLVANE_FOLDING_STEPS(Lanes, Target)                                                       \
  template <>                                                                                    \
  struct Steps<Lanes> {                                                                          \
    using Register = Lanes::Register;                                                            \
    /* *a becomes |crc| moved up to meet the register's width of bytes at |p|, plus them. */     \
    Target static void start(Register* a, uint16_t crc, const unsigned char* p) {                \
      *a = Lanes::add(Lanes::first_lane(crc_lane(crc)), Lanes::load(p));                         \
    }                                                                                            \
    Target static void load(Register* a, const unsigned char* p) { *a = Lanes::load(p); }        \
    /* *a moved up by |by|, plus the register's width of bytes at |p|. */                       \
    Target static void fold_in(Register* a, Shift by, const unsigned char* p) {                  \
      *a = Lanes::add(Lanes::fold(*a, by), Lanes::load(p));                                      \
    }                                                                                            \
    /* *a moved up by |by|, plus *b. */                                                          \
    Target static void fold_add(Register* a, Shift by, const Register* b) {                      \
      *a = Lanes::add(Lanes::fold(*a, by), *b);                                                  \
    }                                                                                            \
    /* The register of the bytes that *a stands for. */                                          \
    Target static uint16_t value(const Register* a) { return lane_register(Lanes::rest(*a)); }   \
  };

template <typename Lanes>
struct Steps;
TOLVANE_FOLDING_STEPS(NarrowLanes, TOLVANE_CRC_LANE_TARGET)
TOLVANE_FOLDING_STEPS(HalfWideLanes, TOLVANE_CRC_HALF_WIDE_TARGET)
TOLVANE_FOLDING_STEPS(WideLanes, TOLVANE_CRC_WIDE_TARGET)

// Folding keeps this many registers going side by side; a step takes one
// register's width of bytes into each.
constexpr size_t kRegisters = 4;

// The folding registers of a stream while a loop folds steps into them:
// named members of a record that lives in the loop's function, so that the
// compiler keeps them in the CPU's registers. Filled by open_folder, written
// back by close_folder.
template <typename Lanes>
struct Folder {
  using Register = typename Lanes::Register;
  // The bytes of one step: one register's width into each register.
  static constexpr size_t kStep = kRegisters * sizeof(Register);
  Register a0, a1, a2, a3;
  bool folding;  // the registers hold every byte since |crc|
  uint16_t crc;  // the register of the bytes before the folding ones
};

// Takes the registers of |stream| into |*folder|.
template <typename Lanes>
inline __attribute__((always_inline)) void open_folder(Folder<Lanes>* folder, const CrcStream* stream) {
  using Register = typename Lanes::Register;
  static_assert(kRegisters == 4, "four registers are folded side by side");
  folder->folding = stream->folding;
  folder->crc = stream->crc;
  if (!folder->folding) {
    // Never read before the first step sets them; cleared to say so.
    folder->a0 = folder->a1 = folder->a2 = folder->a3 = Register{};
    return;
  }
  const Register* saved = reinterpret_cast<const Register*>(stream->registers);
  folder->a0 = saved[0];
  folder->a1 = saved[1];
  folder->a2 = saved[2];
  folder->a3 = saved[3];
}

// Folds the step of bytes at |p| into |*folder|; the first step of a
// folder that is not yet folding starts the registers from its register.
template <typename Lanes>
inline __attribute__((always_inline)) void fold_step(Folder<Lanes>* folder, const unsigned char* p) {
  using Do = Steps<Lanes>;
  constexpr size_t kWidth = sizeof(typename Lanes::Register);
  constexpr Shift kByStep = shift_by(Folder<Lanes>::kStep * kBitsPerByte);
  if (__builtin_expect(folder->folding, 1)) {
    Do::fold_in(&folder->a0, kByStep, p);
    Do::fold_in(&folder->a1, kByStep, p + kWidth);
    Do::fold_in(&folder->a2, kByStep, p + 2 * kWidth);
    Do::fold_in(&folder->a3, kByStep, p + 3 * kWidth);
  } else {
    Do::start(&folder->a0, folder->crc, p);
    Do::load(&folder->a1, p + kWidth);
    Do::load(&folder->a2, p + 2 * kWidth);
    Do::load(&folder->a3, p + 3 * kWidth);
    folder->folding = true;
  }
}

// Writes the registers of |folder| back into |*stream|.
template <typename Lanes>
inline __attribute__((always_inline)) void close_folder(const Folder<Lanes>& folder, CrcStream* stream) {
  using Register = typename Lanes::Register;
  stream->folding = folder.folding;
  if (!folder.folding) return;
  Register* saved = reinterpret_cast<Register*>(stream->registers);
  saved[0] = folder.a0;
  saved[1] = folder.a1;
  saved[2] = folder.a2;
  saved[3] = folder.a3;
}

#endif  // TOLVANE_FOLDING

}  // namespace crc_folding

#endif  // TOLVANE_ENGINE_CRC_FOLDING_H_
