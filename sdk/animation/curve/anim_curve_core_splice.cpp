// Edits of the key-frame curve core that keep or join shapes: inserting a key without
// changing the curve, replacing a time span by another curve's keys, and appending curves.

#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve/curve_tangent_math.h"
#include "sdk/animation/curve/curve_time_math.h"
#include "sdk/animation/curve/curve_weighted_time.h"

using namespace CurveKeyFlag;

namespace {

// Insert modes for KeyInsertAtCache. The two corner modes give the new key a corner, and exact
// mode refuses to land on an existing key and splits a weighted segment.
constexpr uint32_t kInsertSmooth = 0;
constexpr uint32_t kInsertCornerA = 0x100000;
constexpr uint32_t kInsertCornerB = 0x200000;
constexpr uint32_t kInsertExact = 0x400000;

}  // namespace

// Inserts a key on the curve without changing its shape. An empty curve, or a time past the last
// key, goes to KeyAddAuto. A key already at that tick is returned as it is. Otherwise the curve is
// evaluated there, cached, and inserted smoothly.
int32_t AnimCurveCore::KeyInsert(ZnxTime time, int32_t* indexOut) {
  int32_t n = mKeyCount;
  int64_t t = CurveTicks(time);
  if (n == 0 || t > Ticks(n - 1)) return KeyAddAuto(time, indexOut);
  bool exists;
  int32_t i = InsertionIndex(t, nullptr, exists);
  if (exists) {
    if (indexOut) *indexOut = i;
    return i;
  }
  // The new key copies the interpolation and tangent field of the key before it, or of key 0 when
  // it lands before the first key.
  uint32_t f = Flags(i >= 1 ? i - 1 : 0);
  float value = Evaluate(time);
  mCacheTicks = t;
  mCacheValue = value;
  // The tolerance of 0 means only an exact tick match counts as an existing key. The returned
  // value is the insertion index found before the key was added.
  KeyInsertAtCache(indexOut, Interp(f), f & kTangentFieldMask, kInsertSmooth, true, time, 0.0);
  return i;
}

