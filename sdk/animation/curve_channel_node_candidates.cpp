// Candidates: values an editor sets on a channel tree at a time, held in the curves'
// evaluation caches of one layer until they are keyed or cleared.

#include <cstring>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector4.h"

namespace {

// The tick count of the infinite time, which marks a value store that holds no time (mValueTime
// starts there).
constexpr int64_t kInfiniteTicks = INT64_MAX;
// Caps layer-chain walks at 65536 nodes so that a chain looping back on itself still ends.
constexpr int32_t kMaxChain = 1 << 16;

// Three XYZ Euler angles (the read-out of quaternion nodes) as a quaternion.
void EulerToQuaternion(const double* angles, double* q) {
  // The angles go into a rotation-only affine matrix, whose quaternion is copied out component by
  // component in x, y, z, w order.
  ZnxAffineMatrix m;
  m.SetRotationOnlyXYZ(ZnxVector4(angles[0], angles[1], angles[2], 0.0));
  const ZnxQuaternion value = m.GetQuaternionOnly();
  for (int i = 0; i < 4; ++i) q[i] = value[i];
}

}  // namespace

// Looks only at this node's curve and its descendants, never at layer copies.
bool CurveChannelNode::HasKeysInSubtree() const {
  if (mCurve && mCurve->GetKeyCount() > 0) return true;
  for (CurveChannelNode* child : mChildren) {
    if (child->HasKeysInSubtree()) return true;
  }
  return false;
}

// True when this node or any layer after it in the chain has a key somewhere in its subtree.
bool CurveChannelNode::HasKeysInChain() const {
  int32_t steps = 0;
  for (const CurveChannelNode* node = this; node && steps < kMaxChain;
       node = node->mNextLayer, ++steps) {
    if (node->HasKeysInSubtree()) return true;
  }
  return false;
}

const double* CurveChannelNode::SetCandidate(ZnxTime time, const double* values,
                                             int32_t layerId) {
  // Non-base layers and null input return the input pointer unchanged, so a parent's walk over its
  // children consumes nothing for them.
  if (mLayerId != 0 || !values) return values;
  time = WarpTime(time, false, 0);
  const bool quaternion = mLayerType == kLayerQuaternion;
  const int32_t count = quaternion ? 3 : GetValueCount();

  // Keyless channels take the value now, as the layer's default.
  const bool ownKeyless = mCurve && !mParent && !HasKeysInChain();
  bool anyKeyless = ownKeyless;
  // Once one channel is keyless the whole layer value is computed, though only keyless channels
  // take it as their default.
  for (CurveChannelNode* child : mChildren) anyKeyless = anyKeyless || !child->HasKeysInChain();
  // Nodes wider than 64 values skip the default step but still record the candidate below.
  if (anyKeyless && count <= kMaxLayerValues) {
    double total[kMaxLayerValues] = {};
    if (quaternion) {
      EulerToQuaternion(values, total);
    } else {
      memcpy(total, values, sizeof(double) * static_cast<size_t>(count));
    }
    double layerValues[kMaxLayerValues] = {};
    // Solves for the layer value that makes the blend of all layers equal total at this time.
    ComputeLayerValue(layerValues, total, time, layerId);
    EnsureLayer(layerId);
    if (CurveChannelNode* layer = GetLayer(layerId)) {
      // at walks layerValues in tree order: slot 0 for an own curve, then each child's width.
      int32_t at = 0;
      if (mCurve) {
        if (ownKeyless && layer->mCurve) {
          layer->mCurve->SetDefaultValue(static_cast<float>(layerValues[0]));
          layer->mCurve->ClearCache();
        }
        ++at;
      }
      for (int32_t i = 0; i < GetCount() && i < layer->GetCount(); ++i) {
        CurveChannelNode* target = layer->mChildren[i];
        // A quaternion node's children each hold one quaternion component, so child i reads
        // layerValues[i] (x, y, z, w).
        const int32_t width = quaternion ? 1 : mChildren[i]->GetValueCount();
        // Keyed channels keep their default but still advance at, so later channels read the right
        // slots.
        if (!mChildren[i]->HasKeysInChain() && target->mCurve && at < kMaxLayerValues) {
          target->mCurve->SetDefaultValue(static_cast<float>(layerValues[at]));
          target->mCurve->ClearCache();
        }
        at += width;
      }
    }
  }

  // State 2 marks a user-set candidate that ApplyCandidate has not yet moved into a layer.
  mCandidateState = 2;
  mValueState = 2;
  mValueTime = time;
  const double* p = values;
  int32_t stored = 0;
  // The store keeps the three Euler angles, while each child gets one quaternion component;
  // exactly three input values are consumed.
  if (quaternion) {
    for (int32_t i = 0; i < 3; ++i) mValues[i] = values[i];
    double q[4];
    EulerToQuaternion(values, q);
    for (int32_t i = 0; i < GetCount() && i < 4; ++i) mChildren[i]->SetCandidate(time, &q[i], layerId);
    return values + 3;
  }
  if (mCurve) {
    mValues[stored++] = *p++;
  }
  for (CurveChannelNode* child : mChildren) {
    // Records only each child's first value, and only up to four slots: an own curve plus three
    // children fills slots 0 to 3, and a fourth child's value is not stored.
    if (stored < kValueCapacity) mValues[stored++] = *p;
    // The child's call advances p past all the values its subtree takes.
    p = child->SetCandidate(time, p, layerId);
  }
  return p;
}

