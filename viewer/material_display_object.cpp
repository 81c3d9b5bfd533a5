/*
 * Turns a scene material into the per-material constant block and the texture slots the shaders
 * read. The constructor sets defaults; then ReadParameters fills mParameters, mTextures and mUse.
 * It reads them either from the property names in an HLSL implementation's binding table or from
 * the standard colour and factor properties. It fails if a connected texture has no valid display
 * object. Update and Draw work through the slots each frame, and FillConstants copies mParameters
 * and overwrites the has-texture flags and texture-replaced colours from the current slot state.
 * MaterialDrawable writes that block into the D3D11 renderer's per-material buffer and picks a
 * pixel program from it.
 */
#include "viewer/material_display_object.h"

#include <cstddef>
#include <cstring>

#include "platform/gpu/gpu_context.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_property.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"
#include "sdk/utils/znx_implementation_lookup.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/gpu_buffers.h"
#include "viewer/scene_renderer.h"
#include "viewer/texture_display_object.h"

namespace {

// How MaterialStore converts a property: a colour becomes four floats, and every other kind
// becomes one 4-byte value.
enum MaterialValueKind { kMaterialColor, kMaterialInt, kMaterialBool, kMaterialFloat, kMaterialAngle };

// Maps a property name to its kind and to its byte offset in CbPerMaterial.
struct MaterialParameterRow {
  const char* name;
  MaterialValueKind kind;
  size_t offset;
};

// Because offsetof names the field, a row whose field is renamed or removed fails to compile.
#define MATERIAL_ROW(name, kind, field) {name, kind, offsetof(CbPerMaterial, field)}

// The parameters of a shading implementation, by property name, and where each goes.
const MaterialParameterRow kMaterialParameterRows[] = {
    MATERIAL_ROW("AmbientGroundColor", kMaterialColor, gAmbientGroundColor),
    MATERIAL_ROW("AmbientSkyColor", kMaterialColor, gAmbientSkyColor),
    MATERIAL_ROW("DiffuseColor", kMaterialColor, gDiffuseColor),
    MATERIAL_ROW("SpecularColor", kMaterialColor, gSpecularColor),
    MATERIAL_ROW("SkinRampOuterColor", kMaterialColor, gTranslucencyRampOuterColor),
    MATERIAL_ROW("SkinRampMediumColor", kMaterialColor, gTranslucencyRampMediumColor),
    MATERIAL_ROW("SkinRampInnerColor", kMaterialColor, gTranslucencyRampInnerColor),
    MATERIAL_ROW("DiffuseModel", kMaterialInt, gDiffuseModel),
    MATERIAL_ROW("UseDiffuseTextureAlpha", kMaterialBool, gDiffuseTextureUseAlpha),
    MATERIAL_ROW("DiffuseTexcoord", kMaterialInt, gDiffuseTextureCoord),
    MATERIAL_ROW("EmissiveIntensity", kMaterialFloat, gEmissiveIntensity),
    MATERIAL_ROW("EmissiveTexcoord", kMaterialInt, gEmissiveTextureCoord),
    MATERIAL_ROW("SpecPower", kMaterialFloat, gSpecularPower),
    MATERIAL_ROW("SpecularModel", kMaterialInt, gSpecularModel),
    MATERIAL_ROW("SpecularTexcoord", kMaterialInt, gSpecularTextureCoord),
    MATERIAL_ROW("NormalHeight", kMaterialFloat, gNormalHeight),
    MATERIAL_ROW("NormalCoordsysX", kMaterialBool, gNormalCoordXFlip),
    MATERIAL_ROW("NormalCoordsysY", kMaterialBool, gNormalCoordYFlip),
    MATERIAL_ROW("NormalTexcoord", kMaterialInt, gNormalTextureCoord),
    MATERIAL_ROW("ReflectionType", kMaterialInt, gReflectionType),
    MATERIAL_ROW("ReflectionIntensity", kMaterialFloat, gReflectionIntensity),
    MATERIAL_ROW("ReflectionBlur", kMaterialFloat, gReflectionBlur),
    MATERIAL_ROW("ReflectionRotation", kMaterialAngle, gReflectionRotation),
    MATERIAL_ROW("ReflectionPinching", kMaterialFloat, gReflectionPinching),
    MATERIAL_ROW("ReflectionFresnelMin", kMaterialFloat, gReflectionFresnelMin),
    MATERIAL_ROW("ReflectionFresnelMax", kMaterialFloat, gReflectionFresnelMax),
    MATERIAL_ROW("UseSpecAlphaForReflectionBlur", kMaterialBool, gReflectionUseSpecularAlphaForBlur),
    MATERIAL_ROW("UseSpecColorToTintReflection", kMaterialBool, gReflectionUseSpecularColorTint),
    MATERIAL_ROW("ReflectionAffectOpacity", kMaterialBool, gReflectionAffectOpacity),
    MATERIAL_ROW("ReflectionMaskTexcoord", kMaterialInt, gReflectionMaskTextureCoord),
    MATERIAL_ROW("Opacity", kMaterialFloat, gOpacity),
    MATERIAL_ROW("OpacityMaskBias", kMaterialFloat, gOpacityMaskBias),
    MATERIAL_ROW("OpacityFresnelMin", kMaterialFloat, gOpacityFresnelMin),
    MATERIAL_ROW("OpacityFresnelMax", kMaterialFloat, gOpacityFresnelMax),
    MATERIAL_ROW("OpacityMaskTexcoord", kMaterialInt, gOpacityMaskTextureCoord),
    MATERIAL_ROW("LightmapTexcoord", kMaterialInt, gLightMapTextureCoord),
    MATERIAL_ROW("AmbientOcclusionTexcoord", kMaterialInt, gAmbientOcclusionTextureCoord),
    MATERIAL_ROW("DisplacementHeight", kMaterialFloat, gDisplacementHeight),
    MATERIAL_ROW("DisplacementOffset", kMaterialFloat, gDisplacementOffset),
    MATERIAL_ROW("DisplacementModel", kMaterialInt, gDisplacementModel),
    MATERIAL_ROW("VectorDisplacementCoordSys", kMaterialInt, gDisplacementCoordSystem),
    MATERIAL_ROW("DisplacementClippingBias", kMaterialFloat, gDisplacementClippingBias),
    MATERIAL_ROW("DisplacementTexcoord", kMaterialInt, gDisplacementTextureCoord),
    MATERIAL_ROW("blendNorm", kMaterialFloat, gBlendedNormal),
    MATERIAL_ROW("BlendedNormalMaskTexcoord", kMaterialInt, gBlendedNormalMaskTextureCoord),
    MATERIAL_ROW("AnisotropicRoughness1", kMaterialFloat, gAnisotropicMapSpreadX),
    MATERIAL_ROW("AnisotropicRoughness2", kMaterialFloat, gAnisotropicMapSpreadY),
    MATERIAL_ROW("UseAnisotropicMapAlphaMask", kMaterialBool, gAnisotropicMapAlphaMask),
    MATERIAL_ROW("AnisotropicTexcoord", kMaterialInt, gAnisotropicMapTextureCoord),
    MATERIAL_ROW("UseTranslucency", kMaterialBool, gTranslucency),
    MATERIAL_ROW("translucentDistortion", kMaterialFloat, gTranslucencyDistortion),
    MATERIAL_ROW("translucentPower", kMaterialFloat, gTranslucencyPower),
    MATERIAL_ROW("translucentScale", kMaterialFloat, gTranslucencyScale),
    MATERIAL_ROW("translucentMin", kMaterialFloat, gTranslucencyMin),
    MATERIAL_ROW("ThicknessTexcoord", kMaterialInt, gThicknessMaskTextureCoord),
    MATERIAL_ROW("DiffuseIBLType", kMaterialInt, gImageBasedLightType),
    MATERIAL_ROW("DiffuseIBLIntensity", kMaterialFloat, gImageBasedLightIntensity),
    MATERIAL_ROW("DiffuseIBLBlur", kMaterialFloat, gImageBasedLightBlur),
    MATERIAL_ROW("DiffuseIBLRotation", kMaterialAngle, gImageBasedLightRotation),
    MATERIAL_ROW("DiffuseIBLPinching", kMaterialFloat, gImageBasedLightPinching),
    MATERIAL_ROW("flipBackfaceNormals", kMaterialBool, gTwoSidedLighting),
    MATERIAL_ROW("LinearSpaceLighting", kMaterialBool, gLinearSpaceLighting),
    MATERIAL_ROW("shadowDepthBias", kMaterialFloat, gShadowBias),
    MATERIAL_ROW("shadowMultiplier", kMaterialFloat, gShadowMultiplier),
    MATERIAL_ROW("rimFresnelMin", kMaterialFloat, gRimFresnelMin),
    MATERIAL_ROW("rimFresnelMax", kMaterialFloat, gRimFresnelMax),
    MATERIAL_ROW("rimBrightness", kMaterialFloat, gRimBrightness),
    MATERIAL_ROW("TessellationMin", kMaterialFloat, gTessellationMin),
    MATERIAL_ROW("FlatTessellation", kMaterialFloat, gTessellationFlat),
};

#undef MATERIAL_ROW

// A texture parameter's name and the slot, 0 to 15, that its texture fills.
struct MaterialSlotName {
  const char* name;
  int32_t slot;
};

// Slot numbers index mTextures and mUse and follow the order of the has-texture flags in
// FillConstants: 0 is diffuse, 10 the reflection cube, 15 displacement.
const MaterialSlotName kMaterialTextureParameters[] = {
    {"DiffuseTexture", 0}, {"EmissiveTexture", 1}, {"SpecularTexture", 2}, {"NormalTexture", 3},
    {"ReflectionTexture2D", 4}, {"ReflectionMask", 5}, {"OpacityMaskTexture", 6}, {"AnisotropicTexture", 7},
    {"LightmapTexture", 8}, {"AmbientOcclusionTexture", 9}, {"ReflectionTextureCube", 10},
    {"BlendedNormalMask", 11}, {"TranslucencyThicknessMask", 12}, {"DiffuseIBLTexture2D", 13},
    {"DiffuseIBLTextureCube", 14}, {"DisplacementTexture", 15},
};

// A use parameter sets one slot's flag, or two (the reflection and image-based-light maps).
struct MaterialUseName {
  const char* name;
  // -1 marks an unused entry; ReadImplementationParameters skips negative slots.
  int32_t slots[2];
};

// UseReflectionMap switches slots 10 and 4 (cube and 2D reflection) and UseDiffuseIBLMap switches
// slots 14 and 13, so one flag enables either form of the map.
const MaterialUseName kMaterialUseParameters[] = {
    {"UseDiffuseTexture", {0, -1}}, {"UseEmissiveTexture", {1, -1}}, {"UseSpecularTexture", {2, -1}},
    {"UseNormalTexture", {3, -1}}, {"UseReflectionMap", {10, 4}}, {"UseReflectionMask", {5, -1}},
    {"UseOpacityMaskTexture", {6, -1}}, {"UseAnisotropicDirectionMap", {7, -1}}, {"UseLightmapTexture", {8, -1}},
    {"UseAmbientOcclusionTexture", {9, -1}}, {"UseBlendedNormalTexture", {11, -1}}, {"UseThicknessTexture", {12, -1}},
    {"UseDiffuseIBLMap", {14, 13}}, {"UseDisplacementMap", {15, -1}},
};

// Angle rows are stored in radians: 90 degrees becomes about 1.5708.
constexpr double kMaterialDegreesToRadians = 3.14159265358979323846 / 180.0;

// Alpha is always written as 1, whatever the source; the doubles are narrowed to float.
void MaterialSetColor(float* target, double r, double g, double b) {
  target[0] = static_cast<float>(r);
  target[1] = static_cast<float>(g);
  target[2] = static_cast<float>(b);
  target[3] = 1.0f;
}

// Writes raw bytes at row.offset: four for a scalar and sixteen for a colour. The CbPerMaterial
// field at that offset must have that size.
void MaterialStore(CbPerMaterial& block, const MaterialParameterRow& row, const ZnxProperty& property) {
  auto* base = reinterpret_cast<unsigned char*>(&block) + row.offset;
  switch (row.kind) {
    case kMaterialColor: {
      ZnxVector3 c = property.Get<ZnxVector3>();
      MaterialSetColor(reinterpret_cast<float*>(base), c[0], c[1], c[2]);
      break;
    }
    case kMaterialInt: {
      int32_t v = property.Get<int32_t>();
      std::memcpy(base, &v, 4);
      break;
    }
    case kMaterialBool: {
      // Booleans are stored as a 32-bit 1 or 0 to fill the four-byte field.
      uint32_t v = property.Get<bool>() ? 1u : 0u;
      std::memcpy(base, &v, 4);
      break;
    }
    case kMaterialFloat:
    case kMaterialAngle: {
      float v = property.Get<float>();
      if (row.kind == kMaterialAngle) v = static_cast<float>(v * kMaterialDegreesToRadians);
      std::memcpy(base, &v, 4);
      break;
    }
  }
}

// A property that exists on the material, by name.
bool MaterialFind(ZnxObject* material, const char* name, ZnxProperty& out) {
  // out is overwritten even when the name is missing, so only a true result means out holds a
  // usable property.
  out = material->FindProperty(name);
  return out.IsValid();
}

}  // namespace

