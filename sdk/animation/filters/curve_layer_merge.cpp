/*
 * Bakes a stack of layers on a channel tree into sampled curves and hands them to an output node
 * or to a layer of the same chain. MergeLayers checks the range and builds a MergeSampler, which
 * either composes the chosen layers (AccumulateLayers) or solves for what one layer must hold to
 * reach a target (SplitLayers, LayerResidual). The sampler is run on the period grid and around
 * key times, into a dense result tree and optionally a key-time tree that FitKeyTangents and
 * PlaceKeysAdaptively then refine. When every key is constant, MergeStepped writes step keys
 * instead. The result curves are detached into a per-channel array, the source chain may be
 * flattened or pruned, and each curve is handed to one holder or destroyed at the end;
 * BakeLayersIntoBase runs this with fixed settings and then the global filters.
 */
#include "sdk/animation/filters/curve_layer_merge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/animation/filters/znx_curve_filter_unroll.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/filters/znx_gimbal_killer.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector4.h"

namespace {

using Node = CurveChannelNode;
// Every per-sample value buffer in this file has this many slots, so MergeLayers refuses a node
// whose value count exceeds it.
constexpr int32_t kMergeMaxValues = CurveChannelNode::kMaxLayerValues;
// Layer chains are bounded by their strictly rising ids; this only guards a damaged chain.
constexpr int32_t kMergeMaxChain = 1 << 16;

// Values per sample: 4 for a quaternion node, else one per child, and 1 for a childless node that
// holds its own curve. A childless node without a curve gives 0, which MergeLayers rejects.
int32_t MergeValueCount(const Node* node) {
  if (node->GetLayerType() == Node::kLayerQuaternion) return 4;
  const int32_t count = node->GetCount();
  return count == 0 && node->GetCurve() ? 1 : count;
}

// A null list stands for every id, so callers pass null to mean all layers.
bool MergeInList(const ZnxArray<int32_t>* ids, int32_t id) {
  if (!ids) return true;
  for (int32_t value : *ids) {
    if (value == id) return true;
  }
  return false;
}

// The fourth component is 0 because only the three angles describe the rotation.
ZnxAffineMatrix MergeEulerMatrix(const double* angles) {
  ZnxAffineMatrix m;
  m.SetRotation(ZnxVector4(angles[0], angles[1], angles[2], 0.0));
  return m;
}

void MergeReadEuler(const ZnxAffineMatrix& m, double* out) {
  const ZnxVector4 r = m.GetRotation();
  out[0] = r[0];
  out[1] = r[1];
  out[2] = r[2];
}

// Converts ticks to seconds, e.g. ZnxTime::kOneSecond ticks gives 1.0; the tangent slopes below
// are per second.
double MergeSeconds(int64_t ticks) { return double(ticks) / double(ZnxTime::kOneSecond); }

// The curve of value j of a node: its own for a node without children, else child j's.
AnimCurveCore* MergeChannelCurve(Node* node, int32_t j) {
  // A childless node has only channel 0; asking it for any other channel gives null, which callers
  // skip.
  if (node->GetCount() == 0) return j == 0 ? node->GetCurve() : nullptr;
  Node* child = node->Get(j);
  return child ? child->GetCurve() : nullptr;
}

// The layer value of one chain node at the time, neutral where it writes nothing.
void MergeEvaluateOne(Node* head, Node* layer, double* out, ZnxTime time, int32_t* cursor) {
  // The buffer is reset to the layer's neutral values first, so channels the layer does not write
  // still compose as no change.
  layer->IdentityValues(out);
  head->EvaluateLayer(out, time, layer->GetLayerId(), cursor);
}

// Every key time of the chain's curves (the node's own and its children's), sorted, unique.
void MergeCollectKeyTimes(Node* node, bool withChain, std::vector<int64_t>& times) {
  // With withChain false only the node itself is scanned, which MergeStepped uses when a target is
  // given. The step counter stops a damaged chain from looping forever.
  int32_t steps = 0;
  for (Node* layer = node; layer && steps < kMergeMaxChain;
       layer = withChain ? layer->GetNextLayer() : nullptr, ++steps) {
    ZnxArray<Node*> pending;
    pending.Add(layer);
    while (pending.GetCount() > 0) {
      // Depth-first over the subtree with an explicit stack, collecting the keys of the layer's
      // own curve and of every descendant's curve.
      Node* n = pending.RemoveLast();
      if (AnimCurveCore* curve = n->GetCurve()) {
        for (int32_t k = 0; k < curve->GetKeyCount(); ++k) {
          times.push_back(curve->GetKeyTime(k).Get());
        }
      }
      for (int32_t i = 0; i < n->GetCount(); ++i) pending.Add(n->Get(i));
    }
  }
  // Sorting and then removing duplicates turns, e.g., {10, 5, 10} into {5, 10}, so callers can
  // step through the times in order.
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
}

// The values of one sample, by accumulation or as the residual against a target.
struct MergeSampler {
  // Head of the layer chain; every evaluation goes through it with a layer id.
  Node* mNode;
  // Layers to accumulate; null means all of them.
  const ZnxArray<int32_t>* mIds;
  // When set, samples are residuals against this node instead of sums.
  Node* mTarget;
  // Filled by SplitLayers only when a target is given; they stay empty otherwise.
  ZnxArray<Node*> mLower;
  ZnxArray<Node*> mUpper;
  bool mUseTimeWarp;
  // Kept across samples and handed to the chain evaluation as a hint; only the accumulating path
  // uses it.
  int32_t mCursor = 0;

