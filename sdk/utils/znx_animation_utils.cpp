// Animated-property tests, copying property animation between layers and splitting takes into
// animation stacks.

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_animation_utils.h"

namespace {

// Only the first source that is a curve node (index 0) is considered; any later curve nodes on the
// property are ignored.
ZnxAnimCurveNode* AnimationUtilsFirstCurveNode(const ZnxProperty& property) {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxAnimCurveNode::ClassId);
  return ZnxObjectCast<ZnxAnimCurveNode>(property.GetSourceMatching(filter.Get(), 0));
}

// A null curve and a curve without keys both count as not keyed.
bool AnimationUtilsKeyed(ZnxAnimCurve* curve) { return curve && curve->KeyGetCount() > 0; }

}  // namespace

bool ZnxAnimationUtils::HasAnimatedProperty(ZnxObject* object) {
  if (!object) return false;
  for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
       property = object->GetNextProperty(property)) {
    // Properties without the animatable flag are never inspected, even if they have curve nodes.
    if (!property.HasFlag(ZnxPropertyFlags::eAnimatable)) continue;
    ZnxAnimCurveNode* node = AnimationUtilsFirstCurveNode(property);
    // Without a curve node the channel count is 0 and the loop is skipped, so node is never
    // dereferenced null. Only each channel's first curve (index 0) is tested.
    for (int32_t c = 0, channels = node ? node->GetChannelCount() : 0; c < channels; ++c) {
      if (node->GetCurveCount(c) > 0 && AnimationUtilsKeyed(node->GetCurve(c, 0))) return true;
    }
  }
  return false;
}

bool ZnxAnimationUtils::IsChannelAnimated(ZnxObject* object, const char* propertyName, const char* channelName) {
  if (!object || !propertyName) return false;
  ZnxProperty property = object->FindProperty(propertyName);
  if (!property.IsValid() || !property.HasFlag(ZnxPropertyFlags::eAnimatable)) return false;
  ZnxAnimCurveNode* node = AnimationUtilsFirstCurveNode(property);
  // The result is -1 without a node or a channel name, so the check below returns before node is
  // used.
  const int32_t channel = node && channelName ? node->GetChannelIndex(channelName) : -1;
  if (channel < 0 || node->GetCurveCount(channel) == 0) return false;
  return AnimationUtilsKeyed(node->GetCurve(channel, 0));
}

void ZnxAnimationUtils::CopyPropertyAnimation(ZnxProperty& destination, ZnxProperty& source, ZnxAnimStack* stack) {
  if (!stack || !destination.IsValid() || !source.IsValid()) return;
  for (int32_t l = 0, layers = stack->GetLayerCount(); l < layers; ++l) {
    ZnxAnimLayer* layer = stack->GetLayer(l);
    // Passing false never creates a curve node on the source; layers where it has none are
    // skipped.
    ZnxAnimCurveNode* from = layer ? source.GetCurveNodeInLayer(layer, false) : nullptr;
    if (!from) continue;
    // Passing true makes the destination's curve node in this layer when it is missing.
    ZnxAnimCurveNode* to = destination.GetCurveNodeInLayer(layer, true);
    if (!to) continue;
    for (int32_t c = 0, channels = from->GetChannelCount(); c < channels; ++c) {
      for (int32_t k = 0, curves = from->GetCurveCount(c); k < curves; ++k) {
        // The same curve objects are connected to the destination, not copies, so both properties
        // then share them.
        if (ZnxAnimCurve* curve = from->GetCurve(c, k)) to->ConnectToChannel(curve, c, false);
      }
    }
  }
}

int32_t ZnxAnimationUtils::CreateStacksFromTakes(ZnxScene* scene, const ZnxArray<ZnxTakeInfo*>& takes,
                                                 ZnxAnimStack* templateStack, ZnxArray<ZnxAnimStack*>& stacks) {
  // These checks run before anything is created, so a return of 1 leaves the scene and stacks
  // untouched.
  if (!scene || takes.GetCount() == 0 || !templateStack) return 1;
  int32_t result = 0;
  for (ZnxTakeInfo* take : takes) {
    if (!take) continue;
    const ZnxTime start = take->mLocalTimeSpan.GetStart();
    const ZnxTime stop = take->mLocalTimeSpan.GetStop();
    ZnxAnimStack* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(scene), take->mName.CStr());
    // Returns 2 at once; stacks made for earlier takes remain in the scene and in stacks.
    if (!stack) return 2;
    stack->Description.Set(ZnxString(""));
    stack->LocalStart.Set(start);
    stack->ReferenceStart.Set(start);
    stack->LocalStop.Set(stop);
    stack->ReferenceStop.Set(stop);
    // The stack is added before its layers are built, so a later failure still leaves it listed.
    stacks.Add(stack);
    for (int32_t l = 0, layers = templateStack->GetLayerCount(); l < layers; ++l) {
      ZnxAnimLayer* from = templateStack->GetLayer(l);
      if (!from) continue;
      ZnxAnimLayer* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(scene), from->GetName());
      if (!layer) return 2;
      layer->Copy(*from);
      stack->AddMember(layer);
      for (int32_t n = 0, nodes = from->GetSourceObjectCount<ZnxAnimCurveNode>(); n < nodes; ++n) {
        ZnxAnimCurveNode* node = from->GetSourceObject<ZnxAnimCurveNode>(n);
        if (!node) continue;
        // A curve node with child curve nodes is skipped and marked with 3, but the loop goes on.
        // A later failure returns 2 instead.
        if (node->GetChildCurveNodeCount() > 0) {
          result = 3;
          continue;
        }
        for (int32_t d = 0, targets = node->GetRootProperty().CountDestinationProperties(); d < targets; ++d) {
          ZnxProperty property = node->GetRootProperty().GetDestinationProperty(d);
          if (!property.IsValid()) continue;
          // One curve node is made in the new layer for each property the template node drives.
          ZnxAnimCurveNode* made = property.GetCurveNodeInLayer(layer, true);
          if (!made) return 2;
          made->Copy(*node);
          // Unanimated nodes keep only what Copy gave them.
          if (!node->IsAnimated()) continue;
          for (int32_t c = 0, channels = node->GetChannelCount(); c < channels; ++c) {
            for (int32_t k = 0, curves = node->GetCurveCount(c); k < curves; ++k) {
              ZnxAnimCurve* curve = node->GetCurve(c, k);
              // A new curve is made for each source curve. When the source curve or either core is
              // missing, the new curve is kept without keys.
              ZnxAnimCurve* copy = made->CreateCurve(made->GetName(), c);
              if (!copy) return 2;
              AnimCurveCore* source = curve ? curve->GetCurveCore() : nullptr;
              AnimCurveCore* target = copy->GetCurveCore();
              if (!source || !target) continue;
              copy->KeyModifyBegin();
              for (int32_t i = 0; i < source->GetKeyCount(); ++i) {
                const ZnxTime time = source->GetKeyTime(i);
                // Both ends are included: keys at 0 to 4 s with a span of 1 to 3 s copy the keys
                // at 1, 2 and 3 s.
                if (time.Get() >= start.Get() && time.Get() <= stop.Get()) target->KeyAddFromCurve(time, *source, i);
              }
              copy->KeyModifyEnd();
            }
          }
        }
      }
    }
  }
  // Either 0 or 3 at this point.
  return result;
}
