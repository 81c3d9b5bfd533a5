#include "sdk/animation/filters/znx_unroll_keys.h"

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_affine_matrix.h"

namespace {

constexpr double kUnrollRadToDeg = 57.29577951308232;

// User slopes belong to the Euler form the key had; a flipped key gets automatic tangents.
void UnrollResetUserTangents(AnimCurveCore& core, int32_t k) {
  using namespace CurveKeyFlag;
  const uint32_t flags = core.GetKeyFlags(k);
  if (!IsCubic(flags) || !IsUser(flags)) return;
  core.KeySetTangentMode(k, kModeAuto | kClampProgressive, false);
  core.KeySetLeftDerivative(k, 0.0f);
  core.KeySetRightDerivative(k, 0.0f);
  core.KeySetLeftTangentWeighted(k, true);
  core.KeySetRightTangentWeighted(k, true);
  core.KeySetLeftWeight(k, 1.0f / 3.0f, false);
  core.KeySetRightWeight(k, 1.0f / 3.0f, false);
}

}  // namespace

double UnrollQualityRatio(const ZnxVector4& p, const ZnxVector4& q) {
  double d = 0.0;
  for (int i = 0; i < 3; ++i) d += (q[i] - p[i]) * (q[i] - p[i]);
  if (!(d > 2.220446049250313e-16)) return 100.0;
  ZnxAffineMatrix mp, mq;
  mp.SetRotation(ZnxVector4(p[0], p[1], p[2], 0.0));
  mq.SetRotation(ZnxVector4(q[0], q[1], q[2], 0.0));
  const ZnxQuaternion relative = (mp.Inverse() * mq).GetQuaternion();
  const double w = std::clamp(relative[3], -1.0, 1.0);
  const double angle = 2.0 * std::acos(w) * kUnrollRadToDeg;
  return angle * angle / d;
}

bool UnrollKeys(AnimCurveCore* const cores[3], ZnxTime rangeStart, ZnxTime rangeEnd,
                const UnrollKeySettings& settings, int32_t& first, int32_t& last) {
  first = last = -1;
  const int32_t count = cores[0]->GetKeyCount();
  if (count == 0) return false;
  first = std::clamp(static_cast<int32_t>(cores[0]->KeyFind(rangeStart)), 0, count - 1);
  last = std::clamp(static_cast<int32_t>(cores[0]->KeyFind(rangeEnd)), first, count - 1);
  for (int i = 1; i < 3; ++i) last = std::min(last, cores[i]->GetKeyCount() - 1);

  const bool euler = settings.rotationOrder >= 0 && settings.rotationOrder <= 5;
  const ZnxRotationOrder order(settings.rotationOrder);
  ZnxVector4 reference(0.0, 0.0, 0.0, 0.0);
  if (first > 0) {
    for (int i = 0; i < 3; ++i) reference[i] = cores[i]->GetKeyValue(first);
  }
  for (int32_t k = first; k <= last; ++k) {
    ZnxVector4 value(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i) value[i] = cores[i]->GetKeyValue(k);
    ZnxVector4 result = value;
    const bool flipped = euler && order.NearestEquivalentAngles(result, value, reference);
    for (int i = 0; i < 3; ++i) {
      cores[i]->KeySetValue(k, static_cast<float>(result[i]));
      if (flipped && settings.resetFlippedTangents) UnrollResetUserTangents(*cores[i], k);
    }
    if (!settings.qualityCheck || UnrollQualityRatio(reference, result) >= settings.precision) {
      reference = result;
    }
  }
  return true;
}
