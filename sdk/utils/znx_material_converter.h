#pragma once
// Converts a scene's textures between the two ways of attaching them. In the layer form each
// layer of a geometry holds, per texture type 14..30, a texture element naming the textures
// of every polygon beside the material element. In the connection form textures are sources
// of the channel properties of the node's materials ("DiffuseColor", "Bump" ...), several on
// one channel joined in a layered texture, and each texture names its UV set in "UVSet".
//
// Readers call ConnectTexturesToMaterials after import; writers of layer-form formats call
// AssignTexturesToLayerElements. A converter lives for one reader or writer run; what it makes
// belongs to the scene's manager.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxLayer;
class ZnxLayerContainer;
class ZnxLayerElementTexture;
class ZnxLayerElementUV;
class ZnxLayeredTexture;
class ZnxManager;
class ZnxMesh;
class ZnxNode;
class ZnxObject;
class ZnxScene;
class ZnxSurfaceMaterial;
class ZnxTexture;

class ZnxMaterialConverter {
 public:
  static constexpr int32_t kChannelCount = 17;
  // The material property of texture type 14 + index.
  static const char* const ChannelNames[kChannelCount];

  // One layer's material and textures for one polygon.
  struct MaterialRecord {
    ZnxSurfaceMaterial* mMaterial = nullptr;
    int32_t mMaterialIndex = -1;
    ZnxObject* mTextures[kChannelCount] = {};
    int32_t mBlendModes[kChannelCount] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

    bool operator==(const MaterialRecord& other) const;
    // Over the bytes of the fields in order: h = (h + b)·1025, h ^= h >> 16 per byte, then
    // h·9, h ^= h >> 11, h·32769.
    uint32_t Hash() const;
  };
  struct TextureBlend {
    ZnxTexture* mTexture;
    int32_t mBlendMode;
  };

  ZnxMaterialConverter(ZnxManager* manager, ZnxSurfaceMaterial* defaultMaterial);
  ~ZnxMaterialConverter();
  ZnxMaterialConverter(const ZnxMaterialConverter&) = delete;
  ZnxMaterialConverter& operator=(const ZnxMaterialConverter&) = delete;

  // True when every geometry node converted; the others are converted all the same.
  bool ConnectTexturesToMaterials(ZnxScene* scene);
  bool AssignTexturesToLayerElements(ZnxScene* scene);
  bool ConnectNodeTextures(ZnxNode* node);
  bool AssignNodeTextures(ZnxNode* node);

  // Material and texture elements in reference mode 2 with mapping 3 or 5, indices in range;
  // a by-polygon texture index array shorter than the polygon count is padded with -1.
  bool CheckLayerElements(ZnxNode* node, ZnxLayerContainer* geometry);
  static bool HasTextureElements(ZnxLayerContainer* geometry);
  static bool HasPolygonMapping(ZnxLayerContainer* geometry);
  static void ExpandToPolygonMapping(ZnxMesh* mesh);
  static void NameUVSets(ZnxLayerContainer* geometry);
  ZnxSurfaceMaterial* GetMaterialForPolygon(int32_t polygon, ZnxLayer* layer, ZnxNode* node);
  static int32_t GetMaterialIndexForPolygon(int32_t polygon, ZnxLayer* layer, ZnxNode* node);
  static void GetTexturesForPolygon(int32_t polygon, ZnxLayer* layer, MaterialRecord& record);
  static void ConnectTextureToChannel(ZnxSurfaceMaterial* material, ZnxObject* texture, int32_t channel);
  static void FlattenLayeredTexture(ZnxArray<TextureBlend>& list, ZnxLayeredTexture* layered);
  static ZnxLayer* FindLayerForTexture(ZnxTexture* texture, int32_t type, int32_t blendMode,
                                       ZnxLayerContainer* geometry, int32_t polygon, int32_t firstLayer);
  static void InitTextureElement(ZnxLayerElementTexture* element, int32_t count, int32_t blendMode);
  static int32_t FindUVElementByName(const ZnxArray<ZnxLayerElementUV*>& list, ZnxTexture* texture);
  static int32_t ToLayeredBlendMode(int32_t mode) { return mode >= 0 && mode <= 30 ? mode : 5; }
  static int32_t ToElementBlendMode(int32_t mode) { return mode >= 0 && mode <= 30 ? mode : 5; }

  ZnxSurfaceMaterial* GetDefaultMaterial() const { return mDefaultMaterial; }

 private:
  struct Tables;

  // The attribute's part of ConnectNodeTextures; false stops the node.
  bool ConnectAttributeTextures(ZnxNode* node, ZnxLayerContainer* geometry, bool& stop);
  ZnxLayeredTexture* ShareLayeredTexture(ZnxLayeredTexture* texture);

  ZnxManager* mManager;
  ZnxSurfaceMaterial* mDefaultMaterial;
  Tables* mTables;
};
