// Tangents of the key-frame curve core: where the derivatives at each key come from under
// every tangent mode, and the writers of slopes, automatic values, weights and velocities.
//
// A key's record holds its right side and the left side of the next key, so the left side of
// key a lives on key a-1 (called P below; K is key a itself).

#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve/curve_tangent_math.h"
#include "sdk/animation/curve/curve_time_math.h"
#include "sdk/object/znx_anim_curve_key_impl.h"

using namespace CurveKeyFlag;

namespace {

// Shared by every curve in the process; read by KeyGetLeftDerivative for TCB keys.
bool gTcbLeftFromRight = false;


}  // namespace

bool AnimCurveCore::GetTcbLeftFromRight() { return gTcbLeftFromRight; }
void AnimCurveCore::SetTcbLeftFromRight(bool on) {
  gTcbLeftFromRight = on;
  // Every engine's TCB tangents follow the rule: copies of all keys are stale.
  CurveMarkRulesChanged();
}

// Chord slope from key a to key b: values 1 and 4 spaced 1.5 s apart give 2.
float AnimCurveCore::SlopeBetween(int32_t a, int32_t b) const {
  float dv = Value(b) - Value(a);
  return dv / float(CurveSecondsBetween(Ticks(b), Ticks(a)));
}

// At the first and last key both outputs are the single adjacent chord slope. With fewer than two
// keys, or an index out of range, both are 0.
void AnimCurveCore::KeyNeighbourSlopes(int32_t a, float& left, float& right) const {
  int32_t n = mKeyCount;
  if (n < 2 || a < 0 || a >= n) {
    left = right = 0.0f;
    return;
  }
  if (a == 0) {
    right = left = SlopeBetween(0, 1);
  } else if (a == n - 1) {
    left = right = SlopeBetween(n - 2, n - 1);
  } else {
    left = SlopeBetween(a - 1, a);
    right = SlopeBetween(a, a + 1);
  }
}

float AnimCurveCore::KeyLeftDerivativeFromAuto(int32_t a, float autoValue) const {
  if (mKeyCount == 0) return 0.0f;
  float l, r;
  KeyNeighbourSlopes(a, l, r);
  return TangentAutoToLeftDerivative(autoValue, l, r);
}

float AnimCurveCore::KeyRightDerivativeFromAuto(int32_t a, float autoValue) const {
  if (mKeyCount == 0) return 0.0f;
  float l, r;
  KeyNeighbourSlopes(a, l, r);
  return TangentAutoToRightDerivative(autoValue, l, r);
}

float AnimCurveCore::KeyLeftAutoFromDerivative(int32_t a, float derivative) const {
  if (mKeyCount == 0) return 0.0f;
  float l, r;
  KeyNeighbourSlopes(a, l, r);
  return TangentLeftDerivativeToAuto(derivative, l, r);
}

float AnimCurveCore::KeyRightAutoFromDerivative(int32_t a, float derivative) const {
  if (mKeyCount == 0) return 0.0f;
  float l, r;
  KeyNeighbourSlopes(a, l, r);
  return TangentRightDerivativeToAuto(derivative, l, r);
}

// Only automatic keys with the clamp bit can be flat. A side is flat when the neighbour on that
// side differs in value by at most 1e-4, and the left side also needs a cubic predecessor. An
// unbroken key spreads flatness to both sides.
void AnimCurveCore::GetClampFlatness(int32_t a, bool& leftFlat, bool& rightFlat) const {
  leftFlat = rightFlat = false;
  uint32_t f = Flags(a);
  if (!(f & kTangentAuto) || !(f & kClamp)) return;
  bool broken = (f & kTangentBreak) != 0;
  bool prevCubic = a > 0 && IsCubic(Flags(a - 1));
  if (prevCubic && std::fabs(Value(a) - Value(a - 1)) <= 1e-4f) {
    leftFlat = true;
    if (!broken) {
      rightFlat = true;
      return;
    }
  }
  if (a < mKeyCount - 1 && std::fabs(Value(a) - Value(a + 1)) <= 1e-4f) {
    rightFlat = true;
    if (!broken && prevCubic) leftFlat = true;
  }
}

float AnimCurveCore::KeyClampProgressiveDerivative(int32_t a) const {
  if (a <= 0 || a >= mKeyCount - 1) return 0.0f;
  // m is the chord across both neighbours, and p and n are three times the one-sided chords.
  // Values 0, 1, 3 at 0, 1, 2 s give m 1.5, p 3 and n 6, so the result is 1.5, the smallest. Mixed
  // signs give 0.
  float m = (Value(a + 1) - Value(a - 1)) / float(CurveSecondsBetween(Ticks(a + 1), Ticks(a - 1)));
  float p = 3.0f * (Value(a) - Value(a - 1)) / float(CurveSecondsBetween(Ticks(a), Ticks(a - 1)));
  float n = 3.0f * (Value(a + 1) - Value(a)) / float(CurveSecondsBetween(Ticks(a + 1), Ticks(a)));
  bool negM = m < 0.0f, negP = p < 0.0f, negN = n < 0.0f;
  if (negM != negP || negM != negN) return 0.0f;
  if (!negM) return std::fmin(m, std::fmin(n, p));
  return std::fmax(m, std::fmax(n, p));
}

