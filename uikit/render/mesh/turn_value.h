#pragma once
// How sharply a polyline turns at p1, between the edges p0 -> p1 (length len01) and p1 -> p2
// (length len12): 0 for a straight continuation, towards +1 or -1 for a reversal, the sign giving
// the sense of the turn (positive when (p2 - p1) x (p1 - p0) > 0 in the kit's y-down axes'
// sense). Both lengths must be non-zero. The fringes of fills and strokes pick their corner
// shapes by it.

namespace Calyxa::Render {

inline float TurnValue(float x0, float y0, float x1, float y1, float x2, float y2, float len01, float len12) {
  const float c = ((x2 - x1) * (x1 - x0) + (y2 - y1) * (y1 - y0)) / (2.0f * len01 * len12);
  return (x2 - x1) * (y1 - y0) > (y2 - y1) * (x1 - x0) ? 0.5f - c : c - 0.5f;
}

}  // namespace Calyxa::Render
