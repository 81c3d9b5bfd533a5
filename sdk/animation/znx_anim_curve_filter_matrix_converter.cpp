/*
 * Converts nine translation, rotation and scaling curves from one pivot chain to another by
 * resampling them. ConvertCurves samples the key range at a fixed period, and ConvertSample clamps
 * each sample, composes it through the source chain and decomposes the matrix through the
 * destination chain. Every curve's keys are then rebuilt from the samples. The three-node Apply
 * adds the unroll, key reduction and removal of keyless curves. Compose can raise
 * mConvertTranslation, which decides whether the translation curves get rewritten, and
 * mRotationNode is set only for the length of one ConvertCurves call.
 */
#include "sdk/animation/znx_anim_curve_filter_matrix_converter.h"

#include <cmath>

#include <initializer_list>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_filter_unroll.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"

namespace {

// One tolerance serves the identity test of a pivot, the comparison of two pivot sets and the test
// for a zero scale.
constexpr double kTolerance = 1e-6;

ZnxVector3 ToVector3(const ZnxVector4& v) { return ZnxVector3(v[0], v[1], v[2]); }

void FromVector3(ZnxVector4& out, const ZnxVector3& v) {
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
}

// Only row 3 is written, so the translation sits in the last row and the other rows keep the
// default matrix's values.
ZnxAffineMatrix TranslationMatrix(const ZnxVector4& t) {
  ZnxAffineMatrix m;
  m.SetRow(3, ZnxVector4(t[0], t[1], t[2], 1.0));
  return m;
}

// Rows 0 to 2 become a diagonal of the three scale factors; row 3 keeps the default matrix's
// value.
ZnxAffineMatrix ScalingMatrix(const ZnxVector4& s) {
  ZnxAffineMatrix m;
  for (int i = 0; i < 3; ++i) {
    ZnxVector4 row(0.0, 0.0, 0.0, 0.0);
    row[i] = s[i];
    m.SetRow(i, row);
  }
  return m;
}

// The tangent modes a converted key keeps; any other becomes automatic on a cubic key.
uint32_t KeptTangentMode(uint32_t interpolation, uint32_t mode) {
  using namespace CurveKeyFlag;
  // Bits outside the tangent-mode mask are dropped before the comparison.
  mode &= kTangentModeMask;
  if (mode == kModeAuto || mode == kModeAutoBroken || mode == kModeTcb || mode == kModeUser ||
      mode == kModeUserBroken) {
    return mode;
  }
  // A mode that is not kept becomes automatic on a cubic key and 0 on any other interpolation.
  return interpolation == kCubic ? kModeAuto : 0u;
}

// Interpolation and tangent mode of the curve's key at or before the time (the first key
// when the time is before it); a cubic automatic key for a curve without keys.
void KeyTypesAt(ZnxAnimCurve* curve, ZnxTime time, uint32_t& interpolation, uint32_t& mode) {
  interpolation = CurveKeyFlag::kCubic;
  mode = CurveKeyFlag::kModeAuto;
  if (!curve || curve->KeyGetCount() == 0) return;
  double found = curve->KeyFind(time);
  // KeyFind gives a fractional index: 2.4 selects key 2, and a negative result, meaning a time
  // before the first key, selects key 0.
  int32_t index = found < 0.0 ? 0 : static_cast<int32_t>(std::floor(found));
  // A time past the last key is clamped to the last key.
  if (index >= curve->KeyGetCount()) index = curve->KeyGetCount() - 1;
  interpolation = curve->KeyGetInterpolation(index) & CurveKeyFlag::kInterpolationMask;
  mode = KeptTangentMode(interpolation, curve->KeyGetTangentMode(index));
}

struct Sample {
  ZnxTime mTime;
  double mValues[9];
  uint32_t mInterpolation[9];
  uint32_t mMode[9];
};

}  // namespace

void ZnxConverterPivotSet::Set(int32_t index, const ZnxAffineMatrix& matrix) {
  if (index < 0 || index >= kCount) return;
  mMatrix[index] = matrix;
  mIdentity[index] = matrix.IsIdentity(kTolerance);
  // mAllIdentity is recomputed from all 13 flags on every Set, so it follows both directions of
  // change.
  mAllIdentity = true;
  for (bool identity : mIdentity) mAllIdentity = mAllIdentity && identity;
}

