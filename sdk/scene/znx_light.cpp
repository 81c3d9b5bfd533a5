/*
 * Builds a light's properties from a single table. Each row gives a property's name, data type, a
 * kind that selects how the default is built, the default value, the animatable flag, the member
 * to fill and, for enums, the texts. ConstructProperties runs the node-attribute base first, then
 * creates each property in table order and adds enum texts, plus limits for float rows. The shadow
 * texture is a source connection at position 0, with other textures disconnected, and
 * ZnxNode::GetLight returns the node's default light attribute.
 */
#include "sdk/scene/znx_light.h"

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/shading/znx_texture.h"

ZNX_OBJECT_IMPLEMENT(ZnxLight)

namespace {

// Selects which default ConstructProperties builds for a row.
enum class LightKind { eBool, eEnum, eDouble, eFloat, eColor, eString };

struct LightPropertyRow {
  const char* mName;
  const ZnxDataType* mType;
  LightKind mKind;
  double mDefault;  // a colour's three components are all this value
  bool mAnimatable;
  // Member pointer to the ZnxLight field that receives the constructed property, so one loop fills
  // every field.
  ZnxProperty ZnxLight::*mMember;
  // Null and 0 for ROW entries; ENUM_ROW fills both from a text array.
  const char* const* mEnumTexts;
  int32_t mEnumCount;
};

// The text at index i names enum value i, so the order matches EType, EDecayType and
// EAreaLightShape.
const char* const kLightTypes[] = {"Point Light", "Infinite Light", "Spot Light", "Area Light",
                                   "Volume Light"};
const char* const kDecayTypes[] = {"None", "Linear", "Quadratic", "Cubic"};
const char* const kAreaShapes[] = {"Rectangle", "Sphere"};

// ROW leaves the enum texts null.
#define ROW(name, type, kind, value, anim, member) \
  {name, &type, LightKind::kind, value, anim, &ZnxLight::member, nullptr, 0}
// ENUM_ROW fixes the type to ZnxEnumDT, the default to 0 and the animatable flag to false, and
// takes the count from sizeof, e.g. 5 for kLightTypes.
#define ENUM_ROW(name, member, texts) \
  {name, &ZnxEnumDT, LightKind::eEnum, 0.0, false, &ZnxLight::member, texts, \
   static_cast<int32_t>(sizeof(texts) / sizeof(texts[0]))}

// File order. "Color" is the attribute's own property: the light gives it white.
const LightPropertyRow kLightRows[] = {
    ENUM_ROW("LightType", LightType, kLightTypes),
    ROW("CastLightOnObject", ZnxBoolDT, eBool, 1.0, false, CastLightOnObject),
    ROW("DrawVolumetricLight", ZnxBoolDT, eBool, 1.0, false, DrawVolumetricLight),
    ROW("DrawGroundProjection", ZnxBoolDT, eBool, 1.0, false, DrawGroundProjection),
    ROW("DrawFrontFacingVolumetricLight", ZnxBoolDT, eBool, 0.0, false,
        DrawFrontFacingVolumetricLight),
    ROW("Color", ZnxColorDT, eColor, 1.0, true, Color),
    ROW("Intensity", ZnxNumberDT, eDouble, 100.0, true, Intensity),
    ROW("InnerAngle", ZnxNumberDT, eDouble, 0.0, true, InnerAngle),
    ROW("OuterAngle", ZnxNumberDT, eDouble, 45.0, true, OuterAngle),
    ROW("Fog", ZnxNumberDT, eDouble, 50.0, true, Fog),
    ENUM_ROW("DecayType", DecayType, kDecayTypes),
    ROW("DecayStart", ZnxNumberDT, eDouble, 0.0, true, DecayStart),
    ROW("FileName", ZnxWqStringDT, eString, 0.0, false, FileName),
    ROW("EnableNearAttenuation", ZnxBoolDT, eBool, 0.0, false, EnableNearAttenuation),
    ROW("NearAttenuationStart", ZnxNumberDT, eDouble, 0.0, true, NearAttenuationStart),
    ROW("NearAttenuationEnd", ZnxNumberDT, eDouble, 0.0, true, NearAttenuationEnd),
    ROW("EnableFarAttenuation", ZnxBoolDT, eBool, 0.0, false, EnableFarAttenuation),
    ROW("FarAttenuationStart", ZnxNumberDT, eDouble, 0.0, true, FarAttenuationStart),
    ROW("FarAttenuationEnd", ZnxNumberDT, eDouble, 0.0, true, FarAttenuationEnd),
    ROW("CastShadows", ZnxBoolDT, eBool, 0.0, false, CastShadows),
    ROW("ShadowColor", ZnxColorDT, eColor, 0.0, true, ShadowColor),
    ENUM_ROW("AreaLightShape", AreaLightShape, kAreaShapes),
    ROW("LeftBarnDoor", ZnxFloatDT, eFloat, 20.0, true, LeftBarnDoor),
    ROW("RightBarnDoor", ZnxFloatDT, eFloat, 20.0, true, RightBarnDoor),
    ROW("TopBarnDoor", ZnxFloatDT, eFloat, 20.0, true, TopBarnDoor),
    ROW("BottomBarnDoor", ZnxFloatDT, eFloat, 20.0, true, BottomBarnDoor),
    ROW("EnableBarnDoor", ZnxBoolDT, eBool, 0.0, true, EnableBarnDoor),
};

#undef ROW
#undef ENUM_ROW

// Applied to every float row, which are the four barn doors, so each stays within -90 to 90.
constexpr double kBarnDoorLimit = 90.0;

}  // namespace

