/*
 * Gathers the nodes below a root in one of three walk modes, and for each gathered node the curve
 * nodes that animate its local translation, rotation and scaling. Collect resets everything
 * through Clear, records the root, walks the tree and passes each accepted node to Add. Add
 * appends the node to mNodes and looks up its curves through the scene's evaluator. The curve
 * arrays are filled per stack, so their indices do not line up with mNodes.
 */
#include "sdk/scene/znx_node_collector.h"

#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"

ZnxNodeCollector::~ZnxNodeCollector() { Clear(); }

void ZnxNodeCollector::Clear() {
  mNodes.Clear();
  mTranslations.Clear();
  mRotations.Clear();
  mScalings.Clear();
  mRoot = nullptr;
}

bool ZnxNodeCollector::IsExcluded(const ZnxNode* node,
                                  const ZnxArray<int32_t>* excludedTypes) const {
  // A null or empty exclusion list excludes nothing, and a node with no default attribute is never
  // excluded.
  if (!excludedTypes || excludedTypes->GetCount() == 0) return false;
  const ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  if (!attribute) return false;
  const int32_t type = attribute->GetAttributeType();
  for (int32_t i = 0; i < excludedTypes->GetCount(); ++i) {
    if ((*excludedTypes)[i] == type) return true;
  }
  return false;
}

void ZnxNodeCollector::Add(ZnxNode* node) {
  mNodes.Add(node);
  ZnxScene* scene = node->GetScene();
  ZnxAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr;
  // A node without a scene or an evaluator is still gathered, just with no curves.
  if (!evaluator) return;
  const int32_t stackCount = scene->GetSourceObjectCount<ZnxAnimStack>();
  for (int32_t s = 0; s < stackCount; ++s) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
    // Only layer 0 of each stack is searched; stacks without that layer are skipped.
    ZnxAnimLayer* base = stack ? stack->GetLayer(0) : nullptr;
    if (!base) continue;
    if (ZnxAnimCurveNode* c = evaluator->GetPropertyCurveNode(node->LclTranslation, base)) {
      mTranslations.Add(c);
    }
    if (ZnxAnimCurveNode* c = evaluator->GetPropertyCurveNode(node->LclRotation, base)) {
      mRotations.Add(c);
    }
    if (ZnxAnimCurveNode* c = evaluator->GetPropertyCurveNode(node->LclScaling, base)) {
      mScalings.Add(c);
    }
  }
}

void ZnxNodeCollector::Collect(ZnxNode* root, int32_t mode,
                               const ZnxArray<int32_t>* excludedTypes) {
  Clear();
  mRoot = root;
  if (!root) return;
  if (mode == eChildren) {
    const int32_t count = root->GetChildCount(false);
    for (int32_t i = 0; i < count; ++i) {
      ZnxNode* child = root->GetChild(i);
      if (child && !IsExcluded(child, excludedTypes)) Add(child);
    }
    return;
  }
  // Any other mode leaves the collector empty apart from mRoot.
  if (mode != eSubtree && mode != eNonInheriting) return;

  // Depth first without recursion, so that a deep tree read from a file cannot exhaust the
  // stack. A parent chain cannot loop (adding a child refuses ancestors), but the walk is
  // still bounded by the number of live objects.
  struct Item {
    ZnxNode* node;
    int32_t depth;
  };
  ZnxArray<Item> pending;
  const int32_t rootChildren = root->GetChildCount(false);
  // Children are pushed in reverse so that the stack pops them in child order; the root itself is
  // never gathered, and its children have depth 1.
  for (int32_t i = rootChildren - 1; i >= 0; --i) pending.Add(Item{root->GetChild(i), 1});
  // The walk allows one pop per live object plus one: with 50 objects at most 51 items are taken,
  // and a root without a manager yields nothing.
  int64_t budget = root->GetManager() ? root->GetManager()->GetObjectCount() + 1 : 0;
  while (pending.GetCount() > 0 && budget-- > 0) {
    const Item item = pending[pending.GetCount() - 1];
    pending.RemoveAt(pending.GetCount() - 1);
    // Skipping a node before its children are pushed drops the excluded node's whole subtree.
    if (!item.node || IsExcluded(item.node, excludedTypes)) continue;
    if (mode == eSubtree) {
      Add(item.node);
    } else if (item.depth >= 2) {
      int32_t inherit = 0;
      item.node->GetTransformationInheritType(inherit);
      if (inherit == 2 || !item.node->GetScene()) Add(item.node);
    }
    const int32_t count = item.node->GetChildCount(false);
    for (int32_t i = count - 1; i >= 0; --i) {
      pending.Add(Item{item.node->GetChild(i), item.depth + 1});
    }
  }
}
