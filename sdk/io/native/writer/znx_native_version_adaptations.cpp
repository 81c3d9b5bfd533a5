/*
 * Adjusts scene data so it fits older native layouts. Character limb and roll property names are
 * hidden through a ZnxHiddenPropertyList, and blend shape channel weights are copied onto geometry
 * properties. Area lights are retyped, legacy cone properties are added to lights, and constraint
 * reference properties are reversed. Every scene edit goes through ZnxNativeSceneChanges rather
 * than touching objects directly.
 */
#include "sdk/io/native/writer/znx_native_version_adaptations.h"

#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// This order also sets the order of the leaf roll names.
const char* const kAdaptLimbs[] = {"LeftUpLeg", "LeftLeg",  "RightUpLeg",  "RightLeg",
                                   "LeftArm",   "LeftForeArm", "RightArm", "RightForeArm"};

const char* const kAdaptCharacterProperties[] = {
    "RealisticShoulder",         "CollarStiffnessX",         "CollarStiffnessY",        "CollarStiffnessZ",
    "ExtraCollarRatio",          "LeftLegMaxExtensionAngle", "RightLegMaxExtensionAngle",
    "LeftArmMaxExtensionAngle",  "RightArmMaxExtensionAngle", "StretchStartArmsAndLegs",
    "StretchStopArmsAndLegs",    "SnSScaleArmsAndLegs",      "SnSReachLeftWrist",       "SnSReachRightWrist",
    "SnSReachLeftAnkle",         "SnSReachRightAnkle",       "SnSScaleSpine",           "SnSScaleSpineChildren",
    "SnSSpineFreedom",           "SnSReachChestEnd",         "SnSScaleNeck",            "SnSNeckFreedom",
    "SnSReachHead"};

const char* const kAdaptFullRollExtractions[] = {"LeftLegFullRollExtraction", "RightLegFullRollExtraction",
                                                 "LeftArmFullRollExtraction", "RightArmFullRollExtraction"};

// Builds 5 × 8 = 40 names grouped by number: index 0 is "LeafLeftUpLegRoll1" and index 8 is
// "LeafLeftUpLegRoll2".
std::vector<std::string> MakeAdaptLeafRollNames() {
  std::vector<std::string> names;
  for (int32_t n = 1; n <= 5; ++n)
    for (const char* limb : kAdaptLimbs) names.push_back(std::string("Leaf") + limb + "Roll" + std::to_string(n));
  return names;
}

}  // namespace

const char* ZnxNativeLeafRollName(int32_t index) {
  // The static is built once, and its c_str pointers stay valid for the program's life. An index
  // outside 0..39 gives nullptr.
  static const std::vector<std::string> names = MakeAdaptLeafRollNames();
  return index >= 0 && index < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(index)].c_str()
                                                                    : nullptr;
}

void ZnxHideNativeCharacterRollProperties(ZnxScene* scene, ZnxHiddenPropertyList& hidden, bool withLeafRolls) {
  const int32_t count = scene->GetSourceObjectCount<ZnxCharacter>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxCharacter* character = scene->GetSourceObject<ZnxCharacter>(i);
    // Each limb hides its RollEx property along with its Link and Mode companions.
    for (const char* limb : kAdaptLimbs) {
      const std::string rollEx = std::string(limb) + "RollEx";
      hidden.Hide(character, rollEx.c_str());
      hidden.Hide(character, (rollEx + "Link").c_str());
      hidden.Hide(character, (rollEx + "Mode").c_str());
    }
    for (const char* name : kAdaptCharacterProperties) hidden.Hide(character, name);
    // Without leaf rolls, the leaf names and full-roll extractions stay visible.
    if (!withLeafRolls) continue;
    for (int32_t n = 0; n < kZnxNativeLeafRollNameCount; ++n) {
      const std::string leaf = ZnxNativeLeafRollName(n);
      hidden.Hide(character, leaf.c_str());
      hidden.Hide(character, (leaf + "Link").c_str());
      hidden.Hide(character, (leaf + "Mode").c_str());
    }
    for (const char* name : kAdaptFullRollExtractions) hidden.Hide(character, name);
  }
}

