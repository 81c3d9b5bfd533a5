/*
 * Removes large Euler jumps from rotation curves. GimbalKillKeys walks the keys of three Euler
 * channels, carrying an optional fourth channel along, and unrolls each key to the equivalent
 * triple nearest the previous output. While a step stays at or above kGimbalMaxStep squared
 * degrees, it inserts keys found by quaternion interpolation between the two orientations. Both
 * filter classes gather their curves and may synchronize key times first; GimbalKillKeys then
 * fills fresh output cores, and those keys are spliced back over the start-to-stop span of the
 * inputs. The first family takes its layer type from a node check, so a quaternion node must be
 * checked before a curve-array Apply; the second family wraps bare cores in a temporary Euler
 * node.
 */
#include "sdk/animation/filters/znx_gimbal_killer.h"

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/filters/znx_curve_filter_key_sync.h"
#include "sdk/animation/filters/znx_unroll_keys.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_status.h"

namespace {

// Threshold on GimbalDistance, the sum of squared angle differences: 64 (8 degrees on one axis)
// passes, while 6400 (80 degrees) is split.
constexpr double kGimbalMaxStep = 75.0;  // squared degrees
// Shortest gap between two output keys for which another key may still be inserted. A 0.001 s gap
// is split once into two 0.0005 s halves, which are below it.
constexpr double kGimbalMinTime = 0.0008333333333333334;  // 1/1200 s

// Squared Euler distance over the first three components only; the fourth is ignored.
double GimbalDistance(const ZnxVector4& a, const ZnxVector4& b) {
  double d = 0.0;
  for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return d;
}

ZnxVector4 GimbalNearest(const ZnxRotationOrder& order, const ZnxVector4& v,
                         const ZnxVector4& reference) {
  // Orders outside 0..5 are not unrolled: the angles come back unchanged.
  if (order.GetOrder() < 0 || order.GetOrder() > 5) return v;
  ZnxVector4 out = v;
  order.NearestEquivalentAngles(out, v, reference);
  return out;
}

// The orientation a fraction w of the way from reference along the relative turn q.
ZnxVector4 GimbalCandidate(const ZnxRotationOrder& order, const ZnxAffineMatrix& reference,
                           const ZnxQuaternion& q, double w, const ZnxVector4& referenceAngles) {
  // Blends q with the identity quaternion (scalar in slot 3) by weight w, then normalizes. For an
  // 80 degree turn about X, w = 0.5 gives (0.321, 0, 0, 0.883) with length 0.940, which is a 40
  // degree turn. For other w the angle is near, but not exactly, w times the full turn.
  double c[4] = {w * q[0], w * q[1], w * q[2], w * q[3] + (1.0 - w)};
  const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
  // Guards the division when the blend has zero length.
  if (length > 0.0) {
    for (double& v : c) v /= length;
  }
  ZnxAffineMatrix turn;
  turn.SetQuaternion(ZnxQuaternion(c[0], c[1], c[2], c[3]));
  ZnxVector4 angles;
  // q was built as from^-1 * to, so reference * turn applies the partial relative turn on top of
  // the reference orientation; w = 1 gives back the target orientation.
  order.MatrixToAngles(reference * turn, angles);
  // Unrolled against referenceAngles so the inserted key stays on the same branch as the previous
  // output.
  return GimbalNearest(order, angles, referenceAngles);
}

// Appends one key at seconds to each of the count output cores: channels 0 to 2 take values, and
// any fourth channel takes fourth.
void GimbalWriteKey(AnimCurveCore* const* out, int32_t count, double seconds,
                    const ZnxVector4& values, float fourth) {
  ZnxTime time;
  time.SetSecondDouble(seconds);
  const CurveKeyAttributes defaults = CurveKeyAttributes::DefaultValues();
  for (int32_t i = 0; i < count; ++i) {
    CurveKeyRecord key;
    key.time = time;
    key.value = i < 3 ? static_cast<float>(values[i]) : fourth;
    // Source keys and inserted keys alike are written as cubic auto-tangent keys, so the source
    // interpolation is not carried over.
    key.flags = CurveKeyFlag::kCubic | CurveKeyFlag::kTangentAuto | CurveKeyFlag::kTimeIndependent;
    key.data0 = 0.0f;
    key.data1 = 0.0f;
    key.data2 = defaults.data2;
    key.data3 = 0;
    // Grows capacity 250 keys at a time, capped at kMaxKeyCount, because the initial
    // ReserveKeys(n) covers only the source keys.
    if (out[i]->GetKeyCount() >= out[i]->GetKeyCapacity()) {
      out[i]->ReserveKeys(std::min(out[i]->GetKeyCount() + 250, AnimCurveCore::kMaxKeyCount));
    }
    out[i]->KeyAdd(time, key);
  }
}

}  // namespace

