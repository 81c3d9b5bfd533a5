/*
 * Moves textures between two forms. In the layer form, texture elements on geometry layers index
 * textures per polygon or once for all polygons. In the connection form, textures are connected to
 * the channel properties of surface materials. ConnectTexturesToMaterials checks each geometry
 * node's layer elements and builds one record per distinct material-and-textures combination. It
 * clones a material per new record, connects the textures to the clone, remaps material indices
 * and removes the texture elements. AssignTexturesToLayerElements reverses this: it flattens each
 * material's channel textures into texture elements on layers with matching UV sets, then
 * disconnects them. Tables kept per converter reuse clones per record and layered textures per
 * source hash.
 */
#include "sdk/utils/znx_material_converter.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

// Channel c is paired with texture element type kFirstTextureType + c throughout this file, so
// this order must match the order of the texture element types.
const char* const ZnxMaterialConverter::ChannelNames[kChannelCount] = {
    "DiffuseColor",     "DiffuseFactor",      "EmissiveColor",   "EmissiveFactor",    "AmbientColor",
    "AmbientFactor",    "SpecularColor",      "SpecularFactor",  "ShininessExponent", "NormalMap",
    "Bump",             "TransparentColor",   "TransparencyFactor", "ReflectionColor", "ReflectionFactor",
    "DisplacementColor", "VectorDisplacementColor"};

namespace {

constexpr int32_t kMaterialConverterFirstType = ZnxLayerElement::kFirstTextureType;

// Byte hash used on record fields and on arrays of texture addresses. Each byte is sign-extended,
// added in, multiplied and folded with a right shift, then a final mixing pass runs. Since
// addresses are hashed, equal hashes only hold within one process.
uint32_t MaterialConverterHashBytes(const unsigned char* bytes, size_t count) {
  uint32_t h = 0;
  for (size_t i = 0; i < count; ++i) {
    h = (h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(bytes[i])))) * 1025u;
    h ^= h >> 16;
  }
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  return h;
}

struct MaterialConverterRecordHash {
  // Lets records key unordered maps; equality comes from MaterialRecord::operator==.
  size_t operator()(const ZnxMaterialConverter::MaterialRecord& record) const { return record.Hash(); }
};

ZnxString MaterialConverterUVSetOf(ZnxTexture* texture) {
  // Without a texture the UV set name is empty, which then matches only a UV element with an empty
  // name.
  return texture ? texture->UVSet.Get<ZnxString>() : ZnxString();
}

// The material element of a layer with its index array, when mapped and referenced the way
// the converter handles.
ZnxLayerElementMaterial* MaterialConverterMaterials(ZnxLayer* layer) { return layer ? layer->GetMaterials() : nullptr; }

// The element is detached from the layer before it is cleared and destroyed, so the layer keeps no
// pointer to a destroyed element.
void MaterialConverterEmptyTextureSlot(ZnxLayer* layer, int32_t type) {
  ZnxLayerElementTexture* element = layer->GetTextures(type);
  if (!element) return;
  layer->SetLayerElementOfType(nullptr, type, false);
  element->Clear();
  element->Destroy();
}

}  // namespace

// ---- records ----------------------------------------------------------------------------------

bool ZnxMaterialConverter::MaterialRecord::operator==(const MaterialRecord& other) const {
  // Two records are equal only when the material, its index and every channel's texture and blend
  // mode all match.
  if (mMaterial != other.mMaterial || mMaterialIndex != other.mMaterialIndex) return false;
  for (int32_t c = 0; c < kChannelCount; ++c) {
    if (mTextures[c] != other.mTextures[c] || mBlendModes[c] != other.mBlendModes[c]) return false;
  }
  return true;
}

uint32_t ZnxMaterialConverter::MaterialRecord::Hash() const {
  // Room for one pointer and one 4-byte index for the material, plus one pointer and one 4-byte
  // value per channel. The hash copies exactly the fields operator== compares, so equal records
  // hash equal.
  unsigned char bytes[sizeof(void*) + 4 + kChannelCount * (sizeof(void*) + 4)];
  size_t at = 0;
  std::memcpy(bytes + at, &mMaterial, sizeof(void*));
  at += sizeof(void*);
  std::memcpy(bytes + at, &mMaterialIndex, 4);
  at += 4;
  std::memcpy(bytes + at, mTextures, sizeof(mTextures));
  at += sizeof(mTextures);
  std::memcpy(bytes + at, mBlendModes, sizeof(mBlendModes));
  at += sizeof(mBlendModes);
  return MaterialConverterHashBytes(bytes, at);
}

struct ZnxMaterialConverter::Tables {
  // mRecords maps a record to the material cloned for it. mLayered keys layered textures by the
  // hash of their source addresses; it is a multimap because different textures can share a hash.
  // Both start with a bucket count of 30.
  std::unordered_map<MaterialRecord, ZnxSurfaceMaterial*, MaterialConverterRecordHash> mRecords{30};
  std::unordered_multimap<uint32_t, ZnxLayeredTexture*> mLayered{30};

  void Clear() {
    mRecords.clear();
    mLayered.clear();
  }
};

