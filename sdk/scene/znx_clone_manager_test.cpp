/*
 * Runs the clone manager on small scenes built in a fresh manager for each test. The fixture
 * registers a class whose Clone always fails, to drive failing runs. It also creates two scenes:
 * mScene holds the originals and mOtherScene serves as a container in another document. The tests
 * cover the one-call Clone from start to finish, then single steps on their own: the geometry
 * rule, the document flag and the re-pointing of layer elements.
 */
#include "sdk/scene/znx_clone_manager.h"

#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace clone_manager_test {

// An object whose copy cannot be made.
class Uncopyable : public ZnxObject {
  ZNX_OBJECT_DECLARE(Uncopyable);

 public:
  // Null for every clone type, so any run that includes this object records a failure.
  ZnxObject* Clone(int32_t, ZnxObject*, void*) const override { return nullptr; }

 protected:
  Uncopyable(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(Uncopyable)

}  // namespace clone_manager_test

namespace {

using namespace clone_manager_test;

class CloneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    struct Row {
      const char* name;
      ZnxObjectAllocator allocator;
      ZnxClassId* slot;
    };
    // The slot receives the class id that the manager assigns at registration.
    const Row rows[] = {
        {"TestUncopyable", &Uncopyable::Allocate, &Uncopyable::ClassId},
    };
    for (const Row& row : rows) {
      // Registered as a direct subclass of ZnxObject, with no further callbacks.
      mManager->RegisterClass(row.name, ZnxObject::ClassId, row.allocator, nullptr, nullptr, row.slot);
    }
    mScene = ZnxScene::Create(mManager, "scene");
    mOtherScene = ZnxScene::Create(mManager, "other");
  }
  // Every object in a test is made through mManager, which is destroyed after each test.
  void TearDown() override { mManager->Destroy(); }

  // Nodes made here have mScene as a destination, which Reconnect must not carry over to a copy.
  ZnxNode* NodeInScene(const char* name) { return ZnxNode::Create(static_cast<ZnxObject*>(mScene), name); }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxScene* mOtherScene = nullptr;
};

TEST_F(CloneManagerTest, LoneObjectIsCopiedIntoTheContainerOnly) {
  ZnxNode* node = NodeInScene("lone");
  // A changed value shows that the copy takes the original's property values.
  node->SetVisibility(false);
  ZnxStatus status;
  ZnxObject* copy = ZnxCloneManager::Clone(node, nullptr, mScene, &status);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(status.Error());
  EXPECT_NE(copy, node);
  EXPECT_STREQ(copy->GetName(), "lone");
  EXPECT_FALSE(static_cast<ZnxNode*>(copy)->GetVisibility());
  // The container is the original's scene too, so the copy is connected to it once, through its
  // creation, and Reconnect skips it as a scene destination.
  EXPECT_EQ(copy->GetRootProperty().CountDestinations(), 1);
  EXPECT_EQ(copy->GetRootProperty().GetDestination(0), mScene);
  EXPECT_EQ(copy->GetRootProperty().CountSources(), 0);
  // A null object fails with an error status and no copy.
  EXPECT_EQ(ZnxCloneManager::Clone(nullptr, nullptr, mScene, &status), nullptr);
  EXPECT_TRUE(status.Error());
}

TEST_F(CloneManagerTest, DependentsAreCopiedAndReconnectedAmongThemselves) {
  ZnxNode* parent = NodeInScene("parent");
  ZnxNode* child = NodeInScene("child");
  ZnxNode* grandChild = NodeInScene("grand child");
  parent->AddChild(child);
  child->AddChild(grandChild);
  // A destination outside the set is connected to the copy as well.
  ZnxObject* watcher = ZnxObject::Create(mManager, "watcher");
  // The watcher is a destination outside the table, so under the outside policy it is connected to
  // the copy.
  watcher->GetRootProperty().ConnectSource(parent);

  ZnxCloneTable table;
  ZnxNode* copy = ZnxObjectCast<ZnxNode>(ZnxCloneManager::Clone(parent, &table, mOtherScene));
  ASSERT_NE(copy, nullptr);
  // Three entries: the parent and both children reached through sources; the scenes and the
  // watcher are destinations and are not collected.
  EXPECT_EQ(table.GetCount(), 3);
  ASSERT_EQ(copy->GetChildCount(false), 1);
  ZnxNode* childCopy = copy->GetChild(0);
  EXPECT_NE(childCopy, child);
  EXPECT_EQ(childCopy, table.Find(child)->GetValue().mClone);
  ASSERT_EQ(childCopy->GetChildCount(false), 1);
  EXPECT_EQ(childCopy->GetChild(0), table.Find(grandChild)->GetValue().mClone);
  // The originals keep their own hierarchy.
  EXPECT_EQ(child->GetParent(), parent);
  EXPECT_EQ(parent->GetChildCount(false), 1);

  EXPECT_TRUE(watcher->GetRootProperty().IsConnectedSource(copy));
  // The scene that holds the original is not connected to the copy.
  EXPECT_FALSE(copy->GetRootProperty().IsConnectedDestination(mScene));
  EXPECT_TRUE(copy->GetRootProperty().IsConnectedDestination(mOtherScene));
  for (auto& entry : table) {
    EXPECT_TRUE(entry.GetValue().mConnectionsDone);
  }
}

