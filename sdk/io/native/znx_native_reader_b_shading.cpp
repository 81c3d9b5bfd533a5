// The shading objects of a 7.x file: file textures and surface materials (which the reader
// makes itself, by shading model), with the conversion of materials older than version 102.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_object_routines.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

constexpr const char* kShadingExtractOption = "Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData";

const char* ShadingCutPrefix(const char* name) {
  const char* cut = std::strstr(name, "::");
  return cut ? cut + 2 : name;
}

int32_t ShadingAlphaSource(const char* text) {
  if (std::strcmp(text, "RGB_Intensity") == 0) return ZnxTexture::eRGBIntensity;
  if (std::strcmp(text, "Alpha_Black") == 0) return ZnxTexture::eBlack;
  return ZnxTexture::eNone;
}

// Whether a cleaned path lies below the folder of the file being read ("../" cannot leave it).
bool ShadingInsideSceneFolder(ZnxFieldStream* stream, const ZnxString& path) {
  // The folder relative names are bound to, as the stream binds them.
  const ZnxString folder = stream->GetFullPath(".");
  const size_t length = std::strlen(folder.Buffer());
  return length > 0 && std::strncmp(path.Buffer(), folder.Buffer(), length) == 0 &&
         (path.Buffer()[length] == '/' || folder.Buffer()[length - 1] == '/');
}

// An old colour property moves to its new name with a full factor.
void ShadingMoveColor(ZnxObject* material, const char* old, ZnxProperty& color, ZnxProperty& factor) {
  const ZnxProperty source = material->FindProperty(old);
  if (!source.IsValid()) return;
  color.CopyValue(source);
  factor.Set<double>(1.0);
}

}  // namespace

bool ZnxNativeReaderB::ReadTexture(ZnxFileTexture* texture) {
  ZnxFieldStream* stream = GetStream();
  if (!texture || !stream) return false;
  if (stream->GetFieldCount("TextureName") > 0) {
    const ZnxString name = ShadingCutPrefix(stream->ReadStringField("TextureName", ""));
    texture->SetName(name.Buffer());
  }
  if (stream->GetFieldCount("FileName") > 0) texture->SetFileName(stream->ReadStringField("FileName", ""));
  if (stream->GetFieldCount("RelativeFilename") > 0) {
    texture->SetRelativeFileName(stream->ReadStringField("RelativeFilename", ""));
  }
  const bool extract = mContext->mIOSettings ? mContext->mIOSettings->GetBoolProp(kShadingExtractOption, true) : true;
  // A moved scene keeps its textures beside it: the relative name is tried only under the
  // folder of the file being read, and only a regular file is taken.
  if (extract && !ZnxFileUtils::Exist(texture->GetFileName()) && *texture->GetRelativeFileName() &&
      ZnxPathUtils::IsRelative(texture->GetRelativeFileName())) {
    const ZnxString candidate = ZnxPathUtils::Clean(stream->GetFullPath(texture->GetRelativeFileName()).Buffer());
    if (ShadingInsideSceneFolder(stream, candidate) && ZnxFileUtils::Exist(candidate.Buffer()) &&
        !ZnxPathUtils::Exist(candidate.Buffer())) {
      texture->SetFileName(candidate.Buffer());
    }
  }
  if (stream->GetFieldCount("Media") > 0) texture->SetMediaName(ShadingCutPrefix(stream->ReadStringField("Media", "")));
  ReadPropertiesOnly(texture);
  double pair[2] = {0.0, 0.0};
  if (stream->GetFieldCount("ModelUVTranslation") > 0) {
    stream->ReadDoublesField("ModelUVTranslation", pair, 2);
    texture->SetUVTranslation(ZnxVector2(pair[0], pair[1]));
  }
  if (stream->GetFieldCount("ModelUVScaling") > 0) {
    stream->ReadDoublesField("ModelUVScaling", pair, 2);
    texture->SetUVScaling(ZnxVector2(pair[0], pair[1]));
  }
  if (stream->GetFieldCount("Texture_Alpha_Source") > 0) {
    texture->SetAlphaSource(ShadingAlphaSource(stream->ReadStringField("Texture_Alpha_Source", "")));
  }
  if (stream->OpenField("Cropping")) {
    int32_t crop[4];
    for (int32_t& value : crop) value = stream->ReadInt();
    stream->CloseField();
    texture->SetCropping(crop[0], crop[1], crop[2], crop[3]);
  }
  return true;
}

