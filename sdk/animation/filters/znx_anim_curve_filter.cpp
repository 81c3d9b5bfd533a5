/*
 * Holds the shared machinery of the SDK curve filters. The node, object and stack overloads of
 * NeedApply and Apply only gather curves into a ZnxArray. They then delegate to the array
 * overload, which calls the per-curve virtual for each entry. GetFilterKeyRange maps a time range
 * to key indices through one helper that both curve families share, passing the curve type through
 * a void pointer and a captureless lambda. The protected helpers report failures into an optional
 * status, read a node's channel-tree kind, and list the first curve of each channel.
 */
#include "sdk/animation/filters/znx_anim_curve_filter.h"

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_status.h"

namespace {

// Clamps start and stop to the first and last key times before asking find for a fractional key
// index. It then floors the start index and ceils the stop index, widening the range to the key at
// or before start and the key at or after stop, clamped to 0 … count - 1. For example, finds of
// 0.5 and 1.5 give first 0 and last 2.
void AnimFilterRange(int32_t count, int64_t firstTicks, int64_t lastTicks, ZnxTime start,
                     ZnxTime stop, double (*find)(void*, ZnxTime), void* curve, int32_t& first,
                     int32_t& last) {
  if (count <= 0) {
    first = last = -1;
    return;
  }
  // Clamping keeps the infinite range inside the key times, so it yields 0 and count - 1.
  const double a = find(curve, ZnxTime(std::max(start.Get(), firstTicks)));
  const double b = find(curve, ZnxTime(std::min(stop.Get(), lastTicks)));
  first = std::max(0, static_cast<int32_t>(std::floor(a)));
  last = std::min(count - 1, static_cast<int32_t>(std::ceil(b)));
}

}  // namespace

void GetFilterKeyRange(ZnxAnimCurve& curve, ZnxTime start, ZnxTime stop, int32_t& first,
                       int32_t& last) {
  const int32_t count = curve.KeyGetCount();
  if (count <= 0) {
    first = last = -1;
    return;
  }
  // The lambda captures nothing, so it converts to the plain function pointer AnimFilterRange
  // expects.
  AnimFilterRange(
      count, curve.KeyGetTime(0).Get(), curve.KeyGetTime(count - 1).Get(), start, stop,
      [](void* c, ZnxTime t) { return static_cast<ZnxAnimCurve*>(c)->KeyFind(t); }, &curve,
      first, last);
}

void GetFilterKeyRange(AnimCurveCore& curve, ZnxTime start, ZnxTime stop, int32_t& first,
                       int32_t& last) {
  const int32_t count = curve.GetKeyCount();
  if (count <= 0) {
    first = last = -1;
    return;
  }
  AnimFilterRange(
      count, curve.GetKeyTime(0).Get(), curve.GetKeyTime(count - 1).Get(), start, stop,
      [](void* c, ZnxTime t) { return static_cast<AnimCurveCore*>(c)->KeyFind(t); }, &curve,
      first, last);
}

// Sets code 1. The message goes through "%s" so percent signs in it are not read as format
// directives. A null status makes the call do nothing.
void ZnxAnimCurveFilter::Fail(ZnxStatus* status, const char* message) {
  if (!status) return;
  if (message) {
    status->SetCodeFormatted(1, "%s", message);
  } else {
    status->SetCode(1);
  }
}

// layerType and order are written only when a tree was built. The tree is released again before
// returning.
bool ZnxAnimCurveFilter::ReadChannelTreeKind(ZnxAnimCurveNode* node, int32_t& layerType,
                                             int32_t& order) {
  CurveChannelNode* tree = node->BuildChannelTree();
  if (!tree) return false;
  layerType = tree->GetLayerType();
  order = tree->GetRotationOrder();
  node->ReleaseChannelTree();
  return true;
}

// Only the first max curves are written to curves, but the count keeps going. An answer above max
// tells the caller curves were dropped.
int32_t ZnxAnimCurveFilter::FirstChannelCurves(ZnxAnimCurveNode* node, ZnxAnimCurve** curves,
                                               int32_t max) {
  int32_t found = 0;
  for (int32_t channel = 0; channel < node->GetChannelCount(); ++channel) {
    ZnxAnimCurve* curve = node->GetCurve(channel);
    if (!curve) continue;
    if (found < max) curves[found] = curve;
    ++found;
  }
  return found;
}