bool GimbalKillKeys(AnimCurveCore* const* inputs, int32_t count, int32_t rotationOrder,
                    ZnxTime start, ZnxTime stop, AnimCurveCore** out) {
  // The key count of the first input drives the walk; other channels read as 0 past their own end
  // (see sourceValues).
  const int32_t n = inputs[0]->GetKeyCount();
  if (n == 0) return false;
  int32_t first = -1;
  int32_t last = -1;
  GetFilterKeyRange(*inputs[0], start, stop, first, last);
  for (int32_t i = 0; i < count; ++i) {
    out[i]->ReserveKeys(n);
    out[i]->BeginKeyModify();
  }
  auto sourceValues = [&](int32_t k) {
    ZnxVector4 v(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i) v[i] = k < inputs[i]->GetKeyCount() ? inputs[i]->GetKeyValue(k) : 0.0;
    return v;
  };
  auto fourthValue = [&](int32_t k) {
    // The fourth channel exists only when count > 3; inserted keys bypass this and write 0.
    return count > 3 && k < inputs[3]->GetKeyCount() ? inputs[3]->GetKeyValue(k) : 0.0f;
  };

  const ZnxRotationOrder order(rotationOrder);
  // The first key is not unrolled: it anchors the branch that every later key is brought near.
  // From here on, reference and previous always hold the values and time of the last written key.
  ZnxVector4 reference = sourceValues(first);
  double previous = inputs[0]->GetKeyTime(first).GetSecondDouble();
  GimbalWriteKey(out, count, previous, reference, fourthValue(first));
  for (int32_t k = first + 1; k < n; ++k) {
    const double now = inputs[0]->GetKeyTime(k).GetSecondDouble();
    // After unrolling, a source jump on X from 350 to 10 becomes 370, a 20 degree step rather than
    // 340.
    ZnxVector4 current = GimbalNearest(order, sourceValues(k), reference);
    int32_t inserted = 0;
    // Three bounds end the insertion: the squared step drops under 75, the time left is under
    // 1/1200 s, or kGimbalMaxInsertedKeys keys have gone in. After that the remaining step is kept
    // as it is.
    while (GimbalDistance(current, reference) >= kGimbalMaxStep &&
           now - previous >= kGimbalMinTime && inserted < kGimbalMaxInsertedKeys) {
      ZnxAffineMatrix from, to;
      order.AnglesToMatrix(reference, from);
      order.AnglesToMatrix(current, to);
      // q is the turn from the reference orientation to the target, taken in the reference's
      // frame.
      const ZnxQuaternion q = (from.Inverse() * to).GetQuaternion();
      double w = 0.5;
      // t and w move together, t = previous + w * (now - previous), so each halving of w also
      // halves the time offset.
      double t = 0.5 * now + 0.5 * previous;
      ZnxVector4 candidate = GimbalCandidate(order, from, q, w, reference);
      // Halving stops by itself: w reaches the time floor within about 40 halvings.
      while (GimbalDistance(candidate, reference) >= kGimbalMaxStep &&
             t - previous >= kGimbalMinTime) {
        w *= 0.5;
        candidate = GimbalCandidate(order, from, q, w, reference);
        t = (1.0 - w) * previous + w * now;
      }
      // Trace for X from 0 to 30 over 1 s: w = 0.5 gives about 15 (225, too big); w = 0.25 gives
      // about 7.5 (56), written at 0.25 s. Further passes add about 13.1 and 21.6, for five keys
      // in all.
      GimbalWriteKey(out, count, t, candidate, 0.0f);
      ++inserted;
      reference = candidate;
      previous = t;
      // The target is re-unrolled against the moved reference, since the nearest equivalent triple
      // can change with it.
      current = GimbalNearest(order, sourceValues(k), reference);
    }
    // The source key itself is written last, with its own fourth value.
    GimbalWriteKey(out, count, now, current, fourthValue(k));
    reference = current;
    previous = now;
  }
  for (int32_t i = 0; i < count; ++i) out[i]->EndKeyModify();
  return true;
}

// ---- First family ----------------------------------------------------------------------

void ZnxAnimCurveFilterGimbleKiller::Reset() {
  // Layer type 0 makes a curve-array Apply expect three curves and take the plain ReplaceSpan
  // branch until a node check sets another type.
  ZnxAnimCurveFilter::Reset();
  mNodeLayerType = 0;
  mSynchronizeKeys = true;
}

