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
struct TextureChannel {
  // Layer texture type searched by WriteLayerTextures.
  int32_t mType;
  // Material property whose file-texture sources WriteMaterial exports.
  const char* mProperty;
  // Shading channel element the texture goes into.
  const char* mElement;
};
// A row's index is the channel number passed to WriteTextureIntoEffect, so reordering rows changes
// which element a number names.
const TextureChannel kTextureChannels[] = {{ZnxLayerElement::eTextureAmbient, "AmbientColor", "ambient"},
                             {ZnxLayerElement::eTextureDiffuse, "DiffuseColor", "diffuse"},
                             {ZnxLayerElement::eTextureEmissive, "EmissiveColor", "emission"},
                             {ZnxLayerElement::eTextureReflection, "ReflectionColor", "reflective"},
                             {ZnxLayerElement::eTextureSpecular, "SpecularColor", "specular"},
                             {ZnxLayerElement::eTextureTransparency, "TransparentColor", "transparent"}};

// Three components are read; callers set the fourth to 1 themselves.
ZnxVector4 ColorOf(const ZnxProperty& property) { return GetVector3(property); }

// Colour × factor of a material whose properties may be missing: the factor counts as 1
// without one; only a factor gives it in all three components; neither gives 0.
ZnxVector4 ColorTimesFactor(ZnxSurfaceMaterial* material, const char* color, const char* factor) {
  const ZnxProperty colorProperty = material->FindProperty(color);
  const ZnxProperty factorProperty = material->FindProperty(factor);
  // A factor of 0.4 with colour (0.5, 1, 0) gives (0.2, 0.4, 0, 1); the factor alone gives (0.4,
  // 0.4, 0.4, 1).
  const double f = factorProperty.IsValid() ? factorProperty.Get<double>() : 1.0;
  if (colorProperty.IsValid()) {
    const ZnxVector4 c = ColorOf(colorProperty);
    return ZnxVector4(c[0] * f, c[1] * f, c[2] * f, 1.0);
  }
  if (factorProperty.IsValid()) return ZnxVector4(f, f, f, 1.0);
  return ZnxVector4(0, 0, 0, 1.0);
}

// One channel of a shading element: colour × factor, a colour, or a number.
struct ShadingChannel {
  // How WriteShading reads the channel's properties.
  enum Kind { eColorTimesFactor, eColor, eNumber };
  Kind mKind;
  // Effect element written; null ends a table.
  const char* mElement;
  const char* mProperty;
  // Factor property, used only by colour × factor channels.
  const char* mFactor;
};
// Each table ends with a row whose element is null, and WriteShading stops there. Rows follow
// kChannelOrder, so writing them in turn keeps the schema order.
const ShadingChannel kPhongChannels[] = {
    {ShadingChannel::eColorTimesFactor, "emission", "EmissiveColor", "EmissiveFactor"},
    {ShadingChannel::eColorTimesFactor, "ambient", "AmbientColor", "AmbientFactor"},
    {ShadingChannel::eColorTimesFactor, "diffuse", "DiffuseColor", "DiffuseFactor"},
    {ShadingChannel::eColorTimesFactor, "specular", "SpecularColor", "SpecularFactor"},
    {ShadingChannel::eNumber, "shininess", "ShininessExponent", nullptr},
    {ShadingChannel::eColor, "reflective", "ReflectionColor", nullptr},
    {ShadingChannel::eNumber, "reflectivity", "ReflectionFactor", nullptr},
    {ShadingChannel::eColor, "transparent", "TransparentColor", nullptr},
    {ShadingChannel::eNumber, "transparency", "TransparencyFactor", nullptr},
    {ShadingChannel::eNumber, nullptr, nullptr, nullptr}};
const ShadingChannel kLambertChannels[] = {
    {ShadingChannel::eColorTimesFactor, "emission", "EmissiveColor", "EmissiveFactor"},
    {ShadingChannel::eColorTimesFactor, "ambient", "AmbientColor", "AmbientFactor"},
    {ShadingChannel::eColorTimesFactor, "diffuse", "DiffuseColor", "DiffuseFactor"},
    {ShadingChannel::eColor, "transparent", "TransparentColor", nullptr},
    {ShadingChannel::eNumber, "transparency", "TransparencyFactor", nullptr},
    {ShadingChannel::eNumber, nullptr, nullptr, nullptr}};
const ShadingChannel kConstantChannels[] = {
    {ShadingChannel::eColorTimesFactor, "emission", "EmissiveColor", "EmissiveFactor"},
    {ShadingChannel::eNumber, "reflectivity", "ReflectionFactor", nullptr},
    {ShadingChannel::eColor, "transparent", "TransparentColor", nullptr},
    {ShadingChannel::eNumber, "transparency", "TransparencyFactor", nullptr},
    {ShadingChannel::eNumber, nullptr, nullptr, nullptr}};

