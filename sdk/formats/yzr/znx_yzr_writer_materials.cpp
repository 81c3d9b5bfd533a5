// SDK materials and textures into YZR materials: colours, shininess, transparency and
// self-illumination, up to two texture maps, and the texture files copied beside the output
// under names a map can hold (8.3, unique per export).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"
#include "sdk/formats/yzr/znx_yzr_writer_support.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_property.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

constexpr int32_t kYzrMapNameWidth = 12;

void YzrSetColor(float (&out)[3], const ZnxVector3& color, double factor) {
  for (int32_t i = 0; i < 3; ++i) out[i] = float(color[i] * factor);
}

double YzrMean(const ZnxVector3& color) { return (color[0] + color[1] + color[2]) / 3.0; }

// The colour fields of the record from a material's properties (found by name for materials of
// other classes).
void YzrFillColors(YzrMaterial& record, ZnxSurfaceMaterial* material) {
  const bool lambert = material->GetClassId().Is(ZnxSurfaceLambert::ClassId);
  const bool phong = material->GetClassId().Is(ZnxSurfacePhong::ClassId);
  auto find = [material](const char* name) { return material->FindProperty(name); };
  auto number = [](const ZnxProperty& p, double fallback) { return p.IsValid() ? p.Get<double>() : fallback; };
  const struct {
    const char* color;
    const char* factor;
    float (&out)[3];
  } products[] = {{"AmbientColor", "AmbientFactor", record.ambient}, {"DiffuseColor", "DiffuseFactor", record.diffuse}};
  for (const auto& product : products) {
    const ZnxProperty color = find(product.color);
    if (color.IsValid()) YzrSetColor(product.out, color.Get<ZnxVector3>(), number(find(product.factor), 1.0));
  }
  if (phong || !lambert) {
    const ZnxProperty specular = find("SpecularColor");
    if (specular.IsValid()) YzrSetColor(record.specular, specular.Get<ZnxVector3>(), 1.0);
    const ZnxProperty strength = find("SpecularFactor");
    if (strength.IsValid()) record.shininessStrength = float(strength.Get<double>() * 0.75);
    const ZnxProperty exponent = find("ShininessExponent");
    if (exponent.IsValid()) {
      const double shininess = std::log2(exponent.Get<double>()) / 10.0;
      record.shininess = shininess >= 0.0 ? float(std::min(shininess, 1.0)) : 0.0f;
    }
  }
  const struct {
    const char* color;
    const char* factor;
    float& out;
  } means[] = {{"TransparentColor", "TransparencyFactor", record.transparency},
               {"EmissiveColor", "EmissiveFactor", record.selfIllumination}};
  for (const auto& mean : means) {
    const ZnxProperty color = find(mean.color);
    const ZnxProperty factor = find(mean.factor);
    if (color.IsValid() && factor.IsValid()) {
      mean.out = float(YzrMean(color.Get<ZnxVector3>()) * factor.Get<double>());
    } else if (factor.IsValid()) {
      mean.out = float(factor.Get<double>());
    } else if (color.IsValid()) {
      mean.out = float(YzrMean(color.Get<ZnxVector3>()));
    }
  }
}

bool YzrUsable(const ZnxTexture* texture) {
  return texture && texture->GetMappingType() == ZnxTexture::eUV && texture->GetTextureTypeUse() == 0;
}

std::string YzrFileNameOf(const ZnxTexture* texture) {
  auto* file = ZnxObjectCast<ZnxFileTexture>(const_cast<ZnxTexture*>(texture));
  return file && file->GetFileName() ? file->GetFileName() : "";
}

// 1 / scale, with a scale of 0 placing like a scale of 1.
double YzrInverse(double scale) { return scale != 0.0 ? 1.0 / scale : 1.0; }

// A name of at most 12 characters: the base cut so that the extension (from the last dot) fits.
std::string YzrFitMapName(const std::string& name) {
  if (name.size() <= size_t(kYzrMapNameWidth)) return name;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot >= size_t(kYzrMapNameWidth)) return name.substr(0, kYzrMapNameWidth);
  const std::string extension = name.substr(dot);
  return name.substr(0, std::min<size_t>(8, kYzrMapNameWidth - extension.size())) + extension;
}

}  // namespace