TEST_F(CloneManagerTest, AnimationLayerAndStackFollowIntoAnotherDocumentOnly) {
  struct Case {
    const char* label;
    bool otherDocument;
    bool layerCopied;
  };
  const Case cases[] = {{"another document", true, true}, {"same document", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case builds its own objects, so the copies of the first case do not affect the second.
    ZnxNode* node = NodeInScene("animated");
    ZnxObject* curveNode = ZnxAnimCurveNode::Create(static_cast<ZnxObject*>(mScene), "curve node");
    ZnxObject* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "layer");
    ZnxObject* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "stack");
    node->FindProperty("Lcl Translation").ConnectSource(curveNode);
    // The layer and the stack are destinations, not sources, so only the rule for another document
    // brings them in.
    layer->GetRootProperty().ConnectSource(curveNode);
    stack->GetRootProperty().ConnectSource(layer);

    ZnxCloneTable table;
    ZnxObject* copy = ZnxCloneManager::Clone(node, &table, c.otherDocument ? mOtherScene : mScene);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(table.Find(curveNode), nullptr);
    ZnxObject* curveCopy = table.Find(curveNode)->GetValue().mClone;
    // The curve node is collected in both cases as a source of the node's property.
    EXPECT_TRUE(copy->FindProperty("Lcl Translation").IsConnectedSource(curveCopy));
    EXPECT_EQ(table.Find(layer) != nullptr, c.layerCopied);
    EXPECT_EQ(table.Find(stack) != nullptr, c.layerCopied);
    if (c.layerCopied) {
      ZnxObject* layerCopy = table.Find(layer)->GetValue().mClone;
      EXPECT_TRUE(layerCopy->GetRootProperty().IsConnectedSource(curveCopy));
      EXPECT_TRUE(table.Find(stack)->GetValue().mClone->GetRootProperty().IsConnectedSource(layerCopy));
    }
  }
}

TEST_F(CloneManagerTest, AFailedRunGivesNullNeverTheOriginal) {
  ZnxNode* node = NodeInScene("holder");
  ZnxObject* part = Uncopyable::Create(mManager, "part");
  // The part is a source, so it enters the table and its failing Clone fails the whole run,
  // although the node itself was copied.
  node->GetRootProperty().ConnectSource(part);
  ZnxStatus status;
  EXPECT_EQ(ZnxCloneManager::Clone(node, nullptr, mScene, &status), nullptr);
  EXPECT_TRUE(status.Error());
  // Cloning the failing object alone gives null, not the object.
  EXPECT_EQ(ZnxCloneManager::Clone(part, nullptr, mScene, &status), nullptr);
}

TEST_F(CloneManagerTest, DeformersInUseGoWithTheirGeometry) {
  ZnxCloneManager manager;
  ZnxObject* geometry = ZnxMesh::Create(mManager, "geometry");
  ZnxSkin* deformer = ZnxSkin::Create(mManager, "deformer");
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  ZnxObject* looseDeformer = ZnxDeformer::Create(mManager, "loose");
  geometry->GetRootProperty().ConnectSource(deformer);
  deformer->GetRootProperty().ConnectSource(cluster);
  EXPECT_TRUE(manager.IsClonedWithGeometry(deformer));
  EXPECT_TRUE(manager.IsClonedWithGeometry(cluster));
  // The loose deformer has no geometry destination, and a geometry is never brought along by
  // another object.
  EXPECT_FALSE(manager.IsClonedWithGeometry(looseDeformer));
  EXPECT_FALSE(manager.IsClonedWithGeometry(geometry));

  // The geometry's own clone is trusted with them: it clones its skin (and the skin its
  // cluster) once, and records each with its copy.
  ZnxCloneTable table;
  // With no container the manager counts as being in the same document.
  ZnxGeometry* copy = ZnxObjectCast<ZnxGeometry>(ZnxCloneManager::Clone(geometry, &table, nullptr));
  ASSERT_NE(copy, nullptr);
  // The deformer and the cluster are dropped before CloneAll and come back with copies recorded by
  // the geometry's clone.
  EXPECT_EQ(table.GetCount(), 3);
  ASSERT_NE(table.Find(deformer), nullptr);
  EXPECT_EQ(copy->GetDeformer(0), table.Find(deformer)->GetValue().mClone);
  EXPECT_NE(copy->GetDeformer(0), deformer);
  EXPECT_EQ(copy->GetDeformerCount(), 1);
}