// Tables are allocated here and freed in the destructor.
ZnxMaterialConverter::ZnxMaterialConverter(ZnxManager* manager, ZnxSurfaceMaterial* defaultMaterial)
    : mManager(manager), mDefaultMaterial(defaultMaterial), mTables(ZnxNew<Tables>()) {}

ZnxMaterialConverter::~ZnxMaterialConverter() { ZnxDelete(mTables); }

ZnxLayeredTexture* ZnxMaterialConverter::ShareLayeredTexture(ZnxLayeredTexture* texture) {
  // The set hashes the addresses of the layered texture's sources.
  ZnxArray<ZnxTexture*> sources;
  for (int32_t i = 0; i < texture->GetSourceObjectCount<ZnxTexture>(); ++i) {
    sources.Add(texture->GetSourceObject<ZnxTexture>(i));
  }
  // The addresses are hashed in source order, so the same sources in another order give a
  // different hash.
  const uint32_t hash = MaterialConverterHashBytes(reinterpret_cast<const unsigned char*>(sources.GetData()),
                                                   sizeof(ZnxTexture*) * sources.GetCount());
  auto range = mTables->mLayered.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    // A texture collapses onto the first registered one that is the same object or IsEqual to it.
    // Otherwise it is registered under its hash and returned as its own share.
    if (it->second == texture || it->second->IsEqual(*texture)) return it->second;
  }
  mTables->mLayered.emplace(hash, texture);
  return texture;
}

// ---- checks and lookups -----------------------------------------------------------------------

bool ZnxMaterialConverter::CheckLayerElements(ZnxNode* node, ZnxLayerContainer* geometry) {
  // Layer 0 must have a material element and no other layer may have one. It must be
  // index-to-direct, mapped by polygon or all-same, with each index -1 or naming an existing
  // material. Texture elements on any layer must be index-to-direct and mapped by polygon or
  // all-same. Their indices must be -1 or within the direct array and point at non-null textures.
  if (!node || !geometry) return false;
  ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(geometry);
  const int32_t materials = node->GetMaterialCount();
  for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    if (!layer) continue;
    if (ZnxLayerElementMaterial* element = layer->GetMaterials()) {
      // A material element on any layer but 0, or one that is not index-to-direct, fails the
      // check.
      if (i != 0 || element->GetReferenceMode() != ZnxLayerElement::eIndexToDirect) return false;
      const int32_t mapping = element->GetMappingMode();
      ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
      if (mapping == ZnxLayerElement::eByPolygon) {
        // Per-polygon material mapping needs a mesh and at least one index per polygon; for
        // example, 3 indices for 4 polygons fails.
        if (!mesh || indices.GetCount() < mesh->GetPolygonCount()) return false;
      } else if (mapping == ZnxLayerElement::eAllSame) {
        if (indices.GetCount() == 0) return false;
      } else {
        return false;
      }
      for (int32_t k = 0; k < indices.GetCount(); ++k) {
        const int32_t index = indices.GetAt(k);
        // -1 means no material; any other value must be below the node's material count and name a
        // material the node returns.
        if (index >= materials || index < -1) return false;
        if (index != -1 && !node->GetMaterial(index)) return false;
      }
    } else if (i == 0) {
      // A first layer without a material element fails the check.
      return false;
    }
    for (int32_t type = kMaterialConverterFirstType; type <= ZnxLayerElement::kLastTextureType; ++type) {
      ZnxLayerElementTexture* element = layer->GetTextures(type);
      if (!element) continue;
      if (element->GetReferenceMode() != ZnxLayerElement::eIndexToDirect) return false;
      const int32_t mapping = element->GetMappingMode();
      if (mapping != ZnxLayerElement::eByPolygon && mapping != ZnxLayerElement::eAllSame) return false;
      ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
      if (mapping == ZnxLayerElement::eByPolygon) {
        if (!mesh) return false;
        // Short per-polygon texture index arrays are padded with -1 up to the polygon count, so
        // this check also changes the element. A failed Add fails the check.
        while (indices.GetCount() < mesh->GetPolygonCount()) {
          if (indices.Add(-1) < 0) return false;
        }
      }
      ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = element->GetDirectArray();
      for (int32_t k = 0; k < indices.GetCount(); ++k) {
        const int32_t index = indices.GetAt(k);
        if (index >= direct.GetCount() || index < -1) return false;
        if (index == -1) continue;
        ZnxTexture* texture = direct.GetAt(index);
        if (!texture) return false;
      }
    }
  }
  return true;
}

bool ZnxMaterialConverter::HasTextureElements(ZnxLayerContainer* geometry) {
  // True as soon as any layer has an element of any texture type; a null geometry gives false.
  for (int32_t i = 0; geometry && i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    for (int32_t type = kMaterialConverterFirstType; layer && type <= ZnxLayerElement::kLastTextureType; ++type) {
      if (layer->GetTextures(type)) return true;
    }
  }
  return false;
}

// True when any layer's material element or any texture element is mapped by polygon; the caller
// then expands every all-same element to per polygon.
bool ZnxMaterialConverter::HasPolygonMapping(ZnxLayerContainer* geometry) {
  for (int32_t i = 0; geometry && i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    if (!layer) continue;
    if (layer->GetMaterials() && layer->GetMaterials()->GetMappingMode() == ZnxLayerElement::eByPolygon) return true;
    for (int32_t type = kMaterialConverterFirstType; type <= ZnxLayerElement::kLastTextureType; ++type) {
      ZnxLayerElementTexture* element = layer->GetTextures(type);
      if (element && element->GetMappingMode() == ZnxLayerElement::eByPolygon) return true;
    }
  }
  return false;
}