// The single-curve, object and stack forms never apply: the filter needs a set of channels.
bool ZnxAnimCurveFilterGimbleKiller::NeedApply(ZnxAnimCurve*, ZnxStatus*) { return false; }
bool ZnxAnimCurveFilterGimbleKiller::NeedApply(ZnxObject*, ZnxAnimStack*, ZnxStatus*) {
  return false;
}
bool ZnxAnimCurveFilterGimbleKiller::NeedApply(ZnxAnimStack*, ZnxStatus*) { return false; }
bool ZnxAnimCurveFilterGimbleKiller::Apply(ZnxAnimCurve*, ZnxStatus*) { return false; }
bool ZnxAnimCurveFilterGimbleKiller::Apply(ZnxObject*, ZnxAnimStack*, ZnxStatus*) {
  return false;
}
bool ZnxAnimCurveFilterGimbleKiller::Apply(ZnxAnimStack*, ZnxStatus*) { return false; }

bool ZnxAnimCurveFilterGimbleKiller::NeedApply(ZnxAnimCurve** curves, int32_t count,
                                               ZnxStatus*) {
  // Checks only the pointer and a count of three; keys and layer type are left to Apply.
  return curves && count == 3;
}

// Shared by NeedApply and Apply on a node. Besides validating, it stores the node's layer type in
// mNodeLayerType, which later curve-array Apply calls depend on. It returns the node's rotation
// order and curves through the out parameters.
bool ZnxAnimCurveFilterGimbleKiller::CheckNode(ZnxAnimCurveNode* node, ZnxAnimCurve** curves,
                                               int32_t& found, int32_t& order,
                                               ZnxStatus* status) {
  if (status) status->Clear();
  if (!node || !node->IsAnimated(false)) {
    Fail(status, "Not all channels are animated");
    return false;
  }
  if (!ReadChannelTreeKind(node, mNodeLayerType, order)) return false;
  if (mNodeLayerType != CurveChannelNode::kLayerEuler &&
      mNodeLayerType != CurveChannelNode::kLayerQuaternion) {
    Fail(status, "Not a Rotation node");
    return false;
  }
  found = FirstChannelCurves(node, curves, 4);
  // Up to four curves are counted, so an Euler node with a fourth curve is refused as well.
  const int32_t wanted = mNodeLayerType == CurveChannelNode::kLayerQuaternion ? 4 : 3;
  if (found != wanted) {
    Fail(status, "Not enough animation curves");
    return false;
  }
  return true;
}

bool ZnxAnimCurveFilterGimbleKiller::NeedApply(ZnxAnimCurveNode* node, ZnxStatus* status) {
  ZnxAnimCurve* curves[4] = {};
  int32_t found = 0;
  int32_t order = 0;
  // Runs the same check as Apply, so it has the same effect on mNodeLayerType.
  return CheckNode(node, curves, found, order, status);
}

bool ZnxAnimCurveFilterGimbleKiller::Apply(ZnxAnimCurveNode* node, ZnxStatus* status) {
  ZnxAnimCurve* curves[4] = {};
  int32_t found = 0;
  int32_t order = 0;
  if (!CheckNode(node, curves, found, order, status)) return false;
  // The node's order replaces any SetRotationOrder value, for this call and later ones.
  mRotationOrder = order;
  // No status is passed on, so failures inside the curve-array Apply leave the caller's status as
  // CheckNode left it.
  return Apply(curves, found, nullptr);
}