bool AnimCurveCore::KeyInsertAtCache(int32_t* indexOut, uint32_t interpolation,
                                     uint32_t tangentMode, uint32_t insertMode,
                                     bool resetExisting, ZnxTime time, double tolerance) {
  // An infinite time keeps the cache's own tick. Any other time moves the cached tick but keeps
  // the cached value.
  if (CurveTicks(time) != kInfiniteTicks) mCacheTicks = CurveTicks(time);
  // Precondition: a value must already be cached, or nothing is inserted and false is returned.
  if (!HasCache()) return false;
  const int64_t t = mCacheTicks;
  const float value = mCacheValue;
  const ZnxTime at = CurveTimeOf(t);
  interpolation &= kInterpolationMask;
  tangentMode &= kTangentFieldMask;
  const bool corner = insertMode == kInsertCornerA || insertMode == kInsertCornerB;
  const bool tcb = interpolation == kCubic && (tangentMode & kTangentModeMask) == kModeTcb;

  // The new key's attributes.
  CurveKeyAttributes attrs;
  attrs.data2 = CurveKeyAttributes::Pack(kCurveDefaultWeight, kCurveDefaultWeight);
  if (interpolation != kCubic) {
    attrs.flags = interpolation | tangentMode;
  } else if (!tcb) {
    attrs.flags = kCubic | tangentMode;
    // An automatic corner key gets broken tangents and data0 set to 100.
    if ((tangentMode & kTangentAuto) && corner) {
      attrs.flags |= kTangentBreak;
      attrs.data0 = 100.0f;
    }
  } else {
    attrs.flags = kCubic | kModeTcb;
    // A TCB corner takes tension 1 in the first corner mode or continuity -1 in the second. The
    // smooth and exact modes keep both at 0, and bias is always 0.
    float tension = insertMode == kInsertCornerA ? 1.0f : 0.0f;
    float continuity = insertMode == kInsertCornerB ? -1.0f : 0.0f;
    attrs.data0 = tension;
    attrs.data1 = continuity;
    attrs.data2 = CurveKeyAttributes::FloatAsWord(0.0f);
  }

  BeginKeyModify();
  int32_t n = mKeyCount;
  // On an empty curve there are no neighbours to preserve, so the key is simply added.
  if (n == 0) {
    CurveKeyRecord r;
    r.time = at;
    r.value = value;
    r.SetAttributes(attrs);
    int32_t i = KeyAdd(at, r);
    if (indexOut) *indexOut = i;
    EndKeyModify();
    return i >= 0;
  }

  double x = KeyFind(at);
  // KeyFind's x is treated as a fractional key position, and the tolerance widens the snap. For
  // example, x = 2.4 with tolerance 0 gives lo 2 and hi 3, a new key between keys 2 and 3. With
  // tolerance 0.5, x = 2.9 gives floor 3.4 = 3 and ceil 2.4 = 3, so key 3 is reused.
  int32_t lo = int32_t(std::floor(x + tolerance));
  int32_t hi = int32_t(std::ceil(x - tolerance));
  bool existing = lo == hi;
  if (existing && insertMode == kInsertExact) {
    EndKeyModify();
    return false;
  }
  int32_t d, e;
  // On reuse, d and e are the keys on either side of the reused key. Otherwise they are the two
  // keys around the gap, and either may lie outside the curve.
  if (existing) {
    d = lo - 1;
    e = lo + 1;
  } else {
    d = lo;
    e = hi;
  }
  bool hasD = d >= 0 && d < n;
  bool hasE = e >= 0 && e < n;
  // The neighbours' tangents are captured before any change, so the refit below can restore the
  // slopes they had.
  ZnxAnimCurveTangentInfo dLeft, dRight, eLeft, eRight;
  if (hasD) {
    dLeft = KeyGetLeftTangentInfo(d);
    dRight = KeyGetRightTangentInfo(d);
  }
  if (hasE) {
    eLeft = KeyGetLeftTangentInfo(e);
    eRight = KeyGetRightTangentInfo(e);
  }
  // The weighted split needs the old segment before it changes.
  double fraction = existing ? 0.0 : x - std::floor(x);
  double oldRightWeight = hasD ? KeyGetRightWeight(d) : 1.0 / 3.0;
  double oldLeftWeight = hasE ? KeyGetLeftWeight(e) : 1.0 / 3.0;
  bool segmentWeighted = hasD && (Flags(d) & kWeightedMask);

  // The curve's slope just before the time, read while the old segment is still intact; the new
  // key gets it on both sides.
  float slope = EvaluateLeftDerivative(at);
  int32_t f;
  bool inserted = !existing;
  if (inserted) {
    CurveKeyRecord r;
    r.time = at;
    r.value = value;
    r.SetAttributes(attrs);
    f = KeyAdd(at, r);
    if (f < 0) {
      EndKeyModify();
      return false;
    }
    // The added key sits before e, so e's index moves up by one.
    if (hasE) ++e;
  } else {
    f = lo;
    // Without reset, the existing key keeps its tangents and only takes the cached value and time.
    if (!resetExisting) {
      KeySetValue(f, value);
      KeySetTime(f, at);
    } else if (!tcb) {
      KeySetFull(f, at, value, interpolation, attrs.flags & kTangentFieldMask, attrs.data0, 0.0f,
                 0, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
    } else {
      KeySetTCB(f, at, value, attrs.data0, attrs.data1, 0.0f);
    }
  }
  n = mKeyCount;

  // The new key's sides: the curve's own slope there, or a corner.
  ZnxAnimCurveTangentInfo mine;
  // A corner gets a zero derivative on both sides. Non-corner sides are written with force, so
  // even an automatic key takes the exact slope.
  mine.mDerivative = corner ? 0.0f : slope;
  mine.mAuto = 100.0f;
  KeySetLeftTangentInfo(f, mine, !corner);
  KeySetRightTangentInfo(f, mine, !corner);
  // e's left side now belongs to the segment starting at f, so the captured left tangent is
  // written back there.
  if (inserted && hasE) KeySetLeftTangentInfo(e, eLeft, false);

  // Only when the key was added before the first key or after the last one: the single neighbour's
  // side toward it is restored. If that neighbour is unbroken, its other side is given the same
  // derivative while keeping its own weight.
  if (inserted && n >= 3 && hasD != hasE) {
    if (hasD) {
      uint32_t df = Flags(d);
      // The slope is forced for user keys, and for automatic keys whose left auto value was
      // nonzero.
      bool force = IsUser(df) || (IsAuto(df) && dLeft.mAuto != 0.0f);
      KeySetRightTangentInfo(d, dRight, force);
      if (Mode(Flags(d)) == kModeAutoBroken) KeySetRightAuto(d, 100.0f);
      if (force && !(Flags(d) & kTangentBreak)) {
        ZnxAnimCurveTangentInfo left = dRight;
        left.mWeight = dLeft.mWeight;
        left.mWeighted = dLeft.mWeighted;
        KeySetLeftTangentInfo(d, left, true);
      }
    } else {
      uint32_t ef = Flags(e);
      bool force = IsUser(ef) || (IsAuto(ef) && eRight.mAuto != 0.0f);
      KeySetLeftTangentInfo(e, eLeft, force);
      if (Mode(Flags(e)) == kModeAutoBroken) KeySetLeftAuto(e, 100.0f);
      if (force && !(Flags(e) & kTangentBreak)) {
        ZnxAnimCurveTangentInfo right = eLeft;
        right.mWeight = eRight.mWeight;
        right.mWeighted = eRight.mWeighted;
        KeySetRightTangentInfo(e, right, true);
      }
    }
  }

  // Exact mode: split the weighted time polygon so the two halves trace the old segment.
  if (insertMode == kInsertExact && inserted && interpolation == kCubic && !tcb && hasD && hasE &&
      IsCubic(Flags(d)) && !IsTcb(Flags(d)) && segmentWeighted && fraction > 0.0 &&
      fraction < 1.0) {
    // De Casteljau split of the normalised time polygon 0, g, 1-w, 1 at parameter s, where the
    // segment reaches fraction u. Each half's inner handles are rescaled by its duration. For
    // example, g = w = 1/3, u = 0.5 and s = 0.5 give a = 1/6, b = 1/2, c = 5/6 and split = 1/2, so
    // all four new weights come out as 1/3.
    double u = fraction, g = oldRightWeight, w = oldLeftWeight;
    double s = CurveWeightedParameter(u, g, w);
    double a = g * s, b = g + (1.0 - w - g) * s, c = (1.0 - w) + w * s;
    double ab = a + (b - a) * s, bc = b + (c - b) * s;
    double split = ab + (bc - ab) * s;
    KeySetRightWeight(d, float(a / u), false);
    KeySetLeftWeight(f, float((split - ab) / u), false);
    KeySetRightWeight(f, float((bc - split) / (1.0 - u)), false);
    KeySetLeftWeight(e, float((1.0 - c) / (1.0 - u)), false);
    KeySetRightTangentWeighted(d, true);
    KeySetLeftTangentWeighted(f, true);
    KeySetRightTangentWeighted(f, true);
    KeySetLeftTangentWeighted(e, true);
  }

  // Automatic and TCB keys: find the parameters that give back the remembered derivatives
  // with the new neighbour slopes.
  auto refit = [&](int32_t k, float leftDerivative, float rightDerivative) {
    // Keys that are out of range or not cubic are left unchanged.
    if (k < 0 || k >= mKeyCount) return;
    uint32_t kf = Flags(k);
    if (!IsCubic(kf)) return;
    // Automatic keys get new auto values that reproduce the remembered derivatives against the new
    // neighbour slopes. Key 0 has no left side to set.
    if (IsAuto(kf)) {
      float l, r, la, ra;
      KeyNeighbourSlopes(k, l, r);
      TangentDerivativesToAuto(la, ra, leftDerivative, rightDerivative, l, r);
      if (k > 0) KeySetLeftAuto(k, la);
      KeySetRightAuto(k, ra);
    } else if (IsTcb(kf)) {
      const CurveKeyAttributes& cur = Attr(k);
      float tension = cur.data0, continuity, bias;
      // For TCB keys, the current tension is the starting value; continuity and bias are solved to
      // match both derivatives.
      KeyTcbFromDerivatives(tension, continuity, bias, leftDerivative, rightDerivative, k);
      KeySetDataFloat(k, 0, tension);
      KeySetDataFloat(k, 1, continuity);
      KeySetDataFloat(k, 2, bias);
    }
  };
  // A corner keeps its zero derivatives, with no refit.
  if (!corner) refit(f, slope, slope);
  if (hasD) refit(d, dLeft.mDerivative, dRight.mDerivative);
  if (hasE) refit(e, eLeft.mDerivative, eRight.mDerivative);

  if (indexOut) *indexOut = f;
  EndKeyModify();
  return true;
}

// ---- Replacing spans -------------------------------------------------------------------

struct AnimCurveCore::SpanEdit {
  // How copied keys are altered. kBlend scales values by a factor running from startFactor to
  // endFactor across the span. kOffset adds an offset or mirrors around it inside the span, and
  // offsetAfter does the same for the keys past the span.
  enum Kind { kCopy, kBlend, kOffset } kind = kCopy;
  float startFactor = 1.0f, endFactor = 1.0f;
  float offset = 0.0f, offsetAfter = 0.0f;
  bool mirror = false, mirrorAfter = false;
};

namespace {

// Negates the stored slopes of a user-mode key: data0 for its right side and data1 for the next
// key's left side. The record is fetched again after the first write rather than reused.
void NegateUserSlopes(AnimCurveCore& core, int32_t i, bool rightSide, bool nextLeftSide) {
  uint32_t f = core.GetKeyFlags(i);
  if (!IsUser(f)) return;
  const CurveKeyAttributes* a = core.GetKeyAttributes(i);
  if (!a) return;
  if (rightSide) core.KeySetDataColumn(i, 0, -a->data0);
  a = core.GetKeyAttributes(i);
  if (nextLeftSide) core.KeySetDataColumn(i, 1, -a->data1);
}

}  // namespace

void AnimCurveCore::ReplaceSpanImpl(const AnimCurveCore& other, ZnxTime start, ZnxTime stop,
                                    bool keepSpan, bool fillWhenEmpty, ZnxTime timeOffset,
                                    const SpanEdit& edit) {
  if (mKeyCount == 0 && other.mKeyCount == 0) return;
  // Both arguments are this curve, so a full copy becomes the source and the edit runs on that
  // copy.
  if (&other == this) {  // the source must not change under the edit
    AnimCurveCore copy;
    copy.CopyFrom(*this, true);
    ReplaceSpanImpl(copy, start, stop, keepSpan, fillWhenEmpty, timeOffset, edit);
    return;
  }
  BeginKeyModify();
  int64_t s = CurveTicks(start), e = CurveTicks(stop), d = CurveTicks(timeOffset);
  // An infinite bound is open. With source keys, open bounds snap to the source's first or last
  // tick; without source keys, the time offset is dropped.
  const bool openStart = s == kMinusInfiniteTicks, openStop = e == kInfiniteTicks;
  const bool sourceKeys = other.mKeyCount > 0;
  if (sourceKeys) {
    if (openStart) s = other.Ticks(0);
    if (openStop) e = other.Ticks(other.mKeyCount - 1);
  } else {
    d = 0;
  }
  // The source keys inside [s, e].
  int32_t firstSrc = -1, lastSrc = -2;
  if (sourceKeys) {
    for (int32_t i = 0; i < other.mKeyCount; ++i) {
      if (other.Ticks(i) >= s && other.Ticks(i) <= e) {
        if (firstSrc < 0) firstSrc = i;
        lastSrc = i;
      }
    }
    // Without keepSpan, the span shrinks to the first and last source keys found.
    if (!keepSpan && firstSrc >= 0) {
      s = other.Ticks(firstSrc);
      e = other.Ticks(lastSrc);
    }
  }
  const int64_t spanStart = CurveAddTicks(s, d), spanStop = CurveAddTicks(e, d);
  // The slopes entering and leaving the span are read before its keys are removed, so the edges
  // can keep them.
  float entering = EvaluateLeftDerivative(CurveTimeOf(spanStart));
  float leaving = EvaluateRightDerivative(CurveTimeOf(spanStop));
  // The removal range is widened by one tick on each side of the shifted span.
  KeyRemoveInSpan(CurveTimeOf(CurveAddTicks(spanStart, -1)), CurveTimeOf(CurveAddTicks(spanStop, 1)),
                  false);

  int32_t firstAdded = -1, lastAdded = -1;
  if (firstSrc >= 0) {
    for (int32_t i = firstSrc; i <= lastSrc; ++i) {
      int32_t k = KeyAddFromCurve(CurveTimeOf(CurveAddTicks(other.Ticks(i), d)), other, i);
      if (k < 0) continue;
      if (firstAdded < 0) firstAdded = k;
      lastAdded = k;
      if (edit.kind == SpanEdit::kBlend) {
        // Example: s = 0 s, e = 10 s, a key at 2.5 s, and factors 1 and 0 give blend 0.25 and
        // factor 0.75.
        double span = CurveSecondsBetween(e, s);
        double blend = span > 0.0 ? CurveSecondsBetween(other.Ticks(i), s) / span : 0.0;
        float factor = float((1.0 - blend) * edit.startFactor + blend * edit.endFactor);
        KeySetValue(k, Value(k) * factor);
      } else if (edit.kind == SpanEdit::kOffset && std::fabs(edit.offset) > 1e-6f) {
        if (edit.mirror) {
          // Mirroring reflects around the offset: offset 2 turns value 0.5 into 1.5. The user
          // slopes are negated to match.
          KeySetValue(k, edit.offset - Value(k));
          NegateUserSlopes(*this, k, true, true);
        } else {
          KeySetValue(k, edit.offset + Value(k));
        }
      }
    }
    // The key before the first added key owns that key's left side, so its next-left slope is
    // flipped as well.
    if (edit.kind == SpanEdit::kOffset && edit.mirror && std::fabs(edit.offset) > 1e-6f &&
        firstAdded > 0) {
      NegateUserSlopes(*this, firstAdded - 1, false, true);
    }
    // Unless the span is open there, the first and last added user or automatic keys take the
    // slopes the old curve had at the span's edges.
    if (!openStart && firstAdded >= 0 && (Flags(firstAdded) & (kTangentUser | kTangentAuto))) {
      KeySetLeftDerivative(firstAdded, entering);
    }
    if (!openStop && lastAdded >= 0 && (Flags(lastAdded) & (kTangentUser | kTangentAuto))) {
      KeySetRightDerivative(lastAdded, leaving);
    }
  } else if (fillWhenEmpty) {
    // With no source keys to copy, four cubic user keys are added: one tick outside each edge,
    // holding the current curve's values, and at each edge, holding the source's default value.
    const uint32_t cubic = kCubic, user = kModeUser;
    int32_t before = -1, after = -1, first = -1, last = -1;
    if (!openStart) {
      int64_t t = CurveAddTicks(spanStart, -1);
      SetCache(CurveTimeOf(t), Evaluate(CurveTimeOf(t)));
      KeyInsertAtCache(&before, cubic, user, 0, true, CurveTimeOf(kInfiniteTicks), 0.0);
    }
    if (!openStop) {
      int64_t t = CurveAddTicks(spanStop, 1);
      SetCache(CurveTimeOf(t), Evaluate(CurveTimeOf(t)));
      KeyInsertAtCache(&after, cubic, user, 0, true, CurveTimeOf(kInfiniteTicks), 0.0);
    }
    if (!openStart) {
      SetCache(CurveTimeOf(spanStart), other.mDefaultValue);
      KeyInsertAtCache(&first, cubic, user, 0, true, CurveTimeOf(kInfiniteTicks), 0.0);
    }
    if (!openStop) {
      SetCache(CurveTimeOf(spanStop), other.mDefaultValue);
      KeyInsertAtCache(&last, cubic, user, 0, true, CurveTimeOf(kInfiniteTicks), 0.0);
    }
    // Indices are looked up again, because each insertion can shift keys that were added earlier.
    // The four keys are then flattened on the sides that face the span.
    bool exists;
    if (!openStart) {
      before = InsertionIndex(CurveAddTicks(spanStart, -1), nullptr, exists);
      if (exists) KeySetRightDerivative(before, 0.0f);
      first = InsertionIndex(spanStart, nullptr, exists);
      if (exists) KeySetRightDerivative(first, 0.0f);
    }
    if (!openStop) {
      after = InsertionIndex(CurveAddTicks(spanStop, 1), nullptr, exists);
      if (exists) KeySetLeftDerivative(after, 0.0f);
      last = InsertionIndex(spanStop, nullptr, exists);
      if (exists) KeySetLeftDerivative(last, 0.0f);
    }
  }

  if (edit.kind == SpanEdit::kOffset && std::fabs(edit.offsetAfter) > 1e-6f) {
    bool exists;
    // Keys strictly after spanStop are shifted; a key exactly at spanStop is skipped.
    int32_t firstAfter = InsertionIndex(spanStop, nullptr, exists);
    if (exists) ++firstAfter;
    if (edit.mirrorAfter && firstAfter > 0) NegateUserSlopes(*this, firstAfter - 1, false, true);
    for (int32_t i = firstAfter; i < mKeyCount; ++i) {
      if (edit.mirrorAfter) {
        KeySetValue(i, edit.offsetAfter - Value(i));
        NegateUserSlopes(*this, i, true, true);
      } else {
        KeySetValue(i, Value(i) + edit.offsetAfter);
      }
    }
  }
  // The fill step wrote the cache through SetCache, so it is cleared before the edit ends.
  ClearCache();
  EndKeyModify();
}

void AnimCurveCore::ReplaceSpan(const AnimCurveCore& other, ZnxTime start, ZnxTime stop,
                                bool keepSpan, bool fillWhenEmpty, ZnxTime timeOffset) {
  // A default SpanEdit is a plain copy with no value change.
  ReplaceSpanImpl(other, start, stop, keepSpan, fillWhenEmpty, timeOffset, SpanEdit());
}

void AnimCurveCore::ReplaceSpanBlended(const AnimCurveCore& other, ZnxTime start, ZnxTime stop,
                                       float startFactor, float endFactor, bool keepSpan,
                                       bool fillWhenEmpty, ZnxTime timeOffset) {
  SpanEdit edit;
  edit.kind = SpanEdit::kBlend;
  edit.startFactor = startFactor;
  edit.endFactor = endFactor;
  ReplaceSpanImpl(other, start, stop, keepSpan, fillWhenEmpty, timeOffset, edit);
}

void AnimCurveCore::ReplaceSpanOffset(const AnimCurveCore& other, ZnxTime start, ZnxTime stop,
                                      float valueOffset, float offsetAfter, bool mirror,
                                      bool mirrorAfter, bool keepSpan, bool fillWhenEmpty,
                                      ZnxTime timeOffset) {
  SpanEdit edit;
  edit.kind = SpanEdit::kOffset;
  edit.offset = valueOffset;
  edit.offsetAfter = offsetAfter;
  edit.mirror = mirror;
  edit.mirrorAfter = mirrorAfter;
  ReplaceSpanImpl(other, start, stop, keepSpan, fillWhenEmpty, timeOffset, edit);
}

// ---- Appending curves ------------------------------------------------------------------

void AnimCurveCore::AppendCurve(const AnimCurveCore& other, ZnxTime time,
                                const ZnxAnimCurveTangentInfo& info) {
  int32_t m = other.mKeyCount;
  if (m == 0) return;
  if (&other == this) {  // the source must not change under the edit
    AnimCurveCore copy;
    copy.CopyFrom(*this, true);
    AppendCurve(copy, time, info);
    return;
  }
  int64_t shift = CurveTicks(time);
  int64_t d;
  // If the shift overflows 64 bits, the call does nothing.
  if (__builtin_sub_overflow(shift, other.Ticks(0), &d)) return;
  // Overlap path: the appended keys reach into existing keys and must be merged one by one.
  // Otherwise every key lands past the end and is appended directly.
  if (mKeyCount > 0 && Ticks(mKeyCount - 1) >= shift) {
    int64_t total = int64_t(mKeyCount) + m;
    // Room is reserved up front only when storage is not locked and the total fits within
    // kMaxKeyCount.
    if (!IsStorageLocked() && total <= kMaxKeyCount) ReserveKeyBlocks(int32_t(total));
    BeginKeyModify();
    for (int32_t j = 0; j < m; ++j) {
      int32_t k = KeyAddFromCurve(CurveTimeOf(CurveAddTicks(other.Ticks(j), d)), other, j);
      if (k < 0) continue;
      // A key merged between existing keys takes over the previous key's next-left slope, weight
      // and weighted bit, because that side now describes the segment from the new key to the
      // following one.
      if (k > 0 && k + 1 < mKeyCount) {
        // The following key keeps its left tangent: this key takes over the next-left side.
        const CurveKeyAttributes prev = Attr(k - 1);
        CurveKeyAttributes& mine = PrivateAttr(k);
        mine.data1 = prev.data1;
        mine.data2 = CurveKeyAttributes::Pack(mine.RightWeight(), prev.NextLeftWeight());
        mine.flags = (mine.flags & ~kWeightedNextLeft) | (prev.flags & kWeightedNextLeft);
        NotifyChange(CurveChange::kAttributes, k);
      }
      // The first appended key takes the caller's left tangent. The others take the source curve's
      // left tangents, written unforced so automatic sides keep auto values.
      if (j == 0) {
        KeySetLeftTangentInfo(k, info, false);
      } else {
        KeySetLeftTangentInfo(k, other.KeyGetLeftTangentInfo(j), false);
      }
    }
    EndKeyModify();
  } else {
    BeginKeyModify();
    for (int32_t j = 0; j < m; ++j) {
      int32_t k = KeyAppendFromCurve(CurveTimeOf(CurveAddTicks(other.Ticks(j), d)), other, j);
      if (j == 0 && k >= 0) KeySetLeftTangentInfo(k, info, false);
    }
    EndKeyModify();
  }
  ClearCache();
}

void AnimCurveCore::MergeCurveAt(const AnimCurveCore& other, ZnxTime time, float derivative,
                                 float weight, bool weighted) {
  // The fields of info that are not set keep their default values.
  ZnxAnimCurveTangentInfo info;
  info.mDerivative = derivative;
  info.mWeight = weight;
  info.mWeighted = weighted;
  AppendCurve(other, time, info);
}
