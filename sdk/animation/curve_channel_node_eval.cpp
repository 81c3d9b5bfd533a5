// Evaluation of channel trees: curves, time warps, layer blending by layer type and
// quaternion-space interpolation of Euler rotations. Nothing here allocates: quaternions,
// matrices and layer buffers live on the stack, and every write is bounded by the caller's
// buffer.

#include <cmath>
#include <cstring>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_tangent_math.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector4.h"

namespace {

// Upper bound on the steps of every walk along mNextLayer in this file, so a chain that links back
// on itself still ends after 65536 nodes.
constexpr int32_t kMaxEvalChain = 1 << 16;
constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
// ClearCandidate stores this as mValueTime, a time value that marks a stored result as belonging
// to no real evaluation time.
constexpr int64_t kEvalInfiniteTicks = INT64_MAX;

// angles must hold at least three doubles. The fourth vector component is zero, and the rotation
// order decides how the three angles compose.
ZnxAffineMatrix EulerToMatrix(int32_t order, const double* angles) {
  ZnxAffineMatrix m;
  ZnxRotationOrder(order).AnglesToMatrix(ZnxVector4(angles[0], angles[1], angles[2], 0.0), m);
  return m;
}

// This is the inverse of EulerToMatrix. It writes exactly three angles.
void MatrixToEuler(int32_t order, const ZnxAffineMatrix& m, double* angles) {
  ZnxVector4 v;
  ZnxRotationOrder(order).MatrixToAngles(m, v);
  angles[0] = v[0];
  angles[1] = v[1];
  angles[2] = v[2];
}

// Quaternions in this file are four doubles with the scalar part last, as Conjugate and the
// identity {0, 0, 0, 1} show.
void ToQuaternion(const ZnxAffineMatrix& m, double* q) {
  const ZnxQuaternion value = m.GetQuaternionOnly();
  for (int i = 0; i < 4; ++i) q[i] = value[i];
}

ZnxAffineMatrix FromQuaternion(const double* q) {
  ZnxQuaternion value(q[0], q[1], q[2], q[3]);
  // The value is normalised only above kEpsilon length, so an all-zero quaternion reaches
  // SetQuaternionOnly as it is instead of being divided by zero.
  if (value.Length() > kEpsilon) value.Normalize();
  ZnxAffineMatrix m;
  m.SetQuaternionOnly(value);
  return m;
}

void Negate(double* q) {
  for (int i = 0; i < 4; ++i) q[i] = -q[i];
}

// out may alias a or b, because the product is complete in p before out is written.
void Hamilton(double* out, const double* a, const double* b) {
  const ZnxQuaternion p =
      ZnxQuaternion(a[0], a[1], a[2], a[3]).Product(ZnxQuaternion(b[0], b[1], b[2], b[3]));
  for (int i = 0; i < 4; ++i) out[i] = p[i];
}

void Conjugate(double* out, const double* q) {
  out[0] = -q[0];
  out[1] = -q[1];
  out[2] = -q[2];
  out[3] = q[3];
}

// A node without a curve contributes 0. The cached flag picks EvaluateCached, which is given the
// same cursor hint.
float CurveValue(AnimCurveCore* curve, ZnxTime time, int32_t* hint, bool cached) {
  if (!curve) return 0.0f;
  return cached ? curve->EvaluateCached(time, hint) : curve->Evaluate(time, hint);
}

double Seconds(int64_t ticks) { return static_cast<double>(ticks) / 46186158000.0; }

}  // namespace

// ---- value operations -------------------------------------------------------------------

void CurveChannelNode::LerpValues(double* out, const double* a, const double* b, double t,
                                  int32_t count) {
  // t = 0 yields a and t = 1 yields b. out may alias a or b, since each element is read before
  // that same element is written.
  for (int32_t i = 0; i < count; ++i) out[i] = (1.0 - t) * a[i] + t * b[i];
}

double CurveChannelNode::DotValues(const double* a, const double* b, int32_t count) {
  double sum = 0.0;
  for (int32_t i = 0; i < count; ++i) sum += a[i] * b[i];
  return sum;
}

