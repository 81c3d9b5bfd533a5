// Textures, videos and materials of a version-5 file: the old layout keeps them as "Texture"
// and "Material" fields of a geometry (named by their first value), the new one as objects of
// the Objects section. Values outside the keyword tables give 0; nothing here is reported.

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_media_paths.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

constexpr const char* kV5ShadingMaterialOption = "Import|AdvOptGrp|FileFormat|Znx|Material";
constexpr const char* kV5ShadingTextureOption = "Import|AdvOptGrp|FileFormat|Znx|Texture";
// Its value, true by default, is passed on to ZnxNativePlaceVideoFile together with the video's
// two file names.
constexpr const char* kV5ShadingExtractOption = "Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData";
// Sections older than this one kept the shininess scaled by 1.28.
constexpr int32_t kV5ShininessScaleVersion = 3000;

// The stored value is the table position: "Planar" gives 1 and "UV" gives 6. An unknown or empty
// string gives 0, the same as "None".
constexpr const char* kV5MappingTypes[] = {"None", "Planar", "Spherical", "Cylindrical",
                                           "Box",  "Face",   "UV",        "Environment"};
// Both reflexion spellings are separate entries, giving uses 3 and 4.
constexpr const char* kV5TextureUses[] = {"Standard",   "ShadowMap",          "LightMap",
                                          "SphericalReflexionMap", "SphereReflexionMap", "BumpNormalMap"};
constexpr const char* kV5AlphaSources[] = {"None", "RGB_Intensity", "Alpha_Black"};
// "Z" gives normal 2.
constexpr const char* kV5PlanarNormals[] = {"X", "Y", "Z"};

// The 0-based position of the text in the table (exact match); 0 outside it.
template <size_t N>
int32_t V5ShadingIndexOf(const char* const (&table)[N], const char* text) {
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(table[i], text) == 0) return static_cast<int32_t>(i);
  }
  // An unmatched text and the first entry both give 0, so callers cannot tell them apart.
  return 0;
}

void V5ShadingSetVector(ZnxProperty& property, double x, double y, double z) {
  // The three components are packed into one eZnxDouble3 value.
  const double values[3] = {x, y, z};
  property.Set(values, eZnxDouble3);
}

void V5ShadingSetDouble(ZnxProperty& property, double value) { property.Set(&value, eZnxDouble); }

// Two doubles of a field as a UV pair; false when the field is absent.
bool V5ShadingReadPair(ZnxFieldStream* stream, const char* name, ZnxVector2& pair) {
  // An absent field leaves both pair and the texture's current value untouched.
  if (stream->GetFieldCount(name) == 0) return false;
  double values[2] = {0.0, 0.0};
  stream->ReadDoublesField(name, values, 2);
  pair = ZnxVector2(values[0], values[1]);
  return true;
}

// The fields both layouts give a texture: UV placement, alpha source and cropping.
void V5ShadingReadTexturePlacement(ZnxFieldStream* stream, ZnxFileTexture* texture) {
  ZnxVector2 pair;
  if (V5ShadingReadPair(stream, "ModelUVTranslation", pair)) texture->SetUVTranslation(pair);
  if (V5ShadingReadPair(stream, "ModelUVScaling", pair)) texture->SetUVScaling(pair);
  if (stream->GetFieldCount("Texture_Alpha_Source") > 0) {
    texture->SetAlphaSource(V5ShadingIndexOf(kV5AlphaSources, stream->ReadStringField("Texture_Alpha_Source", "")));
  }
  if (stream->OpenField("Cropping")) {
    int32_t crop[4];
    stream->ReadInts(crop, 4);
    stream->CloseField();
    texture->SetCropping(crop[0], crop[1], crop[2], crop[3]);
  }
}

