/*
 * Runs SDK-wide curve filters over one channel set of x, y and z curves after import. The rotation
 * filter is chosen by GetRotationFilterMode, and the constant-key reducer runs only when
 * GetApplyConstantKeyReducer allows it.
 */
#include "sdk/formats/motion/znx_motion_curve_filters.h"

#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/filters/znx_gimbal_killer.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_filter_unroll.h"

void ZnxFilterMotionRotationCurves(ZnxAnimCurve* const curves[3], int32_t rotationOrder) {
  // Both rotation filters work on the three curves together, so a single missing curve skips
  // filtering.
  if (!curves[0] || !curves[1] || !curves[2]) return;
  ZnxAnimCurve* three[3] = {curves[0], curves[1], curves[2]};
  // Mode 2 unrolls and mode 1 runs the gimbal killer; any other value leaves the curves untouched.
  switch (GetRotationFilterMode()) {
    case 2: {
      ZnxAnimCurveFilterUnroll unroll;
      unroll.SetRotationOrder(rotationOrder);
      unroll.Apply(three, 3);
      break;
    }
    case 1: {
      // The keys are Euler angles of the node's own order: the filter unrolls in that order.
      ZnxAnimCurveFilterGimbleKiller gimbalKiller;
      gimbalKiller.SetRotationOrder(rotationOrder);
      gimbalKiller.Apply(three, 3);
      break;
    }
    default:
      break;
  }
}

void ZnxReduceMotionCurves(ZnxAnimCurve* const curves[3]) {
  if (!GetApplyConstantKeyReducer()) return;
  ZnxAnimCurveFilterConstantKeyReducer reducer;
  for (int32_t i = 0; i < 3; ++i) {
    // Each curve is reduced on its own.
    if (curves[i]) reducer.Apply(curves[i]);
  }
}
