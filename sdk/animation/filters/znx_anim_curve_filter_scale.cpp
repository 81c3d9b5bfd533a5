#include "sdk/animation/filters/znx_anim_curve_filter_scale.h"

#include <cmath>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_status.h"

namespace {

// Keys cannot sit at the infinite times, which mean "no bound".
constexpr double kTimeShiftLimit = 9.2e18;

// (t + shift) * scale in ticks, false when it leaves the time line.
bool TimeShiftMap(int64_t ticks, int64_t shift, double scale, int64_t& out) {
  int64_t shifted = 0;
  if (__builtin_add_overflow(ticks, shift, &shifted)) return false;
  if (!(scale > 0.0) || scale == 1.0) {
    out = shifted;
  } else {
    ZnxTime time(shifted);
    const double seconds = time.GetSecondDouble() * scale;
    if (!(std::fabs(seconds * double(ZnxTime::kOneSecond)) < kTimeShiftLimit)) return false;
    time.SetSecondDouble(seconds);
    out = time.Get();
  }
  return out > ZnxTime::kMinusInfinite && out < ZnxTime::kInfinite;
}

}  // namespace

void ZnxAnimCurveFilterTimeShiftAndScale::Reset() {
  mShift = ZnxTime(0);
  mScale = 1.0;
}

bool ZnxAnimCurveFilterTimeShiftAndScale::Apply(ZnxAnimCurve* curve, ZnxStatus* status) {
  if (status) status->Clear();
  const bool scales = mScale > 0.0 && mScale != 1.0;
  if (!curve || (!scales && mShift.Get() == 0)) {
    Fail(status, "No key were changed by filter");
    return false;
  }
  const int32_t count = curve->KeyGetCount();
  if (count == 0) {
    Fail(status, "No key to be filtered");
    return false;
  }
  // Rounding through seconds can bring neighbours onto one tick: check every new time first
  // so that a refused curve keeps its keys as they were.
  ZnxArray<int64_t> times;
  for (int32_t k = 0; k < count; ++k) {
    int64_t mapped = 0;
    if (!TimeShiftMap(curve->KeyGetTime(k).Get(), mShift.Get(), mScale, mapped) ||
        (k > 0 && mapped <= times[k - 1])) {
      Fail(status, "Keys would collide or leave the time line. No key were changed by filter");
      return false;
    }
    times.Add(mapped);
  }
  // A key moving later goes after the later keys that also move later have moved, one moving
  // earlier after the earlier ones: no key ever passes a neighbour on the way.
  curve->KeyModifyBegin();
  for (int32_t k = count - 1; k >= 0; --k) {
    if (times[k] > curve->KeyGetTime(k).Get()) curve->KeySetTime(k, ZnxTime(times[k]));
  }
  for (int32_t k = 0; k < count; ++k) {
    if (times[k] < curve->KeyGetTime(k).Get()) curve->KeySetTime(k, ZnxTime(times[k]));
  }
  curve->KeyModifyEnd();
  return true;
}

bool ZnxAnimCurveFilterTimeShiftAndScale::Apply(ZnxAnimCurve** curves, int32_t count,
                                                ZnxStatus*) {
  return ZnxAnimCurveFilter::Apply(curves, count, nullptr);
}
bool ZnxAnimCurveFilterTimeShiftAndScale::Apply(ZnxAnimCurveNode* node, ZnxStatus*) {
  return ZnxAnimCurveFilter::Apply(node, nullptr);
}
bool ZnxAnimCurveFilterTimeShiftAndScale::Apply(ZnxObject* object, ZnxAnimStack* stack,
                                                ZnxStatus*) {
  return ZnxAnimCurveFilter::Apply(object, stack, nullptr);
}
bool ZnxAnimCurveFilterTimeShiftAndScale::Apply(ZnxAnimStack* stack, ZnxStatus*) {
  return ZnxAnimCurveFilter::Apply(stack, nullptr);
}

void ZnxAnimCurveFilterScale::Reset() {
  ZnxAnimCurveFilter::Reset();
  mFactor = 1.0;
}

bool ZnxAnimCurveFilterScale::Apply(ZnxAnimCurve* curve, ZnxStatus* status) {
  using namespace CurveKeyFlag;
  if (status) status->Clear();
  if (mFactor == 0.0 || mFactor == 1.0 || !curve) {
    Fail(status, "FilterScale, No key were changed by filter");
    return false;
  }
  if (curve->KeyGetCount() == 0) return true;
  int32_t first = -1;
  int32_t last = -1;
  GetFilterKeyRange(*curve, mStart, mStop, first, last);
  const float factor = static_cast<float>(mFactor);
  curve->KeyModifyBegin();
  for (int32_t k = first; k >= 0 && k <= last; ++k) {
    curve->KeyMultValue(k, factor);
    if (mFactor < 0.0 && (curve->KeyGetInterpolation(k) & kInterpolationMask) == kCubic &&
        (curve->KeyGetTangentMode(k) & (kTangentUser | kTangentAuto)) != 0) {
      // Both read first: an unbroken tangent moves both sides at once.
      const float left = curve->KeyGetLeftDerivative(k);
      const float right = curve->KeyGetRightDerivative(k);
      curve->KeySetLeftDerivative(k, -left);
      curve->KeySetRightDerivative(k, -right);
    }
  }
  curve->KeyModifyEnd();
  return true;
}

bool ZnxAnimCurveFilterScale::Apply(ZnxAnimCurveNode* node, ZnxStatus* status) {
  if (!node) return false;
  bool all = true;
  for (int32_t channel = 0; channel < node->GetChannelCount(); ++channel) {
    const float value = node->GetChannelValue(channel, 0.0f);
    node->SetChannelValue(channel, static_cast<float>(value * mFactor));
    if (ZnxAnimCurve* curve = node->GetCurve(channel)) all = Apply(curve, status) && all;
  }
  return all;
}
