// The Acclaim skeleton as scene nodes: one limb node per bone with its rotation order, rest
// pose and limits, end nodes at the tips, and the AMC curves on the nodes' channels.

#include <cstdio>
#include <cstring>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/animation/znx_limits.h"
#include "sdk/formats/motion/znx_asf_skeleton.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

// If the skeleton attribute cannot be made, the node is still returned, without an attribute.
ZnxNode* CreateLimbNode(ZnxScene* scene, const char* name) {
  ZnxNode* node = ZnxNode::Create(scene, name);
  if (!node) return nullptr;
  if (ZnxSkeleton* skeleton = ZnxSkeleton::Create(scene, "")) {
    node->SetNodeAttribute(skeleton);
    skeleton->SetSkeletonType(ZnxSkeleton::eLimbNode);
  }
  return node;
}

// The base value on the property and its channels, then the three curves on the channels in
// front of any others, which go. The curves are handed over (the slots are cleared).
void ConnectChannels(ZnxProperty& property, ZnxAnimStack* stack, const ZnxVector4& base,
                     ZnxAnimCurve** curves) {
  // The base value is set even when there are no curves to connect.
  property.Set(ZnxMotionVector3(base));
  // Only the first slot decides: when it is empty the call stops here and leaves the other two
  // slots as they are.
  if (!curves[0]) return;
  ZnxAnimCurveNode* curveNode =
      stack ? property.GetCurveNodeForStack(stack, true) : property.GetCurveNode(true);
  if (!curveNode) return;
  for (int32_t i = 0; i < 3; ++i) {
    if (curveNode->GetChannel(i).IsValid()) curveNode->SetChannelValue(i, base[i]);
    // The loop is bounded by the count taken at the start and stops at the first missing curve.
    // Each old curve is disconnected, then destroyed.
    for (int32_t n = curveNode->GetCurveCount(i); n > 0; --n) {
      ZnxAnimCurve* old = curveNode->GetCurve(i);
      if (!old) break;
      curveNode->DisconnectFromChannel(old, i);
      old->Destroy();
    }
    // Slots are cleared whether or not they held a curve, so after this call the curves belong to
    // the curve node.
    if (curves[i]) curveNode->ConnectToChannel(curves[i], i, true);
    curves[i] = nullptr;
  }
}

}  // namespace

// scene must be set first, because ConnectCurves and AddEndNode read it. A leaf with a positive
// length also gets an end node.
ZnxNode* ZnxAsfBone::CreateOwnNode(ZnxScene* target, const char* takeName, bool limits,
                                   bool baseTranslationInOffset, bool baseRotationInPreRotation) {
  scene = target;
  ZnxNode* node = CreateLimbNode(target, name);
  if (!node) return nullptr;
  ConnectCurves(node, takeName);
  ApplyBaseTransform(node, baseTranslationInOffset, baseRotationInPreRotation);
  if (limits) ApplyLimits(node, baseTranslationInOffset, baseRotationInPreRotation);
  if (children.GetCount() == 0 && length > 0.0) AddEndNode(node, baseTranslationInOffset);
  return node;
}

// The end node sits at the bone's offset expressed in the bone's own axes. This goes into the
// rotation offset or into the local translation, as the base translation is placed for the bone
// itself. Names longer than the buffer are cut short by snprintf.
void ZnxAsfBone::AddEndNode(ZnxNode* node, bool baseTranslationInOffset) {
  char endName[1024];
  std::snprintf(endName, sizeof endName, "%s%s", name, "_End");
  ZnxNode* end = CreateLimbNode(scene, endName);
  if (!end) return;
  const ZnxVector4 v = axisInverse.MultiplyPoint(ZnxMotionPoint(offset));
  if (baseTranslationInOffset) {
    end->SetRotationOffset(0, ZnxVector4(v[0], v[1], v[2], 0.0));
  } else {
    end->LclTranslation.Set(ZnxMotionVector3(v));
  }
  node->AddChild(end);
}

ZnxNode* ZnxAsfBone::CreateNode(ZnxScene* target, const char* takeName, bool limits,
                                bool baseTranslationInOffset, bool baseRotationInPreRotation) {
  ZnxNode* top = CreateOwnNode(target, takeName, limits, baseTranslationInOffset, baseRotationInPreRotation);
  if (!top) return nullptr;
  // Depth first, children in order, each child's subtree made before its next sibling.
  struct Frame {
    ZnxAsfBone* bone;
    ZnxNode* node;
    int32_t next;
  };
  std::vector<Frame> stack{{this, top, 0}};
  while (!stack.empty()) {
    // frame refers into the vector and is not used after push_back, which can move the elements.
    Frame& frame = stack.back();
    if (frame.next >= frame.bone->children.GetCount()) {
      stack.pop_back();
      continue;
    }
    ZnxAsfBone* child = frame.bone->children[frame.next++];
    ZnxNode* parentNode = frame.node;
    ZnxNode* childNode =
        child->CreateOwnNode(target, takeName, limits, baseTranslationInOffset, baseRotationInPreRotation);
    // When a child's node cannot be made, its whole subtree is left out.
    if (!childNode) continue;
    parentNode->AddChild(childNode);
    stack.push_back({child, childNode, 0});
  }
  return top;
}

