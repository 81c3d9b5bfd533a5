/*
 * Resamples an animation curve core at a fixed period into another, and splices one curve's keys
 * into another's. ResampleKeyCount validates the range and counts the keys. Resample and
 * ResampleKeepingModes both reject bad ranges and aliasing, clear the destination, reserve the
 * count and add keys between BeginKeyModify and EndKeyModify. Resample gives every key the same
 * flags, while ResampleKeepingModes copies them from the source key that governs each time. Merge
 * keeps the base keys outside the inserted curve's span, puts the inserted keys in between and
 * adjusts user cubic keys at the two seams.
 */
#include "sdk/utils/znx_curve_core_resample.h"

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"

namespace {

// d0 and d1 fill data0 and data1; data2 packs the default weight twice and data3 is zero.
CurveKeyRecord ResampleKey(ZnxTime time, float value, uint32_t flags, float d0 = 0.0f,
                           float d1 = 0.0f) {
  CurveKeyRecord key;
  key.time = time;
  key.value = value;
  key.flags = flags;
  key.data0 = d0;
  key.data1 = d1;
  key.data2 = CurveKeyAttributes::Pack(kCurveDefaultWeight, kCurveDefaultWeight);
  key.data3 = 0;
  return key;
}

// Only keys that pass this test get their slopes adjusted at Merge's seams.
bool ResampleIsUserCubic(uint32_t flags) {
  return CurveKeyFlag::IsCubic(flags) && CurveKeyFlag::IsUser(flags);
}

// Copies an engine with its keys into another (which may have keys of its own).
void ResampleCopy(AnimCurveCore& from, AnimCurveCore& to) {
  // Copying a curve onto itself is skipped.
  if (&from != &to) to.CopyFrom(from, true);
}

}  // namespace

int64_t ZnxCurveCoreUtils::ResampleKeyCount(ZnxTime start, ZnxTime stop, ZnxTime period,
                                            bool addStopKey) {
  // An empty or reversed range, or a period of zero or less, gives -1.
  if (start.Get() >= stop.Get() || period.Get() <= 0) return -1;
  // The span can exceed int64 between the two infinite times: go through unsigned.
  const uint64_t span = uint64_t(stop.Get()) - uint64_t(start.Get());
  const uint64_t steps = span / uint64_t(period.Get());
  // Step counts at or above kMaxResampleKeys also give -1, before anything is reserved.
  if (steps >= uint64_t(kMaxResampleKeys)) return -1;
  const int64_t extra = (addStopKey && span % uint64_t(period.Get()) != 0) ? 1 : 0;
  // Example: start 0, stop 10, period 3 gives span 10 and steps 3, so keys at 0, 3, 6 and 9. With
  // addStopKey, 10 % 3 is 1, so a key at 10 is added for a total of 5. With stop 9 the stop is
  // already a sample and the total is 4.
  return int64_t(steps) + 1 + extra;
}

void ZnxCurveCoreUtils::Resample(AnimCurveCore& source, AnimCurveCore& destination,
                                 ZnxTime start, ZnxTime stop, ZnxTime period,
                                 uint32_t interpolation, uint32_t tangentMode, bool addStopKey) {
  const int64_t total = ResampleKeyCount(start, stop, period, addStopKey);
  // The destination is cleared before the source is read, so a curve cannot be resampled into
  // itself; both early returns leave the destination untouched.
  if (total < 0 || &source == &destination) return;
  // samples is the grid count, steps + 1; total exceeds it by one only when a stop key is added.
  const int64_t samples = (uint64_t(stop.Get()) - uint64_t(start.Get())) / uint64_t(period.Get()) + 1;
  destination.KeyClear();
  destination.ReserveKeys(int32_t(total));
  destination.BeginKeyModify();
  // One hint is carried through every Evaluate call, and the calls come in increasing time.
  int32_t hint = -1;
  for (int64_t i = 0; i < samples; ++i) {
    // i times period never exceeds the span, so x stays within start..stop.
    const ZnxTime x(start.Get() + i * period.Get());
    destination.KeyAdd(x, ResampleKey(x, source.Evaluate(x, &hint), interpolation | tangentMode));
  }
  if (total > samples) {
    // stop lies off the grid here, so this key ends the curve exactly at stop.
    destination.KeyAdd(stop, ResampleKey(stop, source.Evaluate(stop, &hint),
                                         interpolation | tangentMode));
  }
  destination.EndKeyModify();
}

