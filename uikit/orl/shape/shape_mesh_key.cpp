#include "uikit/orl/shape/shape_mesh_key.h"

#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/render/mesh/scale9_grid.h"

#include <cstring>

namespace Calyxa::Orl {

namespace {

uint32_t CommonFlags(const ShapeMeshProvider& provider, uint32_t meshFlags) {
  uint32_t flags = 0;
  if (meshFlags & 1) flags |= 0x40;
  if (meshFlags & 2) flags |= 0x80;
  if (provider.MorphGradientsDiffer()) flags |= 0x100;
  return flags;
}

// FNV-1a over the bits of the floats, cut to 24 bits so that it is exact as a float.
uint32_t Digest(const float* values, unsigned count, uint32_t h) {
  for (unsigned i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], sizeof(bits));
    // +0 and -0 place alike.
    if (bits == 0x80000000u) bits = 0;
    for (int b = 0; b < 4; ++b) h = (h ^ ((bits >> (8 * b)) & 0xFF)) * 16777619u;
  }
  return h;
}

}  // namespace

ShapeMeshKeyData ComputeShapeMeshKey(const ShapeMeshProvider& provider, uint32_t layer, const Render::Matrix2x4& matrix,
                                     float ratio, uint32_t meshFlags) {
  ShapeMeshKeyData key;
  const bool stroke = layer < provider.LayerCount() && provider.GetLayer(layer).LineStyle != 0;
  uint32_t flags = 0x01;
  if (stroke) {
    flags = 0x02;
    // Hinting and scaling come from the line as loaded: a morph's blend does not change them.
    const uint32_t line = provider.GetLayer(layer).LineFlags;
    if (line & StrokeStyle::Flag_PixelHinting) flags |= 0x01;
    if (!(line & (StrokeStyle::Flag_NoHScale | StrokeStyle::Flag_NoVScale))) flags |= 0x20;
  }
  if (!matrix.GetKeyScale(key.Values)) flags |= 0x8000;
  flags |= CommonFlags(provider, meshFlags);
  key.Values[ShapeMeshKeyData::kValueCount2D - 1] = ratio;
  key.Flags = uint16_t(flags);
  return key;
}

ShapeMeshKeyData ComputeScale9MeshKey(const ShapeMeshProvider& provider, const Render::Scale9Data& record, float ratio,
                                      uint32_t meshFlags) {
  ShapeMeshKeyData key;
  const Render::RectF* rects[2] = {&record.Grid, &record.Bounds};
  for (int r = 0; r < 2; ++r) {
    key.Values[4 * r + 0] = rects[r]->x1;
    key.Values[4 * r + 1] = rects[r]->y1;
    key.Values[4 * r + 2] = rects[r]->x2;
    key.Values[4 * r + 3] = rects[r]->y2;
  }
  if (!record.Third.GetKeyScale(&key.Values[8])) key.Values[8] = key.Values[9] = key.Values[10] = 0;
  // The layer's place in the owner (all of it) and the owner's and mesh's scaling (no moves).
  const Render::Matrix2x4& c = record.ChildToOwner;
  const Render::Matrix2x4& o = record.Owner;
  const Render::Matrix2x4& m = record.Third;
  const float placing[14] = {c.M[0][0], c.M[0][1], c.M[0][3], c.M[1][0], c.M[1][1], c.M[1][3], o.M[0][0],
                             o.M[0][1], o.M[1][0], o.M[1][1], m.M[0][0], m.M[0][1], m.M[1][0], m.M[1][1]};
  key.Values[11] = float(Digest(placing, 14, 2166136261u) & 0xFFFFFFu);
  key.Values[ShapeMeshKeyData::kValueCount - 1] = ratio;
  key.Flags = uint16_t(0x11 | CommonFlags(provider, meshFlags));
  return key;
}

}  // namespace Calyxa::Orl
