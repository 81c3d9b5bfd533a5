/*
 * Stores an image file's absolute path, relative path and media name on top of a base texture,
 * along with the UseMaterial and UseMipMap flags. Setting either path also pushes it to the video
 * at source index 0, whose own setter calls back and stops once the names agree. Copy and IsEqual
 * extend the base texture's versions with these fields. The material use enum maps onto the single
 * UseMaterial flag.
 */
#include "sdk/shading/znx_file_texture.h"

#include <cstring>

#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_set_if_changed.h"
#include "sdk/scene/znx_video.h"

ZNX_OBJECT_IMPLEMENT(ZnxFileTexture)

void ZnxFileTexture::ConstructProperties(bool force) {
  ZnxTexture::ConstructProperties(force);
  // Declared again as the base does: found, not duplicated, and its texts are not added twice.
  ConstructTextureTypeUse(force);
  // Both flags start false, so a new texture reports eDefaultMaterial until UseMaterial is set.
  const bool no = false;
  UseMaterial = ZnxConstructProperty(this, ZnxBoolDT, "UseMaterial", ZnxDefaultBool(no), force);
  UseMipMap = ZnxConstructProperty(this, ZnxBoolDT, "UseMipMap", ZnxDefaultBool(no), force);
}

void ZnxFileTexture::Construct(const ZnxObject* source) {
  ZnxTexture::Construct(source);
  // After the base is constructed from the source, only the base's state is reset; the three name
  // strings are not touched here.
  ZnxTexture::Reset();
}

// Only base state is reset; the file, relative and media names keep their values.
void ZnxFileTexture::Reset() { ZnxTexture::Reset(); }

ZnxObject& ZnxFileTexture::Copy(const ZnxObject& source) {
  // A source of another class leaves this texture unchanged, and the call still returns it.
  if (!HasSameClassAs(&source)) return *this;
  const auto& other = static_cast<const ZnxFileTexture&>(source);
  ZnxTexture::Copy(source);
  mFileName = other.mFileName;
  mRelativeFileName = other.mRelativeFileName;
  mMediaName = other.mMediaName;
  return *this;
}

bool ZnxFileTexture::SetFileName(const char* name) {
  // A null or empty name returns false and leaves both the stored name and the video as they were.
  if (!name || !*name) return false;
  mFileName = name;
  // The video's setter comes back here; the inequality test ends the exchange.
  ZnxVideo* video = GetSourceObject<ZnxVideo>(0);
  // Only the video at source index 0 is updated, and only when its name differs; with no such
  // video the name is just stored.
  if (video && std::strcmp(video->GetFileName().CStr(), name) != 0) video->SetFileName(name);
  return true;
}

bool ZnxFileTexture::SetRelativeFileName(const char* name) {
  if (!name || !*name) return false;
  mRelativeFileName = name;
  ZnxVideo* video = GetSourceObject<ZnxVideo>(0);
  if (video && std::strcmp(video->GetRelativeFileName(), name) != 0) {
    video->SetRelativeFileName(name);
  }
  return true;
}

void ZnxFileTexture::SetMaterialUse(int32_t use) {
  // Only eModelMaterial (0) turns the flag on; eDefaultMaterial or any other number, say 7, turns
  // it off, and the property is written only when its value changes.
  ZnxSetIfChanged(UseMaterial, use == eModelMaterial);
}

int32_t ZnxFileTexture::GetMaterialUse() const {
  // A property that is not valid counts as false, which gives eDefaultMaterial.
  const bool useMaterial = UseMaterial.IsValid() && UseMaterial.Get<bool>();
  return useMaterial ? eModelMaterial : eDefaultMaterial;
}

bool ZnxFileTexture::IsEqual(const ZnxFileTexture& other) const {
  if (!ZnxTexture::IsEqual(other)) return false;
  const bool mine = UseMaterial.IsValid() && UseMaterial.Get<bool>();
  const bool theirs = other.UseMaterial.IsValid() && other.UseMaterial.Get<bool>();
  // The relative file name and UseMipMap take no part, so two textures differing only there
  // compare equal.
  return mine == theirs && mFileName == other.mFileName && mMediaName == other.mMediaName;
}