// Each all-same material or texture element becomes a per-polygon element holding its single index
// for every polygon; an empty index array spreads -1. For example, index 2 on a 3-polygon mesh
// becomes 2, 2, 2.
void ZnxMaterialConverter::ExpandToPolygonMapping(ZnxMesh* mesh) {
  if (!mesh) return;
  const int32_t polygons = mesh->GetPolygonCount();
  auto expand = [polygons](ZnxLayerElement* element) {
    if (!element || element->GetMappingMode() != ZnxLayerElement::eAllSame) return;
    ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
    if (!indices) return;
    const int32_t first = indices->GetCount() > 0 ? indices->GetAt(0) : -1;
    element->SetMappingMode(ZnxLayerElement::eByPolygon);
    indices->SetCount(polygons);
    for (int32_t p = 0; p < polygons; ++p) indices->SetAt(p, first);
  };
  for (int32_t i = 0; i < mesh->GetLayerCount(); ++i) {
    ZnxLayer* layer = mesh->GetLayer(i);
    if (!layer) continue;
    expand(layer->GetMaterials());
    for (int32_t type = kMaterialConverterFirstType; type <= ZnxLayerElement::kLastTextureType; ++type) {
      expand(layer->GetTextures(type));
    }
  }
}

// The first pass names the unnamed UV elements UVSet0, UVSet1 and so on, counting across all
// layers in layer order. The second pass sets each texture's UVSet property to the name of its
// layer's UV element of the same type, or of the diffuse UVs when that type has none.
void ZnxMaterialConverter::NameUVSets(ZnxLayerContainer* geometry) {
  if (!geometry) return;
  int32_t counter = 0;
  for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    if (!layer) continue;
    ZnxArray<int32_t> types = layer->GetUVSetChannels();
    for (int32_t type : types) {
      ZnxLayerElementUV* uvs = layer->GetUVs(type);
      // A UV element that already has a name keeps it and does not advance the counter.
      if (!uvs || uvs->GetName()[0] != '\0') continue;
      char name[32];
      std::snprintf(name, sizeof name, "UVSet%d", counter++);
      uvs->SetName(name);
    }
  }
  for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    for (int32_t type = kMaterialConverterFirstType; layer && type <= ZnxLayerElement::kLastTextureType; ++type) {
      ZnxLayerElementTexture* element = layer->GetTextures(type);
      if (!element) continue;
      ZnxLayerElementUV* uvs = layer->GetUVs(type);
      if (!uvs) uvs = layer->GetUVs(ZnxLayerElement::eTextureDiffuse);
      if (!uvs) continue;
      ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = element->GetDirectArray();
      for (int32_t k = 0; k < direct.GetCount(); ++k) {
        if (ZnxTexture* texture = direct.GetAt(k)) texture->UVSet.Set(ZnxString(uvs->GetName()));
      }
    }
  }
}

// Index-to-direct looks the polygon up in the index array, and an out-of-range polygon gives null.
// Index -1 gives the default material, created on first need when a manager exists. Direct
// reference takes the node's material at the polygon number, and any other mode gives null.
ZnxSurfaceMaterial* ZnxMaterialConverter::GetMaterialForPolygon(int32_t polygon, ZnxLayer* layer, ZnxNode* node) {
  ZnxLayerElementMaterial* element = MaterialConverterMaterials(layer);
  if (!element || !node) return nullptr;
  if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
    ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
    if (polygon < 0 || polygon >= indices.GetCount()) return nullptr;
    const int32_t index = indices.GetAt(polygon);
    if (index == -1) {
      if (!mDefaultMaterial && mManager) mDefaultMaterial = ZnxSurfaceMaterial::Create(mManager, "DefaultMaterial");
      return mDefaultMaterial;
    }
    return node->GetMaterial(index);
  }
  if (element->GetReferenceMode() == ZnxLayerElement::eDirect) return node->GetMaterial(polygon);
  return nullptr;
}

// Same lookup as GetMaterialForPolygon, but it returns the index itself. -1 stays -1 here even
// though the material lookup turns it into the default material.
int32_t ZnxMaterialConverter::GetMaterialIndexForPolygon(int32_t polygon, ZnxLayer* layer, ZnxNode* node) {
  ZnxLayerElementMaterial* element = MaterialConverterMaterials(layer);
  if (!element || !node) return -1;
  if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
    ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
    return polygon >= 0 && polygon < indices.GetCount() ? indices.GetAt(polygon) : -1;
  }
  return element->GetReferenceMode() == ZnxLayerElement::eDirect ? polygon : -1;
}

