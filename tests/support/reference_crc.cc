/*
 * Computes the checksum one bit at a time, most significant bit first.
 */
#include "tests/support/reference_crc.h"

uint16_t reference_crc(const std::string& bytes) {
  constexpr uint16_t kPolynomial = 0x1021;
  uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    // The byte enters the register's top eight bits.
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1);
    }
  }
  return crc;
}
