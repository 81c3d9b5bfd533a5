// Surface materials into "library_materials", one profile_COMMON effect each into
// "library_effects", the file textures of the materials and of the mesh's layers into the
// effects' channels, and one "image" per file texture into "library_images".

#include <string>

#include <libxml/tree.h>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/formats/collada/znx_collada_value_writer.h"
#include "sdk/formats/collada/znx_collada_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"

using namespace ZnxColladaUtils;

namespace {

// The texture channels in the order they are visited: layer texture type, material colour
// property, effect element.
struct Channel {
  int32_t mType;
  const char* mProperty;
  const char* mElement;
};
const Channel kChannels[] = {{ZnxLayerElement::eTextureAmbient, "AmbientColor", "ambient"},
                             {ZnxLayerElement::eTextureDiffuse, "DiffuseColor", "diffuse"},
                             {ZnxLayerElement::eTextureEmissive, "EmissiveColor", "emission"},
                             {ZnxLayerElement::eTextureReflection, "ReflectionColor", "reflective"},
                             {ZnxLayerElement::eTextureSpecular, "SpecularColor", "specular"},
                             {ZnxLayerElement::eTextureTransparency, "TransparentColor", "transparent"}};

ZnxVector4 Vector(const ZnxProperty& property) { return GetVector3(property); }

// Colour × factor of a material whose properties may be missing: the factor counts as 1
// without one; only a factor gives it in all three components; neither gives 0.
ZnxVector4 ColorTimesFactor(ZnxSurfaceMaterial* material, const char* color, const char* factor) {
  const ZnxProperty colorProperty = material->FindProperty(color);
  const ZnxProperty factorProperty = material->FindProperty(factor);
  const double f = factorProperty.IsValid() ? factorProperty.Get<double>() : 1.0;
  if (colorProperty.IsValid()) {
    const ZnxVector4 c = Vector(colorProperty);
    return ZnxVector4(c[0] * f, c[1] * f, c[2] * f, 1.0);
  }
  if (factorProperty.IsValid()) return ZnxVector4(f, f, f, 1.0);
  return ZnxVector4(0, 0, 0, 1.0);
}

void ColorChannel(_xmlNode* shading, ZnxSurfaceMaterial* material, const char* name, const char* color,
                  const char* factor) {
  WriteColorValue(shading, name, ColorTimesFactor(material, color, factor));
}

void OptionalColor(_xmlNode* shading, ZnxSurfaceMaterial* material, const char* name, const char* property,
                   bool opaque) {
  const ZnxProperty found = material->FindProperty(property);
  if (!found.IsValid()) return;
  const ZnxVector4 c = Vector(found);
  _xmlNode* element = WriteColorValue(shading, name, ZnxVector4(c[0], c[1], c[2], 1.0));
  if (opaque) WriteAttribute(element, "opaque", "RGB_ZERO");
}

void OptionalFloat(_xmlNode* shading, ZnxSurfaceMaterial* material, const char* name, const char* property) {
  const ZnxProperty found = material->FindProperty(property);
  if (found.IsValid()) WriteFloatValue(shading, name, found.Get<double>());
}

_xmlNode* Child(_xmlNode* parent, const char* name) {
  for (_xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && IsNamed(child, name)) return child;
  }
  return nullptr;
}

// The schema's order of the shading element's channels; a channel made for a texture goes
// into its place.
const char* const kChannelOrder[] = {"emission",   "ambient",     "diffuse",      "specular",   "shininess",
                                     "reflective", "reflectivity", "transparent", "transparency", "index_of_refraction"};

_xmlNode* FindOrCreateChannel(_xmlNode* shading, const char* name) {
  if (_xmlNode* found = Child(shading, name)) return found;
  int rank = 0;
  while (rank < 10 && std::string(kChannelOrder[rank]) != name) ++rank;
  _xmlNode* channel = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>(name));
  for (int later = rank + 1; later < 10; ++later) {
    if (_xmlNode* next = Child(shading, kChannelOrder[later])) return xmlAddPrevSibling(next, channel);
  }
  return xmlAddChild(shading, channel);
}

