/*
 * Implements the Euler unroll walk and the helpers the rotation filters share. UnrollRange turns a
 * time window into key indices, and WalkUnroll rewrites each key to the equivalent triple nearest
 * a reference that follows the output; a dry-run mode of the same walk reports whether anything
 * would change. UnrollQualityRatio compares the real turn between two triples with their Euler
 * distance, so a walk can refuse degenerate keys as references. SpliceEulerSpan puts a rewritten
 * span back with continuity offsets at both edges, and the temporary-node pair lets node-based
 * code run on bare cores.
 */
#include "sdk/animation/filters/znx_unroll_keys.h"

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_euler_continuity.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_affine_matrix.h"

namespace {

constexpr double kUnrollRadToDeg = 57.29577951308232;

// User slopes belong to the Euler form the key had; a flipped key gets automatic tangents.
void UnrollResetUserTangents(AnimCurveCore& core, int32_t k) {
  using namespace CurveKeyFlag;
  const uint32_t flags = core.GetKeyFlags(k);
  // Only cubic keys with user tangents are touched.
  if (!IsCubic(flags) || !IsUser(flags)) return;
  // The key becomes auto with progressive clamping, flat derivatives and weights of 1/3 on both
  // sides.
  core.KeySetTangentMode(k, kModeAuto | kClampProgressive, false);
  core.KeySetLeftDerivative(k, 0.0f);
  core.KeySetRightDerivative(k, 0.0f);
  core.KeySetLeftTangentWeighted(k, true);
  core.KeySetRightTangentWeighted(k, true);
  core.KeySetLeftWeight(k, 1.0f / 3.0f, false);
  core.KeySetRightWeight(k, 1.0f / 3.0f, false);
}

}  // namespace

double UnrollQualityRatio(const ZnxVector4& p, const ZnxVector4& q) {
  double d = 0.0;
  for (int i = 0; i < 3; ++i) d += (q[i] - p[i]) * (q[i] - p[i]);
  // A squared distance at or below about 2.2e-16, or NaN, returns 100, which passes any usual
  // precision, so near-equal triples still become the reference.
  if (!(d > 2.220446049250313e-16)) return 100.0;
  ZnxAffineMatrix mp, mq;
  mp.SetRotation(ZnxVector4(p[0], p[1], p[2], 0.0));
  mq.SetRotation(ZnxVector4(q[0], q[1], q[2], 0.0));
  const ZnxQuaternion relative = (mp.Inverse() * mq).GetQuaternion();
  const double w = std::clamp(relative[3], -1.0, 1.0);
  // The clamp keeps acos defined when rounding goes just past 1; the turn is twice the acos of the
  // scalar part, in degrees. For p = (0, 0, 0) and q = (10, 0, 0): turn 10, distance 100, ratio 1.
  const double angle = 2.0 * std::acos(w) * kUnrollRadToDeg;
  return angle * angle / d;
}

namespace {

// The walk of UnrollKeys. With write off the keys stay as they are and the answer says whether
// writing would have changed any of them (with write on it is always false): each key is read
// once, before its own write, and the reference follows the computed triples, so both walks see
// the same numbers.
bool WalkUnroll(AnimCurveCore* const cores[3], int32_t first, int32_t last,
                const UnrollKeySettings& settings, bool write) {
  // Orders outside 0..5 still walk and write, but every value comes out unchanged.
  const bool euler = settings.rotationOrder >= 0 && settings.rotationOrder <= 5;
  const ZnxRotationOrder order(settings.rotationOrder);
  ZnxVector4 reference(0.0, 0.0, 0.0, 0.0);
  // At key 0 the reference is (0, 0, 0); a later start uses that key's own values, so it keeps its
  // form and the walk continues from it.
  if (first > 0) {
    for (int i = 0; i < 3; ++i) reference[i] = cores[i]->GetKeyValue(first);
  }
  for (int32_t k = first; k <= last; ++k) {
    ZnxVector4 value(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i) value[i] = cores[i]->GetKeyValue(k);
    ZnxVector4 result = value;
    const bool flipped = euler && order.NearestEquivalentAngles(result, value, reference);
    for (int i = 0; i < 3; ++i) {
      if (!write) {
        // A flip may reset tangents even where the value comes out the same.
        if ((flipped && settings.resetFlippedTangents) ||
            !(static_cast<float>(result[i]) == cores[i]->GetKeyValue(k))) {
          return true;
        }
        continue;
      }
      cores[i]->KeySetValue(k, static_cast<float>(result[i]));
      if (flipped && settings.resetFlippedTangents) UnrollResetUserTangents(*cores[i], k);
    }
    // With the quality check on, a key whose ratio is under precision is still written but is not
    // used as reference, so the next key is measured against the one before it.
    if (!settings.qualityCheck || UnrollQualityRatio(reference, result) >= settings.precision) {
      reference = result;
    }
  }
  return false;
}

// The key range of the walk; false when the first core has no key.
bool UnrollRange(AnimCurveCore* const cores[3], ZnxTime rangeStart, ZnxTime rangeEnd,
                 int32_t& first, int32_t& last) {
  first = last = -1;
  const int32_t count = cores[0]->GetKeyCount();
  if (count == 0) return false;
  // KeyFind gives a fractional index between keys, and the cast drops the fraction. The clamps
  // keep both ends inside the curve, with last never before first.
  first = std::clamp(static_cast<int32_t>(cores[0]->KeyFind(rangeStart)), 0, count - 1);
  last = std::clamp(static_cast<int32_t>(cores[0]->KeyFind(rangeEnd)), first, count - 1);
  // The other two cores can cut the range short: with counts 5, 3 and 4, last is at most 2. An
  // empty one makes last -1, and the walk then does nothing.
  for (int i = 1; i < 3; ++i) last = std::min(last, cores[i]->GetKeyCount() - 1);
  return true;
}

}  // namespace

