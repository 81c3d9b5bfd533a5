// YZR materials into Phong materials, and their first two texture maps into file textures.
// The textures are not connected to the materials here: the meshes carry them in their layer
// elements, and the material converter connects them after the read.

#include <algorithm>
#include <cmath>
#include <string>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/znx_yzr_reader.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Uses the full file name when it is present and not empty, and otherwise the short one.
const char* YzrMapFileName(const YzrTextureMap& map) {
  return map.fullFileName && *map.fullFileName ? map.fullFileName : map.fileName;
}

// Returns the scene's first file texture whose name matches, or null; MakeTexture uses this to
// avoid reusing a taken name.
ZnxFileTexture* YzrFindFileTextureByName(ZnxScene* scene, const char* name) {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxFileTexture::ClassId);
  return static_cast<ZnxFileTexture*>(scene->GetRootProperty().FindSourceByNameMatching(filter.Get(), name, 0));
}

// (1 - 1/scale) of the texture placement; a scale of 0 places like a scale of 1.
double YzrScaleShift(double scale) { return scale != 0.0 ? 1.0 - 1.0 / scale : 0.0; }

}  // namespace

// Reports each distinct text at most once per reader. Texts are remembered even when there is no
// manager or notification object to receive them.
void ZnxYzrReader::Notify(const ZnxString& text) {
  const std::string key(text.CStr());
  if (std::find(mNotified.begin(), mNotified.end(), key) != mNotified.end()) return;
  mNotified.push_back(key);
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  if (notification) notification->AddDetail(kNotificationEntry, text.CStr());
}

ZnxString ZnxYzrReader::TexturePath(const char* mapName) const {
  // A name from the file is a place inside the scene's folder: absolute, drive, network and
  // climbing names keep only their file name there.
  const std::string confined = ConfinedSceneRelativePath(mapName);
  // A name that cannot be confined gives an empty path, and MakeTexture then leaves the texture's
  // file name unset.
  if (confined.empty()) return ZnxString();
  // The folder is taken from the scene file's own path.
  const ZnxString folder = ZnxPathUtils::GetFolderName(mFileName.CStr());
  return ZnxPathUtils::Clean((folder + "/" + confined.c_str()).CStr());
}

// Creates a file texture named after the map's file. When that name is already taken, the material
// index is added: the second map of material 3 becomes "wood.png-3.2" and its first map
// "wood.png-3". A failed creation notifies the user and returns null.
ZnxFileTexture* ZnxYzrReader::MakeTexture(const YzrTextureMap& map, int32_t materialIndex, bool second) {
  const char* fileName = YzrMapFileName(map);
  ZnxString name(fileName);
  if (YzrFindFileTextureByName(mScene, fileName)) {
    name = ZnxString(fileName) + "-" + std::to_string(materialIndex).c_str() + (second ? ".2" : "");
  }
  ZnxFileTexture* texture = ZnxFileTexture::Create(mScene, name.CStr());
  if (!texture) {
    Notify(ZnxString("Unable to load texture file: ") + fileName + " .\n");
    return nullptr;
  }
  const ZnxString path = TexturePath(fileName);
  if (!path.IsEmpty()) texture->SetFileName(path.CStr());
  return texture;
}