// Returns the first source of the property that casts to a texture, skipping other kinds of
// source. An invalid property, or one with no texture source, gives null. ReadStandardParameters
// also uses it to test whether a property has a texture at all.
ZnxObject* FirstConnectedTexture(const ZnxProperty& property) {
  if (!property.IsValid()) return nullptr;
  for (int32_t i = 0; i < property.CountSources(); ++i) {
    if (ZnxTexture* texture = ZnxObjectCast<ZnxTexture>(property.GetSource(i))) return texture;
  }
  return nullptr;
}

MaterialDisplayObject::MaterialDisplayObject(ZnxSurfaceMaterial* material, ViewerCore* core)
    : SceneDisplayObject(material, core) {
  // Defaults come first, so any parameter the material lacks keeps them: 0.4 grey diffuse, full
  // opacity, and a shadow bias of 0.01.
  mParameters.gDiffuseColor[0] = mParameters.gDiffuseColor[1] = mParameters.gDiffuseColor[2] = 0.4f;
  mParameters.gOpacity = 1.0f;
  mParameters.gShadowBias = 0.01f;
  mParameters.gShadowMultiplier = 1.0f;
  // On failure the object is marked invalid and transparency is never worked out.
  bool valid = ReadParameters();
  SetValid(valid);
  if (!valid) return;
  SceneRenderer* renderer = GetRenderer();
  const bool full = renderer && renderer->IsShadingModeFull();
  // Transparent when opacity is below 1 or an opacity fresnel is above 0. In full shading mode it
  // is also transparent when a used diffuse texture gives its alpha or the opacity mask in slot 6
  // is used. The shading mode is read once, at construction.
  mTransparent = mParameters.gOpacity < 1.0f || (mParameters.gDiffuseTextureUseAlpha && full && mUse[0]) ||
                 (full && mUse[6]) || mParameters.gOpacityFresnelMin > 0.0f || mParameters.gOpacityFresnelMax > 0.0f;
}

