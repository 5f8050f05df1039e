#include "engine/checksum.h"

#include <algorithm>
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

#define TOLVANE_LANE_TARGET __attribute__((target("pclmul,ssse3")))

// Returns |a| * x^shift in a form congruent to it and of fewer than 80
// bits: each 64-bit half of the 128-bit |a| is multiplied without carries by
// the constant |by| holds for it.
TOLVANE_LANE_TARGET inline __m128i fold_lane(__m128i a, __m128i by) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, by, 0x11), _mm_clmulepi64_si128(a, by, 0x00));
}

TOLVANE_LANE_TARGET inline __m128i lane_shift(Shift shift) { return _mm_set_epi64x(shift.high, shift.low); }

// The register |crc| moved up by one lane: what it contributes to a lane of
// sixteen bytes that follow it.
TOLVANE_LANE_TARGET inline __m128i crc_lane(uint16_t crc) {
  return fold_lane(_mm_cvtsi32_si128(crc), lane_shift(kByOneLane));
}

// The byte order that makes sixteen bytes one 128-bit polynomial, the first
// byte highest, as the two halves of a shuffle control.
constexpr int64_t kReversedHigh = 0x0001020304050607;
constexpr int64_t kReversedLow = 0x08090A0B0C0D0E0F;

TOLVANE_LANE_TARGET inline __m128i reversed_lane() { return _mm_set_epi64x(kReversedHigh, kReversedLow); }

// The register of |lane|, a 128-bit rest of folding, as sixteen bytes would
// leave it that follow a register of 0.
TOLVANE_LANE_TARGET inline uint16_t lane_register(__m128i lane) {
  unsigned char bytes[kLaneBytes];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(lane, reversed_lane()));
  return crc_by_slices(bytes, sizeof bytes, 0);
}

// The folding registers of each width. Their operations take and give the
// registers through pointers: a register passed by value between a
// function built for its instruction set and one that is not would change
// the calling convention, and some compilers refuse that even where every
// call is inlined.

// One folding register of sixteen bytes: one lane.
struct NarrowLanes {
  using Register = __m128i;
  TOLVANE_LANE_TARGET static Register load(const unsigned char* p) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reversed_lane());
  }
  TOLVANE_LANE_TARGET static Register fold(Register a, Shift by) { return fold_lane(a, lane_shift(by)); }
  TOLVANE_LANE_TARGET static Register add(Register a, Register b) { return _mm_xor_si128(a, b); }
  TOLVANE_LANE_TARGET static Register first_lane(__m128i lane) { return lane; }
  TOLVANE_LANE_TARGET static __m128i rest(Register a) { return a; }
};

#define TOLVANE_HALF_WIDE_TARGET __attribute__((target("pclmul,ssse3,avx,avx2,vpclmulqdq")))

// One folding register of thirty-two bytes: two lanes, each folded as
// NarrowLanes folds its one.
struct HalfWideLanes {
  using Register = __m256i;
  TOLVANE_HALF_WIDE_TARGET static Register load(const unsigned char* p) {
    const __m256i reverse = _mm256_set_epi64x(kReversedHigh, kReversedLow, kReversedHigh, kReversedLow);
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
  }
  TOLVANE_HALF_WIDE_TARGET static Register fold(Register a, Shift by) {
    const __m256i constants = _mm256_set_epi64x(by.high, by.low, by.high, by.low);
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(a, constants, 0x11), _mm256_clmulepi64_epi128(a, constants, 0x00));
  }
  TOLVANE_HALF_WIDE_TARGET static Register add(Register a, Register b) { return _mm256_xor_si256(a, b); }
  TOLVANE_HALF_WIDE_TARGET static Register first_lane(__m128i lane) { return _mm256_zextsi128_si256(lane); }
  // The lanes folded into one, the first lane highest.
  TOLVANE_HALF_WIDE_TARGET static __m128i rest(Register a) {
    return _mm_xor_si128(fold_lane(_mm256_castsi256_si128(a), lane_shift(kByOneLane)), _mm256_extracti128_si256(a, 1));
  }
};