// The material's CgFX shading implementation: the preferred one, else the first.
ZnxImplementation* CgfxImplementation(ZnxSurfaceMaterial* material) {
  if (!material) return nullptr;
  auto* implementation = ZnxObjectCast<ZnxImplementation>(material->GetPreferredImplementation());
  if (!implementation && material->CountImplementations() > 0) {
    implementation = ZnxObjectCast<ZnxImplementation>(material->ImplementationAt(0));
  }
  if (!implementation || implementation->ShaderLanguage.Get<ZnxString>() != "CGFX") return nullptr;
  return implementation;
}

}  // namespace

void ZnxColladaWriter::WriteParameterValue(const ZnxProperty& property, _xmlNode* setParam) {
  for (int32_t s = 0; s < property.CountSources(); ++s) {
    if (auto* texture = ZnxObjectCast<ZnxFileTexture>(property.GetSource(s))) {
      _xmlNode* surface = WriteElement(setParam, "surface");
      WriteAttribute(surface, "type", "2D");
      WriteElement(surface, "init_from", WriteImage(texture).CStr());
      return;
    }
  }
  std::string text;
  switch (property.GetPropertyDataType().GetType()) {
    case 10:
      AppendInt(text, property.Get<int32_t>());
      WriteElement(setParam, "int", text.c_str());
      break;
    case 11:
      AppendFixed(text, property.Get<float>());
      WriteElement(setParam, "float", text.c_str());
      break;
    case 14: {
      const ZnxVector4 v = GetVector3(property);
      for (int c = 0; c < 3; ++c) {
        if (c) text += ' ';
        AppendFixed(text, v[c]);
      }
      WriteElement(setParam, "float3", text.c_str());
      break;
    }
    case 16:
      WriteElement(setParam, "float4x4", MatrixToText(property.GetMatrix()).CStr());
      break;
    case 18:
      WriteElement(setParam, "string", XmlName(property.Get<ZnxString>().CStr()).CStr());
      break;
    default:
      break;
  }
}

_xmlNode* ZnxColladaWriter::WriteMaterial(ZnxSurfaceMaterial* material) {
  const ZnxString name = XmlName(material->GetName());
  auto found = mMaterials.find(name.CStr());
  if (found != mMaterials.end()) return found->second;
  _xmlNode* element = WriteElement(Library(eMaterials), "material");
  WriteAttribute(element, "id", UniqueId(name).CStr());
  WriteAttribute(element, "name", name.CStr());
  const ZnxString effectId = UniqueId(name + "-fx");
  _xmlNode* instance = WriteElement(element, "instance_effect");
  WriteAttribute(instance, "url", MakeUrl(effectId.CStr()).CStr());
  mMaterials[name.CStr()] = element;
  ZnxImplementation* implementation = CgfxImplementation(material);
  ZnxBindingTable* table = implementation ? implementation->GetRootTable() : nullptr;
  for (uint64_t e = 0; table && e < table->GetEntryCount(); ++e) {
    const ZnxBindingTableEntry& entry = table->GetEntry(e);
    const ZnxProperty property = material->FindProperty(entry.GetSource());
    if (!property.IsValid()) continue;
    _xmlNode* setParam = WriteElement(instance, "setparam");
    WriteAttribute(setParam, "ref", XmlName(entry.GetDestination()).CStr());
    WriteParameterValue(property, setParam);
  }
  WriteEffect(material, name, effectId);
  // The material's own textures, which a layer-form writer would have moved into the layers.
  for (int32_t c = 0; c < int32_t(std::size(kChannels)); ++c) {
    const ZnxProperty property = material->FindProperty(kChannels[c].mProperty);
    for (int32_t s = 0; property.IsValid() && s < property.CountSources(); ++s) {
      auto* texture = ZnxObjectCast<ZnxFileTexture>(property.GetSource(s));
      if (!texture) continue;
      WriteTextureIntoEffect(element, texture, WriteImage(texture), 0, c);
    }
  }
  return element;
}

