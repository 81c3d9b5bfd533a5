// The animation of a property: its curve nodes in the animation layers of its owner's scene.

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"

ZnxAnimEvaluator* ZnxProperty::GetEvaluator() const {
  ZnxObject* owner = GetOwner();
  ZnxScene* scene = owner ? owner->GetScene() : nullptr;
  if (ZnxAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr) {
    return evaluator;
  }
  ZnxManager* manager = owner ? owner->GetManager() : nullptr;
  return manager ? manager->GetDefaultEvaluator() : nullptr;
}

ZnxPropertyEvaluation* ZnxProperty::EvaluateValue(const ZnxTime& time, bool force) const {
  ZnxAnimEvaluator* evaluator = GetOwner() ? GetEvaluator() : nullptr;
  return evaluator ? evaluator->GetPropertyValue(*this, time, force) : nullptr;
}

ZnxAnimLayer* ZnxProperty::ApplyingLayer(ZnxAnimStack* stack, bool anyStack) const {
  ZnxObject* owner = GetOwner();
  if (!IsValid() || !owner) return nullptr;
  ZnxScene* scene = owner->GetScene();
  if (!scene) return nullptr;
  if (auto* layer = ZnxObjectCast<ZnxAnimLayer>(owner)) return layer;
  if (!stack && anyStack) stack = scene->GetSourceObject<ZnxAnimStack>(0);
  return stack ? stack->GetLayer(0) : nullptr;
}

ZnxAnimCurveNode* ZnxProperty::GetCurveNode(bool create) {
  ZnxObject* owner = GetOwner();
  ZnxScene* scene = owner ? owner->GetScene() : nullptr;
  ZnxAnimLayer* layer =
      ApplyingLayer(scene ? scene->GetCurrentAnimationStack() : nullptr, true);
  return layer ? GetCurveNodeInLayer(layer, create) : nullptr;
}

ZnxAnimCurveNode* ZnxProperty::GetCurveNodeForStack(ZnxAnimStack* stack, bool create) {
  ZnxAnimLayer* layer = ApplyingLayer(stack, true);
  return layer ? GetCurveNodeInLayer(layer, create) : nullptr;
}

ZnxAnimCurveNode* ZnxProperty::GetCurveNodeInLayer(ZnxAnimLayer* layer, bool create) {
  if (!IsValid() || !GetOwner() || !layer) return nullptr;
  ZnxAnimEvaluator* evaluator = GetEvaluator();
  ZnxAnimCurveNode* node = evaluator ? evaluator->GetPropertyCurveNode(*this, layer) : nullptr;
  if (!node && create) node = CreateCurveNode(layer);
  return node;
}

bool ZnxProperty::IsAnimated(ZnxAnimLayer* layer) const {
  ZnxProperty self = *this;
  ZnxAnimCurveNode* node =
      layer ? self.GetCurveNodeInLayer(layer, false) : self.GetCurveNode(false);
  return node && node->IsAnimated(false);
}

ZnxAnimCurveNode* ZnxProperty::CreateCurveNode(ZnxAnimLayer* layer) {
  return layer ? layer->CreateCurveNode(*this) : nullptr;
}

ZnxAnimCurve* ZnxProperty::GetCurveInLayer(ZnxAnimLayer* layer, const char* propertyName,
                                           const char* channelName, bool create) {
  if (!IsValid() || !layer || !propertyName || !*propertyName) return nullptr;
  ZnxAnimCurveNode* node = GetCurveNodeInLayer(layer, create);
  if (!node && create) node = CreateCurveNode(layer);
  if (!node) return nullptr;
  const int32_t channel = node->GetChannelIndex(channelName);
  if (channel < 0) return nullptr;
  ZnxAnimCurve* curve = node->GetCurve(channel, 0, propertyName);
  if (!curve && create) curve = node->CreateCurve(propertyName, channel);
  return curve;
}

ZnxAnimCurve* ZnxProperty::GetCurve(ZnxAnimLayer* layer, bool create) {
  const char* name = IsValid() ? GetName() : nullptr;
  return GetCurveInLayer(layer, name, nullptr, create);
}