ZnxSurfaceMaterial* ZnxNativeReaderB::ReadMaterial(const char* name, const char* shadingModel, ZnxObject* reference) {
  ZnxFieldStream* stream = GetStream();
  if (!stream) return nullptr;
  const int32_t version = stream->ReadIntField("Version", 100);
  const ZnxString model = (shadingModel && *shadingModel) ? ZnxString(shadingModel)
                                                          : ZnxString(stream->ReadStringField("ShadingModel", "Phong"));
  ZnxObject* created = nullptr;
  const ZnxClassId definition = mManager->FindClass("QRNLSurfaceMaterialDefinition");
  if (reference) {
    created = CloneReferencedObject(reference, name);
  } else if (definition.IsValid() && IsNativeContentClass(definition)) {
    created = mManager->CreateObjectOfClass(definition, name, nullptr, nullptr);
  } else if (strcasecmp(model.Buffer(), "Phong") == 0 || strcasecmp(model.Buffer(), "Blinn") == 0) {
    created = ZnxSurfacePhong::Create(mManager, name);
  } else if (strcasecmp(model.Buffer(), "Lambert") == 0) {
    created = ZnxSurfaceLambert::Create(mManager, name);
  } else {
    // The text may name a registered material class; only material classes are made from it.
    // 6.x files never named material classes this way.
    const ZnxClassId named = IsNativeSixLayout(stream) ? ZnxClassId() : mManager->FindClass(model.Buffer());
    if (named.IsValid() && named.Is(ZnxSurfaceMaterial::ClassId) && IsNativeContentClass(named)) {
      created = mManager->CreateObjectOfClass(named, name, nullptr, nullptr);
    } else {
      ZnxSurfaceMaterial* plain = ZnxSurfaceMaterial::Create(mManager, name);
      if (plain) plain->ShadingModel.Set<ZnxString>(model);
      created = plain;
    }
  }
  ZnxSurfaceMaterial* material = ZnxObjectCast<ZnxSurfaceMaterial>(created);
  if (!material) {
    // What is not a material is of no use to the scene and would stay behind unowned.
    if (created && created != reference) created->Destroy();
    return nullptr;
  }
  if (!reference) ApplyPropertyTemplate(mContext->mTemplates, material);
  if (stream->GetFieldCount("MultiLayer") > 0) {
    material->MultiLayer.Set<bool>(stream->ReadIntField("MultiLayer", 0) != 0);
  }
  ReadPropertiesOnly(material);
  if (version < 102) {
    if (auto* lambert = ZnxObjectCast<ZnxSurfaceLambert>(material)) {
      ShadingMoveColor(lambert, "Emissive", lambert->EmissiveColor, lambert->EmissiveFactor);
      ShadingMoveColor(lambert, "Ambient", lambert->AmbientColor, lambert->AmbientFactor);
      ShadingMoveColor(lambert, "Diffuse", lambert->DiffuseColor, lambert->DiffuseFactor);
      const ZnxProperty opacity = lambert->FindProperty("Opacity");
      if (opacity.IsValid()) lambert->TransparencyFactor.Set<double>(1.0 - opacity.Get<double>());
      if (auto* phong = ZnxObjectCast<ZnxSurfacePhong>(material)) {
        ShadingMoveColor(phong, "Specular", phong->SpecularColor, phong->SpecularFactor);
        const ZnxProperty shininess = phong->FindProperty("Shininess");
        if (shininess.IsValid()) phong->ShininessExponent.Set<double>(shininess.Get<double>());
        const ZnxProperty reflectivity = phong->FindProperty("Reflectivity");
        if (reflectivity.IsValid()) phong->ReflectionFactor.Set<double>(reflectivity.Get<double>());
      }
    }
  }
  return material;
}

bool ZnxNativeReaderB::ReadThumbnail(ZnxThumbnail* thumbnail) {
  ZnxFieldStream* stream = GetStream();
  if (!thumbnail || !stream) return false;
  stream->ReadIntField("Version", 0);  // read, not used
  thumbnail->SetDataFormat(stream->ReadIntField("Format", thumbnail->GetDataFormat()));
  thumbnail->SetSize(stream->ReadIntField("Size", thumbnail->GetSize()));
  stream->ReadIntField("ImageEncoding", 0);  // read, not used
  uint8_t* buffer = thumbnail->GetThumbnailImage();
  const uint64_t capacity = buffer ? thumbnail->GetAllocatedSizeInBytes() : 0;
  if (capacity > 0 && stream->OpenField("ImageData")) {
    // The bytes that fit are taken and the rest of the picture left black.
    int32_t n = 0;
    const uint8_t* bytes = nullptr;
    std::unique_ptr<ZnxNativeFieldValues<uint8_t>> values;
    if (stream->GetValueType() == 'R') {
      bytes = static_cast<const uint8_t*>(stream->ReadRaw(&n));
    } else {
      // 6.x pictures come as one value per byte.
      values = std::make_unique<ZnxNativeFieldValues<uint8_t>>(stream);
      bytes = values->Data();
      n = values->Count();
    }
    const uint64_t copied = bytes && n > 0 ? std::min<uint64_t>(static_cast<uint64_t>(n), capacity) : 0;
    if (copied > 0) std::memcpy(buffer, bytes, copied);
    std::memset(buffer + copied, 0, capacity - copied);
    stream->CloseField();
  }
  const bool properties = ReadPropertiesOnly(thumbnail);
  return thumbnail->GetThumbnailImage() != nullptr && properties;
}