// The channels in order; a missing colour or number is left out. The transparent colour of a
// Phong or Lambert says that it is read as RGB_ZERO.
void WriteShading(_xmlNode* shading, ZnxSurfaceMaterial* material, const ShadingChannel* channels, bool opaque) {
  // Colour × factor channels are always written, since ColorTimesFactor has a value even when both
  // properties are missing.
  for (const ShadingChannel* channel = channels; channel->mElement; ++channel) {
    if (channel->mKind == ShadingChannel::eColorTimesFactor) {
      WriteColorValue(shading, channel->mElement, ColorTimesFactor(material, channel->mProperty, channel->mFactor));
      continue;
    }
    const ZnxProperty found = material->FindProperty(channel->mProperty);
    if (!found.IsValid()) continue;
    if (channel->mKind == ShadingChannel::eNumber) {
      WriteFloatValue(shading, channel->mElement, found.Get<double>());
      continue;
    }
    const ZnxVector4 c = ColorOf(found);
    _xmlNode* element = WriteColorValue(shading, channel->mElement, ZnxVector4(c[0], c[1], c[2], 1.0));
    // Only Phong and Lambert pass opaque; constant, Blinn and the Phong fallback do not.
    if (opaque && std::string(channel->mElement) == "transparent") WriteAttribute(element, "opaque", "RGB_ZERO");
  }
}

// The first element child of that name. A null parent gives null, so calls can be chained.
_xmlNode* ChildNamed(_xmlNode* parent, const char* name) {
  for (_xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && IsNamed(child, name)) return child;
  }
  return nullptr;
}

// The schema's order of the shading element's channels; a channel made for a texture goes
// into its place.
const char* const kChannelOrder[] = {"emission",   "ambient",     "diffuse",      "specular",   "shininess",
                                     "reflective", "reflectivity", "transparent", "transparency", "index_of_refraction"};

// An existing channel is returned as it is. A new one goes before the first later-ranked channel
// present: adding diffuse to emission and specular puts it before specular. A name outside the
// order is appended at the end.
_xmlNode* FindOrCreateChannel(_xmlNode* shading, const char* name) {
  if (_xmlNode* found = ChildNamed(shading, name)) return found;
  int rank = 0;
  while (rank < 10 && std::string(kChannelOrder[rank]) != name) ++rank;
  _xmlNode* channel = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>(name));
  for (int later = rank + 1; later < 10; ++later) {
    if (_xmlNode* next = ChildNamed(shading, kChannelOrder[later])) return xmlAddPrevSibling(next, channel);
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
  // Any language other than "CGFX", or no implementation, gives null.
  if (!implementation || implementation->ShaderLanguage.Get<ZnxString>() != "CGFX") return nullptr;
  return implementation;
}

}  // namespace

// A file-texture source wins and writes a surface whose init_from is the image id. Otherwise the
// property's data type code chooses a typed element, and a code not handled here writes nothing
// into the setparam.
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

// Materials are cached by XML name, so a second call adds no second material or effect.
// WriteTextureMaterial shares the cache.
_xmlNode* ZnxColladaWriter::WriteMaterial(ZnxSurfaceMaterial* material) {
  const ZnxString name = XmlName(material->GetName());
  auto found = mMaterials.find(name.CStr());
  if (found != mMaterials.end()) return found->second;
  ZnxString effectId;
  _xmlNode* element = NewMaterialElement(name, effectId);
  _xmlNode* instance = FindChildElement(element, "instance_effect");
  ZnxImplementation* implementation = CgfxImplementation(material);
  ZnxBindingTable* table = implementation ? implementation->GetRootTable() : nullptr;
  // Each binding-table entry whose source property exists gives a setparam named after the entry's
  // destination.
  for (uint64_t e = 0; table && e < table->GetEntryCount(); ++e) {
    const ZnxBindingTableEntry& entry = table->GetEntry(e);
    const ZnxProperty property = material->FindProperty(entry.GetSource());
    if (!property.IsValid()) continue;
    _xmlNode* setParam = WriteElement(instance, "setparam");
    WriteAttribute(setParam, "ref", XmlName(entry.GetDestination()).CStr());
    WriteParameterValue(property, setParam);
  }
  // The effect must exist before WriteTextureIntoEffect looks it up in the effects library.
  WriteEffect(material, name, effectId);
  // The material's own textures, which a layer-form writer would have moved into the layers.
  for (int32_t c = 0; c < int32_t(std::size(kTextureChannels)); ++c) {
    const ZnxProperty property = material->FindProperty(kTextureChannels[c].mProperty);
    for (int32_t s = 0; property.IsValid() && s < property.CountSources(); ++s) {
      auto* texture = ZnxObjectCast<ZnxFileTexture>(property.GetSource(s));
      if (!texture) continue;
      WriteTextureIntoEffect(element, texture, WriteImage(texture), 0, c);
    }
  }
  return element;
}

