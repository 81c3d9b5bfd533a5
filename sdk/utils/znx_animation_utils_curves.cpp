// The key-frame curve operations of the animation utilities, on the curve interface: they
// work on the curves' cores through the core-level utilities.

#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_animation_utils.h"
#include "sdk/utils/znx_curve_core_utils.h"

bool ZnxAnimationUtils::CurvesAreEqual(ZnxAnimCurve* a, ZnxAnimCurve* b) {
  if (!a || !b) return false;
  // The negated <= also rejects a NaN difference, so a NaN value at time 0 makes the curves
  // unequal.
  if (!(std::fabs(double(a->GetValue(0)) - double(b->GetValue(0))) <= ZnxCurveCoreUtils::kTolerance)) return false;
  AnimCurveCore* coreA = a->GetCurveCore();
  AnimCurveCore* coreB = b->GetCurveCore();
  // Two missing cores compare equal; one missing core makes the curves unequal.
  if (!coreA || !coreB) return coreA == coreB;
  // The channel values stood in for the default values above.
  AnimCurveCore keysA;
  // A scratch copy of a's core receives b's default value, so AreEqual's default-value test passes
  // and the rest is compared. Neither curve is modified.
  keysA.CopyFrom(*coreA, true);
  keysA.SetDefaultValue(coreB->GetDefaultValue());
  return ZnxCurveCoreUtils::AreEqual(keysA, *coreB);
}

void ZnxAnimationUtils::ResampleCurve(ZnxAnimCurve* source, ZnxAnimCurve* destination, ZnxTime start, ZnxTime stop,
                                      ZnxTime period, uint32_t interpolation, uint32_t tangentMode, bool addStopKey) {
  AnimCurveCore* from = source ? source->GetCurveCore() : nullptr;
  AnimCurveCore* to = destination ? destination->GetCurveCore() : nullptr;
  if (!from || !to) return;
  ZnxCurveCoreUtils::Resample(*from, *to, start, stop, period, interpolation, tangentMode, addStopKey);
}

void ZnxAnimationUtils::ResampleCurveKeepingModes(ZnxAnimCurve* source, ZnxAnimCurve* destination, ZnxTime start,
                                                  ZnxTime stop, ZnxTime period, bool addStopKey) {
  AnimCurveCore* from = source ? source->GetCurveCore() : nullptr;
  AnimCurveCore* to = destination ? destination->GetCurveCore() : nullptr;
  if (!from || !to) return;
  ZnxCurveCoreUtils::ResampleWithModesOf(*from, *to, start, stop, period, addStopKey, 0x6000);
}

void ZnxAnimationUtils::ResampleCurveInPlace(ZnxAnimCurve* curve, ZnxTime period, ZnxTime start, ZnxTime stop,
                                             bool snap) {
  AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr;
  // An empty or reversed range, or a period of zero or less, leaves the curve untouched.
  if (!core || start.Get() >= stop.Get() || period.Get() <= 0) return;
  const int32_t count = core->GetKeyCount();
  if (start.Get() == ZnxTime::kMinusInfinite) start = count > 0 ? core->GetKeyTime(0) : ZnxTime(0);
  // With no keys, start becomes 0 and stop becomes start, so the check below returns.
  if (stop.Get() == ZnxTime::kInfinite) stop = count > 0 ? core->GetKeyTime(count - 1) : start;
  ZnxTime first = start;
  if (snap && start.Get() % period.Get() != 0) {
    const int64_t m = period.Get() * (start.Get() / period.Get());
    // With snapping, first moves to the next multiple of period after start: period 10 and start
    // 25 give m = 20, so first is 30. When m is 0 or negative, or adding period would overflow,
    // first stays at start.
    if (m > 0 && m <= INT64_MAX - period.Get()) first = ZnxTime(m + period.Get());
  }
  if (first.Get() >= stop.Get()) return;
  // Both ends count: first 30, stop 60 and period 10 give 4 samples, at 30, 40, 50 and 60.
  const uint64_t samples = (uint64_t(stop.Get()) - uint64_t(first.Get())) / uint64_t(period.Get()) + 1;
  if (samples > uint64_t(AnimCurveCore::kMaxKeyCount)) return;
  // The curve as it was, to sample from while its keys are rebuilt.
  AnimCurveCore* clone = CreateCurveCore();
  if (!clone) return;
  clone->CopyFrom(*core, true);
  curve->KeyClear();
  curve->KeyModifyBegin();
  // Samples come in ascending time, so the search positions kept in hint and last carry over from
  // one call to the next.
  int32_t hint = 0, last = 0;
  for (uint64_t i = 0; i < samples; ++i) {
    const ZnxTime x(int64_t(uint64_t(first.Get()) + i * uint64_t(period.Get())));
    const int32_t index = curve->KeyAdd(x, &last);
    // A failed KeyAdd, reported as a negative index, skips setting a value for that sample.
    if (index >= 0) curve->KeySetValue(index, clone->Evaluate(x, &hint));
  }
  curve->KeyModifyEnd();
  DestroyCurveCore(clone);
}

bool ZnxAnimationUtils::HasEmptyAnimLayer(ZnxScene* scene) {
  if (!scene) return false;
  for (int32_t s = 0, stacks = scene->GetSourceObjectCount<ZnxAnimStack>(); s < stacks; ++s) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
    // A null stack counts as having no layers.
    for (int32_t l = 0, layers = stack ? stack->GetSourceObjectCount<ZnxAnimLayer>() : 0; l < layers; ++l) {
      ZnxAnimLayer* layer = stack->GetSourceObject<ZnxAnimLayer>(l);
      // A layer counts as empty when its root property has no sources.
      if (layer && layer->GetRootProperty().CountSources() == 0) return true;
    }
  }
  return false;
}