// Incoming TCB tangent: 0.5(1 - t)[(1 - c)(1 + b)sp + (1 + b)(1 + c)... with the c sign swapped
// for the outgoing side]. For example, t = c = b = 0 with sp 2 and sn 4 gives 3. At the last key
// there is one chord, not halved.
float AnimCurveCore::TcbIncoming(int32_t a, float t, float c, float b) const {
  float sp = SlopeBetween(a - 1, a);
  if (a >= mKeyCount - 1) {
    float term = float((1.0 - c) * (1.0 + b) * sp);
    return float(double(term) * (1.0 - t));
  }
  float sn = SlopeBetween(a, a + 1);
  float t1 = float((1.0 - c) * (1.0 + b) * sp);
  float t2 = float((1.0 - b) * (1.0 + c) * sn);
  return float(double(t1 + t2) * (1.0 - t) * 0.5);
}

// Outgoing TCB tangent, mirroring TcbIncoming with the signs of c swapped. At the first key only
// the outgoing chord is used, not halved.
float AnimCurveCore::TcbOutgoing(int32_t a, float t, float c, float b) const {
  float sn = SlopeBetween(a, a + 1);
  if (a <= 0) {
    float term = float((1.0 - b) * (1.0 - c) * sn);
    return float(double(term) * (1.0 - t));
  }
  float sp = SlopeBetween(a - 1, a);
  float t1 = float((1.0 + b) * (1.0 + c) * sp);
  float t2 = float((1.0 - b) * (1.0 - c) * sn);
  return float(double(t1 + t2) * (1.0 - t) * 0.5);
}

float AnimCurveCore::AutoRuleLeft(int32_t a, float autoValue, uint32_t bits) const {
  // Progressive clamping takes priority. A time-independent auto value near 0 uses the chord
  // across both neighbours, or the incoming chord at the last key.
  if ((bits & kClampProgressive) == kClampProgressive) return KeyClampProgressiveDerivative(a);
  if ((bits & kTimeIndependent) && std::fabs(autoValue) < 0.01f) {
    return a >= mKeyCount - 1 ? SlopeBetween(a - 1, a) : SlopeBetween(a - 1, a + 1);
  }
  float l, r;
  KeyNeighbourSlopes(a, l, r);
  return TangentAutoToLeftDerivative(autoValue, l, r);
}

// The left side of key a is decided by key a-1's interpolation first, then by key a's own mode.
// Key 0 reports its right derivative when a second key exists.
float AnimCurveCore::KeyGetLeftDerivative(int32_t a) const {
  int32_t n = mKeyCount;
  if (a <= 0) return (a == 0 && n >= 2) ? KeyGetRightDerivative(0) : 0.0f;
  if (a >= n) return 0.0f;
  const CurveKeyAttributes& p = Attr(a - 1);
  const CurveKeyAttributes& k = Attr(a);
  switch (Interp(p.flags)) {
    case kConstant:
      return 0.0f;
    case kLinear:
      return SlopeBetween(a - 1, a);
    case kCubic:
      break;
    default:
      return 0.0f;
  }
  switch (Interp(k.flags)) {
    case kCubic: {
      if (IsAuto(k.flags)) {
        bool leftFlat, rightFlat;
        GetClampFlatness(a, leftFlat, rightFlat);
        if (leftFlat) return 0.0f;
        float autoValue;
        if (IsTcb(p.flags)) {
          // After a TCB predecessor, whose data words hold TCB parameters, the auto value comes
          // from the key's own data0 negated, or 100 for a broken key; the last key uses 0.
          autoValue = (k.flags & kTangentBreak) ? 100.0f : (a < n - 1 ? -k.data0 : 0.0f);
        } else {
          autoValue = p.data1;
        }
        return AutoRuleLeft(a, autoValue, k.flags);
      }
      if (IsTcb(k.flags)) {
        // At the last key the right derivative is the left one: no loop through it there.
        if (gTcbLeftFromRight && a < n - 1) return KeyGetRightDerivative(a);
        return TcbIncoming(a, k.data0, k.data1, k.Bias());
      }
      if (Mode(k.flags) == kModeUser) {
        // A user key after a TCB predecessor keeps its left slope in its own data0, because the
        // predecessor's data1 holds continuity.
        if (IsTcb(p.flags)) return a < n - 1 ? k.data0 : 0.0f;
        return p.data1;
      }
      if (Mode(k.flags) == kModeUserBroken) {
        if (IsTcb(p.flags)) return TcbIncoming(a, p.data0, p.data1, p.Bias());
        return p.data1;
      }
      return 0.0f;
    }
    // A non-cubic key after a cubic predecessor takes its left side entirely from that
    // predecessor's mode and next-left word.
    case kLinear:
      if (IsAuto(p.flags)) return AutoRuleLeft(a, p.data1, p.flags);
      if (IsTcb(p.flags)) return a < n - 1 ? KeyGetRightDerivative(a) : 0.0f;
      if (IsUser(p.flags)) return p.data1;
      return 0.0f;
    case kConstant:
      if (IsAuto(p.flags)) return AutoRuleLeft(a, p.data1, p.flags);
      if (IsTcb(p.flags)) return 0.0f;
      if (IsUser(p.flags)) return p.data1;
      return 0.0f;
    default:
      return 0.0f;
  }
}

