/*
 * Keeps an ordered list of layers it creates and deletes, plus a registry of the layer elements it
 * owns, and answers layer, material and texture lookups over them. Typed layer lookups count only
 * layers that Holds accepts, so GetLayerIndex and GetLayerTypedIndex are inverse views of one
 * filter. Materials go to a node, either the one given or the first user, unless the flag forces
 * them into a layer's material element. Textures sit in per-type texture elements and are read
 * either directly or, in index mode, through the first node's connected textures. ClearLayers, run
 * from the destructor, Destruct and CopyLayers, tears down the layers before the elements.
 */
#include "sdk/geometry/znx_layer_container.h"

#include <new>
#include <string_view>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

ZNX_OBJECT_IMPLEMENT(ZnxLayerContainer)

namespace {

bool Holds(const ZnxLayer* layer, int32_t type, bool isUV) {
  if (!layer) return false;
  // A UV query of a non-texture type never matches, so such a type counts zero layers.
  if (isUV && !ZnxLayerElement::IsTextureType(type)) return false;
  return layer->GetLayerElementOfType(type, isUV) != nullptr;
}

}  // namespace

ZnxLayerContainer::~ZnxLayerContainer() { ClearLayers(); }

ZnxObject& ZnxLayerContainer::Copy(const ZnxObject& source) {
  if (&source == this || source.GetClassId() != GetClassId()) return *this;
  ZnxNodeAttribute::Copy(source);
  CopyLayers(static_cast<const ZnxLayerContainer&>(source));
  return *this;
}

void ZnxLayerContainer::Destruct(bool recursive) {
  ClearLayers();
  ZnxNodeAttribute::Destruct(recursive);
}

void ZnxLayerContainer::JoinDocument(ZnxDocument* document) {
  ZnxDocument* current = GetDocument();
  // Only joining from no document, or leaving to none, goes ahead; moving straight between two
  // documents is ignored. On leaving, the textures are not told.
  if (document == current) return;
  if (document && current) return;
  if (document) {
    for (ZnxLayer* layer : mLayers) {
      for (int32_t type = ZnxLayerElement::kFirstTextureType;
           type <= ZnxLayerElement::kLastTextureType; ++type) {
        ZnxLayerElementTexture* element = layer->GetTextures(type);
        if (!element) continue;
        ZnxLayerElementArray* direct = &element->GetDirectArray();
        const int32_t count = direct->GetCount();
        for (int32_t i = 0; i < count; ++i) {
          ZnxTexture* texture = nullptr;
          // Reads with type 20. An array of another type refuses the read and leaves the pointer
          // null, so the entry is skipped.
          direct->GetAt(i, &texture, 20);
          if (texture) texture->JoinDocument(document);
        }
      }
    }
  }
  ZnxNodeAttribute::JoinDocument(document);
}

bool ZnxLayerContainer::ConnectNotify(const ZnxConnectEvent& event) {
  // The base notification runs first, and its result is returned unchanged whatever happens below.
  const bool result = ZnxNodeAttribute::ConnectNotify(event);
  if (event.mKind == ZnxConnectEvent::eConnected &&
      event.mDirection == ZnxConnectEvent::eAskedOfDestination && event.mSource &&
      event.mDestination && *event.mSource == GetRootProperty()) {
    ZnxObject* owner = event.mDestination->GetOwner();
    if (ZnxObjectCast<ZnxNode>(owner) && *event.mDestination == owner->GetRootProperty()) {
      // A node started to use the geometry: material elements follow the first node again.
      for (ZnxLayer* layer : mLayers) {
        if (ZnxLayerElementMaterial* materials = layer->GetMaterials()) {
          materials->SetOwner(this, 0);
        }
      }
    }
  }
  return result;
}

// ---- layers ---------------------------------------------------------------------------------

int32_t ZnxLayerContainer::CreateLayer() {
  ZnxLayer* layer = ZnxNew<ZnxLayer>(this);
  const int32_t index = mLayers.Add(layer);
  // A layer the array could not take is deleted so it does not leak; the negative index is still
  // returned.
  if (index < 0) ZnxDelete(layer);
  return index;
}

void ZnxLayerContainer::ClearLayers() {
  // The layers go first, then the registered elements.
  for (ZnxLayer* layer : mLayers) ZnxDelete(layer);
  mLayers.Clear();
  // Destroy takes each element out of the list, so walk it from a snapshot.
  ZnxArray<ZnxLayerElement*> elements(mElements);
  mElements.Clear();
  for (ZnxLayerElement* element : elements) {
    if (!element) continue;
    // An element that layers elsewhere still reference outlives this container.
    if (element->GetReferenceCount() > 1) element->SetOwner(nullptr, 0);
    // Each element is cleared before Destroy drops the container's reference to it.
    element->Clear();
    element->Destroy();
  }
  // Leaves the list empty whatever the calls in the loop did to it.
  mElements.Clear();
}

