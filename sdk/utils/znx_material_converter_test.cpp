/*
 * Tests that drive ZnxMaterialConverter in both directions on small scenes. Each test gets a new
 * manager and scene from the fixture. Helpers build triangle meshes, textures and diffuse texture
 * elements. Import tests call ConnectTexturesToMaterials and then inspect node materials, channel
 * sources and the layer elements that remain. Export tests start from channel connections and
 * check the texture elements that AssignTexturesToLayerElements writes. The remaining tests call
 * the static helpers and the record hash directly.
 */
#include "sdk/utils/znx_material_converter.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

class MaterialConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  // Everything the converter makes belongs to the manager, so destroying it here is the only
  // cleanup any test does.
  void TearDown() override { mManager->Destroy(); }

  // A node with a mesh of `polygons` triangles.
  ZnxNode* MeshNode(const char* name, int32_t polygons) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    mScene->GetRootNode()->AddChild(node);
    ZnxMesh* mesh = ZnxMesh::Create(static_cast<ZnxObject*>(mScene), "");
    // Three control points serve every polygon: each triangle reuses indices 0, 1 and 2, because
    // the tests only need a polygon count.
    mesh->InitControlPoints(3);
    for (int32_t p = 0; p < polygons; ++p) {
      mesh->BeginPolygon();
      for (int32_t c = 0; c < 3; ++c) mesh->AddPolygon(c);
      mesh->EndPolygon();
    }
    node->SetNodeAttribute(mesh);
    return node;
  }
  ZnxTexture* Texture(const char* name) { return ZnxTexture::Create(static_cast<ZnxObject*>(mScene), name); }
  // A diffuse texture element on the layer: all polygons use the texture (by polygon when
  // given indices).
  static ZnxLayerElementTexture* Diffuse(ZnxMesh* mesh, int32_t layerIndex, ZnxTexture* texture,
                                          std::initializer_list<int32_t> indices, int32_t blend) {
    while (mesh->GetLayerCount() <= layerIndex) mesh->CreateLayer();
    // The loop above creates any missing layers up to layerIndex, so asking for layer 1 also
    // creates layer 0.
    ZnxLayerElementTexture* element = ZnxLayerElementTexture::Create(mesh, "");
    element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    // A single index gives an all-same element, where index 0 selects the one texture. More
    // indices give one entry per polygon, and fewer may be passed than there are polygons to test
    // padding.
    element->SetMappingMode(indices.size() == 1 ? ZnxLayerElement::eAllSame : ZnxLayerElement::eByPolygon);
    element->SetBlendMode(blend);
    // The direct array holds only this texture, so 0 is the only in-range index and -1 means none.
    element->GetDirectArray().Add(texture);
    for (int32_t index : indices) element->GetIndexArray().Add(index);
    mesh->GetLayer(layerIndex)->SetTextures(ZnxLayerElement::eTextureDiffuse, element);
    return element;
  }
  // When several layers feed the diffuse channel, the single source found here is a layered
  // texture rather than the textures themselves.
  static ZnxObject* DiffuseSource(ZnxSurfaceMaterial* material) {
    ZnxProperty property = material->FindProperty("DiffuseColor");
    return property.CountSources() > 0 ? property.GetSource(0) : nullptr;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

// With no material element and no default material, the converter creates a phong named after the
// node plus "Mat". It moves the texture onto that phong's diffuse channel and leaves an all-same
// material element with index 0.
TEST_F(MaterialConverterTest, TexturesWithoutAMaterialGetAPhongNamedAfterTheNode) {
  ZnxNode* node = MeshNode("box", 1);
  ZnxTexture* texture = Texture("wood");
  Diffuse(node->GetMesh(), 0, texture, {0}, 0);
  ZnxMaterialConverter converter(mManager, nullptr);
  ASSERT_TRUE(converter.ConnectTexturesToMaterials(mScene));
  ASSERT_EQ(node->GetMaterialCount(), 1);
  ZnxSurfaceMaterial* material = node->GetMaterial(0);
  EXPECT_STREQ(material->GetName(), "boxMat");
  EXPECT_NE(ZnxObjectCast<ZnxSurfacePhong>(material), nullptr);
  EXPECT_EQ(DiffuseSource(material), texture);
  ZnxLayer* layer = node->GetMesh()->GetLayer(0);
  EXPECT_EQ(layer->GetTextures(ZnxLayerElement::eTextureDiffuse), nullptr) << "no texture elements after import";
  ZnxLayerElementMaterial* element = layer->GetMaterials();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetMappingMode(), ZnxLayerElement::eAllSame);
  ASSERT_EQ(element->GetIndexArray().GetCount(), 1);
  EXPECT_EQ(element->GetIndexArray().GetAt(0), 0);
}

