// Materials, effects, textures and images: a "material" instances an "effect" whose common
// profile holds a "lambert", "phong", "blinn" or "constant" shader; its colour and value
// parameters become the properties of a Lambert or Phong material, its "texture" parameters
// file textures connected to them, found through "sampler2D" and "surface" parameters and the
// "image" they name. An effect exported with a CGFX shader import becomes a material with a
// shading implementation instead.

#include <cstring>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"

using namespace ZnxColladaUtils;

namespace {

// The shader of a common technique: its first element beside the technique's own asset, images
// and extras.
_xmlNode* FindShader(_xmlNode* technique) {
  for (_xmlNode* child : ChildElements(technique)) {
    if (!IsNamed(child, "asset") && !IsNamed(child, "image") && !IsNamed(child, "extra")) return child;
  }
  return nullptr;
}

}  // namespace

// Resolves the document's file name and returns its folder with a trailing slash. Relative image
// paths and shader URLs are bound against it.
ZnxString ZnxColladaReader::GetDocumentFolder() const {
  const ZnxString file = ZnxPathUtils::Resolve(mFileName.CStr());
  return ZnxPathUtils::GetFolderName(file.CStr()) + "/";
}

// Pushes instance_effect onto the parameter scope while the effect is read, so its setparam
// children are visible to the shader import path. The effect comes through GetLibraryObject, which
// keeps one object per effect id. Two materials instancing one effect therefore share the result,
// which ends up with the name of the later material.
ZnxSurfaceMaterial* ZnxColladaReader::ReadMaterial(_xmlNode* material) {
  const ZnxString id = GetAttribute(material, "id");
  _xmlNode* instance = FindChildElement(material, "instance_effect");
  if (!instance) {
    LogError((ZnxString("No <instance_effect> element found for the <material> element with ID ") +
              Quote(id.CStr()))
                 .CStr());
    return nullptr;
  }
  mParamScope.Push(instance);
  auto* result = ZnxObjectCast<ZnxSurfaceMaterial>(GetLibraryObject(eLibraryEffects, GetUrlId(instance).CStr()));
  if (result) {
    SetNameAndColladaId(result, GetAttribute(material, "name").CStr(), id.CStr());
    if (ZnxObject* implementation = result->GetPreferredImplementation()) {
      implementation->SetName((ZnxString(result->GetName()) + "_Implementation").CStr());
    }
  }
  // The pop balances the push on both outcomes; an unbalanced scope would leak parameters into
  // later reads.
  mParamScope.Pop();
  return result;
}