  ZnxTime EvaluationTime(ZnxTime t) const {
    // Time warp is optional. When the warp node's call returns the buffer itself, the time is kept
    // as given; otherwise its first value, in seconds, becomes the evaluation time.
    Node* warp = mUseTimeWarp ? mNode->GetTimeWarp() : nullptr;
    if (!warp) return t;
    double values[kMergeMaxValues] = {};
    if (warp->EvaluateCurves(values, t) == values) return t;
    ZnxTime warped;
    warped.SetSecondDouble(values[0]);
    return warped;
  }

  // previous is the last sample written. It only matters on the target path, where LayerResidual
  // uses it to choose Euler angles close to the last sample.
  void Sample(ZnxTime t, double* out, const double* previous) {
    const ZnxTime time = EvaluationTime(t);
    if (!mTarget) {
      mNode->IdentityValues(out);
      AccumulateLayers(mNode, out, time, mIds, nullptr, &mCursor);
      return;
    }
    double target[kMergeMaxValues];
    mTarget->IdentityValues(target);
    // The target contributes just its own layer at the (possibly warped) time.
    mTarget->EvaluateLayer(target, time, mTarget->GetLayerId());
    LayerResidual(mNode, out, target, time, mLower, mUpper, previous);
  }
};

// A structure-only copy of the node whose leaves hold new empty curves.
Node* MergeResultTree(const Node* node) {
  // The structure is copied without curves, and CreateMissingCurves then gives each leaf a new
  // empty curve for samples to be appended to.
  Node* tree = node->Clone(false, false, false, -1);
  tree->CreateMissingCurves();
  return tree;
}

// A node with children takes one value per child; a leaf takes only values[0], narrowed to float.
void MergeAppend(Node* tree, ZnxTime t, const double* values) {
  if (tree->GetCount() > 0) {
    tree->AppendKeys(t, values, false);
  } else if (AnimCurveCore* curve = tree->GetCurve()) {
    curve->KeyAppendFast(t, float(values[0]));
  }
}

// The constant keys of every channel at the key times of the chain.
void MergeStepped(Node* node, Node* result, int32_t count, ZnxTime start, ZnxTime stop,
                  MergeSampler& sampler, bool withChain) {
  // Used only when every key is constant, so sampling once at each key time reproduces the step
  // exactly.
  std::vector<int64_t> times;
  MergeCollectKeyTimes(node, withChain, times);
  // One 120th of a second: the offset of the second key of a mixed step and the window in which
  // later key times are merged into the current one.
  const int64_t half = ZnxTime::kOneSecond / 120;
  double sum[kMergeMaxValues], second[kMergeMaxValues];
  // Each key is constant, with the "next" flag only when requested, and default weights; it is
  // added by time, so a key already at that time is handled by KeyAdd.
  auto addKey = [&](int32_t j, int64_t ticks, double value, bool next) {
    AnimCurveCore* curve = MergeChannelCurve(result, j);
    if (!curve) return;
    CurveKeyRecord key;
    key.time = ZnxTime(ticks);
    key.value = float(value);
    key.flags = CurveKeyFlag::kConstant | (next ? CurveKeyFlag::kConstantNext : 0u);
    key.data2 = CurveKeyAttributes::Pack(kCurveDefaultWeight, kCurveDefaultWeight);
    curve->KeyAdd(key.time, key);
  };
  // Key times before start are skipped before the main loop.
  size_t i = 0;
  while (i < times.size() && times[i] < start.Get()) ++i;
  while (i < times.size() && times[i] <= stop.Get()) {
    const int64_t h = times[i];
    // Key times are closer than half a step apart only in the window skipped below, so each pass
    // produces fresh keys.
    sampler.Sample(ZnxTime(h), sum, nullptr);
    bool someNext = false, someStandard = false, everyChannel = true;
    for (int32_t j = 0; j < count; ++j) {
      bool found = false;
      int32_t steps = 0;
      for (Node* layer = node; layer && steps < kMergeMaxChain;
           layer = withChain ? layer->GetNextLayer() : nullptr, ++steps) {
        AnimCurveCore* curve = MergeChannelCurve(layer, j);
        if (!curve || curve->GetKeyCount() == 0) continue;
        // KeyFind gives a fractional index. Only a whole, in-range index means this layer has a
        // key exactly at h, and only such keys vote on the step kind.
        const double f = curve->KeyFind(ZnxTime(h));
        const int32_t k = int32_t(f);
        if (f < 0.0 || double(k) != f || k >= curve->GetKeyCount()) continue;
        found = true;
        if (curve->GetKeyFlags(k) & CurveKeyFlag::kConstantNext) {
          someNext = true;
        } else {
          someStandard = true;
        }
      }
      everyChannel = everyChannel && found;
    }
    // The keys are "next" steps only if every channel has a key at h and all of those keys are
    // "next". If some are "next" and some are not, or a channel has no key there, a second plain
    // step is added half a step later so both kinds of hold are kept.
    const bool allNext = someNext && !someStandard && everyChannel;
    const bool mixed = someNext && (someStandard || !everyChannel);
    for (int32_t j = 0; j < count; ++j) addKey(j, h, sum[j], allNext);
    // The overflow check skips the second key when h + half would pass INT64_MAX.
    if (mixed && h <= INT64_MAX - half) {
      // sum is passed as the reference so that target-path Euler values at the second key stay
      // close to the first key's.
      sampler.Sample(ZnxTime(h + half), second, sum);
      for (int32_t j = 0; j < count; ++j) addKey(j, h + half, second[j], false);
    }
    // Key times up to half a step after h are folded into this key. With times {0, half/2,
    // 3*half}, time half/2 is skipped and the next key is at 3*half.
    const int64_t after = h <= INT64_MAX - half ? h + half : INT64_MAX;
    while (i < times.size() && times[i] <= after) ++i;
  }
}

// Keys of every chain node whose id is chosen become a flat step at the neutral values.
void MergeFlatten(Node* node, const ZnxArray<int32_t>* ids, int32_t layerId, uint32_t flags,
                  ZnxTime start, ZnxTime stop) {
  // When the result goes into a layer, that layer must keep its keys. Without a list it is the
  // only layer spared; with a list, membership alone decides.
  const bool spare = (flags & (CurveMergeFlag::kReplaceSpan | CurveMergeFlag::kReplaceCurves));
  int32_t steps = 0;
  for (Node* layer = node; layer && steps < kMergeMaxChain; layer = layer->GetNextLayer(), ++steps) {
    if (ids ? !MergeInList(ids, layer->GetLayerId())
            : (spare && layer->GetLayerId() == layerId)) {
      continue;
    }
    double neutral[kMergeMaxValues];
    // Channels past the buffer size are left untouched.
    const int32_t count = std::min<int32_t>(layer->GetCount(), kMergeMaxValues);
    layer->IdentityValues(neutral);
    for (int32_t j = 0; j < count; ++j) {
      AnimCurveCore* curve = layer->Get(j)->GetCurve();
      if (!curve) continue;
      // An empty curve whose default is the neutral value replaces the range, so the layer holds
      // the neutral value there and composing it changes nothing.
      AnimCurveCore* empty = CreateCurveCore();
      empty->SetDefaultValue(float(neutral[j]));
      curve->ReplaceSpan(*empty, start, stop, false, true, ZnxTime(0));
      DestroyCurveCore(empty);
    }
  }
}

void MergeRemoveLayers(Node* node, const ZnxArray<int32_t>& ids, int32_t layerId,
                       uint32_t flags) {
  // Only kReplaceSpan spares the target layer here, because with kReplaceSpan the result is
  // written into that layer's existing keys.
  const bool spare = (flags & CurveMergeFlag::kReplaceSpan) != 0;
  Node* previous = nullptr;
  Node* layer = node;
  int32_t steps = 0;
  while (layer && steps++ < kMergeMaxChain) {
    Node* next = layer->GetNextLayer();
    const bool chosen = MergeInList(&ids, layer->GetLayerId()) &&
                        !(spare && layer->GetLayerId() == layerId);
    // The head is the node the caller holds and cannot leave the chain, so when chosen only its
    // channel keys are cleared.
    if (chosen && !previous) {
      for (int32_t j = 0; j < layer->GetCount(); ++j) {
        if (AnimCurveCore* curve = layer->Get(j)->GetCurve()) curve->KeyClear();
      }
    } else if (chosen) {
      // Unlinked first, so that destroying it leaves the rest of the chain alone.
      layer->SetNextLayer(nullptr, false);
      previous->SetNextLayer(next, false);
      Node::Destroy(layer);
      // previous stays on the last kept node, so the next kept node links after it.
      layer = next;
      continue;
    }
    previous = layer;
    layer = next;
  }
}

// The chain node of the id; an id between two ids of the chain is made first.
Node* MergeTargetLayer(Node* node, int32_t layerId) {
  // Ids are taken as rising along the chain, so the last node visited has the largest id. With ids
  // 0, 2, 5, id 3 is created, while ids below 0 or above 5 give null and no layer receives the
  // result.
  if (Node* found = node->FindLayer(layerId)) return found;
  int32_t last = node->GetLayerId();
  int32_t steps = 0;
  for (Node* n = node; n && steps < kMergeMaxChain; n = n->GetNextLayer(), ++steps) {
    last = n->GetLayerId();
  }
  if (layerId < node->GetLayerId() || layerId > last) return nullptr;
  node->EnsureLayer(layerId);
  return node->FindLayer(layerId);
}

AnimCurveCore* MergeCopyCurve(const AnimCurveCore* curve) {
  AnimCurveCore* copy = CreateCurveCore();
  // The caller owns the copy and must hand it on or destroy it.
  copy->CopyFrom(*curve, true);
  return copy;
}

}  // namespace

