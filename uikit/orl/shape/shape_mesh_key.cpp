#include "uikit/orl/shape/shape_mesh_key.h"

#include "uikit/orl/shape/shape_mesh_provider.h"

namespace Calyxa::Orl {

ShapeMeshKeyData ComputeShapeMeshKey(const ShapeMeshProvider& provider, uint32_t layer, const Render::Matrix2x4& matrix,
                                     float ratio, uint32_t meshFlags) {
  ShapeMeshKeyData key;
  const uint32_t line = layer < provider.LayerCount() ? provider.GetLayer(layer).LineStyle : 0;
  uint32_t flags = 0x01;
  if (line != 0) {
    flags = 0x02;
    // Widths and hinting come from the line as loaded: a morph's blend does not change them.
    StrokeStyle style;
    if (provider.GetLineStyleAt(line, &style, 0)) {
      if (style.Flags & StrokeStyle::Flag_PixelHinting) flags |= 0x01;
      if (!(style.Flags & (StrokeStyle::Flag_NoHScale | StrokeStyle::Flag_NoVScale))) flags |= 0x20;
    }
  }
  if (!matrix.GetKeyScale(key.Values)) flags |= 0x8000;
  if (meshFlags & 1) flags |= 0x40;
  if (meshFlags & 2) flags |= 0x80;
  if (provider.MorphGradientsDiffer()) flags |= 0x100;
  key.Values[ShapeMeshKeyData::kValueCount - 1] = ratio;
  key.Flags = uint16_t(flags);
  return key;
}

}  // namespace Calyxa::Orl
