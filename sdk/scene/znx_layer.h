#pragma once
// One layer of a layer container: a slot per layer-element kind 1..13 and, for each texture
// type 14..30, a UV slot and a texture slot. The layer only points at elements; they belong to
// the container.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/scene/znx_layer_element.h"

class ZnxLayerContainer;
class ZnxLayerElementMaterial;
class ZnxLayerElementUserData;
class ZnxObjectContentStream;

class ZnxLayer {
 public:
  explicit ZnxLayer(ZnxLayerContainer* owner) : mOwner(owner) {}
  // Touches no element.
  virtual ~ZnxLayer() = default;
  virtual int64_t MemorySize();
  ZnxLayer(const ZnxLayer&) = delete;
  ZnxLayer& operator=(const ZnxLayer&) = delete;

  ZnxLayerContainer* GetOwner() const { return mOwner; }

  ZnxLayerElementNormal* GetNormals() const;
  ZnxLayerElementBinormal* GetBinormals() const;
  ZnxLayerElementTangent* GetTangents() const;
  ZnxLayerElementMaterial* GetMaterials() const;
  ZnxLayerElementPolygonGroup* GetPolygonGroups() const;
  ZnxLayerElementVertexColor* GetVertexColors() const;
  ZnxLayerElementSmoothing* GetSmoothing() const;
  ZnxLayerElementCrease* GetVertexCrease() const;
  ZnxLayerElementCrease* GetEdgeCrease() const;
  ZnxLayerElementHole* GetHole() const;
  ZnxLayerElementUserData* GetUserData() const;
  ZnxLayerElementVisibility* GetVisibility() const;
  // Null outside 14..30.
  ZnxLayerElementUV* GetUVs(int32_t type = ZnxLayerElement::eTextureDiffuse) const;
  ZnxLayerElementTexture* GetTextures(int32_t type) const;
  // Kinds 1..13 take their slot; 14..30 the UV slot with the flag, else the texture slot.
  ZnxLayerElement* GetLayerElementOfType(int32_t type, bool isUV = false) const;

  // The old element is neither released nor destroyed.
  void SetNormals(ZnxLayerElementNormal* element);
  void SetBinormals(ZnxLayerElementBinormal* element);
  void SetTangents(ZnxLayerElementTangent* element);
  void SetMaterials(ZnxLayerElementMaterial* element);
  void SetPolygonGroups(ZnxLayerElementPolygonGroup* element);
  void SetVertexColors(ZnxLayerElementVertexColor* element);
  void SetSmoothing(ZnxLayerElementSmoothing* element);
  void SetVertexCrease(ZnxLayerElementCrease* element);
  void SetEdgeCrease(ZnxLayerElementCrease* element);
  void SetHole(ZnxLayerElementHole* element);
  void SetUserData(ZnxLayerElementUserData* element);
  void SetVisibility(ZnxLayerElementVisibility* element);
  // Type 14 also fills the kind-6 slot.
  void SetUVs(ZnxLayerElementUV* element, int32_t type = ZnxLayerElement::eTextureDiffuse);
  // Adds a reference to the element and gives it the channel's data type.
  void SetTextures(int32_t type, ZnxLayerElementTexture* element);
  // Stores by the lookup rule, without references or data types.
  void SetLayerElementOfType(ZnxLayerElement* element, int32_t type, bool isUV = false);

  // A new element with an empty name, owned by the layer's container; kind 12 only returns
  // the current user data.
  ZnxLayerElement* CreateLayerElementOfType(int32_t type, bool isUV = false);

  int32_t GetUVSetCount() const;
  ZnxArray<int32_t> GetUVSetChannels() const;
  ZnxArray<ZnxLayerElementUV*> GetUVSets() const;

  // Clears and destroys every element in a slot.
  void Clear();
  // This layer becomes a copy of the other, with new elements owned by this layer's container.
  void Copy(const ZnxLayer& other);

  bool ContentWriteTo(ZnxObjectContentStream& stream);
  bool ContentReadFrom(ZnxObjectContentStream& stream);

 private:
  ZnxLayerElement** Slot(int32_t type, bool isUV);
  ZnxLayerElement* const* Slot(int32_t type, bool isUV) const;

  ZnxLayerContainer* mOwner;
  ZnxLayerElement* mElements[13] = {};
  ZnxLayerElementUV* mUVs[ZnxLayerElement::kTextureTypeCount] = {};
  ZnxLayerElementTexture* mTextures[ZnxLayerElement::kTextureTypeCount] = {};
};