// The material a texture whose "UseMaterial" is off stands for: written, but not added to the
// scene.
_xmlNode* ZnxColladaWriter::WriteTextureMaterial(const ZnxString& name) {
  auto found = mMaterials.find(name.CStr());
  if (found != mMaterials.end()) return found->second;
  _xmlNode* element = WriteElement(Library(eMaterials), "material");
  WriteAttribute(element, "id", UniqueId(name).CStr());
  WriteAttribute(element, "name", name.CStr());
  const ZnxString effectId = UniqueId(name + "-fx");
  WriteAttribute(WriteElement(element, "instance_effect"), "url", MakeUrl(effectId.CStr()).CStr());
  mMaterials[name.CStr()] = element;
  WriteEffect(nullptr, name, effectId);
  return element;
}

void ZnxColladaWriter::WriteEffect(ZnxSurfaceMaterial* material, const ZnxString& name, const ZnxString& effectId) {
  _xmlNode* effect = WriteElement(Library(eEffects), "effect");
  WriteAttribute(effect, "id", effectId.CStr());
  WriteAttribute(effect, "name", name.CStr());
  _xmlNode* technique = WriteElement(WriteElement(effect, "profile_COMMON"), "technique");
  WriteAttribute(technique, "sid", "standard");
  if (!material) {
    // A new material of the SDK is a Lambert of its default values.
    _xmlNode* lambert = WriteElement(technique, "lambert");
    WriteColorValue(lambert, "diffuse", ZnxVector4(0.8, 0.8, 0.8, 1.0));
    return;
  }
  if (auto* phong = ZnxObjectCast<ZnxSurfacePhong>(material)) {
    _xmlNode* shading = WriteElement(technique, "phong");
    ColorChannel(shading, phong, "emission", "EmissiveColor", "EmissiveFactor");
    ColorChannel(shading, phong, "ambient", "AmbientColor", "AmbientFactor");
    ColorChannel(shading, phong, "diffuse", "DiffuseColor", "DiffuseFactor");
    ColorChannel(shading, phong, "specular", "SpecularColor", "SpecularFactor");
    WriteFloatValue(shading, "shininess", phong->ShininessExponent.Get<double>());
    OptionalColor(shading, phong, "reflective", "ReflectionColor", false);
    WriteFloatValue(shading, "reflectivity", phong->ReflectionFactor.Get<double>());
    OptionalColor(shading, phong, "transparent", "TransparentColor", true);
    WriteFloatValue(shading, "transparency", phong->TransparencyFactor.Get<double>());
    return;
  }
  if (auto* lambert = ZnxObjectCast<ZnxSurfaceLambert>(material)) {
    _xmlNode* shading = WriteElement(technique, "lambert");
    ColorChannel(shading, lambert, "emission", "EmissiveColor", "EmissiveFactor");
    ColorChannel(shading, lambert, "ambient", "AmbientColor", "AmbientFactor");
    ColorChannel(shading, lambert, "diffuse", "DiffuseColor", "DiffuseFactor");
    OptionalColor(shading, lambert, "transparent", "TransparentColor", true);
    WriteFloatValue(shading, "transparency", lambert->TransparencyFactor.Get<double>());
    return;
  }
  const ZnxString model = material->ShadingModel.Get<ZnxString>();
  if (model == "constant") {
    _xmlNode* shading = WriteElement(technique, "constant");
    ColorChannel(shading, material, "emission", "EmissiveColor", "EmissiveFactor");
    OptionalFloat(shading, material, "reflectivity", "ReflectionFactor");
    OptionalColor(shading, material, "transparent", "TransparentColor", false);
    OptionalFloat(shading, material, "transparency", "TransparencyFactor");
    return;
  }
  if (model != "blinn") {
    if (ZnxImplementation* implementation = CgfxImplementation(material)) {
      WriteElement(technique, "constant");
      _xmlNode* extra = WriteElement(effect, "extra");
      WriteAttribute(extra, "type", "import");
      _xmlNode* fxTechnique = WriteElement(extra, "technique");
      WriteAttribute(fxTechnique, "profile", "NVIDIA_FXCOMPOSER");
      ZnxBindingTable* table = implementation->GetRootTable();
      ZnxString url = table ? table->DescAbsoluteURL.Get<ZnxString>() : ZnxString();
      if (url.IsEmpty() && table) url = table->DescRelativeURL.Get<ZnxString>();
      _xmlNode* import = WriteElement(fxTechnique, "import");
      WriteAttribute(import, "url", XmlName(url.CStr()).CStr());
      WriteAttribute(import, "compiler_options", "");
      const std::string text(url.CStr());
      const size_t dot = text.rfind('.');
      WriteAttribute(import, "profile", XmlName(dot == std::string::npos ? "" : text.substr(dot + 1).c_str()).CStr());
      return;
    }
  }
  _xmlNode* shading = WriteElement(technique, model == "blinn" ? "blinn" : "phong");
  ColorChannel(shading, material, "emission", "EmissiveColor", "EmissiveFactor");
  ColorChannel(shading, material, "ambient", "AmbientColor", "AmbientFactor");
  ColorChannel(shading, material, "diffuse", "DiffuseColor", "DiffuseFactor");
  ColorChannel(shading, material, "specular", "SpecularColor", "SpecularFactor");
  OptionalFloat(shading, material, "shininess", "ShininessExponent");
  OptionalColor(shading, material, "reflective", "ReflectionColor", false);
  OptionalFloat(shading, material, "reflectivity", "ReflectionFactor");
  OptionalColor(shading, material, "transparent", "TransparentColor", false);
  OptionalFloat(shading, material, "transparency", "TransparencyFactor");
}

