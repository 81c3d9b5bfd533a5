#pragma once
// The viewport record a host gives a movie: the render surface and the rectangle of it that the
// movie fills, in pixels, the clip rectangle and flags handed to the render root unchanged, and
// the extra scale and pixel aspect. Thirteen words, copied and compared as a whole.

#include <cstdint>

namespace Calyxa::Orl {

struct MovieViewport {
  int32_t BufferWidth = 0;
  int32_t BufferHeight = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 1;
  int32_t Height = 1;
  int32_t ClipLeft = 0;
  int32_t ClipTop = 0;
  int32_t ClipWidth = 0;
  int32_t ClipHeight = 0;
  uint32_t Flags = 0;
  float Scale = 1.0f;
  float AspectRatio = 1.0f;

  // Word for word: a float compares by its bits, so a NaN equals itself and 0 differs from -0.
  bool SameWords(const MovieViewport& other) const;
};

}  // namespace Calyxa::Orl