// ---- global filters ------------------------------------------------------------------------

void ApplyGlobalRotationFilter(CurveChannelNode* node, ZnxTime start, ZnxTime stop) {
  if (!node) return;
  // The mode is read from the global settings at each call; values other than 1 and 2 apply no
  // filter.
  const int32_t mode = GetRotationFilterMode();
  if (mode == 1) {
    ZnxCurveFilterGimbleKiller killer;
    killer.SetStartTime(start);
    killer.SetStopTime(stop);
    killer.Apply(node, true);
  } else if (mode == 2) {
    ZnxCurveFilterUnroll unroll;
    unroll.SetStartTime(start);
    unroll.SetStopTime(stop);
    unroll.Apply(node, true);
  }
}

void ApplyGlobalConstantKeyReducer(CurveChannelNode* node, ZnxTime start, ZnxTime stop) {
  if (!node) return;
  ZnxCurveFilterConstantKeyReducer reducer;
  reducer.SetStartTime(start);
  reducer.SetStopTime(stop);
  reducer.SetKeepOneKey(true);
  // Each kind of channel gets its own global precision before the reducer runs on the node and its
  // children.
  reducer.SetTranslationPrecision(GetReducerTranslationPrecision());
  reducer.SetRotationPrecision(GetReducerRotationPrecision());
  reducer.SetScalingPrecision(GetReducerScalingPrecision());
  reducer.SetOtherPrecision(GetReducerOtherPrecision());
  reducer.Apply(node, true);
}

// ---- value algebra -------------------------------------------------------------------------