#define TOLVANE_WIDE_TARGET __attribute__((target("pclmul,ssse3,avx,avx2,vpclmulqdq,avx512f,avx512bw")))

// One folding register of sixty-four bytes: four lanes.
struct WideLanes {
  using Register = __m512i;
  TOLVANE_WIDE_TARGET static Register load(const unsigned char* p) {
    const __m512i reverse = _mm512_set4_epi64(kReversedHigh, kReversedLow, kReversedHigh, kReversedLow);
    return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse);
  }
  TOLVANE_WIDE_TARGET static Register fold(Register a, Shift by) {
    const __m512i constants = _mm512_set4_epi64(by.high, by.low, by.high, by.low);
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(a, constants, 0x11), _mm512_clmulepi64_epi128(a, constants, 0x00));
  }
  TOLVANE_WIDE_TARGET static Register add(Register a, Register b) { return _mm512_xor_si512(a, b); }
  TOLVANE_WIDE_TARGET static Register first_lane(__m128i lane) { return _mm512_zextsi128_si512(lane); }
  TOLVANE_WIDE_TARGET static __m128i rest(Register a) {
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
TOLVANE_FOLDING_STEPS(NarrowLanes, TOLVANE_LANE_TARGET)
TOLVANE_FOLDING_STEPS(HalfWideLanes, TOLVANE_HALF_WIDE_TARGET)
TOLVANE_FOLDING_STEPS(WideLanes, TOLVANE_WIDE_TARGET)

// Folding keeps this many registers going side by side; a step takes one
// register's width of bytes into each.
constexpr size_t kRegisters = 4;

// Folds |steps| steps at |p| into the registers of |stream|; the first step
// of a stream that is not yet folding starts them from its register.
template <typename Lanes>
inline __attribute__((always_inline)) void fold_steps(CrcStream* stream, const unsigned char* p, size_t steps) {
  using Register = typename Lanes::Register;
  using Do = Steps<Lanes>;
  constexpr size_t kWidth = sizeof(Register);
  constexpr Shift kByStep = shift_by(kRegisters * kWidth * kBitsPerByte);
  static_assert(kRegisters == 4, "four registers are folded side by side");
  // The registers are named locals, not an array and not the record, so
  // that the compiler keeps them in the CPU's registers through the loop.
  Register* saved = reinterpret_cast<Register*>(stream->registers);
  Register a0, a1, a2, a3;
  if (stream->folding) {
    a0 = saved[0];
    a1 = saved[1];
    a2 = saved[2];
    a3 = saved[3];
  } else {
    Do::start(&a0, stream->crc, p);
    Do::load(&a1, p + kWidth);
    Do::load(&a2, p + 2 * kWidth);
    Do::load(&a3, p + 3 * kWidth);
    stream->folding = true;
    p += kRegisters * kWidth;
    --steps;
  }
  for (; steps > 0; --steps, p += kRegisters * kWidth) {
    Do::fold_in(&a0, kByStep, p);
    Do::fold_in(&a1, kByStep, p + kWidth);
    Do::fold_in(&a2, kByStep, p + 2 * kWidth);
    Do::fold_in(&a3, kByStep, p + 3 * kWidth);
  }
  saved[0] = a0;
  saved[1] = a1;
  saved[2] = a2;
  saved[3] = a3;
}

// The register of everything the registers of |stream| hold.
template <typename Lanes>
inline __attribute__((always_inline)) uint16_t register_of_folding(CrcStream* stream) {
  using Register = typename Lanes::Register;
  constexpr Shift kByRegister = shift_by(sizeof(Register) * kBitsPerByte);
  Register* a = reinterpret_cast<Register*>(stream->registers);
  for (size_t i = 1; i < kRegisters; ++i) Steps<Lanes>::fold_add(&a[0], kByRegister, &a[i]);
  return Steps<Lanes>::value(&a[0]);
}

TOLVANE_LANE_TARGET void fold_narrow(CrcStream* stream, const unsigned char* p, size_t steps) {
  fold_steps<NarrowLanes>(stream, p, steps);
}
TOLVANE_LANE_TARGET uint16_t finish_narrow(CrcStream* stream) { return register_of_folding<NarrowLanes>(stream); }
TOLVANE_HALF_WIDE_TARGET void fold_half_wide(CrcStream* stream, const unsigned char* p, size_t steps) {
  fold_steps<HalfWideLanes>(stream, p, steps);
}
TOLVANE_HALF_WIDE_TARGET uint16_t finish_half_wide(CrcStream* stream) {
  return register_of_folding<HalfWideLanes>(stream);
}
TOLVANE_WIDE_TARGET void fold_wide(CrcStream* stream, const unsigned char* p, size_t steps) {
  fold_steps<WideLanes>(stream, p, steps);
}
TOLVANE_WIDE_TARGET uint16_t finish_wide(CrcStream* stream) { return register_of_folding<WideLanes>(stream); }

// The widest folding the CPU can do, chosen once.
enum class Folding { kNone, kNarrow, kHalfWide, kWide };

Folding choose_folding() {
  bool narrow = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  bool half_wide = narrow && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
  bool wide = half_wide && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return wide ? Folding::kWide : half_wide ? Folding::kHalfWide : narrow ? Folding::kNarrow : Folding::kNone;
}

const Folding kFolding = choose_folding();

// Bytes per folding step; 0 when the CPU cannot fold.
size_t folding_step() {
  switch (kFolding) {
    case Folding::kWide: return kRegisters * sizeof(__m512i);
    case Folding::kHalfWide: return kRegisters * sizeof(__m256i);
    case Folding::kNarrow: return kRegisters * sizeof(__m128i);
    case Folding::kNone: break;
  }
  return 0;
}

const size_t kFoldingStep = folding_step();

void fold(CrcStream* stream, const unsigned char* p, size_t steps) {
  switch (kFolding) {
    case Folding::kWide: return fold_wide(stream, p, steps);
    case Folding::kHalfWide: return fold_half_wide(stream, p, steps);
    case Folding::kNarrow: return fold_narrow(stream, p, steps);
    case Folding::kNone: return;
  }
}

uint16_t folded_register(CrcStream* stream) {
  switch (kFolding) {
    case Folding::kWide: return finish_wide(stream);
    case Folding::kHalfWide: return finish_half_wide(stream);
    case Folding::kNarrow: return finish_narrow(stream);
    case Folding::kNone: break;
  }
  return stream->crc;
}

#endif  // TOLVANE_FOLDING

}  // namespace

