#pragma once
// The kit's packed colour: a 32-bit word whose bytes are, from the low one, blue, green, red and
// alpha (ARGB read as a number), and its conversion into four floats that the render back end
// and the text shadow take.

#include <cstdint>

namespace Calyxa::Orl {

struct ColorRGBA {
  float R = 0, G = 0, B = 0, A = 0;
};

class Color {
 public:
  constexpr Color() = default;
  constexpr explicit Color(uint32_t argb) : raw_(argb) {}
  constexpr uint32_t GetRaw() const { return raw_; }
  // Each byte / 255: red from byte 2, green 1, blue 0, alpha 3.
  ColorRGBA GetRGBAFloats() const {
    return ColorRGBA{float((raw_ >> 16) & 0xFF) / 255.0f, float((raw_ >> 8) & 0xFF) / 255.0f, float(raw_ & 0xFF) / 255.0f,
                     float(raw_ >> 24) / 255.0f};
  }
  void GetRGBAFloats(float* out) const {
    const ColorRGBA c = GetRGBAFloats();
    out[0] = c.R, out[1] = c.G, out[2] = c.B, out[3] = c.A;
  }

 private:
  uint32_t raw_ = 0;
};

}  // namespace Calyxa::Orl