void ZnxMirrorBlendShapeWeights(ZnxScene* scene, ZnxNativeSceneChanges& changes, ZnxHiddenPropertyList& hidden,
                                bool hideChannelCurves) {
  // Only the first stack's first layer supplies animation. Without one, weights get values only,
  // and no curve node is looked up.
  ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(0);
  ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
  for (int32_t g = 0; g < scene->GetGeometryCount(); ++g) {
    ZnxGeometry* geometry = scene->GetGeometry(g);
    if (!geometry) continue;
    for (int32_t d = 0; d < geometry->GetDeformerCount(ZnxDeformer::eBlendShape); ++d) {
      ZnxBlendShape* blendShape = static_cast<ZnxBlendShape*>(geometry->GetDeformer(d, ZnxDeformer::eBlendShape));
      for (int32_t c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
        ZnxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
        if (!channel) continue;
        ZnxAnimCurveNode* curveNode = layer ? channel->DeformPercent.GetCurveNodeInLayer(layer, false) : nullptr;
        // Only the first target shape counts. The geometry gets a number property named after it,
        // made at 0.0 if missing, then set to the channel's current DeformPercent.
        if (ZnxShape* target = channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr) {
          bool created = false;
          ZnxProperty weight = changes.EnsureNumber(geometry, target->GetName(), 0.0, &created);
          changes.SetDouble(geometry, weight, channel->DeformPercent.Get<double>());
          if (layer) changes.CopyAnimationInLayer(layer, weight, channel->DeformPercent);
        }
        // With hideChannelCurves false, the channel keeps its DeformPercent and curves in the
        // file.
        if (!hideChannelCurves) continue;
        // Left out of the file, kept in the scene.
        hidden.Hide(channel, "DeformPercent");
        // The curve node is marked unsavable through changes, not removed.
        if (curveNode) changes.ClearSavable(curveNode);
      }
    }
  }
}

void ZnxAdaptNativeAreaLights(ZnxScene* scene, ZnxNativeSceneChanges& changes) {
  const int32_t count = scene->GetSourceObjectCount<ZnxLight>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxLight* light = scene->GetSourceObject<ZnxLight>(i);
    // Each light whose LightType is 3 is set to 0 through changes.
    if (light->LightType.Get<int32_t>() == 3) changes.SetInt(light, light->LightType, 0);
  }
}

void ZnxAddNativeLegacyLightCones(ZnxScene* scene, ZnxNativeSceneChanges& changes) {
  const int32_t count = scene->GetSourceObjectCount<ZnxLight>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxLight* light = scene->GetSourceObject<ZnxLight>(i);
    const struct {
      const char* name;
      ZnxProperty* source;
    } cones[] = {{"HotSpot", &light->InnerAngle}, {"Cone angle", &light->OuterAngle}};
    for (const auto& cone : cones) {
      ZnxProperty made = changes.EnsureNumber(light, cone.name, 0.0);
      changes.SetDouble(light, made, cone.source->Get<double>());
      changes.CopyAnimation(scene, made, *cone.source);
    }
  }
}

void ZnxReverseNativeConstraintReferences(ZnxScene* scene, ZnxNativeSceneChanges& changes) {
  // All references are collected first and reversed only after the scan over constraints ends.
  std::vector<std::pair<ZnxConstraint*, ZnxProperty>> references;
  const int32_t count = scene->GetSourceObjectCount<ZnxConstraint>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxConstraint* constraint = scene->GetSourceObject<ZnxConstraint>(i);
    auto add = [&](const char* name) {
      ZnxProperty property = constraint->FindProperty(name);
      if (property.IsValid()) references.emplace_back(constraint, property);
    };
    // Kinds not listed add nothing, and names the constraint lacks are skipped by IsValid.
    switch (constraint->GetConstraintKind()) {
      case ZnxConstraint::ePosition:
      case ZnxConstraint::eRotation:
      case ZnxConstraint::eScale:
      case ZnxConstraint::eAim: add("Constrained Object"); break;
      case ZnxConstraint::eParent: add("Constrained object (Child)"); break;
      case ZnxConstraint::eSingleChainIK:
        add("First Joint");
        add("End Joint");
        break;
      default: break;
    }
  }
  for (auto& [constraint, property] : references) changes.ReverseReference(constraint, property);
}
