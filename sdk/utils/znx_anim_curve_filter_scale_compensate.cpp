/*
 * Divides a child scaling curve by its parent's scaling. Only the two-curve path works: the
 * single-curve Apply always refuses, and the settings overload reads the sampling rate and
 * forwards it to ApplyAtRate. ApplyAtRate validates the pair and the rate and takes the key span
 * of both curves truncated to the period. It refuses spans needing too many samples, then
 * resamples the child from a copy of itself. Each resampled key then becomes the copy's value
 * divided by the parent's value at that time.
 */
#include "sdk/utils/znx_anim_curve_filter_scale_compensate.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/utils/znx_curve_core_utils.h"

namespace {

constexpr const char* kScaleCompensateTwoCurves = "This filter only works on 2 curves";
// Floor for the parent's magnitude, and the tolerance within which a parent value counts as 1.
constexpr double kScaleCompensateTiny = 1e-6;

// Truncated toward zero, as the span ends are.
int64_t ScaleCompensateTruncate(int64_t ticks, int64_t period) { return ticks / period * period; }

}  // namespace

// Refuses every single curve: a parent curve is required.
bool ZnxAnimCurveFilterScaleCompensate::Apply(ZnxAnimCurve*, ZnxStatus* status) {
  if (status) status->Clear();
  Fail(status, kScaleCompensateTwoCurves);
  return false;
}

bool ZnxAnimCurveFilterScaleCompensate::Apply(ZnxAnimCurve** curves, int32_t count,
                                              ZnxIOSettings* settings, ZnxStatus* status) {
  // A missing settings object gives 30 samples per second; 30 is also the fallback passed to
  // GetDoubleProp.
  const double rate =
      settings ? settings->GetDoubleProp(
                     "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 30.0)
               : 30.0;
  return ApplyAtRate(curves, count, rate, status);
}

bool ZnxAnimCurveFilterScaleCompensate::ApplyAtRate(ZnxAnimCurve** curves, int32_t count,
                                                    double samplesPerSecond, ZnxStatus* status) {
  if (status) status->Clear();
  if (!curves || count != 2) {
    Fail(status, kScaleCompensateTwoCurves);
    return false;
  }
  ZnxAnimCurve* child = curves[0];
  ZnxAnimCurve* parent = curves[1];
  AnimCurveCore* core = child ? child->GetCurveCore() : nullptr;
  // A null child gives false with no message in the status.
  if (!core) return false;
  // A rate of 0 or less (or one so high that a sample is under a tick) has no period.
  const double periodTicks =
      samplesPerSecond > 0.0 ? double(ZnxTime::kOneSecond) / samplesPerSecond : 0.0;
  // Written as negated comparisons so a NaN period is refused too. Periods under one tick, such as
  // rate 0 giving 0, are refused. Periods of 9e18 ticks or more are refused so the int64
  // conversion stays in range.
  if (!(periodTicks >= 1.0) || !(periodTicks < 9.0e18)) {
    Fail(status, "Bad period");
    return false;
  }
  // At 30 samples per second the period is kOneSecond / 30 ticks, truncated.
  const int64_t period = int64_t(periodTicks);

  // Starts inverted, so first <= last below holds only if at least one curve has keys.
  int64_t first = ZnxTime::kInfinite, last = ZnxTime::kMinusInfinite;
  for (ZnxAnimCurve* curve : {child, parent}) {
    const int32_t keys = curve ? curve->KeyGetCount() : 0;
    if (keys == 0) continue;
    first = std::min(first, curve->KeyGetTime(0).Get());
    last = std::max(last, curve->KeyGetTime(keys - 1).Get());
  }
  if (first <= last) {
    // Truncation goes toward zero: with period 10, 15 becomes 10 and -15 becomes -10.
    first = ScaleCompensateTruncate(first, period);
    last = ScaleCompensateTruncate(last, period);
    // Refused before anything changes: the child would lose its keys to a resampling that
    // cannot hold them all.
    if ((uint64_t(last) - uint64_t(first)) / uint64_t(period) >=
        uint64_t(AnimCurveCore::kMaxKeyCount)) {
      // The difference is taken unsigned so that a span across the whole int64 range cannot
      // overflow. The quotient is the sample count minus one, checked against kMaxKeyCount.
      Fail(status, "Bad period: too many samples for the interval");
      return false;
    }
  }

  AnimCurveCore* copy = CreateCurveCore();
  // The copy keeps the child's keys and is the source of both the resampled modes and the values
  // divided below.
  copy->CopyFrom(*core, true);
  // With no keys on either curve the child is left as it is, and the loop below has nothing to
  // visit.
  if (first <= last) {
    core->KeyClear();
    ZnxCurveCoreUtils::ResampleWithModesOf(*copy, *core, ZnxTime(first), ZnxTime(last),
                                           ZnxTime(period), true, 0x6000);
  }
  AnimCurveCore* parentCore = parent ? parent->GetCurveCore() : nullptr;
  core->BeginKeyModify();
  for (int32_t k = 0; k < core->GetKeyCount(); ++k) {
    const ZnxTime time = core->GetKeyTime(k);
    // Values come from the unresampled copy, not from the new keys.
    const double a = copy->Evaluate(time);
    double s = parentCore ? parentCore->Evaluate(time) : 1.0;
    // A parent near 0 is clamped to 1e-6 with its sign; exactly 0 becomes +1e-6, so a child value
    // of 2 becomes 2e6.
    if (std::fabs(s) <= kScaleCompensateTiny) s = s < 0.0 ? -kScaleCompensateTiny : kScaleCompensateTiny;
    // Where the parent is about 1, the resampled value is kept unchanged.
    if (std::fabs(s - 1.0) > kScaleCompensateTiny) core->KeySetValue(k, float(a / s));
  }
  core->EndKeyModify();
  DestroyCurveCore(copy);
  return true;
}