void ComposeValues(const CurveChannelNode* node, double* out, const double* a,
                   const double* b) {
  // out may be the same buffer as a, as AccumulateLayers passes it: the element-wise cases read
  // before writing each slot, and the rotation cases finish the product before writing out.
  if (!node || !out || !a || !b) return;
  const int32_t count = std::min(MergeValueCount(node), kMergeMaxValues);
  switch (node->GetLayerType()) {
    case Node::kLayerPlain:
    case Node::kLayerAdditive:
      // Additive example: a = {1, 2} and b = {3, 4} give {4, 6}.
      for (int32_t i = 0; i < count; ++i) out[i] = a[i] + b[i];
      break;
    case Node::kLayerMultiply:
      // Multiplicative example: {2, 3} times {0.5, 2} gives {1, 6}.
      for (int32_t i = 0; i < count; ++i) out[i] = a[i] * b[i];
      break;
    case Node::kLayerEuler:
      // Order matters for rotations: a is applied as the left factor, so swapping a and b changes
      // the result.
      if (count >= 3) MergeReadEuler(MergeEulerMatrix(a).Multiply(MergeEulerMatrix(b)), out);
      break;
    case Node::kLayerQuaternion: {
      ZnxQuaternion product;
      // The quaternion case always uses four slots, whatever count says.
      ZnxQuaternion(a[0], a[1], a[2], a[3]).MultiplyInto(ZnxQuaternion(b[0], b[1], b[2], b[3]),
                                                         product);
      for (int i = 0; i < 4; ++i) out[i] = product[i];
      break;
    }
    default:
      break;
  }
}

void InvertValue(const CurveChannelNode* node, double* out, const double* a) {
  if (!node || !out || !a) return;
  const int32_t count = std::min(MergeValueCount(node), kMergeMaxValues);
  switch (node->GetLayerType()) {
    case Node::kLayerPlain:
    case Node::kLayerAdditive:
      // Additive example: {3, -2} gives {-3, 2}, which composes with the original to the neutral
      // {0, 0}.
      for (int32_t i = 0; i < count; ++i) out[i] = -a[i];
      break;
    case Node::kLayerMultiply:
      // A channel scaled to nothing cannot be undone; it stays 0 instead of turning infinite.
      for (int32_t i = 0; i < count; ++i) out[i] = a[i] != 0.0 ? 1.0 / a[i] : 0.0;
      break;
    case Node::kLayerEuler:
      if (count >= 3) MergeReadEuler(MergeEulerMatrix(a).Inverse(), out);
      break;
    case Node::kLayerQuaternion:
      // Negating the vector part gives the conjugate, which undoes a unit quaternion rotation.
      out[0] = -a[0];
      out[1] = -a[1];
      out[2] = -a[2];
      out[3] = a[3];
      break;
    default:
      break;
  }
}

void AccumulateLayers(CurveChannelNode* node, double* out, ZnxTime time,
                      const ZnxArray<int32_t>* layerIds, int32_t* position, int32_t* cursor) {
  // position is accepted but ignored; every chosen layer is found by a full search of the list.
  if (!node || !out) return;
  (void)position;  // the list is searched whole: ids are few
  double value[kMergeMaxValues];
  int32_t steps = 0;
  // Layers compose in chain order, which matters for the non-commutative Euler and quaternion
  // types.
  for (Node* layer = node; layer && steps < kMergeMaxChain;
       layer = layer->GetNextLayer(), ++steps) {
    if (!MergeInList(layerIds, layer->GetLayerId())) continue;
    MergeEvaluateOne(node, layer, value, time, cursor);
    ComposeValues(node, out, out, value);
  }
}

// A node whose id equals layerId goes in neither list. With chosen ids 0, 1, 2 and layerId 1,
// lower is {0} and upper is {2}.
void SplitLayers(CurveChannelNode* node, const ZnxArray<int32_t>* layerIds, int32_t layerId,
                 ZnxArray<CurveChannelNode*>& lower, ZnxArray<CurveChannelNode*>& upper) {
  int32_t steps = 0;
  for (Node* layer = node; layer && steps < kMergeMaxChain;
       layer = layer->GetNextLayer(), ++steps) {
    if (!MergeInList(layerIds, layer->GetLayerId())) continue;
    if (layer->GetLayerId() < layerId) lower.Add(layer);
    if (layer->GetLayerId() > layerId) upper.Add(layer);
  }
}

void LayerResidual(CurveChannelNode* node, double* out, const double* target, ZnxTime time,
                   const ZnxArray<CurveChannelNode*>& lower,
                   const ZnxArray<CurveChannelNode*>& upper, const double* reference) {
  if (!node || !out || !target) return;
  double below[kMergeMaxValues], above[kMergeMaxValues], value[kMergeMaxValues];
  // Both partial results start neutral, so an empty list contributes no change.
  node->IdentityValues(below);
  node->IdentityValues(above);
  for (Node* layer : lower) {
    MergeEvaluateOne(node, layer, value, time, nullptr);
    ComposeValues(node, below, below, value);
  }
  for (Node* layer : upper) {
    MergeEvaluateOne(node, layer, value, time, nullptr);
    ComposeValues(node, above, above, value);
  }
  // This solves below . X . above = target for X. Additive example: target 10, below 3 and above 2
  // give X = -3 + 10 - 2 = 5.
  double inverse[kMergeMaxValues], step[kMergeMaxValues];
  InvertValue(node, inverse, below);
  ComposeValues(node, step, inverse, target);
  InvertValue(node, inverse, above);
  ComposeValues(node, out, step, inverse);
  // The Euler residual is moved to the equivalent angles nearest the reference so that consecutive
  // samples do not jump. Rotation orders outside 0..5 are left as computed.
  if (node->GetLayerType() == Node::kLayerEuler && reference && MergeValueCount(node) >= 3) {
    const int32_t order = node->GetRotationOrder();
    if (order >= 0 && order <= 5) {
      ZnxVector4 nearest;
      ZnxRotationOrder(order).NearestEquivalentAngles(
          nearest, ZnxVector4(out[0], out[1], out[2], 0.0),
          ZnxVector4(reference[0], reference[1], reference[2], 0.0));
      for (int i = 0; i < 3; ++i) out[i] = nearest[i];
    }
  }
}