// Ids go through UniqueId. The effect id is returned through effectId, and the element is cached
// before its effect is written.
_xmlNode* ZnxColladaWriter::NewMaterialElement(const ZnxString& name, ZnxString& effectId) {
  _xmlNode* element = WriteElement(Library(eMaterials), "material");
  WriteAttribute(element, "id", UniqueId(name).CStr());
  WriteAttribute(element, "name", name.CStr());
  effectId = UniqueId(name + "-fx");
  WriteAttribute(WriteElement(element, "instance_effect"), "url", MakeUrl(effectId.CStr()).CStr());
  mMaterials[name.CStr()] = element;
  return element;
}

// The material a texture whose "UseMaterial" is off stands for: written, but not added to the
// scene.
_xmlNode* ZnxColladaWriter::WriteTextureMaterial(const ZnxString& name) {
  // A name already cached, from here or from WriteMaterial, returns that element unchanged.
  auto found = mMaterials.find(name.CStr());
  if (found != mMaterials.end()) return found->second;
  ZnxString effectId;
  _xmlNode* element = NewMaterialElement(name, effectId);
  WriteEffect(nullptr, name, effectId);
  return element;
}

void ZnxColladaWriter::WriteEffect(ZnxSurfaceMaterial* material, const ZnxString& name, const ZnxString& effectId) {
  _xmlNode* effect = WriteElement(Library(eEffects), "effect");
  WriteAttribute(effect, "id", effectId.CStr());
  WriteAttribute(effect, "name", name.CStr());
  _xmlNode* technique = WriteElement(WriteElement(effect, "profile_COMMON"), "technique");
  WriteAttribute(technique, "sid", "standard");
  // A null material, as from WriteTextureMaterial, gets this fixed Lambert.
  if (!material) {
    // A new material of the SDK is a Lambert of its default values.
    _xmlNode* lambert = WriteElement(technique, "lambert");
    WriteColorValue(lambert, "diffuse", ZnxVector4(0.8, 0.8, 0.8, 1.0));
    return;
  }
  // A Phong or Lambert always has its properties; another material may lack any of them.
  if (ZnxObjectCast<ZnxSurfacePhong>(material)) {
    WriteShading(WriteElement(technique, "phong"), material, kPhongChannels, true);
    return;
  }
  if (ZnxObjectCast<ZnxSurfaceLambert>(material)) {
    WriteShading(WriteElement(technique, "lambert"), material, kLambertChannels, true);
    return;
  }
  // Other materials are chosen by their ShadingModel string.
  const ZnxString model = material->ShadingModel.Get<ZnxString>();
  if (model == "constant") {
    WriteShading(WriteElement(technique, "constant"), material, kConstantChannels, false);
    return;
  }
  if (model != "blinn") {
    // A non-Blinn material with a CgFX implementation gets an empty constant technique. The shader
    // file is referred to through an import extra.
    if (ZnxImplementation* implementation = CgfxImplementation(material)) {
      WriteElement(technique, "constant");
      _xmlNode* extra = WriteElement(effect, "extra");
      WriteAttribute(extra, "type", "import");
      _xmlNode* fxTechnique = WriteElement(extra, "technique");
      WriteAttribute(fxTechnique, "profile", "NVIDIA_FXCOMPOSER");
      ZnxBindingTable* table = implementation->GetRootTable();
      ZnxString url = table ? table->DescAbsoluteURL.Get<ZnxString>() : ZnxString();
      // The absolute URL is preferred; the relative one is used when it is empty.
      if (url.IsEmpty() && table) url = table->DescRelativeURL.Get<ZnxString>();
      _xmlNode* import = WriteElement(fxTechnique, "import");
      WriteAttribute(import, "url", XmlName(url.CStr()).CStr());
      WriteAttribute(import, "compiler_options", "");
      const std::string text(url.CStr());
      const size_t dot = text.rfind('.');
      // The profile is the extension after the last dot: "fx/skin.cgfx" gives "cgfx", and no dot
      // gives an empty profile.
      WriteAttribute(import, "profile", XmlName(dot == std::string::npos ? "" : text.substr(dot + 1).c_str()).CStr());
      return;
    }
  }
  // Blinn writes blinn; any other model without CgFX falls back to phong, without RGB_ZERO.
  WriteShading(WriteElement(technique, model == "blinn" ? "blinn" : "phong"), material, kPhongChannels, false);
}