int32_t ZnxLayerContainer::GetLayerCount(int32_t type, bool isUV) const {
  int32_t count = 0;
  for (const ZnxLayer* layer : mLayers) count += Holds(layer, type, isUV) ? 1 : 0;
  return count;
}

ZnxLayer* ZnxLayerContainer::GetLayer(int32_t index) const { return mLayers.GetAt(index); }

ZnxLayer* ZnxLayerContainer::GetLayer(int32_t n, int32_t type, bool isUV) const {
  return GetLayer(GetLayerIndex(n, type, isUV));
}

int32_t ZnxLayerContainer::GetLayerIndex(int32_t n, int32_t type, bool isUV) const {
  if (n < 0) return -1;
  for (int32_t i = 0; i < mLayers.GetCount(); ++i) {
    // n counts down only on matching layers. With matches at 0 and 2 and n = 1, layer 0 takes n to
    // 0 and layer 2 is returned.
    if (Holds(mLayers[i], type, isUV) && n-- == 0) return i;
  }
  return -1;
}

int32_t ZnxLayerContainer::GetLayerTypedIndex(int32_t index, int32_t type, bool isUV) const {
  if (index < 0 || index >= mLayers.GetCount() || !Holds(mLayers[index], type, isUV)) return -1;
  int32_t before = 0;
  // Counts the matches before the index. With matches at 0 and 2, index 2 gives 1, the inverse of
  // GetLayerIndex.
  for (int32_t i = 0; i < index; ++i) before += Holds(mLayers[i], type, isUV) ? 1 : 0;
  return before;
}

void ZnxLayerContainer::CopyLayers(const ZnxLayerContainer& other) {
  if (&other == this) return;
  // Clearing first also destroys the owned elements of the old layers. New layers are then
  // appended in the source's order and copied one by one.
  ClearLayers();
  for (const ZnxLayer* source : other.mLayers) {
    ZnxLayer* layer = GetLayer(CreateLayer());
    if (layer) layer->Copy(*source);
  }
}

bool ZnxLayerContainer::ConvertDirectToIndexToDirect(int32_t layerIndex) {
  ZnxLayer* layer = GetLayer(layerIndex);
  ZnxLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
  if (!materials || materials->GetReferenceMode() != ZnxLayerElement::eDirect) return false;
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  const int32_t count = materials->GetDirectArray().GetCount();
  ZnxLayerElementArrayTemplate<int32_t>& indices = materials->GetIndexArray();
  // A negative count is clamped to 0. With 3 materials the index array becomes 0, 1, 2, so each
  // index names the entry it used to name directly.
  indices.Resize(count > 0 ? count : 0);
  for (int32_t i = 0; i < count; ++i) indices.SetAt(i, i);
  return true;
}

int32_t ZnxLayerContainer::RegisterElement(ZnxLayerElement* element) {
  return element ? mElements.Add(element) : -1;
}

void ZnxLayerContainer::UnregisterElement(ZnxLayerElement* element) {
  for (int32_t i = 0; i < mElements.GetCount(); ++i) {
    if (mElements[i] == element) {
      mElements.RemoveAt(i);
      return;
    }
  }
}

bool ZnxLayerContainer::MakeLayersUpTo(int32_t index) {
  if (index < 0) return false;
  // Example: index 2 on a container with no layers creates three. A failed creation stops with
  // false and keeps the layers made so far.
  while (index >= mLayers.GetCount()) {
    if (CreateLayer() < 0) return false;
  }
  return true;
}

// ---- materials ------------------------------------------------------------------------------

ZnxNode* ZnxLayerContainer::NodeOrFirst(ZnxNode* node) const { return node ? node : GetNode(0); }

int32_t ZnxLayerContainer::GetNodeMaterialCount(ZnxNode* node) const {
  node = NodeOrFirst(node);
  return node ? node->GetMaterialCount() : 0;
}

ZnxSurfaceMaterial* ZnxLayerContainer::GetNodeMaterial(int32_t index, ZnxNode* node) const {
  node = NodeOrFirst(node);
  return node ? node->GetMaterial(index) : nullptr;
}

int32_t ZnxLayerContainer::GetMaterialIndex(const char* name, ZnxNode* node) const {
  node = NodeOrFirst(node);
  return node ? node->GetMaterialIndex(name) : -1;
}

