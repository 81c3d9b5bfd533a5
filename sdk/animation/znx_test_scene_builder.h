#pragma once
// Test support for the writers' tests: nodes added below a scene's root or a parent, and keys
// set on a property's curves in the one layer of a take that is made when first asked for.

#include <utility>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

inline ZnxNode* AddTestNode(ZnxScene* scene, const char* name, ZnxNodeAttribute* attribute = nullptr,
                            ZnxNode* parent = nullptr) {
  ZnxNode* node = ZnxNode::Create(scene, name);
  (parent ? parent : scene->GetRootNode())->AddChild(node);
  if (attribute) node->SetNodeAttribute(attribute);
  return node;
}

// The layer "base" of a take of the given name, made on the first call; `layer` keeps it.
inline ZnxAnimLayer* TestAnimLayer(ZnxScene* scene, const char* takeName, ZnxAnimLayer*& layer) {
  if (!layer) {
    ZnxAnimStack* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(scene), takeName);
    layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(scene), "base");
    stack->AddMember(layer);
  }
  return layer;
}

// Keys (seconds, value) on the property's curve of one channel in the layer, made when missing.
inline void SetTestKeys(ZnxAnimLayer* layer, ZnxProperty& property, const char* channel,
                        const std::vector<std::pair<double, float>>& keys) {
  ZnxAnimCurve* curve = property.GetCurveInLayer(layer, property.GetName(), channel, true);
  curve->KeyModifyBegin();
  for (const auto& [seconds, value] : keys) {
    ZnxTime time;
    time.SetSecondDouble(seconds);
    const int32_t index = curve->KeyAdd(time);
    curve->KeySet(index, time, value, 4, 0, 0, 0, 0, 1.0f / 3, 1.0f / 3, 0, 0);
  }
  curve->KeyModifyEnd();
}
