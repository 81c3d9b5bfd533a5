/*
 * Turns a filter into draw passes. GetFilterPasses fills one shader kind per pass. Colour matrix
 * and displacement map filters get one pass. The blur family gets up to kMaxFilterPasses blur
 * passes, and the last pass carries its mode and option bits. ComputeBlurSize then sizes each
 * pass, using the same separable test so that one-axis passes line up with the pass parity.
 * FilterProgramKind maps a pass kind onto the program that draws it.
 */
#include "uikit/render/d3d1x/filter_passes.h"

#include "uikit/render/context/filter_set.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render::D3D1x {

namespace {

// The option bits of the blur family's mode word.
constexpr uint32_t kKnockout = 0x10, kInner = 0x20, kHideObject = 0x40, kOnTop = 0x80;

// Wide blurs (32 square pixels and more, in twips) go one axis at a time: x on even passes, y
// on odd ones, the final program taking the last y pass.
bool IsSeparableBlur(const Filter& filter) { return filter.BlurX * filter.BlurY >= 12800.0f; }

}  // namespace

uint32_t GetFilterPasses(const Filter& filter, uint32_t fillFlags, uint32_t* kinds) {
  const uint32_t multiply = (fillFlags & 0x1) ? 1 : 0;
  if (filter.Type == Filter::Type_ColorMatrix) {
    kinds[0] = 0x180000 + multiply;
    return 1;
  }
  if (filter.Type == Filter::Type_DisplacementMap) {
    kinds[0] = filter.MapMode == 2 ? 0x300200 : filter.MapMode == 3 ? 0x300100 : 0x300000;
    return 1;
  }
  if (filter.Type < Filter::Type_Blur || filter.Type > Filter::Type_GradientBevel) return 0;
  uint32_t n = 0, blurKind = 0;
  if (IsSeparableBlur(filter)) {
    // Quality 0 gives 0 passes here; the clamp below raises that to one pass.
    n = 2 * filter.Passes;
    blurKind = 0x200000;
  } else {
    n = std::max<uint32_t>(filter.Passes, 1);
    blurKind = 0x220000;
  }
  // Quality comes from movies and scripts: the pass count is bounded by the kinds' room.
  n = std::clamp<uint32_t>(n, 1, kMaxFilterPasses);
  // Every pass but the last is a plain blur; n is at least 1, so kinds[n - 1] exists.
  for (uint32_t i = 0; i + 1 < n; ++i) kinds[i] = blurKind;
  const uint32_t flags = filter.Mode;
  const uint32_t mode = flags & 7;
  uint32_t last = blurKind;
  if (mode >= 1 && mode <= 5) {
    last = mode <= 2 ? 0x280000 : mode == 3 ? 0x2D0000 : mode == 4 ? 0x288000 : 0x2C4000;
    if (flags & kInner) {
      // Example: an inner glow (2 | 0x20) starts at 0x280000, has no 0x40000 bit and is not mode
      // 4, so it gets 0x800 and becomes 0x280800.
      last += ((last & 0x40000) || mode == 4) ? 0x1000 : 0x800;
    } else if ((flags & kOnTop) || (mode == 1 && (flags & kHideObject) && !(flags & kKnockout))) {
      last += 0x400;
    }
    // Example: an inner glow with knockout becomes 0x282800.
    if (flags & (kHideObject | kKnockout)) last += 0x2000;
  }
  kinds[n - 1] = last + multiply;
  return n;
}

void ComputeBlurSize(const Filter& filter, uint32_t kind, uint32_t pass, float* out, const Matrix2x4& scale, float* texscale,
                     uint32_t passCount) {
  float ex = std::trunc(filter.BlurX * 0.05f), ey = std::trunc(filter.BlurY * 0.05f);
  if (filter.Passes == 0) ex = ey = 0;
  ex = (std::max(ex, 1.0f) - 1.0f) * 0.5f;
  ey = (std::max(ey, 1.0f) - 1.0f) * 0.5f;
  const bool last = pass + 1 == passCount;
  if (kind == 0x200000 || kind == 0x200001) {
    const bool alongX = (pass & 1) == 0;
    const float radius = alongX ? ex * scale.M[0][0] : ey * scale.M[1][1];
    out[0] = radius;
    out[1] = 0;
    // The weight is one over the tap count: radius 4 gives 9 taps, so 1/9.
    out[3] = 1.0f / std::trunc(2.0f * radius + 1.0f);
    texscale[alongX ? 1 : 0] = 0;
  } else if (last && pass > 0 && IsSeparableBlur(filter)) {
    out[0] = 0;
    out[1] = ey * scale.M[1][1];
    out[3] = 1.0f / std::trunc(2.0f * out[1] + 1.0f);
  } else {
    out[0] = ex * scale.M[0][0];
    out[1] = ey * scale.M[1][1];
    out[3] = 1.0f / (std::trunc(2.0f * out[0] + 1.0f) * std::trunc(2.0f * out[1] + 1.0f));
  }
  out[2] = last ? filter.Strength : 1.0f;
  // Zero radii are kept just above zero.
  out[0] = std::max(out[0], 1e-12f);
  out[1] = std::max(out[1], 1e-12f);
}

uint32_t FilterProgramKind(uint32_t kind) {
  if (kind < 0x200000 || kind >= 0x300000) return kind;
  const uint32_t options = kind & 0xC00u;
  kind &= ~(0xC00u | 0x1u);
  // Only drop shadow and glow kinds fold 0x800 and 0x400 into program bits; the others simply lose
  // 0x400.
  if (kind >= 0x280000 && kind < 0x288000) {
    if (options & 0x800) kind |= 0x1000;
    if (options & 0x400) kind |= 0x4000;
  }
  return kind;
}

}  // namespace Calyxa::Render::D3D1x