bool MaterialDisplayObject::ReadParameters() {
  ZnxSurfaceMaterial* material = ZnxObjectCast<ZnxSurfaceMaterial>(GetObject());
  if (!material) return false;
  // A material with an HLSL implementation is read only through its binding table; its standard
  // properties are not consulted.
  if (ZnxImplementation* implementation = ZnxGetImplementation(material, "ImplementationHLSL")) {
    return ReadImplementationParameters(material, implementation);
  }
  return ReadStandardParameters(material);
}

// Each binding entry names a material property by path. That property's own name is matched
// against the scalar rows, then the texture names, then the use flags, and the first match wins.
// Names in none of the tables are ignored.
bool MaterialDisplayObject::ReadImplementationParameters(ZnxObject* material, ZnxObject* object) {
  ZnxImplementation* implementation = ZnxObjectCast<ZnxImplementation>(object);
  ZnxBindingTable* table = implementation ? implementation->GetRootTable() : nullptr;
  // With no binding table, the constructor's defaults stand and the material is still valid.
  if (!table) return true;
  ZnxString name;
  // Use flags take effect once every texture is in its slot: a flag listed before its texture
  // would otherwise be dropped.
  int8_t wanted[kMaterialTextureSlots];
  // -1 means no use parameter named the slot, so its flag is left as it is. A later use parameter
  // for the same slot overrides an earlier one.
  std::memset(wanted, -1, sizeof wanted);
  for (uint64_t i = 0; i < table->GetEntryCount(); ++i) {
    ZnxProperty property = material->FindPropertyByPath(table->GetEntry(i).GetSource(), true);
    if (!property.IsValid()) continue;
    property.GetNameAsString(name);
    const char* text = name.Buffer();
    bool handled = false;
    for (const MaterialParameterRow& row : kMaterialParameterRows) {
      if (std::strcmp(row.name, text) == 0) {
        MaterialStore(mParameters, row, property);
        // These two flags are also kept in members, because FillConstants writes the members over
        // the copied block's values.
        if (row.offset == offsetof(CbPerMaterial, gTwoSidedLighting)) mTwoSided = mParameters.gTwoSidedLighting != 0;
        if (row.offset == offsetof(CbPerMaterial, gLinearSpaceLighting)) mLinearSpace = mParameters.gLinearSpaceLighting != 0;
        handled = true;
        break;
      }
    }
    if (handled) continue;
    for (const MaterialSlotName& texture : kMaterialTextureParameters) {
      if (std::strcmp(texture.name, text) == 0) {
        // Textures are stored with setFlag false, so only a use parameter switches a slot on. A
        // texture without a valid display object fails the whole read.
        if (!SetTextureFromProperty(texture.slot, property, false)) return false;
        handled = true;
        break;
      }
    }
    if (handled) continue;
    for (const MaterialUseName& use : kMaterialUseParameters) {
      if (std::strcmp(use.name, text) == 0) {
        bool on = property.Get<bool>();
        for (int32_t slot : use.slots) {
          if (slot >= 0) wanted[slot] = on ? 1 : 0;
        }
        break;
      }
    }
  }
  for (int32_t slot = 0; slot < kMaterialTextureSlots; ++slot) {
    // SetTextureUse turns a slot on only if its texture is valid, so a use flag with no texture
    // stays off.
    if (wanted[slot] >= 0) SetTextureUse(slot, wanted[slot] == 1);
  }
  return true;
}