// An extra of type import with an NVIDIA_FXCOMPOSER technique skips profile_COMMON entirely. That
// path pushes no scope of its own and sees only what ReadMaterial pushed.
ZnxSurfaceMaterial* ZnxColladaReader::ReadEffect(_xmlNode* effect) {
  _xmlNode* extra = FindChildElement(effect, "extra");
  if (GetAttribute(extra, "type") == "import") {
    if (_xmlNode* technique = FindTechniqueByProfile(extra, "NVIDIA_FXCOMPOSER")) {
      return ReadShaderImportEffect(technique);
    }
  }
  _xmlNode* profile = FindChildElement(effect, "profile_COMMON");
  // The profile goes on the scope so ReadTexture can find its sampler and surface newparams. Every
  // return below pops it.
  mParamScope.Push(profile);
  _xmlNode* shader = FindShader(FindChildElement(profile, "technique"));
  if (!shader || !mScene) {
    mParamScope.Pop();
    return nullptr;
  }
  const ZnxString kind = NameOf(shader);
  // The comparison ignores case. Any other shader, such as blinn or constant, becomes a Phong
  // material after a warning.
  const bool lambert = kind.CompareNoCase("lambert") == 0;
  if (!lambert && kind.CompareNoCase("phong") != 0) {
    LogWarning((ZnxString("A <material> element with type ") + Quote(kind.CStr()) +
                " is converted to Phong material.")
                   .CStr());
  }
  const ZnxString name = GetAttribute(effect, "name");
  ZnxSurfaceLambert* material = lambert ? ZnxSurfaceLambert::Create(mScene, name.CStr())
                                        : ZnxSurfacePhong::Create(mScene, name.CStr());
  if (!material) {
    mParamScope.Pop();
    return nullptr;
  }
  // Null for a Lambert material. Specular and shininess then only warn, and reflective and
  // reflectivity are passed over silently.
  auto* phong = ZnxObjectCast<ZnxSurfacePhong>(material);
  // Transparency is read before the loop, which is why the loop skips transparency and
  // index_of_refraction without a warning.
  ReadTransparency(shader, material);
  // A colour or value with its factor at 1.
  auto colour = [&](_xmlNode* parameter, ZnxProperty& property, ZnxProperty& factor) {
    ReadEffectValue(parameter, property);
    factor.Set(1.0);
  };
  for (_xmlNode* child : ChildElements(shader)) {
    const char* parameter = NameOf(child);
    if (IsNamed(child, "emission")) {
      colour(child, material->EmissiveColor, material->EmissiveFactor);
    } else if (IsNamed(child, "ambient")) {
      colour(child, material->AmbientColor, material->AmbientFactor);
    } else if (IsNamed(child, "diffuse")) {
      colour(child, material->DiffuseColor, material->DiffuseFactor);
    } else if (IsNamed(child, "specular") || IsNamed(child, "shininess")) {
      if (!phong) {
        LogWarning((ZnxString("Material parameter not supported: ") + parameter).CStr());
      } else if (IsNamed(child, "specular")) {
        colour(child, phong->SpecularColor, phong->SpecularFactor);
      } else {
        ReadEffectValue(child, phong->ShininessExponent);
      }
    } else if (IsNamed(child, "reflective")) {
      if (phong) colour(child, phong->ReflectionColor, phong->ReflectionFactor);
    } else if (IsNamed(child, "reflectivity")) {
      // This factor and the one reflective sets to 1 follow document order. Reflectivity 0.5
      // followed by reflective leaves the factor at 1.
      if (phong) ReadEffectValue(child, phong->ReflectionFactor);
    } else if (IsNamed(child, "transparent")) {
      // Only a texture under transparent is used here; it is connected to the transparent colour.
      if (_xmlNode* texture = FindChildElement(child, "texture")) {
        if (ZnxFileTexture* file = ReadTexture(texture)) material->TransparentColor.ConnectSource(file);
      }
    } else if (!IsNamed(child, "index_of_refraction") && !IsNamed(child, "transparency")) {
      LogWarning((ZnxString("Material parameter not supported: ") + parameter).CStr());
    }
  }
  mParamScope.Pop();
  return material;
}

// Builds an empty material with a CGFX implementation and a binding table named root. It adds one
// entry per value child of each setparam in scope.
ZnxSurfaceMaterial* ZnxColladaReader::ReadShaderImportEffect(_xmlNode* technique) {
  _xmlNode* import = FindChildElement(technique, "import");
  if (!import || !mScene) return nullptr;
  ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(mScene, "");
  ZnxImplementation* implementation = ZnxImplementation::Create(mScene, "");
  // If either creation fails, the material, possibly null, is returned without an implementation.
  if (!material || !implementation) return material;
  material->AttachImplementation(implementation);
  material->SetPreferredImplementation(implementation);
  implementation->RenderAPI.Set(ZnxString("OpenGL"));
  implementation->RenderAPIVersion.Set(ZnxString("1.5"));
  implementation->ShaderLanguage.Set(ZnxString("CGFX"));
  implementation->ShaderLanguageVersion.Set(ZnxString("1.5"));
  ZnxBindingTable* table = implementation->AddNewTable("root", "shader");
  implementation->RootBindingName.Set(ZnxString("root"));
  if (!table) return material;
  const ZnxString url = GetAttribute(import, "url");
  // A relative URL is bound to the document folder and stored as the relative description URL. Any
  // other URL is kept as it stands as the absolute one.
  if (ZnxPathUtils::IsRelative(url.CStr())) {
    table->DescRelativeURL.Set(ZnxPathUtils::Bind(GetDocumentFolder().CStr(), url.CStr(), true));
  } else {
    table->DescAbsoluteURL.Set(url);
  }
  for (int32_t i = 0; i < mParamScope.GetSetParamCount(); ++i) {
    _xmlNode* setParam = mParamScope.GetSetParam(i);
    const ZnxString ref = GetAttribute(setParam, "ref");
    // Each value child adds its own property value and its own entry, so a setparam with two
    // children gives two entries under the same ref.
    for (_xmlNode* value : ChildElements(setParam)) {
      ReadNewParamValue(material, ref.CStr(), value);
      ZnxBindingTableEntry& entry = table->AddNewEntry();
      entry.SetSource(ref.CStr());
      entry.SetEntryType("ZnxPropertyEntry", true);
      entry.SetDestination(ref.CStr());
      entry.SetEntryType("ZnxSemanticEntry", false);
    }
  }
  return material;
}

