// The animation index (every "source" of the animation, geometry and controller libraries by
// id, every "animation" by the targets of its channels) and the curves made of the animations
// of one target, each in the layer of the clip that plays it.

#include <vector>

#include <libxml/tree.h>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/formats/collada/znx_collada_animation.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"

using namespace ZnxColladaUtils;

namespace {

// Properties whose values are lengths, which an animation's own unit scales.
bool IsLength(const ZnxProperty& property) {
  // Only these three data types count as lengths, and only they get the animation's unit ratio in
  // ApplyAnimation.
  const ZnxDataType type = property.GetPropertyDataType();
  return type == ZnxLclTranslationDT || type == ZnxTranslationDT || type == ZnxDistanceDT;
}

}  // namespace

void ZnxColladaReader::IndexAnimations(_xmlNode* root) {
  // Both maps are emptied first, so indexing again replaces the old index rather than adding to
  // it.
  mSources.clear();
  mAnimations.clear();
  std::vector<_xmlNode*> animations;
  std::vector<_xmlNode*> sources;
  _xmlNode* animationLibrary = FindChildElement(root, "library_animations");
  // Animations come only from library_animations, nested ones included. Sources come from three
  // libraries, so a channel can use geometry or controller sources.
  CollectDescendantElements(animationLibrary, "animation", animations);
  for (const char* library : {"library_animations", "library_geometries", "library_controllers"}) {
    CollectDescendantElements(FindChildElement(root, library), "source", sources);
  }
  for (_xmlNode* source : sources) {
    const ZnxString id = GetAttribute(source, "id");
    // Sources without an id are dropped; for a repeated id, the later source replaces the earlier.
    if (!id.IsEmpty()) mSources[id.CStr()] = source;
  }
  for (_xmlNode* animation : animations) {
    std::vector<_xmlNode*> channels;
    CollectChildElements(animation, "channel", channels);
    // An animation with channels to several targets is listed under each of them, and once per
    // channel to the same target.
    for (_xmlNode* channel : channels) mAnimations[GetTargetId(channel).CStr()].push_back(animation);
  }
}

ZnxAnimLayer* ZnxColladaReader::GetAnimLayerFor(const char* animationId) {
  // A null or empty id plays in the default layer.
  if (!animationId || !*animationId) return mDefaultLayer;
  for (ClipRecord& clip : mClips) {
    if (!clip.mAnimations.count(animationId)) continue;
    // A clip's layer is made on first use: a stack named by the clip id holding one layer
    // "Layer0". When no layer results, the default layer is used.
    if (!clip.mLayer && mScene) {
      ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, clip.mId.CStr());
      clip.mLayer = stack ? ZnxAnimLayer::Create(mScene, "Layer0") : nullptr;
      if (clip.mLayer) stack->AddMember(clip.mLayer);
    }
    // The first clip listing the id decides the layer.
    return clip.mLayer ? clip.mLayer : mDefaultLayer;
  }
  return mDefaultLayer;
}

ZnxAnimLayer* ZnxColladaReader::GetAnimLayerOf(_xmlNode* animation) {
  // Clips instance the animations of the library's top level; the channels often sit in
  // animations nested inside those, which play in the same clip.
  for (_xmlNode* element = animation; IsNamed(element, "animation"); element = element->parent) {
    // Walks from the animation up through enclosing animation elements; the first id that some
    // clip lists picks the layer.
    const ZnxString id = GetAttribute(element, "id");
    for (const ClipRecord& clip : mClips) {
      if (!id.IsEmpty() && clip.mAnimations.count(id.CStr())) return GetAnimLayerFor(id.CStr());
    }
  }
  // Neither the animation nor any enclosing animation is in a clip.
  return mDefaultLayer;
}

bool ZnxColladaReader::ApplyAnimation(ZnxProperty& property, const char* target, const char* channel) {
  const auto found = mAnimations.find(target ? target : "");
  // No animation for the target, or an invalid property, is nothing to do and counts as success.
  if (found == mAnimations.end() || !property.IsValid()) return true;
  static constexpr const char* kChannels[3] = {"X", "Y", "Z"};
  bool converted = true;
  for (_xmlNode* animation : found->second) {
    ZnxColladaAnimation sampler(animation, this);
    // A failed read or a sampler without keys marks the result false, but the target's other
    // animations are still applied.
    if (!sampler.ReadChannel(nullptr, mSources, target) || sampler.GetKeyCount() <= 0) {
      converted = false;
      continue;
    }
    const int32_t stride = sampler.GetOutputStride();
    // Matrix outputs (stride 16) and other strides are refused here; matrices go through
    // ApplyMatrixAnimation.
    if (stride != 1 && stride != 3) {
      converted = false;
      continue;
    }
    ZnxAnimLayer* layer = GetAnimLayerOf(animation);
    const double factor = IsLength(property) ? GetUnitRatio(animation) : 1.0;
    for (int32_t c = 0; c < stride; ++c) {
      // A single value takes the caller's channel name; a vector maps components 0, 1 and 2 to X,
      // Y and Z.
      const char* name = stride == 1 ? channel : kChannels[c];
      ZnxAnimCurve* curve = property.GetCurveInLayer(layer, property.GetName(), name, true);
      // ToCurve is called first, so every component is converted even after an earlier failure.
      converted = sampler.ToCurve(curve, c, factor) && converted;
    }
  }
  return converted;
}

bool ZnxColladaReader::ApplyMatrixAnimation(ZnxNode* node, const char* target) {
  const auto found = mAnimations.find(target ? target : "");
  // Unlike ApplyAnimation, the property is not checked, and the first failure below returns at
  // once, keeping the curves already made.
  if (found == mAnimations.end()) return true;
  for (_xmlNode* animation : found->second) {
    ZnxColladaAnimation sampler(animation, this);
    if (!sampler.ReadChannel(nullptr, mSources, target)) return false;
    // The unit ratio goes in as the factor, which ToTransformCurves applies to translation only.
    if (!sampler.ToTransformCurves(node, GetAnimLayerOf(animation), GetUnitRatio(animation))) return false;
  }
  return true;
}