TEST_F(CloneManagerTest, ASkinBringsItsClustersOnce) {
  ZnxSkin* skin = ZnxSkin::Create(static_cast<ZnxObject*>(mScene), "skin");
  ZnxCluster* clusters[2] = {ZnxCluster::Create(static_cast<ZnxObject*>(mScene), "c0"),
                             ZnxCluster::Create(static_cast<ZnxObject*>(mScene), "c1")};
  ZnxAffineMatrix link;
  // A translation in row 3 keeps the matrix distinct from a default one, so the comparison shows
  // that the value was copied.
  link.SetRow(3, ZnxVector4(1, 2, 3, 1));
  for (ZnxCluster* cluster : clusters) {
    cluster->SetTransformLinkMatrix(link);
    skin->AddCluster(cluster);
  }
  ZnxCloneTable table;
  ZnxSkin* copy = ZnxObjectCast<ZnxSkin>(ZnxCloneManager::Clone(skin, &table, mOtherScene));
  ASSERT_NE(copy, nullptr);
  // The clusters feed a deformer, so they are dropped from the table and brought along by the
  // skin's clone; the table still ends with 3 entries.
  ASSERT_EQ(copy->GetClusterCount(), 2);
  EXPECT_EQ(table.GetCount(), 3);
  for (int32_t i = 0; i < 2; ++i) {
    ZnxCluster* clusterCopy = copy->GetCluster(i);
    EXPECT_NE(clusterCopy, clusters[i]);
    EXPECT_EQ(clusterCopy, table.Find(clusters[i])->GetValue().mClone);
    EXPECT_TRUE(clusterCopy->GetTransformLinkMatrix().Equals(link));
    EXPECT_EQ(clusterCopy->GetRootProperty().CountDestinations(), 2);  // the new skin and the scene
  }
  // The original skin keeps its own clusters.
  EXPECT_EQ(skin->GetClusterCount(), 2);
}

TEST_F(CloneManagerTest, SameDocumentTurnsOnOnly) {
  ZnxNode* node = NodeInScene("node");
  ZnxCloneManager manager;
  // mOtherScene is not the node's document, so the flag stays off.
  manager.CheckSameDocument(node, mOtherScene);
  EXPECT_FALSE(manager.IsSameDocument());
  manager.CheckSameDocument(node, mScene);
  EXPECT_TRUE(manager.IsSameDocument());
  manager.CheckSameDocument(node, mOtherScene);
  EXPECT_TRUE(manager.IsSameDocument());
  // A fresh manager, since the flag of the first one can no longer turn off.
  ZnxCloneManager withoutContainer;
  withoutContainer.CheckSameDocument(node, nullptr);
  EXPECT_TRUE(withoutContainer.IsSameDocument());
}

