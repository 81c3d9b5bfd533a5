#pragma once
// The text engine's colour: a 32-bit ARGB word (alpha in bits 24-31, red 16-23, green 8-15,
// blue 0-7).

#include <cstdint>

namespace Calyxa::Orl {

class Color {
 public:
  constexpr Color() = default;
  constexpr explicit Color(uint32_t argb) : raw_(argb) {}
  constexpr uint32_t GetRaw() const { return raw_; }
  // The four bytes as floats in 0..1.
  void GetRGBA(float* red, float* green, float* blue, float* alpha) const {
    *red = float((raw_ >> 16) & 0xFF) / 255.0f;
    *green = float((raw_ >> 8) & 0xFF) / 255.0f;
    *blue = float(raw_ & 0xFF) / 255.0f;
    *alpha = float(raw_ >> 24) / 255.0f;
  }

 private:
  uint32_t raw_ = 0;
};

}  // namespace Calyxa::Orl