bool MaterialDisplayObject::ReadStandardParameters(ZnxSurfaceMaterial* material) {
  const bool phong = ZnxObjectCast<ZnxSurfacePhong>(material) != nullptr;
  const bool lambert = ZnxObjectCast<ZnxSurfaceLambert>(material) != nullptr;
  // Lambert materials have no specular or reflection terms; other materials are read by name
  // for whatever they have.
  const bool readSpecular = phong || !lambert;
  ZnxProperty color, factor;
  // Writes colour times factor with alpha 1. A missing factor counts as 1, and a missing colour
  // leaves target as it was. Example: DiffuseColor (0.8, 0.6, 0.4) and DiffuseFactor 0.5 give
  // (0.4, 0.3, 0.2, 1).
  auto colorTimesFactor = [&](const char* colorName, const char* factorName, float* target) {
    if (!MaterialFind(material, colorName, color)) return;
    ZnxVector3 c = color.Get<ZnxVector3>();
    double f = MaterialFind(material, factorName, factor) ? factor.Get<double>() : 1.0;
    MaterialSetColor(target, c[0] * f, c[1] * f, c[2] * f);
  };
  // The color variable is reused here as scratch; each call is done with it before the next
  // starts.
  auto readFloat = [&](const char* propertyName, float* target) {
    if (MaterialFind(material, propertyName, color)) *target = static_cast<float>(color.Get<double>());
  };
  // The factor is also kept on its own, for FillConstants to use when a texture replaces the
  // diffuse colour.
  readFloat("DiffuseFactor", &mDiffuseFactor);
  colorTimesFactor("AmbientColor", "AmbientFactor", mParameters.gAmbientGroundColor);
  // Both ambient colours get the same value, so ground and sky ambient match for these materials.
  colorTimesFactor("AmbientColor", "AmbientFactor", mParameters.gAmbientSkyColor);
  colorTimesFactor("DiffuseColor", "DiffuseFactor", mParameters.gDiffuseColor);
  if (MaterialFind(material, "EmissiveColor", color)) {
    ZnxVector3 c = color.Get<ZnxVector3>();
    MaterialSetColor(mParameters.gEmissiveColor, c[0], c[1], c[2]);
  }
  readFloat("EmissiveFactor", &mParameters.gEmissiveIntensity);
  if (readSpecular) {
    colorTimesFactor("SpecularColor", "SpecularFactor", mParameters.gSpecularColor);
    readFloat("SpecularFactor", &mSpecularFactor);
    readFloat("ShininessExponent", &mParameters.gSpecularPower);
    if (MaterialFind(material, "ReflectionColor", color)) {
      ZnxVector3 c = color.Get<ZnxVector3>();
      MaterialSetColor(mParameters.gReflectionColor, c[0], c[1], c[2]);
    }
    readFloat("ReflectionFactor", &mParameters.gReflectionIntensity);
  }
  readFloat("BumpFactor", &mParameters.gNormalHeight);
  readFloat("DisplacementFactor", &mParameters.gDisplacementHeight);

  ZnxProperty transparent = material->FindProperty("TransparentColor");
  if (lambert && transparent.IsValid()) {
    ZnxVector3 t = transparent.Get<ZnxVector3>();
    ZnxProperty transparency = material->FindProperty("TransparencyFactor");
    double f = transparency.IsValid() ? transparency.Get<double>() : 0.0;
    // Opacity is 1 minus the mean of the transparent colour, times the factor. Example: (0.5, 0.5,
    // 0.5) with factor 1 gives 0.5. A missing TransparencyFactor counts as 0, so opacity stays 1.
    mParameters.gOpacity = static_cast<float>(1.0 - (t[0] + t[1] + t[2]) * f / 3.0);
  } else {
    // Every other material is read as fully opaque, whatever the default was.
    mParameters.gOpacity = 1.0f;
  }

  // setFlag true turns slot 0 on exactly when DiffuseColor has a texture with a valid display
  // object.
  if (!SetTextureFromProperty(0, material->FindProperty("DiffuseColor"), true)) return false;
  // The else branch is a slot marked used whose texture is disabled or absent: it is switched off
  // and the diffuse colour becomes 0.5 grey.
  if (!mUse[0] || (mTextures[0] && mTextures[0]->IsEnabled())) {
    ZnxObject* diffuseTexture = mTextures[0] ? mTextures[0]->GetObject() : nullptr;
    // When the same texture drives both diffuse and transparency, its alpha gives the opacity and
    // the material is also lit two-sided.
    if (diffuseTexture && FirstConnectedTexture(transparent) == diffuseTexture) {
      mParameters.gDiffuseTextureUseAlpha = 1u;
      mTwoSided = true;
    }
  } else {
    mUse[0] = false;
    MaterialSetColor(mParameters.gDiffuseColor, 0.5, 0.5, 0.5);
  }
  struct {
    int32_t slot;
    const char* property;
    float* fallback;
  } const coloured[] = {{1, "EmissiveColor", mParameters.gEmissiveColor},
                        {2, "SpecularColor", mParameters.gSpecularColor}};
  for (const auto& entry : coloured) {
    if (!SetTextureFromProperty(entry.slot, material->FindProperty(entry.property), true)) return false;
    // Emissive and specular follow the diffuse rule: a used texture that is not enabled falls back
    // to 0.5 grey. Specular is read here even for Lambert materials that have the property.
    if (mUse[entry.slot] && !(mTextures[entry.slot] && mTextures[entry.slot]->IsEnabled())) {
      mUse[entry.slot] = false;
      MaterialSetColor(entry.fallback, 0.5, 0.5, 0.5);
    }
  }
  // setFlag false stores the normal map without switching slot 3 on.
  if (!SetTextureFromProperty(3, material->FindProperty("NormalMap"), false)) return false;
  if (!SetTextureFromProperty(10, material->FindProperty("ReflectionColor"), true)) return false;
  ZnxProperty displacement = material->FindProperty("DisplacementColor");
  // Slot 15 takes a scalar displacement (model 0) or a vector one (model 1). When both have a
  // texture, the vector read comes second and wins. With neither, slot 15 and the model are left
  // alone.
  if (FirstConnectedTexture(displacement)) {
    if (!SetTextureFromProperty(15, displacement, true)) return false;
    mParameters.gDisplacementModel = 0;
  }
  ZnxProperty vectorDisplacement = material->FindProperty("VectorDisplacementColor");
  if (FirstConnectedTexture(vectorDisplacement)) {
    if (!SetTextureFromProperty(15, vectorDisplacement, true)) return false;
    mParameters.gDisplacementModel = 1;
  }
  return true;
}