// Every channel is filled from the layer's texture element of the matching type. A missing element
// or an index outside the direct array gives null with blend mode 5. An element with any other
// reference mode leaves that channel of the record untouched.
void ZnxMaterialConverter::GetTexturesForPolygon(int32_t polygon, ZnxLayer* layer, MaterialRecord& record) {
  for (int32_t c = 0; c < kChannelCount; ++c) {
    ZnxLayerElementTexture* element = layer ? layer->GetTextures(kMaterialConverterFirstType + c) : nullptr;
    if (!element) {
      record.mTextures[c] = nullptr;
      record.mBlendModes[c] = 5;
      continue;
    }
    ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = element->GetDirectArray();
    if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
      ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
      const int32_t index = polygon >= 0 && polygon < indices.GetCount() ? indices.GetAt(polygon) : -1;
      if (index < 0 || index >= direct.GetCount()) {
        record.mTextures[c] = nullptr;
        record.mBlendModes[c] = 5;
      } else {
        record.mTextures[c] = direct.GetAt(index);
        record.mBlendModes[c] = element->GetBlendMode();
      }
    } else if (element->GetReferenceMode() == ZnxLayerElement::eDirect) {
      record.mTextures[c] = polygon >= 0 && polygon < direct.GetCount() ? direct.GetAt(polygon) : nullptr;
      record.mBlendModes[c] = element->GetBlendMode();
    }
  }
}

void ZnxMaterialConverter::ConnectTextureToChannel(ZnxSurfaceMaterial* material, ZnxObject* texture,
                                                   int32_t channel) {
  // Bad arguments, an out-of-range channel or a material lacking the channel's property do
  // nothing.
  if (!material || !texture || channel < 0 || channel >= kChannelCount) return;
  ZnxProperty property = material->FindProperty(ChannelNames[channel]);
  if (!property.IsValid()) return;
  property.ConnectSource(texture);
  // A texture that no scene has as a source yet is also connected to the material's scene root.
  if (texture->GetDestinationObjectCount<ZnxScene>() == 0) {
    if (ZnxScene* scene = material->GetScene()) scene->GetRootProperty().ConnectSource(texture);
  }
}

// Appends leaf textures depth first in source order. Nested layered textures are expanded in place
// and a direct self-reference is skipped. A blend mode that cannot be read falls back to 5 before
// conversion to the element form.
void ZnxMaterialConverter::FlattenLayeredTexture(ZnxArray<TextureBlend>& list, ZnxLayeredTexture* layered) {
  if (!layered) return;
  for (int32_t i = 0; i < layered->GetSourceObjectCount<ZnxTexture>(); ++i) {
    ZnxTexture* texture = layered->GetSourceObject<ZnxTexture>(i);
    if (!texture || texture == layered) continue;
    if (auto* nested = ZnxObjectCast<ZnxLayeredTexture>(texture)) {
      FlattenLayeredTexture(list, nested);
      continue;
    }
    int32_t mode = 5;
    if (!layered->GetTextureBlendMode(i, mode)) mode = 5;
    list.Add({texture, ToElementBlendMode(mode)});
  }
}

ZnxLayer* ZnxMaterialConverter::FindLayerForTexture(ZnxTexture* texture, int32_t type, int32_t blendMode,
                                                    ZnxLayerContainer* geometry, int32_t polygon, int32_t firstLayer) {
  if (!geometry) return nullptr;
  const ZnxString uvSet = MaterialConverterUVSetOf(texture);
  // Scanning from firstLayer, a layer fits when any UV element it has of this type carries the
  // texture's UV set name. Any texture element it has of this type must also hold -1 at the
  // polygon and use the same blend mode. An out-of-range polygon counts as taken.
  for (int32_t i = firstLayer < 0 ? 0 : firstLayer; i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    if (!layer) continue;
    ZnxLayerElementUV* uvs = layer->GetUVs(type);
    if (uvs && uvSet != ZnxString(uvs->GetName())) continue;
    ZnxLayerElementTexture* element = layer->GetTextures(type);
    if (element) {
      ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
      const bool free = polygon >= 0 && polygon < indices.GetCount() && indices.GetAt(polygon) == -1;
      if (!free || element->GetBlendMode() != blendMode) continue;
    }
    return layer;
  }
  // When no layer fits, a new layer is created and returned.
  return geometry->GetLayer(geometry->CreateLayer());
}

void ZnxMaterialConverter::InitTextureElement(ZnxLayerElementTexture* element, int32_t count, int32_t blendMode) {
  if (!element) return;
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  // A count below 2 gives all-same mapping; the index array gets count entries of -1, or none for
  // a negative count.
  element->SetMappingMode(count < 2 ? ZnxLayerElement::eAllSame : ZnxLayerElement::eByPolygon);
  ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
  indices.SetCount(count < 0 ? 0 : count);
  for (int32_t i = 0; i < count; ++i) indices.SetAt(i, -1);
  element->SetBlendMode(blendMode);
}

// Returns the position of the first list entry whose name equals the texture's UV set, or -1 when
// none does.
int32_t ZnxMaterialConverter::FindUVElementByName(const ZnxArray<ZnxLayerElementUV*>& list, ZnxTexture* texture) {
  const ZnxString uvSet = MaterialConverterUVSetOf(texture);
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (list[i] && uvSet == ZnxString(list[i]->GetName())) return i;
  }
  return -1;
}

// ---- layer form into connections --------------------------------------------------------------

