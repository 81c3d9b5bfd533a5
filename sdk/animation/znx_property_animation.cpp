// The animation of a property: its curve nodes in the animation layers of its owner's scene.
// The object layer's ZnxProperty asks through the lookup this file fills.

#include "sdk/animation/znx_property_animation.h"

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"

namespace {

// The evaluator of the owner's scene is preferred. An owner outside any scene, or a scene without
// an evaluator, falls back to the manager's default evaluator; a property without an owner gets
// null.
ZnxAnimEvaluator* EvaluatorOf(const ZnxProperty& property) {
  ZnxObject* owner = property.GetOwner();
  ZnxScene* scene = owner ? owner->GetScene() : nullptr;
  if (ZnxAnimEvaluator* evaluator = scene ? scene->GetAnimationEvaluator() : nullptr) {
    return evaluator;
  }
  ZnxManager* manager = owner ? owner->GetManager() : nullptr;
  return manager ? manager->GetDefaultEvaluator() : nullptr;
}

// Returns null when the property has no owner or no evaluator is found; force is passed on
// unchanged.
ZnxPropertyEvaluation* EvaluateValueOf(const ZnxProperty& property, const ZnxTime& time, bool force) {
  ZnxAnimEvaluator* evaluator = property.GetOwner() ? EvaluatorOf(property) : nullptr;
  return evaluator ? evaluator->GetPropertyValue(property, time, force) : nullptr;
}

// The layer a property's curve node is looked for in: the owner itself when it is a layer,
// else the stack's first layer (with anyStack, the scene's first stack when none is given).
ZnxAnimLayer* ApplyingLayer(const ZnxProperty& property, ZnxAnimStack* stack, bool anyStack) {
  ZnxObject* owner = property.GetOwner();
  if (!property.IsValid() || !owner) return nullptr;
  ZnxScene* scene = owner->GetScene();
  if (!scene) return nullptr;
  // An owner that is itself a layer is answered with itself before any stack is considered. The
  // scene check comes first, so a layer owner outside a scene still gets null.
  if (auto* layer = ZnxObjectCast<ZnxAnimLayer>(owner)) return layer;
  if (!stack && anyStack) stack = scene->GetSourceObject<ZnxAnimStack>(0);
  return stack ? stack->GetLayer(0) : nullptr;
}

// The evaluator is asked for an existing node first, so repeated calls return the same node; the
// layer makes a new one only when none is found and create is set.
ZnxAnimCurveNode* CurveNodeInLayer(ZnxProperty& property, ZnxAnimLayer* layer, bool create) {
  if (!property.IsValid() || !property.GetOwner() || !layer) return nullptr;
  ZnxAnimEvaluator* evaluator = EvaluatorOf(property);
  ZnxAnimCurveNode* node = evaluator ? evaluator->GetPropertyCurveNode(property, layer) : nullptr;
  if (!node && create) node = layer->CreateCurveNode(property);
  return node;
}

ZnxAnimCurveNode* CurveNodeOf(ZnxProperty& property, bool create) {
  ZnxObject* owner = property.GetOwner();
  ZnxScene* scene = owner ? owner->GetScene() : nullptr;
  // The scene's current stack is passed in; when none is current, ApplyingLayer falls back to the
  // scene's first stack.
  ZnxAnimLayer* layer = ApplyingLayer(property, scene ? scene->GetCurrentAnimationStack() : nullptr, true);
  return layer ? CurveNodeInLayer(property, layer, create) : nullptr;
}

ZnxAnimCurveNode* CurveNodeForStack(ZnxProperty& property, ZnxAnimStack* stack, bool create) {
  ZnxAnimLayer* layer = ApplyingLayer(property, stack, true);
  return layer ? CurveNodeInLayer(property, layer, create) : nullptr;
}

bool IsAnimatedIn(const ZnxProperty& property, ZnxAnimLayer* layer) {
  // A copy is made because CurveNodeInLayer and CurveNodeOf take a non-const property.
  ZnxProperty self = property;
  // A null layer means the applying layer of the current stack. A node counts only if
  // IsAnimated(false) says so.
  ZnxAnimCurveNode* node = layer ? CurveNodeInLayer(self, layer, false) : CurveNodeOf(self, false);
  return node && node->IsAnimated(false);
}

ZnxAnimCurveNode* NewCurveNode(ZnxProperty& property, ZnxAnimLayer* layer) {
  return layer ? layer->CreateCurveNode(property) : nullptr;
}

ZnxAnimCurve* CurveInLayer(ZnxProperty& property, ZnxAnimLayer* layer, const char* propertyName,
                           const char* channelName, bool create) {
  if (!property.IsValid() || !layer || !propertyName || !*propertyName) return nullptr;
  ZnxAnimCurveNode* node = CurveNodeInLayer(property, layer, create);
  if (!node && create) node = NewCurveNode(property, layer);
  if (!node) return nullptr;
  // A channel name the node does not know gives a negative index and returns null without creating
  // anything.
  const int32_t channel = node->GetChannelIndex(channelName);
  if (channel < 0) return nullptr;
  // The lookup uses the channel, index 0 and the property name; a newly created curve is named
  // after the property name.
  ZnxAnimCurve* curve = node->GetCurve(channel, 0, propertyName);
  if (!curve && create) curve = node->CreateCurve(propertyName, channel);
  return curve;
}

// Aggregate initialisation is positional, so these entries must follow the order of the fields in
// ZnxPropertyAnimationLookup.
const ZnxPropertyAnimationLookup kAnimationLookup = {
    &EvaluatorOf,  &EvaluateValueOf, &CurveNodeOf,  &CurveNodeForStack,
    &CurveNodeInLayer, &IsAnimatedIn, &NewCurveNode, &CurveInLayer,
};

}  // namespace

// The lookup receives the address of a namespace-scope const table, which lives for the whole
// program.
void ZnxInstallPropertyAnimation() { ZnxSetPropertyAnimationLookup(&kAnimationLookup); }
