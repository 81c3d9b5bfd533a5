/*
 * Tests ZnxNameClashChecker on small hierarchies built in a fresh manager for each test. The cases
 * cover the preorder order of accepted nodes, the rule that only the later node of a pair clashes,
 * comparison with a reference scene, the check switches, generic-node look-ups, and the material,
 * texture and video checks reached through mesh layers. Helpers build parent-child trees, mesh
 * nodes whose layer elements carry a chosen reference mode, and textures with a video connected as
 * a source. Returned arrays are held by reference because the checker owns them.
 */
#include "sdk/utils/znx_name_clash_checker.h"

#include <gtest/gtest.h>

#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

class NameClashTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // With a container, here a scene, the nodes are created in it rather than in the manager.
  ZnxNode* Tree(const char* parentName, std::initializer_list<const char*> children, ZnxObject* container = nullptr) {
    ZnxNode* parent = container ? ZnxNode::Create(container, parentName) : ZnxNode::Create(mManager, parentName);
    for (const char* name : children) {
      ZnxNode* child = container ? ZnxNode::Create(container, name) : ZnxNode::Create(mManager, name);
      parent->AddChild(child);
    }
    return parent;
  }

  // A node under the parent with a mesh of the given number of layers, each with a material
  // element in the reference mode; the node uses the materials, the first layer's diffuse
  // element refers to the textures.
  ZnxNode* GeometryNode(ZnxNode* parent, const char* name, std::initializer_list<ZnxSurfaceMaterial*> materials,
                        std::initializer_list<ZnxTexture*> textures, int32_t layers = 1,
                        int32_t referenceMode = ZnxLayerElement::eIndexToDirect) {
    ZnxNode* node = ZnxNode::Create(mManager, name);
    parent->AddChild(node);
    ZnxMesh* mesh = ZnxMesh::Create(mManager, name);
    node->SetNodeAttribute(mesh);
    for (int32_t i = 0; i < layers; ++i) {
      mesh->CreateLayer();
      // Gives one material element per layer, all in the chosen mode; CheckMaterials reads only
      // layers whose element is not in eIndex mode.
      ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mesh, "");
      element->SetReferenceMode(referenceMode);
      mesh->GetLayer(i)->SetMaterials(element);
    }
    for (ZnxSurfaceMaterial* material : materials) node->AddMaterial(material);
    // The texture element exists only on layer 0, in the diffuse channel, so the textures are
    // visited once however many layers the mesh has.
    ZnxLayerElementTexture* element = ZnxLayerElementTexture::Create(mesh, "");
    element->SetReferenceMode(referenceMode);
    mesh->GetLayer(0)->SetTextures(ZnxLayerElement::eTextureDiffuse, element);
    for (ZnxTexture* texture : textures) element->GetDirectArray().Add(texture);
    return node;
  }
  ZnxTexture* TextureWithVideo(const char* name, const char* videoName) {
    ZnxTexture* texture = ZnxTexture::Create(mManager, name);
    // CheckVideos finds a video as a source of the texture's root property, so connecting it here
    // is what lets the checker reach it.
    texture->GetRootProperty().ConnectSource(ZnxVideo::Create(mManager, videoName));
    return texture;
  }
  // Node and generic-node checks are on by default; this turns on the other three kinds.
  ZnxNameClashChecker* AllOn(ZnxNameClashChecker* checker) {
    for (int32_t kind : {ZnxNameClashChecker::eMaterials, ZnxNameClashChecker::eTextures, ZnxNameClashChecker::eVideos}) {
      checker->SetCheck(kind, true);
    }
    return checker;
  }

  ZnxManager* mManager = nullptr;
};

// In preorder the tree reads P, A, B, A. The second A is the first node whose name was already
// seen on a different node, so it alone clashes and is accepted, while all four nodes are seen.
TEST_F(NameClashTest, OnlyTheLaterNodeOfAPairClashes) {
  ZnxNode* root = Tree("P", {"A", "B", "A"});
  ZnxNameClashChecker checker;
  const ZnxArray<ZnxNode*>& accepted = checker.Run(root);
  ASSERT_EQ(accepted.GetCount(), 1);
  EXPECT_EQ(accepted[0], root->GetChild(2));
  ASSERT_EQ(checker.GetNodeClashes().GetCount(), 1);
  EXPECT_EQ(checker.GetNodeClashes()[0], root->GetChild(2));
  EXPECT_EQ(checker.GetNodesSeen().GetCount(), 4);
  EXPECT_EQ(checker.GetStartNode(), root);
  EXPECT_EQ(checker.GetMaterialClashes().GetCount(), 0);

  // A second run sees the same objects again: they are not added twice, and clash with
  // nothing but themselves.
  checker.Run(root);
  EXPECT_EQ(checker.GetNodesSeen().GetCount(), 4);
  // Reset empties both the records and the accepted list.
  checker.Reset();
  EXPECT_EQ(checker.GetNodesSeen().GetCount(), 0);
  EXPECT_EQ(checker.GetAcceptedNodes().GetCount(), 0);
}

