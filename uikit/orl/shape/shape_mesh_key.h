#pragma once
// The mesh key of a shape layer: the flags and values under which the renderer's mesh cache
// keeps a layer's mesh, so that a node moved or scaled within its band reuses it. Values: the
// matrix's key scale (its two column lengths and its skew), then the morph ratio. A layer under
// a scale-9 grid has a key of its own, made from the grid's record: its mesh depends on where
// the grid puts the layer, which a move of the grid's owner does not change but a move of the
// layer inside the owner does.

#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {
struct Scale9Data;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class ShapeMeshProvider;

struct ShapeMeshKeyData {
  // Values of a 2D key; a scale-9 key uses all of them (the mesh key's 3D size).
  static constexpr unsigned kValueCount2D = 4;
  static constexpr unsigned kValueCount = 17;
  uint16_t Flags = 0;
  float Values[kValueCount] = {};
};

// Fill layers 0x01; stroke layers 0x02, with 0x01 for a pixel-hinted line and 0x20 for a line
// that scales normally; 0x40 with edge AA (mesh flag 1), 0x80 for mesh flag 2; 0x100 when the
// morph's gradients differ; 0x8000 when the matrix gives no key scale.
ShapeMeshKeyData ComputeShapeMeshKey(const ShapeMeshProvider& provider, uint32_t layer, const Render::Matrix2x4& matrix,
                                     float ratio, uint32_t meshFlags);

// The key of a layer under a scale-9 grid (flags 0x11 with the mesh-flag and morph bits):
// values 0-7 the grid and the owner's bounds, 8-10 the key scale of the record's mesh matrix,
// 11 a digest of the matrices that place the layer in the owner and the owner in its parent,
// the morph ratio last. The mesh key compares the grid, bounds and digest exactly.
ShapeMeshKeyData ComputeScale9MeshKey(const ShapeMeshProvider& provider, const Render::Scale9Data& record, float ratio,
                                      uint32_t meshFlags);

}  // namespace Calyxa::Orl