bool ZnxYzrWriter::ShortenTextureFileName(ZnxString& name) {
  const std::string text(name.CStr());
  if (text.size() <= size_t(kYzrMapNameWidth)) return true;
  const size_t dot = text.find('.');
  const size_t base = dot == std::string::npos || dot >= 8 ? 8 : dot;
  name = (text.substr(0, base) + (dot == std::string::npos ? std::string() : text.substr(dot))).c_str();
  return false;
}

// The name a map stores for a texture file, and the name its copy beside the output takes:
// the file name itself when it fits, else its 8.3 form; a name another texture of this export
// took already gains a counter, so that each map finds its own copy.
std::string ZnxYzrWriter::TextureFileName(const std::string& path, const char* materialName) {
  const auto known = mTextureNames.find(path);
  if (known != mTextureNames.end()) return known->second;
  const std::string part = ZnxPathUtils::GetFileName(path.c_str()).CStr();
  ZnxString shortened(part.c_str());
  const bool fits = ShortenTextureFileName(shortened);
  std::string copyName = YzrFitMapName(shortened.CStr());
  if (!fits && mManager) {
    Notify("Texture filename: \"" + part + "\" is too long.\nTexture filename changed to: \"" + copyName +
           "\" in material \"" + materialName + "\" by \"" + path + "\" in order to function properly.\n\n");
  }
  if (mShortNamesTaken.count(copyName)) {
    const size_t dot = copyName.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : copyName.substr(dot);
    const std::string base = dot == std::string::npos ? copyName : copyName.substr(0, dot);
    // The extension was fitted above: it leaves the base at least one character.
    const size_t baseRoom = std::min<size_t>(8, kYzrMapNameWidth - extension.size());
    for (int32_t counter = 1; mShortNamesTaken.count(copyName); ++counter) {
      const std::string digits = std::to_string(counter);
      copyName = base.substr(0, baseRoom > digits.size() ? baseRoom - digits.size() : 0) + digits + extension;
    }
  }
  mShortNamesTaken.insert(copyName);
  mTextureNames.emplace(path, copyName);
  return copyName;
}

bool ZnxYzrWriter::CopyTextureFile(const std::string& source, const std::string& shortName) {
  const ZnxString folder = ZnxPathUtils::GetFolderName(mFileName.c_str());
  const std::string destination = ZnxPathUtils::Bind(folder.CStr(), shortName.c_str()).CStr();
  if (ZnxFileUtils::Exist(destination.c_str())) return true;
  // Only regular files are copied, and never a drive or network path of another system.
  const ZnxString system = ZnxPathUtils::ToSystemPath(source.c_str());
  struct stat status {};
  if (system.IsEmpty() || stat(system.CStr(), &status) != 0 || !S_ISREG(status.st_mode)) {
    Notify("Unable to locate texture file \"" + source + "\".\n");
    return false;
  }
  // The copy is made beside its name and takes it whole, so that no cut copy passes for one.
  const ZnxString temporary = ZnxPathUtils::Bind(folder.CStr(), (shortName + ".XXXXXX").c_str());
  std::string pattern(temporary.CStr());
  const int fd = mkstemp(pattern.data());
  bool copied = fd >= 0;
  if (fd >= 0) close(fd);
  copied = copied && ZnxFileUtils::Copy(pattern.c_str(), system.CStr());
  if (copied) {
    const mode_t mask = umask(0);
    umask(mask);
    chmod(pattern.c_str(), 0666 & ~mask);
    copied = ZnxFileUtils::Rename(pattern.c_str(), destination.c_str());
  }
  if (!copied) {
    if (fd >= 0) ZnxFileUtils::Delete(pattern.c_str());
    Notify("Error writing texture file \"" + destination + "\".\n");
  }
  return copied;
}