// The reference hierarchy holds an A under group, so the incoming A clashes. C and the incoming
// root X find nothing.
TEST_F(NameClashTest, ReferenceSceneNamesClashWithNewNodes) {
  ZnxScene* reference = ZnxScene::Create(mManager, "reference");
  ASSERT_NE(reference->GetRootNode(), nullptr);
  reference->GetRootNode()->AddChild(Tree("group", {"A"}, reference));
  ZnxNode* incoming = Tree("X", {"A", "C"});
  ZnxNameClashChecker checker(reference);
  checker.Run(incoming);
  ASSERT_EQ(checker.GetNodeClashes().GetCount(), 1);
  EXPECT_EQ(checker.GetNodeClashes()[0], incoming->GetChild(0));
}

// With node checks off, nodes are appended without a duplicate test: two runs over three nodes
// give six entries, and nothing is accepted.
TEST_F(NameClashTest, SwitchedOffKindsOnlyCollect) {
  ZnxNode* root = Tree("P", {"A", "A"});
  ZnxNameClashChecker checker;
  EXPECT_TRUE(checker.GetCheck(ZnxNameClashChecker::eNodes));
  EXPECT_FALSE(checker.GetCheck(ZnxNameClashChecker::eMaterials));
  EXPECT_FALSE(checker.GetCheck(7));
  checker.SetCheck(ZnxNameClashChecker::eNodes, false);
  EXPECT_EQ(checker.Run(root).GetCount(), 0);
  checker.Run(root);
  EXPECT_EQ(checker.GetNodesSeen().GetCount(), 6);  // no duplicate test while off
  EXPECT_EQ(checker.GetNodeClashes().GetCount(), 0);
}

// Without a reference scene, and with nothing seen, every name misses. With one, the generic node
// created in that scene is found, and that found object is what the clash list holds.
TEST_F(NameClashTest, GenericNodeNames) {
  ZnxNameClashChecker checker;
  EXPECT_FALSE(checker.CheckGenericNodeName(nullptr));
  EXPECT_FALSE(checker.CheckGenericNodeName("anything"));
  checker.SetCheck(ZnxNameClashChecker::eGenericNodes, false);
  EXPECT_FALSE(checker.CheckGenericNodeName("anything"));
  EXPECT_EQ(checker.GetGenericNodeClashes().GetCount(), 0);

  ZnxScene* reference = ZnxScene::Create(mManager, "reference");
  ZnxGenericNode* held = ZnxGenericNode::Create(static_cast<ZnxObject*>(reference), "held");
  ZnxNameClashChecker against(reference);
  EXPECT_TRUE(against.CheckGenericNodeName("held"));
  EXPECT_FALSE(against.CheckGenericNodeName("free"));
  ASSERT_EQ(against.GetGenericNodeClashes().GetCount(), 1);
  EXPECT_EQ(against.GetGenericNodeClashes()[0], held);
}

