/*
 * Null-safe wrappers that forward to a held channel node or curve core and answer null, 0 or a
 * fixed default when nothing is held. ZnxCurveNodeHandle forwards each call to its
 * CurveChannelNode. ZnxCurveHandle stores one untyped pointer plus a flag, and AnimationHandleCore
 * turns that pair into a core: the flag says whether the pointer is a curve object or a bare core.
 * Each handle's Destroy releases what it holds and then empties the handle, so a second call does
 * nothing. AttachTimeWarp links two id-keyed sets: the scene's per-take set maps an id to a curve,
 * and the caller's set maps the same id to a warp node.
 */
#include "sdk/utils/znx_animation_handles.h"

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_curve_wq_fcurve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_scene.h"

// ---- curve-node handle ------------------------------------------------------------------------

const char* ZnxCurveNodeHandle::GetName() const { return mNode ? mNode->GetName() : nullptr; }

CurveChannelNode* ZnxCurveNodeHandle::GetTimeWarpNode() const { return mNode ? mNode->GetTimeWarp() : nullptr; }

CurveChannelNode* ZnxCurveNodeHandle::GetLayerNode(int32_t layerId) const {
  // The requested id goes through EffectiveLayerId before the lookup; for an unlayered tree, layer
  // 0 yields the node itself.
  return mNode ? mNode->FindLayer(mNode->EffectiveLayerId(layerId)) : nullptr;
}

int32_t ZnxCurveNodeHandle::GetChildCount() const { return mNode ? mNode->GetCount() : 0; }

CurveChannelNode* ZnxCurveNodeHandle::GetChild(int32_t index) const {
  // The bounds check lives here, so GetCurve and SetCurve can pass any index: with 3 children,
  // index 3 or -2 gives null.
  return mNode && index >= 0 && index < mNode->GetCount() ? mNode->Get(index) : nullptr;
}

AnimCurveCore* ZnxCurveNodeHandle::GetCurve(int32_t index) const {
  if (!mNode) return nullptr;
  // Only -1 selects the node's own curve; any other negative index reaches GetChild and gives
  // null.
  if (index == -1) return mNode->GetCurve();
  CurveChannelNode* child = GetChild(index);
  return child ? child->GetCurve() : nullptr;
}

void ZnxCurveNodeHandle::SetCurve(AnimCurveCore* core, int32_t index) {
  // On an empty handle both branches give null, so nothing is set.
  CurveChannelNode* target = index == -1 ? mNode : GetChild(index);
  if (target) target->SetCurve(core, false);
}

CurveChannelNode* ZnxCurveNodeHandle::FindChild(const char* name) const {
  if (!mNode || !name) return nullptr;
  const int32_t index = mNode->Find(name);
  // Find reports a missing name as a negative index.
  return index >= 0 ? mNode->Get(index) : nullptr;
}

CurveChannelNode* ZnxCurveNodeHandle::CreateOfType(const char* typeName) {
  // A null type name is passed as an empty string in both the first and third arguments; the
  // middle argument is always empty.
  return CurveChannelNode::CreateByTypeName(typeName ? typeName : "", "", typeName ? typeName : "");
}

CurveChannelNode* ZnxCurveNodeHandle::CreateTimeWarp(ZnxObject* curve, const char* fallbackName) {
  return CreateTimeWarpChannel(curve, fallbackName);
}

CurveChannelNode* ZnxCurveNodeHandle::FromCurveNode(ZnxAnimCurveNode* curveNode) {
  // A null curve node returns before any tree is built; ReleaseTree is the matching release for a
  // tree built here.
  return curveNode ? curveNode->BuildChannelTree(false) : nullptr;
}

void ZnxCurveNodeHandle::ReleaseTree(ZnxAnimCurveNode* curveNode) {
  if (curveNode) curveNode->ReleaseChannelTree();
}