void ZnxYzrWriter::FillTextureMap(YzrTextureMap& map, ZnxTexture* texture, bool second, const char* materialName) {
  const std::string path = YzrFileNameOf(texture);
  const std::string copyName = TextureFileName(path, materialName);
  // A short name is kept with its folder when a reader finds the copy from it all the same:
  // an absolute or drive path leads to the copy's folder by its file name, a relative one
  // would lead elsewhere.
  const ZnxString part = ZnxPathUtils::GetFileName(path.c_str());
  const bool keepWhole = path.size() < size_t(kYzrMapNameWidth) && copyName == part.CStr() &&
                         (!ZnxPathUtils::IsRelative(path.c_str()) || ZnxPathUtils::IsForeign(path.c_str()) ||
                          path == part.CStr());
  YzrCopyCut(map.fileName, (keepWhole ? path : copyName).c_str(), kYzrMapNameWidth);
  double strength = 1.0;
  if (second) {
    strength = texture->GetTextureAlpha();
    if (texture->CurrentTextureBlendMode.Get<int32_t>() == ZnxTexture::eAdditive) strength *= 0.5;
  }
  map.strength = float(strength);
  map.tiling = texture->GetWrapModeU() == ZnxTexture::eRepeat ? 1 : 2;
  const double sU = texture->GetScaleU(), sV = texture->GetScaleV();
  const double tU = texture->GetTranslationU(), tV = texture->GetTranslationV();
  const double w = texture->GetRotationW();
  map.uScale = float(sU);
  map.vScale = float(sV);
  if (w == 0.0) {
    map.uOffset = float(-tU * YzrInverse(sU) - (1.0 - YzrInverse(sU)) * 0.5);
    map.vOffset = float(tV * YzrInverse(sV) + (1.0 - YzrInverse(sV)) * 0.5);
  } else {
    ZnxAffineMatrix rotation;
    rotation.SetRotation(ZnxVector4(0.0, 0.0, -w, 0.0));
    const ZnxVector4 p =
        rotation.MultiplyPoint(ZnxVector4(-(tU - 0.5) * YzrInverse(sU), -(tV - 0.5) * YzrInverse(sV), 0.0, 1.0));
    map.uOffset = float(p[0] - 0.5);
    map.vOffset = float(-(p[1] - 0.5));
    map.angle = float(-w);
  }
}

YzrMaterial* ZnxYzrWriter::ConvertMaterial(const MeshView& view, int32_t m, int32_t t, int32_t t2) {
  ZnxSurfaceMaterial* material = m >= 0 && size_t(m) < view.materials.size() ? view.materials[size_t(m)] : nullptr;
  ZnxTexture* first = t >= 0 ? view.mesh->GetTexture(t, 0, ZnxLayerElement::eTextureDiffuse) : nullptr;
  ZnxTexture* second = t2 >= 0 ? view.mesh->GetTexture(t2, 0, ZnxLayerElement::eTextureDiffuse) : nullptr;
  if (!YzrUsable(second)) second = nullptr;
  if (!YzrUsable(first)) first = second;
  if (first && YzrFileNameOf(first).empty()) first = nullptr;
  if (second && YzrFileNameOf(second).empty()) second = nullptr;

  YzrMaterial* record = nullptr;
  YzrInitMaterial(&record);
  if (!record) return nullptr;
  if (material) YzrFillColors(*record, material);
  record->shading = 3;
  record->twoSided = 1;

  std::string name;
  if (!first) {
    name = material ? MaterialName(material) : std::string();
    if (material && name.empty()) name = material->GetName();
    name = name.substr(0, 15);
  } else {
    name = std::to_string(mMeshCounter) + ".Mat" + std::to_string(m) +
           (second ? "T" + std::to_string(t) + "T" + std::to_string(t2) : "Tex" + std::to_string(t));
    if (name.size() >= 15) {
      // Too long for the format: a short name of its own, unique among this export's names.
      auto [at, added] = mLongMaterialNames.emplace(name, std::string());
      if (added) {
        ZnxString shorter("TexMat");
        mLimiter.MakeUniqueName(shorter, 15);
        at->second = shorter.CStr();
      }
      name = at->second;
    }
  }
  YzrCopyCut(record->name, name.c_str(), 16);
  if (first) {
    for (ZnxTexture* texture : {first, second}) {
      if (!texture) continue;
      const std::string path = YzrFileNameOf(texture);
      CopyTextureFile(path, TextureFileName(path, record->name));
    }
    FillTextureMap(record->texture, first, false, record->name);
    if (second) FillTextureMap(record->texture2, second, true, record->name);
  }
  return record;
}
