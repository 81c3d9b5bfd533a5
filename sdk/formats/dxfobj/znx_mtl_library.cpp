// The OBJ reader's material libraries: ".mtl" files named by "mtllib", searched for the
// materials that "usemtl" takes into use.

#include <string>

#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/dxfobj/znx_obj_reader.h"
#include "sdk/formats/dxfobj/znx_obj_text.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Material libraries are small; a larger file is not read as one.
constexpr int64_t kMtlLibraryMaxBytes = int64_t(256) << 20;

// A colour read from a Ka, Kd or Ks statement; given is true only when the last such statement
// supplied all three numbers.
struct ZnxMtlColor {
  double value[3] = {0.0, 0.0, 0.0};
  bool given = false;
};

// A later short statement clears given without touching value: "Kd 1 0 0" followed by "Kd 0.2"
// leaves the diffuse colour unset on the material.
void ZnxMtlReadColor(std::string_view rest, ZnxMtlColor& color) {
  double rgb[3];
  int read = 0;
  while (read < 3 && ZnxObjScanDouble(rest, rgb[read])) ++read;
  color.given = read == 3;
  if (color.given) {
    for (int i = 0; i < 3; ++i) color.value[i] = rgb[i];
  }
}

// An unset colour leaves both properties as the material was created with them; a set one also
// forces the factor to 1, so the written colour is the whole value.
void ZnxMtlSetColor(ZnxProperty& colorProperty, ZnxProperty& factorProperty,
                    const ZnxMtlColor& color) {
  if (!color.given) return;
  colorProperty.Set(ZnxVector3{color.value[0], color.value[1], color.value[2]});
  factorProperty.Set(1.0);
}

}  // namespace