void ZnxCurveCoreUtils::ResampleKeepingModes(AnimCurveCore& source, AnimCurveCore& destination,
                                             ZnxTime start, ZnxTime stop, ZnxTime period,
                                             bool addStopKey) {
  using namespace CurveKeyFlag;
  const int64_t total = ResampleKeyCount(start, stop, period, addStopKey);
  if (total < 0 || &source == &destination) return;
  const int64_t samples = (uint64_t(stop.Get()) - uint64_t(start.Get())) / uint64_t(period.Get()) + 1;
  destination.KeyClear();
  destination.ReserveKeys(int32_t(total));
  destination.BeginKeyModify();
  int32_t hint = -1;
  auto sample = [&](ZnxTime x) {
    const float value = source.Evaluate(x, &hint);
    const int32_t count = source.GetKeyCount();
    // f is the fractional key index of x. Outside 0..count-1, which includes an empty curve and a
    // NaN result because the test is negated, the sample becomes a cubic auto key.
    const double f = source.KeyFind(x);
    if (!(f >= 0.0 && f <= count - 1)) {
      destination.KeyAdd(x, ResampleKey(x, value, kCubic | kTangentAuto));
      return;
    }
    // The key at floor(f) starts the segment that holds x, so its flags govern; an f of 2.4 uses
    // key 2.
    const uint32_t governing = source.GetKeyFlags(static_cast<int32_t>(std::floor(f)));
    const uint32_t interpolation = Interp(governing);
    uint32_t mode = Mode(governing);
    // A non-cubic segment keeps its interpolation and mode as they are.
    if (interpolation != kCubic) {
      destination.KeyAdd(x, ResampleKey(x, value, interpolation | mode));
      return;
    }
    const uint32_t extended = governing & 0x7000;
    // With user tangents, the source's right and left derivatives at x go into the key record, and
    // are also set on the added key when KeyAdd returns an index.
    if (IsUser(governing)) {
      const float right = source.EvaluateRightDerivative(x);
      const float left = source.EvaluateLeftDerivative(x);
      const int32_t k = destination.KeyAdd(x, ResampleKey(x, value, kCubic | mode | extended,
                                                          right, left));
      if (k >= 0) {
        destination.KeySetRightDerivative(k, right);
        destination.KeySetLeftDerivative(k, left);
      }
      return;
    }
    // A TCB mode becomes auto; other modes and the 0x7000 bits are kept.
    if (mode == kModeTcb) mode = kModeAuto;
    destination.KeyAdd(x, ResampleKey(x, value, kCubic | mode | extended));
  };
  for (int64_t i = 0; i < samples; ++i) sample(ZnxTime(start.Get() + i * period.Get()));
  // The stop key uses the same per-sample mode choice as the grid keys.
  if (total > samples) sample(stop);
  destination.EndKeyModify();
}

