#pragma once
// A node attribute that owns layers and the layer elements hung into them. Every geometry
// derives from it. It also answers material and texture questions for its layers: materials
// live on the node that uses the geometry, textures in the texture elements of the layers.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/scene/znx_node_attribute.h"

class ZnxLayer;
class ZnxLayerElement;
class ZnxSurfaceMaterial;
class ZnxTexture;

class ZnxLayerContainer : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxLayerContainer);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void Destruct(bool recursive) override;
  void JoinDocument(ZnxDocument* document) override;
  bool ConnectNotify(const ZnxConnectEvent& event) override;
  int32_t GetAttributeType() const override { return eUnknown; }

  // Index of a new empty layer at the end, or -1.
  int32_t CreateLayer();
  // Deletes every layer, then clears every owned element and drops one reference to it.
  void ClearLayers();
  int32_t GetLayerCount() const { return mLayers.GetCount(); }
  // Layers holding an element of the type: with the UV flag only the UV slots of 14..30.
  int32_t GetLayerCount(int32_t type, bool isUV = false) const;
  ZnxLayer* GetLayer(int32_t index) const;
  // The n-th layer (from 0) that holds an element of the type.
  ZnxLayer* GetLayer(int32_t n, int32_t type, bool isUV) const;
  int32_t GetLayerIndex(int32_t n, int32_t type, bool isUV = false) const;
  // How many layers before the one at the index hold such an element; -1 when it holds none.
  int32_t GetLayerTypedIndex(int32_t index, int32_t type, bool isUV = false) const;
  void CopyLayers(const ZnxLayerContainer& other);
  bool ConvertDirectToIndexToDirect(int32_t layerIndex);

  // The element list: every element whose owner is this container. Only the elements'
  // SetOwner calls these.
  int32_t RegisterElement(ZnxLayerElement* element);
  void UnregisterElement(ZnxLayerElement* element);
  int32_t GetElementCount() const { return mElements.GetCount(); }

  // Materials of the given node, or of the first node that uses the container.
  int32_t GetNodeMaterialCount(ZnxNode* node = nullptr) const;
  ZnxSurfaceMaterial* GetNodeMaterial(int32_t index, ZnxNode* node = nullptr) const;
  int32_t GetMaterialIndex(const char* name, ZnxNode* node = nullptr) const;
  // To the node, or with the flag into the layer's material element (older data), which the
  // container owns; while a node uses the geometry that element lists the node's materials.
  int32_t AddMaterial(ZnxSurfaceMaterial* material, int32_t layerIndex = 0,
                      ZnxNode* node = nullptr, bool intoLayer = false);

  int32_t GetTextureCount(int32_t layerIndex, int32_t type) const;
  ZnxTexture* GetTexture(int32_t index, int32_t layerIndex, int32_t type) const;
  int32_t AddTextureToLayer(ZnxTexture* texture, int32_t layerIndex, int32_t type);
  int32_t GetTextureIndex(const char* name, int32_t layerIndex, int32_t type) const;

 protected:
  ZnxLayerContainer(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}
  ~ZnxLayerContainer() override;

 private:
  ZnxNode* NodeOrFirst(ZnxNode* node) const;
  // Appends layers until the index exists; false for a negative index or a failed layer.
  bool MakeLayersUpTo(int32_t index);

  ZnxArray<ZnxLayer*> mLayers;
  ZnxArray<ZnxLayerElement*> mElements;
};
