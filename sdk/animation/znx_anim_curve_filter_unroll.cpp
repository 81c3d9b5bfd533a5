/*
 * Implements the unroll filter. Only the three-curve array form and the curve-node form do any
 * work; every other overload returns false. The array Apply first finds the keyed time range
 * across the three curves and clips it to mStart and mStop. It then either returns early when
 * nothing would change, or walks whole-curve clones with UnrollKeys and writes the result back as
 * one span. The node form runs CheckNode, which records the node's layer type in mNodeLayerType
 * and returns its rotation order. That order is stored before the array form is called, and the
 * recorded layer type decides how the span is spliced back. mNodeLayerType stays set until the
 * next CheckNode or Reset, so it also affects later direct array calls.
 */
#include "sdk/animation/znx_anim_curve_filter_unroll.h"

#include <algorithm>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/filters/znx_curve_filter_key_sync.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/filters/znx_unroll_keys.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_status.h"

namespace {

// The channel-tree layer type of Euler rotations.
constexpr int32_t kEulerRotationLayer = 2;

}  // namespace

// After the base reset, precision and quality check come from the global unroll settings. The
// rotation order and layer type go back to 0, so a later array call uses ReplaceSpan, not the
// Euler splice.
void ZnxAnimCurveFilterUnroll::Reset() {
  ZnxAnimCurveFilter::Reset();
  mPrecision = GetUnrollPrecision();
  mQualityCheck = GetUnrollQualityCheck();
  mResetFlippedTangents = false;
  mRotationOrder = 0;
  mNodeLayerType = 0;
}

// These forms report false without touching the status.
bool ZnxAnimCurveFilterUnroll::NeedApply(ZnxAnimCurve*, ZnxStatus*) { return false; }
bool ZnxAnimCurveFilterUnroll::NeedApply(ZnxObject*, ZnxAnimStack*, ZnxStatus*) { return false; }
bool ZnxAnimCurveFilterUnroll::NeedApply(ZnxAnimStack*, ZnxStatus*) { return false; }
bool ZnxAnimCurveFilterUnroll::Apply(ZnxAnimCurve*, ZnxStatus*) { return false; }
bool ZnxAnimCurveFilterUnroll::Apply(ZnxObject*, ZnxAnimStack*, ZnxStatus*) { return false; }
bool ZnxAnimCurveFilterUnroll::Apply(ZnxAnimStack*, ZnxStatus*) { return false; }

// Checks only the pointer and the count of three; a null entry is caught by Apply, not here.
bool ZnxAnimCurveFilterUnroll::NeedApply(ZnxAnimCurve** curves, int32_t count,
                                         ZnxStatus* status) {
  if (status) status->Clear();
  if (!curves || count != 3) {
    Fail(status, nullptr);
    return false;
  }
  return true;
}