void ZnxConverterPivotSet::FlagAllIdentity() {
  // Only the flags change, so ConverterPivotOf answers the identity for every index while the old
  // matrices stay stored.
  for (bool& identity : mIdentity) identity = true;
  mAllIdentity = true;
}

ZnxAnimCurveFilterMatrixConverter::ZnxAnimCurveFilterMatrixConverter() { Reset(); }

void ZnxAnimCurveFilterMatrixConverter::Reset() {
  ZnxAnimCurveFilter::Reset();
  mSourceSet.FlagAllIdentity();
  mDestinationSet.FlagAllIdentity();
  // A zero period makes ConvertCurves sample at 1/30 of a second.
  mPeriod = ZnxTime(0);
  mSourceOrder = 0;
  mDestinationOrder = 0;
  mAlignStart = true;
  mUnroll = true;
  mReduceKeys = true;
  mIncludeEnd = true;
  mConvertTranslation = true;
  mForce = false;
  mTranslationLimits = ZnxLimits();
  mRotationLimits = ZnxLimits();
  mScalingLimits = ZnxLimits();
  mRotationNode = nullptr;
}

namespace {

const ZnxAffineMatrix& ConverterPivotOf(const ZnxConverterPivotSet& set, int32_t index) {
  static const ZnxAffineMatrix kIdentity;
  // An identity flag wins over the stored matrix, so matrices left behind by FlagAllIdentity are
  // never read through this path.
  if (index < 0 || index >= ZnxConverterPivotSet::kCount || set.mIdentity[index]) return kIdentity;
  return set.mMatrix[index];
}

}  // namespace

const ZnxAffineMatrix& ZnxAnimCurveFilterMatrixConverter::GetSourcePivot(int32_t index) const {
  return ConverterPivotOf(mSourceSet, index);
}

void ZnxAnimCurveFilterMatrixConverter::SetSourcePivot(int32_t index,
                                                       const ZnxAffineMatrix& matrix) {
  mSourceSet.Set(index, matrix);
}

const ZnxAffineMatrix& ZnxAnimCurveFilterMatrixConverter::GetDestinationPivot(
    int32_t index) const {
  return ConverterPivotOf(mDestinationSet, index);
}

void ZnxAnimCurveFilterMatrixConverter::SetDestinationPivot(int32_t index,
                                                            const ZnxAffineMatrix& matrix) {
  mDestinationSet.Set(index, matrix);
}

bool ZnxAnimCurveFilterMatrixConverter::ComparePivotSets(const ZnxConverterPivotSet& a,
                                                         const ZnxConverterPivotSet& b) {
  for (int32_t i = 0; i < ZnxConverterPivotSet::kCount; ++i) {
    // Each of the 13 positions is compared with identity-flagged entries taken as the identity, so
    // stale stored matrices cannot cause a mismatch.
    if (ConverterPivotOf(a, i).Compare(ConverterPivotOf(b, i), kTolerance) != 0) return false;
  }
  return true;
}

void ZnxAnimCurveFilterMatrixConverter::SetTreeRotationOrder(CurveChannelNode* node,
                                                             int32_t order) {
  if (!node) return;
  // Only the node and its direct children get the order; deeper descendants are not visited.
  node->SetRotationOrder(order);
  for (int32_t i = 0; i < node->GetCount(); ++i) {
    if (CurveChannelNode* child = node->Get(i)) child->SetRotationOrder(order);
  }
}

void ZnxAnimCurveFilterMatrixConverter::SetSourceRotationOrder(int32_t order) {
  // An order of 7 or -1 is stored as 0.
  mSourceOrder = order >= 0 && order <= 5 ? order : 0;
}

void ZnxAnimCurveFilterMatrixConverter::SetDestinationRotationOrder(int32_t order) {
  mDestinationOrder = order >= 0 && order <= 5 ? order : 0;
}

// ---- one sample ----------------------------------------------------------------------------