// The shorter arc is taken: a negative dot flips the sign of b's weight, since q and -q are the
// same rotation. When 1 - d is within kEpsilon, sin(theta) is too small to divide by, so the plain
// linear weights stay. For example, with a equal to b, d is 1 and the result is a. The temporary
// lets out alias an input.
void CurveChannelNode::SlerpQuaternion(double* out, const double* a, const double* b, double t) {
  double d = DotValues(a, b, 4);
  double sign = 1.0;
  if (d < 0.0) {
    d = -d;
    sign = -1.0;
  }
  double wa = 1.0 - t;
  double wb = t;
  if (1.0 - d > kEpsilon) {
    const double theta = std::acos(d > 1.0 ? 1.0 : d);
    const double s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  wb *= sign;
  double result[4];
  for (int i = 0; i < 4; ++i) result[i] = wa * a[i] + wb * b[i];
  memcpy(out, result, sizeof(result));
}

// Computes 2(p·q)q - p, the reflection of p through q. For unit inputs this is the rotation as far
// past q as p lies before it; p equal to q returns q.
void CurveChannelNode::QuaternionDouble(double* out, const double* p, const double* q) {
  const double d = 2.0 * DotValues(p, q, 4);
  double result[4];
  for (int i = 0; i < 4; ++i) result[i] = d * q[i] - p[i];
  memcpy(out, result, sizeof(result));
}

// The reflection of previous through q, summed with next and normalised, gives the tangent
// direction at q. For the incoming handle that direction is reflected back through q so it points
// toward previous. The handle sits a third of the slerp from q toward it.
void CurveChannelNode::QuaternionControlPoint(double* out, const double* previous,
                                              const double* q, const double* next,
                                              bool outgoing) {
  double a[4];
  QuaternionDouble(a, previous, q);
  for (int i = 0; i < 4; ++i) a[i] += next[i];
  const double length = std::sqrt(DotValues(a, a, 4));
  // Normalising is skipped at near-zero length, which happens when the reflected previous and next
  // cancel.
  if (length > kEpsilon) ScaleValues(a, a, 1.0 / length, 4);
  if (!outgoing) QuaternionDouble(a, a, q);
  SlerpQuaternion(out, q, a, 1.0 / 3.0);
}

// De Casteljau evaluation of a cubic Bezier: three lerps, then two, then one. count is capped at 4
// to fit the temporaries; t = 0 gives p0 and t = 1 gives p3.
void CurveChannelNode::BezierLerp(double* out, const double* p0, const double* p1,
                                  const double* p2, const double* p3, double t, int32_t count) {
  double a[4], b[4], c[4], d[4], e[4];
  const int32_t n = count > 4 ? 4 : count;
  LerpValues(a, p0, p1, t, n);
  LerpValues(b, p1, p2, t, n);
  LerpValues(c, p2, p3, t, n);
  LerpValues(d, a, b, t, n);
  LerpValues(e, b, c, t, n);
  LerpValues(out, d, e, t, n);
}

// The same de Casteljau ladder as BezierLerp, with every lerp replaced by a shortest-arc slerp, so
// the points stay on the rotation sphere.
void CurveChannelNode::BezierSlerp(double* out, const double* p0, const double* p1,
                                   const double* p2, const double* p3, double t) {
  double a[4], b[4], c[4], d[4], e[4];
  SlerpQuaternion(a, p0, p1, t);
  SlerpQuaternion(b, p1, p2, t);
  SlerpQuaternion(c, p2, p3, t);
  SlerpQuaternion(d, a, b, t);
  SlerpQuaternion(e, b, c, t);
  SlerpQuaternion(out, d, e, t);
}

void CurveChannelNode::ScaleValues(double* out, const double* in, double factor, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = in[i] * factor;
}

void CurveChannelNode::AddValues(double* out, const double* a, const double* b, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = a[i] + b[i];
}

// ---- settings ---------------------------------------------------------------------------

void CurveChannelNode::SetQuaternionInterpolation(int32_t mode) {
  // The mode is set on this node and every later layer, so the whole chain interpolates alike.
  // Cached results of the owner's chain are then cleared and a layers notification is sent; mOwner
  // must be non-null.
  int32_t steps = 0;
  for (CurveChannelNode* node = this; node && steps < kMaxEvalChain;
       node = node->mNextLayer, ++steps) {
    node->mQuaternionMode = static_cast<uint16_t>(mode);
  }
  mOwner->ClearCandidate(0, true);
  mOwner->Notify(CurveChannelNotify::kLayers);
}

// The order is applied along the whole layer chain. Unlike SetQuaternionInterpolation, this clears
// no cached values and sends no notification.
void CurveChannelNode::SetRotationOrder(int32_t order) {
  int32_t steps = 0;
  for (CurveChannelNode* node = this; node && steps < kMaxEvalChain;
       node = node->mNextLayer, ++steps) {
    node->mRotationOrder = order;
  }
}

// These are the stored values that EvaluateBounded returns instead of evaluating while mValueState
// is 2.
void CurveChannelNode::SetValues(double a, double b, double c, double d) {
  mValues[0] = a;
  mValues[1] = b;
  mValues[2] = c;
  mValues[3] = d;
}

// GetLayer resolves layerId, and the call does nothing when no node matches. With wholeChain,
// later layers are cleared first. The node's curve cache is then dropped, its stored result is
// marked stale through state 1 and an unmatched time, and every child's base layer is cleared
// without its chain.
void CurveChannelNode::ClearCandidate(int32_t layerId, bool wholeChain) {
  CurveChannelNode* node = GetLayer(layerId);
  if (!node) return;
  if (wholeChain && node->mNextLayer) node->mNextLayer->ClearCandidate(node->mNextLayer->mLayerId,
                                                                       true);
  if (node->mCurve) node->mCurve->ClearCache();
  node->mValueTime = ZnxTime(kEvalInfiniteTicks);
  node->mCandidateState = 1;
  node->mValueState = 1;
  for (CurveChannelNode* child : node->mChildren) child->ClearCandidate(0, false);
}

// Writes the neutral element of this layer type, so combining it changes nothing: 1 for multiply,
// (0, 0, 0, 1) for quaternion, and 0 otherwise. A three-child additive node writes 0, 0, 0 and
// returns out + 3; a childless node with a curve writes one value.
double* CurveChannelNode::IdentityValues(double* out) const {
  int32_t count = mLayerType == kLayerQuaternion ? 4 : GetCount();
  if (count == 0 && mCurve) count = 1;
  for (int32_t i = 0; i < count; ++i) {
    if (mLayerType == kLayerMultiply) {
      out[i] = 1.0;
    } else if (mLayerType == kLayerQuaternion) {
      out[i] = i == 3 ? 1.0 : 0.0;
    } else {
      out[i] = 0.0;
    }
  }
  return out + count;
}

// ---- evaluation -------------------------------------------------------------------------

int32_t CurveChannelNode::GetValueCount() const {
  // A quaternion base reports 3 because EvaluateBounded turns its four components into three
  // angles on output. Every other node counts its own curve plus each child's count recursively,
  // so the R/X/Y/Z tree gives 0 + 1 + 1 + 1 = 3.
  if (mLayerType == kLayerQuaternion && mLayerId == 0) return 3;
  int32_t count = mCurve ? 1 : 0;
  for (CurveChannelNode* child : mChildren) count += child->GetValueCount();
  return count;
}

double* CurveChannelNode::Evaluate(double* out, ZnxTime time, int32_t* cursor,
                                   bool withCandidates) {
  // The output is sized by GetValueCount, so out must hold at least that many doubles.
  return Evaluate(out, GetValueCount(), time, cursor, withCandidates);
}

double* CurveChannelNode::Evaluate(double* out, int32_t capacity, ZnxTime time, int32_t* cursor,
                                   bool withCandidates) {
  // A null buffer or a capacity of zero or less writes nothing. A null cursor is replaced by a
  // local hint that starts at 0.
  if (!out || capacity <= 0) return out;
  int32_t local = 0;
  return EvaluateBounded(out, out + capacity, time, cursor ? cursor : &local, withCandidates, 0);
}

ZnxTime CurveChannelNode::WarpTime(ZnxTime time, bool withCandidates, int32_t depth) {
  // A warp chain a file tied into a loop ends here instead of recursing without end.
  if (!mTimeWarp || depth >= kMaxTimeWarpDepth) return time;
  // The warp node's output is read as seconds, and its first value becomes the new time. Each
  // nested warp passes depth + 1.
  double values[kMaxLayerValues];
  int32_t hint = 0;
  double* end = mTimeWarp->EvaluateBounded(values, values + kMaxLayerValues, time, &hint,
                                           withCandidates, depth + 1);
  // A warp that writes nothing leaves the time unchanged.
  if (end == values) return time;
  ZnxTime warped;
  warped.SetSecondDouble(values[0]);
  return warped;
}

double* CurveChannelNode::EvaluateChildren(double* out, double* end, ZnxTime time,
                                           int32_t* cursor, bool withCandidates, int32_t depth) {
  for (CurveChannelNode* child : mChildren) {
    out = child->EvaluateBounded(out, end, time, cursor, withCandidates, depth);
  }
  return out;
}

double* CurveChannelNode::EvaluateOwn(double* out, double* end, ZnxTime time, int32_t* cursor,
                                      bool withCandidates, int32_t depth) {
  // The node's own curve value comes first, followed by either the Euler rotation path or each
  // child in order. Layers are not consulted here, which lets EvaluateBounded call this for each
  // higher layer on its own.
  if (mCurve && out < end) *out++ = CurveValue(mCurve, time, cursor, withCandidates);
  if (mLayerType == kLayerEuler && GetCount() > 0) {
    return RotationEvaluateImpl(out, end, time, cursor, withCandidates, depth);
  }
  return EvaluateChildren(out, end, time, cursor, withCandidates, depth);
}

void CurveChannelNode::Combine(double* values, int32_t written, const CurveChannelNode& layer,
                               const double* layerValues, int32_t layerWritten) const {
  // Folds one higher layer's values into the running values in place, reading no more than written
  // and layerWritten allow. A node with its own curve combines only its first value, and only for
  // plain, additive and multiply types.
  if (written <= 0 || layerWritten <= 0) return;
  if (mCurve) {
    // Plain and additive layers combine the same way: by adding.
    if (mLayerType == kLayerPlain || mLayerType == kLayerAdditive) values[0] += layerValues[0];
    if (mLayerType == kLayerMultiply) values[0] *= layerValues[0];
    return;
  }
  // Never past what either side wrote, whatever child count a file gave the layer.
  int32_t count = layer.GetCount();
  if (count > written) count = written;
  if (count > layerWritten) count = layerWritten;
  switch (mLayerType) {
    case kLayerPlain:
    case kLayerAdditive:
      for (int32_t i = 0; i < count; ++i) values[i] += layerValues[i];
      break;
    case kLayerMultiply:
      for (int32_t i = 0; i < count; ++i) values[i] *= layerValues[i];
      break;
    case kLayerEuler: {
      // Both sides need all three angles. The lower rotation is multiplied by the layer rotation
      // and read back in the node's rotation order.
      if (written < 3 || layerWritten < 3) break;
      const ZnxAffineMatrix product =
          EulerToMatrix(mRotationOrder, values).Multiply(EulerToMatrix(mRotationOrder,
                                                                       layerValues));
      MatrixToEuler(mRotationOrder, product, values);
      break;
    }
    case kLayerQuaternion: {
      if (written < 4) break;
      double higher[4] = {0.0, 0.0, 0.0, 1.0};
      // Components the layer did not supply stay at identity, so a short layer still multiplies as
      // a rotation.
      for (int32_t i = 0; i < 4 && i < layerWritten; ++i) higher[i] = layerValues[i];
      Hamilton(values, values, higher);
      break;
    }
    default:
      break;
  }
}

double* CurveChannelNode::EvaluateBounded(double* out, double* end, ZnxTime time,
                                          int32_t* cursor, bool withCandidates, int32_t depth) {
  // The base time is warped before the cache check, so the check compares warped time.
  time = WarpTime(time, withCandidates, depth);
  const bool quaternionBase = mLayerType == kLayerQuaternion && mLayerId == 0;

  // Stored values are used only on the base layer with candidates requested and state 2, when the
  // time matches or the flag asks for stored values at any time. The copy is capped by
  // kValueCapacity and by the room left before end.
  if (withCandidates && mValueState == 2 && mLayerId == 0 &&
      (time == mValueTime || (mFlags & kFlagStoredValuesAlways))) {
    int32_t count = quaternionBase ? 3 : GetValueCount();
    if (count > kValueCapacity) count = kValueCapacity;
    if (count > end - out) count = static_cast<int32_t>(end - out);
    for (int32_t i = 0; i < count; ++i) out[i] = mValues[i];
    return out + count;
  }

  double quaternion[kMaxLayerValues] = {0.0, 0.0, 0.0, 1.0};
  // A quaternion base evaluates into a local buffer that starts as identity and writes only three
  // angles to out later, so a three-value caller buffer never receives four components.
  double* values = quaternionBase ? quaternion : out;
  double* valuesEnd = quaternionBase ? quaternion + kMaxLayerValues : end;
  const int32_t written = static_cast<int32_t>(
      EvaluateOwn(values, valuesEnd, time, cursor, withCandidates, depth) - values);
  // A quaternion base always counts four components; any that EvaluateOwn did not write keep their
  // identity values.
  int32_t valueCount = quaternionBase ? 4 : written;

  // The chain folds from the base upwards: each higher layer combines into what the layers
  // below produced, at the time as warped by every layer so far.
  ZnxTime layerTime = time;
  int32_t previousId = mLayerId;
  int32_t steps = 0;
  for (CurveChannelNode* layer = mNextLayer; layer && steps < kMaxEvalChain;
       layer = layer->mNextLayer, ++steps) {
    if (layer->mLayerId <= previousId) break;  // a chain must climb; a loop does not
    previousId = layer->mLayerId;
    layerTime = layer->WarpTime(layerTime, withCandidates, depth);
    double buffer[kMaxLayerValues] = {};
    // Each layer buffer starts at the identity of the base's type, whether zeros, the quaternion
    // identity or all ones, so values a layer leaves unwritten do not change the total.
    if (mLayerType == kLayerQuaternion) buffer[3] = 1.0;
    if (mLayerType == kLayerMultiply) {
      for (double& v : buffer) v = 1.0;
    }
    // Higher layers are evaluated without the caller's cursor, so the hint only follows the base
    // layer's curve.
    const int32_t layerWritten = static_cast<int32_t>(
        layer->EvaluateOwn(buffer, buffer + kMaxLayerValues, layerTime, nullptr, withCandidates,
                           depth) -
        buffer);
    Combine(values, valueCount, *layer, buffer,
            mLayerType == kLayerQuaternion && layerWritten < 4 ? 4 : layerWritten);
  }

  if (quaternionBase) {
    double angles[3];
    // The combined quaternion is read out as rotation angles through a matrix, and at most three
    // are written, fewer if out has less room.
    const ZnxVector4 readOut = FromQuaternion(quaternion).GetRotationOnly();
    for (int32_t i = 0; i < 3; ++i) angles[i] = readOut[i];
    int32_t count = 3;
    if (count > end - out) count = static_cast<int32_t>(end - out);
    for (int32_t i = 0; i < count; ++i) out[i] = angles[i];
    valueCount = count;
  }

  // Only the base layer records its result. State 2 together with mValueTime lets a later call at
  // the same time reuse it.
  if (withCandidates && mLayerId == 0) {
    mValueState = 2;
    mValueTime = time;
    for (int32_t i = 0; i < kValueCapacity && i < valueCount; ++i) mValues[i] = out[i];
  }
  return out + valueCount;
}

double* CurveChannelNode::RotationEvaluate(double* out, ZnxTime time, int32_t* cursor,
                                           bool withCandidates) {
  int32_t local = 0;
  // Output is bounded by the child count, so a three-child Euler node receives room for exactly
  // three angles.
  return RotationEvaluateImpl(out, out + GetCount(), time, cursor ? cursor : &local,
                              withCandidates, 0);
}

double* CurveChannelNode::RotationEvaluateImpl(double* out, double* end, ZnxTime time,
                                               int32_t* cursor, bool withCandidates,
                                               int32_t depth) {
  double angles[3];
  // The fallback evaluates each child's curve when fewer than three slots remain or interpolation
  // declines. Interpolation declines for mode 0, fewer than three children, X with under two keys,
  // or a time on a key or outside them.
  if (end - out < 3 || !InterpolateRotation(angles, time, withCandidates)) {
    return EvaluateChildren(out, end, time, cursor, withCandidates, depth);
  }
  for (int32_t i = 0; i < 3; ++i) {
    out[i] = angles[i];
    CurveChannelNode* child = mChildren[i];
    // Each child's curve cache is dropped because its value now comes from the rotation blend. On
    // the base layer the angle is also stored as the child's result for this time.
    if (withCandidates) {
      if (child->mCurve) child->mCurve->ClearCache();
      if (mLayerId == 0) {
        child->mValueState = 2;
        child->mValueTime = time;
        child->mValues[0] = angles[i];
      }
    }
  }
  return out + 3;
}

bool CurveChannelNode::InterpolateRotation(double angles[3], ZnxTime time, bool withCandidates,
                                           double* controls) {
  (void)withCandidates;
  // X's keys define the interval. Every key orientation is taken relative to the low key, so the
  // quaternions stay near identity, then blended by mode and turned back into angles. A controls
  // request forces mode 1, the only mode that fills the sixteen control values.
  if (mQuaternionMode == 0 || GetCount() < 3) return false;
  // The classic control points are asked for whatever mode interpolates.
  const int32_t mode = controls ? 1 : mQuaternionMode;
  CurveChannelNode* channels[3] = {mChildren[0], mChildren[1], mChildren[2]};
  AnimCurveCore* x = channels[0]->mCurve;
  if (!x || x->GetKeyCount() < 2) return false;
  const int32_t keyCount = x->GetKeyCount();
  // MapTime gives a fractional key index on X; for example, 2.25 selects keys 2 and 3 with t =
  // 0.25.
  const double d = x->MapTime(time);
  if (!std::isfinite(d)) return false;
  const double lowIndex = std::floor(d);
  const double highIndex = std::ceil(d);
  // An index that is already whole means the time sits exactly on a key. That case, and times
  // before the first key or past the last, leave the caller to evaluate the curves directly.
  if (lowIndex == highIndex || lowIndex < 0.0 || highIndex > keyCount - 1) return false;
  const int32_t l = static_cast<int32_t>(lowIndex);
  const int32_t f = static_cast<int32_t>(highIndex);
  const int64_t tl = x->GetKeyTime(l).Get();
  const int64_t tf = x->GetKeyTime(f).Get();
  // Missing end neighbours are mirrored across the interval: for keys at 0 s and 10 s with l = 0,
  // tp becomes -10 s, and tn is likewise tf plus the interval length.
  const int64_t tp = l > 0 ? x->GetKeyTime(l - 1).Get() : tl - (tf - tl);
  const int64_t tn = f < keyCount - 1 ? x->GetKeyTime(f + 1).Get() : tf + (tf - tl);
  const double t = d - lowIndex;
  const int32_t order = mRotationOrder;

  // Samples all three channel curves at ticks, using the key index as hint, clamped to 0 for the
  // mirrored neighbour before the first key.
  auto matrixAt = [&](int64_t ticks, int32_t hint) {
    double a[3];
    for (int i = 0; i < 3; ++i) {
      int32_t h = hint < 0 ? 0 : hint;
      a[i] = CurveValue(channels[i]->mCurve, ZnxTime(ticks), &h, false);
    }
    return EulerToMatrix(order, a);
  };
  const ZnxAffineMatrix base = matrixAt(tl, l);
  const ZnxAffineMatrix baseInverse = base.Inverse();
  // relative[1] is the identity, since it is the low key measured against itself.
  ZnxAffineMatrix relative[4] = {baseInverse.Multiply(matrixAt(tp, l - 1)), ZnxAffineMatrix(),
                                 baseInverse.Multiply(matrixAt(tf, f)),
                                 baseInverse.Multiply(matrixAt(tn, f + 1))};
  const uint32_t flagsL = x->GetKeyFlags(l);
  if (mode == 1) {
    // Mode 1 replaces the mirrored end neighbours with extrapolations: before the first key, the
    // inverse of the step to f; after the last key, that step applied twice.
    if (l == 0) relative[0] = relative[2].Inverse();
    if (f == keyCount - 1) relative[3] = relative[2].Multiply(relative[2]);
  }
  double q[4][4];
  for (int i = 0; i < 4; ++i) ToQuaternion(relative[i], q[i]);
  // Each quaternion is sign-aligned to the one before it, and q[3] to q[2], so later blends take
  // the short way.
  if (DotValues(q[0], q[1], 4) < 0.0) Negate(q[1]);
  if (DotValues(q[1], q[2], 4) < 0.0) Negate(q[2]);
  if (DotValues(q[3], q[2], 4) < 0.0) Negate(q[3]);

  // The four control quaternions in absolute orientation: the tl orientation times each.
  double baseQ[4];
  ToQuaternion(base, baseQ);
  // Each control is premultiplied by the low-key orientation to give absolute quaternions, and
  // sixteen doubles are written to controls.
  auto emit = [&](const double* a, const double* b, const double* c, const double* e) {
    const double* points[4] = {a, b, c, e};
    for (int i = 0; i < 4; ++i) Hamilton(controls + 4 * i, baseQ, points[i]);
    return true;
  };
  double result[4];
  switch (mode) {
    case 2:
      // Mode 2 is a plain slerp between the two key orientations.
      SlerpQuaternion(result, q[1], q[2], t);
      break;
    case 4:
      // In mode 4, constant keys hold q[1], or q[2] when kConstantNext is set. Any other
      // interpolation falls through to mode 3.
      if (CurveKeyFlag::Interp(flagsL) == CurveKeyFlag::kConstant) {
        memcpy(result, (flagsL & CurveKeyFlag::kConstantNext) ? q[2] : q[1], sizeof(result));
        break;
      }
      [[fallthrough]];
    case 3: {
      double c1[4], c2[4];
      // Mode 3 builds its handles from neighbouring quaternions and evaluates a Bezier of slerps.
      QuaternionControlPoint(c1, q[0], q[1], q[2], true);
      QuaternionControlPoint(c2, q[1], q[2], q[3], false);
      BezierSlerp(result, q[1], c1, c2, q[2], t);
      break;
    }
    case 1: {
      const uint32_t interpolation = CurveKeyFlag::Interp(flagsL);
      if (interpolation == CurveKeyFlag::kConstant) {
        // Without controls, a constant key makes mode 1 decline, so the caller falls back to the
        // stepped curve values.
        return controls ? emit(q[1], q[2], q[1], q[2]) : false;
      }
      if (interpolation == CurveKeyFlag::kLinear) {
        if (controls) {
          double third[4], twoThirds[4];
          // A linear span's Bezier handles sit at one third and two thirds of the straight line
          // between the key quaternions.
          LerpValues(third, q[1], q[2], 1.0 / 3.0, 4);
          LerpValues(twoThirds, q[1], q[2], 2.0 / 3.0, 4);
          return emit(q[1], third, twoThirds, q[2]);
        }
        LerpValues(result, q[1], q[2], t, 4);
        break;
      }
      double c1[4], c2[4];
      // These are per-second slopes between neighbouring quaternions. A zero-length interval
      // leaves its raw difference undivided.
      const double dt0 = Seconds(tl - tp), dt1 = Seconds(tf - tl), dt2 = Seconds(tn - tf);
      double w[4], xs[4], y[4];
      for (int i = 0; i < 4; ++i) {
        w[i] = q[1][i] - q[0][i];
        xs[i] = q[2][i] - q[1][i];
        y[i] = q[3][i] - q[2][i];
        if (dt0 > 0.0) w[i] /= dt0;
        if (dt1 > 0.0) xs[i] /= dt1;
        if (dt2 > 0.0) y[i] /= dt2;
      }
      // A channel's own key at the interval's end, when it has one at exactly that time.
      auto keyAt = [&](int32_t channel, int64_t ticks, bool low) -> int32_t {
        AnimCurveCore* curve = channels[channel]->mCurve;
        if (!curve || curve->GetKeyCount() == 0) return -1;
        // The evaluation time's index on that channel is rounded down or up, and the key is
        // returned only when its time equals ticks, otherwise -1.
        const double index = curve->MapTime(time);
        if (!std::isfinite(index)) return -1;
        const double k = low ? std::floor(index) : std::ceil(index);
        if (k < 0.0 || k > curve->GetKeyCount() - 1) return -1;
        const int32_t key = static_cast<int32_t>(k);
        return curve->GetKeyTime(key).Get() == ticks ? key : -1;
      };
      // Orientation of Bezier handle values (plain XYZ Euler) relative to the tl orientation.
      auto handleOrientation = [&](double* out, bool right) {
        double a[3];
        const int64_t offTicks = right ? tl + (tf - tl) / 3 : tf - (tf - tl) / 3;
        for (int i = 0; i < 3; ++i) {
          AnimCurveCore* curve = channels[i]->mCurve;
          // A channel without a key at the interval's end samples its curve a third of the way in
          // from that end.
          const int32_t key = keyAt(i, right ? tl : tf, right);
          if (curve && key >= 0) {
            a[i] = right ? curve->KeyGetRightBezierTangent(key)
                         : curve->KeyGetLeftBezierTangent(key);
          } else {
            int32_t h = 0;
            a[i] = CurveValue(curve, ZnxTime(offTicks), &h, false);
          }
        }
        ZnxAffineMatrix m;
        m.SetRotationOnlyXYZ(ZnxVector4(a[0], a[1], a[2], 0.0));
        ToQuaternion(baseInverse.Multiply(m), out);
      };
      // Outgoing tangent at key l.
      const CurveKeyAttributes* attrL = x->GetKeyAttributes(l);
      bool handleOut = false;
      double tangent[4] = {};
      // Tension, continuity and bias weight the incoming and outgoing slopes; all three at 0 give
      // (xs + before) / 2, the mean slope. When the previous interval has no length, the outgoing
      // slope stands in for the incoming one.
      if (CurveKeyFlag::IsTcb(flagsL) && attrL) {
        const double tension = attrL->data0, continuity = attrL->data1, bias = attrL->Bias();
        const double* before = (tl - tp) < 1 ? xs : w;
        for (int i = 0; i < 4; ++i) {
          tangent[i] = (xs[i] * (1 - bias) * (1 - continuity) +
                        before[i] * (1 + bias) * (1 + continuity)) *
                       (1 - tension) / 2;
        }
      } else if (CurveKeyFlag::IsAuto(flagsL)) {
        // The auto value comes from X, and from Y or Z when they have a key at tl. The fourth
        // component takes the mean of the three, and each value becomes a derivative from its
        // neighbouring slopes.
        double autos[4];
        autos[0] = x->KeyGetRightAuto(l, false);
        for (int i = 1; i < 3; ++i) {
          const int32_t key = keyAt(i, tl, true);
          autos[i] = key > 0 ? channels[i]->mCurve->KeyGetRightAuto(key, false) : 0.0;
        }
        autos[3] = (autos[0] + autos[1] + autos[2]) / 3.0;
        for (int i = 0; i < 4; ++i) {
          tangent[i] = TangentAutoToRightDerivative(static_cast<float>(autos[i]),
                                                    static_cast<float>(w[i]),
                                                    static_cast<float>(xs[i]));
        }
      } else {
        // Any other interpolation takes the handle directly from the channels' Bezier tangent
        // values, converted to an orientation.
        handleOrientation(c1, true);
        handleOut = true;
      }
      if (!handleOut) {
        // The handle lies a third of the interval along the tangent: c1 = q1 + tangent × dt1 / 3.
        for (int i = 0; i < 4; ++i) c1[i] = q[1][i] + tangent[i] * dt1 / 3.0;
      }
      // Incoming tangent at key f.
      const uint32_t flagsF = x->GetKeyFlags(f);
      const CurveKeyAttributes* attrF = x->GetKeyAttributes(f);
      bool handleIn = false;
      if (CurveKeyFlag::IsTcb(flagsF) && attrF) {
        const double tension = attrF->data0, continuity = attrF->data1, bias = attrF->Bias();
        // The incoming tangent mirrors the outgoing formula, with the bias signs swapped. When the
        // next interval has no length, the current slope stands in for the following one.
        const double* after = (tn - tf) < 1 ? xs : y;
        for (int i = 0; i < 4; ++i) {
          tangent[i] = (xs[i] * (1 + bias) * (1 - continuity) +
                        after[i] * (1 - bias) * (1 + continuity)) *
                       (1 - tension) / 2;
        }
      } else if (CurveKeyFlag::IsAuto(flagsF)) {
        double autos[4];
        autos[0] = x->KeyGetLeftAuto(f, false);
        for (int i = 1; i < 3; ++i) {
          const int32_t key = keyAt(i, tf, false);
          AnimCurveCore* curve = channels[i]->mCurve;
          // Y or Z fall back to X's auto value when they have no key at tf or when that key is
          // their last.
          autos[i] = (key >= 0 && key < curve->GetKeyCount() - 1)
                         ? curve->KeyGetLeftAuto(key, false)
                         : autos[0];
        }
        autos[3] = (autos[0] + autos[1] + autos[2]) / 3.0;
        for (int i = 0; i < 4; ++i) {
          tangent[i] = TangentAutoToLeftDerivative(static_cast<float>(autos[i]),
                                                   static_cast<float>(xs[i]),
                                                   static_cast<float>(y[i]));
        }
      } else {
        handleOrientation(c2, false);
        handleIn = true;
      }
      if (!handleIn) {
        for (int i = 0; i < 4; ++i) c2[i] = q[2][i] - tangent[i] * dt1 / 3.0;
      }
      // The points are aligned in sequence q1, c1, c2, q2, so the component-wise Bezier stays in
      // one hemisphere.
      if (DotValues(c1, q[1], 4) < 0.0) Negate(c1);
      if (DotValues(c2, c1, 4) < 0.0) Negate(c2);
      if (DotValues(q[2], c2, 4) < 0.0) Negate(q[2]);
      if (controls) return emit(q[1], c1, c2, q[2]);
      // Mode 1 blends component by component. FromQuaternion normalises the result afterwards.
      BezierLerp(result, q[1], c1, c2, q[2], t, 4);
      break;
    }
    default:
      return false;
  }
  // The blended relative rotation is applied on top of the low-key orientation and read back as
  // angles in this node's order.
  MatrixToEuler(order, base.Multiply(FromQuaternion(result)), angles);
  return true;
}

void CurveChannelNode::GetClassicControlPoints(ZnxTime time, double* q0, double* q1, double* q2,
                                              double* q3) {
  double controls[16];
  double angles[3];
  // The four absolute control quaternions are copied out only when all pointers are non-null and
  // interpolation succeeds; otherwise q0 to q3 are left untouched.
  if (!q0 || !q1 || !q2 || !q3 || !InterpolateRotation(angles, time, false, controls)) return;
  memcpy(q0, controls, 4 * sizeof(double));
  memcpy(q1, controls + 4, 4 * sizeof(double));
  memcpy(q2, controls + 8, 4 * sizeof(double));
  memcpy(q3, controls + 12, 4 * sizeof(double));
}

// ---- single layers ----------------------------------------------------------------------

int32_t CurveChannelNode::GetLayerValueCount() const {
  // Unlike GetValueCount, a quaternion layer counts its four raw components here, because
  // EvaluateLayer does not convert them to angles.
  if (mLayerType == kLayerQuaternion) return 4;
  int32_t count = mCurve ? 1 : 0;
  for (CurveChannelNode* child : mChildren) count += child->GetValueCount();
  return count;
}

// Bounded by this node's own shape: a layer a file gave more channels writes no further.
double* CurveChannelNode::EvaluateLayer(double* out, ZnxTime time, int32_t layerId,
                                        int32_t* cursor) {
  int32_t local = 0;
  // A null cursor is replaced by a local hint that starts at 0.
  return EvaluateLayerImpl(out, out + GetLayerValueCount(), time, layerId,
                           cursor ? cursor : &local, false);
}

double* CurveChannelNode::EvaluateLayerCandidates(double* out, ZnxTime time, int32_t layerId,
                                                  int32_t* cursor) {
  int32_t local = 0;
  return EvaluateLayerImpl(out, out + GetLayerValueCount(), time, layerId,
                           cursor ? cursor : &local, true);
}

double* CurveChannelNode::EvaluateLayerImpl(double* out, double* end, ZnxTime time,
                                            int32_t layerId, int32_t* cursor, bool cached) {
  // Only the named layer is evaluated, with no blending. Each child resolves the same layer id on
  // itself, and Euler layers try rotation interpolation first.
  CurveChannelNode* node = GetLayer(layerId);
  if (!node) return out;
  if (node->mCurve && out < end) *out++ = CurveValue(node->mCurve, time, cursor, cached);
  if (node->mLayerType == kLayerEuler && node->GetCount() > 0) {
    double angles[3];
    if (end - out >= 3 && node->InterpolateRotation(angles, time, cached)) {
      for (int i = 0; i < 3; ++i) out[i] = angles[i];
      return out + 3;
    }
  }
  for (CurveChannelNode* child : node->mChildren) {
    out = child->EvaluateLayerImpl(out, end, time, layerId, cursor, cached);
  }
  return out;
}

// ---- inverse blending -------------------------------------------------------------------

void CurveChannelNode::ComputeLayerValue(double* out, const double* total, ZnxTime time,
                                         int32_t layerId, int32_t* cursor) {
  // Solves for the value the layer returned by EffectiveLayerId must hold so that blending every
  // layer yields total, by evaluating all other layers in the chain and undoing their
  // contribution. count is capped at kMaxLayerValues.
  const int32_t wanted = EffectiveLayerId(layerId);
  int32_t count = GetValueCount();
  if (mLayerType == kLayerQuaternion) count = 4;
  if (count > kMaxLayerValues) count = kMaxLayerValues;
  switch (mLayerType) {
    case kLayerPlain:
    case kLayerAdditive:
    case kLayerMultiply: {
      const bool multiply = mLayerType == kLayerMultiply;
      double rest[kMaxLayerValues];
      // Additive layers solve as total minus the sum of the others. Multiply layers solve as total
      // divided by the product, so total 6 with others 2 and 1.5 gives 2. A zero product returns
      // total unchanged.
      for (int32_t i = 0; i < count; ++i) rest[i] = multiply ? 1.0 : 0.0;
      int32_t steps = 0;
      for (CurveChannelNode* node = this; node && steps < kMaxEvalChain;
           node = node->mNextLayer, ++steps) {
        if (node->mLayerId == wanted) continue;
        double values[kMaxLayerValues] = {};
        const int32_t n = static_cast<int32_t>(
            EvaluateLayerImpl(values, values + kMaxLayerValues, time, node->mLayerId, cursor,
                              false) -
            values);
        for (int32_t i = 0; i < count && i < n; ++i) {
          rest[i] = multiply ? rest[i] * values[i] : rest[i] + values[i];
        }
      }
      for (int32_t i = 0; i < count; ++i) {
        out[i] = multiply ? (rest[i] != 0.0 ? total[i] / rest[i] : total[i]) : total[i] - rest[i];
      }
      return;
    }
    case kLayerEuler: {
      // Combine multiplies lower by higher, so layers below the wanted one accumulate in below and
      // the rest in above. The answer is below⁻¹ × total × above⁻¹.
      ZnxAffineMatrix below, above;
      int32_t steps = 0;
      for (CurveChannelNode* node = this; node && steps < kMaxEvalChain;
           node = node->mNextLayer, ++steps) {
        if (node->mLayerId == wanted) continue;
        double values[kMaxLayerValues] = {};
        EvaluateLayerImpl(values, values + kMaxLayerValues, time, node->mLayerId, cursor, false);
        const ZnxAffineMatrix m = EulerToMatrix(mRotationOrder, values);
        if (node->mLayerId < wanted) {
          below = below.Multiply(m);
        } else {
          above = above.Multiply(m);
        }
      }
      const ZnxAffineMatrix result = below.Inverse()
                                         .Multiply(EulerToMatrix(mRotationOrder, total))
                                         .Multiply(above.Inverse());
      MatrixToEuler(mRotationOrder, result, out);
      return;
    }
    case kLayerQuaternion: {
      double wantedTotal[4];
      memcpy(wantedTotal, total, sizeof(wantedTotal));
      // total is negated when its dot with the node's first four stored values is negative, since
      // q and -q are the same rotation.
      if (DotValues(wantedTotal, mValues, 4) < 0.0) Negate(wantedTotal);
      double below[4] = {0, 0, 0, 1}, above[4] = {0, 0, 0, 1};
      int32_t steps = 0;
      for (CurveChannelNode* node = this; node && steps < kMaxEvalChain;
           node = node->mNextLayer, ++steps) {
        if (node->mLayerId == wanted) continue;
        double values[kMaxLayerValues] = {0, 0, 0, 1};
        EvaluateLayerImpl(values, values + kMaxLayerValues, time, node->mLayerId, cursor, false);
        // Lower layers accumulate as below × layer and higher ones as above × layer, matching
        // Combine's order. The solution conj(below) × total × conj(above) uses conjugates as
        // inverses of unit quaternions.
        Hamilton(node->mLayerId < wanted ? below : above,
                 node->mLayerId < wanted ? below : above, values);
      }
      double conjBelow[4], conjAbove[4], step[4];
      Conjugate(conjBelow, below);
      Conjugate(conjAbove, above);
      Hamilton(step, conjBelow, wantedTotal);
      Hamilton(out, step, conjAbove);
      return;
    }
    default:
      // Unknown layer types pass total through unchanged.
      for (int32_t i = 0; i < count; ++i) out[i] = total[i];
      return;
  }
}
