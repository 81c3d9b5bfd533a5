/*
 * Builds the nine properties of an animation layer with their defaults and stores the same
 * defaults again on reset. It keeps the per-type bypass flags as bits of one 64-bit property,
 * which SetBlendModeBypass and GetBlendModeBypass both read. It also creates curve nodes that make
 * the layer hold a property's animation.
 */
#include "sdk/animation/znx_anim_layer.h"

#include <new>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_scene.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimLayer)

namespace {

// Defaults shared by ConstructProperties and ResetProperties, so both store the same values.
constexpr double kFullWeight = 100.0;
constexpr bool kOff = false;
constexpr int32_t kZero = 0;
constexpr uint64_t kNoBypass = 0;
const ZnxVector3 kGrey(0.8, 0.8, 0.8);

}  // namespace

void ZnxAnimLayer::ConstructProperties(bool force) {
  ZnxCollection::ConstructProperties(force);
  // Only Weight is given the Animatable flag here.
  Weight = ZnxConstructProperty(this, ZnxNumberDT, "Weight", ZnxDefaultDouble(kFullWeight), force,
                                ZnxPropertyFlags::eAnimatable);
  Mute = ZnxConstructProperty(this, ZnxBoolDT, "Mute", ZnxDefaultBool(kOff), force);
  Solo = ZnxConstructProperty(this, ZnxBoolDT, "Solo", ZnxDefaultBool(kOff), force);
  Lock = ZnxConstructProperty(this, ZnxBoolDT, "Lock", ZnxDefaultBool(kOff), force);
  Color = ZnxConstructProperty(this, ZnxColorDT, "Color", {&kGrey, 14}, force);
  BlendMode = ZnxConstructProperty(this, ZnxEnumDT, "BlendMode", ZnxDefaultEnum(kZero), force);
  RotationAccumulationMode = ZnxConstructProperty(this, ZnxEnumDT, "RotationAccumulationMode",
                                                  ZnxDefaultEnum(kZero), force);
  ScaleAccumulationMode = ZnxConstructProperty(this, ZnxEnumDT, "ScaleAccumulationMode",
                                               ZnxDefaultEnum(kZero), force);
  BlendModeBypass = ZnxConstructProperty(this, ZnxULongLongDT, "BlendModeBypass",
                                         {&kNoBypass, 7}, force);
}

void ZnxAnimLayer::ResetProperties() {
  // Each Set uses the type code of the matching default in ConstructProperties.
  Weight.Set(&kFullWeight, 12, true);
  Mute.Set(&kOff, 9, true);
  Solo.Set(&kOff, 9, true);
  Lock.Set(&kOff, 9, true);
  Color.Set(&kGrey, 14, true);
  BlendMode.Set(&kZero, 17, true);
  RotationAccumulationMode.Set(&kZero, 17, true);
  ScaleAccumulationMode.Set(&kZero, 17, true);
  BlendModeBypass.Set(&kNoBypass, 7, true);
}

void ZnxAnimLayer::SetBlendModeBypass(int32_t typeCode, bool bypass) {
  if (typeCode < 1 || typeCode > 24) return;
  uint64_t bits = 0;
  BlendModeBypass.Get(&bits, 7);
  // Code 24 overwrites the whole value: a bypass sets bits 0 through 23, (1 << 24) - 1, and
  // clearing sets 0.
  if (typeCode == 24) {
    bits = bypass ? (uint64_t{1} << 24) - 1 : 0;
  } else if (bypass) {
    // Other codes change only their own bit of the value read above; code 3 cleared after code 24
    // leaves (1 << 24) - 1 without bit 3.
    bits |= uint64_t{1} << typeCode;
  } else {
    bits &= ~(uint64_t{1} << typeCode);
  }
  BlendModeBypass.Set(&bits, 7, true);
}

bool ZnxAnimLayer::GetBlendModeBypass(int32_t typeCode) const {
  // Bit 0, though set by code 24, is never reported, and code 24 itself answers false.
  if (typeCode < 1 || typeCode > 23) return false;
  uint64_t bits = 0;
  BlendModeBypass.Get(&bits, 7);
  return (bits >> typeCode) & 1u;
}

ZnxAnimCurveNode* ZnxAnimLayer::CreateCurveNode(ZnxProperty& property) {
  if (!property.IsValid() || !property.HasFlag(ZnxPropertyFlags::eAnimatable)) return nullptr;
  ZnxScene* scene = GetScene();
  if (!scene) return nullptr;
  ZnxAnimCurveNode* node = ZnxAnimCurveNode::CreateForProperty(property, scene);
  if (!node) return nullptr;
  // The layer takes the node as its source, making it a member; then the property is flagged
  // Animated and driven by the node.
  GetRootProperty().ConnectSource(node);
  property.SetFlag(ZnxPropertyFlags::eAnimated, true);
  property.ConnectSource(node);
  return node;
}