bool ZnxMaterialConverter::ConnectTexturesToMaterials(ZnxScene* scene) {
  if (!scene) return false;
  // The caches are emptied on every call, so clones and shared layered textures are only reused
  // within one conversion.
  mTables->Clear();
  scene->ConnectMaterialsFromLayerElements();
  bool result = true;
  // The materials connected before conversion; nodes receive clones, so each of these is destroyed
  // at the end once no node uses it.
  ZnxArray<ZnxSurfaceMaterial*> old;
  ZnxArray<ZnxNode*> nodes;
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxNode>(); ++i) {
    ZnxNode* node = scene->GetSourceObject<ZnxNode>(i);
    if (node && node->GetGeometry()) nodes.Add(node);
  }
  for (ZnxNode* node : nodes) {
    for (int32_t m = 0; m < node->GetMaterialCount(); ++m) {
      ZnxSurfaceMaterial* material = node->GetMaterial(m);
      bool listed = false;
      // A linear scan keeps each material in the list only once.
      for (ZnxSurfaceMaterial* known : old) listed = listed || known == material;
      if (material && !listed) old.Add(material);
    }
    // The node is converted before result is read, so every node is processed even after a
    // failure; the overall result is false if any failed.
    result = ConnectNodeTextures(node) && result;
  }
  for (ZnxSurfaceMaterial* material : old) {
    if (material->GetDestinationObjectCount<ZnxNode>() == 0) material->Destroy();
  }
  return result;
}

bool ZnxMaterialConverter::ConnectNodeTextures(ZnxNode* node) {
  if (!node || !node->GetGeometry()) return false;
  for (int32_t a = 0; a < node->GetNodeAttributeCount(); ++a) {
    ZnxNodeAttribute* attribute = node->GetNodeAttributeByIndex(a);
    // Attributes of type 19 and attributes that are not layer containers are skipped.
    if (!attribute || attribute->GetAttributeType() == 19) continue;
    ZnxLayerContainer* geometry = ZnxObjectCast<ZnxLayerContainer>(attribute);
    if (!geometry) continue;
    bool stop = false;
    if (!ConnectAttributeTextures(node, geometry, stop)) return false;
    // The first attribute without texture elements ends the node's conversion with success.
    if (stop) return true;
  }
  return true;
}

