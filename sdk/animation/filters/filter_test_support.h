#pragma once
// Builders shared by the curve filter tests.

#include <initializer_list>
#include <memory>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve/curve_test_support.h"

struct FilterCoreDeleter {
  void operator()(AnimCurveCore* core) const { DestroyCurveCore(core); }
};
using FilterCore = std::unique_ptr<AnimCurveCore, FilterCoreDeleter>;

inline FilterCore MakeFilterCore() { return FilterCore(CreateCurveCore()); }

// Keys at 0, 1, 2 ... s with the values and the interpolation given.
inline void AddSecondKeys(AnimCurveCore& core, std::initializer_list<float> values,
                          uint32_t interpolation = CurveKeyFlag::kLinear) {
  double t = 0.0;
  for (float v : values) {
    const CurveKeyRecord key = MakeKey(t, v, interpolation | CurveKeyFlag::kTangentAuto);
    core.KeyAdd(key.time, key);
    t += 1.0;
  }
}
