#include "sdk/animation/znx_anim_layer.h"

#include <new>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_scene.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimLayer)

ZnxAnimCurveNode* ZnxAnimLayer::CreateCurveNode(ZnxProperty& property) {
  if (!property.IsValid() || !property.HasFlag(ZnxPropertyFlags::eAnimatable)) return nullptr;
  ZnxScene* scene = GetScene();
  if (!scene) return nullptr;
  ZnxAnimCurveNode* node = ZnxAnimCurveNode::Create(scene, property.GetName());
  if (!node) return nullptr;
  GetRootProperty().ConnectSource(node);
  property.ConnectSource(node);
  property.SetFlag(ZnxPropertyFlags::eAnimated, true);
  return node;
}