const double* CurveChannelNode::FillCaches(ZnxTime time, const double* values,
                                           const double* end) {
  const double* p = values;
  // Stops at end, so a short value run leaves later curves' caches untouched.
  if (mCurve && p < end) {
    mCurve->SetCache(time, *p);
    // A keyless curve evaluates to its default, so the default must carry the value too.
    if (mCurve->GetKeyCount() == 0) mCurve->SetDefaultValue(static_cast<float>(*p));
    ++p;
  }
  for (CurveChannelNode* child : mChildren) p = child->FillCaches(time, p, end);
  return p;
}

const double* CurveChannelNode::SetLayerCandidate(ZnxTime time, const double* values,
                                                  int32_t layerId) {
  // Warps once with this node's time warp; StoreLayerCandidate itself never warps.
  return StoreLayerCandidate(WarpTime(time, false, 0), values, layerId);
}

// The time is already warped: callers that computed it from a warped value time must not
// warp it a second time.
const double* CurveChannelNode::StoreLayerCandidate(ZnxTime time, const double* values,
                                                    int32_t layerId) {
  if (!values) return values;
  // State 1: the candidate now lives in the layer's curve caches rather than in the store.
  mCandidateState = 1;
  mValueState = 1;
  CurveChannelNode* layer = GetLayerCreate(layerId, true);
  if (!layer) return values;
  // A quaternion layer takes four components; any other its channels' values.
  int32_t count = layer->mLayerType == kLayerQuaternion ? 4 : 0;
  // Example: an own curve plus children of widths 1, 1 and 3 gives count 6.
  if (count == 0) {
    count = layer->mCurve ? 1 : 0;
    for (CurveChannelNode* child : layer->mChildren) count += child->GetValueCount();
  }
  return layer->FillCaches(time, values, values + count);
}

void CurveChannelNode::ApplyCandidate(int32_t layerId) {
  // Runs only on the base layer while a user-set candidate is still pending; afterwards the state
  // is 3, so a second call does nothing.
  if (mLayerId != 0 || mCandidateState != 2 || mValueState != 2) return;
  const int32_t count = GetValueCount();
  double total[kMaxLayerValues] = {};
  if (mLayerType == kLayerQuaternion) {
    EulerToQuaternion(mValues, total);
  } else {
    // The store holds four values; wider nodes take the rest from their current blend.
    if (count > kValueCapacity && count <= kMaxLayerValues) {
      Evaluate(total, kMaxLayerValues, mValueTime, nullptr, false);
    }
    for (int32_t i = 0; i < count && i < kValueCapacity; ++i) total[i] = mValues[i];
  }
  double layerValues[kMaxLayerValues] = {};
  ComputeLayerValue(layerValues, total, mValueTime, layerId);
  // mValueTime was warped when the candidate was set, so StoreLayerCandidate is used rather than
  // SetLayerCandidate.
  StoreLayerCandidate(mValueTime, layerValues, layerId);
  mCandidateState = 3;
}

double* CurveChannelNode::GetCurveCandidates(double* out, ZnxTime* outTime) const {
  if (mCurve) {
    *out++ = mCurve->GetCacheValue();
    // With several curves the time left behind is that of the last curve in tree order.
    if (outTime) *outTime = mCurve->GetCacheTime();
  }
  for (CurveChannelNode* child : mChildren) out = child->GetCurveCandidates(out, outTime);
  return out;
}

double* CurveChannelNode::GetCandidate(double* out, ZnxTime* outTime, int32_t layerId) {
  if (mCandidateState == 2 && mLayerId == 0) {
    // An applied candidate lives in the layer's curve caches.
    ApplyCandidate(layerId);
  }
  CurveChannelNode* layer = GetLayer(layerId);
  if (!layer) {
    // A missing layer gives neutral values and null, so callers can tell that no candidate exists.
    IdentityValues(out);
    return nullptr;
  }
  layer->GetCurveCandidates(out, outTime);
  return out;
}

