/*
 * Finds the part of the render buffer a viewport covers, optionally with width and height swapped
 * for a quarter turn and cut by the scissor rectangle. Sums are taken in 64 bits and narrowed
 * back.
 */
#include "uikit/render/context/viewport.h"

#include <algorithm>

namespace Calyxa::Render {

namespace {
// Viewport fields come from movies and scripts: sums are taken in 64 bits and the results
// stay within the operands' range.
int32_t Narrow(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

bool Viewport::GetClippedRect(RectI* out, bool useOrientation) const {
  *out = RectI{};
  int64_t w = Width, h = Height;
  if (useOrientation && IsQuarterTurn()) std::swap(w, h);
  if (w <= 0 || h <= 0 || BufferWidth <= 0 || BufferHeight <= 0) return false;
  const int64_t left = Left, top = Top;
  // Example: Left -10 with Width 5 ends at -5 and leaves nothing. Left equal to BufferWidth still
  // passes, with a zero-width result.
  if (top + h < 0 || BufferHeight < top || BufferWidth < left || left + w < 0) return false;
  // Example: Left -10, Width 50 on a buffer 30 wide gives x1 0 and x2 30.
  RectI r{Narrow(std::max<int64_t>(left, 0)), Narrow(std::max<int64_t>(top, 0)), Narrow(std::min<int64_t>(BufferWidth, left + w)),
          Narrow(std::min<int64_t>(BufferHeight, top + h))};
  if (Flags & View_UseScissorRect) {
    const int64_t sx1 = ScissorLeft, sy1 = ScissorTop, sx2 = sx1 + ScissorWidth, sy2 = sy1 + ScissorHeight;
    // Rectangles that only touch still overlap.
    if (sx1 > r.x2 || sx2 < r.x1 || sy1 > r.y2 || sy2 < r.y1) return false;
    r = RectI{Narrow(std::max<int64_t>(r.x1, sx1)), Narrow(std::max<int64_t>(r.y1, sy1)), Narrow(std::min<int64_t>(r.x2, sx2)),
              Narrow(std::min<int64_t>(r.y2, sy2))};
  }
  *out = r;
  return true;
}

bool Viewport::GetClippedRectRelative(RectI* out, bool useOrientation) const {
  if (!GetClippedRect(out, useOrientation)) return false;
  *out = RectI{Narrow(int64_t(out->x1) - Left), Narrow(int64_t(out->y1) - Top), Narrow(int64_t(out->x2) - Left), Narrow(int64_t(out->y2) - Top)};
  return true;
}

}  // namespace Calyxa::Render