void ZnxAnimCurveFilterMatrixConverter::Clamp(ZnxVector4& translation, ZnxVector4& rotation,
                                              ZnxVector4& scaling) const {
  // Translation limits apply only while translation is being converted; rotation and scaling
  // limits depend only on being active.
  if (mConvertTranslation && mTranslationLimits.GetActive()) {
    FromVector3(translation, mTranslationLimits.Apply(ToVector3(translation)));
  }
  if (mRotationLimits.GetActive()) {
    FromVector3(rotation, mRotationLimits.Apply(ToVector3(rotation)));
  }
  if (mScalingLimits.GetActive()) {
    FromVector3(scaling, mScalingLimits.Apply(ToVector3(scaling)));
  }
}

ZnxAffineMatrix ZnxAnimCurveFilterMatrixConverter::Compose(const ZnxConverterPivotSet& set,
                                                           const ZnxVector4& translation,
                                                           const ZnxVector4& rotation,
                                                           const ZnxVector4& scaling,
                                                           int32_t order) {
  // The product grows by multiplying each factor on the right of m, in the order of the chain
  // written in the header.
  const ZnxAffineMatrix* p = set.mMatrix;
  const bool* identity = set.mIdentity;
  ZnxAffineMatrix r;
  r.SetRotationOnlyInOrder(rotation, order);
  ZnxAffineMatrix m;
  // Each factor is applied after the ones to its right.
  auto times = [&m, p, identity](int32_t index) {
    // A position flagged as identity adds no multiplication.
    if (!identity[index]) m = m * p[index];
  };
  times(0);
  times(1);
  m = m * TranslationMatrix(translation);
  times(2);
  // P8 does not join the product itself: only the translation of (P3 or P9) R (P4 or P10) P8 is
  // inserted, and that forces translation curves to be rewritten.
  if (!identity[8]) {
    const ZnxAffineMatrix none;
    // P3 takes priority over P9, and P4 over P10, when both are set.
    const ZnxAffineMatrix& before = !identity[3] ? p[3] : (!identity[9] ? p[9] : none);
    const ZnxAffineMatrix& after = !identity[4] ? p[4] : (!identity[10] ? p[10] : none);
    const ZnxAffineMatrix x = before * r * after * p[8];
    m = m * TranslationMatrix(x.GetTranslation());
    // This side effect on a member is why Decompose saves and restores the flag around its own
    // Compose call.
    mConvertTranslation = true;
  }
  times(11);
  times(3);
  m = m * r;
  times(4);
  if (!identity[11]) {
    // P11 and P12 bracket the rotation and scaling as pivots, applied here as inverses after being
    // multiplied in earlier.
    m = m * p[11].Inverse();
    mConvertTranslation = true;
  }
  times(12);
  times(5);
  m = m * ScalingMatrix(scaling);
  times(6);
  if (!identity[12]) {
    m = m * p[12].Inverse();
    mConvertTranslation = true;
  }
  times(7);
  return m;
}

namespace {

// The product of the set's matrices at the positions, identities skipped.
ZnxAffineMatrix ConverterProduct(const ZnxConverterPivotSet& set,
                                 std::initializer_list<int32_t> positions) {
  ZnxAffineMatrix m;
  for (int32_t i : positions) {
    if (!set.mIdentity[i]) m = m * set.mMatrix[i];
  }
  return m;
}

// Row 3 is replaced so that only the linear part remains, dropping any translation the product
// carried.
ZnxAffineMatrix ConverterLinearPart(ZnxAffineMatrix m) {
  m.SetRow(3, ZnxVector4(0.0, 0.0, 0.0, 1.0));
  return m;
}

}  // namespace

