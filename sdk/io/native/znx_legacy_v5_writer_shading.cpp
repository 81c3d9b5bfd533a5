// Textures and materials inside a geometry's version-5 model block, in the old fixed fields
// (colours multiplied by their factors, one alpha, texture enums by name), with the lists of
// their animated channels, which are worked out once per write.

#include <cctype>
#include <string>
#include <vector>

#include "sdk/foundation/znx_vector2.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_legacy_v5_writer_values.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// True when any flag is set. An empty vector gives false, so an object without entries writes no
// animated lists.
bool ShadingAnyFlag(const std::vector<bool>& flags) {
  for (bool flag : flags)
    if (flag) return true;
  return false;
}

// Writes two values only, so callers pass x and y and any third component is dropped.
void ShadingWritePair(ZnxFieldStream* s, const char* field, double a, double b) {
  const double values[2] = {ZnxV5Finite(a), ZnxV5Finite(b)};
  s->WriteDoublesField(field, values, 2);
}

// The two lists of animated channels, the names of the flags that are set, in the given order.
void ShadingWriteAnimated(ZnxFieldStream* s, const std::vector<bool>& flags, const std::vector<int32_t>& order,
                          const char* const* names) {
  // The same list is written twice, once under each field name. order indexes both flags and
  // names, so flags must be longer than the largest index in order. With the material order {3, 0,
  // 1, 2, 4, 6, 5}, Emissive comes first and Reflectivity comes before Shininess.
  for (const char* field : {"AnimatedProperty", "Animated"}) {
    s->BeginField(field);
    for (int32_t index : order)
      if (flags[static_cast<size_t>(index)]) s->WriteString(names[index]);
    s->EndField();
  }
}

// A property found anywhere in the material's tree.
ZnxProperty ShadingFind(ZnxSurfaceMaterial* material, const char* name) {
  // A direct lookup comes first. Otherwise each top-level property's subtree is searched in
  // property order, and the first hit wins. An invalid property is returned when nothing matches.
  const ZnxProperty direct = material->FindProperty(name);
  if (direct.IsValid()) return direct;
  for (ZnxProperty property = material->GetFirstProperty(); property.IsValid();
       property = material->GetNextProperty(property)) {
    const ZnxProperty found = property.Find(name);
    if (found.IsValid()) return found;
  }
  return ZnxProperty();
}

}  // namespace

// Rebuilds both maps from scratch for every texture and material among the scene's source objects.
// WriteTexture and WriteMaterial only look entries up, so this must run before them. The flag
// order here is the index order their kNames tables rely on: translation, rotation, scaling, alpha
// for textures; ambient, diffuse, specular, emissive, opacity, shininess, reflectivity for
// materials.
void ZnxLegacyV5Writer::CollectAnimatedChannels(ZnxScene* scene) {
  // Clearing first keeps entries for objects of an earlier scene out of the maps.
  ClearAnimatedChannels();
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxTexture>(); ++i) {
    ZnxTexture* texture = scene->GetSourceObject<ZnxTexture>(i);
    if (!texture) continue;
    mTextureChannels[texture] = {IsAnyAxisAnimated(texture, "Translation"), IsAnyAxisAnimated(texture, "Rotation"),
                                 IsAnyAxisAnimated(texture, "Scaling"), IsChannelAnimated(texture, "Alpha", nullptr)};
  }
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxSurfaceMaterial>(); ++i) {
    ZnxSurfaceMaterial* material = scene->GetSourceObject<ZnxSurfaceMaterial>(i);
    if (!material) continue;
    mMaterialChannels[material] = {IsAnyAxisAnimated(material, "Ambient"),  IsAnyAxisAnimated(material, "Diffuse"),
                                   IsAnyAxisAnimated(material, "Specular"), IsAnyAxisAnimated(material, "Emissive"),
                                   IsChannelAnimated(material, "Opacity", nullptr),
                                   IsChannelAnimated(material, "Shininess", nullptr),
                                   IsChannelAnimated(material, "Reflectivity", nullptr)};
  }
}

void ZnxLegacyV5Writer::ClearAnimatedChannels() {
  mTextureChannels.clear();
  mMaterialChannels.clear();
}