bool ZnxColladaWriter::WriteLayerTextures(ZnxMesh* mesh, ZnxNode* node) {
  // Called only from WriteMeshContent with a non-null node.
  const ZnxString nodeName = XmlName(node->GetName());
  for (int32_t l = 0; l < mesh->GetLayerCount(); ++l) {
    ZnxLayer* layer = mesh->GetLayer(l);
    for (int32_t c = 0; c < int32_t(std::size(kTextureChannels)); ++c) {
      ZnxLayerElementTexture* textures = layer->GetTextures(kTextureChannels[c].mType);
      if (!textures) continue;
      ZnxLayerElementMaterial* materials = nullptr;
      // The material element is searched from this layer down to layer 0.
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
        // Default material use, or no material element, puts the texture in its own material,
        // named texture-channel-Material. For diffuse this matches the primitive WriteMeshContent
        // wrote.
        if (texture->GetMaterialUse() == ZnxFileTexture::eDefaultMaterial || !materials) {
          targets.push_back(WriteTextureMaterial(XmlName(texture->GetName()) + "-" + kTextureChannels[c].mElement + "-Material"));
        } else if (node->GetMaterialCount() == 0) {
          // This error stops every remaining texture of the mesh.
          LogError(ZnxString("Could not find a material to export the texture ") + FormatInt(i) + " of layer " +
                   FormatInt(l) + " in mesh " + nodeName + ".");
          return false;
        } else if (materials->GetMappingMode() == ZnxLayerElement::eByPolygon) {
          // Per polygon, every material some polygon uses gets the texture: indices {0, 2, 2} pick
          // materials 0 and 2, and out-of-range indices are ignored.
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
          // Any other mapping uses the material of the first index; an empty array or an
          // out-of-range index gives material 0.
          const int32_t m = indices.GetCount() > 0 ? indices.GetAt(0) : 0;
          targets.push_back(WriteMaterial(node->GetMaterial(m >= 0 && m < node->GetMaterialCount() ? m : 0)));
        }
        for (_xmlNode* target : targets) {
          // The first failure stops the whole export of the mesh's textures.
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
  // The effect is found through the id in the material's instance_effect URL.
  _xmlNode* instance = ChildNamed(material, "instance_effect");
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
  _xmlNode* technique = ChildNamed(ChildNamed(effect, "profile_COMMON"), "technique");
  _xmlNode* shading = ChildNamed(technique, "phong");
  if (!shading) shading = ChildNamed(technique, "lambert");
  if (!shading) shading = ChildNamed(technique, "blinn");
  // A constant technique, or an effect with no shading, skips the texture with a warning but does
  // not fail.
  if (!shading) {
    LogWarning(ZnxString("Could not find phong node in library effect ") + url + "." + what);
    return true;
  }
  // An out-of-range channel is named "INVALID", which FindOrCreateChannel appends last.
  const char* name = channel >= 0 && channel < int32_t(std::size(kTextureChannels)) ? kTextureChannels[channel].mElement : "INVALID";
  // A lambert has no specular channel: the texture is left out there.
  if (IsNamed(shading, "lambert") && std::string(name) == "specular") return true;
  _xmlNode* element = FindOrCreateChannel(shading, name);
  // The same image already in this channel leaves it as it is.
  for (_xmlNode* child = element->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && IsNamed(child, "texture") && GetAttribute(child, "texture") == imageId) {
      return true;
    }
  }
  // A texture replaces the channel's colour.
  if (_xmlNode* color = ChildNamed(element, "color")) {
    xmlUnlinkNode(color);
    xmlFreeNode(color);
  }
  // A channel holds one colour or one texture.
  if (ChildNamed(element, "texture")) return true;
  _xmlNode* textureElement = WriteElement(element, "texture");
  WriteAttribute(textureElement, "texture", imageId.CStr());
  WriteAttribute(textureElement, "texcoord", (ZnxString("CHANNEL") + FormatInt(layer)).CStr());
  _xmlNode* technique2 = WriteElement(WriteElement(textureElement, "extra"), "technique");
  WriteAttribute(technique2, "profile", "PRUV");
  // Wrap mode 1 writes FALSE and any other mode writes TRUE. The sid carries the layer number.
  _xmlNode* wrapU = WriteElement(technique2, "wrapU", texture->GetWrapModeU() == 1 ? "FALSE" : "TRUE");
  WriteAttribute(wrapU, "sid", (ZnxString("wrapU") + FormatInt(layer)).CStr());
  _xmlNode* wrapV = WriteElement(technique2, "wrapV", texture->GetWrapModeV() == 1 ? "FALSE" : "TRUE");
  WriteAttribute(wrapV, "sid", (ZnxString("wrapV") + FormatInt(layer)).CStr());
  WriteElement(technique2, "blend_mode", texture->GetBlendMode() == 0 ? "NONE" : "ADD");
  return true;
}

// Images are cached by XML name, so every texture of one name shares one image and id.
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
