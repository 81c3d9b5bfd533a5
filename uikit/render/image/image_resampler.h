#pragma once
// A bilinear scaler for 8-bit channels, in integers only: source positions are 8.8 fixed-point
// numbers stepped with an error term, and each output channel is the weighted sum of four source
// pixels with the half added before the final shift, so equal inputs come out unchanged.

#include <cstdint>

namespace Calyxa::Render {

class ImageResampler {
 public:
  // Pixel kinds: 1 three channels, 2 four channels, 3 three channels into four (the fourth set
  // to 255), 4 one channel.
  enum Kind : int32_t { Kind_RGB = 1, Kind_RGBA = 2, Kind_RGBToRGBA = 3, Kind_A = 4 };

  // (output pixel, top-left, top-right, bottom-left, bottom-right, x fraction, y fraction).
  using PixelOp = void (*)(uint8_t* out, const uint8_t* tl, const uint8_t* tr, const uint8_t* bl, const uint8_t* br, uint32_t fx,
                           uint32_t fy);

  // Nothing for a size of 0 or less, an unlisted kind, or a side past what the 8.8 arithmetic
  // holds in 32 bits (2^23 - 1).
  static void Resample(uint8_t* dest, int32_t destWidth, int32_t destHeight, int32_t destPitch, const uint8_t* src, int32_t srcWidth,
                       int32_t srcHeight, int32_t srcPitch, int32_t kind);
  // The worker: false when the column table cannot be had (nothing is written then).
  static bool ResampleRows(uint8_t* dest, int32_t destWidth, int32_t destHeight, int32_t destPitch, int32_t destBytes, const uint8_t* src,
                           int32_t srcWidth, int32_t srcHeight, int32_t srcPitch, int32_t srcBytes, PixelOp op);
  // The 8.8 source position of every destination index (S source size, D destination size).
  static void StepPositions(int32_t sourceSize, int32_t destSize, int32_t* out);
};

}  // namespace Calyxa::Render