double* CurveChannelNode::GetCandidateValues(double* out) const {
  int32_t count = mLayerType == kLayerQuaternion && mLayerId == 0 ? 3 : GetValueCount();
  // The store holds only four values, so wider nodes answer just their first four.
  if (count > kValueCapacity) count = kValueCapacity;
  for (int32_t i = 0; i < count; ++i) out[i] = mValues[i];
  return out + count;
}

void CurveChannelNode::GetCandidateRaw(double* out, ZnxTime* outTime) const {
  for (int32_t i = 0; i < kValueCapacity; ++i) out[i] = mValues[i];
  if (outTime) *outTime = mValueTime;
}

int32_t CurveChannelNode::KeyCachedCurves(const uint8_t* mask, int32_t index,
                                          uint32_t interpolation, uint32_t tangentMode,
                                          uint32_t insertMode, bool resetExisting, ZnxTime time,
                                          double tolerance) {
  if (mCurve) {
    // index counts curves in tree order and advances even for masked-out curves, keeping mask
    // bytes aligned with curves.
    if (!mask || mask[index]) {
      int32_t inserted = -1;
      mCurve->KeyInsertAtCache(&inserted, interpolation, tangentMode, insertMode, resetExisting,
                               time, tolerance);
    }
    ++index;
  }
  for (CurveChannelNode* child : mChildren) {
    index = child->KeyCachedCurves(mask, index, interpolation, tangentMode, insertMode,
                                   resetExisting, time, tolerance);
  }
  return index;
}

bool CurveChannelNode::KeyCandidateCurves(int32_t* cursor, int32_t layerId,
                                          const uint8_t* channelMask, uint32_t interpolation,
                                          uint32_t tangentMode, uint32_t insertMode,
                                          bool resetExisting, ZnxTime time, double tolerance) {
  (void)cursor;
  if (CurveChannelNode* layer = GetLayer(layerId)) {
    layer->KeyCachedCurves(channelMask, 0, interpolation, tangentMode, insertMode, resetExisting,
                           time, tolerance);
  }
  // Clears the base-layer candidates of the owner's whole chain after keying, even when the layer
  // is missing; always answers true.
  mOwner->ClearCandidate(0, true);
  return true;
}

bool CurveChannelNode::KeyCandidate(int32_t* cursor, int32_t layerId, const uint8_t* channelMask,
                                    bool neutral, uint32_t interpolation, uint32_t tangentMode,
                                    uint32_t insertMode, bool resetExisting, ZnxTime time,
                                    double tolerance) {
  double values[kMaxLayerValues] = {};
  const bool quaternion = mLayerType == kLayerQuaternion;
  const bool userSet = mValueState == 2;
  // The time first: evaluating at the infinite time would store values for no time.
  ZnxTime at = time.Get() == kInfiniteTicks ? mValueTime : time;
  if (at.Get() == kInfiniteTicks) {
    mOwner->ClearCandidate(0, true);
    return true;
  }
  if (userSet) {
    // Candidate state 1 reads the values back from this node's curve caches, any other state from
    // the store.
    if (mCandidateState == 1) {
      GetCurveCandidates(values, nullptr);
    } else {
      GetCandidateValues(values);
    }
  } else {
    // Without a user-set candidate the current blend, including candidates, is what gets keyed.
    Evaluate(values, kMaxLayerValues, at, cursor, true);
  }
  // Warped only after evaluation, because Evaluate applies the time warp itself.
  at = mOwner->WarpTime(at, false, 0);

  double layerValues[kMaxLayerValues] = {};
  if (neutral) {
    IdentityValues(layerValues);
  } else if (!userSet) {
    EvaluateLayerCandidates(layerValues, at, layerId, cursor);
  } else {
    double total[kMaxLayerValues] = {};
    if (quaternion) {
      EulerToQuaternion(values, total);
    } else {
      memcpy(total, values, sizeof(total));
    }
    ComputeLayerValue(layerValues, total, at, layerId, cursor);
  }
  // For Euler layers, the nearest equivalent angles keep keyed rotations from flipping by whole
  // turns.
  if (mLayerType == kLayerEuler && (neutral || userSet)) {
    // Keys that turn the short way from what the layer holds now.
    double current[kMaxLayerValues] = {};
    EvaluateLayer(current, at, layerId, nullptr);
    ZnxVector4 nearest;
    ZnxRotationOrder(mRotationOrder)
        .NearestEquivalentAngles(nearest,
                                 ZnxVector4(layerValues[0], layerValues[1], layerValues[2], 0.0),
                                 ZnxVector4(current[0], current[1], current[2], 0.0));
    for (int32_t i = 0; i < 3; ++i) layerValues[i] = nearest[i];
  }
  // The values are cached first, since KeyCandidateCurves keys each curve at its cached value.
  StoreLayerCandidate(at, layerValues, layerId);
  return KeyCandidateCurves(cursor, layerId, channelMask, interpolation, tangentMode, insertMode,
                            resetExisting, at, tolerance);
}
