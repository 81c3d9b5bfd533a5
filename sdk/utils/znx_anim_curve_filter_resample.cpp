/*
 * Replaces a curve's keys over the filter range by samples at a fixed period. Apply refuses
 * periods under one tick, replaces infinite range ends with the first and last key times,
 * optionally aligns the start, and refuses sample counts that ResampleKeyCount reports as
 * negative. It then samples a full-range clone into a new core, either keeping key modes or making
 * cubic auto-tangent keys. It merges the result into the curve between KeyModifyBegin and
 * KeyModifyEnd.
 */
#include "sdk/utils/znx_anim_curve_filter_resample.h"

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/utils/znx_curve_core_utils.h"

void ZnxAnimCurveFilterResample::Reset() {
  ZnxAnimCurveFilter::Reset();
  mAlignStart = false;
  // The period is cleared and then set through SetTime to one frame.
  mPeriod = ZnxTime(0);
  mPeriod.SetTime(0, 0, 0, 1);
  mKeepKeyTypes = false;
}

bool ZnxAnimCurveFilterResample::Apply(ZnxAnimCurve* curve, ZnxStatus* status) {
  if (status) status->Clear();
  // A zero or negative period is refused before the curve is looked at.
  if (mPeriod.Get() < 1) {
    Fail(status, "Bad period");
    return false;
  }
  AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr;
  const int32_t count = core ? core->GetKeyCount() : 0;
  int64_t first = mStart.Get();
  int64_t last = mStop.Get();
  // Infinite range ends fall back to the key span; an empty curve keeps them infinite and is
  // refused just below.
  if (first == ZnxTime::kMinusInfinite && count > 0) first = core->GetKeyTime(0).Get();
  if (last == ZnxTime::kInfinite && count > 0) last = core->GetKeyTime(count - 1).Get();
  if (!core || first == ZnxTime::kMinusInfinite || last == ZnxTime::kInfinite) {
    Fail(status, "Bad interval");
    return false;
  }
  const int64_t period = mPeriod.Get();
  // Moves the start to the next multiple only when the multiple below it is positive. With period
  // 10, 15 becomes 20, but 5 stays 5 because the multiple below it is 0. Negative starts also stay
  // where they are.
  if (mAlignStart && first % period != 0 && period * (first / period) > 0) {
    first = period * (first / period + 1);
  }
  if (first >= last) {
    Fail(status, "Bad interval");
    return false;
  }
  // A negative count means the interval holds more samples than a curve can take, so the curve is
  // refused before any change.
  if (ZnxCurveCoreUtils::ResampleKeyCount(ZnxTime(first), ZnxTime(last), mPeriod, true) < 0) {
    Fail(status, "Bad period: too many samples for the interval");
    return false;
  }

  // Clone of every key, used as the source of the sampled values and for the merge.
  AnimCurveCore* full = core->Clone(ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite));
  AnimCurveCore* sampled = CreateCurveCore();
  sampled->CopyFrom(*core, false);
  if (mKeepKeyTypes) {
    ZnxCurveCoreUtils::ResampleKeepingModes(*full, *sampled, ZnxTime(first), ZnxTime(last),
                                            mPeriod, true);
  } else {
    ZnxCurveCoreUtils::Resample(*full, *sampled, ZnxTime(first), ZnxTime(last), mPeriod,
                                CurveKeyFlag::kCubic, CurveKeyFlag::kTangentAuto, true);
  }
  curve->KeyModifyBegin();
  ZnxCurveCoreUtils::Merge(*full, *sampled, *core);
  curve->KeyModifyEnd();
  DestroyCurveCore(sampled);
  DestroyCurveCore(full);
  return true;
}
