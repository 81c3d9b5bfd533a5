/*
 * Converts between float and IEEE binary16 by moving sign, exponent and fraction bits directly.
 */
#include "sdk/foundation/znx_half_float.h"

#include <cstring>

ZnxHalfFloat::ZnxHalfFloat(float value) {
  uint32_t f;
  std::memcpy(&f, &value, sizeof f);
  uint32_t sign = (f >> 16) & 0x8000u;
  uint32_t e = (f >> 23) & 0xFFu;
  uint32_t m = f & 0x7FFFFFu;
  uint32_t bits;
  // Float exponent 143 (2^16) and above is out of half range: infinity, or all fraction bits set
  // for NaN.
  if (e >= 143) {
    bits = sign | 0x7C00u | ((e == 255 && m != 0) ? 0x3FFu : 0u);
  } else if (e > 112) {
    // Rebias 127 to 15 by subtracting 112 and drop 13 fraction bits; 1.0f gives 15 << 10 = 0x3C00.
    bits = sign | ((e - 112) << 10) | (m >> 13);
  } else {
    uint32_t shift = 126 - e;
    // Subnormal: restore the hidden 1 and shift. e = 112 shifts by 14, giving 0x200 = 2^-15.
    // Shifts past 24 leave signed zero.
    bits = shift <= 24 ? sign | ((m | 0x800000u) >> shift) : sign;
  }
  mBits = static_cast<uint16_t>(bits);
}

float ZnxHalfFloat::ToFloat() const {
  uint32_t sign = (static_cast<uint32_t>(mBits) & 0x8000u) << 16;
  uint32_t e = (mBits >> 10) & 0x1Fu;
  uint32_t f = mBits & 0x3FFu;
  uint32_t out;
  if (e == 31) {
    out = sign | 0x7F800000u | (f ? 0x7FFFFFu : 0u);
  } else if (e > 0) {
    out = sign | ((e + 112) << 23) | (f << 13);
  } else if (f == 0) {
    out = sign;
  } else {
    uint32_t exponent = 113;
    while (!(f & 0x400u)) {
      f <<= 1;
      --exponent;
    }
    out = sign | (exponent << 23) | ((f & 0x3FFu) << 13);
  }
  float value;
  std::memcpy(&value, &out, sizeof value);
  return value;
}