// ---- the merge driver ----------------------------------------------------------------------

bool MergeLayers(CurveChannelNode* node, const ZnxArray<int32_t>* layerIds, int32_t layerId,
                 uint32_t flags, ZnxTime start, ZnxTime stop, ZnxTime period,
                 CurveChannelNode* output, CurveChannelNode* target, bool useTimeWarp,
                 const CurveMergeOptions* options) {
  // The checks run before anything is allocated or changed, so a false return leaves the tree as
  // it was.
  if (!node || period.Get() < 1 || stop.Get() < start.Get()) return false;
  const int32_t count = MergeValueCount(node);
  if (count <= 0 || count > kMergeMaxValues) return false;
  // A file's key span can reach hundreds of millions of seconds: bound the sampling first.
  const uint64_t span = uint64_t(stop.Get()) - uint64_t(start.Get());
  // Refuses 2^22 or more periods. For example, a 10-second span at a 30th of a second is 300
  // periods and passes.
  if (span / uint64_t(period.Get()) >= uint64_t(kCurveMergeMaxSamples)) return false;
  const bool enabled = options && options->mEnabled;

  // The sampler holds the lower/upper split and the evaluation cursor for every sample taken
  // below.
  MergeSampler sampler{node, layerIds, target, {}, {}, useTimeWarp};
  if (target) SplitLayers(node, layerIds, layerId, sampler.mLower, sampler.mUpper);

  // Each slot ends up owning one detached result curve until it is handed on or destroyed at the
  // end.
  AnimCurveCore* results[kMergeMaxValues] = {};
  Node* dense = MergeResultTree(node);
  Node* keyed = nullptr;
  // kept is the tree whose curves become the result: the dense samples unless the options choose
  // the key-time tree.
  Node* kept = dense;

  // The stepped path needs the options, no layer list, and only constant keys (across the whole
  // chain unless a target is given).
  if (enabled && !layerIds && AllKeysOfInterpolation(node, CurveKeyFlag::kConstant, !target)) {
    MergeStepped(node, dense, count, start, stop, sampler, !target);
  } else {
    if (enabled) keyed = MergeResultTree(node);
    std::vector<int64_t> keyTimes;
    if (enabled) MergeCollectKeyTimes(node, true, keyTimes);
    // A negative key step is clamped to 0, so the three times around a key collapse into one after
    // the de-duplication.
    const int64_t keyStep = enabled ? std::max<int64_t>(options->mKeyStep.Get(), 0) : 0;
    // The sample times: the grid, and with the options the times around every key time.
    std::vector<int64_t> times;
    // Grid times are start, start + period, and so on. The loop stops once less than a period
    // remains, so the offset never wraps. With start 0, stop 100 and period 30 the grid is 0, 30,
    // 60, 90.
    for (uint64_t offset = 0; offset <= span; offset += uint64_t(period.Get())) {
      times.push_back(int64_t(uint64_t(start.Get()) + offset));
      if (span - offset < uint64_t(period.Get())) break;
    }
    for (int64_t h : keyTimes) {
      for (int64_t d : {-keyStep, int64_t(0), keyStep}) {
        // Times that would overflow are skipped, and times outside start..stop are dropped.
        if ((d < 0 && h < INT64_MIN + 1 - d) || (d > 0 && h > INT64_MAX - d)) continue;
        const int64_t t = h + d;
        if (t >= start.Get() && t <= stop.Get()) times.push_back(t);
      }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    double sample[kMergeMaxValues], previous[kMergeMaxValues];
    bool havePrevious = false;
    // With a target, LayerResidual already aligns Euler angles, so this alignment runs only on the
    // accumulating path.
    const bool euler = node->GetLayerType() == Node::kLayerEuler && node->GetCount() > 0 &&
                       count >= 3 && !target;
    size_t nextKey = 0;
    for (int64_t t : times) {
      sampler.Sample(ZnxTime(t), sample, havePrevious ? previous : nullptr);
      if (euler && havePrevious) {
        const int32_t order = node->GetRotationOrder();
        ZnxVector4 nearest;
        // Here an out-of-range rotation order falls back to order 0, where LayerResidual skips the
        // alignment.
        ZnxRotationOrder(order >= 0 && order <= 5 ? order : 0)
            .NearestEquivalentAngles(nearest, ZnxVector4(sample[0], sample[1], sample[2], 0.0),
                                     ZnxVector4(previous[0], previous[1], previous[2], 0.0));
        for (int i = 0; i < 3; ++i) sample[i] = nearest[i];
      }
      MergeAppend(dense, ZnxTime(t), sample);
      while (nextKey < keyTimes.size() && keyTimes[nextKey] < t) ++nextKey;
      if (keyed && nextKey < keyTimes.size() && keyTimes[nextKey] == t) {
        MergeAppend(keyed, ZnxTime(t), sample);
      }
      // Only count values are kept as the reference for the next sample.
      std::copy(sample, sample + count, previous);
      havePrevious = true;
    }
    if (keyed) {
      if (options->mFitTangents) {
        // The key-time curves are fitted against the dense curves, used as the reference.
        ApplyKeyOperationOnNodeTrees(keyed, dense, options->mKeyStep, options->mFitTolerance);
      }
      if (options->mReduce) {
        // Keys are added between key times where the key-time curves stray from the dense ones by
        // more than the reduce tolerance.
        ApplySegmentOperationOnNodeTrees(keyed, dense, options->mReduceTolerance,
                                         options->mSubdivisions, options->mFitPlacedKeys,
                                         options->mKeyStep, options->mFitTolerance, false);
      }
      if (!options->mUseGridCurves) kept = keyed;
    }
  }
  for (int32_t j = 0; j < count; ++j) {
    // A childless tree holds its single curve itself. The curve is moved into results, and the
    // holder is left with none so that destroying the tree at the end does not destroy it.
    Node* holder = kept->GetCount() == 0 ? kept : kept->Get(j);
    if (!holder) continue;
    results[j] = holder->GetCurve();
    holder->SetCurve(nullptr, false);
  }

  // Flattening takes precedence; layers are removed only when kFlatten is absent and a list is
  // given.
  if (flags & CurveMergeFlag::kFlatten) {
    MergeFlatten(node, layerIds, layerId, flags, start, stop);
  } else if ((flags & CurveMergeFlag::kRemoveLayers) && layerIds) {
    MergeRemoveLayers(node, *layerIds, layerId, flags);
  }

  // The result curves have one owner each: the output node takes them first, a layer the
  // flags name gets copies then.
  const bool toLayer = (flags & (CurveMergeFlag::kReplaceSpan | CurveMergeFlag::kReplaceCurves));
  // With a layer to fill, the output keeps the original curve and results keeps a copy for the
  // layer; otherwise the slot is emptied.
  if (output) {
    for (int32_t j = 0; j < count; ++j) {
      // A childless output takes only channel 0.
      Node* holder = output->GetCount() == 0 ? (j == 0 ? output : nullptr) : output->Get(j);
      if (!holder || !results[j]) continue;
      AnimCurveCore* curve = results[j];
      results[j] = toLayer ? MergeCopyCurve(curve) : nullptr;
      holder->ReplaceCurve(curve);
    }
  }
  // This may create the layer when its id lies inside the chain's id range; a null result leaves
  // the curves in results to be destroyed.
  Node* layer = toLayer ? MergeTargetLayer(node, layerId) : nullptr;
  if (layer && (flags & CurveMergeFlag::kReplaceSpan)) {
    // A structure copy of the layer carries the results, so ReplaceSpan replaces only start..stop
    // and keeps the layer's keys outside it.
    Node* copy = layer->Clone(false, false, false, -1);
    for (int32_t j = 0; j < count; ++j) {
      Node* holder = copy->GetCount() == 0 ? (j == 0 ? copy : nullptr) : copy->Get(j);
      if (holder && results[j]) {
        // The curve now belongs to the copy and is destroyed with it below, so its slot is
        // cleared.
        holder->SetCurve(results[j], true);
        results[j] = nullptr;
      }
    }
    layer->ReplaceSpan(*copy, start, stop, false, true, ZnxTime(0));
    Node::Destroy(copy);
  } else if (layer) {
    for (int32_t j = 0; j < count; ++j) {
      Node* holder = layer->GetCount() == 0 ? (j == 0 ? layer : nullptr) : layer->Get(j);
      if (!holder || !results[j]) continue;
      // Whole-curve replacement keeps the old curve's color and tag on the new one.
      if (const AnimCurveCore* old = holder->GetCurve()) {
        results[j]->SetColor(old->GetColor());
        results[j]->SetTag(old->GetTag());
      }
      holder->ReplaceCurve(results[j]);
      results[j] = nullptr;
    }
  }
  // Curves that no holder took are destroyed here, along with both sample trees.
  for (AnimCurveCore* curve : results) {
    if (curve) DestroyCurveCore(curve);
  }
  Node::Destroy(dense);
  if (keyed) Node::Destroy(keyed);
  return true;
}

bool BakeLayersIntoBase(CurveChannelNode* node, const CurveChannelNode* spanReference) {
  // Without a layer above the base there is nothing to bake.
  if (!node || !node->GetNextLayer()) return false;
  // The time span comes from spanReference when one is given, otherwise from the tree itself; an
  // empty span means no bake.
  const CurveChannelNode* spanOf = spanReference ? spanReference : node;
  ZnxTime start, stop;
  if (!spanOf->GetTimeSpan(start, stop)) return false;
  // A null list merges every layer, and kReplaceCurves puts the sum into layer 0. There is no
  // output or target, time warp is on, and there are no refinement options.
  if (!MergeLayers(node, nullptr, 0, CurveMergeFlag::kReplaceCurves, start, stop,
                   GetMergePeriod(), nullptr, nullptr, true, nullptr)) {
    return false;
  }
  // The rotation filter runs over all time, not just the baked span.
  ApplyGlobalRotationFilter(node, ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite));
  if (GetApplyConstantKeyReducer()) {
    // This reducer runs with its own settings, not the global precisions set in
    // ApplyGlobalConstantKeyReducer.
    ZnxCurveFilterConstantKeyReducer reducer;
    reducer.Apply(node, true);
  }
  return true;
}

