// The checksum of the node lists from its definition, for tests to hold the
// tool's fast forms against.
#ifndef TOLVANE_TESTS_SUPPORT_REFERENCE_CRC_H_
#define TOLVANE_TESTS_SUPPORT_REFERENCE_CRC_H_

#include <cstdint>
#include <string>

// The CRC-16/XMODEM of |bytes|, bit by bit: polynomial 0x1021, initial value
// 0, no reflection, no final exclusive or.
uint16_t reference_crc(const std::string& bytes);

#endif  // TOLVANE_TESTS_SUPPORT_REFERENCE_CRC_H_
