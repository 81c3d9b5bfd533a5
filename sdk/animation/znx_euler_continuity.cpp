/*
 * Computes, axis by axis, the whole-turn offset that moves an Euler triple next to a reference. It
 * first asks the rotation order whether the flipped form (X and Z plus a half turn, Y mirrored)
 * lies nearer. Orders outside 0 to 5, the spheric one included, skip that question.
 */
#include "sdk/animation/znx_euler_continuity.h"

#include <cmath>

#include "sdk/animation/znx_rotation_order.h"

namespace {

// Slightly wider than a half so that a value exactly half a turn away keeps its turn count.
constexpr double kEulerHalfTurnMargin = 0.5000000000000002;

}  // namespace

bool EulerContinuityOffsets(int32_t rotationOrder, const ZnxVector4& a, const ZnxVector4& b,
                            double offsets[3]) {
  bool flipped = false;
  // Only the flip flag is used; the nearest angles written into the local variable are discarded.
  if (rotationOrder >= 0 && rotationOrder <= 5) {
    ZnxVector4 nearest;
    flipped = ZnxRotationOrder(rotationOrder).NearestEquivalentAngles(nearest, a, b);
  }
  double v[3] = {a[0], a[1], a[2]};
  if (flipped) {
    v[0] += 180.0;
    v[1] = 180.0 - v[1];
    v[2] += 180.0;
  }
  for (int i = 0; i < 3; ++i) {
    // For example, v = 5 and b = 370 give turns ≈ 1.014, whole 1 and fraction 0.014, so the offset
    // is 360.
    const double turns = (b[i] - v[i]) / 360.0;
    double whole = std::trunc(turns);
    const double fraction = turns - whole;
    if (fraction > kEulerHalfTurnMargin) whole += 1.0;
    if (fraction < -kEulerHalfTurnMargin) whole -= 1.0;
    offsets[i] = whole * 360.0 + (flipped ? 180.0 : 0.0);
  }
  return flipped;
}