void MaterialDisplayObject::SetFaceted(bool on) {
  mFaceted = on;
  // The flat-tessellation parameter is set to 1 or 0 along with the flag, keeping the two in step.
  mParameters.gTessellationFlat = on ? 1.0f : 0.0f;
}

void MaterialDisplayObject::SetTextureUse(int32_t slot, bool on) {
  if (slot < 0 || slot >= kMaterialTextureSlots) return;
  // Out-of-range slots are ignored, and a slot can only be switched on when its texture exists and
  // is valid.
  mUse[slot] = on && mTextures[slot] && mTextures[slot]->IsValid();
}

TextureDisplayObject* MaterialDisplayObject::GetTexture(int32_t slot) const {
  // Returns a texture only when the slot is used and its texture is enabled, so callers need not
  // check either.
  if (slot < 0 || slot >= kMaterialTextureSlots || !mUse[slot]) return nullptr;
  return mTextures[slot] && mTextures[slot]->IsEnabled() ? mTextures[slot] : nullptr;
}

bool MaterialDisplayObject::IsTextureSlotUsed(int32_t slot) const {
  SceneRenderer* renderer = GetRenderer();
  // Unlike GetTexture, this needs full shading mode and does not ask whether the texture is
  // enabled.
  return slot >= 0 && slot < kMaterialTextureSlots && renderer && renderer->IsShadingModeFull() && mUse[slot];
}