// Copies a map's strength, placement and tiling onto a texture. Only the first map sets the
// material use: full strength uses the default material, anything less the model's material.
void ZnxYzrReader::SetTextureProperties(ZnxFileTexture* texture, const YzrTextureMap& map, bool first) {
  texture->SetTextureAlpha(map.strength);
  if (first) texture->SetMaterialUse(map.strength >= 1.0f ? ZnxFileTexture::eDefaultMaterial : ZnxFileTexture::eModelMaterial);
  texture->SetBlendMode(0);
  const double uScale = map.uScale, vScale = map.vScale;
  if (map.angle == 0.0f) {
    // With no rotation, a uScale of 2 and a uOffset of 0: the shift is 0.5, and u = (0.5 × 0.5 +
    // 0) × −2 = −0.5. v uses the same form with its offset subtracted.
    const double u = (YzrScaleShift(uScale) * 0.5 + map.uOffset) * -uScale;
    const double v = (YzrScaleShift(vScale) * 0.5 - map.vOffset) * -vScale;
    texture->SetTranslation(u, v);
  } else {
    // With a rotation, the offset point is turned by −angle about Z and then moved by 0.5 on both
    // axes, and the texture gets the same rotation.
    ZnxAffineMatrix rotation;
    rotation.SetRotation(ZnxVector4(0.0, 0.0, -double(map.angle), 0.0));
    const ZnxVector4 p = rotation.MultiplyPoint(
        ZnxVector4((map.uOffset + 0.5) * -uScale, (0.5 - map.vOffset) * -vScale, 0.0, 1.0));
    texture->SetTranslation(p[0] + 0.5, p[1] + 0.5);
    texture->SetRotation(0.0, 0.0, -double(map.angle));
  }
  texture->SetScale(uScale, vScale);
  // Only tiling value 1 repeats; every other value clamps.
  const int32_t wrap = map.tiling == 1 ? ZnxTexture::eRepeat : ZnxTexture::eClamp;
  texture->SetWrapMode(wrap, wrap);
}

// Walks mMaterials in order, giving each one a Phong surface and up to two textures. mTexturePairs
// keeps the textures by material index, and mTextureByMaterial maps the material's name to that
// index for ConvertMesh. A failed surface creation returns false at once, leaving the materials
// already made.
bool ZnxYzrReader::ConvertMaterials() {
  mTexturePairs.assign(mMaterials.size(), TexturePair{});
  mTextureByMaterial.clear();
  for (size_t i = 0; i < mMaterials.size(); ++i) {
    const YzrMaterial& record = *mMaterials[i];
    const char* name = record.fullName ? record.fullName : record.name;
    ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mScene, name);
    if (!phong) return false;
    mMaterialObjects.emplace(name, phong);
    TexturePair& pair = mTexturePairs[i];
    // A second map is only considered when the first map has a file name.
    if (mOptions.texture && record.texture.fileName[0] != '\0') {
      pair.first = MakeTexture(record.texture, int32_t(i), false);
      if (record.texture2.fileName[0] != '\0') pair.second = MakeTexture(record.texture2, int32_t(i), true);
    }
    mTextureByMaterial.emplace(name, i);

    auto color = [](const float* c) { return ZnxVector3(c[0], c[1], c[2]); };
    phong->AmbientColor.Set(color(record.ambient));
    phong->AmbientFactor.Set<double>(1.0);
    phong->DiffuseColor.Set(color(record.diffuse));
    phong->DiffuseFactor.Set<double>(1.0);
    phong->SpecularColor.Set(color(record.specular));
    // A shininess strength of 0.75 gives a specular factor of 1.
    phong->SpecularFactor.Set<double>(record.shininessStrength / 0.75);
    // The exponent is 2^(10 × min(2s, 1)): s = 0.25 gives 2^5 = 32, and any s of 0.5 or more gives
    // 1024.
    phong->ShininessExponent.Set<double>(std::pow(2.0, 10.0 * std::min(2.0 * record.shininess, 1.0)));
    // Self-illumination glows in the diffuse colour; with a value of 0 the emissive properties are
    // left untouched.
    if (record.selfIllumination != 0.0f) {
      phong->EmissiveColor.Set(color(record.diffuse));
      phong->EmissiveFactor.Set<double>(record.selfIllumination);
    }
    phong->TransparencyFactor.Set<double>(record.transparency);
    phong->TransparentColor.Set(ZnxVector3(1.0, 1.0, 1.0));
    if (pair.first) SetTextureProperties(pair.first, record.texture, true);
    if (pair.second) SetTextureProperties(pair.second, record.texture2, false);
  }
  return true;
}
