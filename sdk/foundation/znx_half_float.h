#pragma once
// IEEE 754 binary16 value. Conversion from float truncates the dropped fraction bits (no
// rounding), overflows to infinity and keeps NaN; conversion back is exact.

#include <cstdint>

class ZnxHalfFloat {
 public:
  ZnxHalfFloat() = default;
  ZnxHalfFloat(float value);  // NOLINT: implicit, as float values are assigned freely
  static ZnxHalfFloat FromBits(uint16_t bits) {
    ZnxHalfFloat h;
    h.mBits = bits;
    return h;
  }

  float ToFloat() const;
  uint16_t Bits() const { return mBits; }
  // Pattern comparison: +0 and -0 differ, equal NaN patterns are equal.
  bool operator==(const ZnxHalfFloat& other) const { return mBits == other.mBits; }
  bool operator!=(const ZnxHalfFloat& other) const { return mBits != other.mBits; }

 private:
  uint16_t mBits = 0;
};
