/*
 * Shared scene helpers for the motion readers and writers. They look up a take by name, walk a
 * node subtree, make limb nodes, fetch or create a property's three take curves, record a take
 * span, round doubles to saturated 32-bit integers, and roll a scene back. The rollback guard
 * notes three things when it is built: the largest unique id among the manager's objects, the
 * scene's active take name and its current stack. Undo then destroys scene-content objects with a
 * larger id and restores both take settings. The guard must therefore be built before a read adds
 * anything to the scene.
 */
#include "sdk/formats/motion/znx_motion_scene_utils.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "sdk/animation/znx_anim_curve_base.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/shading/znx_pose.h"

ZnxAnimStack* ZnxFindMotionStack(ZnxScene* scene, const char* name) {
  if (!scene || !name) return nullptr;
  const int32_t count = scene->GetSourceObjectCount<ZnxAnimStack>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(i);
    // Matching is exact and case-sensitive; when several stacks share the name, the first in
    // source order is returned.
    if (stack && std::strcmp(stack->GetName(), name) == 0) return stack;
  }
  return nullptr;
}

std::vector<ZnxNode*> ZnxMotionSubtree(ZnxNode* top) {
  // An explicit work list stands in for recursion, so a deep hierarchy does not deepen the call
  // stack; top must not be null, since it is dereferenced.
  std::vector<ZnxNode*> nodes, pending{top};
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    nodes.push_back(node);
    // Children are pushed last to first so that the first child is popped next: for R with
    // children A and B, the result is R, A, then A's subtree, then B.
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
  }
  return nodes;
}

ZnxNode* ZnxCreateLimbNode(ZnxManager* manager, const char* name) {
  ZnxNode* node = ZnxNode::Create(manager, name);
  if (!node) return nullptr;
  // If the skeleton attribute cannot be made, the node is still returned, without an attribute.
  if (ZnxSkeleton* skeleton = ZnxSkeleton::Create(manager, "")) {
    node->SetNodeAttribute(skeleton);
    skeleton->SetSkeletonType(ZnxSkeleton::eLimbNode);
  }
  return node;
}

ZnxAnimCurveNode* ZnxTakeMotionCurves(ZnxProperty& property, ZnxAnimStack* stack, ZnxAnimCurve** curves) {
  static constexpr const char* kChannels[3] = {"X", "Y", "Z"};
  ZnxAnimCurveNode* curveNode = stack ? property.GetCurveNodeForStack(stack, true) : nullptr;
  if (!curveNode) return nullptr;
  // curves must have room for three pointers; channel curves that exist are reused and only
  // missing ones are created, each under the curve node's name with its channel letter.
  for (int32_t i = 0; i < 3; ++i) {
    curves[i] = curveNode->GetCurve(i);
    if (!curves[i]) curves[i] = curveNode->CreateCurve(curveNode->GetName(), kChannels[i]);
  }
  return curveNode;
}

void ZnxSetMotionTake(ZnxScene* scene, const char* name, const ZnxTime& start, const ZnxTime& stop) {
  ZnxTakeInfo take;
  take.mName = name;
  take.mLocalTimeSpan.Set(start, stop);
  take.mReferenceTimeSpan.Set(start, stop);
  scene->SetTakeInfo(take);
  // The take name also becomes the scene's active stack name.
  ZnxString active(name);
  scene->ActiveAnimStackName.Set(&active, 18);
}

int32_t ZnxNearestIntegerHalfUp(double value) {
  // Adding one half and flooring rounds halves upward for negatives too: 2.5 gives 3, -2.5 gives
  // -2, -2.6 gives -3.
  const double rounded = std::floor(value + 0.5);
  // NaN is the only value unequal to itself, so it is mapped to 0 here.
  if (!(rounded == rounded)) return 0;
  // Clamping before the cast keeps out-of-range values and infinities from reaching an undefined
  // conversion.
  if (rounded <= double(INT32_MIN)) return INT32_MIN;
  if (rounded >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(rounded);
}

namespace {

// What a read adds to a scene; the scene's own helpers (its evaluator, settings ...) stay,
// whenever they were made.
bool IsSceneContent(const ZnxObject* object) {
  const ZnxClassId id = object->GetClassId();
  return id.Is(ZnxNode::ClassId) || id.Is(ZnxNodeAttribute::ClassId) || id.Is(ZnxAnimStack::ClassId) ||
         id.Is(ZnxAnimLayer::ClassId) || id.Is(ZnxAnimCurveNode::ClassId) || id.Is(ZnxAnimCurveBase::ClassId) ||
         id.Is(ZnxPose::ClassId);
}

}  // namespace

ZnxSceneRollback::ZnxSceneRollback(ZnxScene* scene) : mScene(scene) {
  ZnxManager* manager = scene ? scene->GetManager() : nullptr;
  // mNewest stays -1 when there is no manager or no object, so Undo then counts every
  // scene-content object as new.
  for (int32_t i = 0; manager && i < manager->GetObjectCount(); ++i) {
    const ZnxObject* object = manager->GetObject(i);
    if (object && object->GetUniqueId() > mNewest) mNewest = object->GetUniqueId();
  }
  if (scene) {
    // The name is copied so that later changes to the property do not reach it; the destructor
    // frees the copy.
    mActiveName = ZnxStrDup(scene->ActiveAnimStackName.GetString().CStr());
    mCurrent = scene->PeekCurrentAnimationStack();
  }
}

ZnxSceneRollback::~ZnxSceneRollback() { ZnxFree(mActiveName); }

void ZnxSceneRollback::Undo() {
  ZnxManager* manager = mScene ? mScene->GetManager() : nullptr;
  if (!manager) return;
  // Newest first; destroying one object can take others with it, so the list is read again
  // after each.
  for (int32_t i = manager->GetObjectCount() - 1; i >= 0; --i) {
    // If a destruction removed several objects, i may lie past the end. Setting it to the count
    // and continuing lets the loop step down to the new last index. For example, with 10 objects,
    // destroying index 9 may remove 3 of them; i becomes 8, then 7 (the new count), then 6.
    if (i >= manager->GetObjectCount()) {
      i = manager->GetObjectCount();
      continue;
    }
    ZnxObject* object = manager->GetObject(i);
    // Objects of other classes made since the snapshot, such as the scene's helpers, survive.
    if (object && object->GetUniqueId() > mNewest && IsSceneContent(object)) object->Destroy();
  }
  // When the name copy was not made, an empty active name is restored.
  ZnxString active(mActiveName ? mActiveName : "");
  mScene->ActiveAnimStackName.Set(&active, 18);
  mScene->SetCurrentAnimationStack(mCurrent);
}