// ---- sampling operations -------------------------------------------------------------------

void FitKeyTangents(int32_t index, AnimCurveCore* curve, AnimCurveCore* reference,
                    ZnxTime step, double tolerance) {
  if (!curve || !reference || step.Get() < 1 || index < 0 || index >= curve->GetKeyCount()) {
    return;
  }
  const int64_t t = curve->GetKeyTime(index).Get();
  const double v = curve->GetKeyValue(index);
  const double s = MergeSeconds(step.Get());
  const bool last = index == curve->GetKeyCount() - 1;
  // Left slope: the change from the reference one step earlier to the key value, per second. For v
  // = 2, a reference value of 1 and a step of a 120th of a second, g = 120. The first key gets 0.
  const double g =
      index > 0 && t >= INT64_MIN + 1 + step.Get()
          ? (v - reference->Evaluate(ZnxTime(t - step.Get()))) / s
          : 0.0;
  // Right slope: the change from the key value to the reference one step later. The last key gets
  // 0, and times that would overflow give 0 as well.
  const double h = !last && t <= INT64_MAX - 1 - step.Get()
                       ? (reference->Evaluate(ZnxTime(t + step.Get())) - v) / s
                       : 0.0;
  const bool leftOff = index > 0 && std::fabs(g - curve->KeyGetLeftDerivative(index)) > tolerance;
  const bool rightOff = !last && std::fabs(h - curve->KeyGetRightDerivative(index)) > tolerance;
  // The tangents change only when at least one side is off by more than the tolerance. Both sides
  // are then set, in broken mode so they can differ.
  if (!leftOff && !rightOff) return;
  curve->KeySetTangentMode(index, CurveKeyFlag::kModeUserBroken, false);
  curve->KeySetLeftDerivative(index, float(g));
  curve->KeySetRightDerivative(index, float(h));
}