bool ZnxColladaWriter::WriteLayerTextures(ZnxMesh* mesh, ZnxNode* node) {
  const ZnxString nodeName = XmlName(node->GetName());
  for (int32_t l = 0; l < mesh->GetLayerCount(); ++l) {
    ZnxLayer* layer = mesh->GetLayer(l);
    for (int32_t c = 0; c < int32_t(std::size(kChannels)); ++c) {
      ZnxLayerElementTexture* textures = layer->GetTextures(kChannels[c].mType);
      if (!textures) continue;
      ZnxLayerElementMaterial* materials = nullptr;
      for (int32_t k = l; k >= 0 && !materials; --k) materials = mesh->GetLayer(k)->GetMaterials();
      const int32_t count = textures->GetDirectArray().GetCount();
      for (int32_t i = 0; i < count; ++i) {
        auto* texture = ZnxObjectCast<ZnxFileTexture>(textures->GetDirectArray().GetAt(i));
        if (!texture) {
          LogWarning(ZnxString("Could not find texture ") + FormatInt(i) + " of layer " + FormatInt(l) +
                     " in mesh for node " + nodeName + ".");
          continue;
        }
        const ZnxString imageId = WriteImage(texture);
        std::vector<_xmlNode*> targets;
        if (texture->GetMaterialUse() == ZnxFileTexture::eDefaultMaterial || !materials) {
          targets.push_back(WriteTextureMaterial(XmlName(texture->GetName()) + "-" + kChannels[c].mElement + "-Material"));
        } else if (node->GetMaterialCount() == 0) {
          LogError(ZnxString("Could not find a material to export the texture ") + FormatInt(i) + " of layer " +
                   FormatInt(l) + " in mesh " + nodeName + ".");
          return false;
        } else if (materials->GetMappingMode() == ZnxLayerElement::eByPolygon) {
          ZnxLayerElementArrayTemplate<int32_t>& indices = materials->GetIndexArray();
          std::vector<bool> chosen(size_t(node->GetMaterialCount()), false);
          for (int32_t p = 0; p < mesh->GetPolygonCount() && p < indices.GetCount(); ++p) {
            const int32_t m = indices.GetAt(p);
            if (m >= 0 && m < node->GetMaterialCount()) chosen[size_t(m)] = true;
          }
          for (size_t m = 0; m < chosen.size(); ++m) {
            if (chosen[m]) targets.push_back(WriteMaterial(node->GetMaterial(int32_t(m))));
          }
        } else {
          ZnxLayerElementArrayTemplate<int32_t>& indices = materials->GetIndexArray();
          const int32_t m = indices.GetCount() > 0 ? indices.GetAt(0) : 0;
          targets.push_back(WriteMaterial(node->GetMaterial(m >= 0 && m < node->GetMaterialCount() ? m : 0)));
        }
        for (_xmlNode* target : targets) {
          if (!WriteTextureIntoEffect(target, texture, imageId, l, c)) return false;
        }
      }
    }
  }
  return true;
}

