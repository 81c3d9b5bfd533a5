/*
 * Clones a scene into a working copy and then copies both pivot sets of each original node that
 * has a recorded copy onto that copy. The clone run fills mTable with pairs of originals and their
 * copies. Find reads that table, except for the root nodes, which are paired directly. The copy
 * lives until this object is destroyed.
 */
#include "sdk/utils/znx_scene_copy.h"

#include <vector>

#include "sdk/object/znx_class_id.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// A node's copy takes its transform data but not the pivot sets the data was made from, which
// writers read and convert: both sets go across.
void CopyPivotSets(const ZnxNode* from, ZnxNode* to) {
  // Sets 0 and 1 are the two pivot sets. Each per-set property goes across, including the two that
  // are read through out-parameters.
  for (int32_t set = 0; set < 2; ++set) {
    to->SetRotationOffset(set, from->GetRotationOffset(set));
    to->SetRotationPivot(set, from->GetRotationPivot(set));
    to->SetPreRotation(set, from->GetPreRotation(set));
    to->SetPostRotation(set, from->GetPostRotation(set));
    to->SetScalingOffset(set, from->GetScalingOffset(set));
    to->SetScalingPivot(set, from->GetScalingPivot(set));
    to->SetGeometricTranslation(set, from->GetGeometricTranslation(set));
    to->SetGeometricRotation(set, from->GetGeometricRotation(set));
    to->SetGeometricScaling(set, from->GetGeometricScaling(set));
    int32_t order = 0, state = 0;
    // Rotation order and pivot state come back through out-parameters, so they pass through
    // locals.
    from->GetRotationOrder(set, order);
    to->SetRotationOrder(set, order);
    to->SetUseRotationSpaceForLimitOnly(set, from->GetUseRotationSpaceForLimitOnly(set));
    to->SetQuaternionInterpolation(set, from->GetQuaternionInterpolation(set));
    from->GetPivotState(set, state);
    to->SetPivotState(set, state);
  }
}

}  // namespace

ZnxSceneCopy::ZnxSceneCopy(ZnxScene* scene) : mOriginal(scene) {
  if (!scene) return;
  // The clone run records each original and its copy in mTable, which FindObject reads later.
  mCopy = ZnxObjectCast<ZnxScene>(scene->Clone(0, nullptr, &mTable));
  if (!mCopy) return;
  // Depth-first walk of the original's tree on an explicit stack, so a deep hierarchy costs no
  // call depth.
  std::vector<ZnxNode*> pending{scene->GetRootNode()};
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    // Nodes without a recorded copy are passed over. The root reaches the copy's root through
    // FindObject's root case.
    if (ZnxNode* copy = Find(node)) CopyPivotSets(node, copy);
    for (int32_t i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
  }
}

ZnxSceneCopy::~ZnxSceneCopy() {
  if (mCopy) mCopy->Destroy();
}

ZnxObject* ZnxSceneCopy::FindObject(const ZnxObject* original, const ZnxClassId& classId) const {
  if (!mCopy || !original) return nullptr;
  if (original == mOriginal->GetRootNode()) return mCopy->GetRootNode();
  // The lookup is keyed by the original and the wanted class id. The cast drops const only to hand
  // the table to a function taking a non-const pointer.
  return ZnxFindRecordedClone(const_cast<ZnxCloneTable*>(&mTable), original, classId);
}
