#pragma once
// Small builders shared by the curve core tests.

#include <cstdint>

#include "sdk/animation/curve/anim_curve_core.h"

inline ZnxTime Sec(double seconds) {
  ZnxTime t;
  t.SetSecondDouble(seconds);
  return t;
}

inline CurveKeyRecord MakeKey(double seconds, float value, uint32_t flags, float d0 = 0.0f,
                              float d1 = 0.0f) {
  CurveKeyRecord r;
  r.time = Sec(seconds);
  r.value = value;
  r.flags = flags;
  r.data0 = d0;
  r.data1 = d1;
  r.data2 = CurveKeyAttributes::Pack(kCurveDefaultWeight, kCurveDefaultWeight);
  r.data3 = 0;
  return r;
}

// Adds the keys in order; each record's time is its own.
template <size_t N>
void AddKeys(AnimCurveCore& core, const CurveKeyRecord (&keys)[N]) {
  for (const CurveKeyRecord& k : keys) core.KeyAdd(k.time, k);
}

// Every invariant the core promises about its keys and records.
inline bool KeysAreSound(const AnimCurveCore& core) {
  if (!core.CheckBlockTable()) return false;
  for (int32_t i = 0; i < core.GetKeyCount(); ++i) {
    const CurveKeyAttributes* a = core.GetKeyAttributes(i);
    if (!a || a->refCount < 1) return false;
    if (i > 0 && !(core.GetKeyTime(i - 1) < core.GetKeyTime(i))) return false;
  }
  return true;
}
