/*
 * Rebuilds a curve over the filter's span as a cubic curve made from a subset of its own keys. It
 * starts from the two input keys that bound the span. It then repeatedly finds the input key whose
 * value differs most from the fitted curve by more than the precision, inserts it, and splits the
 * range there; ranges wait on an explicit stack. mDepth tracks the split depth during a run and is
 * reset to 0 afterwards. The fitted core and a full-range clone of the input go to
 * ZnxCurveCoreUtils::Merge with the input core. The array overload reduces each curve alone and
 * can then run the key sync filter over them all.
 */
#include "sdk/utils/znx_anim_curve_filter_key_reducer.h"

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/filters/znx_curve_filter_key_sync.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/utils/znx_curve_core_utils.h"

namespace {

// Subdivisions deeper than this no longer call the range hook.
constexpr int32_t kBezierFitHookDepth = 10;

// A range of input key indices whose ends are both already keys of the fitted curve; depth is the
// split count that produced it.
struct BezierFitRange {
  int32_t a;
  int32_t b;
  int32_t depth;
};

// Builds a cubic key with default weights. data0 holds the derivative leaving this key, and data1
// the derivative arriving at the next key; Apply keeps data1 in step when a key is inserted
// between two others.
CurveKeyRecord BezierFitKey(ZnxTime time, float value, uint32_t mode, float right,
                            float nextLeft) {
  CurveKeyRecord key;
  key.time = time;
  key.value = value;
  key.flags = CurveKeyFlag::kCubic | mode;
  key.data0 = right;
  key.data1 = nextLeft;
  key.data2 = CurveKeyAttributes::Pack(kCurveDefaultWeight, kCurveDefaultWeight);
  key.data3 = 0;
  return key;
}

}  // namespace

// Restores the defaults after the base filter's reset: no key synchronization, precision 1, depth
// 0.
void ZnxAnimCurveFilterKeyReducer::Reset() {
  ZnxAnimCurveFilter::Reset();
  mSynchronizeKeys = false;
  mPrecision = 1.0;
  mDepth = 0;
}

