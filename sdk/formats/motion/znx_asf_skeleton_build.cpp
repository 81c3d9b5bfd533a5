// A skeleton built from a scene for writing: bones from the skeleton nodes below a root node,
// with "Dummy" bones where a node's children start at different places, limits from the nodes'
// limits, and the bindings of bones to nodes and their curve nodes.

#include <cmath>
#include <cstdio>
#include <vector>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/animation/znx_limits.h"
#include "sdk/formats/motion/znx_asf_skeleton.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Bone lengths are divided by this. With lengthUnit 1.0, an offset 5.08 long gives a bone length
// of 2.
constexpr double kAsfInch = 2.54;

// Only x, y and z count, so a point with w set to 1 measures the same as its vector.
double Length3(const ZnxVector4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Any order outside 0..5 falls back to 0; for example 7 gives 0. The order also stays 0 if the
// node writes none.
int32_t NodeRotationOrder(const ZnxNode* node) {
  int32_t order = 0;
  node->GetRotationOrder(ZnxNode::eSourcePivot, order);
  return order >= 0 && order <= 5 ? order : 0;
}

// Where a child node starts: its rotation offset, with its translation at time 0 too when the
// default pose is the base.
ZnxVector4 ChildOffset(ZnxNode* child, bool writeDefaultAsBase) {
  // The rotation offset is always the start; the time-0 translation is added only when the default
  // pose is the base.
  ZnxVector4 offset = child->GetRotationOffset(ZnxNode::eSourcePivot);
  if (writeDefaultAsBase) {
    const ZnxVector4 t = child->EvaluateLocalTranslation(ZnxTime(0));
    for (int32_t c = 0; c < 3; ++c) offset[c] += t[c];
  }
  offset[3] = 0.0;
  return offset;
}

// kinds maps each axis to the DOF slot that gets its limits: index 0 holds the minimum and index 1
// the maximum. The translation kinds fill the eTx..eTz slots and the rotation kinds fill eRx..eRz.
void CopyLimits(ZnxAsfBone* bone, const ZnxLimits& limits, const int32_t kinds[3]) {
  const ZnxVector3 min = limits.GetMin(), max = limits.GetMax();
  const bool minActive[3] = {limits.GetMinXActive(), limits.GetMinYActive(), limits.GetMinZActive()};
  const bool maxActive[3] = {limits.GetMaxXActive(), limits.GetMaxYActive(), limits.GetMaxZActive()};
  for (int32_t axis = 0; axis < 3; ++axis) {
    bone->limits[kinds[axis]][0] = min[axis];
    bone->limits[kinds[axis]][1] = max[axis];
    bone->limitActive[kinds[axis]][0] = minActive[axis];
    bone->limitActive[kinds[axis]][1] = maxActive[axis];
  }
}

}  // namespace

// A null node leaves the bone as it was. Only layer 0 of the scene's current stack is searched.
// With no scene, stack or layer the three curve-node pointers become null, but the offset and
// rotations are still copied.
void ZnxAsfBone::BindNode(ZnxNode* node) {
  if (!node) return;
  ZnxScene* nodeScene = node->GetScene();
  ZnxAnimStack* stack = nodeScene ? nodeScene->GetCurrentAnimationStack() : nullptr;
  ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
  rotationOffset = node->GetRotationOffset(ZnxNode::eSourcePivot);
  preRotation = node->GetPreRotation(ZnxNode::eSourcePivot);
  postRotation = node->GetPostRotation(ZnxNode::eSourcePivot);
  translationCurveNode = layer ? node->LclTranslation.GetCurveNodeInLayer(layer, false) : nullptr;
  rotationCurveNode = layer ? node->LclRotation.GetCurveNodeInLayer(layer, false) : nullptr;
  scalingCurveNode = layer ? node->LclScaling.GetCurveNodeInLayer(layer, false) : nullptr;
}