TEST_F(CloneManagerTest, LayerElementsOfACopiedGeometryReferToTheCopies) {
  ZnxMesh* mesh = ZnxMesh::Create(static_cast<ZnxObject*>(mScene), "mesh");
  ZnxSurfaceMaterial* copied = ZnxSurfaceMaterial::Create(static_cast<ZnxObject*>(mScene), "copied");
  ZnxSurfaceMaterial* kept = ZnxSurfaceMaterial::Create(static_cast<ZnxObject*>(mScene), "kept");
  ZnxTexture* texture = ZnxTexture::Create(static_cast<ZnxObject*>(mScene), "texture");
  ZnxTexture* keptTexture = ZnxTexture::Create(static_cast<ZnxObject*>(mScene), "kept texture");
  // Materials in the second layer (the first holds none), textures as bump maps.
  ASSERT_EQ(mesh->CreateLayer(), 0);
  // Layer 0 stays without materials, which checks that material layers are paired by index.
  ASSERT_EQ(mesh->CreateLayer(), 1);
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "materials");
  mesh->GetLayer(1)->SetMaterials(materials);
  materials->SetReferenceMode(ZnxLayerElement::eDirect);
  materials->GetDirectArray().Add(kept);
  materials->GetDirectArray().Add(copied);
  ZnxLayerElementTexture* textures = ZnxLayerElementTexture::Create(mesh, "bump");
  mesh->GetLayer(1)->SetTextures(ZnxLayerElement::eTextureBump, textures);
  textures->GetDirectArray().Add(texture);
  textures->GetDirectArray().Add(keptTexture);

  // Materials and textures are not sources of the mesh: the caller puts them in the table.
  ZnxCloneTable table;
  // The preloaded entries get default elements and are copied in the same run, because CloneAll
  // copies every entry.
  const ZnxCloneSetElement element;
  for (ZnxObject* object : {static_cast<ZnxObject*>(copied), static_cast<ZnxObject*>(texture)}) {
    table.Insert(object, element);
  }
  ZnxMesh* copy = ZnxObjectCast<ZnxMesh>(ZnxCloneManager::Clone(mesh, &table, mOtherScene));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(table.Find(mesh)->GetValue().mLayersDone);
  ASSERT_NE(copy->GetLayer(1), nullptr);
  ZnxLayerElementMaterial* copyMaterials = copy->GetLayer(1)->GetMaterials();
  ZnxLayerElementTexture* copyTextures = copy->GetLayer(1)->GetTextures(ZnxLayerElement::eTextureBump);
  ASSERT_NE(copyMaterials, nullptr);
  ASSERT_NE(copyTextures, nullptr);
  ASSERT_NE(copyMaterials, materials);
  ASSERT_EQ(copyMaterials->GetDirectArray().GetCount(), 2);
  ASSERT_EQ(copyTextures->GetDirectArray().GetCount(), 2);
  // Objects outside the table keep their reference; copied ones are replaced by their copy.
  EXPECT_EQ(copyMaterials->GetDirectArray().GetAt(0), kept);
  EXPECT_EQ(copyMaterials->GetDirectArray().GetAt(1), table.Find(copied)->GetValue().mClone);
  EXPECT_NE(copyMaterials->GetDirectArray().GetAt(1), copied);
  EXPECT_EQ(copyTextures->GetDirectArray().GetAt(0), table.Find(texture)->GetValue().mClone);
  EXPECT_NE(copyTextures->GetDirectArray().GetAt(0), texture);
  EXPECT_EQ(copyTextures->GetDirectArray().GetAt(1), keptTexture);
  // The lock taken while re-pointing has been released.
  EXPECT_FALSE(copyTextures->GetDirectArray().IsWriteLocked());
  // The original still refers to the originals.
  EXPECT_EQ(materials->GetDirectArray().GetAt(1), copied);
  EXPECT_EQ(textures->GetDirectArray().GetAt(0), texture);
}

TEST_F(CloneManagerTest, ACopyWithoutTheOriginalsLayerElementsFailsTheRepointing) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "mesh");
  ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(mManager, "material");
  mesh->CreateLayer();
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "materials");
  mesh->GetLayer(0)->SetMaterials(materials);
  materials->GetDirectArray().Add(material);

  struct Case {
    const char* label;
    bool withLayer;
    bool expected;
  };
  // Both cases fail: with no layer the copy has no element at all, and the empty element holds 0
  // references against the original's 1.
  const Case cases[] = {{"no layer", false, false}, {"empty element", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ZnxMesh* bare = ZnxMesh::Create(mManager, "bare");
    if (c.withLayer) {
      bare->CreateLayer();
      bare->GetLayer(0)->SetMaterials(ZnxLayerElementMaterial::Create(bare, "empty"));
    }
    ZnxCloneTable table;
    ZnxCloneSetElement element;
    // The copy is set by hand, so FixLayerElementReferences runs without CloneAll.
    element.mClone = bare;
    table.Insert(mesh, element);
    ZnxCloneManager manager;
    EXPECT_EQ(manager.FixLayerElementReferences(table.Find(mesh), table), c.expected);
    EXPECT_TRUE(table.Find(mesh)->GetValue().mLayersDone);
    // Done once: a second pass does not try again.
    EXPECT_TRUE(manager.FixLayerElementReferences(table.Find(mesh), table));
  }
  // An object that holds no layers has nothing to re-point.
  ZnxCloneTable table;
  ZnxCloneSetElement element;
  element.mClone = ZnxNode::Create(mManager, "copy");
  table.Insert(material, element);
  ZnxCloneManager manager;
  // A material holds no layers, so it reports success without re-pointing.
  EXPECT_TRUE(manager.FixLayerElementReferences(table.Find(material), table));
}

}  // namespace