void ZnxLight::ConstructProperties(bool force) {
  // The base properties are built before the light's own.
  ZnxNodeAttribute::ConstructProperties(force);
  for (const LightPropertyRow& row : kLightRows) {
    // Every candidate default is derived from mDefault, and the switch picks the one for the row's
    // kind; e.g. Intensity gives the double 100.0, and ShadowColor gives the colour (0, 0, 0).
    const bool flag = row.mDefault != 0.0;
    const int32_t integer = static_cast<int32_t>(row.mDefault);
    const double number = row.mDefault;
    const float single = static_cast<float>(row.mDefault);
    const ZnxVector3 color(row.mDefault, row.mDefault, row.mDefault);
    const ZnxString text;
    ZnxPropertyDefault value;
    switch (row.mKind) {
      case LightKind::eBool: value = ZnxDefaultBool(flag); break;
      case LightKind::eEnum: value = ZnxDefaultEnum(integer); break;
      case LightKind::eDouble: value = ZnxDefaultDouble(number); break;
      // These pointers refer to locals of this iteration, which stay alive until
      // ZnxConstructProperty below uses them.
      case LightKind::eFloat: value = {&single, 11}; break;
      case LightKind::eColor: value = {&color, 14}; break;
      case LightKind::eString: value = {&text, 18}; break;
    }
    // Only rows marked animatable get the extra flag.
    const uint32_t extra = row.mAnimatable ? ZnxPropertyFlags::eAnimatable : 0u;
    // The constructed property is stored into this light through the row's member pointer.
    ZnxProperty& property = this->*row.mMember;
    property = ZnxConstructProperty(this, *row.mType, row.mName, value, force, extra);
    if (row.mEnumTexts) ZnxAddEnumTexts(property, row.mEnumTexts, row.mEnumCount);
    if (row.mKind == LightKind::eFloat) property.SetLimits(-kBarnDoorLimit, kBarnDoorLimit);
  }
}

ZnxStringList ZnxLight::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("Light");
  return flags;
}

// A null texture fails before anything changes.
bool ZnxLight::SetShadowTexture(ZnxTexture* texture) {
  if (!texture) return false;
  ZnxProperty& root = GetRootProperty();
  // Connects at position 0 only when the texture is not already connected, so a repeated call with
  // the current texture just removes others; a refused connection returns false before any texture
  // is removed.
  if (!root.IsConnectedSource(texture) && !root.ConnectSource(texture, 0)) return false;
  // A light has one shadow texture: every other texture source goes.
  ZnxObjectFilterRef textures = ZnxObjectFilter::OfClass(ZnxTexture::ClassId);
  // Walks backwards because each disconnect shifts later matches down, and a forward walk would
  // skip the match after each removed one.
  for (int32_t i = root.CountSourcesMatching(textures.Get()) - 1; i >= 0; --i) {
    ZnxObject* other = root.GetSourceMatching(textures.Get(), i);
    if (other != texture) root.DisconnectSource(other);
  }
  return true;
}

ZnxTexture* ZnxLight::GetShadowTexture() const { return GetSourceObject<ZnxTexture>(0); }

// Looks up the node's default attribute by light type and class id, which the cast to ZnxLight
// relies on.
ZnxLight* ZnxNode::GetLight() const {
  return static_cast<ZnxLight*>(
      GetDefaultAttributeOfType(ZnxNodeAttribute::eLight, ZnxLight::ClassId));
}