void ZnxAnimCurveFilterMatrixConverter::Decompose(const ZnxAffineMatrix& m,
                                                  ZnxVector4& translation, ZnxVector4& rotation,
                                                  ZnxVector4& scaling) {
  const ZnxConverterPivotSet& d = mDestinationSet;
  // The chain is L T P2 [X] P11 P3 R P4 P11^-1 P12 P5 S P6 P12^-1 P7 with L = P0 P1. X and
  // T only move points, so the linear part is A R B S C; R and S come out of it first, then
  // T out of the whole chain with R and S known.
  ZnxAffineMatrix a = ConverterProduct(d, {0, 1, 2, 11, 3});
  ZnxAffineMatrix b = ConverterProduct(d, {4});
  if (!d.mIdentity[11]) b = b * d.mMatrix[11].Inverse();
  b = b * ConverterProduct(d, {12, 5});
  ZnxAffineMatrix c = ConverterProduct(d, {6});
  if (!d.mIdentity[12]) c = c * d.mMatrix[12].Inverse();
  c = c * ConverterProduct(d, {7});
  a = ConverterLinearPart(a);
  b = ConverterLinearPart(b);
  c = ConverterLinearPart(c);
  // n = (R B) S: the scaling is n's, the rotation that of n without it, B taken back off.
  const ZnxAffineMatrix n =
      d.mAllIdentity ? m : a.Inverse() * ConverterLinearPart(m) * c.Inverse();
  scaling = n.GetScaling();
  ZnxVector4 inverseScaling(1.0, 1.0, 1.0, 1.0);
  // A zero scale factor gets an inverse of 0 rather than a division by zero, which zeroes that
  // axis of the unscaled matrix.
  for (int i = 0; i < 3; ++i) inverseScaling[i] = scaling[i] != 0.0 ? 1.0 / scaling[i] : 0.0;
  ZnxAffineMatrix unscaled = n * ScalingMatrix(inverseScaling);
  if (!d.mAllIdentity) unscaled = unscaled * b.Inverse();
  rotation = mDestinationOrder == 0 ? unscaled.GetRotation()
                                    : unscaled.GetRotationOnlyInOrder(mDestinationOrder);
  // The w components are set to the values ConvertCurves gives its own rotation and scaling
  // vectors: 0 and 1.
  rotation[3] = 0.0;
  scaling[3] = 1.0;
  // With an identity destination chain the matrix is plain T R S, so the translation is read
  // directly.
  if (d.mAllIdentity) {
    translation = unscaled.GetTranslation();
    return;
  }
  // T = L^-1 M (the rest)^-1, the rest built from the zero translation.
  const bool convert = mConvertTranslation;
  const ZnxAffineMatrix left = ConverterProduct(d, {0, 1});
  const ZnxAffineMatrix rest =
      left.Inverse() * Compose(d, ZnxVector4(0.0, 0.0, 0.0, 1.0), rotation, scaling,
                               mDestinationOrder);
  // Compose may have raised mConvertTranslation just now; restoring it keeps the flag reporting
  // what the source chain did.
  mConvertTranslation = convert;
  translation = (left.Inverse() * m * rest.Inverse()).GetTranslation();
  translation[3] = 1.0;
}

void ZnxAnimCurveFilterMatrixConverter::ConvertSample(ZnxVector4& translation,
                                                      ZnxVector4& rotation,
                                                      ZnxVector4& scaling) {
  // Limits clamp the incoming sample, before the source chain, not the converted result.
  Clamp(translation, rotation, scaling);
  Decompose(Compose(mSourceSet, translation, rotation, scaling, mSourceOrder), translation,
            rotation, scaling);
}

// ---- curves --------------------------------------------------------------------------------