void ZnxCurveCoreUtils::Merge(AnimCurveCore& base, AnimCurveCore& inserted,
                              AnimCurveCore& output) {
  // When output is one of the inputs, the merge runs into a temporary curve, is copied back, and
  // the temporary is destroyed.
  if (&output == &base || &output == &inserted) {
    // The sources must not change under the merge.
    AnimCurveCore* result = CreateCurveCore();
    result->CopyFrom(output, false);
    Merge(base, inserted, *result);
    output.CopyFrom(*result, true);
    DestroyCurveCore(result);
    return;
  }
  const int32_t baseCount = base.GetKeyCount();
  const int32_t insertedCount = inserted.GetKeyCount();
  // With an empty base, output takes inserted's keys, or stays untouched when both curves are
  // empty.
  if (baseCount == 0) {
    if (insertedCount > 0) ResampleCopy(inserted, output);
    return;
  }
  if (insertedCount == 0) {
    ResampleCopy(base, output);
    return;
  }
  const ZnxTime a = inserted.GetKeyTime(0);
  const ZnxTime c = inserted.GetKeyTime(insertedCount - 1);
  // When inserted's span covers every base key, output is simply a copy of inserted.
  if (base.GetKeyTime(0).Get() >= a.Get() && base.GetKeyTime(baseCount - 1).Get() <= c.Get()) {
    ResampleCopy(inserted, output);
    return;
  }
  // n is the first base key at or after a, and g the last at or before c. With base keys at 0, 10,
  // 20, 30 and inserted keys from 12 to 25, KeyFind gives 1.2 and 2.5, so n is 2 and g is 2.
  // Output holds the base keys at 0 and 10, then the inserted keys, then the key at 30; the key at
  // 20 is dropped.
  const int32_t n = static_cast<int32_t>(std::ceil(base.KeyFind(a)));
  const int32_t g = static_cast<int32_t>(std::floor(base.KeyFind(c)));
  output.KeyClear();
  // The reserve counts the base keys before the seam, all inserted keys and the base keys after g.
  output.ReserveKeys(n + insertedCount + (baseCount - 1 - g));
  output.BeginKeyModify();
  for (int32_t i = 0; i < n && i < baseCount; ++i) {
    output.KeyAddFromCurve(base.GetKeyTime(i), base, i);
  }
  int32_t lastInserted = -1;
  for (int32_t i = 0; i < insertedCount; ++i) {
    // The output index of the last inserted key is kept for the second seam.
    lastInserted = output.KeyAddFromCurve(inserted.GetKeyTime(i), inserted, i);
  }
  // The max with 0 keeps the start index valid when g is negative.
  for (int32_t i = std::max(g + 1, 0); i < baseCount; ++i) {
    output.KeyAddFromCurve(base.GetKeyTime(i), base, i);
  }
  // First seam: the last base key before the inserted keys keeps the base's slope into them.
  if (n - 1 >= 0 && n < baseCount && ResampleIsUserCubic(base.GetKeyFlags(n - 1))) {
    // The base keys before a go in first, so output index n-1 is base key n-1. Its data1 takes the
    // base's right derivative at a, and a change is notified only when the value differs.
    const float slope = base.EvaluateRightDerivative(a);
    CurveKeyAttributes& attributes = *output.GetPrivateAttributes(n - 1);
    if (attributes.data1 != slope) {
      attributes.data1 = slope;
      output.NotifyChange(CurveChange::kAttributes, n - 1);
    }
  }
  // Second seam: the last inserted key leaves with the base's slopes around it.
  if (g >= 0 && g < baseCount - 1 && lastInserted >= 0 &&
      ResampleIsUserCubic(base.GetKeyFlags(g))) {
    CurveKeyAttributes& attributes = *output.GetPrivateAttributes(lastInserted);
    // The last inserted key becomes cubic with user broken tangents, with its other interpolation,
    // tangent and masked bits cleared. Its data0 takes the base's left derivative at c, and its
    // data1 takes the data1 of base key g.
    attributes.flags = (attributes.flags & ~uint32_t(CurveKeyFlag::kInterpolationMask | 0x300 |
                                                     0x7000 | CurveKeyFlag::kTangentModeMask)) |
                       CurveKeyFlag::kCubic | CurveKeyFlag::kModeUserBroken;
    attributes.data0 = base.EvaluateLeftDerivative(c);
    attributes.data1 = base.GetKeyAttributes(g)->data1;
    output.NotifyChange(CurveChange::kAttributes, lastInserted);
  }
  output.EndKeyModify();
}