// The subtree is walked with an explicit stack rather than recursion, and every bone below this
// one, this one included, loses its curve-node pointers.
void ZnxAsfBone::Unbind() {
  std::vector<ZnxAsfBone*> pending{this};
  while (!pending.empty()) {
    ZnxAsfBone* bone = pending.back();
    pending.pop_back();
    bone->translationCurveNode = bone->rotationCurveNode = bone->scalingCurveNode = nullptr;
    for (int32_t i = 0; i < bone->children.GetCount(); ++i) pending.push_back(bone->children[i]);
  }
}

// parentAxis must already be set, because the bone's axis is parentAxis times this rotation taken
// in order 0. The translation is scaled per component before the axis turns it. For example, t0
// (2,0,0), scale (3,1,1) and an identity axis give offset (6,0,0), direction (1,0,0) and length 6
// / 2.54 when lengthUnit is 1. A zero offset gives a zero direction, so nothing is divided by
// zero.
void ZnxAsfSkeleton::SetBoneFromNodeTransform(ZnxAsfBone* bone, const ZnxVector4& t0, const ZnxVector4& rotation,
                                              const ZnxVector4& scale) const {
  bone->axisMatrix = bone->parentAxis * ZnxAsfBone::MatrixFromXyzAngles(rotation, 0);
  bone->axisInverse = bone->axisMatrix.Inverse();
  bone->axis = ZnxAsfBone::XyzAnglesFromMatrix(bone->axisMatrix, 0);
  const ZnxVector4 scaled(t0[0] * scale[0], t0[1] * scale[1], t0[2] * scale[2], 1.0);
  ZnxVector4 offset = bone->axisMatrix.MultiplyPoint(scaled);
  offset[3] = 0.0;
  bone->offset = offset;
  const double length = Length3(offset);
  bone->direction = length > 0.0 ? ZnxVector4(offset[0] / length, offset[1] / length, offset[2] / length, 0.0)
                                 : ZnxVector4(0.0, 0.0, 0.0, 0.0);
  bone->length = length * lengthUnit / kAsfInch;
}

// The root is always named "root" and has six DOFs. The three translation slots are set here;
// SetRotationDofs gets the full count of 6 together with the node's rotation order. Returns null
// if the bone cannot be made.
ZnxAsfBone* ZnxAsfSkeleton::CreateRootFromNode(ZnxNode* node) {
  ZnxAsfBone* bone = ZnxAsfBone::Create();
  if (!bone) return nullptr;
  std::snprintf(bone->name, sizeof bone->name, "%s", "root");
  bone->dofCount = 6;
  bone->dofs[0] = ZnxAsfBone::eTx;
  bone->dofs[1] = ZnxAsfBone::eTy;
  bone->dofs[2] = ZnxAsfBone::eTz;
  ZnxAsfBone::SetRotationDofs(bone->dofs, 6, NodeRotationOrder(node));
  bone->BindNode(node);
  return bone;
}