float AnimCurveCore::KeyGetRightDerivative(int32_t a) const {
  int32_t n = mKeyCount;
  if (a < 0 || a >= n) return 0.0f;
  // The last key has no right segment, so it reports its left derivative, or 0 when it is alone.
  if (a == n - 1) return n >= 2 ? KeyGetLeftDerivative(a) : 0.0f;
  const CurveKeyAttributes& k = Attr(a);
  // A linear key's right side is always the chord to the next key.
  if (Interp(k.flags) == kLinear) return SlopeBetween(a, a + 1);
  if (!IsCubic(k.flags)) return 0.0f;
  if (IsAuto(k.flags)) {
    bool leftFlat, rightFlat;
    GetClampFlatness(a, leftFlat, rightFlat);
    if (rightFlat) return 0.0f;
    float autoValue = k.data0;
    if ((k.flags & kClampProgressive) == kClampProgressive) {
      return KeyClampProgressiveDerivative(a);
    }
    if ((k.flags & kTimeIndependent) && std::fabs(autoValue) < 0.01f) {
      return SlopeBetween(a > 0 ? a - 1 : a, a + 1);
    }
    float l, r;
    KeyNeighbourSlopes(a, l, r);
    return TangentAutoToRightDerivative(autoValue, l, r);
  }
  if (IsTcb(k.flags)) return TcbOutgoing(a, k.data0, k.data1, k.Bias());
  if (IsUser(k.flags)) return k.data0;
  return 0.0f;
}

// Key 0 reports its stored data0 only if it is cubic automatic. Constant and linear predecessors
// give 0 and 100. Any other case converts the left derivative back into an auto value.
float AnimCurveCore::KeyGetLeftAuto(int32_t a, bool applyClamp) const {
  if (a < 0 || a >= mKeyCount) return 0.0f;
  const CurveKeyAttributes& k = Attr(a);
  if (a == 0) return IsCubicAuto(k.flags) ? k.data0 : 0.0f;
  const CurveKeyAttributes& p = Attr(a - 1);
  if (Interp(p.flags) == kConstant) return 0.0f;
  if (Interp(p.flags) == kLinear) return 100.0f;
  if (IsCubicAuto(k.flags)) {
    bool leftFlat = false, rightFlat = false;
    if (applyClamp) GetClampFlatness(a, leftFlat, rightFlat);
    if (!leftFlat) {
      if (IsCubicTcb(p.flags)) return (k.flags & kTangentBreak) ? 100.0f : -k.data0;
      return p.data1;
    }
  }
  return KeyLeftAutoFromDerivative(a, KeyGetLeftDerivative(a));
}

float AnimCurveCore::KeyGetRightAuto(int32_t a, bool applyClamp) const {
  if (a < 0 || a >= mKeyCount) return 0.0f;
  const CurveKeyAttributes& k = Attr(a);
  if (IsCubicAuto(k.flags)) {
    bool leftFlat = false, rightFlat = false;
    if (applyClamp) GetClampFlatness(a, leftFlat, rightFlat);
    // A clamped flat side reports the auto value that matches its zero derivative, not the stored
    // data0.
    if (!rightFlat) return k.data0;
    return KeyRightAutoFromDerivative(a, KeyGetRightDerivative(a));
  }
  if (a == mKeyCount - 1) return 0.0f;
  return KeyRightAutoFromDerivative(a, KeyGetRightDerivative(a));
}

// ---- Raw writers -----------------------------------------------------------------------

void AnimCurveCore::SetAttrWord(int32_t a, int32_t column, float x) {
  // Columns 0 and 1 are the float slopes. Columns 2 and 3 are the right and next-left weights
  // packed in data2, and columns 4 and 5 the velocities packed in data3; the other half of the
  // packed word is kept.
  CurveKeyAttributes& r = PrivateAttr(a);
  switch (column) {
    case 0: r.data0 = x; break;
    case 1: r.data1 = x; break;
    case 2: r.data2 = CurveKeyAttributes::Pack(CurveWeightToStored(x), r.NextLeftWeight()); break;
    case 3: r.data2 = CurveKeyAttributes::Pack(r.RightWeight(), CurveWeightToStored(x)); break;
    case 4: r.data3 = CurveKeyAttributes::Pack(ZnxAnimCurveKeyRecord::VelocityToFixed(x), r.NextLeftVelocity()); break;
    case 5: r.data3 = CurveKeyAttributes::Pack(r.RightVelocity(), ZnxAnimCurveKeyRecord::VelocityToFixed(x)); break;
  }
}

void AnimCurveCore::KeySetDataColumn(int32_t a, int32_t column, float x) {
  if (a < 0 || a >= mKeyCount || column < 0 || column > 5) return;
  const CurveKeyAttributes& r = Attr(a);
  float current = 0.0f;
  switch (column) {
    case 0: current = r.data0; break;
    case 1: current = r.data1; break;
    case 2: current = CurveStoredToFloat(r.RightWeight()); break;
    case 3: current = CurveStoredToFloat(r.NextLeftWeight()); break;
    case 4: current = CurveStoredToFloat(r.RightVelocity()); break;
    case 5: current = CurveStoredToFloat(r.NextLeftVelocity()); break;
  }
  // An unchanged value skips the write, the cache clear and the notification.
  if (current == x) return;
  SetAttrWord(a, column, x);
  ClearCache();
  NotifyChange(CurveChange::kAttributes, a);
}

void AnimCurveCore::KeySetDataFloat(int32_t a, int32_t column, float x) {
  if (a < 0 || a >= mKeyCount || column < 0 || column > 2) return;
  const CurveKeyAttributes& r = Attr(a);
  // Column 2 here is the TCB bias, kept as a float word in data2 in place of the packed weights.
  float current = column == 0 ? r.data0 : column == 1 ? r.data1 : r.Bias();
  if (current == x) return;
  CurveKeyAttributes& w = PrivateAttr(a);
  if (column == 0) w.data0 = x;
  else if (column == 1) w.data1 = x;
  else w.data2 = CurveKeyAttributes::FloatAsWord(x);
  ClearCache();
  NotifyChange(CurveChange::kAttributes, a);
}