bool ZnxAnimCurveFilterMatrixConverter::Apply(ZnxAnimCurve** curves, int32_t count,
                                              ZnxStatus* status) {
  if (status) status->Clear();
  if (!curves || count != 9) {
    if (status) status->SetCodeFormatted(1, "9 curves required");
    return false;
  }
  // Translation and rotation default to 0 and scaling to 1, since a zero scale could not be
  // decomposed.
  double defaults[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
  return ConvertCurves(curves, defaults, status);
}

bool ZnxAnimCurveFilterMatrixConverter::ConvertCurves(ZnxAnimCurve** curves, double* defaults,
                                                      ZnxStatus* status) {
  if (status) status->Clear();
  if (!curves || !defaults) return false;
  for (int i = 0; i < 9; ++i) {
    if (!curves[i]) {
      if (status) status->SetCodeFormatted(1, "Not enough curves provided");
      return false;
    }
  }

  // The defaults as one sample.
  ZnxVector4 t(defaults[0], defaults[1], defaults[2], 1.0);
  ZnxVector4 r(defaults[3], defaults[4], defaults[5], 0.0);
  ZnxVector4 s(defaults[6], defaults[7], defaults[8], 1.0);
  // The defaults go through the same conversion as every sample, so a curve without keys still
  // receives converted values.
  ConvertSample(t, r, s);
  double converted[9] = {t[0], t[1], t[2], r[0], r[1], r[2], s[0], s[1], s[2]};

  // Starting first at plus infinity and last at minus infinity means that, when no curve has keys,
  // first stays above last.
  int64_t first = ZnxTime::kInfinite, last = ZnxTime::kMinusInfinite;
  for (int i = 0; i < 9; ++i) {
    const int32_t keys = curves[i]->KeyGetCount();
    if (keys == 0) continue;
    const int64_t a = curves[i]->KeyGetTime(0).Get();
    const int64_t b = curves[i]->KeyGetTime(keys - 1).Get();
    if (a < first) first = a;
    if (b > last) last = b;
  }
  if (first > last) {
    // With no keys anywhere the curves are left untouched and only the defaults come back
    // converted.
    for (int i = 0; i < 9; ++i) defaults[i] = converted[i];
    return true;
  }

  const int64_t period = mPeriod.Get() > 0 ? mPeriod.Get() : ZnxTime::kOneSecond / 30;
  // The sampled range is the key range intersected with the filter's start and stop times.
  const int64_t end = last < mStop.Get() ? last : mStop.Get();
  int64_t start = first > mStart.Get() ? first : mStart.Get();
  if (mAlignStart) {
    // Division truncates towards zero. With period 10, a start of 25 aligns to 20, while a start
    // of -25 first gives -20, which is then moved down to -30.
    int64_t aligned = start / period * period;
    // Negative times round towards minus infinity.
    if (aligned > start && aligned >= ZnxTime::kMinusInfinite + period) aligned -= period;
    start = aligned;
  }
  // An empty range after clipping returns success without touching the curves or the defaults.
  if (end < start) return true;
  // Bounded by the key range over the period: a tiny period on a long range would ask for
  // more samples than any file could fill.
  const uint64_t span = static_cast<uint64_t>(end) - static_cast<uint64_t>(start);
  // The limit is 2^24 periods, checked before the count is narrowed to int32_t.
  if (span / static_cast<uint64_t>(period) > (1u << 24)) {
    if (status) status->SetCodeFormatted(1, "Too many samples for the conversion period");
    return false;
  }
  // The loop takes at most span/period samples and the end adds one more, so +2 leaves room. For
  // example, a span of 100 at period 10 gives 12 slots.
  const int32_t capacity = static_cast<int32_t>(span / static_cast<uint64_t>(period)) + 2;
  Sample* samples = static_cast<Sample*>(ZnxMalloc(sizeof(Sample) * capacity));
  int32_t sampleCount = 0;

  auto take = [&](int64_t ticks) {
    if (sampleCount >= capacity) return;
    Sample& sample = samples[sampleCount++];
    sample.mTime = ZnxTime(ticks);
    double in[9];
    for (int i = 0; i < 9; ++i) {
      // A keyless curve contributes its default; every curve also records the key types that will
      // be copied onto the new key at this time.
      in[i] = curves[i]->KeyGetCount() > 0 ? curves[i]->Evaluate(sample.mTime) : defaults[i];
      KeyTypesAt(curves[i], sample.mTime, sample.mInterpolation[i], sample.mMode[i]);
    }
    double turned[3];
    // When set, the rotation node's evaluation replaces the three rotation curve values, but the
    // key types still come from the rotation curves.
    if (mRotationNode && mRotationNode->Evaluate(turned, 3, sample.mTime)) {
      for (int i = 0; i < 3; ++i) in[3 + i] = turned[i];
    }
    ZnxVector4 st(in[0], in[1], in[2], 1.0);
    ZnxVector4 sr(in[3], in[4], in[5], 0.0);
    ZnxVector4 ss(in[6], in[7], in[8], 1.0);
    ConvertSample(st, sr, ss);
    const double out[9] = {st[0], st[1], st[2], sr[0], sr[1], sr[2], ss[0], ss[1], ss[2]};
    for (int i = 0; i < 9; ++i) sample.mValues[i] = out[i];
  };
  // Offsets from the start stay below the span, so no time overflows.
  const uint64_t margin = static_cast<uint64_t>(period / 40);  // 0.025 of the period
  uint64_t offset = 0;
  // Sampling stops once a sample would fall within the margin of the end. With period 1000 and
  // span 3010 the margin is 25, so samples land at 0, 1000 and 2000.
  for (; offset + margin < span; offset += static_cast<uint64_t>(period)) {
    take(static_cast<int64_t>(static_cast<uint64_t>(start) + offset));
  }
  // Continuing that example, the last sample lands at 3010 with include-end on, and at 3000 with
  // it off. When the next offset overshoots the span, the end is used either way.
  take(mIncludeEnd || offset > span ? end
                                    : static_cast<int64_t>(static_cast<uint64_t>(start) + offset));

  // The first sample carries the converted defaults.
  for (int i = 0; i < 9; ++i) converted[i] = samples[0].mValues[i];

  for (int i = 0; i < 9; ++i) {
    // The translation curves are kept when translation is not converted; Compose may have raised
    // the flag during sampling, so it is read only now.
    if (i < 3 && !mConvertTranslation) continue;
    ZnxAnimCurve* curve = curves[i];
    curve->KeyModifyBegin();
    curve->KeyClear();
    // The key buffer is sized once for every sample before the keys are added one at a time.
    curve->ResizeKeyBuffer(sampleCount);
    double previous = 0.0;
    for (int32_t k = 0; k < sampleCount; ++k) {
      const Sample& sample = samples[k];
      const double value = sample.mValues[i];
      const int32_t index = curve->KeyAdd(sample.mTime);
      if (index < 0) continue;
      // Each key gets the sampled value and the source key types, with zero tangent data and
      // weights of one third.
      curve->KeySet(index, sample.mTime, static_cast<float>(value), sample.mInterpolation[i],
                    sample.mMode[i], 0.0f, 0.0f, 0u, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
      // User tangents cannot be carried through the conversion: their slope becomes the
      // straight line from the previous sample.
      if (k > 0 && (sample.mMode[i] & CurveKeyFlag::kModeUserBroken) != 0 &&
          (sample.mMode[i] & CurveKeyFlag::kModeUser) != 0) {
        const double seconds = static_cast<double>(period) / ZnxTime::kOneSecond;
        const float slope = static_cast<float>((value - previous) / seconds);
        curve->KeySetRightDerivative(index - 1, slope);
        curve->KeySetLeftDerivative(index, slope);
      }
      // previous is updated only for keys that were added, since a failed KeyAdd skips this line
      // through continue.
      previous = value;
    }
    curve->KeyModifyEnd();
  }
  ZnxFree(samples);
  // The converted defaults are those of the first sample, not of the sample converted at the top.
  for (int i = 0; i < 9; ++i) defaults[i] = converted[i];
  return true;
}

// ---- curve nodes ---------------------------------------------------------------------------

bool ZnxAnimCurveFilterMatrixConverter::NeedApply(ZnxAnimCurve*, ZnxStatus* status) {
  // These overloads only clear the status and report that there is nothing to do.
  if (status) status->Clear();
  return false;
}

bool ZnxAnimCurveFilterMatrixConverter::NeedApply(ZnxObject*, ZnxAnimStack*, ZnxStatus* status) {
  if (status) status->Clear();
  return false;
}

bool ZnxAnimCurveFilterMatrixConverter::NeedApply(ZnxAnimStack*, ZnxStatus* status) {
  if (status) status->Clear();
  return false;
}

bool ZnxAnimCurveFilterMatrixConverter::Apply(ZnxAnimCurve*, ZnxStatus* status) {
  if (status) status->Clear();
  return false;
}

bool ZnxAnimCurveFilterMatrixConverter::Apply(ZnxObject*, ZnxAnimStack*, ZnxStatus* status) {
  if (status) status->Clear();
  return false;
}

bool ZnxAnimCurveFilterMatrixConverter::Apply(ZnxAnimStack*, ZnxStatus* status) {
  if (status) status->Clear();
  return false;
}

bool ZnxAnimCurveFilterMatrixConverter::Apply(ZnxAnimCurveNode* node, ZnxStatus* status) {
  ZnxArray<ZnxAnimCurve*> curves;
  // A null node yields no curves, so the array overload reports that nine curves are required.
  if (node) CollectNodeCurves(node, curves);
  return Apply(curves.GetData(), curves.GetCount(), status);
}

bool ZnxAnimCurveFilterMatrixConverter::NeedApply(ZnxAnimCurveNode* translation,
                                                  ZnxAnimCurveNode* rotation,
                                                  ZnxAnimCurveNode* scaling, ZnxStatus* status) {
  if (status) status->Clear();
  return translation && rotation && scaling;
}

bool ZnxAnimCurveFilterMatrixConverter::Apply(ZnxAnimCurveNode* translation,
                                              ZnxAnimCurveNode* rotation,
                                              ZnxAnimCurveNode* scaling, ZnxStatus* status) {
  if (status) status->Clear();
  ZnxAnimCurveNode* const nodes[3] = {translation, rotation, scaling};
  ZnxAnimCurve* curves[9] = {};
  int32_t count = 0;
  for (ZnxAnimCurveNode* node : nodes) {
    // A missing node returns false before any curve is touched and without a status message.
    if (!node) return false;
    for (int32_t channel = 0; channel < node->GetChannelCount(); ++channel) {
      ZnxAnimCurve* curve = node->GetCurve(channel);
      // Channels without a curve get a new one; count keeps counting past 9 so that any other
      // total is detected.
      if (!curve) curve = node->CreateCurve(node->GetName(), channel);
      if (!curve) continue;
      if (count < 9) curves[count] = curve;
      ++count;
    }
  }
  bool result = false;
  // With a count other than 9, or with equal sets and orders, result stays false, yet the removal
  // of keyless curves below still runs.
  if (count != 9) {
    if (status) status->SetCodeFormatted(1, "Not enough curves provided");
  } else if (ComparePivotSets(mSourceSet, mDestinationSet) && !mForce &&
             mSourceOrder == mDestinationOrder) {
    if (status) status->SetCodeFormatted(1, "No key were changed by filter");
  } else {
    double defaults[9];
    for (int i = 0; i < 9; ++i) {
      // Each node supplies three channel values, so i / 3 picks the node and i % 3 the channel.
      double value = nodes[i / 3]->GetChannelValue(i % 3, 0.0f);
      // A zero scale cannot be converted through a matrix: it counts as 1.
      if (i >= 6 && std::fabs(value) <= kTolerance) value = 1.0;
      defaults[i] = value;
    }
    // A quaternion-interpolated rotation is sampled as it plays, through its channel tree in
    // the order of its keys.
    if (rotation->GetQuaternionInterpolation() != 0 && rotation->GetChannelCount() == 3) {
      mRotationNode = rotation;
      SetTreeRotationOrder(rotation->BuildChannelTree(false), mSourceOrder);
    }
    result = ConvertCurves(curves, defaults, status);
    // Clearing the node keeps a later ConvertCurves call from sampling this node's rotation.
    mRotationNode = nullptr;
    // The channel values are written back from the defaults even when ConvertCurves failed.
    for (int i = 0; i < 9; ++i) nodes[i / 3]->SetChannelValue(i % 3, defaults[i]);
  }
  if (count == 9 && mUnroll) {
    // Samples taken one by one may jump between equivalent Euler triples.
    ZnxAnimCurveFilterUnroll unroll;
    unroll.SetResetFlippedTangents(true);
    unroll.SetRotationOrder(mDestinationOrder);
    // Only the three rotation curves are unrolled, in the destination order, because those are the
    // ones the decomposition produced.
    unroll.Apply(curves + 3, 3);
  }
  if (count == 9 && mReduceKeys) {
    // Without the status: the conversion's own report is the one the caller reads.
    ZnxAnimCurveFilterConstantKeyReducer reducer;
    reducer.Apply(curves, 9);
  }
  // Channels left without keys go back to their plain values.
  for (ZnxAnimCurveNode* node : nodes) {
    for (int32_t channel = 0; channel < node->GetChannelCount(); ++channel) {
      // Counting down means that if disconnecting closes up the list, no curve still to be visited
      // moves to an index already passed.
      for (int32_t i = node->GetCurveCount(channel) - 1; i >= 0; --i) {
        ZnxAnimCurve* curve = node->GetCurve(channel, i);
        if (!curve || curve->KeyGetCount() > 0) continue;
        node->DisconnectFromChannel(curve, channel);
        // This also destroys curves created above for empty channels that were never given keys.
        curve->Destroy();
      }
    }
  }
  return result;
}