// The old layout's texture block: placement, mapping, use and wrapping.
void V5ShadingReadOldTexture(ZnxFieldStream* stream, ZnxFileTexture* texture) {
  // The media name is stored without its type prefix, as the new layout's reader also does.
  texture->SetMediaName(ZnxLegacyV5Reader::StripTypePrefix(stream->ReadStringField("Media", "")));
  double values[3] = {0.0, 0.0, 0.0};
  // "Translation" and "Scaling" carry two values and the third component is fixed, 0 for
  // translation and 1 for scaling, so a scale of (2, 3) becomes (2, 3, 1).
  if (stream->GetFieldCount("Translation") > 0) {
    stream->ReadDoublesField("Translation", values, 2);
    V5ShadingSetVector(texture->Translation, values[0], values[1], 0.0);
  }
  if (stream->GetFieldCount("Rotation") > 0) {
    stream->ReadDoublesField("Rotation", values, 3);
    V5ShadingSetVector(texture->Rotation, values[0], values[1], values[2]);
  }
  if (stream->GetFieldCount("Scaling") > 0) {
    stream->ReadDoublesField("Scaling", values, 2);
    V5ShadingSetVector(texture->Scaling, values[0], values[1], 1.0);
  }
  if (stream->GetFieldCount("TextureAlpha") > 0) {
    // The value is clamped to the range 0 to 1: 1.5 gives 1, -0.2 gives 0, and 0.4 stays 0.4.
    const double alpha = stream->ReadDoubleField("TextureAlpha", 1.0);
    // NaN is no alpha at all: it reads as transparent.
    texture->SetTextureAlpha(alpha >= 1.0 ? 1.0 : (alpha > 0.0 ? alpha : 0.0));
  }
  // Placement, alpha source and cropping go through the same helper as in the new layout.
  V5ShadingReadTexturePlacement(stream, texture);
  texture->SetMappingType(V5ShadingIndexOf(kV5MappingTypes, stream->ReadStringField("Texture_Mapping_Type", "")));
  texture->SetPlanarMappingNormal(
      V5ShadingIndexOf(kV5PlanarNormals, stream->ReadStringField("Texture_Planar_Mapping_Normal", "")));
  texture->SetUVSwap(stream->ReadIntField("SwapUV", 0) != 0);
  texture->SetMaterialUse(stream->ReadIntField("MaterialMode", 0));
  texture->SetTextureTypeUse(V5ShadingIndexOf(kV5TextureUses, stream->ReadStringField("TextureUse", "")));
  // WrapU is read into a local first because the order in which C++ evaluates function arguments
  // is unspecified. This keeps the U field read before the V field.
  const int32_t wrapU = stream->ReadIntField("WrapU", 0);
  texture->SetWrapMode(wrapU, stream->ReadIntField("WrapV", 0));
  texture->SetBlendMode(stream->ReadIntField("BlendMode", 0));
}

std::string V5ShadingLower(const char* text) {
  std::string lower(text ? text : "");
  // Each char is cast to unsigned char before tolower, since passing a negative char value to it
  // is undefined.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A colour field with its factor set to 1; nothing when the field is absent.
void V5ShadingReadColor(ZnxFieldStream* stream, const char* name, ZnxProperty& color, ZnxProperty& factor) {
  if (stream->GetFieldCount(name) == 0) return;
  double values[3] = {0.0, 0.0, 0.0};
  stream->ReadDoublesField(name, values, 3);
  color.Set(values, eZnxDouble3);
  // The factor becomes 1 whenever the colour is present, so the stored colour is taken at full
  // strength.
  V5ShadingSetDouble(factor, 1.0);
}

// The old layout's material block.
void V5ShadingReadOldMaterial(ZnxFieldStream* stream, ZnxSurfacePhong* material) {
  // A missing "ShadingModel" gives "phong". The model is lowercased, so "Phong" and "PHONG" are
  // both stored as "phong".
  material->ShadingModel.Set<ZnxString>(V5ShadingLower(stream->ReadStringField("ShadingModel", "phong")).c_str());
  V5ShadingReadColor(stream, "Ambient", material->AmbientColor, material->AmbientFactor);
  V5ShadingReadColor(stream, "Diffuse", material->DiffuseColor, material->DiffuseFactor);
  V5ShadingReadColor(stream, "Specular", material->SpecularColor, material->SpecularFactor);
  V5ShadingReadColor(stream, "Emissive", material->EmissiveColor, material->EmissiveFactor);
  if (stream->GetFieldCount("Shininess") > 0) {
    double shininess = stream->ReadDoubleField("Shininess", 0.0);
    // Example: a section below version 3000 that holds 64 gives 64 / 1.28 = 50.
    if (stream->GetCurrentSectionVersion() < kV5ShininessScaleVersion) shininess /= 1.28;
    V5ShadingSetDouble(material->ShininessExponent, shininess);
  }
  if (stream->GetFieldCount("Reflectivity") > 0) {
    V5ShadingSetDouble(material->ReflectionFactor, stream->ReadDoubleField("Reflectivity", 0.0));
    // Reflectivity becomes the reflection factor, paired with a white reflection colour.
    V5ShadingSetVector(material->ReflectionColor, 1.0, 1.0, 1.0);
  }
  if (stream->GetFieldCount("Alpha") > 0) {
    V5ShadingSetVector(material->TransparentColor, 1.0, 1.0, 1.0);
    // The file stores opacity: "Alpha" 0.25 gives a transparency factor of 0.75, with a white
    // transparent colour.
    V5ShadingSetDouble(material->TransparencyFactor, 1.0 - stream->ReadDoubleField("Alpha", 1.0));
  }
}

}  // namespace