bool ZnxAnimCurveFilterKeyReducer::Apply(ZnxAnimCurve* curve, ZnxStatus* status) {
  using namespace CurveKeyFlag;
  // Cleared first so that a successful run leaves no earlier error in the status.
  if (status) status->Clear();
  AnimCurveCore* input = curve ? curve->GetCurveCore() : nullptr;
  // A single key leaves no segment to fit, so the curve is refused untouched.
  if (!input || input->GetKeyCount() < 2) {
    Fail(status, "No key were changed by filter");
    return false;
  }
  const int32_t count = input->GetKeyCount();
  // The filter range is clipped to the keys, so an infinite mStart becomes the first key's time.
  const ZnxTime spanStart(std::max(mStart.Get(), input->GetKeyTime(0).Get()));
  const ZnxTime spanEnd(std::min(mStop.Get(), input->GetKeyTime(count - 1).Get()));
  // An empty or reversed span is refused; for example, mStart 5 s with keys at 1 s and 2 s gives 5
  // s to 2 s.
  if (!(spanEnd.GetSecondDouble() - spanStart.GetSecondDouble() > 0.0)) {
    Fail(status, "Invalid Time Span. No key were changed by filter");
    return false;
  }
  // fit starts from the input's copy with false as the second argument and receives its keys
  // below.
  AnimCurveCore* fit = CreateCurveCore();
  fit->CopyFrom(*input, false);
  // floor for the start and ceil for the end widen the range to whole keys: KeyFind 3.4 and 7.2
  // give keys 3 and 8. b is clamped to at least a.
  const int32_t a = std::clamp(static_cast<int32_t>(std::floor(input->KeyFind(spanStart))), 0,
                               count - 1);
  const int32_t b = std::clamp(static_cast<int32_t>(std::ceil(input->KeyFind(spanEnd))), a,
                               count - 1);
  fit->BeginKeyModify();
  // The opening segment takes the input's right derivative at a and its left derivative at b, so
  // before any split it leaves and arrives with the input's slopes.
  fit->KeyAdd(input->GetKeyTime(a),
              BezierFitKey(input->GetKeyTime(a), input->GetKeyValue(a), kModeUser,
                           input->KeyGetRightDerivative(a), input->KeyGetLeftDerivative(b)));
  fit->KeyAdd(input->GetKeyTime(b),
              BezierFitKey(input->GetKeyTime(b), input->GetKeyValue(b), kModeAuto, 0, 0));

  // Depth first, as a recursion would go, but on an explicit stack: a long curve can split
  // once per key.
  const double limit = mPrecision * mPrecision;
  // Popped from the end, so this is LIFO; depth-first order comes from the push order below.
  ZnxArray<BezierFitRange> pending;
  pending.Add({a, b, 0});
  while (pending.GetCount() > 0) {
    const BezierFitRange range = pending[pending.GetCount() - 1];
    pending.RemoveAt(pending.GetCount() - 1);
    // Restores the depth at which this range was created before its own split increments it.
    mDepth = range.depth;
    int32_t worst = -1;
    // Errors are compared squared against precision squared, so no square root is taken. Starting
    // at the limit means only keys beyond the precision can become worst.
    double worstError = limit;
    // Evaluation hint reused across the loop because the sampled times only increase.
    int32_t hint = -1;
    // Key b is skipped here because it is already a key of the fit; key a is checked but sits on a
    // fit key.
    for (int32_t i = range.a; i < range.b; ++i) {
      const double error = fit->Evaluate(input->GetKeyTime(i), &hint) - input->GetKeyValue(i);
      if (error * error > worstError) {
        worstError = error * error;
        worst = i;
      }
    }
    // Every key in the range is within the precision, so the range is finished.
    if (worst < 0) continue;
    ++mDepth;
    const float left = input->KeyGetLeftDerivative(worst);
    const float right = input->KeyGetRightDerivative(worst);
    const ZnxTime time = input->GetKeyTime(worst);
    // Index of the fit key before the new key's time, taken before the insertion.
    const int32_t previous = static_cast<int32_t>(std::floor(fit->KeyFind(time)));
    // The previous key's data1 described the slope arriving at the key after it. That key now
    // follows the new key, so the value moves to the new key; with no previous key it is 0.
    const float carried = previous >= 0 ? fit->GetKeyAttributes(previous)->data1 : 0.0f;
    const int32_t added = fit->KeyAdd(
        time, BezierFitKey(time, input->GetKeyValue(worst), left == right ? kModeUser
                                                                          : kModeUserBroken,
                           right, carried));
    // The key before the new one now ends its segment at the new key, so its arriving slope
    // becomes the new key's left derivative, and the change is announced.
    if (added > 0) {
      CurveKeyAttributes& before = *fit->GetPrivateAttributes(added - 1);
      before.data1 = left;
      fit->NotifyChange(CurveChange::kAttributes, added - 1);
    }
    // The hook runs only for ranges holding at least one key strictly inside, and only while the
    // depth is below kBezierFitHookDepth.
    if (mDepth < kBezierFitHookDepth) {
      if (worst - range.a >= 2) RangeHook(range.a, worst);
      if (range.b - worst >= 2) RangeHook(worst, range.b);
    }
    // Pushed in reverse so that the earlier half is refined first.
    if (range.b - worst >= 2) pending.Add({worst, range.b, mDepth});
    if (worst - range.a >= 2) pending.Add({range.a, worst, mDepth});
  }
  // The depth is meaningful only during the loop.
  mDepth = 0;
  fit->EndKeyModify();

  // Full-range clone taken before the input is rewritten by the merge.
  AnimCurveCore* copy = input->Clone(ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite));
  curve->KeyModifyBegin();
  ZnxCurveCoreUtils::Merge(*copy, *fit, *input);
  curve->KeyModifyEnd();
  // Both temporary cores are owned by this call and released after the merge.
  DestroyCurveCore(copy);
  DestroyCurveCore(fit);
  return true;
}

// Reduces each curve on its own. Per-curve failures pass no status and do not stop the loop, so
// without synchronization the result is true whenever the arguments are usable.
bool ZnxAnimCurveFilterKeyReducer::Apply(ZnxAnimCurve** curves, int32_t count,
                                         ZnxStatus* status) {
  // A null array or a count of 0 or less returns false without writing an error to the status.
  if (!curves || count <= 0) return false;
  // The flag is saved and cleared for the per-curve pass, then restored so the filter's settings
  // are unchanged.
  const bool synchronize = mSynchronizeKeys;
  mSynchronizeKeys = false;
  for (int32_t i = 0; i < count; ++i) {
    if (curves[i]) Apply(curves[i], nullptr);
  }
  mSynchronizeKeys = synchronize;
  // Synchronization needs at least two curves. It runs over the same range, and its result becomes
  // the return value.
  if (synchronize && count >= 2) {
    ZnxAnimCurveFilterKeySync sync;
    sync.mStart = mStart;
    sync.mStop = mStop;
    return sync.Apply(curves, count, status);
  }
  return true;
}