// Always returns true. The prefixed name is written both as the field's value and as TextureName.
// Enum values are written as names from fixed tables, and an out-of-range value falls back to a
// fixed name.
bool ZnxLegacyV5Writer::WriteTexture(ZnxTexture* texture) {
  ZnxFieldStream* s = mStream;
  const ZnxString name = texture->GetNameWithNameSpacePrefix();
  s->BeginField("Texture");
  s->WriteZnxString(name);
  s->BeginBlock();
  s->WriteStringField("Type", "TextureVideoClip");
  s->WriteIntField("Version", 202);
  s->WriteStringField("TextureName", name.CStr());
  s->WriteStringField("Media", GetMediaName(texture).CStr());
  // Translation and scaling are written as x, y pairs, while rotation keeps all three components.
  double t[3], sc[3], r[3];
  ZnxV5Double3(texture, "Translation", t);
  ZnxV5Double3(texture, "Scaling", sc);
  ZnxV5Double3(texture, "Rotation", r);
  ShadingWritePair(s, "Translation", t[0], t[1]);
  ShadingWritePair(s, "Scaling", sc[0], sc[1]);
  ShadingWritePair(s, "ModelUVTranslation", texture->GetUVTranslation()[0], texture->GetUVTranslation()[1]);
  ShadingWritePair(s, "ModelUVScaling", texture->GetUVScaling()[0], texture->GetUVScaling()[1]);
  s->WriteDoublesField("Rotation", r, 3);
  s->WriteDoubleField("TextureAlpha", ZnxV5Double(texture, "Texture alpha"));
  static const char* const kAlphaSources[] = {"None", "RGB_Intensity", "Alpha_Black"};
  const int32_t alpha = texture->GetAlphaSource();
  // An alpha source outside 0 to 2, say 5, is written as "None".
  s->WriteStringField("Texture_Alpha_Source", alpha >= 0 && alpha <= 2 ? kAlphaSources[alpha] : "None");
  s->BeginField("Cropping");
  s->WriteInt(texture->GetCroppingLeft());
  s->WriteInt(texture->GetCroppingTop());
  s->WriteInt(texture->GetCroppingRight());
  s->WriteInt(texture->GetCroppingBottom());
  s->EndField();
  static const char* const kMappings[] = {"None", "Planar", "Spherical", "Cylindrical",
                                          "Box",  "Face",   "UV",        "Environment"};
  const int32_t mapping = texture->GetMappingType();
  // An unknown mapping type, say -1, falls back to "UV", not to the table's first entry "None".
  s->WriteStringField("Texture_Mapping_Type", mapping >= 0 && mapping <= 7 ? kMappings[mapping] : "UV");
  static const char* const kNormals[] = {"X", "Y", "Z"};
  const int32_t normal = texture->GetPlanarMappingNormal();
  s->WriteStringField("Texture_Planar_Mapping_Normal", normal >= 0 && normal <= 2 ? kNormals[normal] : "X");
  s->WriteIntField("SwapUV", ZnxV5Bool(texture, "UVSwap") ? 1 : 0);
  // Only file textures carry a material use; any other texture writes 0.
  auto* file = ZnxObjectCast<ZnxFileTexture>(texture);
  s->WriteIntField("MaterialMode", file ? file->GetMaterialUse() : 0);
  static const char* const kUses[] = {"Standard",   "ShadowMap",          "LightMap",
                                      "SphericalReflexionMap", "SphereReflexionMap", "BumpNormalMap"};
  const int32_t use = texture->GetTextureTypeUse();
  s->WriteStringField("TextureUse", use >= 0 && use <= 5 ? kUses[use] : "Standard");
  s->WriteIntField("WrapU", texture->GetWrapModeU());
  s->WriteIntField("WrapV", texture->GetWrapModeV());
  s->WriteIntField("BlendMode", texture->GetBlendMode());
  // Animated lists are written only when CollectAnimatedChannels recorded this texture with at
  // least one flag set. A texture missing from the map writes none.
  const auto flags = mTextureChannels.find(texture);
  if (flags != mTextureChannels.end() && ShadingAnyFlag(flags->second)) {
    static const char* const kNames[] = {"Translation", "Rotation", "Scaling", "Alpha"};
    ShadingWriteAnimated(s, flags->second, {0, 1, 2, 3}, kNames);
  }
  s->EndBlock();
  s->EndField();
  return true;
}

