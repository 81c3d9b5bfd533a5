/*
 * Tests the scene steps that rework material and texture layer elements, objects and node
 * properties around writing. These steps build element lists from index arrays and turn the lists
 * back into connections, strip the elements of unused geometry, and swap asset materials for a
 * plain shared object. They also fix legacy skeleton inheritance, bake scale inheritance into
 * children, remove NURBS curves and share visibility among instances. Each test starts from a node
 * under the root that holds a one-layer mesh and has materials m0 and m1 connected in that order.
 */
#include <gtest/gtest.h>

#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_scene_test_support.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"
#include "sdk/utils/znx_scene_conversions.h"

// The scene tests' stand-in attribute classes, defined once per test program.
namespace scene_test {
ZNX_OBJECT_IMPLEMENT(CodedAttribute)
ZNX_OBJECT_IMPLEMENT(GeometryAttribute)
}  // namespace scene_test

namespace {

class PreparationTest : public scene_test::SceneTest {
 protected:
  // The base SetUp runs first, so mManager exists before anything is created with it.
  void SetUp() override {
    SceneTest::SetUp();
    mScene = ZnxScene::Create(mManager, "scene");
    mNode = NewNode("node");
    mScene->GetRootNode()->AddChild(mNode);
    mMesh = ZnxMesh::Create(mManager, "mesh");
    mNode->SetNodeAttribute(mMesh);
    mMesh->CreateLayer();
    mLayer = mMesh->GetLayer(0);
    // Connection order makes material index i name mMaterials[i] in the tests below.
    for (const char* name : {"m0", "m1"}) {
      ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(mManager, name);
      mNode->GetRootProperty().ConnectSource(material);
      mMaterials.Add(material);
    }
  }

  // Each call makes a new element the layer's material element, replacing any earlier one, with
  // the given reference mode and indices.
  ZnxLayerElementMaterial* MaterialElement(int32_t mode, std::initializer_list<int32_t> indices) {
    ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mMesh, "");
    mLayer->SetMaterials(element);
    element->SetReferenceMode(mode);
    for (int32_t index : indices) element->GetIndexArray().Add(index);
    return element;
  }

  ZnxScene* mScene = nullptr;
  ZnxNode* mNode = nullptr;
  ZnxMesh* mMesh = nullptr;
  ZnxLayer* mLayer = nullptr;
  ZnxArray<ZnxSurfaceMaterial*> mMaterials;
};

}  // namespace

