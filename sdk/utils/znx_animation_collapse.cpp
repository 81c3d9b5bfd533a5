// Channel-tree storage through the handles, and the collapse of layered channel trees.

#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/filters/curve_layer_merge.h"
#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"
#include "sdk/utils/znx_animation_handles.h"
#include "sdk/utils/znx_animation_utils.h"

namespace {

// WriteTo stamps this key version.
constexpr int32_t kCollapseCurrentKeyVersion = 4009;
// WriteChannelsTo stamps this key version; the two writers differ only in this value.
constexpr int32_t kCollapseChannelKeyVersion = 4005;

}  // namespace

// Builds a new tree from the stream; the tests take ownership through OwnedChannelTree, and a null
// stream yields null.
CurveChannelNode* ZnxCurveNodeHandle::ReadFrom(ZnxFieldStream* stream) {
  return CurveChannelStorage::RetrieveTree(stream, false, true);
}

// A null stream or node returns false without reading. Each flag bit maps to one boolean of the
// storage call.
bool ZnxCurveNodeHandle::ReadInto(ZnxFieldStream* stream, CurveChannelNode* node,
                                  uint32_t flags) {
  return stream && node &&
         CurveChannelStorage::RetrieveChannelField(node, stream, (flags & kReadDefaultsOnly) != 0,
                                    (flags & kReadCreateChildren) != 0,
                                    (flags & kReadWithColor) != 0);
}

// An empty handle writes nothing and returns false.
bool ZnxCurveNodeHandle::WriteTo(ZnxFieldStream* stream) const {
  return mNode && CurveChannelStorage::Store(*mNode, stream, false, false, false, "Channel", true,
                               kCollapseCurrentKeyVersion);
}

bool ZnxCurveNodeHandle::WriteChannelsTo(ZnxFieldStream* stream) const {
  return mNode && CurveChannelStorage::Store(*mNode, stream, false, false, false, "Channel", true,
                               kCollapseChannelKeyVersion);
}

// A tree without a next layer has nothing to merge. The span comes from the reference when one is
// given, otherwise from the tree itself, and a tree without a span is refused.
bool ZnxCurveNodeHandle::CollapseChain(const CurveChannelNode* reference) {
  if (!mNode || !mNode->GetNextLayer()) return false;
  ZnxTime start, stop;
  if (!(reference ? reference : mNode)->GetTimeSpan(start, stop)) return false;
  // Flag 8 copies the result into the base curves instead of replacing them: a tree built
  // from a curve node shares its engines with the curve objects.
  return MergeLayers(mNode, nullptr, 0, CurveMergeFlag::kReplaceSpan, start, stop,
                     GetMergePeriod(), nullptr, nullptr, true, nullptr);
}

// Passing null removes the installed set.
void ZnxAnimationUtils::SetCurrentTimeWarpSet(ZnxSortedSet* set) { SetTimeWarpRegistry(set); }

// For every property with a curve node in the layer, builds its channel tree. Trees with layers
// are collapsed over the span of their time warp, then passed through the global rotation filter
// over all time. The constant key reducer runs on the curve node when the setting enables it. A
// null object or layer does nothing.
void ZnxAnimationUtils::CollapseLayeredCurveNodes(ZnxObject* object, ZnxAnimLayer* layer) {
  if (!object || !layer) return;
  for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
       property = object->GetNextProperty(property)) {
    ZnxAnimCurveNode* curveNode = property.GetCurveNodeInLayer(layer, false);
    if (!curveNode) continue;
    CurveChannelNode* tree = curveNode->BuildChannelTree(true);
    if (!tree || !tree->GetNextLayer()) continue;
    ZnxCurveNodeHandle handle(tree);
    // The collapse result is not checked; the rotation filter runs either way.
    handle.CollapseChain(tree->GetTimeWarp());
    ApplyGlobalRotationFilter(tree, ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite));
    if (GetApplyConstantKeyReducer()) {
      ZnxAnimCurveFilterConstantKeyReducer reducer;
      reducer.Apply(curveNode);
    }
  }
}
