// Files below key version 4000 stored tangents in older conventions; the reader of their key
// lists brings them into the current ones here.

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/foundation/znx_time.h"

namespace {

using namespace CurveKeyFlag;

const uint32_t kDefaultWeights = CurveKeyAttributes::Pack(kCurveDefaultWeight, kCurveDefaultWeight);

}  // namespace

// Rewrites every key to cubic interpolation with a current tangent mode, in four passes: the last
// key, a backward pass over each key and its predecessor, a forward pass over automatic keys, and
// a final backward pass over TCB keys that follow user keys.
void AnimCurveCore::ConvertOldTangents() {
  const int32_t n = mKeyCount;
  if (n == 0) return;
  auto attributes = [this](int32_t i) { return Attr(i); };
  auto set = [this](int32_t i, uint32_t mode, float d0, float d1) {
    CurveKeyAttributes a = Attr(i);
    // Leaving TCB: its bias word is no pair of weights.
    if (IsTcb(a.flags) && mode != kModeTcb) {
      a.data2 = kDefaultWeights;
      a.flags &= ~kWeightedMask;
    }
    // Only the interpolation and tangent-field bits change; selection and other flags survive, and
    // data0/data1 become the given slopes.
    a.flags = (a.flags & ~(kInterpolationMask | kTangentFieldMask)) | kCubic | mode;
    a.data0 = d0;
    a.data1 = d1;
    KeySetAttributes(i, a);
  };
  {
    CurveKeyAttributes last = attributes(n - 1);
    set(n - 1, kModeAuto, last.data0, last.data1);
  }
  // Walking backward means key k-1 is still unconverted when key k reads it, so p shows the
  // predecessor's stored flags and data.
  for (int32_t k = n - 1; k >= 1; --k) {
    const CurveKeyAttributes p = attributes(k - 1);
    const CurveKeyAttributes kk = attributes(k);
    if (IsCubicTcb(p.flags) && IsCubicUser(kk.flags)) {
      set(k, kModeUserBroken, kk.data0, kk.data1);
    } else if (IsCubicTcb(p.flags) && Interp(kk.flags) == kLinear) {
      const float slope = KeyGetRightDerivative(k);
      set(k, kModeUserBroken, slope, slope);
    } else if (IsCubicAuto(kk.flags)) {
      float e = 0.0f;
      // e is the outgoing slope after key k. For the second-last key it is the chord to the last
      // key: values 1 and 3 half a second apart give 4. Earlier keys use the next key's current
      // right derivative, and a zero time step gives 0.
      if (k + 1 == n - 1) {
        const double dt = ZnxTime(Ticks(k + 1) - Ticks(k)).GetSecondDouble();
        e = dt > 0.0 ? float((Value(k + 1) - Value(k)) / dt) : 0.0f;
      } else if (k + 1 < n - 1) {
        e = KeyGetRightDerivative(k + 1);
      }
      if (Interp(p.flags) == kConstant) {
        set(k, kModeUser, 0.0f, e);
      } else if (IsCubicUser(p.flags)) {
        set(k, kModeUser, p.data1, e);
      } else if (IsCubicTcb(p.flags)) {
        // The key briefly takes its predecessor's tension, continuity and bias so that
        // KeyGetLeftDerivative computes the TCB incoming slope; that slope then becomes its user
        // left side.
        CurveKeyAttributes tcb = kk;
        tcb.flags = (tcb.flags & ~(kInterpolationMask | kTangentFieldMask)) | kCubic | kModeTcb;
        tcb.data0 = p.data0;
        tcb.data1 = p.data1;
        tcb.data2 = p.data2;
        KeySetAttributes(k, tcb);
        if (k + 1 < n) set(k, kModeUser, KeyGetLeftDerivative(k), e);
      }
    }
  }
  // An automatic key followed by a non-automatic one is frozen to user slopes: its own right
  // derivative and the successor's right derivative.
  for (int32_t k = 0; k + 1 < n; ++k) {
    if (IsCubicAuto(attributes(k).flags) && !IsCubicAuto(attributes(k + 1).flags)) {
      set(k, kModeUser, KeyGetRightDerivative(k), KeyGetRightDerivative(k + 1));
    }
  }
  for (int32_t k = n - 1; k >= 1; --k) {
    const CurveKeyAttributes a = attributes(k);
    if (!IsCubicTcb(a.flags) || !IsCubicUser(attributes(k - 1).flags)) continue;
    const float right = KeyGetRightDerivative(k);
    float nextLeft = 0.0f;
    if (k + 1 < n) {
      nextLeft = KeyGetLeftDerivative(k + 1);
      if (!IsCubicTcb(attributes(k + 1).flags)) {
        // The incoming tangent at the next key, with this key's tension, continuity and bias.
        const double t = a.data0, c = a.data1, b = a.Bias();
        const int32_t j = k + 1;
        const double dt1 = ZnxTime(Ticks(j) - Ticks(j - 1)).GetSecondDouble();
        const double s1 = dt1 > 0.0 ? (Value(j) - Value(j - 1)) / dt1 : 0.0;
        if (j + 1 < n) {
          const double dt2 = ZnxTime(Ticks(j + 1) - Ticks(j)).GetSecondDouble();
          const double s2 = dt2 > 0.0 ? (Value(j + 1) - Value(j)) / dt2 : 0.0;
          // With t, c and b all zero and chord slopes 1 and 3, this gives (1 + 3) / 2 = 2. At the
          // last key only the incoming chord counts, and it is not halved.
          nextLeft = float(((1 + b) * (1 - c) * s1 + (1 + c) * (1 - b) * s2) * (1 - t) / 2);
        } else {
          nextLeft = float((1 + b) * (1 - c) * s1 * (1 - t));
        }
      }
    }
    set(k, kModeUserBroken, right, nextLeft);
  }
}