void crc_stream_start(CrcStream* stream, uint16_t crc) {
  stream->staged_size = 0;
  stream->folding = false;
  stream->crc = crc;
}

void crc_stream_add(CrcStream* stream, const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
#ifdef TOLVANE_FOLDING
  const size_t step = kFoldingStep;
  if (step != 0) {
    if (stream->staged_size > 0 || size < step) {
      size_t take = std::min(step - stream->staged_size, size);
      memcpy(stream->staged + stream->staged_size, p, take);
      stream->staged_size += take;
      if (stream->staged_size < step) return;
      fold(stream, stream->staged, 1);
      stream->staged_size = 0;
      p += take;
      size -= take;
    }
    size_t steps = size / step;
    if (steps > 0) fold(stream, p, steps);
    stream->staged_size = size - steps * step;
    memcpy(stream->staged, p + steps * step, stream->staged_size);
    return;
  }
#endif
  stream->crc = crc_by_slices(p, size, stream->crc);
}

uint16_t crc_stream_value(CrcStream* stream) {
#ifdef TOLVANE_FOLDING
  if (stream->folding) stream->crc = folded_register(stream);
  stream->folding = false;
#endif
  stream->crc = crc_by_slices(stream->staged, stream->staged_size, stream->crc);
  stream->staged_size = 0;
  return stream->crc;
}

uint16_t crc_block(const void* data, size_t size, uint16_t crc) {
#ifdef TOLVANE_FOLDING
  // Bytes short of a folding step would only wait in the stream's stage.
  if (size < kFoldingStep) return crc_by_slices(static_cast<const unsigned char*>(data), size, crc);
#endif
  CrcStream stream;
  crc_stream_start(&stream, crc);
  crc_stream_add(&stream, data, size);
  return crc_stream_value(&stream);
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