void AnimCurveCore::SetFlagsUnder(int32_t a, uint32_t bits, uint32_t mask, uint32_t notifyFlags) {
  if (a < 0 || a >= mKeyCount) return;
  uint32_t cur = Flags(a);
  // Only the bits under the mask change. Example: cur 0b1010, bits 0b0101, mask 0b0011 gives
  // 0b1001.
  uint32_t wanted = (cur & ~mask) | (bits & mask);
  if (wanted == cur) return;
  PrivateAttr(a).flags = wanted;
  ClearCache();
  NotifyChange(notifyFlags, a);
}

void AnimCurveCore::KeySetTangentMode(int32_t a, uint32_t mode, bool keepExact) {
  if (a < 0 || a >= mKeyCount) return;
  uint32_t field = mode & kTangentFieldMask;
  // Unless keepExact is set, switching a cubic key to automatic also sets the time-independent
  // bit.
  if (!keepExact && IsCubic(Flags(a)) && (field & kTangentAuto)) field |= kTimeIndependent;
  SetFlagsUnder(a, field, kTangentFieldMask, CurveChange::kAttributes);
}

void AnimCurveCore::KeySetWeightedFlags(int32_t a, uint32_t bits, uint32_t mask) {
  SetFlagsUnder(a, bits, mask & kWeightedMask, CurveChange::kAttributes);
}

void AnimCurveCore::KeySetVelocityFlags(int32_t a, uint32_t bits, uint32_t mask) {
  SetFlagsUnder(a, bits, mask & kVelocityMask, CurveChange::kAttributes);
}

void AnimCurveCore::KeySetShowFlags(int32_t a, uint32_t bits) {
  SetFlagsUnder(a, bits, kShowMask, CurveChange::kSelection);
}

bool AnimCurveCore::KeySetFull(int32_t a, ZnxTime time, float value, uint32_t interpolation,
                               uint32_t tangentMode, float data0, float data1,
                               uint32_t weightedBits, float rightWeight, float nextLeftWeight,
                               float rightVelocity, float nextLeftVelocity) {
  // Fails when the index is out of range or the new time does not fit between the neighbours, as
  // TimeFitsAt judges. Build writes the given fields onto a copy of the current attributes.
  if (a < 0 || a >= mKeyCount || !TimeFitsAt(a, CurveTicks(time))) return false;
  BeginKeyModify();
  CurveKeyAttributes values = Attr(a);
  values.Build(interpolation, tangentMode, data0, data1, weightedBits, rightWeight,
               nextLeftWeight, rightVelocity, nextLeftVelocity);
  Key(a).ticks = CurveTicks(time);
  Key(a).value = value;
  KeySetAttributes(a, values);
  NotifyChange(CurveChange::kTime | CurveChange::kValue, a);
  EndKeyModify();
  return true;
}

bool AnimCurveCore::KeySetTCB(int32_t a, ZnxTime time, float value, float tension,
                              float continuity, float bias) {
  if (a < 0 || a >= mKeyCount || !TimeFitsAt(a, CurveTicks(time))) return false;
  BeginKeyModify();
  // A fresh record: the TCB flags alone, with data3 cleared.
  CurveKeyAttributes values;
  values.flags = kCubic | kModeTcb;
  values.data0 = tension;
  values.data1 = continuity;
  values.data2 = CurveKeyAttributes::FloatAsWord(bias);
  values.data3 = 0;
  Key(a).ticks = CurveTicks(time);
  Key(a).value = value;
  KeySetAttributes(a, values);
  NotifyChange(CurveChange::kTime | CurveChange::kValue, a);
  EndKeyModify();
  return true;
}

// Each affected key's right and next-left derivatives are captured, the key is reset to the new
// interpolation, and the derivatives are written back as far as the new mode can hold them. Going
// from another interpolation to cubic also restores default weights and clears the weight and
// velocity bits.
void AnimCurveCore::KeySetInterpolationAll(bool selectedOnly, uint32_t interpolation) {
  interpolation &= kInterpolationMask;
  BeginKeyModify();
  // The loop runs from the last key down, so key a+1 already has its final flags when its left
  // derivative is written back.
  for (int32_t a = mKeyCount - 1; a >= 0; --a) {
    uint32_t f = Flags(a);
    if (selectedOnly && !(f & kSelected)) continue;
    if (Interp(f) == interpolation) continue;
    float right = KeyGetRightDerivative(a);
    float nextLeft = a + 1 < mKeyCount ? KeyGetLeftDerivative(a + 1) : 0.0f;
    CurveKeyAttributes& r = PrivateAttr(a);
    r.data0 = r.data1 = 0.0f;
    if (Interp(r.flags) != kCubic && interpolation == kCubic) {
      r.data2 = CurveKeyAttributes::Pack(kCurveDefaultWeight, kCurveDefaultWeight);
      r.data3 = 0;
      r.flags &= ~(kWeightedMask | kVelocityMask);
    }
    r.flags = ((r.flags & ~kInterpolationMask) | interpolation) & ~kShowMask;
    ClearCache();
    NotifyChange(CurveChange::kAttributes, a);
    // The following key's show flags are cleared together with this key's own.
    if (a + 1 < mKeyCount) KeySetShowFlags(a + 1, 0);
    KeySetRightDerivative(a, right);
    if (a + 1 < mKeyCount) KeySetLeftDerivative(a + 1, nextLeft);
  }
  EndKeyModify();
}