// The texture attribute names a sampler newparam. Its sampler2D source names a surface newparam,
// whose init_from gives the image id. Without a matching sampler, the attribute itself is taken as
// the image id. For example, "s" leads to surface "surf", which gives image "img".
ZnxFileTexture* ZnxColladaReader::ReadTexture(_xmlNode* texture) {
  ZnxString imageId = GetAttribute(texture, "texture");
  if (_xmlNode* sampler = mParamScope.FindNewParam(imageId.CStr())) {
    const ZnxString surfaceId = ElementToken(FindChildElement(FindChildElement(sampler, "sampler2D"), "source"));
    _xmlNode* surface = mParamScope.FindNewParam(surfaceId.CStr());
    if (_xmlNode* init = FindChildElement(FindChildElement(surface, "surface"), "init_from")) {
      imageId = ElementToken(init);
    }
  }
  // Images are kept one per id, so textures naming the same image share this object and the last
  // settings applied win.
  auto* file = ZnxObjectCast<ZnxFileTexture>(GetLibraryObject(eLibraryImages, imageId.CStr()));
  if (!file) return nullptr;
  _xmlNode* technique = FindTechniqueByProfile(FindChildElement(texture, "extra"), "PRUV");
  // Without a PRUV technique the texture is left as read. With one, even an empty one, repeat and
  // translucent defaults are applied.
  if (!technique) return file;
  int32_t wrap[2] = {ZnxTexture::eRepeat, ZnxTexture::eRepeat};
  int32_t blend = ZnxTexture::eTranslucent;
  for (_xmlNode* child : ChildElements(technique)) {
    const ZnxString token = ElementToken(child).Upper();
    if (IsNamed(child, "wrapU") || IsNamed(child, "wrapV")) {
      // The token is upper-cased, so only false in any case clamps; every other token repeats.
      wrap[IsNamed(child, "wrapV") ? 1 : 0] = token == "FALSE" ? ZnxTexture::eClamp : ZnxTexture::eRepeat;
    } else if (IsNamed(child, "blend_mode")) {
      if (token == "NONE") {
        blend = ZnxTexture::eTranslucent;
      } else {
        // Only NONE gives translucent. ADD and any unrecognised token give additive, with a
        // warning for the unrecognised ones.
        if (token != "ADD") {
          LogWarning((ZnxString("Texture blend mode not recognized: ") + ElementToken(child)).CStr());
        }
        blend = ZnxTexture::eAdditive;
      }
    } else {
      LogWarning((ZnxString("This texture parameter not supported: ") + NameOf(child)).CStr());
    }
  }
  file->SetWrapMode(wrap[0], wrap[1]);
  file->SetBlendMode(blend);
  file->SetMaterialUse(ZnxFileTexture::eModelMaterial);
  return file;
}

// An image without init_from is an error and yields null.
ZnxFileTexture* ZnxColladaReader::ReadImage(_xmlNode* image) {
  const ZnxString id = GetAttribute(image, "id");
  _xmlNode* init = FindChildElement(image, "init_from");
  if (!init) {
    LogError((ZnxString("Image ") + id + " has no input file.").CStr());
    return nullptr;
  }
  if (!mScene) return nullptr;
  const ZnxColladaImagePath path = ResolveImagePath(ElementToken(init).CStr(), GetDocumentFolder().CStr());
  // A refused path still yields a texture: the warning says it is looked for by file name beside
  // the document.
  if (path.mRefused) {
    LogWarning((ZnxString("The image ") + Quote(id.CStr()) +
                " names a network or device path, which is not opened: it is looked for by its file "
                "name beside the document.")
                   .CStr());
  }
  ZnxFileTexture* texture = ZnxFileTexture::Create(mScene, "");
  if (!texture) return nullptr;
  SetNameAndColladaId(texture, GetAttribute(image, "name").CStr(), id.CStr());
  texture->SetFileName(path.mFileName.CStr());
  texture->SetRelativeFileName(path.mRelativeFileName.CStr());
  return texture;
}