bool ZnxLegacyV5Reader::ReadTexture(ZnxFileTexture* texture) {
  ZnxFieldStream* stream = mStream;
  if (IsOldLayout()) {
    // The old layout names the texture by the field's first value, then reads its block if there
    // is one.
    texture->SetName(StripTypePrefix(stream->ReadString()));
    if (stream->EnterBlock()) {
      V5ShadingReadOldTexture(stream, texture);
      stream->LeaveBlock();
    }
    // Both layouts return true, so the result says nothing about how the read went.
    return true;
  }
  // The new layout reads named fields of the current block instead of a leading value.
  const ZnxString name(StripTypePrefix(stream->ReadStringField("TextureName", "")));
  texture->SetName(name.CStr());
  texture->SetFileName(stream->ReadStringField("FileName", ""));
  texture->SetRelativeFileName(stream->ReadStringField("RelativeFilename", ""));
  texture->SetMediaName(StripTypePrefix(stream->ReadStringField("Media", "")));
  ReadProperties(texture);
  V5ShadingReadTexturePlacement(stream, texture);
  return true;
}

bool ZnxLegacyV5Reader::ReadMaterial(ZnxSurfacePhong* material) {
  ZnxFieldStream* stream = mStream;
  if (IsOldLayout()) {
    material->SetName(StripTypePrefix(stream->ReadString()));
    if (stream->EnterBlock()) {
      V5ShadingReadOldMaterial(stream, material);
      stream->LeaveBlock();
    }
    return true;
  }
  stream->ReadIntField("Version", 100);  // read, not used
  material->ShadingModel.Set<ZnxString>(V5ShadingLower(stream->ReadStringField("ShadingModel", "phong")).c_str());
  // MultiLayer changes only when the field is present: 0 gives false and any other value gives
  // true.
  if (stream->GetFieldCount("MultiLayer") > 0) material->MultiLayer.Set<bool>(stream->ReadIntField("MultiLayer", 0) != 0);
  ReadProperties(material);
  return true;
}

bool ZnxLegacyV5Reader::ReadVideo(ZnxVideo* video) {
  ZnxFieldStream* stream = mStream;
  ReadProperties(video);
  video->SetUseMipMap(stream->ReadIntField("UseMipMap", 0) != 0);
  // OriginalFormat and OriginalFilename are read only when the version is above 100. Older videos
  // keep their defaults.
  if (stream->ReadIntField("Version", 0) > 100) {
    video->SetOriginalFormat(stream->ReadIntField("OriginalFormat", 0) != 0);
    video->SetOriginalFilename(stream->ReadStringField("OriginalFilename", ""));
  }
  const ZnxString fileName(stream->ReadStringField("Filename", ""));
  const ZnxString relative(stream->ReadStringField("RelativeFilename", ""));
  ZnxNativePlaceVideoFile(stream, GetIOSettings(), Option(kV5ShadingExtractOption, true), video, fileName, relative);
  // A video counts as read only when placing it left it with a file name.
  return !video->GetFileName().IsEmpty();
}

void ZnxLegacyV5Reader::ReadGeometryMaterials(ZnxGeometry* geometry) {
  if (!Option(kV5ShadingMaterialOption, true)) return;
  ZnxFieldStream* stream = mStream;
  // Bounded by the fields the block really holds.
  for (int32_t i = 0, n = stream->GetFieldCount("Material"); i < n && stream->OpenField("Material"); ++i) {
    // A failed Create skips that material but still closes its field, so the loop moves on to the
    // next "Material".
    if (ZnxSurfacePhong* material = ZnxSurfacePhong::Create(mManager, "")) {
      ReadMaterial(material);
      geometry->AddMaterial(material, 0, nullptr, true);
    }
    stream->CloseField();
  }
}

// The geometry is not used: the textures go into mTextureList for the later merging and media
// steps.
void ZnxLegacyV5Reader::ReadGeometryTextures(ZnxGeometry* /*geometry*/) {
  if (!Option(kV5ShadingTextureOption, true)) return;
  ZnxFieldStream* stream = mStream;
  // The loop stops at the field count or at the first OpenField that fails, whichever comes first.
  for (int32_t i = 0, n = stream->GetFieldCount("Texture"); i < n && stream->OpenField("Texture"); ++i) {
    if (ZnxFileTexture* texture = ZnxFileTexture::Create(mManager, "")) {
      ReadTexture(texture);
      mTextureList.Add(texture);
    }
    stream->CloseField();
  }
}