bool ZnxMaterialConverter::ConnectAttributeTextures(ZnxNode* node, ZnxLayerContainer* geometry, bool& stop) {
  // A geometry without texture elements has nothing to convert; its material elements are
  // left as they are rather than failing the check.
  if (!HasTextureElements(geometry)) {
    stop = true;
    return true;
  }
  // When no layer has a material element or the node has no materials, a Phong material named
  // after the node plus Mat is made. For a node Box this is BoxMat. It becomes index 0 of an
  // all-same material element on layer 0.
  bool layerMaterials = false;
  for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
    layerMaterials = layerMaterials || (geometry->GetLayer(i) && geometry->GetLayer(i)->GetMaterials());
  }
  if (!(layerMaterials && node->GetMaterialCount() > 0)) {
    ZnxString name(node->GetName());
    name += "Mat";
    ZnxSurfacePhong* made = mManager ? ZnxSurfacePhong::Create(mManager, name.CStr()) : nullptr;
    ZnxLayer* layer = geometry->GetLayer(0);
    if (!layer) layer = geometry->GetLayer(geometry->CreateLayer());
    if (made && layer) {
      ZnxLayerElementMaterial* element = layer->GetMaterials();
      if (!element) {
        element = ZnxLayerElementMaterial::Create(geometry, "");
        layer->SetMaterials(element);
      }
      if (element) {
        element->SetMappingMode(ZnxLayerElement::eAllSame);
        element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
        if (!node->GetRootProperty().IsConnectedSource(made)) node->AddMaterial(made);
        element->GetIndexArray().Clear();
        element->GetIndexArray().Add(0);
        // The new material is the node's first, so that index 0 names it.
        if (node->GetMaterial(0) != made) {
          ZnxArray<ZnxSurfaceMaterial*> others;
          for (int32_t m = 0; m < node->GetMaterialCount(); ++m) {
            if (node->GetMaterial(m) != made) others.Add(node->GetMaterial(m));
          }
          // Rebuilding the list puts the new material first and keeps the others in their previous
          // order.
          node->RemoveAllMaterials();
          node->AddMaterial(made);
          for (ZnxSurfaceMaterial* other : others) node->AddMaterial(other);
        }
      }
    }
  }
  // The check runs after the material set-up so that a freshly made material element passes it.
  if (!CheckLayerElements(node, geometry)) return false;
  const bool byPolygon = HasPolygonMapping(geometry);
  NameUVSets(geometry);
  int32_t polygons = 1;
  // With any per-polygon element every polygon is visited; otherwise a single pass with polygon 0
  // covers the all-same elements.
  if (byPolygon) {
    ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(geometry);
    if (!mesh) return false;
    polygons = mesh->GetPolygonCount();
    ExpandToPolygonMapping(mesh);
  }

  // Records of this node in first-seen order, each with the material index it stands for.
  std::unordered_map<MaterialRecord, int32_t, MaterialConverterRecordHash> table(polygons > 0 ? polygons : 1);
  std::vector<MaterialRecord> order;
  int32_t counter = 0;
  ZnxArray<ZnxLayeredTexture*> doomed;
  for (int32_t p = 0; p < polygons; ++p) {
    std::vector<std::pair<MaterialRecord, int32_t>> records;
    for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
      ZnxLayer* layer = geometry->GetLayer(l);
      if (!layer) continue;
      MaterialRecord record;
      record.mMaterial = GetMaterialForPolygon(p, layer, node);
      record.mMaterialIndex = GetMaterialIndexForPolygon(p, layer, node);
      GetTexturesForPolygon(p, layer, record);
      // A layer with a material starts a new record. A layer without one merges its textures into
      // the latest record, so textures on later layers join the material of an earlier layer.
      // Layers before the first material are ignored.
      if (record.mMaterial) {
        records.emplace_back(record, l);
        continue;
      }
      if (records.empty()) continue;
      MaterialRecord& last = records.back().first;
      for (int32_t c = 0; c < kChannelCount; ++c) {
        ZnxTexture* added = ZnxObjectCast<ZnxTexture>(record.mTextures[c]);
        if (!added) continue;
        const int32_t mode = record.mBlendModes[c];
        // An empty channel takes the texture and a layered one gains it as another source with its
        // blend mode. A plain one is replaced by a new layered texture holding both; these are
        // named NewLayeredTexture0, NewLayeredTexture1 and so on, with blend mode 5 in the record.
        if (!last.mTextures[c]) {
          last.mTextures[c] = added;
          last.mBlendModes[c] = mode;
        } else if (auto* layered = ZnxObjectCast<ZnxLayeredTexture>(last.mTextures[c])) {
          layered->GetRootProperty().ConnectSource(added);
          layered->SetTextureBlendMode(layered->GetSourceObjectCount<ZnxTexture>() - 1, ToLayeredBlendMode(mode));
        } else if (auto* plain = ZnxObjectCast<ZnxTexture>(last.mTextures[c])) {
          char name[48];
          std::snprintf(name, sizeof name, "NewLayeredTexture%d", counter++);
          ZnxLayeredTexture* layered = mManager ? ZnxLayeredTexture::Create(mManager, name) : nullptr;
          if (!layered) continue;
          if (ZnxScene* scene = node->GetScene()) scene->GetRootProperty().ConnectSource(layered);
          layered->GetRootProperty().ConnectSource(plain);
          layered->GetRootProperty().ConnectSource(added);
          layered->SetTextureBlendMode(0, ToLayeredBlendMode(last.mBlendModes[c]));
          layered->SetTextureBlendMode(1, ToLayeredBlendMode(mode));
          last.mTextures[c] = layered;
          last.mBlendModes[c] = 5;
        }
      }
    }
    // Each layered texture in the records is looked up in the shared table. When an equal one
    // exists, the record is pointed at it and the duplicate is queued once for destruction.
    for (auto& [record, layerIndex] : records) {
      for (int32_t c = 0; c < kChannelCount; ++c) {
        auto* layered = ZnxObjectCast<ZnxLayeredTexture>(record.mTextures[c]);
        if (!layered) continue;
        ZnxLayeredTexture* shared = ShareLayeredTexture(layered);
        if (shared != layered) {
          record.mTextures[c] = shared;
          record.mBlendModes[c] = 5;
          bool listed = false;
          for (ZnxLayeredTexture* known : doomed) listed = listed || known == layered;
          if (!listed) doomed.Add(layered);
        }
      }
    }
    // Duplicates are destroyed only after every record of this polygon points at its shared copy.
    for (ZnxLayeredTexture* layered : doomed) layered->Destroy();
    doomed.Clear();
    for (auto& [record, layerIndex] : records) {
      // The first record of each distinct combination keeps its own material index, and later
      // equal records reuse it. That index is written for the polygon into the material element of
      // the record's layer, when the index array reaches that far.
      auto found = table.find(record);
      if (found == table.end()) {
        found = table.emplace(record, record.mMaterialIndex).first;
        order.push_back(record);
      }
      ZnxLayerElementMaterial* element = MaterialConverterMaterials(geometry->GetLayer(layerIndex));
      if (element && p < element->GetIndexArray().GetCount()) element->GetIndexArray().SetAt(p, found->second);
    }
  }

  // Rebuilds the node's material list. Old slot j gets the material for the record whose index is
  // j: either a material already cloned for an equal record during this converter's tables' life,
  // or a new clone of the record's material with the record's textures connected to it.
  ZnxLayer* first = geometry->GetLayer(0);
  ZnxLayerElementMaterial* materials = MaterialConverterMaterials(first);
  if (materials) {
    const int32_t n = node->GetMaterialCount();
    node->RemoveAllMaterials();
    ZnxArray<ZnxSurfaceMaterial*> slots;
    slots.Resize(n);
    for (int32_t j = 0; j < n; ++j) slots[j] = nullptr;
    for (const MaterialRecord& record : order) {
      // Every record in order was inserted into table, so this lookup never adds one.
      const int32_t index = table[record];
      ZnxSurfaceMaterial* material = nullptr;
      auto known = mTables->mRecords.find(record);
      if (known != mTables->mRecords.end()) {
        material = known->second;
      } else if (record.mMaterial) {
        ZnxObject* clone = record.mMaterial->Clone(0, node->GetScene());
        material = ZnxObjectCast<ZnxSurfaceMaterial>(clone);
        if (material) {
          for (int32_t c = 0; c < kChannelCount; ++c) ConnectTextureToChannel(material, record.mTextures[c], c);
          mTables->mRecords.emplace(record, material);
        }
      }
      // When two records carry the same index, the later one in first-seen order overwrites the
      // slot; indices outside the old count fill no slot.
      if (index >= 0 && index < n) slots[index] = material;
    }
    // Old index j becomes the new position of its material; indices of slots left without a
    // material become -1 rather than naming another material.
    ZnxArray<int32_t> remap;
    remap.Resize(n);
    // When AddMaterial returns positions 0 and 1 for slots [A, null, B], remap is [0, -1, 1].
    for (int32_t j = 0; j < n; ++j) remap[j] = slots[j] ? node->AddMaterial(slots[j]) : -1;
    ZnxLayerElementArrayTemplate<int32_t>& indices = materials->GetIndexArray();
    for (int32_t k = 0; k < indices.GetCount(); ++k) {
      const int32_t j = indices.GetAt(k);
      // Indices outside the old range, including -1, are left unchanged.
      if (j >= 0 && j < n) indices.SetAt(k, remap[j]);
    }
  }

  // The layer form goes.
  for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    for (int32_t type = kMaterialConverterFirstType; layer && type <= ZnxLayerElement::kLastTextureType; ++type) {
      // Every texture element of every type is removed from every layer.
      MaterialConverterEmptyTextureSlot(layer, type);
    }
  }
  // Iterating backwards keeps the remaining indices valid while sources are disconnected.
  for (int32_t i = node->GetSourceObjectCount<ZnxTexture>() - 1; i >= 0; --i) {
    node->GetRootProperty().DisconnectSource(node->GetSourceObject<ZnxTexture>(i));
  }
  // The count is taken before the loop, so layers created inside it are not visited again.
  const int32_t layers = geometry->GetLayerCount();
  for (int32_t i = 0; i < layers; ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    // UV elements of texture types after the first move to the diffuse slot: into the same layer
    // when its diffuse slot is free, otherwise into a newly created layer.
    for (int32_t type = kMaterialConverterFirstType + 1; layer && type <= ZnxLayerElement::kLastTextureType; ++type) {
      ZnxLayerElementUV* uvs = layer->GetUVs(type);
      if (!uvs) continue;
      layer->SetLayerElementOfType(nullptr, type, true);
      ZnxLayer* target = layer->GetUVs(ZnxLayerElement::eTextureDiffuse) ? geometry->GetLayer(geometry->CreateLayer())
                                                                         : layer;
      if (target) target->SetUVs(uvs, ZnxLayerElement::eTextureDiffuse);
    }
    // The material element's direct array is emptied; materials are then reached only through the
    // node by index.
    if (ZnxLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr) element->GetDirectArray().Clear();
  }
  return true;
}

