/*
 * Finds the highest set bit of a 64-bit value and the least power of two at or above a byte, both
 * by lookup in byte tables built at compile time.
 */
#include "uikit/kernel/bit_helpers.h"

#include <array>

namespace Calyxa {

namespace {

constexpr std::array<uint8_t, 256> kBitHelpersLog2 = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 2; i < 256; ++i) t[i] = uint8_t(t[i / 2] + 1);
  return t;
}();

constexpr std::array<uint16_t, 256> kBitHelpersPow2 = [] {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned p = 1;
    while (p < i) p *= 2;
    t[i] = uint16_t(p);
  }
  return t;
}();

}  // namespace

unsigned UpperBit(uint64_t value) {
  unsigned offset = 0;
  // Each step narrows the value toward one byte: 0x100000300 shifts to 1 with offset 32, and table
  // entry 1 adds 0, giving 32.
  if (value >> 32) value >>= 32, offset += 32;
  if (value >> 16) value >>= 16, offset += 16;
  if (value >> 8) value >>= 8, offset += 8;
  return offset + kBitHelpersLog2[value & 0xFF];
}

unsigned PowerOfTwoAtLeast(unsigned value) { return kBitHelpersPow2[value & 0xFF]; }

}  // namespace Calyxa
