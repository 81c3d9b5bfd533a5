#pragma once
// Prints a skeleton of the scene back as BVH text through the BVH core's line formats, for the
// round-trip tests and the fuzz seeds: the limb nodes below a top node become joints (a leaf
// named "…_End" an end site), every joint but the root with its rotation only, in the channel
// order Z X Y; each frame samples the nodes' local transforms in the take.

#include <string>
#include <vector>

#include "sdk/animation/znx_anim_stack.h"
#include "sdk/formats/motion/znx_bvh_file.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace ZnxBvhTestPrinter {

inline ZnxVector4 Local(const ZnxProperty& property) {
  const ZnxVector3 v = property.Get<ZnxVector3>();
  return ZnxVector4(v[0], v[1], v[2], 0.0);
}

inline bool IsEndSite(ZnxNode* node) {
  const std::string name = node->GetName();
  return node->GetChildCount() == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, "_End") == 0;
}

// The joints in file order, depth first.
inline std::vector<ZnxNode*> Joints(ZnxNode* root) {
  std::vector<ZnxNode*> joints, pending{root};
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    if (IsEndSite(node)) continue;
    joints.push_back(node);
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
  }
  return joints;
}

inline void PrintHierarchy(ZnxBvhFile& file, ZnxNode* root) {
  struct Step {
    ZnxNode* node;
    int32_t depth;
    bool close;
  };
  std::vector<Step> pending{{root, 0, false}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    if (step.close) {
      file.WriteJointEnd(step.depth);
      continue;
    }
    if (IsEndSite(step.node)) {
      file.WriteEndSite(Local(step.node->LclTranslation), step.depth);
      continue;
    }
    const bool isRoot = step.node == root;
    file.WriteJointHeader(step.node->GetName(), isRoot, isRoot ? ZnxVector4() : Local(step.node->LclTranslation),
                          step.depth, true, true);
    pending.push_back({step.node, step.depth, true});
    for (int32_t i = step.node->GetChildCount() - 1; i >= 0; --i) pending.push_back({step.node->GetChild(i), step.depth + 1, false});
  }
}

// The skeleton whose root joint is root, frames 0 .. frames - 1 of the take at the rate.
inline bool Print(const std::string& path, ZnxScene* scene, ZnxNode* root, ZnxAnimStack* take, int32_t frames,
                  double rate) {
  ZnxBvhFile file(false);
  if (!root || !file.Open(path.c_str(), "w")) return false;
  if (take) scene->SetCurrentAnimationStack(take);
  PrintHierarchy(file, root);
  file.WriteMotionHeader(frames, 1.0 / rate);
  const std::vector<ZnxNode*> joints = Joints(root);
  ZnxTime period;
  period.SetSecondDouble(1.0 / rate);
  for (int32_t f = 0; f < frames; ++f) {
    const ZnxTime time(period.Get() * f);
    file.BeginFrameLine();
    for (ZnxNode* joint : joints) {
      const ZnxVector4 t = joint->EvaluateLocalTranslation(time);
      ZnxAffineMatrix turn;
      turn.SetRotationOnlyXYZ(joint->EvaluateLocalRotation(time));
      // Y first, then X, then Z: the channels Zrotation Xrotation Yrotation read back.
      file.WriteJointValues(joint == root, t, turn.GetRotationOnlyInOrder(3), true);
    }
    file.EndFrameLine();
  }
  return file.Close();
}

}  // namespace ZnxBvhTestPrinter
