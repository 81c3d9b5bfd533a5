#include "sdk/animation/znx_anim_curve_filter_unroll.h"

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"

namespace {

constexpr double kRadToDeg = 57.29577951308232;
// The channel-tree layer type of Euler rotations.
constexpr int32_t kEulerRotationLayer = 2;

void Fail(ZnxStatus* status, const char* message) {
  if (status) status->SetCodeFormatted(1, "%s", message);
}

// How well an Euler step q from p follows the change of orientation: the squared turn angle
// over the squared Euler distance.
double QualityRatio(const ZnxVector4& p, const ZnxVector4& q) {
  double d = 0.0;
  for (int i = 0; i < 3; ++i) d += (q[i] - p[i]) * (q[i] - p[i]);
  if (!(d > 2.220446049250313e-16)) return 100.0;
  ZnxAffineMatrix mp, mq;
  mp.SetRotation(ZnxVector4(p[0], p[1], p[2], 0.0));
  mq.SetRotation(ZnxVector4(q[0], q[1], q[2], 0.0));
  // The relative turn: p undone after q.
  const ZnxQuaternion relative = (mp.Inverse() * mq).GetQuaternion();
  const double w = std::clamp(relative[3], -1.0, 1.0);
  const double angle = 2.0 * std::acos(w) * kRadToDeg;
  return angle * angle / d;
}

// User slopes belong to the Euler form the key had; a flipped key gets automatic tangents.
void ResetUserTangents(ZnxAnimCurve* curve, int32_t index) {
  using namespace CurveKeyFlag;
  if ((curve->KeyGetInterpolation(index) & kInterpolationMask) != kCubic) return;
  const uint32_t mode = curve->KeyGetTangentMode(index) & kTangentModeMask;
  if (mode != kModeUser && mode != kModeUserBroken) return;
  curve->KeySetTangentMode(index, kModeAuto | kClampProgressive);
  curve->KeySetLeftDerivative(index, 0.0f);
  curve->KeySetRightDerivative(index, 0.0f);
  curve->KeySetLeftTangentWeight(index, 1.0f / 3.0f);
  curve->KeySetRightTangentWeight(index, 1.0f / 3.0f);
}

}  // namespace

void ZnxAnimCurveFilterUnroll::Reset() {
  mPrecision = 0.25;
  mQualityCheck = false;
  mResetFlippedTangents = false;
  mRotationOrder = 0;
}

bool ZnxAnimCurveFilterUnroll::Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status) {
  if (status) status->Clear();
  if (!curves || count != 3) {
    Fail(status, "Number of animation curves is not 3");
    return false;
  }
  int32_t total = 0;
  for (int i = 0; i < 3; ++i) {
    if (!curves[i]) {
      Fail(status, "Not enough animation curves found");
      return false;
    }
    total += curves[i]->KeyGetCount();
  }
  if (total == 0) {
    Fail(status, "No keys");
    return false;
  }

  // Every key time of the three curves, in order: after the rewrite each curve has a key at
  // each of them (keys inserted where a curve had none keep its shape).
  int64_t* times = static_cast<int64_t*>(ZnxMalloc(sizeof(int64_t) * total));
  int32_t timeCount = 0;
  for (int i = 0; i < 3; ++i) {
    for (int32_t k = 0; k < curves[i]->KeyGetCount(); ++k) {
      times[timeCount++] = curves[i]->KeyGetTime(k).Get();
    }
  }
  std::sort(times, times + timeCount);
  timeCount = static_cast<int32_t>(std::unique(times, times + timeCount) - times);
  if (timeCount < 2) {
    // One key in range: nothing to unroll.
    ZnxFree(times);
    return true;
  }

  ZnxVector4* values = static_cast<ZnxVector4*>(ZnxMalloc(sizeof(ZnxVector4) * timeCount));
  bool* flipped = static_cast<bool*>(ZnxMalloc(sizeof(bool) * timeCount));
  for (int32_t k = 0; k < timeCount; ++k) {
    values[k] = ZnxVector4(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i) values[k][i] = curves[i]->Evaluate(ZnxTime(times[k]));
  }
  // The spheric order has no equivalent triples: its keys stay as they are.
  const bool euler = mRotationOrder >= 0 && mRotationOrder <= 5;
  const ZnxRotationOrder order(mRotationOrder);
  ZnxVector4 reference(0.0, 0.0, 0.0, 0.0);
  for (int32_t k = 0; k < timeCount; ++k) {
    ZnxVector4 result = values[k];
    flipped[k] = euler && order.NearestEquivalentAngles(result, values[k], reference);
    values[k] = result;
    if (!mQualityCheck || QualityRatio(reference, result) >= mPrecision) reference = result;
  }

  for (int i = 0; i < 3; ++i) {
    ZnxAnimCurve* curve = curves[i];
    curve->KeyModifyBegin();
    for (int32_t k = 0; k < timeCount; ++k) {
      int32_t index = curve->KeyInsert(ZnxTime(times[k]));
      if (index < 0) continue;
      curve->KeySetValue(index, static_cast<float>(values[k][i]));
      if (mResetFlippedTangents && flipped[k]) ResetUserTangents(curve, index);
    }
    curve->KeyModifyEnd();
  }
  ZnxFree(flipped);
  ZnxFree(values);
  ZnxFree(times);
  return true;
}

bool ZnxAnimCurveFilterUnroll::CheckNode(ZnxAnimCurveNode* node, ZnxAnimCurve** curves,
                                         int32_t& order, ZnxStatus* status) {
  if (status) status->Clear();
  if (!node || !node->IsAnimated(false)) {
    Fail(status, "At least one of the 3 channels should have one or more animation keys");
    return false;
  }
  CurveChannelNode* tree = node->BuildChannelTree();
  if (!tree) return false;
  mNodeLayerType = tree->GetLayerType();
  order = tree->GetRotationOrder();
  node->ReleaseChannelTree();
  if (mNodeLayerType != kEulerRotationLayer) {
    Fail(status, "Not an Euler rotation node");
    return false;
  }
  int32_t found = 0;
  for (int32_t channel = 0; channel < node->GetChannelCount(); ++channel) {
    ZnxAnimCurve* curve = node->GetCurve(channel);
    if (!curve) continue;
    if (found < 3) curves[found] = curve;
    ++found;
  }
  if (found != 3) {
    Fail(status, "Number of animation curves is not 3");
    return false;
  }
  return true;
}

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
  return Apply(curves, 3, nullptr);
}