// Each bone looks for a direct child of under that has its name and a skeleton attribute. A match
// gets the curves and its children are searched below it. Otherwise the bone's whole subtree is
// made afresh and attached to under.
void ZnxAsfBone::ConnectToNodes(ZnxScene* target, ZnxNode* parentNode, const char* takeName,
                                bool limits, bool baseTranslationInOffset,
                                bool baseRotationInPreRotation) {
  std::vector<std::pair<ZnxAsfBone*, ZnxNode*>> pending{{this, parentNode}};
  while (!pending.empty()) {
    auto [bone, under] = pending.back();
    pending.pop_back();
    if (!under) continue;
    ZnxNode* node = under->FindChild(bone->name, false);
    if (node && node->GetSkeleton()) {
      bone->ConnectCurves(node, takeName);
      // Pushed in reverse so the children are handled in order.
      for (int32_t i = bone->children.GetCount() - 1; i >= 0; --i) pending.emplace_back(bone->children[i], node);
    } else if (ZnxNode* made = bone->CreateNode(target, takeName, limits, baseTranslationInOffset,
                                                baseRotationInPreRotation)) {
      under->AddChild(made);
    }
  }
}

// The stack is looked up by take name in the bone's recorded scene. Three slots starting at
// eCurveTx go to translation and three starting at eCurveRx go to rotation; all of them are empty
// afterwards.
void ZnxAsfBone::ConnectCurves(ZnxNode* node, const char* takeName) {
  if (!node) return;
  ZnxAnimStack* stack = ZnxFindMotionStack(scene, takeName);
  ConnectChannels(node->LclTranslation, stack, baseTranslation, &curves[eCurveTx]);
  ConnectChannels(node->LclRotation, stack, baseRotation, &curves[eCurveRx]);
}

// The offset from the parent is expressed in the parent's axes, and the pre-rotation is the
// parent's inverse axis times this bone's axis, as angles in order 0. A root has no parent, so it
// uses the identity. When the translation goes in the offset, the root's parentOffset is
// overwritten with its rotationOffset.
void ZnxAsfBone::ApplyBaseTransform(ZnxNode* node, bool baseTranslationInOffset,
                                    bool baseRotationInPreRotation) {
  const ZnxAffineMatrix inverseParentAxis = parent ? parent->axisInverse : ZnxAffineMatrix();
  if (!parent && baseTranslationInOffset) parentOffset = rotationOffset;
  const ZnxVector4 o = inverseParentAxis.MultiplyPoint(ZnxMotionPoint(parentOffset));
  const ZnxVector4 pre = (inverseParentAxis * axisMatrix).GetRotationOnlyInOrder(0);
  node->SetRotationActive(true);
  node->SetRotationOrder(0, GetRotationOrder());
  if (baseTranslationInOffset) node->SetRotationOffset(0, ZnxVector4(o[0], o[1], o[2], 0.0));
  if (baseRotationInPreRotation) node->SetPreRotation(0, ZnxVector4(pre[0], pre[1], pre[2], 0.0));
}

void ZnxAsfBone::ApplyLimits(ZnxNode* node, bool baseTranslationInOffset,
                             bool baseRotationInPreRotation) {
  // Limits bound the raw DOF values, so they go only where the channels carry those.
  auto apply = [](ZnxLimits& target, const double (&values)[eDofKinds][2],
                  const bool (&active)[eDofKinds][2], const int32_t (&kinds)[3]) {
    // When no min or max of the three kinds is active the node's limits are left alone. Otherwise
    // each inactive bound is set to 0.
    bool any = false;
    for (int32_t kind : kinds) any = any || active[kind][0] || active[kind][1];
    if (!any) return;
    target.SetActive(true);
    target.SetMinActive(active[kinds[0]][0], active[kinds[1]][0], active[kinds[2]][0]);
    target.SetMaxActive(active[kinds[0]][1], active[kinds[1]][1], active[kinds[2]][1]);
    ZnxVector3 minimum, maximum;
    for (int32_t a = 0; a < 3; ++a) {
      minimum[a] = active[kinds[a]][0] ? values[kinds[a]][0] : 0.0;
      maximum[a] = active[kinds[a]][1] ? values[kinds[a]][1] : 0.0;
    }
    target.SetMin(minimum);
    target.SetMax(maximum);
  };
  static constexpr int32_t kTranslation[3] = {eTx, eTy, eTz};
  static constexpr int32_t kRotation[3] = {eRx, eRy, eRz};
  if (baseTranslationInOffset) apply(node->GetTranslationLimits(), limits, limitActive, kTranslation);
  if (baseRotationInPreRotation) apply(node->GetRotationLimits(), limits, limitActive, kRotation);
}

ZnxNode* ZnxAsfSkeleton::CreateNodes(ZnxScene* scene, const char* takeName, bool limits,
                                     bool baseTranslationInOffset, bool baseRotationInPreRotation) {
  // The new node tree is returned unattached; the caller places it.
  return root ? root->CreateNode(scene, takeName, limits, baseTranslationInOffset, baseRotationInPreRotation)
              : nullptr;
}

void ZnxAsfSkeleton::ConnectMotion(ZnxScene* scene, ZnxNode* parentNode, const char* takeName,
                                   bool limits, bool baseTranslationInOffset,
                                   bool baseRotationInPreRotation) {
  if (!root || !parentNode) return;
  // When a node named like the root already exists, matching starts from its parent so that this
  // node is matched too. Otherwise a fresh tree goes under parentNode.
  ZnxNode* found = parentNode->FindChild(root->name, true);
  if (found && found->GetParent()) {
    root->ConnectToNodes(scene, found->GetParent(), takeName, limits, baseTranslationInOffset,
                         baseRotationInPreRotation);
    return;
  }
  if (ZnxNode* made = root->CreateNode(scene, takeName, limits, baseTranslationInOffset,
                                       baseRotationInPreRotation)) {
    parentNode->AddChild(made);
  }
}