// Same capture, reset and rewrite as KeySetInterpolationAll, but for the tangent mode. Keys
// already in the requested mode are skipped, and cubic automatic keys gain the time-independent
// bit.
void AnimCurveCore::KeySetTangentModeAll(bool selectedOnly, uint32_t tangentMode) {
  BeginKeyModify();
  for (int32_t a = mKeyCount - 1; a >= 0; --a) {
    uint32_t f = Flags(a);
    if (selectedOnly && !(f & kSelected)) continue;
    if (Mode(f) == (tangentMode & kTangentModeMask)) continue;
    float right = KeyGetRightDerivative(a);
    float nextLeft = a + 1 < mKeyCount ? KeyGetLeftDerivative(a + 1) : 0.0f;
    CurveKeyAttributes& r = PrivateAttr(a);
    r.data0 = r.data1 = 0.0f;
    uint32_t field = tangentMode & kTangentFieldMask;
    if (IsCubic(r.flags) && (field & kTangentAuto)) field |= kTimeIndependent;
    r.flags = ((r.flags & ~kTangentFieldMask) | field) & ~kShowMask;
    ClearCache();
    NotifyChange(CurveChange::kAttributes, a);
    if (a + 1 < mKeyCount) KeySetShowFlags(a + 1, 0);
    KeySetRightDerivative(a, right);
    if (a + 1 < mKeyCount) KeySetLeftDerivative(a + 1, nextLeft);
  }
  EndKeyModify();
}

// ---- Derivatives and automatic values --------------------------------------------------

void AnimCurveCore::KeySetLeftDerivative(int32_t a, float d) {
  int32_t n = mKeyCount;
  if (a < 1 || a >= n) return;
  BeginKeyModify();
  uint32_t p = Flags(a - 1), k = Flags(a);
  if (Interp(p) == kConstant || Interp(p) == kLinear) {
    KeySetDataColumn(a - 1, 1, d);
  } else if (IsCubicAuto(p)) {
    bool raw = a == n || (IsCubic(k) && (k & kTangentUser));
    KeySetDataColumn(a - 1, 1, raw ? d : KeyLeftAutoFromDerivative(a, d));
  } else if (IsCubicUser(p)) {
    bool raw = a == n || !IsCubic(k) || (k & kTangentUser);
    KeySetDataColumn(a - 1, 1, raw ? d : KeyLeftAutoFromDerivative(a, d));
  }
  ClearCache();
  if (IsCubic(k) && Mode(k) == kModeUser) KeySetRightDerivative(a, d);
  EndKeyModify();
}

// Mirror of KeySetLeftDerivative for auto values: an auto value is converted to a derivative where
// the stored word is read as one.
void AnimCurveCore::KeySetLeftAuto(int32_t a, float value) {
  int32_t n = mKeyCount;
  if (a < 1 || a >= n) return;
  BeginKeyModify();
  uint32_t p = Flags(a - 1), k = Flags(a);
  if (Interp(p) == kConstant || Interp(p) == kLinear) {
    KeySetDataColumn(a - 1, 1, value);
  } else if (IsCubicAuto(p)) {
    bool raw = a == n || !IsCubic(k) || IsAuto(k);
    KeySetDataColumn(a - 1, 1, raw ? value : KeyLeftDerivativeFromAuto(a, value));
  } else if (IsCubicUser(p)) {
    bool raw = a == n || IsCubicAuto(k);
    KeySetDataColumn(a - 1, 1, raw ? value : KeyLeftDerivativeFromAuto(a, value));
  }
  ClearCache();
  if (IsCubic(k) && Mode(k) == kModeUser) KeySetRightAuto(a, value);
  EndKeyModify();
}

void AnimCurveCore::KeySetRightDerivative(int32_t a, float d) {
  // The last key and non-cubic keys have no stored right slope; automatic keys store the auto
  // value that gives d.
  if (a < 0 || a >= mKeyCount - 1) return;
  uint32_t k = Flags(a);
  if (!IsCubic(k)) return;
  if (IsAuto(k)) KeySetDataColumn(a, 0, KeyRightAutoFromDerivative(a, d));
  else if (IsUser(k)) KeySetDataColumn(a, 0, d);
  ClearCache();
}

void AnimCurveCore::KeySetRightAuto(int32_t a, float value) {
  if (a < 0 || a >= mKeyCount) return;
  uint32_t k = Flags(a);
  // At the last key only an automatic key keeps an auto value in data0.
  if (a == mKeyCount - 1) {
    if (IsCubicAuto(k)) KeySetDataColumn(a, 0, value);
    return;
  }
  if (!IsCubic(k)) return;
  if (IsAuto(k)) KeySetDataColumn(a, 0, value);
  else if (IsUser(k)) KeySetDataColumn(a, 0, KeyRightDerivativeFromAuto(a, value));
  ClearCache();
}

ZnxAnimCurveTangentInfo AnimCurveCore::KeyGetLeftTangentInfo(int32_t a) const {
  ZnxAnimCurveTangentInfo info;
  if (a < 0 || a >= mKeyCount) return info;
  info.mDerivative = KeyGetLeftDerivative(a);
  if (a >= 1) {
    const CurveKeyAttributes& p = Attr(a - 1);
    if (p.flags & kWeightedNextLeft) {
      info.mWeighted = true;
      info.mWeight = CurveStoredToFloat(p.NextLeftWeight());
    }
    if (p.flags & kVelocityNextLeft) {
      info.mHasVelocity = true;
      info.mVelocity = CurveStoredToFloat(p.NextLeftVelocity());
    }
  }
  // The auto value is read without clamping.
  info.mAuto = KeyGetLeftAuto(a, false);
  return info;
}

