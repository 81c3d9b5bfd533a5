/*
 * Gives several curves key times in common, with two filter families built on one shared routine.
 * CompareCurveKeys classifies a set of curves as synchronized, as differing in key count, or as
 * differing in key times. SynchronizeCurveKeys walks the union of all key times within the range
 * and inserts a key on every curve at each one. Each inserted value is taken from an unchanged
 * clone of its curve, so the curve's shape is kept. The ZnxAnimCurve family reports through a
 * status passed in by the caller and brackets the work in KeyModifyBegin and KeyModifyEnd. The
 * core family reports through mStatus and, for a node, gathers one curve per child.
 */
#include "sdk/animation/filters/znx_curve_filter_key_sync.h"

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_status.h"

namespace {

constexpr const char* kKeySyncNothingChanged = "No key were changed by filter";

}  // namespace

int32_t CompareCurveKeys(AnimCurveCore** cores, int32_t count) {
  // Fewer than two curves count as synchronized.
  if (count < 2) return 0;
  for (int32_t i = 1; i < count; ++i) {
    // Key counts are checked before key times. Counts of 2 and 1 give code 1 even where the times
    // overlap.
    if (cores[i]->GetKeyCount() != cores[0]->GetKeyCount()) return 1;
  }
  for (int32_t k = 0; k < cores[0]->GetKeyCount(); ++k) {
    for (int32_t i = 1; i < count; ++i) {
      // Key k of every curve is compared with key k of the first curve.
      if (cores[i]->GetKeyTime(k).Get() != cores[0]->GetKeyTime(k).Get()) return 2;
    }
  }
  return 0;
}

bool SynchronizeCurveKeys(AnimCurveCore** cores, int32_t count, ZnxTime start, ZnxTime stop) {
  if (!cores || count < 2) return false;
  int32_t most = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (cores[i]) most = std::max(most, cores[i]->GetKeyCount());
  }
  ZnxArray<AnimCurveCore*> copies;
  ZnxArray<int32_t> hints;
  for (int32_t i = 0; i < count; ++i) {
    AnimCurveCore* copy = nullptr;
    if (cores[i]) {
      // Room is reserved for the largest key count seen. The modify bracket opened here is closed
      // by EndKeyModify after the walk.
      cores[i]->ReserveKeys(most);
      cores[i]->BeginKeyModify();
      // The unchanged shape each new key takes its value from.
      copy = cores[i]->Clone(ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite));
    }
    // copies and hints stay index-aligned with cores; a null core gets a null copy and a hint of
    // -1.
    copies.Add(copy);
    hints.Add(-1);
  }

  const int64_t end = stop.Get();
  // t is the last time already handled, and each search takes only times strictly after it.
  // Starting one tick before start lets a key exactly at start be found. Minus infinity is left as
  // it is so that it does not wrap around.
  int64_t t = start.Get() == ZnxTime::kMinusInfinite ? start.Get() : start.Get() - 1;
  while (t < end) {
    bool found = false;
    int64_t d = 0;
    for (int32_t i = 0; i < count; ++i) {
      AnimCurveCore* core = cores[i];
      if (!core || core->GetKeyCount() == 0) continue;
      int32_t index = 0;
      if (t != ZnxTime::kMinusInfinite) {
        const double f = std::ceil(core->KeyFind(ZnxTime(t)));
        // Rounding the KeyFind position up and clamping it to a valid index picks the curve's key
        // at or after t, or its last key.
        index = static_cast<int32_t>(std::clamp(f, 0.0, double(core->GetKeyCount() - 1)));
      }
      const int64_t candidate = core->GetKeyTime(index).Get();
      // d becomes the earliest key time after t on any curve. Trace with keys at 0 and 10 on one
      // curve and at 5 on the other: from minus infinity d is 0, then from 1 it is 5, then from 6
      // it is 10.
      if (candidate > t && (!found || candidate < d)) {
        d = candidate;
        found = true;
      }
    }
    // The walk stops when no curve has a later key, or when the next key lies past stop.
    if (!found || d > end) break;
    for (int32_t i = 0; i < count; ++i) {
      if (!cores[i]) continue;
      const int32_t index = cores[i]->KeyInsert(ZnxTime(d));
      if (index >= 0) {
        // The value comes from the clone, so the new key takes the curve's original value at d,
        // and earlier insertions have no effect on it.
        cores[i]->KeySetValue(index, copies[i]->Evaluate(ZnxTime(d), &hints[i]));
      }
    }
    // A key exactly at stop ends the walk. This also means d + 1 is never taken at the end of the
    // range.
    if (d >= end) break;
    t = d + 1;
  }

  for (int32_t i = 0; i < count; ++i) {
    if (!cores[i]) continue;
    cores[i]->EndKeyModify();
    // Each clone was made by this function and is released here, after the modify bracket is
    // closed.
    if (copies[i]) DestroyCurveCore(copies[i]);
  }
  return true;
}

