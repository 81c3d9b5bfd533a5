/*
 * Bounded readers over a byte cursor. Each one checks how many bytes are left before reading and
 * moves the cursor only when it succeeds.
 */
#include "uikit/orl/as3/vm/abc_read.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

bool ReadVarint(const uint8_t*& cursor, const uint8_t* end, uint32_t& value) {
  uint32_t result = 0;
  const uint8_t* p = cursor;
  // At most five bytes, since five times seven bits covers 32. The fifth byte is shifted by 28, so
  // only its low four bits survive. For example, bytes 0x81 0x01 give 1 | 1<<7 = 129.
  for (unsigned i = 0; i < 5; ++i) {
    // Running out before the last byte fails and leaves both the cursor and the value unchanged.
    if (p >= end) return false;
    const uint8_t byte = *p++;
    result |= uint32_t(byte & 0x7F) << (7 * i);
    if (!(byte & 0x80)) break;
  }
  cursor = p;
  value = result;
  return true;
}

bool ReadU8(const uint8_t*& cursor, const uint8_t* end, uint32_t& value) {
  if (cursor >= end) return false;
  value = *cursor++;
  return true;
}

bool ReadU16(const uint8_t*& cursor, const uint8_t* end, uint32_t& value) {
  if (end - cursor < 2) return false;
  value = uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8;
  cursor += 2;
  return true;
}

bool ReadS24(const uint8_t*& cursor, const uint8_t* end, int32_t& value) {
  if (end - cursor < 3) return false;
  const uint32_t bits = uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8 | uint32_t(cursor[2]) << 16;
  // Moves the 24 bits to the top, then shifts them back with sign to extend the sign: 0xFFFFFF
  // becomes -1, while 0x7FFFFF stays 8388607.
  value = int32_t(bits << 8) >> 8;
  cursor += 3;
  return true;
}

bool ReadDouble(const uint8_t*& cursor, const uint8_t* end, double& value) {
  if (end - cursor < 8) return false;
  uint64_t bits = 0;
  // Builds the bits from the last byte down, so cursor[0] ends up least significant; memcpy then
  // reinterprets the bits as a double.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | cursor[i];
  std::memcpy(&value, &bits, sizeof(value));
  cursor += 8;
  return true;
}

bool SkipBytes(const uint8_t*& cursor, const uint8_t* end, uint64_t n) {
  // Compares in 64 bits, so a very large n fails instead of moving the cursor past the end.
  if (uint64_t(end - cursor) < n) return false;
  cursor += n;
  return true;
}

bool IsConstantKind(uint32_t kind) {
  switch (kind) {
    case 0x00: case 0x01: case 0x03: case 0x04: case 0x05: case 0x06: case 0x08:
    case 0x0A: case 0x0B: case 0x0C:
    case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
      return true;
    default:
      return false;
  }
}

}  // namespace Calyxa::Orl::AS3