// ---- connections into layer form --------------------------------------------------------------

bool ZnxMaterialConverter::AssignTexturesToLayerElements(ZnxScene* scene) {
  // Every node with geometry is converted first. Then all texture connections on every scene
  // material's channel properties are removed, and the scene stores its materials back into layer
  // elements.
  if (!scene) return false;
  bool result = true;
  ZnxArray<ZnxNode*> nodes;
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxNode>(); ++i) {
    ZnxNode* node = scene->GetSourceObject<ZnxNode>(i);
    if (node && node->GetGeometry()) nodes.Add(node);
  }
  // Each node is converted before result is read, so a failure does not stop the others.
  for (ZnxNode* node : nodes) result = AssignNodeTextures(node) && result;
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxSurfaceMaterial>(); ++i) {
    ZnxSurfaceMaterial* material = scene->GetSourceObject<ZnxSurfaceMaterial>(i);
    for (int32_t c = 0; material && c < kChannelCount; ++c) {
      ZnxProperty property = material->FindProperty(ChannelNames[c]);
      if (!property.IsValid()) continue;
      // Backwards, so that disconnecting does not shift the sources still to be checked.
      for (int32_t k = property.CountSources() - 1; k >= 0; --k) {
        if (ZnxTexture* texture = ZnxObjectCast<ZnxTexture>(property.GetSource(k))) property.DisconnectSource(texture);
      }
    }
  }
  scene->StoreMaterialsInLayerElements();
  return result;
}