// Reads a material into the fixed version-5 fields, multiplying each colour by its factor.
// DiffuseColor (1, 0.5, 0) with DiffuseFactor 0.5 gives Diffuse 0.5 0.25 0. A field whose property
// is not found keeps the value ZnxLegacyV5MaterialValues starts with.
ZnxLegacyV5MaterialValues ExtractMaterialValues(ZnxSurfaceMaterial* material) {
  ZnxLegacyV5MaterialValues values;
  values.mShadingModel = material->ShadingModel.GetString();
  // When the colour is missing, out is left untouched. When only the factor is missing, the factor
  // is 1.0 and the colour is written as it is.
  auto colour = [&](const char* colourName, const char* factorName, double (&out)[3]) {
    const ZnxProperty colourProperty = ShadingFind(material, colourName);
    if (!colourProperty.IsValid()) return;
    double c[3] = {0.0, 0.0, 0.0};
    colourProperty.Get(c, eZnxDouble3);
    const ZnxProperty factorProperty = ShadingFind(material, factorName);
    double factor = 1.0;
    if (factorProperty.IsValid()) factorProperty.Get(&factor, eZnxDouble);
    for (int32_t k = 0; k < 3; ++k) out[k] = ZnxV5Finite(c[k] * factor);
  };
  // Reports whether the property was found and leaves *out untouched when it was not. The
  // transparency step uses this to tell a set factor from its default of 1.0.
  auto number = [&](const char* name, double* out) {
    const ZnxProperty property = ShadingFind(material, name);
    if (!property.IsValid()) return false;
    double value = 0.0;
    property.Get(&value, eZnxDouble);
    *out = ZnxV5Finite(value);
    return true;
  };
  // A Phong also counts as a Lambert. Specular, shininess and reflection are read for Phong
  // materials and for materials that are neither, so only a plain Lambert skips them.
  const bool phong = ZnxObjectCast<ZnxSurfacePhong>(material) != nullptr;
  const bool lambert = phong || ZnxObjectCast<ZnxSurfaceLambert>(material) != nullptr;
  colour("AmbientColor", "AmbientFactor", values.mAmbient);
  colour("DiffuseColor", "DiffuseFactor", values.mDiffuse);
  colour("EmissiveColor", "EmissiveFactor", values.mEmissive);
  if (phong || !lambert) {
    colour("SpecularColor", "SpecularFactor", values.mSpecular);
    number("ShininessExponent", &values.mShininess);
    number("ReflectionFactor", &values.mReflectivity);
  }
  const ZnxProperty transparent = ShadingFind(material, "TransparentColor");
  double mean = 0.0;
  if (transparent.IsValid()) {
    double c[3] = {0.0, 0.0, 0.0};
    transparent.Get(c, eZnxDouble3);
    mean = (c[0] + c[1] + c[2]) / 3.0;
  }
  double factor = 1.0;
  const bool hasFactor = number("TransparencyFactor", &factor);
  // Lambert and Phong materials, and any material with both properties, use alpha = 1 - mean ×
  // factor. For example, TransparentColor (0.3, 0.6, 0.9) has mean 0.6, and with factor 0.5 gives
  // alpha 0.7. A Lambert without TransparentColor gets alpha 1. Other materials use 1 - factor
  // when only the factor exists, 1 - mean when only the colour exists, and otherwise keep the
  // initial alpha.
  if (lambert || (transparent.IsValid() && hasFactor)) {
    values.mAlpha = 1.0 - mean * factor;
  } else if (hasFactor) {
    values.mAlpha = 1.0 - factor;
  } else if (transparent.IsValid()) {
    values.mAlpha = 1.0 - mean;
  }
  values.mAlpha = ZnxV5Finite(values.mAlpha);
  return values;
}

// Always returns true. Every value is taken from ExtractMaterialValues, so the written block
// matches that function's rules.
bool ZnxLegacyV5Writer::WriteMaterial(ZnxSurfaceMaterial* material) {
  ZnxFieldStream* s = mStream;
  const ZnxLegacyV5MaterialValues values = ExtractMaterialValues(material);
  s->BeginField("Material");
  s->WriteZnxString(material->GetNameWithNameSpacePrefix());
  s->BeginBlock();
  s->WriteIntField("Version", 100);
  std::string model(values.mShadingModel.CStr());
  // ShadingModel is lower-cased byte by byte, so "Phong" is written as "phong". The cast to
  // unsigned char keeps negative char values away from std::tolower.
  for (char& c : model) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  s->WriteStringField("ShadingModel", model.c_str());
  s->WriteDoublesField("Ambient", values.mAmbient, 3);
  s->WriteDoublesField("Diffuse", values.mDiffuse, 3);
  s->WriteDoublesField("Specular", values.mSpecular, 3);
  s->WriteDoublesField("Emissive", values.mEmissive, 3);
  s->WriteDoubleField("Shininess", values.mShininess);
  s->WriteDoubleField("Alpha", values.mAlpha);
  s->WriteDoubleField("Reflectivity", values.mReflectivity);
  const auto flags = mMaterialChannels.find(material);
  if (flags != mMaterialChannels.end() && ShadingAnyFlag(flags->second)) {
    // Flags: ambient, diffuse, specular, emissive, opacity, shininess, reflectivity.
    static const char* const kNames[] = {"Ambient", "Diffuse", "Specular", "Emissive",
                                         "Opacity", "Shininess", "Reflectivity"};
    // The file's order differs from the flag order: emissive first, then ambient, diffuse,
    // specular, opacity, reflectivity, shininess.
    ShadingWriteAnimated(s, flags->second, {3, 0, 1, 2, 4, 6, 5}, kNames);
  }
  s->EndBlock();
  s->EndField();
  return true;
}
