#pragma once
// How a filter is drawn in passes: the shader kind of every pass, and the blur sizes a pass's
// program reads ("fsize": x radius, y radius, strength, weight; and the texel step).

#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Render {
class Filter;
}

namespace Calyxa::Render::D3D1x {

constexpr uint32_t kMaxFilterPasses = 32;

// The kinds of the filter's passes into `kinds`; the number of passes (0 for types without
// passes). Fill flag 0x1 (multiply) adds 1 to the last kind.
uint32_t GetFilterPasses(const Filter& filter, uint32_t fillFlags, uint32_t* kinds);
// The shader table's kind that draws a pass of `kind`. The table keeps the blur family's options
// in bits of 0x1000 and up: a drop shadow's or glow's inner option (0x800) is drawn by its 0x1000
// program and its hidden object (0x400) by its 0x4000 one; the bevels and the gradient glow have
// no program for 0x400 and draw without it. The multiply variant (+1) is dropped, as these
// programs give premultiplied colours whatever the blend.
uint32_t FilterProgramKind(uint32_t kind);
// The "fsize" values of pass `pass` of `passCount` for `kind`, with the display scale (m00,
// m11); zeroes the texel step of the axis a one-axis pass does not walk.
void ComputeBlurSize(const Filter& filter, uint32_t kind, uint32_t pass, float* out, const Matrix2x4& scale, float* texscale,
                     uint32_t passCount);

}  // namespace Calyxa::Render::D3D1x