ZnxAnimCurveTangentInfo AnimCurveCore::KeyGetRightTangentInfo(int32_t a) const {
  ZnxAnimCurveTangentInfo info;
  if (a < 0 || a >= mKeyCount) return info;
  info.mDerivative = KeyGetRightDerivative(a);
  info.mWeight = KeyGetRightWeight(a);
  info.mWeighted = KeyIsRightTangentWeighted(a);
  info.mHasVelocity = KeyIsRightTangentVelocity(a);
  info.mVelocity = info.mHasVelocity ? KeyGetRightVelocity(a) : 0.0f;
  const CurveKeyAttributes& k = Attr(a);
  if (IsCubicAuto(k.flags)) info.mAuto = k.data0;
  else if (a < mKeyCount - 1) info.mAuto = KeyRightAutoFromDerivative(a, info.mDerivative);
  return info;
}

void AnimCurveCore::KeySetLeftTangentInfo(int32_t a, const ZnxAnimCurveTangentInfo& info,
                                          bool force) {
  // TCB keys and key 0 are skipped. The weights and velocities are written first, then the slope.
  // Unforced, a side governed by an automatic key takes info.mAuto instead of the derivative.
  if (a <= 0 || a >= mKeyCount || (Flags(a) & kTangentTcb)) return;
  BeginKeyModify();
  KeySetLeftWeight(a, info.mWeight, false);
  KeySetLeftTangentWeighted(a, info.mWeighted);
  KeySetLeftVelocity(a, info.mVelocity);
  KeySetLeftTangentVelocityMode(a, info.mHasVelocity);
  if (!force) {
    uint32_t k = Flags(a), p = Flags(a - 1);
    bool useAuto = (IsCubic(k) && (k & kTangentAuto)) ||
                   (!IsCubic(k) && IsCubic(p) && (p & kTangentAuto));
    if (useAuto) KeySetLeftAuto(a, info.mAuto);
    else KeySetLeftDerivative(a, info.mDerivative);
  } else {
    KeySetLeftDerivative(a, info.mDerivative);
  }
  EndKeyModify();
}

void AnimCurveCore::KeySetRightTangentInfo(int32_t a, const ZnxAnimCurveTangentInfo& info,
                                           bool force) {
  if (a < 0 || a >= mKeyCount || (Flags(a) & kTangentTcb)) return;
  BeginKeyModify();
  uint32_t k = Flags(a);
  // The weight is written with the weighted bit set; KeySetRightTangentWeighted then sets the bit
  // to info.mWeighted. At the last key, only an automatic key keeps an auto value.
  if (a < mKeyCount - 1) {
    if (IsCubic(k)) {
      KeySetWeightedFlags(a, kWeightedRight, kWeightedRight);
      KeySetDataColumn(a, 2, info.mWeight);
    }
    KeySetRightTangentWeighted(a, info.mWeighted);
    KeySetRightVelocity(a, info.mVelocity);
    KeySetRightTangentVelocityMode(a, info.mHasVelocity);
    if (force || !IsCubic(k) || !(k & kTangentAuto)) KeySetRightDerivative(a, info.mDerivative);
    else KeySetRightAuto(a, info.mAuto);
  } else if (IsCubic(k) && (k & kTangentAuto)) {
    KeySetDataColumn(a, 0, info.mAuto);
  }
  EndKeyModify();
}

// ---- Weights and velocities ------------------------------------------------------------

bool AnimCurveCore::KeyIsLeftTangentWeighted(int32_t a) const {
  return a > 0 && a < mKeyCount && (Flags(a - 1) & kWeightedNextLeft);
}

bool AnimCurveCore::KeyIsRightTangentWeighted(int32_t a) const {
  if (a < 0 || a >= mKeyCount - 1) return false;
  uint32_t k = Flags(a);
  return IsCubic(k) && (k & 0xD00) && (k & kWeightedRight);
}

void AnimCurveCore::KeySetLeftTangentWeighted(int32_t a, bool on) {
  if (a < 1 || a >= mKeyCount || !IsCubic(Flags(a - 1))) return;
  KeySetWeightedFlags(a - 1, on ? kWeightedNextLeft : 0, kWeightedNextLeft);
}

void AnimCurveCore::KeySetRightTangentWeighted(int32_t a, bool on) {
  if (a < 0 || a >= mKeyCount - 1 || !IsCubic(Flags(a))) return;
  KeySetWeightedFlags(a, on ? kWeightedRight : 0, kWeightedRight);
}

float AnimCurveCore::KeyGetLeftWeight(int32_t a) const {
  // An unweighted side reports the default 1/3.
  if (KeyIsLeftTangentWeighted(a)) return CurveStoredToFloat(Attr(a - 1).NextLeftWeight());
  return 1.0f / 3.0f;
}

float AnimCurveCore::KeyGetRightWeight(int32_t a) const {
  if (KeyIsRightTangentWeighted(a)) return CurveStoredToFloat(Attr(a).RightWeight());
  return 1.0f / 3.0f;
}