// Layer 0 holds "lower" with blend 1 and layer 1 holds "upper" with blend 2. The layered texture
// keeps its sources in layer order, and each source keeps its layer's blend mode.
TEST_F(MaterialConverterTest, TwoLayersOfDiffuseTexturesBecomeOneLayeredTexture) {
  ZnxNode* node = MeshNode("n", 1);
  ZnxTexture* lower = Texture("lower");
  ZnxTexture* upper = Texture("upper");
  Diffuse(node->GetMesh(), 0, lower, {0}, 1);
  Diffuse(node->GetMesh(), 1, upper, {0}, 2);
  ZnxMaterialConverter converter(mManager, nullptr);
  ASSERT_TRUE(converter.ConnectTexturesToMaterials(mScene));
  ASSERT_EQ(node->GetMaterialCount(), 1);
  auto* layered = ZnxObjectCast<ZnxLayeredTexture>(DiffuseSource(node->GetMaterial(0)));
  ASSERT_NE(layered, nullptr);
  EXPECT_STREQ(layered->GetName(), "NewLayeredTexture0");
  ASSERT_EQ(layered->GetSourceObjectCount<ZnxTexture>(), 2);
  EXPECT_EQ(layered->GetSourceObject<ZnxTexture>(0), lower);
  EXPECT_EQ(layered->GetSourceObject<ZnxTexture>(1), upper);
  int32_t mode = -1;
  ASSERT_TRUE(layered->GetTextureBlendMode(0, mode));
  EXPECT_EQ(mode, 1);
  ASSERT_TRUE(layered->GetTextureBlendMode(1, mode));
  EXPECT_EQ(mode, 2);
}

// Both nodes produce identical layered textures. The second node reuses the first one, so the
// scene ends up holding exactly one layered texture.
TEST_F(MaterialConverterTest, EqualLayeredTexturesOfDifferentNodesAreMerged) {
  ZnxTexture* lower = Texture("lower");
  ZnxTexture* upper = Texture("upper");
  ZnxNode* nodes[2] = {MeshNode("a", 1), MeshNode("b", 1)};
  for (ZnxNode* node : nodes) {
    Diffuse(node->GetMesh(), 0, lower, {0}, 1);
    Diffuse(node->GetMesh(), 1, upper, {0}, 2);
  }
  ZnxMaterialConverter converter(mManager, nullptr);
  ASSERT_TRUE(converter.ConnectTexturesToMaterials(mScene));
  EXPECT_EQ(DiffuseSource(nodes[0]->GetMaterial(0)), DiffuseSource(nodes[1]->GetMaterial(0)));
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxLayeredTexture>(), 1) << "the duplicate is destroyed";
}

// Two nodes use the same material and the same texture. The converter replaces the material with
// one clone that keeps its name, and both nodes share that clone.
TEST_F(MaterialConverterTest, NodesSharingMaterialAndTexturesShareTheClone) {
  ZnxSurfaceMaterial* shared = ZnxSurfacePhong::Create(static_cast<ZnxObject*>(mScene), "shared");
  ZnxTexture* texture = Texture("t");
  ZnxNode* nodes[2] = {MeshNode("a", 1), MeshNode("b", 1)};
  for (ZnxNode* node : nodes) {
    node->AddMaterial(shared);
    ZnxMesh* mesh = node->GetMesh();
    ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mesh, "");
    element->SetMappingMode(ZnxLayerElement::eAllSame);
    element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    element->GetIndexArray().Add(0);
    // Creating layer 0 first puts the material element and the diffuse element that Diffuse adds
    // on the same layer.
    if (!mesh->GetLayer(0)) mesh->CreateLayer();
    mesh->GetLayer(0)->SetMaterials(element);
    Diffuse(mesh, 0, texture, {0}, 0);
  }
  ZnxMaterialConverter converter(mManager, nullptr);
  ASSERT_TRUE(converter.ConnectTexturesToMaterials(mScene));
  ASSERT_EQ(nodes[0]->GetMaterialCount(), 1);
  EXPECT_EQ(nodes[0]->GetMaterial(0), nodes[1]->GetMaterial(0));
  EXPECT_NE(nodes[0]->GetMaterial(0), shared);
  EXPECT_STREQ(nodes[0]->GetMaterial(0)->GetName(), "shared");
  // The loop below confirms that no material left in the scene is the original one.
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxSurfaceMaterial>() >= 1, true);
  for (int32_t i = 0; i < mScene->GetSourceObjectCount<ZnxSurfaceMaterial>(); ++i) {
    EXPECT_NE(mScene->GetSourceObject<ZnxSurfaceMaterial>(i), shared) << "the old material is destroyed";
  }
}

