#pragma once
// The one conversion from a script's double to the kit's integers (twips, colour bytes, counts):
// saturating, so that NaN, the infinities and huge values never reach an undefined cast. NaN
// gives the caller's value; everything else truncates toward zero (or floors) and clamps to the
// integer type's range.

#include <cmath>
#include <cstdint>
#include <limits>

namespace Calyxa::Orl::AS3 {

template <class Int>
constexpr Int SaturatingTrunc(double value, Int nanValue = 0) {
  if (std::isnan(value)) return nanValue;
  constexpr double low = double(std::numeric_limits<Int>::min());
  constexpr double high = double(std::numeric_limits<Int>::max());
  if (value <= low) return std::numeric_limits<Int>::min();
  if (value >= high) return std::numeric_limits<Int>::max();
  return Int(value);
}

template <class Int>
Int SaturatingFloor(double value, Int nanValue = 0) {
  return SaturatingTrunc<Int>(std::floor(value), nanValue);
}

// A double narrowed to single precision without an out-of-range conversion: beyond the float
// range it is the infinity of its sign (NaN stays NaN).
inline float NarrowToFloat(double value) {
  constexpr double largest = double(std::numeric_limits<float>::max());
  if (value > largest) return value < 0x1.ffffffp+127 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::infinity();
  if (value < -largest) return value > -0x1.ffffffp+127 ? -std::numeric_limits<float>::max() : -std::numeric_limits<float>::infinity();
  return float(value);
}

// Pixels to whole twips, floored (NaN gives 0).
inline int32_t PixelsToTwips(double pixels) { return SaturatingFloor<int32_t>(pixels * 20); }

}  // namespace Calyxa::Orl::AS3