bool ZnxAnimCurveFilter::NeedApply(ZnxAnimCurve*, ZnxStatus*) { return true; }

// The per-curve answers are not combined; this form answers true whenever it is reached.
bool ZnxAnimCurveFilter::NeedApply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status) {
  for (int32_t i = 0; curves && i < count; ++i) NeedApply(curves[i], status);
  return true;
}

void ZnxAnimCurveFilter::CollectNodeCurves(ZnxAnimCurveNode* node,
                                           ZnxArray<ZnxAnimCurve*>& curves) {
  for (int32_t channel = 0; channel < node->GetChannelCount(); ++channel) {
    const int32_t count = node->GetCurveCount(channel);
    for (int32_t i = 0; i < count; ++i) {
      if (ZnxAnimCurve* curve = node->GetCurve(channel, i)) curves.Add(curve);
    }
  }
}

// A node that is not animated answers false without collecting its curves.
bool ZnxAnimCurveFilter::NeedApply(ZnxAnimCurveNode* node, ZnxStatus* status) {
  if (!node || !node->IsAnimated(false)) return false;
  ZnxArray<ZnxAnimCurve*> curves;
  CollectNodeCurves(node, curves);
  return NeedApply(curves.GetData(), curves.GetCount(), status);
}

bool ZnxAnimCurveFilter::NeedApply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status) {
  if (!object || !stack) return false;
  ZnxArray<ZnxAnimCurve*> curves;
  CollectObjectCurves(object, stack, curves);
  return NeedApply(curves.GetData(), curves.GetCount(), status);
}

bool ZnxAnimCurveFilter::NeedApply(ZnxAnimStack* stack, ZnxStatus* status) {
  if (!stack) return false;
  ZnxArray<ZnxAnimCurve*> curves;
  CollectAnimStackCurves(stack, curves);
  return NeedApply(curves.GetData(), curves.GetCount(), status);
}

// Null entries are skipped. The per-curve results do not change the answer, which is always true.
bool ZnxAnimCurveFilter::Apply(ZnxAnimCurve** curves, int32_t count, ZnxStatus* status) {
  for (int32_t i = 0; curves && i < count; ++i) {
    if (curves[i]) Apply(curves[i], status);
  }
  return true;
}

bool ZnxAnimCurveFilter::Apply(ZnxAnimCurveNode* node, ZnxStatus* status) {
  if (!node || !node->IsAnimated(false)) return false;
  ZnxArray<ZnxAnimCurve*> curves;
  CollectNodeCurves(node, curves);
  return Apply(curves.GetData(), curves.GetCount(), status);
}

bool ZnxAnimCurveFilter::Apply(ZnxObject* object, ZnxAnimStack* stack, ZnxStatus* status) {
  if (!object || !stack) return false;
  ZnxArray<ZnxAnimCurve*> curves;
  CollectObjectCurves(object, stack, curves);
  return Apply(curves.GetData(), curves.GetCount(), status);
}

bool ZnxAnimCurveFilter::Apply(ZnxAnimStack* stack, ZnxStatus* status) {
  if (!stack) return false;
  ZnxArray<ZnxAnimCurve*> curves;
  CollectAnimStackCurves(stack, curves);
  return Apply(curves.GetData(), curves.GetCount(), status);
}

// Restores the infinite range. Subclasses with settings override this and restore their own
// defaults too.
void ZnxAnimCurveFilter::Reset() {
  mStart = ZnxTime(ZnxTime::kMinusInfinite);
  mStop = ZnxTime(ZnxTime::kInfinite);
}

// cores must have room for count entries. coreCount counts only the non-null curves, so it can be
// smaller than count.
void ZnxAnimCurveFilter::GetCurveCores(ZnxAnimCurve** curves, int32_t count,
                                       AnimCurveCore** cores, int32_t& coreCount) {
  coreCount = 0;
  for (int32_t i = 0; curves && i < count; ++i) {
    if (curves[i]) cores[coreCount++] = curves[i]->GetCurveCore();
  }
}