TEST_F(PreparationTest, MaterialIndicesBecomeTheElementsOwnList) {
  // The index-mode conversion alone and the full element build must both leave the same result.
  for (bool onlyIndexMode : {false, true}) {
    SCOPED_TRACE(onlyIndexMode);
    // Indices 1, 1 and 0 name connected materials; 5 is past the two materials and -1 names none,
    // so both of those end as -1.
    ZnxLayerElementMaterial* element = MaterialElement(ZnxLayerElement::eIndex, {1, 1, 0, 5, -1});
    onlyIndexMode ? mScene->ConvertMaterialIndexMode() : mScene->BuildMaterialLayerElements();
    EXPECT_EQ(element->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
    auto& indices = element->GetIndexArray();
    auto& direct = element->GetDirectArray();
    const int32_t wanted[] = {1, 1, 0};
    for (int32_t i = 0; i < 3; ++i) {
      // Each index now points into the element's own direct list. Example: the first index names
      // m1, and the direct entry it points at holds m1.
      const int32_t at = indices.GetAt(i);
      ASSERT_GE(at, 0);
      EXPECT_EQ(direct.GetAt(at), mMaterials[wanted[i]]);
    }
    EXPECT_EQ(indices.GetAt(3), -1);
    EXPECT_EQ(indices.GetAt(4), -1);
  }
  // Index-mode conversion leaves the other modes alone.
  ZnxLayerElementMaterial* element = MaterialElement(ZnxLayerElement::eIndexToDirect, {7});
  // An element already in eIndexToDirect keeps index 7, although no eighth material exists.
  mScene->ConvertMaterialIndexMode();
  EXPECT_EQ(element->GetIndexArray().GetAt(0), 7);
}

// Layer 0 holds a direct diffuse element and a direct diffuse-factor element. Layer 1 holds an
// indexed diffuse element whose indices 1 and 3 name t1 and a texture past the two that exist.
TEST_F(PreparationTest, TextureElementsByTypeAndMode) {
  ZnxTexture* t0 = ZnxTexture::Create(mManager, "t0");
  ZnxTexture* t1 = ZnxTexture::Create(mManager, "t1");
  mNode->GetRootProperty().ConnectSource(t0);
  mNode->GetRootProperty().ConnectSource(t1);
  ZnxLayerElementTexture* diffuse = ZnxLayerElementTexture::Create(mMesh, "");
  ZnxLayerElementTexture* factor = ZnxLayerElementTexture::Create(mMesh, "");
  ZnxLayerElementTexture* indexed = ZnxLayerElementTexture::Create(mMesh, "");
  mLayer->SetTextures(ZnxLayerElement::eTextureDiffuse, diffuse);
  mLayer->SetTextures(ZnxLayerElement::eTextureDiffuseFactor, factor);
  mMesh->CreateLayer();
  mMesh->GetLayer(1)->SetTextures(ZnxLayerElement::eTextureDiffuse, indexed);
  diffuse->SetReferenceMode(ZnxLayerElement::eDirect);
  factor->SetReferenceMode(ZnxLayerElement::eDirect);
  indexed->SetReferenceMode(ZnxLayerElement::eIndex);
  indexed->GetIndexArray().Add(1);
  indexed->GetIndexArray().Add(3);

  mScene->BuildTextureLayerElements();
  // The diffuse element lists both connected textures in connection order, so entry 1 is t1. The
  // factor element gets none.
  ASSERT_EQ(diffuse->GetDirectArray().GetCount(), 2);
  EXPECT_EQ(diffuse->GetDirectArray().GetAt(1), t1);
  EXPECT_EQ(factor->GetDirectArray().GetCount(), 0);
  EXPECT_EQ(indexed->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  EXPECT_EQ(indexed->GetDirectArray().GetAt(indexed->GetIndexArray().GetAt(0)), t1);
  EXPECT_EQ(indexed->GetIndexArray().GetAt(1), -1);

  // Before writing the lists become connections; the direct element gets identity indices.
  mNode->GetRootProperty().DisconnectSource(t1);
  mScene->ConnectTextureLayerElements();
  EXPECT_TRUE(mNode->GetRootProperty().IsConnectedSource(t1));
  EXPECT_EQ(diffuse->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  // The direct element turns into eIndexToDirect with indices 0 and 1 over its two entries.
  EXPECT_EQ(diffuse->GetIndexArray().GetCount(), 2);
  EXPECT_EQ(diffuse->GetIndexArray().GetAt(1), 1);
}

TEST_F(PreparationTest, UnusedGeometryLosesItsElementsBeforeWriting) {
  // The orphan mesh is a scene member that no node uses, so the two connect steps strip its
  // texture and material elements.
  ZnxMesh* orphan = ZnxMesh::Create(mManager, "orphan");
  mScene->AddMember(orphan);
  orphan->CreateLayer();
  ZnxLayer* layer = orphan->GetLayer(0);
  layer->SetTextures(ZnxLayerElement::eTextureDiffuse, ZnxLayerElementTexture::Create(orphan, ""));
  layer->SetMaterials(ZnxLayerElementMaterial::Create(orphan, ""));
  mScene->ConnectTextureLayerElements();
  mScene->ConnectMaterialLayerElements();
  EXPECT_EQ(layer->GetTextures(ZnxLayerElement::eTextureDiffuse), nullptr);
  EXPECT_EQ(layer->GetMaterials(), nullptr);
}

TEST_F(PreparationTest, AssetMaterialsAreReplacedByTheirReferenceId) {
  ZnxNode* second = NewNode("second");
  mScene->GetRootNode()->AddChild(second);
  // Both nodes share mMesh, and m1 carries an asset reference id, which makes m1 the material to
  // replace.
  second->SetNodeAttribute(mMesh);
  ZnxSurfaceMaterial* asset = mMaterials[1];
  second->GetRootProperty().ConnectSource(mMaterials[0]);
  second->GetRootProperty().ConnectSource(asset);
  ZnxProperty::Create(asset, ZnxWqStringDT, "QRNLAssetReferenceID").Set(ZnxString("abc"));
  MaterialElement(ZnxLayerElement::eIndexToDirect, {0, 1});
  // One plain object added and the asset material removed leave the object count as it was.
  const int32_t objects = mManager->GetObjectCount();
  mScene->ConnectMaterialLayerElements();
  for (ZnxNode* node : {mNode, second}) {
    SCOPED_TRACE(node->GetName());
    ZnxObject* standIn = node->GetRootProperty().FindSourceByName("m1");
    ASSERT_NE(standIn, nullptr);
    // The replacement is a plain ZnxObject, not a material, that keeps the reference id property.
    EXPECT_EQ(standIn->GetClassId(), ZnxObject::ClassId);
    EXPECT_STREQ(standIn->FindProperty("QRNLAssetReferenceID").Get<ZnxString>().CStr(), "abc");
    // Only one of each node's connections still counts as a material.
    EXPECT_EQ(node->GetMaterialCount(), 1);
  }
  // One stand-in shared by both nodes; the asset material is gone.
  EXPECT_EQ(mManager->GetObjectCount(), objects);
  EXPECT_EQ(mNode->GetRootProperty().FindSourceByName("m1"),
            second->GetRootProperty().FindSourceByName("m1"));
}

TEST_F(PreparationTest, LegacySkeletonInheritance) {
  struct Case {
    bool mPending;
    int32_t mParentCode;
    int32_t mExpected;
  };
  // Only a pending fix-up under a non-skeleton parent turns inherit type 2 into 1. Without the
  // pending flag, or under a skeleton parent, it stays 2.
  const Case cases[] = {
      {true, ZnxNodeAttribute::eNull, 1},      // old file, non-skeleton parent
      {false, ZnxNodeAttribute::eNull, 2},     // "Version" 232 or later
      {true, ZnxNodeAttribute::eSkeleton, 2},  // parent is a skeleton
  };
  for (const Case& c : cases) {
    ZnxNode* parent = NewNode("parent");
    parent->SetNodeAttribute(NewAttribute(c.mParentCode));
    ZnxNode* bone = NewNode("bone");
    bone->SetNodeAttribute(NewAttribute(ZnxNodeAttribute::eSkeleton));
    bone->InheritType.Set<int32_t>(2);
    bone->SetInheritFixUpPending(c.mPending);
    parent->AddChild(bone);
    mScene->GetRootNode()->AddChild(parent);
    mScene->FixLegacyInheritType(mScene->GetRootNode());
    EXPECT_EQ(bone->InheritType.Get<int32_t>(), c.mExpected);
  }
}

TEST_F(PreparationTest, ScaleInheritanceIsBakedIntoTheChild) {
  struct Case {
    ZnxVector3 mParent;
    ZnxVector3 mExpected;
  };
  // Child scaling 2 over parent (2, 1, 1) gives (1, 2, 2). The expected second case equals 2
  // divided by a parent scaling of 1e-6, -1e-6 and 4.
  const Case cases[] = {
      {{2, 1, 1}, {1, 2, 2}},
      {{0, -0.0000001, 4}, {2e6, -2e6, 0.5}},  // zero parent scaling: finite result
  };
  for (const Case& c : cases) {
    ZnxNode* parent = NewNode("parent");
    ZnxNode* child = NewNode("child");
    parent->AddChild(child);
    mNode->AddChild(parent);
    parent->LclScaling.Set(c.mParent);
    child->LclScaling.Set(ZnxVector3{2, 2, 2});
    child->InheritType.Set<int32_t>(2);
    parent->InheritType.Set<int32_t>(2);
    ZnxConvertScaleInheritance(mScene, mScene->GetRootNode(), nullptr);
    const ZnxVector4 s = child->LclScaling.GetDouble4();
    // The tolerance is 1e-9 times the largest expected value, 2e6, so 0.002 absolute.
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(s[i], c.mExpected.mData[i], 1e-9 * 2e6) << i;
    // Once its scaling is baked, the child's inherit type becomes 1.
    EXPECT_EQ(child->InheritType.Get<int32_t>(), 1);
  }
}

TEST_F(PreparationTest, NurbsCurvesGoAndInstancesShareVisibility) {
  ZnxNode* curveNode = NewNode("curve");
  mScene->GetRootNode()->AddChild(curveNode);
  curveNode->SetNodeAttribute(NewAttribute(ZnxNodeAttribute::eNurbsCurve));
  mScene->RemoveNurbsCurves();
  // The curve node loses its attribute, while the mesh node keeps its own.
  EXPECT_EQ(curveNode->GetNodeAttribute(), nullptr);
  EXPECT_NE(mNode->GetNodeAttribute(), nullptr);

  ZnxNode* second = NewNode("second");
  mScene->GetRootNode()->AddChild(second);
  second->SetNodeAttribute(mMesh);
  second->Show.Set(false);
  // Both nodes instance mMesh, so hiding the second one hides mNode as well.
  mScene->SyncShowOfInstances();
  EXPECT_FALSE(mNode->Show.Get<bool>());
}