bool MaterialDisplayObject::SetTexture(int32_t slot, ZnxObject* texture, bool setFlag) {
  if (slot < 0 || slot >= kMaterialTextureSlots) return false;
  // The slot is cleared first, so a null texture or a failed lookup leaves it empty rather than
  // holding the previous texture.
  mTextures[slot] = nullptr;
  if (!texture) return true;
  SceneRenderer* renderer = GetRenderer();
  SceneDisplayObject* display = renderer ? renderer->GetDisplayObject(texture) : nullptr;
  // Only texture objects reach here, and their display objects are texture display objects.
  mTextures[slot] = static_cast<TextureDisplayObject*>(display);
  // With setFlag false the use flag is untouched. The result still reports validity, and a false
  // result makes the read functions give up.
  if (setFlag) mUse[slot] = display && display->IsValid();
  return display && display->IsValid();
}

bool MaterialDisplayObject::SetTextureFromProperty(int32_t slot, const ZnxProperty& property, bool setFlag) {
  // A missing property leaves the slot as it was and is not an error. A present property with no
  // texture source clears the slot.
  if (!property.IsValid()) return true;
  return SetTexture(slot, FirstConnectedTexture(property), setFlag);
}

bool MaterialDisplayObject::Update(const ZnxTime& time) {
  for (int32_t slot = 0; slot < kMaterialTextureSlots; ++slot) {
    if (TextureDisplayObject* texture = GetTexture(slot)) {
      // The texture is given this material's slot number before each update and draw.
      texture->SetSlot(slot);
      texture->Update(time);
    }
  }
  return true;
}