// Scale builds up down the tree: each node's local scaling is multiplied into the scale its
// children receive. For example, a top scale of (1,1,1) and a node scaling of (2,2,2) pass (2,2,2)
// to its children. A child scaled 0.5 then passes (1,1,1) to its own children.
void ZnxAsfSkeleton::AddBonesFromNode(ZnxNode* top, ZnxAsfBone* topBone, bool translation, const ZnxVector4& scale,
                                      bool writeDefaultAsBase) {
  struct Step {
    ZnxNode* node;
    ZnxAsfBone* bone;
    ZnxVector4 scale;
  };
  // Each node's children are made when the node is visited, so the order of the visits does
  // not change the tree.
  std::vector<Step> pending{{top, topBone, scale}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    ZnxNode* node = step.node;
    ZnxAsfBone* bone = step.bone;
    // Only children with a skeleton attribute become bones. Other children, and everything below
    // them, are skipped.
    std::vector<ZnxNode*> skeletonChildren;
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
      ZnxNode* child = node->GetChild(i);
      if (child && child->GetSkeleton()) skeletonChildren.push_back(child);
    }
    const ZnxVector3 local = node->LclScaling.Get<ZnxVector3>();
    const ZnxVector4 s(local[0] * step.scale[0], local[1] * step.scale[1], local[2] * step.scale[2], 1.0);
    // A bone whose node has no skeleton children gets no offset, axis or length at this point.
    if (skeletonChildren.empty()) continue;
    const bool isRoot = bone == root;
    std::vector<ZnxVector4> offsets;
    for (ZnxNode* child : skeletonChildren) offsets.push_back(ChildOffset(child, writeDefaultAsBase));
    bool dummy = false;
    // With one child, a Dummy is made only at the root, and only when that child starts away from
    // the origin. With several children, a Dummy is made when any child differs from the first by
    // more than 1e-6 on an axis. For example, (0,10,0) and (0,10,0) give no Dummy and t0 (0,10,0).
    // (5,10,0) and (-5,10,0) give a Dummy bone for each child, which carries that child's own
    // offset, and t0 becomes zero.
    if (skeletonChildren.size() == 1) {
      dummy = isRoot && Length3(offsets[0]) > 0.0;
    } else {
      for (const ZnxVector4& offset : offsets) {
        for (int32_t c = 0; c < 3; ++c) dummy = dummy || std::fabs(offset[c] - offsets[0][c]) > 1e-6;
      }
    }
    const ZnxVector4 t0 = dummy ? ZnxVector4(0, 0, 0, 0) : offsets[0];
    ZnxVector4 rotation(0, 0, 0, 0);
    // The root takes no rotation here. Otherwise, when the default pose is the base, pre-rotation
    // times the time-0 rotation (in the node's own order) times the inverse post-rotation is
    // turned back into XYZ angles. When it is not, the pre-rotation alone is used.
    if (!isRoot) {
      if (writeDefaultAsBase) {
        const ZnxAffineMatrix pre = ZnxAsfBone::MatrixFromXyzAngles(node->GetPreRotation(ZnxNode::eSourcePivot), 0);
        const ZnxAffineMatrix post = ZnxAsfBone::MatrixFromXyzAngles(node->GetPostRotation(ZnxNode::eSourcePivot), 0);
        const ZnxAffineMatrix turn =
            ZnxAsfBone::MatrixFromXyzAngles(node->EvaluateLocalRotation(ZnxTime(0)), NodeRotationOrder(node));
        rotation = ZnxAsfBone::XyzAnglesFromMatrix(pre * turn * post.Inverse(), 0);
      } else {
        rotation = node->GetPreRotation(ZnxNode::eSourcePivot);
      }
    }
    SetBoneFromNodeTransform(bone, t0, rotation, s);
    // The root's offset and axis are replaced by the node's own values. Its axisMatrix and
    // axisInverse keep what the zero-rotation call above gave them.
    if (isRoot) {
      bone->offset = node->GetRotationOffset(ZnxNode::eSourcePivot);
      bone->axis = node->GetPreRotation(ZnxNode::eSourcePivot);
    }
    static constexpr int32_t kTranslationKinds[3] = {ZnxAsfBone::eTx, ZnxAsfBone::eTy, ZnxAsfBone::eTz};
    static constexpr int32_t kRotationKinds[3] = {ZnxAsfBone::eRx, ZnxAsfBone::eRy, ZnxAsfBone::eRz};
    for (size_t i = 0; i < skeletonChildren.size(); ++i) {
      ZnxNode* child = skeletonChildren[i];
      ZnxAsfBone* under = bone;
      // The Dummy starts at the child's offset, with no rotation, under this bone's axis. If it
      // cannot be made, this child and its whole subtree get no bones.
      if (dummy) {
        ZnxAsfBone* extra = ZnxAsfBone::Create();
        if (!extra) continue;
        std::snprintf(extra->name, sizeof extra->name, "%sDummy", child->GetName());
        extra->parentOffset = bone->offset;
        extra->parentAxis = bone->axisMatrix;
        extra->parentAxisInverse = bone->axisInverse;
        bone->AddChild(extra);
        SetBoneFromNodeTransform(extra, offsets[i], ZnxVector4(0, 0, 0, 0), s);
        under = extra;
      }
      ZnxAsfBone* made = ZnxAsfBone::Create();
      if (!made) continue;
      std::snprintf(made->name, sizeof made->name, "%s", child->GetName());
      // The parent fields are copied before the node is bound, because SetBoneFromNodeTransform
      // later reads parentAxis when this bone is visited.
      made->parentOffset = under->offset;
      made->parentAxis = under->axisMatrix;
      made->parentAxisInverse = under->axisInverse;
      under->AddChild(made);
      made->BindNode(child);
      // The DOFs are the three translations when translation is on, then the three rotations. The
      // count passed to SetRotationDofs is 3 or 6 and includes the translation entries.
      made->dofCount = 0;
      if (translation) {
        for (int32_t kind : kTranslationKinds) made->dofs[made->dofCount++] = kind;
      }
      for (int32_t kind : kRotationKinds) made->dofs[made->dofCount++] = kind;
      ZnxAsfBone::SetRotationDofs(made->dofs, made->dofCount, NodeRotationOrder(child));
      if (translation) CopyLimits(made, child->GetTranslationLimits(), kTranslationKinds);
      CopyLimits(made, child->GetRotationLimits(), kRotationKinds);
      // The accumulated scale s is passed on, so this child's own scaling multiplies in when it is
      // visited.
      pending.push_back({child, made, s});
    }
  }
}

