/*
 * Unrolls the three Euler curves of a rotation node. The array form wraps the three cores in a
 * temporary rotation node and runs the node form on it. The node form works on a clone: it
 * synchronizes the three cloned curves' keys, then lets UnrollKeys rewrite them over the keyed
 * span clipped to the filter range. The clone is copied back into the node only when first and
 * last differ. Refusals set mStatus and leave the node untouched.
 */
#include "sdk/animation/filters/znx_curve_filter_unroll.h"

#include <algorithm>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/filters/znx_curve_filter_key_sync.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/filters/znx_unroll_keys.h"

namespace {

constexpr const char* kUnrollNotRotation = "Works only on rotation CurveNodes";
constexpr const char* kUnrollAxisNames[3] = {"X", "Y", "Z"};

}  // namespace

void ZnxCurveFilterUnroll::Reset() {
  // The values are read from the global settings at each Reset, so a change to those settings
  // reaches a filter on its next Reset.
  mPrecision = GetUnrollPrecision();
  mQualityCheck = GetUnrollQualityCheck();
  mRotationOrder = 0;
  ZnxCurveFilter::Reset();
}

bool ZnxCurveFilterUnroll::Apply(AnimCurveCore*) {
  Fail(kUnrollNotRotation);
  return false;
}

bool ZnxCurveFilterUnroll::Apply(AnimCurveCore** curves, int32_t count) {
  if (!curves || count != 3 || !curves[0] || !curves[1] || !curves[2]) {
    Fail(kUnrollNotRotation);
    return false;
  }
  // The temporary node is built with mRotationOrder. The node form then reads the order back from
  // this node.
  CurveChannelNode* root = CreateTemporaryRotationNode(curves, mRotationOrder);
  const bool result = Apply(root, true);
  DestroyTemporaryRotationNode(root);
  return result;
}

bool ZnxCurveFilterUnroll::Apply(CurveChannelNode* node, bool) {
  if (!node || node->GetCount() != 3 || node->GetLayerType() != CurveChannelNode::kLayerEuler) {
    Fail(kUnrollNotRotation);
    return false;
  }
  int32_t keys = 0;
  for (const char* name : kUnrollAxisNames) {
    const CurveChannelNode* axis = node->FindRecursive(name);
    if (!axis || !axis->GetCurve()) {
      Fail(kUnrollNotRotation);
      return false;
    }
    keys += axis->GetCurve()->GetKeyCount();
  }
  // The sum is taken over all three axes, so a node fails here only when every axis is empty.
  if (keys == 0) {
    Fail("No key to be filtered");
    return false;
  }
  // The node's own order replaces the one the filter was set to, and stays in the filter after the
  // call.
  mRotationOrder = node->GetRotationOrder();

  CurveChannelNode* clone = node->Clone(false);
  AnimCurveCore* copies[3] = {};
  // The bounds start inverted so that the first keyed axis sets both of them; axes without keys
  // are skipped.
  int64_t rangeStart = ZnxTime::kInfinite;
  int64_t rangeEnd = ZnxTime::kMinusInfinite;
  for (int i = 0; i < 3; ++i) {
    copies[i] = clone->FindRecursive(kUnrollAxisNames[i])->GetCurve();
    if (copies[i]->GetKeyCount() == 0) continue;
    rangeStart = std::min(rangeStart, copies[i]->GetKeyTime(0).Get());
    rangeEnd = std::max(rangeEnd, copies[i]->GetKeyTime(copies[i]->GetKeyCount() - 1).Get());
  }
  ZnxCurveFilterKeySync sync;
  sync.SetStartTime(mStart);
  sync.SetStopTime(mStop);
  // Synchronization runs on the clone's curves with the same range, so that UnrollKeys sees key
  // times the three axes share.
  if (sync.NeedApply(copies, 3)) sync.Apply(copies, 3);

  UnrollKeySettings settings;
  settings.rotationOrder = mRotationOrder;
  settings.qualityCheck = mQualityCheck;
  settings.precision = mPrecision;
  int32_t first = -1;
  int32_t last = -1;
  // The walk covers only the part of the keyed span that lies inside mStart .. mStop.
  const bool walked = UnrollKeys(copies, ZnxTime(std::max(rangeStart, mStart.Get())),
                                 ZnxTime(std::min(rangeEnd, mStop.Get())), settings, first, last);
  if (!walked) {
    Fail("No key to be filtered");
  } else if (first != last) {
    node->ReplaceSpan(*clone, mStart, mStop, false, true, ZnxTime(0));
  }
  // The clone is destroyed on every path, whether or not it was copied back.
  CurveChannelNode::Destroy(clone);
  return walked;
}