bool UnrollKeys(AnimCurveCore* const cores[3], ZnxTime rangeStart, ZnxTime rangeEnd,
                const UnrollKeySettings& settings, int32_t& first, int32_t& last) {
  if (!UnrollRange(cores, rangeStart, rangeEnd, first, last)) return false;
  WalkUnroll(cores, first, last, settings, true);
  return true;
}

bool UnrollKeysWouldChange(AnimCurveCore* const cores[3], ZnxTime rangeStart, ZnxTime rangeEnd,
                           const UnrollKeySettings& settings) {
  int32_t first = -1;
  int32_t last = -1;
  if (!UnrollRange(cores, rangeStart, rangeEnd, first, last)) return false;
  return WalkUnroll(cores, first, last, settings, false);
}

void SpliceEulerSpan(AnimCurveCore* const inputs[3], AnimCurveCore* const copies[3],
                     int32_t rotationOrder, ZnxTime start, ZnxTime stop) {
  // p is the largest key index at start over the three inputs; a value above 0 means start lies
  // past the first key, so there are keys before the span.
  double p = -1.0;
  ZnxVector4 a(0, 0, 0, 0), b(0, 0, 0, 0), c(0, 0, 0, 0), d(0, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    p = std::max(p, inputs[i]->KeyFind(start));
    a[i] = inputs[i]->Evaluate(start);
    b[i] = inputs[i]->Evaluate(stop);
    c[i] = copies[i]->Evaluate(start);
    d[i] = copies[i]->Evaluate(stop);
  }
  double before[3] = {0.0, 0.0, 0.0};
  bool flippedBefore = false;
  if (p > 0.0) {
    // The copy at start (c) is fitted to the input at start (a), and the same offsets shift the
    // copy's stop value d. When the form flips, Y is mirrored instead of shifted, so d becomes
    // where the spliced span ends.
    flippedBefore = EulerContinuityOffsets(rotationOrder, c, a, before);
    d[0] += before[0];
    d[2] += before[2];
    d[1] = flippedBefore ? before[1] - d[1] : d[1] + before[1];
  }
  double after[3] = {0.0, 0.0, 0.0};
  // The input at stop is then fitted to that shifted end, giving the offsets for the keys after
  // the span.
  const bool flippedAfter = EulerContinuityOffsets(rotationOrder, b, d, after);
  for (int i = 0; i < 3; ++i) {
    // Only the Y channel carries the flip flags, matching the mirrored Y above.
    inputs[i]->ReplaceSpanOffset(*copies[i], start, stop, float(before[i]), float(after[i]),
                                 i == 1 && flippedBefore, i == 1 && flippedAfter, false, true,
                                 ZnxTime(0));
  }
}

CurveChannelNode* CreateTemporaryRotationNode(AnimCurveCore* const cores[3],
                                              int32_t rotationOrder) {
  CurveChannelNode* root = CurveChannelNode::Create("R", nullptr, CurveChannelNode::kLayerEuler);
  if (rotationOrder >= 0) root->SetRotationOrder(rotationOrder);
  const char* names[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    CurveChannelNode* child = CurveChannelNode::Create(names[i], nullptr);
    // The false flag leaves the cores with the caller; DestroyTemporaryRotationNode detaches them
    // again.
    child->SetCurve(cores[i], false);
    root->Add(child);
  }
  return root;
}

void DestroyTemporaryRotationNode(CurveChannelNode* node) {
  if (!node) return;
  for (int32_t i = 0; i < node->GetCount(); ++i) node->Get(i)->SetCurve(nullptr, false);
  CurveChannelNode::Destroy(node);
}
