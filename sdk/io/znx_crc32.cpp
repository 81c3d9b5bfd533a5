/*
 * Builds the 256-entry lookup table for the most-significant-bit-first CRC-32 at compile time,
 * then advances a running value one byte at a time through it.
 */
#include "sdk/io/znx_crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

constexpr uint32_t Entry(uint8_t byte) {
  uint32_t c = static_cast<uint32_t>(byte) << 24;
  // Each of the 8 steps shifts left and folds in the polynomial when the bit shifted out was set.
  for (int i = 0; i < 8; ++i) c = (c & 0x80000000u) ? (c << 1) ^ kPolynomial : c << 1;
  return c;
}

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = Entry(static_cast<uint8_t>(i));
  return t;
}

// Built at compile time, so no thread ever sees it half made.
constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t ZnxCrc32TableEntry(uint8_t byte) { return kTable[byte]; }

uint32_t ZnxCrc32Update(uint32_t crc, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The top byte of the running value, XORed with the data byte, picks the entry; the remaining 24
  // bits move up by 8.
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ kTable[(p[i] ^ (crc >> 24)) & 0xFF];
  return crc;
}