bool MaterialDisplayObject::Draw() {
  if (!IsEnabled()) return false;
  SceneRenderer* renderer = GetRenderer();
  for (int32_t slot = 0; slot < kMaterialTextureSlots; ++slot) {
    if (!mUse[slot]) continue;
    if (TextureDisplayObject* texture = GetTexture(slot)) {
      texture->SetSlot(slot);
      texture->Draw();
    } else if (renderer && renderer->IsShadingModeFull()) {
      renderer->ClearTextureSlot(slot);
    }
  }
  return true;
}

void MaterialDisplayObject::FillConstants(CbPerMaterial* constants) const {
  *constants = mParameters;
  constants->gHasDiffuseTexture = IsTextureSlotUsed(0);
  constants->gHasEmissiveTexture = IsTextureSlotUsed(1);
  constants->gHasSpecularTexture = IsTextureSlotUsed(2);
  constants->gHasNormalTexture = IsTextureSlotUsed(3);
  constants->gHasReflection2DTexture = IsTextureSlotUsed(4);
  constants->gHasReflectionMaskTexture = IsTextureSlotUsed(5);
  constants->gHasOpacityMaskTexture = IsTextureSlotUsed(6);
  constants->gHasAnisotropicMapTexture = IsTextureSlotUsed(7);
  constants->gHasLightMapTexture = IsTextureSlotUsed(8);
  constants->gHasAmbientOcclusionTexture = IsTextureSlotUsed(9);
  constants->gHasReflectionCubeTexture = IsTextureSlotUsed(10);
  constants->gHasBlendedNormalMaskTexture = IsTextureSlotUsed(11);
  constants->gHasThicknessMaskTexture = IsTextureSlotUsed(12);
  constants->gHasImageBasedLight2DTexture = IsTextureSlotUsed(13);
  constants->gHasImageBasedLightCubeTexture = IsTextureSlotUsed(14);
  // Displacement is tested with GetTexture, so unlike the other flags it does not need full
  // shading mode.
  constants->gHasDisplacementTexture = GetTexture(15) != nullptr;
  // A texture connected to a colour is that colour: it replaces it rather than being tinted by
  // it. The programs multiply the texel by the colour, so a used texture's colour becomes its
  // channel's factor (the emissive factor is the separate intensity).
  if (constants->gHasDiffuseTexture) MaterialSetColor(constants->gDiffuseColor, mDiffuseFactor, mDiffuseFactor, mDiffuseFactor);
  if (constants->gHasEmissiveTexture) MaterialSetColor(constants->gEmissiveColor, 1.0, 1.0, 1.0);
  if (constants->gHasSpecularTexture) {
    MaterialSetColor(constants->gSpecularColor, mSpecularFactor, mSpecularFactor, mSpecularFactor);
  }
  SceneRenderer* renderer = GetRenderer();
  // Faceted shading reaches the shaders only while the view options enable deformations.
  constants->gFacetedShading = mFaceted && renderer && renderer->GetViewOptions().DeformationsEnable;
  constants->gTwoSidedLighting = mTwoSided;
  constants->gHasTransparency = mTransparent;
  constants->gLinearSpaceLighting = mLinearSpace;
}

