#pragma once
// The viewport record a host gives a movie: the render root's viewport (the render surface and
// the rectangle of it that the movie fills, in pixels, with the clip rectangle and flags handed
// on unchanged), then the extra scale and the pixel aspect. Thirteen words, copied and compared
// as a whole.

#include "uikit/render/context/viewport.h"

namespace Calyxa::Orl {

struct MovieViewport : Render::Viewport {
  float Scale = 1.0f;
  float AspectRatio = 1.0f;

  // Word for word: a float compares by its bits, so a NaN equals itself and 0 differs from -0.
  bool SameWords(const MovieViewport& other) const;
};

}  // namespace Calyxa::Orl