bool ZnxAnimCurveFilterUnroll::Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status) {
  if (status) status->Clear();
  if (!curves || count != 3) {
    Fail(status, "Number of animation curves is not 3");
    return false;
  }
  AnimCurveCore* inputs[3] = {};
  for (int i = 0; i < 3; ++i) {
    inputs[i] = curves[i] ? curves[i]->GetCurveCore() : nullptr;
    if (!inputs[i]) {
      Fail(status, "Not enough animation curves found");
      return false;
    }
  }
  // The range starts empty (start at plus infinity, end at minus infinity), and each keyed curve
  // widens it. For example, x keyed from 0 to 2 s and y from 1 to 3 s give 0 to 3 s. Keyless
  // curves are skipped, and if all three are keyless the start stays infinite.
  int64_t rangeStart = ZnxTime::kInfinite;
  int64_t rangeEnd = ZnxTime::kMinusInfinite;
  for (AnimCurveCore* core : inputs) {
    if (core->GetKeyCount() == 0) continue;
    rangeStart = std::min(rangeStart, core->GetKeyTime(0).Get());
    rangeEnd = std::max(rangeEnd, core->GetKeyTime(core->GetKeyCount() - 1).Get());
  }
  if (rangeStart == ZnxTime::kInfinite) {
    Fail(status, "No keys");
    return false;
  }
  // The filter's own range narrows the keyed one. With mStart at 1 s and keys from 0 to 2 s, the
  // walk covers 1 to 2 s.
  rangeStart = std::max(rangeStart, mStart.Get());
  rangeEnd = std::min(rangeEnd, mStop.Get());

  UnrollKeySettings settings;
  settings.rotationOrder = mRotationOrder;
  settings.qualityCheck = mQualityCheck;
  settings.precision = mPrecision;
  settings.resetFlippedTangents = mResetFlippedTangents;
  // Curves that are continuous already (an importer's closest angles) would be copied, walked
  // and put back unchanged: their keys are only read. A bounded span is left to the full
  // path, which also matches the slopes where the span meets the keys around it.
  const bool synchronized = CompareCurveKeys(inputs, 3) == 0;
  const bool wholeCurves =
      mStart.Get() == ZnxTime::kMinusInfinite && mStop.Get() == ZnxTime::kInfinite;
  // The early exit returns true, leaves the status cleared and does not touch the curves.
  if (synchronized && wholeCurves &&
      !UnrollKeysWouldChange(inputs, ZnxTime(rangeStart), ZnxTime(rangeEnd), settings)) {
    return true;
  }

  // The walk runs on synchronized copies; the curves take the result as one span.
  AnimCurveCore* copies[3] = {};
  // The clones cover the whole curve, not only the range, so the walk and the splice can see the
  // keys on both sides of the span.
  for (int i = 0; i < 3; ++i) copies[i] = inputs[i]->Clone(ZnxTime(ZnxTime::kMinusInfinite),
                                                            ZnxTime(ZnxTime::kInfinite));
  // A non-zero CompareCurveKeys result makes the copies get keys at each other's key times before
  // the walk.
  if (!synchronized) SynchronizeCurveKeys(copies, 3, mStart, mStop);
  int32_t first = -1;
  int32_t last = -1;
  const bool walked =
      UnrollKeys(copies, ZnxTime(rangeStart), ZnxTime(rangeEnd), settings, first, last);
  // On a failed walk the status is set, nothing is written back, and the copies are still
  // destroyed below before false is returned.
  if (!walked) Fail(status, "No key to be filtered");

  // The curves are rewritten only when the walk reports distinct first and last indices. Otherwise
  // the curves are left alone and the return value is still the walk's result.
  if (walked && first != last) {
    for (ZnxAnimCurve* curve : {curves[0], curves[1], curves[2]}) curve->KeyModifyBegin();
    if (mNodeLayerType == kEulerRotationLayer) {
      // Keep the angles continuous where the rewritten span meets the keys around it.
      SpliceEulerSpan(inputs, copies, mRotationOrder, mStart, mStop);
    } else {
      for (int i = 0; i < 3; ++i) {
        inputs[i]->ReplaceSpan(*copies[i], mStart, mStop, false, true, ZnxTime(0));
      }
    }
    for (ZnxAnimCurve* curve : {curves[0], curves[1], curves[2]}) curve->KeyModifyEnd();
  }
  // The clones are released on every path after cloning, whether or not the walk succeeded.
  for (AnimCurveCore* copy : copies) DestroyCurveCore(copy);
  return walked;
}

// Checks run in this order: animated node, readable channel tree, Euler rotation layer, and three
// curves. mNodeLayerType is written even when the layer turns out not to be the Euler rotation.
// When ReadChannelTreeKind fails, false is returned with the status only cleared.
bool ZnxAnimCurveFilterUnroll::CheckNode(ZnxAnimCurveNode* node, ZnxAnimCurve** curves,
                                         int32_t& order, ZnxStatus* status) {
  if (status) status->Clear();
  if (!node || !node->IsAnimated(false)) {
    Fail(status, "At least one of the 3 channels should have one or more animation keys");
    return false;
  }
  if (!ReadChannelTreeKind(node, mNodeLayerType, order)) return false;
  if (mNodeLayerType != kEulerRotationLayer) {
    Fail(status, "Not an Euler rotation node");
    return false;
  }
  const int32_t found = FirstChannelCurves(node, curves, 3);
  if (found != 3) {
    Fail(status, "Number of animation curves is not 3");
    return false;
  }
  return true;
}

// Has the same side effect as Apply: mNodeLayerType is updated from the node, and the curves and
// order found are discarded.
bool ZnxAnimCurveFilterUnroll::NeedApply(ZnxAnimCurveNode* node, ZnxStatus* status) {
  ZnxAnimCurve* curves[3] = {};
  int32_t order = 0;
  return CheckNode(node, curves, order, status);
}

bool ZnxAnimCurveFilterUnroll::Apply(ZnxAnimCurveNode* node, ZnxStatus* status) {
  ZnxAnimCurve* curves[3] = {};
  int32_t order = 0;
  if (!CheckNode(node, curves, order, status)) return false;
  mRotationOrder = order;
  // The array form gets no status, so errors from the walk (such as "No keys") do not reach the
  // caller's status, which CheckNode left cleared.
  return Apply(curves, 3, nullptr);
}