// The first check fails for lack of a material element. Once one is added, the check passes and
// pads the two-entry by-polygon index array to three entries with -1.
TEST_F(MaterialConverterTest, ChecksPadShortIndexArraysAndRefuseBadIndices) {
  ZnxNode* node = MeshNode("n", 3);
  ZnxMesh* mesh = node->GetMesh();
  ZnxLayerElementTexture* element = Diffuse(mesh, 0, Texture("t"), {0, 0}, 0);
  ZnxMaterialConverter converter(mManager, nullptr);
  EXPECT_FALSE(converter.CheckLayerElements(node, mesh)) << "layer 0 has no material element";
  node->AddMaterial(ZnxSurfacePhong::Create(static_cast<ZnxObject*>(mScene), "m"));
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "");
  materials->SetMappingMode(ZnxLayerElement::eAllSame);
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  materials->GetIndexArray().Add(0);
  mesh->GetLayer(0)->SetMaterials(materials);
  EXPECT_TRUE(converter.CheckLayerElements(node, mesh));
  ASSERT_EQ(element->GetIndexArray().GetCount(), 3);
  EXPECT_EQ(element->GetIndexArray().GetAt(2), -1);
  // Index 7 points past the single texture in the direct array.
  element->GetIndexArray().SetAt(1, 7);
  EXPECT_FALSE(converter.CheckLayerElements(node, mesh)) << "a texture index past the textures";
  element->GetIndexArray().SetAt(1, 0);
  // Index 1 points past the node's only material.
  materials->GetIndexArray().SetAt(0, 1);
  EXPECT_FALSE(converter.CheckLayerElements(node, mesh)) << "a material index past the node's materials";
  // The whole-scene run reports false because node "n" still fails its check.
  EXPECT_FALSE(converter.ConnectTexturesToMaterials(mScene));
  // A mesh with no texture elements has nothing to convert, which counts as success.
  EXPECT_TRUE(converter.ConnectNodeTextures(MeshNode("plain", 1))) << "nothing to convert";
}

TEST_F(MaterialConverterTest, UVSetsAreNamedAndTexturesCarryTheirNames) {
  ZnxNode* node = MeshNode("n", 1);
  ZnxMesh* mesh = node->GetMesh();
  ZnxTexture* texture = Texture("t");
  Diffuse(mesh, 0, texture, {0}, 0);
  ZnxLayerElementUV* uvs = mesh->CreateElementUV("");
  // The unnamed UV element is named "UVSet0", and the texture's UVSet property receives the same
  // name.
  ZnxMaterialConverter::NameUVSets(mesh);
  EXPECT_STREQ(uvs->GetName(), "UVSet0");
  EXPECT_EQ(texture->UVSet.Get<ZnxString>(), ZnxString("UVSet0"));
}

// Export with two polygons: polygon 0 uses material "m", whose Bump channel has a texture, and
// polygon 1 has no material.
TEST_F(MaterialConverterTest, ExportPutsChannelTexturesIntoLayerElements) {
  ZnxNode* node = MeshNode("n", 2);
  ZnxMesh* mesh = node->GetMesh();
  ZnxSurfaceMaterial* material = ZnxSurfacePhong::Create(static_cast<ZnxObject*>(mScene), "m");
  node->AddMaterial(material);
  ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mesh, "");
  element->SetMappingMode(ZnxLayerElement::eByPolygon);
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  element->GetIndexArray().Add(0);
  // Material index -1 gives polygon 1 no material, so its bump texture index must also be -1.
  element->GetIndexArray().Add(-1);
  if (!mesh->GetLayer(0)) mesh->CreateLayer();
  mesh->GetLayer(0)->SetMaterials(element);
  ZnxTexture* texture = Texture("t");
  material->FindProperty("Bump").ConnectSource(texture);
  ZnxMaterialConverter converter(mManager, nullptr);
  ASSERT_TRUE(converter.AssignTexturesToLayerElements(mScene));
  ZnxLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures(ZnxLayerElement::eTextureBump);
  ASSERT_NE(textures, nullptr);
  // The bump element follows the material element's by-polygon mapping, with one index per
  // polygon.
  EXPECT_EQ(textures->GetMappingMode(), ZnxLayerElement::eByPolygon);
  ASSERT_EQ(textures->GetIndexArray().GetCount(), 2);
  EXPECT_EQ(textures->GetIndexArray().GetAt(0), 0);
  EXPECT_EQ(textures->GetIndexArray().GetAt(1), -1);
  EXPECT_EQ(textures->GetDirectArray().GetAt(0), texture);
  EXPECT_EQ(material->FindProperty("Bump").CountSources(), 0) << "no channel connections after export";
  // Already in layer form: nothing changes and it succeeds.
  EXPECT_TRUE(converter.AssignNodeTextures(node));
}

TEST_F(MaterialConverterTest, RecordHashFollowsTheFormula) {
  // Over no bytes the hash is the final mixing of 0.
  ZnxMaterialConverter::MaterialRecord a, b;
  EXPECT_EQ(a.Hash(), b.Hash());
  EXPECT_TRUE(a == b);
  // Changing a single blend mode from the default 5 to 2 must change both equality and the hash.
  b.mBlendModes[3] = 2;
  EXPECT_FALSE(a == b);
  EXPECT_NE(a.Hash(), b.Hash());
  // Out-of-range modes such as 31 and -1 fall back to 5, the same value a default record holds.
  // The top valid mode, 30, passes through unchanged.
  EXPECT_EQ(ZnxMaterialConverter::ToLayeredBlendMode(31), 5);
  EXPECT_EQ(ZnxMaterialConverter::ToElementBlendMode(-1), 5);
  EXPECT_EQ(ZnxMaterialConverter::ToElementBlendMode(30), 30);
}

}  // namespace