bool ZnxColladaWriter::WriteTextureIntoEffect(_xmlNode* material, ZnxFileTexture* texture, const ZnxString& imageId,
                                              int32_t layer, int32_t channel) {
  const ZnxString what = ZnxString(" Could not export texture ") + imageId + ".";
  _xmlNode* instance = Child(material, "instance_effect");
  if (!instance) {
    LogError(ZnxString("could not find instance effect in material node ") + GetAttribute(material, "name") + "." + what);
    return false;
  }
  const ZnxString url = GetAttribute(instance, "url");
  const ZnxString effectId = GetUrlId(instance);
  _xmlNode* effect = FindChildElementByAttribute(Library(eEffects), "id", effectId.CStr());
  if (!effect) {
    LogError(ZnxString("could not find library effect ") + url + "." + what);
    return false;
  }
  _xmlNode* technique = Child(Child(effect, "profile_COMMON"), "technique");
  _xmlNode* shading = Child(technique, "phong");
  if (!shading) shading = Child(technique, "lambert");
  if (!shading) shading = Child(technique, "blinn");
  if (!shading) {
    LogWarning(ZnxString("Could not find phong node in library effect ") + url + "." + what);
    return true;
  }
  const char* name = channel >= 0 && channel < int32_t(std::size(kChannels)) ? kChannels[channel].mElement : "INVALID";
  // A lambert has no specular channel: the texture is left out there.
  if (IsNamed(shading, "lambert") && std::string(name) == "specular") return true;
  _xmlNode* element = FindOrCreateChannel(shading, name);
  for (_xmlNode* child = element->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && IsNamed(child, "texture") && GetAttribute(child, "texture") == imageId) {
      return true;
    }
  }
  if (_xmlNode* color = Child(element, "color")) {
    xmlUnlinkNode(color);
    xmlFreeNode(color);
  }
  // A channel holds one colour or one texture.
  if (Child(element, "texture")) return true;
  _xmlNode* textureElement = WriteElement(element, "texture");
  WriteAttribute(textureElement, "texture", imageId.CStr());
  WriteAttribute(textureElement, "texcoord", (ZnxString("CHANNEL") + FormatInt(layer)).CStr());
  _xmlNode* technique2 = WriteElement(WriteElement(textureElement, "extra"), "technique");
  WriteAttribute(technique2, "profile", "PRUV");
  _xmlNode* wrapU = WriteElement(technique2, "wrapU", texture->GetWrapModeU() == 1 ? "FALSE" : "TRUE");
  WriteAttribute(wrapU, "sid", (ZnxString("wrapU") + FormatInt(layer)).CStr());
  _xmlNode* wrapV = WriteElement(technique2, "wrapV", texture->GetWrapModeV() == 1 ? "FALSE" : "TRUE");
  WriteAttribute(wrapV, "sid", (ZnxString("wrapV") + FormatInt(layer)).CStr());
  WriteElement(technique2, "blend_mode", texture->GetBlendMode() == 0 ? "NONE" : "ADD");
  return true;
}

ZnxString ZnxColladaWriter::WriteImage(ZnxFileTexture* texture) {
  const ZnxString name = XmlName(texture->GetName());
  auto found = mImages.find(name.CStr());
  if (found != mImages.end()) return GetAttribute(found->second, "id");
  const ZnxString id = UniqueId(name + "-image");
  _xmlNode* image = WriteElement(Library(eImages), "image");
  WriteAttribute(image, "id", id.CStr());
  WriteAttribute(image, "name", name.CStr());
  WriteElement(image, "init_from", FileUri(texture->GetFileName()).CStr());
  mImages[name.CStr()] = image;
  return id;
}
