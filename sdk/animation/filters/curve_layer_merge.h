#pragma once
// Baking the layers of a channel tree into one layer, and the value algebra and sampling
// operations it rests on. The readers of the older native layouts, which stack several layers
// on one animated property, bake them into the base layer with MergeLayers (flag 16) and then
// clean the result with the filters the global settings choose.
//
// Values hold one double per channel (per child, or one for a node that holds its own curve;
// four for a quaternion node) and follow the node's layer type: plain and additive values add,
// multiplicative ones multiply, Euler rotations (degrees) compose as matrices and quaternions
// (x, y, z, w) multiply. Other layer types have no algebra: nothing is written.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_time.h"

class AnimCurveCore;
class CurveChannelNode;

// The optional sampling refinements of MergeLayers.
struct CurveMergeOptions {
  // Sample around the key times of every layer as well as on the period grid.
  bool mEnabled = false;
  // Fit the tangents of the key-time curves to the dense samples (FitKeyTangents).
  bool mFitTangents = true;
  double mFitTolerance = 1.0;
  // Distance of the extra samples around each key time, and step of the tangent fit.
  ZnxTime mKeyStep = ZnxTime(ZnxTime::kOneSecond / 120);
  // Add keys where the key-time curves stray from the dense samples (PlaceKeysAdaptively).
  bool mReduce = true;
  double mReduceTolerance = 0.25;
  bool mFitPlacedKeys = true;
  int32_t mSubdivisions = 2;
  bool mReserved = true;
  // Keep the dense curves instead of the key-time curves.
  bool mUseGridCurves = false;
};

// The same options with a range and a period in front.
struct CurveMergeRangeOptions {
  ZnxTime mStart = ZnxTime(ZnxTime::kMinusInfinite);
  ZnxTime mStop = ZnxTime(ZnxTime::kInfinite);
  ZnxTime mPeriod = ZnxTime(ZnxTime::kOneSecond / 30);
  CurveMergeOptions mOptions;
};

namespace CurveMergeFlag {
enum : uint32_t {
  // The merged layers become flat steps at their neutral values over the range.
  kFlatten = 4,
  // The merged layers (of the layer list) leave the chain; the base layer is emptied.
  kRemoveLayers = 2,
  // The result replaces the keys of the given layer over the range.
  kReplaceSpan = 8,
  // The result curves replace the curves of the given layer.
  kReplaceCurves = 16,
};
}  // namespace CurveMergeFlag

// A merge of more samples than this is refused (about 38 hours at 30 samples a second).
inline constexpr int64_t kCurveMergeMaxSamples = int64_t(1) << 22;

// With rotation filter mode 1 a gimbal killer over the range on the node and its children,
// with mode 2 an unroll filter; otherwise nothing.
void ApplyGlobalRotationFilter(CurveChannelNode* node, ZnxTime start, ZnxTime stop);
// A constant key reducer over the range with the global precisions, keeping one key.
void ApplyGlobalConstantKeyReducer(CurveChannelNode* node, ZnxTime start, ZnxTime stop);

// out = a composed with b by the node's layer type.
void ComposeValues(const CurveChannelNode* node, double* out, const double* a, const double* b);
// out = the inverse of a by the node's layer type (a multiplicative 0 stays 0).
void InvertValue(const CurveChannelNode* node, double* out, const double* a);
// Composes into out (which starts at the neutral values) the value at the time of the node and
// of each node after it in its layer chain whose id is in the ascending list (every node
// without a list). position and cursor are the caller's hints (null allowed).
void AccumulateLayers(CurveChannelNode* node, double* out, ZnxTime time,
                      const ZnxArray<int32_t>* layerIds, int32_t* position, int32_t* cursor);
// The nodes of the chain (named in the list, when given) below and above the layer id.
void SplitLayers(CurveChannelNode* node, const ZnxArray<int32_t>* layerIds, int32_t layerId,
                 ZnxArray<CurveChannelNode*>& lower, ZnxArray<CurveChannelNode*>& upper);
// out = inverse(sum of lower) . target . inverse(sum of upper); Euler results are moved to the
// angles closest to the reference (null: as they come).
void LayerResidual(CurveChannelNode* node, double* out, const double* target, ZnxTime time,
                   const ZnxArray<CurveChannelNode*>& lower,
                   const ZnxArray<CurveChannelNode*>& upper, const double* reference);

// Bakes the layer chain of node (the layers of the list, or all of them) over start .. stop at
// the period and hands the result to the output node and/or the layer the flags name. With a
// target node the result is what the layer must hold so that the chain gives the target.
// False, nothing changed, for a missing node, a period under one tick, an empty or reversed
// range, a node wider than the value buffers, or more than kCurveMergeMaxSamples samples.
bool MergeLayers(CurveChannelNode* node, const ZnxArray<int32_t>* layerIds, int32_t layerId,
                 uint32_t flags, ZnxTime start, ZnxTime stop, ZnxTime period,
                 CurveChannelNode* output, CurveChannelNode* target, bool useTimeWarp,
                 const CurveMergeOptions* options);

// The bake of a layered tree as the readers of the older layouts run it: every layer summed
// into the base layer over the key span of the time-warp node (or of the tree) at the global
// merge period, then the global rotation filter and, when set, a constant key reducer. False
// when the tree has no layers above its base or nothing could be merged.
bool BakeLayersIntoBase(CurveChannelNode* node, const CurveChannelNode* spanReference);

// Gives key index of curve the slopes of the reference around the key time when they differ
// from its own by more than the tolerance.
void FitKeyTangents(int32_t index, AnimCurveCore* curve, AnimCurveCore* reference,
                    ZnxTime step, double tolerance);
// A shape-keeping key at the time, given the value (and fitted tangents with fit).
void InsertKeyFromReference(ZnxTime time, double value, AnimCurveCore* curve,
                            AnimCurveCore* reference, bool fit, ZnxTime step, double tolerance);
// Adds keys between start and end where the curve strays from the reference by more than the
// tolerance, refining each part of the interval split in n.
void PlaceKeysAdaptively(ZnxTime start, ZnxTime end, AnimCurveCore* curve,
                         AnimCurveCore* reference, double tolerance, int32_t n, bool fit,
                         ZnxTime step, double fitTolerance, bool withSiblings,
                         const ZnxArray<AnimCurveCore*>* siblings,
                         const ZnxArray<AnimCurveCore*>* siblingReferences);
// FitKeyTangents on every key of the tree's curves against the other tree's.
void ApplyKeyOperationOnNodeTrees(CurveChannelNode* tree, CurveChannelNode* other,
                                  ZnxTime period, double tolerance);
// PlaceKeysAdaptively between every two consecutive keys of the tree's curves.
void ApplySegmentOperationOnNodeTrees(CurveChannelNode* tree, CurveChannelNode* other,
                                      double tolerance, int32_t n, bool fit, ZnxTime step,
                                      double fitTolerance, bool withSiblings);

// The Euler rotation (degrees) that turns the direction origin -> a into origin -> b.
void RotationBetween(const double* origin, const double* a, const double* b, double* out);
// Pieces of the mapping from an automatic value a to a derivative between slopes b and c.
double AutoDerivativeLinear(double a, double b, double c);
double AutoDerivativeAbove(double a, double b, double c);
double AutoDerivativeBelow(double a, double b, double c);
double AutoDerivativeAboveInclusive(double a, double b, double c);
double AutoDerivativeBelowInclusive(double a, double b, double c);
inline double SquareTimes(double a, double b) { return a * a * b; }