// Writes a weight onto key k's right side (data 0 and the right weight) or next-left side
// (data 1 and the next-left weight). With the adjustment, a small weight's slope is scaled so
// that slope times weight survives the coarse 1/9999 storage.
void AnimCurveCore::SetSideWeight(int32_t k, bool right, float w, bool adjustSlope) {
  BeginKeyModify();
  uint32_t bit = right ? kWeightedRight : kWeightedNextLeft;
  KeySetWeightedFlags(k, bit, bit);
  if (!adjustSlope) {
    KeySetDataColumn(k, right ? 2 : 3, w);
  } else {
    CurveKeyAttributes& r = PrivateAttr(k);
    if (w > kCurveMaxWeight) w = kCurveMaxWeight;
    // The weight is capped at kCurveMaxWeight and quantised, with at least one step. Below about
    // 0.01, the slope is multiplied by the rounding ratio: w times the unit equal to 2.5 stores q
    // = 2 and scales the slope by 1.25, so slope times weight is kept.
    int32_t q = int32_t(w * kCurveWeightUnit);
    if (q < 1) q = 1;
    float& slope = right ? r.data0 : r.data1;
    if (w < 0.010001f) slope = slope * (w * kCurveWeightUnit) / float(q);
    r.data2 = right ? CurveKeyAttributes::Pack(int16_t(q), r.NextLeftWeight())
                    : CurveKeyAttributes::Pack(r.RightWeight(), int16_t(q));
    ClearCache();
    NotifyChange(CurveChange::kAttributes, k);
  }
  EndKeyModify();
}

void AnimCurveCore::KeySetLeftWeight(int32_t a, float w, bool adjustSlope) {
  if (a < 1 || a >= mKeyCount) return;
  uint32_t p = Flags(a - 1);
  // TCB keys and non-cubic predecessors keep no left weight.
  if (!IsCubic(p) || Mode(p) == kModeTcb) return;
  SetSideWeight(a - 1, false, w, adjustSlope);
}

void AnimCurveCore::KeySetRightWeight(int32_t a, float w, bool adjustSlope) {
  if (a < 0 || a >= mKeyCount - 1 || !IsCubic(Flags(a))) return;
  SetSideWeight(a, true, w, adjustSlope);
}

bool AnimCurveCore::KeyIsLeftTangentVelocity(int32_t a) const {
  return a > 0 && a < mKeyCount && (Flags(a - 1) & kVelocityNextLeft);
}

bool AnimCurveCore::KeyIsRightTangentVelocity(int32_t a) const {
  if (a < 0 || a >= mKeyCount - 1) return false;
  uint32_t k = Flags(a);
  return IsCubic(k) && (k & 0xD00) && (k & kVelocityRight);
}

void AnimCurveCore::KeySetLeftTangentVelocityMode(int32_t a, bool on) {
  if (a < 1 || a >= mKeyCount || !IsCubic(Flags(a - 1))) return;
  KeySetVelocityFlags(a - 1, on ? kVelocityNextLeft : 0, kVelocityNextLeft);
}

void AnimCurveCore::KeySetRightTangentVelocityMode(int32_t a, bool on) {
  if (a < 0 || a >= mKeyCount - 1 || !IsCubic(Flags(a))) return;
  KeySetVelocityFlags(a, on ? kVelocityRight : 0, kVelocityRight);
}

float AnimCurveCore::KeyGetLeftVelocity(int32_t a) const {
  if (KeyIsLeftTangentVelocity(a)) return CurveStoredToFloat(Attr(a - 1).NextLeftVelocity());
  return 0.0f;
}

float AnimCurveCore::KeyGetRightVelocity(int32_t a) const {
  if (KeyIsRightTangentVelocity(a)) return CurveStoredToFloat(Attr(a).RightVelocity());
  return 0.0f;
}

void AnimCurveCore::KeySetLeftVelocity(int32_t a, float v) {
  if (a < 1 || a >= mKeyCount) return;
  uint32_t p = Flags(a - 1);
  // TCB and non-cubic predecessors keep no left velocity, so the call does nothing for them.
  if (!IsCubic(p) || Mode(p) == kModeTcb) return;
  BeginKeyModify();
  KeySetVelocityFlags(a - 1, kVelocityNextLeft, kVelocityNextLeft);
  KeySetDataColumn(a - 1, 5, v);
  EndKeyModify();
}

void AnimCurveCore::KeySetRightVelocity(int32_t a, float v) {
  if (a < 0 || a >= mKeyCount - 1 || !IsCubic(Flags(a))) return;
  BeginKeyModify();
  KeySetVelocityFlags(a, kVelocityRight, kVelocityRight);
  KeySetDataColumn(a, 4, v);
  EndKeyModify();
}

// ---- Scaling, increments and Bezier handles -------------------------------------------

void AnimCurveCore::KeyScaleTangent(int32_t a, float f) {
  if (a < 0 || a >= mKeyCount || f == 1.0f) return;
  uint32_t k = Flags(a);
  // Only the stored user slopes are scaled. data0 is scaled for a user key, and data1 when this
  // key or the next is user; automatic data is not scaled.
  if (!IsCubic(k) || !(IsAuto(k) || IsUser(k))) return;
  bool nextUser = a + 1 < mKeyCount && IsUser(Flags(a + 1));
  bool changeData1 = IsUser(k) || nextUser;
  if (!IsUser(k) && !changeData1) return;
  CurveKeyAttributes& r = PrivateAttr(a);
  if (IsUser(k)) r.data0 *= f;
  if (changeData1) r.data1 *= f;
  ClearCache();
  NotifyChange(CurveChange::kAttributes, a);
}

