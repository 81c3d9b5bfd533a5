#pragma once
// The fill and stroke styles of a shape, as its style arrays give them: a colour (0xAARRGGBB)
// and, for gradients and bitmaps, a counted PaintFill; strokes add their width, caps, joins and
// scaling.

#include "uikit/render/text/path_styles.h"

#include <cstdint>

namespace Calyxa::Orl {

// The tags whose outlines the shape readers read.
enum ShapeTagType : uint32_t {
  ShapeTag_DefineShape = 2,
  ShapeTag_DefineShape2 = 22,
  ShapeTag_DefineShape3 = 32,
  ShapeTag_DefineFont3 = 75,
  ShapeTag_DefineShape4 = 83,
};

// The colour of a bitmap fill that lost its image.
constexpr uint32_t kMissingImageColor = 0xFFA7DD39u;

// The styles are the render core's: glyph outlines and shapes share them.
using FillStyle = Render::FillStyle;
using StrokeStyle = Render::StrokeStyle;

}  // namespace Calyxa::Orl
