#pragma once
// The primitive reads of ABC data: variable-length integers, little-endian 16-bit and 24-bit
// fields and doubles, and the test of a constant's kind byte. Every read is bounded by the end of
// the data and fails, leaving its output unset, rather than read past it.

#include <cstdint>

namespace Calyxa::Orl::AS3 {

// An unsigned 32-bit value of 1 to 5 bytes, seven bits a byte, least significant first; bit 7
// says another byte follows. The fifth byte ends the value whatever its bit 7, and its bits past
// bit 31 are dropped. Signed fields use the same read: bit 31 set makes them negative.
bool ReadVarint(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);
bool ReadU8(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);
bool ReadU16(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);
// Three bytes, two's complement.
bool ReadS24(const uint8_t*& cursor, const uint8_t* end, int32_t& value);
// Eight bytes of IEEE 754 binary64.
bool ReadDouble(const uint8_t*& cursor, const uint8_t* end, double& value);
// Skips n bytes; false when fewer are left.
bool SkipBytes(const uint8_t*& cursor, const uint8_t* end, uint64_t n);

// A signed field read as a varint is negative when its bit 31 is set.
inline bool IsNegativeField(uint32_t value) { return (value & 0x80000000u) != 0; }

// The value kinds a slot, constant or optional parameter may name: 0x00, 0x01 string, 0x03 int,
// 0x04 uint, 0x05 private namespace, 0x06 double, 0x08 namespace, 0x0A false, 0x0B true, 0x0C
// null, and the other namespace kinds 0x16 to 0x1A.
bool IsConstantKind(uint32_t kind);

}  // namespace Calyxa::Orl::AS3