void InsertKeyFromReference(ZnxTime time, double value, AnimCurveCore* curve,
                            AnimCurveCore* reference, bool fit, ZnxTime step, double tolerance) {
  if (!curve) return;
  int32_t index = -1;
  curve->KeyInsert(time, &index);
  // A failed insert leaves the curve as it was.
  if (index < 0 || index >= curve->GetKeyCount()) return;
  curve->KeySetValue(index, float(value));
  // The value is set after the insert, so listeners are told of the change explicitly.
  curve->NotifyChange(CurveChange::kValue, index);
  if (fit) FitKeyTangents(index, curve, reference, step, tolerance);
}

void PlaceKeysAdaptively(ZnxTime start, ZnxTime end, AnimCurveCore* curve,
                         AnimCurveCore* reference, double tolerance, int32_t n, bool fit,
                         ZnxTime step, double fitTolerance, bool withSiblings,
                         const ZnxArray<AnimCurveCore*>* siblings,
                         const ZnxArray<AnimCurveCore*>* siblingReferences) {
  if (start.Get() >= end.Get() || !curve || !reference || n < 2) return;
  // The interval is split in unsigned arithmetic to avoid overflow. Parts of a 120th of a second
  // or less stop the recursion, which bounds its depth.
  const int64_t part = int64_t((uint64_t(end.Get()) - uint64_t(start.Get())) / uint64_t(n));
  if (part <= ZnxTime::kOneSecond / 120) return;
  for (int32_t i = 1; i <= n - 1; ++i) {
    const ZnxTime t(start.Get() + int64_t(i) * part);
    const double wanted = reference->Evaluate(t);
    // Points already within tolerance get no key, and the part around them is not refined further.
    if (std::fabs(curve->Evaluate(t) - wanted) <= tolerance) continue;
    InsertKeyFromReference(t, wanted, curve, reference, fit, step, fitTolerance);
    // Sibling channels get a key at the same time from their own references, so channels keep keys
    // at matching times.
    if (withSiblings && siblings && siblingReferences) {
      for (int32_t j = 0; j < siblings->GetCount() && j < siblingReferences->GetCount(); ++j) {
        AnimCurveCore* sibling = (*siblings)[j];
        AnimCurveCore* siblingReference = (*siblingReferences)[j];
        if (!sibling || !siblingReference) continue;
        InsertKeyFromReference(t, siblingReference->Evaluate(t), sibling, siblingReference, fit,
                               step, fitTolerance);
      }
    }
    // The part left of the new key is refined; only the last point also refines the part to its
    // right. With n = 2 a key at the midpoint leads to both halves being refined.
    PlaceKeysAdaptively(ZnxTime(start.Get() + int64_t(i - 1) * part), t, curve, reference,
                        tolerance, n, fit, step, fitTolerance, withSiblings, siblings,
                        siblingReferences);
    if (i == n - 1) {
      PlaceKeysAdaptively(t, ZnxTime(t.Get() + part), curve, reference, tolerance, n, fit, step,
                          fitTolerance, withSiblings, siblings, siblingReferences);
    }
  }
}

void ApplyKeyOperationOnNodeTrees(CurveChannelNode* tree, CurveChannelNode* other,
                                  ZnxTime period, double tolerance) {
  // Walks both trees in parallel, so they must have the same shape; mismatched child counts stop
  // the walk at that node.
  if (!tree || !other || tree->GetCount() != other->GetCount()) return;
  AnimCurveCore* curve = tree->GetCurve();
  AnimCurveCore* reference = other->GetCurve();
  if (curve && reference) {
    // A non-positive period does nothing, which matches FitKeyTangents rejecting steps under one
    // tick.
    if (period.Get() <= 0) return;
    for (int32_t k = 0; k < curve->GetKeyCount(); ++k) {
      FitKeyTangents(k, curve, reference, period, tolerance);
    }
    return;
  }
  for (int32_t i = 0; i < tree->GetCount(); ++i) {
    ApplyKeyOperationOnNodeTrees(tree->Get(i), other->Get(i), period, tolerance);
  }
}

