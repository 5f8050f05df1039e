/*
 * Computes the node list's CRC-16 register in three ways that must agree. One way steps one byte
 * at a time through crc_table, another takes sixteen bytes at a time through compile-time slice
 * tables. The third, used when built with TOLVANE_FOLDING and when the CPU has the features, folds
 * with carry-less multiplication chosen once at start-up. A CrcStream stages the bytes short of a
 * folding step between pieces. crc_block runs a one-piece stream, and checksum_verdict feeds the
 * expected value in after the body.
 */
#include "engine/checksum.h"

#include <algorithm>
#include <cstring>

#include "engine/crc_folding.h"
#include "engine/parse_count.h"

using crc_folding::kPolynomial;

namespace {

// Returns |value| * x^8 reduced by the polynomial, for a 16-bit remainder.
constexpr uint16_t times_x8(uint16_t value) {
  // Each pass multiplies by x and subtracts the polynomial when the top bit leaves, so eight
  // passes give x^8.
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
    // i << 8 is i * x^8, and one more x^8 gives the x^16 of slice[0]; each further k adds another
    // x^8.
    uint16_t value = times_x8(static_cast<uint16_t>(i << 8));
    tables.slice[0][i] = value;
    for (int k = 1; k < 16; ++k) {
      value = times_x8(value);
      tables.slice[k][i] = value;
    }
  }
  return tables;
}

// constexpr, so every table is built by the compiler and nothing runs at start-up.
constexpr CrcTables kTables = make_tables();

static_assert(kTables.slice[0][1] == 0x1021 && kTables.slice[0][255] == 0x1EF0,
              "the table must be that of CRC-16/XMODEM");

}  // namespace

const uint16_t (&crc_table)[256] = kTables.slice[0];

uint16_t crc_step(uint8_t byte, uint16_t crc) {
  // The register moves up a byte, the new byte fills the low end, and the byte pushed out is
  // reduced through the table. From register 0, byte 0x31 gives 0x0031, since table entry 0 is 0.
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

using namespace crc_folding;

// Folds |steps| steps at |p| into the registers of |stream|.
template <typename Lanes>
inline __attribute__((always_inline)) void fold_steps(CrcStream* stream, const unsigned char* p, size_t steps) {
  Folder<Lanes> folder;
  open_folder(&folder, stream);
  for (; steps > 0; --steps, p += Folder<Lanes>::kStep) fold_step(&folder, p);
  close_folder(folder, stream);
}

// The register of everything the registers of |stream| hold.
template <typename Lanes>
inline __attribute__((always_inline)) uint16_t register_of_folding(CrcStream* stream) {
  using Register = typename Lanes::Register;
  constexpr Shift kByRegister = shift_by(sizeof(Register) * kBitsPerByte);
  Register* a = reinterpret_cast<Register*>(stream->registers);
  // Each later register is folded into the first with the shift of one register width, leaving one
  // register to reduce.
  for (size_t i = 1; i < kRegisters; ++i) Steps<Lanes>::fold_add(&a[0], kByRegister, &a[i]);
  return Steps<Lanes>::value(&a[0]);
}

TOLVANE_CRC_LANE_TARGET void fold_narrow(CrcStream* stream, const unsigned char* p, size_t steps) {
  fold_steps<NarrowLanes>(stream, p, steps);
}
TOLVANE_CRC_LANE_TARGET uint16_t finish_narrow(CrcStream* stream) { return register_of_folding<NarrowLanes>(stream); }
TOLVANE_CRC_HALF_WIDE_TARGET void fold_half_wide(CrcStream* stream, const unsigned char* p, size_t steps) {
  fold_steps<HalfWideLanes>(stream, p, steps);
}
TOLVANE_CRC_HALF_WIDE_TARGET uint16_t finish_half_wide(CrcStream* stream) {
  return register_of_folding<HalfWideLanes>(stream);
}
TOLVANE_CRC_WIDE_TARGET void fold_wide(CrcStream* stream, const unsigned char* p, size_t steps) {
  fold_steps<WideLanes>(stream, p, steps);
}
TOLVANE_CRC_WIDE_TARGET uint16_t finish_wide(CrcStream* stream) { return register_of_folding<WideLanes>(stream); }

using Folding = crc_folding::Kind;

// Chosen once during static initialisation, before kFoldingStep below, which depends on it.
const Folding kFolding = folding_kind();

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
  // crc_stream_add never reaches kNone here, because it folds only when the step is not 0.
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
  // Without folding, crc already holds the register.
  return stream->crc;
}

#endif  // TOLVANE_FOLDING

}  // namespace

namespace crc_folding {

Kind folding_kind() {
#ifdef TOLVANE_FOLDING
  bool narrow = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  // Each wider kind needs every feature of the narrower one, so the choice falls back one width at
  // a time.
  bool half_wide = narrow && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2");
  bool wide = half_wide && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return wide ? Kind::kWide : half_wide ? Kind::kHalfWide : narrow ? Kind::kNarrow : Kind::kNone;
#else
  return Kind::kNone;
#endif
}

#ifdef TOLVANE_FOLDING
TOLVANE_CRC_LANE_TARGET uint16_t lane_register(__m128i lane) {
  unsigned char bytes[kLaneBytes];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(lane, reversed_lane()));
  // The sixteen lane bytes, reordered by reversed_lane, are reduced from a zero register.
  return crc_by_slices(bytes, sizeof bytes, 0);
}
#endif

}  // namespace crc_folding

void crc_stream_start(CrcStream* stream, uint16_t crc) {
  stream->staged_size = 0;
  stream->folding = false;
  stream->crc = crc;
}

void crc_stream_add(CrcStream* stream, const void* data, size_t size) {
  // An empty piece adds nothing, wherever it points (even nowhere).
  if (size == 0) return;
  const unsigned char* p = static_cast<const unsigned char*>(data);
#ifdef TOLVANE_FOLDING
  const size_t step = kFoldingStep;
  if (step != 0) {
    // Bytes already waiting, or a piece too short for a step, go to the stage first. If the stage
    // is still short, the piece is done; otherwise the full stage is folded before the rest.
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
    // For a step of S with 10 bytes staged, a piece of 3S takes S - 10 bytes to finish the stage.
    // It then folds 2 whole steps straight from the caller's bytes and stages the last 10.
    stream->staged_size = size - steps * step;
    memcpy(stream->staged, p + steps * step, stream->staged_size);
    return;
  }
#endif
  stream->crc = crc_by_slices(p, size, stream->crc);
}

uint16_t crc_stream_value(CrcStream* stream) {
#ifdef TOLVANE_FOLDING
  // Folded bytes came before the staged ones, so the folded registers are reduced into crc before
  // the stage is sliced.
  if (stream->folding) stream->crc = folded_register(stream);
  stream->folding = false;
#endif
  stream->crc = crc_by_slices(stream->staged, stream->staged_size, stream->crc);
  // Emptying the stage lets later pieces carry on from crc.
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
  // Scans back from the end, so only the last space counts, and the number runs to the end of
  // size, line end included.
  for (size_t i = size; i-- > 0;) {
    if (line[i] == ' ') return parse_count(line + i + 1, size - i - 1);
  }
  return 0;
}

uint16_t checksum_verdict(uint16_t running_crc, uint16_t expected_crc) {
  // High byte first, as the header's rule needs. An empty body with register 0 and an expected 0
  // gives 0.
  running_crc = crc_step(static_cast<uint8_t>(expected_crc >> 8), running_crc);
  return crc_step(static_cast<uint8_t>(expected_crc & 0xFF), running_crc);
}
