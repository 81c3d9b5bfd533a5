/*
 * Gathers the nodes and transform curve nodes that a unit or axis conversion must touch, builds a
 * rotation quaternion between two directions, and adds or removes the "Znx_Root" correction node.
 * ZnxConversionCollector walks the root's subtrees. Each node it keeps goes through AddNode, which
 * appends the node and then looks up that node's translation, rotation and scaling curve nodes in
 * every animation stack of its scene. ConvertSceneWithRootNode first calls
 * RemoveConversionRootNodes, which folds each earlier correction back into its children and lifts
 * them to the scene root. Then, unless the scene already has the requested settings, it moves
 * every root child under a fresh correction node and converts from there.
 */
#include "sdk/scene/znx_conversion_root.h"

#include <cmath>
#include <cstring>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_system_unit_conversion.h"

namespace {

// A node with no attribute is never excluded. Otherwise the node is excluded when its attribute
// type equals any code in the list, found by a linear scan, so repeated codes do no harm.
bool ConversionExcluded(const ZnxNode* node, const ZnxArray<int32_t>& excluded) {
  const ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  if (!attribute) return false;
  const int32_t type = attribute->GetAttributeType();
  for (int32_t code : excluded) {
    if (code == type) return true;
  }
  return false;
}

bool ConversionIsRootNode(const ZnxNode* node) {
  // A user's node that only contains the name, or that carries an attribute, is not ours.
  return node && std::strcmp(node->GetName(), kConversionRootName) == 0 &&
         !node->GetNodeAttribute();
}

}  // namespace

void ZnxConversionCollector::CollectFromScene(ZnxScene* scene, int32_t mode,
                                              const ZnxArray<int32_t>& excluded) {
  // A null scene returns at once, so mRoot and the arrays keep whatever an earlier collection left
  // in them.
  if (scene) CollectFromRoot(scene->GetRootNode(), mode, excluded);
}

void ZnxConversionCollector::CollectFromRoot(ZnxNode* root, int32_t mode,
                                             const ZnxArray<int32_t>& excluded) {
  // mRoot is recorded before the null check, so a null root still resets it to null.
  mRoot = root;
  if (!root) return;
  for (int32_t i = 0; i < root->GetChildCount(); ++i) {
    ZnxNode* child = root->GetChild(i);
    // An excluded direct child is skipped before its children are pushed, so its whole subtree
    // stays out.
    if (!child || ConversionExcluded(child, excluded)) continue;
    // Modes 0 and 1 keep every direct child. Any other mode, including 2, never keeps one.
    if (mode == 0 || mode == 1) AddNode(child);
    if (mode == 0) continue;
    // Depth first, a node before its children, on an explicit stack (last child pushed first).
    ZnxArray<ZnxNode*> pending;
    // Children are pushed last to first, so child 0 is popped first. For children X, Y, Z the
    // stack holds Z, Y, X and pops X, giving the same order as a recursive preorder walk.
    for (int32_t k = child->GetChildCount() - 1; k >= 0; --k) pending.Add(child->GetChild(k));
    while (pending.GetCount() > 0) {
      ZnxNode* node = pending.RemoveLast();
      // The push of this node's children comes after this check, so an excluded node drops its
      // whole subtree here too.
      if (!node || ConversionExcluded(node, excluded)) continue;
      // Mode 1 keeps every descendant reached. Any other mode keeps a node only when
      // InheritsParentScaling is false and its parent is not the root.
      if (mode == 1 || (!InheritsParentScaling(node) && node->GetParent() != root)) {
        AddNode(node);
      }
      for (int32_t k = node->GetChildCount() - 1; k >= 0; --k) pending.Add(node->GetChild(k));
    }
  }
}

void ZnxConversionCollector::AddNode(ZnxNode* node) {
  // The node is kept even when it has no scene; only the curve node lookup below needs one.
  mNodes.Add(node);
  ZnxScene* scene = node->GetDestinationObject<ZnxScene>();
  if (!scene) return;
  ZnxArray<ZnxString*> names;
  scene->FillAnimStackNameArray(names);
  ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
  for (ZnxString* name : names) {
    auto* stack = static_cast<ZnxAnimStack*>(
        scene->GetRootProperty().FindSourceByNameMatching(stacks.Get(), name->CStr()));
    if (!stack) continue;
    // Passing false means only curve nodes that already exist are collected, one per property and
    // stack at most.
    if (ZnxAnimCurveNode* t = node->LclTranslation.GetCurveNodeForStack(stack, false)) {
      mTranslationCurveNodes.Add(t);
    }
    if (ZnxAnimCurveNode* r = node->LclRotation.GetCurveNodeForStack(stack, false)) {
      mRotationCurveNodes.Add(r);
    }
    if (ZnxAnimCurveNode* s = node->LclScaling.GetCurveNodeForStack(stack, false)) {
      mScalingCurveNodes.Add(s);
    }
  }
  // The name strings come from ZnxNew in FillAnimStackNameArray and are freed here.
  names.DeleteAndClear();
}

