#pragma once
// The mesh key of a shape layer: the flags and values under which the renderer's mesh cache
// keeps a layer's mesh, so that a node moved or scaled within its band reuses it. Values: the
// matrix's key scale (its two column lengths and its skew), then the morph ratio.

#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Orl {

class ShapeMeshProvider;

struct ShapeMeshKeyData {
  static constexpr unsigned kValueCount = 4;
  uint16_t Flags = 0;
  float Values[kValueCount] = {0, 0, 0, 0};
};

// Fill layers 0x01; stroke layers 0x02, with 0x01 for a pixel-hinted line and 0x20 for a line
// that scales normally; 0x40 with edge AA (mesh flag 1), 0x80 for mesh flag 2; 0x100 when the
// morph's gradients differ; 0x8000 when the matrix gives no key scale.
ShapeMeshKeyData ComputeShapeMeshKey(const ShapeMeshProvider& provider, uint32_t layer, const Render::Matrix2x4& matrix,
                                     float ratio, uint32_t meshFlags);

}  // namespace Calyxa::Orl