bool ZnxMaterialConverter::AssignNodeTextures(ZnxNode* node) {
  ZnxGeometry* geometry = node ? node->GetGeometry() : nullptr;
  if (!geometry) return false;
  // Without a material element there is nothing to attach textures to; such a geometry
  // passes before the check, which would refuse it.
  if (!geometry->GetLayer(0, ZnxLayerElement::eMaterial, false)) return true;
  if (!CheckLayerElements(node, geometry)) return false;
  // Material elements on more than one layer are refused.
  if (geometry->GetLayerCount(ZnxLayerElement::eMaterial) > 1) return false;
  ZnxLayerElementMaterial* element = geometry->GetLayer(0, ZnxLayerElement::eMaterial, false)->GetMaterials();
  if (!element) return true;
  // A geometry that already has texture elements is left as it is and counts as success.
  if (HasTextureElements(geometry)) return true;

  // A diffuse UV element taken off its layer, and whether a texture layer has already taken it.
  struct UVEntry {
    ZnxLayerElementUV* mElement;
    bool mUsed;
  };
  ZnxArray<UVEntry> entries;
  // Diffuse UV elements are collected from the last layer to the first and detached, so they can
  // be placed per texture type; the entries keep that reversed order.
  for (int32_t i = geometry->GetLayerCount() - 1; i >= 0; --i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    ZnxLayerElementUV* uvs = layer ? layer->GetUVs(ZnxLayerElement::eTextureDiffuse) : nullptr;
    if (!uvs) continue;
    entries.Add({uvs, false});
    layer->SetUVs(nullptr, ZnxLayerElement::eTextureDiffuse);
  }
  ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(geometry);
  // One pass per polygon when the material element is mapped by polygon on a mesh, otherwise a
  // single pass.
  const int32_t count =
      (mesh && element->GetMappingMode() == ZnxLayerElement::eByPolygon) ? mesh->GetPolygonCount() : 1;
  ZnxLayerElementArrayTemplate<int32_t>& materialIndices = element->GetIndexArray();
  for (int32_t j = 0; j < count; ++j) {
    const int32_t index = j < materialIndices.GetCount() ? materialIndices.GetAt(j) : -1;
    ZnxSurfaceMaterial* material = index >= 0 ? node->GetMaterial(index) : nullptr;
    if (!material) continue;
    for (int32_t c = 0; c < kChannelCount; ++c) {
      const int32_t type = kMaterialConverterFirstType + c;
      ZnxProperty property = material->FindProperty(ChannelNames[c]);
      if (!property.IsValid()) continue;
      ZnxArray<TextureBlend> list;
      ZnxObjectFilterRef layeredFilter = ZnxObjectFilter::OfClass(ZnxLayeredTexture::ClassId);
      ZnxObjectFilterRef textureFilter = ZnxObjectFilter::OfClass(ZnxTexture::ClassId);
      // A layered source on the channel is flattened to its leaves; otherwise the first plain
      // texture is used with blend mode 5.
      if (auto* layered = ZnxObjectCast<ZnxLayeredTexture>(property.GetSourceMatching(layeredFilter.Get(), 0))) {
        FlattenLayeredTexture(list, layered);
      } else if (auto* texture = ZnxObjectCast<ZnxTexture>(property.GetSourceMatching(textureFilter.Get(), 0))) {
        list.Add({texture, 5});
      }
      for (const TextureBlend& item : list) {
        UVEntry* uv = nullptr;
        const ZnxString uvSet = MaterialConverterUVSetOf(item.mTexture);
        for (UVEntry& entry : entries) {
          // Only the first entry whose name matches the texture's UV set is taken.
          if (!uv && uvSet == ZnxString(entry.mElement->GetName())) uv = &entry;
        }
        ZnxLayer* layer = FindLayerForTexture(item.mTexture, type, item.mBlendMode, geometry, j, 0);
        if (!layer) continue;
        // The first layer needing a UV set takes the detached element itself. Later layers get a
        // copy with the same name and contents, but only when their own UV slot of that type is
        // empty.
        if (uv && !layer->GetUVs(type)) {
          if (!uv->mUsed) {
            layer->SetUVs(uv->mElement, type);
            uv->mUsed = true;
          } else if (ZnxLayerElementUV* copy = ZnxLayerElementUV::Create(geometry, uv->mElement->GetName())) {
            copy->AssignFrom(*uv->mElement);
            layer->SetUVs(copy, type);
          }
        }
        ZnxLayerElementTexture* textures = layer->GetTextures(type);
        if (!textures) {
          textures = ZnxLayerElementTexture::Create(geometry, "");
          if (!textures) continue;
          // A new element is sized to the pass count with every index -1 and takes this texture's
          // blend mode.
          InitTextureElement(textures, count, item.mBlendMode);
          layer->SetTextures(type, textures);
        }
        ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = textures->GetDirectArray();
        // Each texture appears once in the direct array; polygon j's index is set to its position.
        int32_t position = direct.Find(item.mTexture);
        if (position < 0) position = direct.Add(item.mTexture);
        if (j < textures->GetIndexArray().GetCount()) textures->GetIndexArray().SetAt(j, position);
      }
    }
  }
  // Unused UV elements go back into the diffuse slot of the first layer without one, or of a new
  // layer.
  for (const UVEntry& entry : entries) {
    if (entry.mUsed) continue;
    ZnxLayer* target = nullptr;
    for (int32_t i = 0; i < geometry->GetLayerCount() && !target; ++i) {
      ZnxLayer* layer = geometry->GetLayer(i);
      if (layer && !layer->GetUVs(ZnxLayerElement::eTextureDiffuse)) target = layer;
    }
    if (!target) target = geometry->GetLayer(geometry->CreateLayer());
    if (target) target->SetUVs(entry.mElement, ZnxLayerElement::eTextureDiffuse);
  }
  ZnxLayerElementArrayTemplate<ZnxSurfaceMaterial*>& direct = element->GetDirectArray();
  // Rebuilt from the node's materials in order, so each material index names the same material in
  // the element.
  direct.Clear();
  for (int32_t m = 0; m < node->GetMaterialCount(); ++m) direct.Add(node->GetMaterial(m));
  return true;
}