// A leaf is removed when its length is zero and neither its translation nor its rotation curve
// node is animated; scaling curves are not looked at. A bone is tested before its own children are
// pruned, so a bone that this pass leaves childless stays.
void ZnxAsfBone::PruneEmptyLeaves() {
  auto animated = [](ZnxAnimCurveNode* curveNode) { return curveNode && curveNode->IsAnimated(true); };
  std::vector<ZnxAsfBone*> pending{this};
  while (!pending.empty()) {
    ZnxAsfBone* bone = pending.back();
    pending.pop_back();
    // Going from the last index down, a removal that closes the gap moves only entries that have
    // already been checked.
    for (int32_t i = bone->children.GetCount() - 1; i >= 0; --i) {
      ZnxAsfBone* child = bone->children[i];
      if (child->children.GetCount() == 0 && child->length == 0.0 && !animated(child->translationCurveNode) &&
          !animated(child->rotationCurveNode)) {
        bone->RemoveChild(child);
        Free(child);
      }
    }
    // Children are pushed in reverse so they are popped first to last.
    for (int32_t i = bone->children.GetCount() - 1; i >= 0; --i) pending.push_back(bone->children[i]);
  }
}

// A null node returns false and leaves the skeleton untouched. The old tree is freed before the
// new root is made, so if that fails the skeleton is left with no root.
bool ZnxAsfSkeleton::BuildFromScene(ZnxNode* rootNode, bool translation, const ZnxVector4& scale,
                                    bool writeDefaultAsBase) {
  if (!rootNode) return false;
  std::snprintf(name, sizeof name, "%s", "ASF");
  lengthUnit = 1.0;
  if (root) ZnxAsfBone::Free(root);
  root = CreateRootFromNode(rootNode);
  if (!root) return false;
  AddBonesFromNode(rootNode, root, translation, scale, writeDefaultAsBase);
  root->PruneEmptyLeaves();
  return true;
}

// Bones are matched to nodes by name below the node of the nearest bound ancestor. reference is
// the nearest bone that has a node, so a bone under a Dummy takes its parent axis from the bone
// above the Dummy. Returns true even when some bones find no node.
bool ZnxAsfSkeleton::BindScene(ZnxNode* rootNode) {
  if (!rootNode || !root) return false;
  root->BindNode(rootNode);
  struct Step {
    ZnxAsfBone* bone;
    ZnxNode* node;
    ZnxAsfBone* reference;
  };
  std::vector<Step> pending{{root, rootNode, root}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    for (int32_t i = step.bone->children.GetCount() - 1; i >= 0; --i) {
      ZnxAsfBone* child = step.bone->children[i];
      ZnxNode* found = step.node->FindChild(child->name, true);
      if (!found) {
        // A "Dummy" bone has no node: its children are found below the same node.
        pending.push_back({child, step.node, step.reference});
        continue;
      }
      child->parentAxis = step.reference->axisMatrix;
      child->parentAxisInverse = step.reference->axisInverse;
      child->BindNode(found);
      pending.push_back({child, found, child});
    }
  }
  return true;
}
