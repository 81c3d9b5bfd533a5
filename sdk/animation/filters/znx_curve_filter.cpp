/*
 * Supplies the default fan-out for curve filters. The single-curve NeedApply always answers true.
 * The array and node forms of NeedApply, and the ApplyToCurves and ApplyToNode helpers, visit
 * every curve or child even after one answers false, and fold the answers into one boolean. The
 * node forms return false for a null node. A node with neither children nor a curve counts as
 * success.
 */
#include "sdk/animation/filters/znx_curve_filter.h"

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"

bool ZnxCurveFilter::NeedApply(AnimCurveCore*) { return true; }

bool ZnxCurveFilter::NeedApply(AnimCurveCore** curves, int32_t count) {
  bool all = true;
  // The call sits before the && so that a false answer does not stop later curves from being
  // visited. A null or empty array returns true.
  for (int32_t i = 0; curves && i < count; ++i) all = NeedApply(curves[i]) && all;
  return all;
}

bool ZnxCurveFilter::NeedApply(CurveChannelNode* node, bool recursive) {
  if (!node) return false;
  bool all = true;
  if (recursive) {
    for (int32_t i = 0; i < node->GetCount(); ++i) all = NeedApply(node->Get(i), true) && all;
  }
  // The node's own curve goes through the array form with a count of one, so an override of the
  // array form also decides the node case.
  if (AnimCurveCore* curve = node->GetCurve()) all = NeedApply(&curve, 1) && all;
  return all;
}

// The range becomes unbounded on both sides, which lets a later SetStartTime or SetStopTime narrow
// it again.
void ZnxCurveFilter::Reset() {
  mStart = ZnxTime(ZnxTime::kMinusInfinite);
  mStop = ZnxTime(ZnxTime::kInfinite);
  mStatus.Clear();
}

bool ZnxCurveFilter::ApplyToCurves(AnimCurveCore** curves, int32_t count) {
  bool all = true;
  for (int32_t i = 0; curves && i < count; ++i) all = Apply(curves[i]) && all;
  return all;
}

bool ZnxCurveFilter::ApplyToNode(CurveChannelNode* node, bool recursive) {
  if (!node) return false;
  bool all = true;
  if (recursive) {
    for (int32_t i = 0; i < node->GetCount(); ++i) all = Apply(node->Get(i), true) && all;
  }
  // The curve is handed to the core form, so derived filters decide what a single curve means.
  if (AnimCurveCore* curve = node->GetCurve()) all = Apply(curve) && all;
  return all;
}