namespace {

void MergeSegmentWalk(Node* tree, Node* other, double tolerance, int32_t n, bool fit,
                      ZnxTime step, double fitTolerance, bool withSiblings,
                      const ZnxArray<AnimCurveCore*>* siblings,
                      const ZnxArray<AnimCurveCore*>* siblingReferences) {
  if (!tree || !other || tree->GetCount() != other->GetCount()) return;
  AnimCurveCore* curve = tree->GetCurve();
  AnimCurveCore* reference = other->GetCurve();
  if (curve && reference) {
    // The key times are read first: the operation adds keys between them.
    ZnxArray<int64_t> times;
    for (int32_t k = 0; k < curve->GetKeyCount(); ++k) times.Add(curve->GetKeyTime(k).Get());
    for (int32_t k = 0; k + 1 < times.GetCount(); ++k) {
      PlaceKeysAdaptively(ZnxTime(times[k]), ZnxTime(times[k + 1]), curve, reference, tolerance,
                          n, fit, step, fitTolerance, withSiblings, siblings, siblingReferences);
    }
    return;
  }
  for (int32_t i = 0; i < tree->GetCount(); ++i) {
    ZnxArray<AnimCurveCore*> mine, theirs;
    // For child i, the siblings are the other children's curves in both trees, so a key placed on
    // one channel also lands on the others.
    if (withSiblings) {
      for (int32_t j = 0; j < tree->GetCount(); ++j) {
        if (j == i) continue;
        mine.Add(tree->Get(j)->GetCurve());
        theirs.Add(other->Get(j)->GetCurve());
      }
    }
    MergeSegmentWalk(tree->Get(i), other->Get(i), tolerance, n, fit, step, fitTolerance,
                     withSiblings, withSiblings ? &mine : siblings,
                     withSiblings ? &theirs : siblingReferences);
  }
}

}  // namespace

void ApplySegmentOperationOnNodeTrees(CurveChannelNode* tree, CurveChannelNode* other,
                                      double tolerance, int32_t n, bool fit, ZnxTime step,
                                      double fitTolerance, bool withSiblings) {
  // The walk starts without siblings; child nodes build their own sibling lists when withSiblings
  // is set.
  MergeSegmentWalk(tree, other, tolerance, n, fit, step, fitTolerance, withSiblings, nullptr,
                   nullptr);
}

// ---- small helpers -------------------------------------------------------------------------

void RotationBetween(const double* origin, const double* a, const double* b, double* out) {
  // u and v are the two directions from the origin.
  double u[3], v[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = a[i] - origin[i];
    v[i] = b[i] - origin[i];
  }
  const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  out[0] = out[1] = out[2] = 0.0;
  // A zero-length direction has no rotation, so out stays 0, 0, 0.
  if (lu == 0.0 || lv == 0.0) return;
  double same = 0.0, opposite = 0.0;
  for (int i = 0; i < 3; ++i) {
    same = std::max(same, std::fabs(u[i] / lu - v[i] / lv));
    opposite = std::max(opposite, std::fabs(u[i] / lu + v[i] / lv));
  }
  // Directions that match within 0.001 per unit-vector component give no rotation.
  if (same <= 0.001) return;
  // Opposite directions have no unique axis, so the result is 180 degrees on the first angle.
  if (opposite <= 0.001) {
    out[0] = 180.0;
    return;
  }
  // The cross product as the axis and dot + |u||v| as w give, once normalized, the rotation from u
  // to v. For u = (1,0,0) and v = (0,1,0) this is (0, 0, 1, 1), a 90-degree turn about z.
  const ZnxQuaternion q(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                        u[0] * v[1] - u[1] * v[0],
                        u[0] * v[0] + u[1] * v[1] + u[2] * v[2] + lu * lv);
  ZnxQuaternion unit = q;
  unit.Normalize();
  ZnxAffineMatrix m;
  m.SetQuaternion(unit);
  MergeReadEuler(m, out);
}

double AutoDerivativeLinear(double a, double b, double c) {
  // A linear blend: a = 100 gives b, a = -100 gives c, and a = 0 gives the average. With b = 2 and
  // c = 4, a = 0 gives 3.
  return ((a + 100.0) * b + (100.0 - a) * c) / 200.0;
}

double AutoDerivativeAbove(double a, double b, double c) {
  // Adds 1000 times ((a - 500) / 500)^2 to the linear blend, positive when b > c. At a = 500 the
  // added term is 0.
  const double s = b > c ? 1000.0 : -1000.0;
  return AutoDerivativeLinear(a, b, c) + s * SquareTimes((a - 500.0) / 500.0, 1.0);
}

double AutoDerivativeBelow(double a, double b, double c) {
  // The mirror of AutoDerivativeAbove: the added term vanishes at a = -500, and its sign is the
  // opposite.
  const double s = b > c ? -1000.0 : 1000.0;
  return AutoDerivativeLinear(a, b, c) + s * SquareTimes((a + 500.0) / 500.0, 1.0);
}

double AutoDerivativeAboveInclusive(double a, double b, double c) {
  // Differs from AutoDerivativeAbove only when b == c, where the term is added as positive instead
  // of negative.
  const double s = b >= c ? 1000.0 : -1000.0;
  return AutoDerivativeLinear(a, b, c) + s * SquareTimes((a - 500.0) / 500.0, 1.0);
}

double AutoDerivativeBelowInclusive(double a, double b, double c) {
  // Differs from AutoDerivativeBelow only when b == c, where the term is negative instead of
  // positive.
  const double s = b >= c ? -1000.0 : 1000.0;
  return AutoDerivativeLinear(a, b, c) + s * SquareTimes((a + 500.0) / 500.0, 1.0);
}