MaterialDrawable::MaterialDrawable(ZnxSurfaceMaterial* material, ViewerCore* core)
    : MaterialDisplayObject(material, core) {
  // With any renderer other than D3D11, the constructor returns early and the members keep their
  // declared values.
  D3D11SceneRenderer* renderer = dynamic_cast<D3D11SceneRenderer*>(GetRenderer());
  if (!renderer) return;
  mRenderer = renderer;
  mContext = renderer->GetContext();
  mCbPerMaterial = renderer->GetPerMaterialBuffer();
}

bool MaterialDrawable::Draw() {
  if (!MaterialDisplayObject::Draw()) return false;
  // Without a context or buffer, only the texture slots are handled, and the draw still counts as
  // done.
  if (!mContext || !mCbPerMaterial) return true;
  CbPerMaterial constants;
  FillConstants(&constants);
  // The buffer is rewritten on every draw from the current slot state and view options.
  WriteBuffer(mCbPerMaterial, sizeof(constants), &constants, mContext);
  // GL binding points serve every stage, so the hull stage sees these constants as well.
  mContext->SetConstantBuffer(GpuStage::kPixel, 5, mCbPerMaterial);
  // The pixel program is chosen from the constants just written, so it matches the flags the
  // buffer holds.
  mRenderer->BindMaterialPixelProgram(PixelMaterialFeatures(constants), mPixelProgram);
  return true;
}