void ZnxCurveNodeHandle::AttachTimeWarp(ZnxAnimCurveNode* curveNode, ZnxSortedSet* timeWarpNodes) {
  // All three are required; any one missing leaves the held node unchanged.
  if (!curveNode || !mNode || !timeWarpNodes) return;
  ZnxAnimCurve* curve = curveNode->GetSourceObject<ZnxAnimCurve>(0);
  ZnxAnimLayer* layer = curveNode->GetDestinationObject<ZnxAnimLayer>(0);
  ZnxAnimStack* take = layer ? layer->GetDestinationObject<ZnxAnimStack>(0) : nullptr;
  ZnxScene* scene = curveNode->GetScene();
  // The chain is the curve node's first source curve, that curve node's first destination layer,
  // and the layer's first destination stack, whose name selects the scene's set. A missing link
  // leaves curves null, so the loop does not run.
  ZnxSortedSet* curves = (curve && take && scene) ? scene->GetTakeTimeWarpSet(take->GetName()) : nullptr;
  for (int32_t i = 0; curves && i < curves->GetCount(); ++i) {
    uint64_t id = 0;
    // GetFromIndex returns the stored value and writes the entry's key into id. Only entries whose
    // value is this curve's address pass: an entry (7, curve) sets id to 7.
    if (curves->GetFromIndex(i, &id) != reinterpret_cast<uint64_t>(curve)) continue;
    int32_t index = -1;
    // A non-negative index means the id was present in the caller's set.
    const uint64_t node = timeWarpNodes->Get(id, &index);
    if (index >= 0 && node) mNode->SetTimeWarp(reinterpret_cast<CurveChannelNode*>(node));
    // The loop stops at the first matching entry whether or not a node was found there, so later
    // entries for the same curve are never consulted.
    return;
  }
}

void ZnxCurveNodeHandle::Destroy() {
  if (!mNode) return;
  // A leaf's core may be shared, as with a node from CreateTimeWarp. Detaching it first lets that
  // core outlive the node.
  if (mNode->GetCount() == 0) mNode->SetCurve(nullptr, false);
  CurveChannelNode::Destroy(mNode);
  mNode = nullptr;
}

// ---- curve handle -----------------------------------------------------------------------------

namespace {

AnimCurveCore* AnimationHandleCore(void* pointer, int32_t isObject) {
  if (!pointer) return nullptr;
  // A non-zero flag means the pointer is a curve object, whose current core is asked for on each
  // call.
  if (isObject) return static_cast<ZnxAnimCurveWqFCurve*>(pointer)->GetCurveCore();
  return static_cast<AnimCurveCore*>(pointer);
}

}  // namespace

ZnxCurveHandle ZnxCurveHandle::FromObject(ZnxObject* object) {
  ZnxCurveHandle handle;
  // ZnxObjectCast gives null for any other object, so the handle stays empty with the flag at 0.
  if (auto* curve = ZnxObjectCast<ZnxAnimCurveWqFCurve>(object)) {
    handle.mPointer = curve;
    handle.mIsObject = 1;
  }
  return handle;
}

AnimCurveCore* ZnxCurveHandle::GetCore() const { return AnimationHandleCore(mPointer, mIsObject); }

float ZnxCurveHandle::GetDefaultValue() const {
  AnimCurveCore* core = GetCore();
  return core ? core->GetDefaultValue() : 0.0f;
}

void ZnxCurveHandle::SetDefaultValue(float value) {
  if (AnimCurveCore* core = GetCore()) core->SetDefaultValue(value);
}

int32_t ZnxCurveHandle::GetKeyCount() const {
  AnimCurveCore* core = GetCore();
  return core ? core->GetKeyCount() : 0;
}

void ZnxCurveHandle::SetCore(AnimCurveCore* core) {
  // Bare-core handles ignore this. An object handle keeps pointing at the object, so GetCore
  // afterwards returns the new core.
  if (mPointer && mIsObject) static_cast<ZnxAnimCurveWqFCurve*>(mPointer)->SetCurveCore(core);
}

int32_t ZnxCurveHandle::GetPreExtrapolation() const {
  AnimCurveCore* core = GetCore();
  return core ? core->GetPreExtrapolation() : 1;
}

int32_t ZnxCurveHandle::GetPreExtrapolationCount() const {
  AnimCurveCore* core = GetCore();
  return core ? core->GetPreExtrapolationCount() : 0;
}

int32_t ZnxCurveHandle::GetPostExtrapolation() const {
  AnimCurveCore* core = GetCore();
  return core ? core->GetPostExtrapolation() : 1;
}

int32_t ZnxCurveHandle::GetPostExtrapolationCount() const {
  AnimCurveCore* core = GetCore();
  return core ? core->GetPostExtrapolationCount() : 0;
}

void ZnxCurveHandle::Destroy() {
  if (!mPointer) return;
  if (mIsObject) {
    static_cast<ZnxAnimCurveWqFCurve*>(mPointer)->Destroy();
  } else {
    DestroyCurveCore(static_cast<AnimCurveCore*>(mPointer));
  }
  Clear();
}

void ZnxCurveHandle::CopyInto(ZnxAnimCurve* curve) const {
  AnimCurveCore* from = GetCore();
  AnimCurveCore* to = curve ? curve->GetCurveCore() : nullptr;
  // The from != to check keeps a core from being copied onto itself when both sides share it.
  if (from && to && from != to) to->CopyFrom(*from, true);
}