int32_t ZnxLayerContainer::AddMaterial(ZnxSurfaceMaterial* material, int32_t layerIndex,
                                       ZnxNode* node, bool intoLayer) {
  // Without the flag the call goes straight to the node, and the layer index is ignored.
  if (!intoLayer) {
    node = NodeOrFirst(node);
    return node ? node->AddMaterial(material) : -1;
  }
  if (!material || !MakeLayersUpTo(layerIndex)) return -1;
  ZnxLayer* layer = mLayers[layerIndex];
  ZnxLayerElementMaterial* element = layer->GetMaterials();
  if (!element) {
    // Owned by the container like every element it makes, so that it goes with the layers
    // whether or not a node ever takes the geometry. Without a node yet the list is the
    // layer's own; a node that takes the geometry later finds it as it stands.
    element = ZnxLayerElementMaterial::Create(this, "");
    if (!element) return -1;
    layer->SetMaterials(element);
  }
  ZnxLayerElementArrayTemplate<ZnxSurfaceMaterial*>& direct = element->GetDirectArray();
  // A material already in the list is refused with -1, whereas a repeated texture returns its
  // existing index.
  if (direct.Find(material) >= 0) return -1;
  // Adding a second material to an all-same element switches the element to one material per
  // polygon.
  if (element->GetMappingMode() == ZnxLayerElement::eAllSame && direct.GetCount() > 0) {
    element->SetMappingMode(ZnxLayerElement::eByPolygon);
  }
  // The material joins the scene, when there is one, before it is listed.
  if (ZnxScene* scene = GetScene()) scene->AddMember(material);
  return direct.Add(material);
}

// ---- textures -------------------------------------------------------------------------------

int32_t ZnxLayerContainer::GetTextureCount(int32_t layerIndex, int32_t type) const {
  ZnxLayer* layer = GetLayer(layerIndex);
  ZnxLayerElementTexture* element = layer ? layer->GetTextures(type) : nullptr;
  if (!element) return 0;
  // Outside index mode, the count is the direct array's length.
  if (element->GetReferenceMode() != ZnxLayerElement::eIndex) {
    return element->GetDirectArray().GetCount();
  }
  ZnxNode* node = GetNode(0);
  const int32_t available = node ? node->GetSourceObjectCount<ZnxTexture>() : 0;
  ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
  const int32_t count = indices.GetCount();
  ZnxArray<int32_t> distinct;
  // In index mode the count is the number of distinct index values, capped at the number of
  // textures connected to the first node. Example: indices 0, 2, 0, 1 with 2 connected textures
  // give 2.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t value = indices.GetAt(i);
    bool seen = false;
    for (int32_t d : distinct) seen = seen || d == value;
    if (!seen) distinct.Add(value);
  }
  return distinct.GetCount() < available ? distinct.GetCount() : available;
}

ZnxTexture* ZnxLayerContainer::GetTexture(int32_t index, int32_t layerIndex,
                                          int32_t type) const {
  ZnxLayer* layer = GetLayer(layerIndex);
  ZnxLayerElementTexture* element = layer ? layer->GetTextures(type) : nullptr;
  if (!element) return nullptr;
  if (element->GetReferenceMode() == ZnxLayerElement::eIndex) {
    ZnxNode* node = GetNode(0);
    // In index mode the index picks a texture connected to the first node, not an entry of the
    // element.
    if (!node || index < 0) return nullptr;
    return node->GetSourceObject<ZnxTexture>(index);
  }
  ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = element->GetDirectArray();
  if (index < 0 || index >= direct.GetCount()) return nullptr;
  return direct.GetAt(index);
}

int32_t ZnxLayerContainer::AddTextureToLayer(ZnxTexture* texture, int32_t layerIndex,
                                             int32_t type) {
  if (!texture || !ZnxLayerElement::IsTextureType(type) || !MakeLayersUpTo(layerIndex)) return -1;
  ZnxLayer* layer = mLayers[layerIndex];
  ZnxLayerElementTexture* element = layer->GetTextures(type);
  if (!element) {
    // A missing texture element of that type is made, owned by the container, and hung into the
    // layer.
    element = ZnxLayerElementTexture::Create(this, "");
    if (!element) return -1;
    layer->SetTextures(type, element);
  }
  ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = element->GetDirectArray();
  const int32_t existing = direct.Find(texture);
  // A texture that is already listed returns its current position and nothing is added.
  if (existing >= 0) return existing;
  if (ZnxScene* scene = GetScene()) scene->AddMember(texture);
  return direct.Add(texture);
}

int32_t ZnxLayerContainer::GetTextureIndex(const char* name, int32_t layerIndex,
                                           int32_t type) const {
  ZnxLayer* layer = GetLayer(layerIndex);
  ZnxLayerElementTexture* element = layer ? layer->GetTextures(type) : nullptr;
  if (!element || !name) return -1;
  ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = element->GetDirectArray();
  const int32_t count = direct.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxTexture* texture = direct.GetAt(i);
    // Null entries are skipped, and the first texture whose name matches exactly wins.
    if (texture && std::string_view(texture->GetName()) == name) return i;
  }
  return -1;
}