bool ZnxAnimCurveFilterGimbleKiller::Apply(ZnxAnimCurve** curves, int32_t count,
                                           ZnxStatus* status) {
  if (status) status->Clear();
  // The expected count follows the last node check: 4 after a quaternion node, otherwise 3.
  const int32_t wanted = mNodeLayerType == CurveChannelNode::kLayerQuaternion ? 4 : 3;
  AnimCurveCore* inputs[4] = {};
  bool complete = curves && count == wanted;
  for (int32_t i = 0; complete && i < count; ++i) {
    inputs[i] = curves[i] ? curves[i]->GetCurveCore() : nullptr;
    complete = inputs[i] != nullptr;
  }
  if (!complete) {
    Fail(status, "Not enough animation curves");
    return false;
  }
  if (inputs[0]->GetKeyCount() == 0) {
    Fail(status, "No keys");
    return false;
  }
  // Synchronizes only when the keys differ (CompareCurveKeys nonzero), since GimbalKillKeys reads
  // every channel at the key indices of the first.
  if (mSynchronizeKeys && CompareCurveKeys(inputs, count) != 0) {
    for (int32_t i = 0; i < count; ++i) curves[i]->KeyModifyBegin();
    SynchronizeCurveKeys(inputs, count, mStart, mStop);
    for (int32_t i = 0; i < count; ++i) curves[i]->KeyModifyEnd();
  }
  AnimCurveCore* out[4] = {};
  for (int32_t i = 0; i < count; ++i) {
    // Each output is a new core copied from its input, filled by GimbalKillKeys and freed at the
    // end.
    out[i] = CreateCurveCore();
    out[i]->CopyFrom(*inputs[i], false);
  }
  // The false result (no keys) cannot happen here, because of the key check above.
  GimbalKillKeys(inputs, count, mRotationOrder, mStart, mStop, out);

  for (int32_t i = 0; i < count; ++i) curves[i]->KeyModifyBegin();
  // Euler curves are spliced with whole-turn offsets so the span joins the keys around it.
  // Quaternion curves are blended. The layer-type-0 case left by Reset replaces the span as it is.
  if (mNodeLayerType == CurveChannelNode::kLayerEuler) {
    SpliceEulerSpan(inputs, out, mRotationOrder, mStart, mStop);
  } else if (mNodeLayerType == CurveChannelNode::kLayerQuaternion) {
    // Quaternion lengths at start and stop (1 for a unit value such as (0, 0, 0, 1)), handed to
    // ReplaceSpanBlended for each boundary.
    double startLength = 0.0;
    double stopLength = 0.0;
    for (int i = 0; i < 4; ++i) {
      const double s = inputs[i]->Evaluate(mStart);
      const double e = inputs[i]->Evaluate(mStop);
      startLength += s * s;
      stopLength += e * e;
    }
    for (int i = 0; i < 4; ++i) {
      inputs[i]->ReplaceSpanBlended(*out[i], mStart, mStop, float(std::sqrt(startLength)),
                                    float(std::sqrt(stopLength)), false, true, ZnxTime(0));
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      inputs[i]->ReplaceSpan(*out[i], mStart, mStop, false, true, ZnxTime(0));
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    curves[i]->KeyModifyEnd();
    // The output cores are owned here and freed once the splice has read them.
    DestroyCurveCore(out[i]);
  }
  return true;
}

// ---- Second family ---------------------------------------------------------------------

void ZnxCurveFilterGimbleKiller::Reset() {
  mSynchronizeKeys = true;
  ZnxCurveFilter::Reset();
}

bool ZnxCurveFilterGimbleKiller::Apply(AnimCurveCore*) {
  Fail("Need 3 WqFCurve to apply a gimble killer filter");
  return false;
}

bool ZnxCurveFilterGimbleKiller::Apply(AnimCurveCore** curves, int32_t count) {
  if (!curves || count != 3 || !curves[0] || !curves[1] || !curves[2]) {
    Fail("Need 3 WqFCurve to apply a gimble killer filter");
    return false;
  }
  // The bare cores are wrapped in a node (order -1 keeps the node default) so the node path does
  // the work; the wrapper is torn down without freeing the caller's cores.
  CurveChannelNode* root = CreateTemporaryRotationNode(curves, -1);
  const bool result = Apply(root, false);
  DestroyTemporaryRotationNode(root);
  return result;
}

bool ZnxCurveFilterGimbleKiller::Apply(CurveChannelNode* node, bool) {
  if (!node || node->GetCount() != 3) {
    Fail("CurveNode does not have 3 childs");
    return false;
  }
  if (node->GetLayerType() != CurveChannelNode::kLayerEuler) {
    Fail("Not a Rotation node");
    return false;
  }
  AnimCurveCore* inputs[3] = {};
  const char* names[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    // Children are matched by name, falling back to their position when a name is missing.
    const int32_t index = node->Find(names[i]);
    inputs[i] = node->Get(index >= 0 ? index : i)->GetCurve();
  }
  if (!inputs[0] || !inputs[1] || !inputs[2] || inputs[0]->GetKeyCount() == 0) {
    Fail("No keys");
    return false;
  }
  if (mSynchronizeKeys) {
    ZnxCurveFilterKeySync sync;
    sync.SetStartTime(mStart);
    sync.SetStopTime(mStop);
    // The key-sync filter uses the same start/stop window and runs only when it reports work to
    // do.
    if (sync.NeedApply(inputs, 3)) sync.Apply(inputs, 3);
  }
  // A clone without curves receives the new keys, then splices them into the node.
  CurveChannelNode* clone = node->Clone(false, false, false, -1);
  AnimCurveCore* out[3] = {};
  for (int i = 0; i < 3; ++i) {
    out[i] = CreateCurveCore();
    out[i]->CopyFrom(*inputs[i], false);
  }
  // The node's own rotation order is used; this family has no order setting.
  GimbalKillKeys(inputs, 3, node->GetRotationOrder(), mStart, mStop, out);
  for (int i = 0; i < 3; ++i) {
    const int32_t index = clone->Find(names[i]);
    // Unlike in the first family, out is not destroyed here: it goes to the clone with the true
    // flag, whereas CreateTemporaryRotationNode passes false for cores that stay the caller's.
    clone->Get(index >= 0 ? index : i)->SetCurve(out[i], true);
  }
  // A plain span replace: no whole-turn offsets are applied at the span edges, unlike
  // SpliceEulerSpan.
  node->ReplaceSpan(*clone, mStart, mStop, false, true, ZnxTime(0));
  CurveChannelNode::Destroy(clone);
  return true;
}