void AnimCurveCore::KeyScaleTangentAll(bool selectedOnly, float f) {
  BeginKeyModify();
  if (!selectedOnly) {
    // When all keys are scaled, the default value is scaled too, with its own notification.
    mDefaultValue *= f;
    NotifyChange(CurveChange::kDefaultValue, -1);
  }
  for (int32_t a = 0; a < mKeyCount; ++a) {
    if (selectedOnly && !(Flags(a) & kSelected)) continue;
    KeyScaleTangent(a, f);
  }
  EndKeyModify();
}

void AnimCurveCore::KeyScaleDerivatives(int32_t a, float f) {
  // Only keys with the user or break bit qualify. Both derivatives are read before either write,
  // so the second does not see the first.
  if (a < 0 || a >= mKeyCount || !(Flags(a) & (kTangentUser | kTangentBreak))) return;
  BeginKeyModify();
  float right = KeyGetRightDerivative(a);
  float left = KeyGetLeftDerivative(a);
  KeySetRightDerivative(a, f * right);
  KeySetLeftDerivative(a, f * left);
  EndKeyModify();
}

void AnimCurveCore::KeyIncLeftDerivative(int32_t a, float x) {
  // Both increments act only on cubic user sides, adding to the stored slope word directly.
  if (a < 1 || a >= mKeyCount || !IsCubicUser(Flags(a - 1))) return;
  KeySetDataColumn(a - 1, 1, Attr(a - 1).data1 + x);
}

void AnimCurveCore::KeyIncRightDerivative(int32_t a, float x) {
  if (a < 0 || a >= mKeyCount - 1 || !IsCubicUser(Flags(a))) return;
  KeySetDataColumn(a, 0, Attr(a).data0 + x);
}

float AnimCurveCore::KeyGetRightBezierTangent(int32_t a) const {
  if (mKeyCount == 0 || a < 0 || a >= mKeyCount) return 0.0f;
  // With no segment to the right, the handle is the key's own value.
  if (mKeyCount == 1 || a == mKeyCount - 1) return Value(a);
  uint32_t k = Flags(a);
  if (Interp(k) == kConstant) return Value(a);
  if (Interp(k) == kLinear || Interp(k) == kCubic) {
    float d = float(CurveSecondsBetween(Ticks(a + 1), Ticks(a)));
    // The handle is a third of the way along the segment: value 2, derivative 3 and a 1 s gap give
    // 3.
    return Value(a) + KeyGetRightDerivative(a) * d / 3.0f;
  }
  return 0.0f;
}

float AnimCurveCore::KeyGetLeftBezierTangent(int32_t a) const {
  if (mKeyCount == 0 || a < 0 || a >= mKeyCount) return 0.0f;
  if (mKeyCount == 1 || a == 0) return Value(0);
  uint32_t p = Flags(a - 1);
  if (Interp(p) == kConstant) return Value(a);
  if (Interp(p) == kLinear || Interp(p) == kCubic) {
    float d = float(CurveSecondsBetween(Ticks(a), Ticks(a - 1)));
    return Value(a) - KeyGetLeftDerivative(a) * d / 3.0f;
  }
  return 0.0f;
}

void AnimCurveCore::KeySetLeftBezierTangent(int32_t a, float h) {
  if (a < 1 || a >= mKeyCount) return;
  float d = float(CurveSecondsBetween(Ticks(a), Ticks(a - 1)));
  // Inverse of the handle getter: a 1 s gap, value 2 and handle 1 give a left derivative of 3.
  KeySetLeftDerivative(a, (Value(a) - h) * 3.0f / d);
}

void AnimCurveCore::KeySetRightBezierTangent(int32_t a, float h) {
  if (a < 0 || a >= mKeyCount - 1) return;
  float d = float(CurveSecondsBetween(Ticks(a + 1), Ticks(a)));
  KeySetRightDerivative(a, (h - Value(a)) * 3.0f / d);
}

// ---- TCB parameters from derivatives ---------------------------------------------------

void AnimCurveCore::KeyTcbFromDerivatives(float& tension, float& continuity, float& bias,
                                          float left, float right, int32_t a) const {
  const double eps = 2.220446049250313e-16;
  double lk = left, rk = right, d, e;
  if (a <= 0 || mKeyCount < 2) {
    rk *= 0.5;
    lk = 0.0;
    d = 0.0;
  } else {
    d = SlopeBetween(a - 1, a);
  }
  if (a >= mKeyCount - 1) {
    rk = 0.0;
    lk *= 0.5;
    e = 0.0;
  } else {
    e = SlopeBetween(a, a + 1);
  }
  double t = tension, c, b;
  // With equal chords the system becomes singular. Equal derivatives then give all-zero
  // parameters. Otherwise bias is fixed at 1 and continuity and tension are solved.
  if (std::fabs(e - d) < eps) {
    if (std::fabs(rk - lk) < eps) {
      tension = continuity = bias = 0.0f;
      return;
    }
    c = (lk + rk) / (rk - lk);
    b = 1.0;
    double denom = (e + d) * (1.0 - c);
    t = std::fabs(denom) > eps ? (denom - lk) / denom : 0.0;
  } else {
    // A tension near 1 would divide by nearly zero, so it restarts from 0 before bias and
    // continuity are solved.
    if (std::fabs(1.0 - t) < 0.01) t = 0.0;
    b = ((lk + rk) / (1.0 - t) - (e + d)) / (d - e);
    c = 2.0 * rk / (1.0 - t) - e - d - b * (d - e);
    double denom = d - e + (e + d) * b;
    if (std::fabs(denom) > eps) c /= denom;
  }
  tension = float(t);
  continuity = float(c);
  bias = float(b);
}