// Trace: first records wood, stone, grain and clip. sharing meets the same objects, which only
// find themselves. second's otherWood and otherGrain find different objects under wood and grain,
// while its video, other clip, is new. moss is new, but its video is a second object named clip.
// Each kind ends with three seen and one clash, and root, having no geometry, is not accepted.
TEST_F(NameClashTest, MaterialsTexturesAndVideosClashByName) {
  ZnxNode* root = ZnxNode::Create(mManager, "root");
  ZnxSurfaceMaterial* wood = ZnxSurfaceMaterial::Create(mManager, "wood");
  ZnxSurfaceMaterial* otherWood = ZnxSurfaceMaterial::Create(mManager, "wood");
  ZnxSurfaceMaterial* stone = ZnxSurfaceMaterial::Create(mManager, "stone");
  ZnxTexture* grain = TextureWithVideo("grain", "clip");
  ZnxTexture* otherGrain = TextureWithVideo("grain", "other clip");
  ZnxTexture* moss = TextureWithVideo("moss", "clip");
  ZnxNode* first = GeometryNode(root, "first", {wood, stone}, {grain});
  ZnxNode* sharing = GeometryNode(root, "sharing", {wood, stone}, {grain});  // same objects: no clash
  ZnxNode* second = GeometryNode(root, "second", {otherWood}, {otherGrain});
  ZnxNode* videoOnly = GeometryNode(root, "video only", {}, {moss});

  ZnxNameClashChecker checker;
  const ZnxArray<ZnxNode*>& accepted = AllOn(&checker)->Run(root);
  ASSERT_EQ(accepted.GetCount(), 2);
  EXPECT_EQ(accepted[0], second);
  EXPECT_EQ(accepted[1], videoOnly);  // its only clash is its texture's video
  (void)first;
  (void)sharing;
  struct Case {
    const char* label;
    const ZnxArray<ZnxObject*>& seen;
    int32_t seenCount;
    const ZnxArray<ZnxObject*>& clashes;
    ZnxObject* clash;
  };
  // The expected video clash is moss's own video, reached as the first source of its root
  // property.
  const Case cases[] = {
      {"materials", checker.GetMaterialsSeen(), 3, checker.GetMaterialClashes(), otherWood},
      {"textures", checker.GetTexturesSeen(), 3, checker.GetTextureClashes(), otherGrain},
      {"videos", checker.GetVideosSeen(), 3, checker.GetVideoClashes(),
       moss->GetRootProperty().GetSource(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.seen.GetCount(), c.seenCount);
    ASSERT_EQ(c.clashes.GetCount(), 1);
    EXPECT_EQ(c.clashes[0], c.clash);
  }
}

// The reference scene holds a wood material and a grain texture. The node's elements are in eIndex
// mode, so its material and texture are not even seen, let alone compared.
TEST_F(NameClashTest, ReferenceSceneMaterialsClashAndIndexElementsContributeNothing) {
  ZnxScene* reference = ZnxScene::Create(mManager, "reference");
  ZnxSurfaceMaterial::Create(static_cast<ZnxObject*>(reference), "wood");
  ZnxTexture::Create(static_cast<ZnxObject*>(reference), "grain");
  ZnxNode* root = ZnxNode::Create(mManager, "root");
  ZnxSurfaceMaterial* wood = ZnxSurfaceMaterial::Create(mManager, "wood");
  ZnxTexture* grain = ZnxTexture::Create(mManager, "grain");
  GeometryNode(root, "by index", {wood}, {grain}, 1, ZnxLayerElement::eIndex);

  ZnxNameClashChecker checker(reference);
  AllOn(&checker)->Run(root);
  EXPECT_EQ(checker.GetMaterialsSeen().GetCount(), 0);
  EXPECT_EQ(checker.GetTexturesSeen().GetCount(), 0);

  // The same wood and grain under default-mode elements now clash through the reference scene.
  // Reset runs first, so only this run is counted.
  ZnxNode* direct = GeometryNode(root, "direct", {wood}, {grain});
  checker.Reset();
  ASSERT_EQ(checker.Run(root).GetCount(), 1);
  EXPECT_EQ(checker.GetAcceptedNodes()[0], direct);
  ASSERT_EQ(checker.GetMaterialClashes().GetCount(), 1);
  EXPECT_EQ(checker.GetMaterialClashes()[0], wood);
  ASSERT_EQ(checker.GetTextureClashes().GetCount(), 1);
  EXPECT_EQ(checker.GetTextureClashes()[0], grain);
}

// Materials are off by default and are only collected: wood once for each layer of the two-layer
// mesh, plus otherWood, gives three, and the equal names raise no clash.
TEST_F(NameClashTest, DefaultSwitchesCollectMaterialsPerLayerWithoutClashes) {
  ZnxNode* root = ZnxNode::Create(mManager, "root");
  ZnxSurfaceMaterial* wood = ZnxSurfaceMaterial::Create(mManager, "wood");
  ZnxSurfaceMaterial* otherWood = ZnxSurfaceMaterial::Create(mManager, "wood");
  GeometryNode(root, "two layers", {wood}, {}, 2);
  GeometryNode(root, "one layer", {otherWood}, {});
  ZnxNameClashChecker checker;
  EXPECT_EQ(checker.Run(root).GetCount(), 0);
  EXPECT_EQ(checker.GetMaterialsSeen().GetCount(), 3);  // once per qualifying layer
  EXPECT_EQ(checker.GetMaterialClashes().GetCount(), 0);
  EXPECT_EQ(checker.GetTextureClashes().GetCount(), 0);
  EXPECT_EQ(checker.GetVideoClashes().GetCount(), 0);
}

}  // namespace