// ---- First family ----------------------------------------------------------------------

bool ZnxAnimCurveFilterKeySync::NeedApply(ZnxAnimCurve*, ZnxStatus*) { return false; }

bool ZnxAnimCurveFilterKeySync::NeedApply(ZnxAnimCurve** curves, int32_t count,
                                          ZnxStatus* status) {
  if (!curves || count < 2) return false;
  if (status) status->Clear();
  ZnxArray<AnimCurveCore*> cores;
  for (int32_t i = 0; i < count; ++i) {
    // Null entries are dropped, so they are not counted against the two-curve minimum.
    if (curves[i]) cores.Add(curves[i]->GetCurveCore());
  }
  // A true answer, together with a status text, means the keys still need synchronizing.
  switch (CompareCurveKeys(cores.GetData(), cores.GetCount())) {
    case 1:
      Fail(status, "Key count is different in the Curves to be filtered");
      return true;
    case 2:
      Fail(status, "Keys are not synchronized");
      return true;
    default:
      return false;
  }
}

bool ZnxAnimCurveFilterKeySync::Apply(ZnxAnimCurve*, ZnxStatus*) { return true; }

bool ZnxAnimCurveFilterKeySync::Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status) {
  if (status) status->Clear();
  if (!curves || count < 2) {
    Fail(status, kKeySyncNothingChanged);
    return false;
  }
  ZnxArray<AnimCurveCore*> cores;
  for (int32_t i = 0; i < count; ++i) {
    // Null curves stay in the array as null cores, so that positions match count for
    // SynchronizeCurveKeys.
    AnimCurveCore* core = curves[i] ? curves[i]->GetCurveCore() : nullptr;
    cores.Add(core);
    if (curves[i]) curves[i]->KeyModifyBegin();
  }
  SynchronizeCurveKeys(cores.GetData(), count, mStart, mStop);
  for (int32_t i = 0; i < count; ++i) {
    if (curves[i]) curves[i]->KeyModifyEnd();
  }
  return true;
}

// ---- Second family ---------------------------------------------------------------------

bool ZnxCurveFilterKeySync::NeedApply(AnimCurveCore*) { return false; }

bool ZnxCurveFilterKeySync::NeedApply(AnimCurveCore** curves, int32_t count) {
  if (!curves || count < 2) return false;
  for (int32_t i = 0; i < count; ++i) {
    // Unlike the first family, a single null entry makes the answer false.
    if (!curves[i]) return false;
  }
  return CompareCurveKeys(curves, count) != 0;
}

bool ZnxCurveFilterKeySync::ChildCurves(CurveChannelNode* node, AnimCurveCore** curves,
                                        int32_t& count) {
  count = 0;
  if (!node) return false;
  // A node with kMaxCurves or more children is refused before anything is written to curves.
  if (node->GetCount() >= kMaxCurves) {
    Fail("Curve count is too high. No support above 20 curves");
    return false;
  }
  // A child without a curve contributes a null entry. NeedApply then answers false, and Apply
  // skips that entry.
  for (int32_t i = 0; i < node->GetCount(); ++i) curves[count++] = node->Get(i)->GetCurve();
  return true;
}

bool ZnxCurveFilterKeySync::NeedApply(CurveChannelNode* node, bool) {
  AnimCurveCore* curves[kMaxCurves] = {};
  int32_t count = 0;
  if (!ChildCurves(node, curves, count)) return false;
  return NeedApply(curves, count);
}

// A single curve has nothing to be synchronized with.
bool ZnxCurveFilterKeySync::Apply(AnimCurveCore*) {
  Fail("No keys were changed by filter");
  return false;
}

bool ZnxCurveFilterKeySync::Apply(AnimCurveCore** curves, int32_t count) {
  if (!curves || count < 2) {
    Fail(kKeySyncNothingChanged);
    return false;
  }
  return SynchronizeCurveKeys(curves, count, mStart, mStop);
}

// recursive is ignored; only the direct children's curves are used.
bool ZnxCurveFilterKeySync::Apply(CurveChannelNode* node, bool) {
  AnimCurveCore* curves[kMaxCurves] = {};
  int32_t count = 0;
  if (!ChildCurves(node, curves, count)) return false;
  return Apply(curves, count);
}