// The result is false for a null node, for a node not attached to a scene (the test's loose nodes)
// and for inheritance type 2.
bool ZnxConversionCollector::InheritsParentScaling(ZnxNode* node) {
  return node && node->GetDestinationObject<ZnxScene>() &&
         node->InheritType.Get<int32_t>() != 2;
}

// Only the first three components of u and v are read. Example: u = (1,0,0), v = (0,1,0) gives
// cross product (0,0,1), dot 0 and |u||v| = 1, so the result is (0,0,1,1).
void QuaternionBetweenVectors(ZnxQuaternion& out, const ZnxVector4& u, const ZnxVector4& v) {
  const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  const double lv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  out = ZnxQuaternion(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                      u[0] * v[1] - u[1] * v[0], u[0] * v[0] + u[1] * v[1] + u[2] * v[2] + lu * lv);
}

bool RemoveConversionRootNodes(ZnxScene* scene) {
  // A null scene, root or settings gives false with nothing changed.
  ZnxNode* root = scene ? scene->GetRootNode() : nullptr;
  ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
  if (!root || !settings) return false;
  ZnxArray<ZnxNode*> listed;
  // Only direct children of the scene root are checked.
  for (int32_t i = 0; i < root->GetChildCount(); ++i) {
    // Matches are gathered first, so the reparenting below does not disturb this index walk.
    if (ConversionIsRootNode(root->GetChild(i))) listed.Add(root->GetChild(i));
  }
  const ZnxSystemUnit sceneUnit = settings->GetSystemUnit();
  const ZnxAxisSystem sceneAxes = settings->GetAxisSystem();
  for (ZnxNode* node : listed) {
    const ZnxAffineMatrix global = node->EvaluateGlobalTransform(ZnxTime(ZnxTime::kInfinite));
    // The correction is recognised by its X rotation and X scale alone.
    const double r = global.GetRotation()[0];
    double s = global.GetScaling()[0];
    // A near-zero scale would give a zero unit factor, so 1 is used instead.
    if (std::fabs(s) <= 1e-6) s = 1.0;
    ZnxAxisSystem from(2, 2, 0);
    // A rotation within 1e-6 of -90 selects the (3, -2, 0) system, a rotation of 0 selects the
    // scene's own axes, and any other rotation keeps (2, 2, 0).
    if (std::fabs(r + 90.0) <= 1e-6) from = ZnxAxisSystem(3, -2, 0);
    if (std::fabs(r) <= 1e-6) from = sceneAxes;
    // The correction's scale folds into the unit: a scene factor of 1 with s = 100 gives a factor
    // of 100.
    const ZnxSystemUnit unit(sceneUnit.GetScaleFactor() * s, 1.0);
    // Both conversions run while the children still hang under the correction node, before they
    // move to the root.
    sceneAxes.ConvertChildren(node, from, 0);
    ZnxConvertNodeTree(sceneUnit, node, unit);
    // The loop counts down from the last child, so indices still to visit stay valid if a child
    // leaves node when added to root.
    for (int32_t k = node->GetChildCount() - 1; k >= 0; --k) root->AddChild(node->GetChild(k));
    root->RemoveChild(node);
    node->Destroy();
  }
  // The result is true even when no correction node was found.
  return true;
}

bool ConvertSceneWithRootNode(ZnxScene* scene, const ZnxAxisSystem& axisSystem,
                              const ZnxSystemUnit& unit,
                              const ZnxSystemUnitConversionOptions& options) {
  // Any earlier correction is removed first, even when the conversion below turns out to be
  // unneeded.
  if (!scene || !RemoveConversionRootNodes(scene)) return false;
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  // Here the comparison is against the settings left after removal.
  if (settings->GetAxisSystem() == axisSystem && settings->GetSystemUnit() == unit) return true;
  ZnxNode* root = scene->GetRootNode();
  // The new node gets the reserved name and no attribute, so a later RemoveConversionRootNodes
  // recognises it.
  ZnxNode* correction = ZnxNode::Create(static_cast<ZnxObject*>(scene), kConversionRootName);
  if (!correction) return false;
  // guard caps the loop at the starting child count, so it ends even if moving GetChild(0) does
  // not shrink the root.
  int32_t guard = root->GetChildCount();
  while (root->GetChildCount() > 0 && guard-- > 0) correction->AddChild(root->GetChild(0));
  // The correction node is attached only after the move, so it is never moved into itself.
  root->AddChild(correction);
  axisSystem.ConvertSceneWithRoot(scene, correction);
  ZnxConvertSceneAtRoot(unit, scene, correction, options);
  return true;
}