ZnxString ZnxObjReader::ResolveSideFile(std::string_view name) const {
  // Names written on another system use '\'; a side file is looked for only inside the OBJ
  // file's folder: absolute, drive, network and climbing names are refused.
  // Without a file there is no folder to look in; never fall back to the working folder.
  if (mFileName.IsEmpty()) return ZnxString();
  std::string relative(name);
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  if (relative.empty() || relative[0] == '/' || ZnxPathUtils::IsForeign(relative.c_str()) ||
      (relative.size() >= 2 && relative[1] == ':')) {
    return ZnxString();
  }
  // depth counts named parts minus "..", and it must never drop below zero: "tex/../a.mtl" goes 1,
  // 0, 1 and is kept, while "../a.mtl" goes to -1 and is refused.
  int depth = 0;
  size_t start = 0;
  // Running to start == size also visits the part after the last slash, which is empty for "a/"
  // and is skipped.
  while (start <= relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    const std::string_view part(relative.data() + start, slash - start);
    if (part == "..") {
      if (--depth < 0) return ZnxString();
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = slash + 1;
  }
  // A name made only of ".", empty parts or parts that climb back out, such as "./" or "a/..",
  // names no file in the folder.
  if (depth == 0) return ZnxString();
  const ZnxString folder = ZnxPathUtils::GetFolderName(mFileName.CStr());
  return ZnxPathUtils::Bind(folder.CStr(), relative.c_str(), true);
}

// Each word is one library name. The result is true only when there was at least one name and
// every name was loaded now or earlier, but a failing name does not stop the others from loading.
bool ZnxObjReader::OpenMaterialLibraries(std::string_view rest) {
  std::string_view cursor = rest;
  bool all = true;
  int names = 0;
  for (std::string_view name = ZnxObjNextWord(cursor); !name.empty();
       name = ZnxObjNextWord(cursor)) {
    ++names;
    const ZnxString path = ResolveSideFile(name);
    // A library already loaded is skipped and counts as a success, so repeated mtllib lines never
    // index its materials twice.
    if (!path.IsEmpty() && mLoadedLibraries.count(path.CStr())) continue;
    ZnxFile file;
    if (path.IsEmpty() || !file.Open(path.CStr(), ZnxFile::kRead, false)) {
      all = false;
      continue;
    }
    const int64_t size = file.GetSize();
    if (size < 0 || size > kMtlLibraryMaxBytes) {
      all = false;
      continue;
    }
    std::string text(size_t(size), '\0');
    // The string is cut to the bytes actually read, so a short read leaves no trailing zero
    // characters to parse.
    text.resize(size_t(file.Read(text.data(), uint64_t(size))));
    mLoadedLibraries.insert(path.CStr());
    mMaterialLibraries.push_back(std::move(text));
    // Libraries are indexed in the order they are loaded, which is what lets the first definition
    // of a name win.
    IndexMaterialLibrary(mMaterialLibraries.size() - 1);
  }
  return names > 0 && all;
}

void ZnxObjReader::IndexMaterialLibrary(size_t library) {
  // The position kept for each name is where the reader stands after the newmtl statement;
  // ReadMaterial reads from there up to the next newmtl.
  ZnxObjStatementReader reader(mMaterialLibraries[library], false);
  std::string_view keyword;
  std::string_view rest;
  while (reader.Next(keyword, rest)) {
    if (keyword != "newmtl") continue;
    std::string_view cursor = rest;
    // The first definition of a name wins, in the order the libraries were listed; names are
    // matched exactly, with case.
    mMaterialIndex.emplace(std::string(ZnxObjNextWord(cursor)), std::make_pair(library, reader.Position()));
  }
}

// Clears the library text along with the index into it, since every index entry is an offset into
// that text.
void ZnxObjReader::CloseMaterialLibraries() {
  mMaterialLibraries.clear();
  mLoadedLibraries.clear();
  mMaterialIndex.clear();
}

// Returns false when the name is not indexed or no material could be created; in the second case
// texture may already be set. Within one definition, the last statement of each kind wins.
bool ZnxObjReader::ReadMaterial(const ZnxString& name, ZnxSurfaceMaterial*& material,
                                ZnxTexture*& texture) {
  material = nullptr;
  texture = nullptr;
  const auto indexed = mMaterialIndex.find(name.CStr());
  if (indexed != mMaterialIndex.end()) {
    const auto [library, start] = indexed->second;
    const std::string_view text = std::string_view(mMaterialLibraries[library]).substr(start);
    ZnxObjStatementReader reader(text, false);
    std::string_view keyword;
    std::string_view rest;

    ZnxMtlColor ambient, diffuse, specular;
    double shininess = 0.0;
    bool shininessGiven = false;
    double transparency = 1.0;
    bool transparencyGiven = false;
    // With no illum statement the material is built as Phong.
    int32_t illumination = 2;
    while (reader.Next(keyword, rest) && keyword != "newmtl") {
      double value = 0.0;
      if (keyword == "Ka") {
        ZnxMtlReadColor(rest, ambient);
      } else if (keyword == "Kd") {
        ZnxMtlReadColor(rest, diffuse);
      } else if (keyword == "Ks") {
        ZnxMtlReadColor(rest, specular);
      } else if (keyword == "Ns") {
        shininessGiven = ZnxObjScanDouble(rest, value);
        if (shininessGiven) shininess = value;
      } else if (keyword == "Tr" || keyword == "d") {
        transparencyGiven = ZnxObjScanDouble(rest, value);
        // "d" is opacity and is turned around, so "d 0.25" gives a transparency of 0.75; "Tr" is
        // taken as it stands.
        if (transparencyGiven) transparency = keyword == "d" ? 1.0 - value : value;
      } else if (keyword == "Tf") {
        double rgb[3];
        int read = 0;
        while (read < 3 && ZnxObjScanDouble(rest, rgb[read])) ++read;
        if (read == 3) {
          // The mean of the three channels becomes the transparency: "Tf 0.2 0.5 0.8" has a mean
          // of 0.5, giving 0.5.
          transparency = 1.0 - (rgb[0] + rgb[1] + rgb[2]) / 3.0;
          transparencyGiven = true;
        }
      } else if (keyword == "illum") {
        int32_t model = 0;
        if (ZnxObjScanInt(rest, model)) illumination = model;
      } else if (keyword == "map_Kd") {
        const std::string_view file = ZnxObjTrim(rest);
        // The texture takes the material's name, and each map_Kd statement creates a new one; only
        // the last is handed back.
        ZnxFileTexture* fileTexture = ZnxFileTexture::Create(mManager, name.CStr());
        if (fileTexture) {
          ZnxString path = ResolveSideFile(file);
          if (path.IsEmpty()) {
            // A name that points outside the model's folder is looked for beside it.
            const std::string written(file);
            const ZnxString base = ZnxPathUtils::GetFileName(written.c_str());
            if (!base.IsEmpty()) path = ResolveSideFile(std::string_view(base.CStr()));
          }
          // A texture whose file cannot be placed is still returned, just without a file name.
          if (!path.IsEmpty()) fileTexture->SetFileName(path.CStr());
          texture = fileTexture;
        }
      }
    }

    ZnxSurfaceLambert* lambert = nullptr;
    // Any illum below 2, negatives included, gives a Lambert surface; specular and shininess are
    // applied only to the Phong kind.
    if (illumination < 2) {
      lambert = ZnxSurfaceLambert::Create(mManager, name.CStr());
    } else if (ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mManager, name.CStr())) {
      lambert = phong;
      if (specular.given) ZnxMtlSetColor(phong->SpecularColor, phong->SpecularFactor, specular);
      if (shininessGiven) phong->ShininessExponent.Set(shininess);
    }
    if (!lambert) return false;
    ZnxMtlSetColor(lambert->AmbientColor, lambert->AmbientFactor, ambient);
    ZnxMtlSetColor(lambert->DiffuseColor, lambert->DiffuseFactor, diffuse);
    if (transparencyGiven) {
      // The transparent colour is made white so the factor alone carries the transparency read.
      lambert->TransparentColor.Set(ZnxVector3{1.0, 1.0, 1.0});
      lambert->TransparencyFactor.Set(transparency);
    }
    material = lambert;
    return true;
  }
  return false;
}
