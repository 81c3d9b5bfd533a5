/*
 * Builds small scenes of nodes holding fan-shaped meshes and checks what
 * ZnxGeometryConverter::MergeMeshes makes of them. The checks cover world-space control points,
 * polygon indices shifted by earlier meshes' point counts, joined UV sets, dropped normals,
 * gathered materials, merged skins and visibility. The fixture gives every test a fresh manager
 * and scene. Its helpers attach a mesh to a node placed along x, optionally reusing another node's
 * mesh so that one mesh has several users. Each expected number follows from the helper's point
 * layout, where point i sits at (i, i % 2, 0).
 */
#include <gtest/gtest.h>

#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

class MergeMeshesTest : public ::testing::Test {
 protected:
  // Each test gets its own manager and a scene created in it; TearDown destroys only the manager.
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // A node at x = shift holding a fan of `corners` points as one polygon.
  ZnxNode* NodeWithMesh(const char* name, double shift, int32_t corners, ZnxMesh* mesh = nullptr) {
    // The node hangs under the scene root, unlike the merged node, which is expected to have no
    // parent.
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    mScene->GetRootNode()->AddChild(node);
    const ZnxVector3 t(shift, 0, 0);
    // Only translation is set here; the scaling test adds scaling to its node itself.
    node->LclTranslation.Set(&t, 14);
    // When a mesh is passed, `corners` is ignored and that same mesh object gains another user
    // node.
    if (!mesh) {
      mesh = ZnxMesh::Create(static_cast<ZnxObject*>(mScene), "");
      mesh->InitControlPoints(corners);
      // Point i is (i, i % 2, 0): for four corners the x values are 0, 1, 2, 3, so a moved point's
      // x is its index plus the node's shift.
      for (int32_t i = 0; i < corners; ++i) mesh->GetControlPoints()[i] = ZnxVector4(i, i % 2, 0, 1);
      mesh->BeginPolygon();
      // The one polygon visits every point in order, so polygon vertex k names control point k.
      for (int32_t i = 0; i < corners; ++i) mesh->AddPolygon(i);
      mesh->EndPolygon();
    }
    node->AddNodeAttribute(mesh);
    return node;
  }
  // Adds a UV set of `count` values (i, 0) indexed per polygon vertex; with as many values as
  // corners, index k is just k.
  static ZnxLayerElementUV* UVs(ZnxMesh* mesh, int32_t count) {
    ZnxLayerElementUV* uvs = mesh->CreateElementUV("uv");
    uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    for (int32_t i = 0; i < count; ++i) uvs->GetDirectArray().Add(ZnxVector2(i, 0));
    for (int32_t k = 0; k < mesh->GetPolygonVertexCount(); ++k) uvs->GetIndexArray().Add(k % count);
    return uvs;
  }
  // Fills one (0, 0, 1) normal per control point for by-vertex mapping, else one per polygon
  // vertex.
  static void Normals(ZnxMesh* mesh, int32_t mapping) {
    ZnxLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(mapping);
    const int32_t n = mapping == ZnxLayerElement::eByVertice ? mesh->GetControlPointsCount()
                                                             : mesh->GetPolygonVertexCount();
    for (int32_t i = 0; i < n; ++i) normals->GetDirectArray().Add(ZnxVector4(0, 0, 1, 0));
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

TEST_F(MergeMeshesTest, PointsMoveToTheWorldAndPolygonsFollowTheOffsets) {
  ZnxMesh* shared = nullptr;
  // Point counts 3, 4 and 3 (c reuses a's mesh) give merged offsets 0, 3 and 7 and ten points in
  // all.
  ZnxNode* a = NodeWithMesh("a", 10, 3);
  shared = a->GetMesh();
  ZnxNode* b = NodeWithMesh("b", 20, 4);
  ZnxNode* c = NodeWithMesh("c", 30, 0, shared);
  ZnxArray<ZnxNode*> nodes;
  for (ZnxNode* node : {a, b, c}) nodes.Add(node);
  ZnxGeometryConverter converter(mManager);
  ZnxNode* merged = converter.MergeMeshes(nodes, "merged", mScene);
  ASSERT_NE(merged, nullptr);
  EXPECT_STREQ(merged->GetName(), "merged");
  // The merged node is expected outside the scene graph, with no parent.
  EXPECT_EQ(merged->GetParent(), nullptr);
  ZnxMesh* mesh = merged->GetMesh();
  ASSERT_EQ(mesh->GetControlPointsCount(), 10);
  // The shared mesh appears twice, each copy moved by its own node.
  EXPECT_EQ(mesh->GetControlPoints()[1][0], 11.0);
  // Point 3 is b's point 0 (x = 0) moved by 20; point 8 is c's point 1 (x = 1) moved by 30.
  EXPECT_EQ(mesh->GetControlPoints()[3][0], 20.0);
  EXPECT_EQ(mesh->GetControlPoints()[8][0], 31.0);
  ASSERT_EQ(mesh->GetPolygonCount(), 3);
  // b's polygon starts at offset 3; c's polygon ends at 7 + 2 = 9.
  EXPECT_EQ(mesh->GetPolygonVertex(1, 0), 3);
  EXPECT_EQ(mesh->GetPolygonVertex(2, 2), 9);
  ZnxArray<ZnxNode*> none;
  // An empty list gives no node, and so does a list holding any node without a mesh.
  EXPECT_EQ(converter.MergeMeshes(none, "x", mScene), nullptr);
  nodes.Add(ZnxNode::Create(static_cast<ZnxObject*>(mScene), "empty"));
  EXPECT_EQ(converter.MergeMeshes(nodes, "x", mScene), nullptr) << "a node without a mesh";
}

TEST_F(MergeMeshesTest, UVSetsJoinWithRaisedIndicesAndDisagreeingNormalsAreLeftOut) {
  // Both nodes sit at the origin with four and six corners, so the second mesh's points and UV
  // values are offset by 4.
  ZnxNode* a = NodeWithMesh("a", 0, 4);
  ZnxNode* b = NodeWithMesh("b", 0, 6);
  UVs(a->GetMesh(), 4);
  UVs(b->GetMesh(), 6);
  // a's normals are per polygon vertex and b's per control point, so the two mappings disagree.
  Normals(a->GetMesh(), ZnxLayerElement::eByPolygonVertex);
  Normals(b->GetMesh(), ZnxLayerElement::eByVertice);
  ZnxArray<ZnxNode*> nodes;
  nodes.Add(a);
  nodes.Add(b);
  ZnxMesh* mesh = ZnxGeometryConverter(mManager).MergeMeshes(nodes, "m", mScene)->GetMesh();
  // The joined set takes a generated name rather than the meshes' own "uv".
  ZnxLayerElementUV* uvs = mesh->GetElementUV("MergedUVSet0");
  ASSERT_NE(uvs, nullptr);
  EXPECT_EQ(uvs->GetDirectArray().GetCount(), 10);
  ASSERT_EQ(uvs->GetIndexArray().GetCount(), 10);
  EXPECT_EQ(uvs->GetIndexArray().GetAt(3), 3);
  EXPECT_EQ(uvs->GetIndexArray().GetAt(4), 4) << "the second mesh's first index, raised by 4";
  // b's last index 5, plus 4.
  EXPECT_EQ(uvs->GetIndexArray().GetAt(9), 9);
  // No normal element survives because the mappings differ, although each mesh had normals.
  EXPECT_EQ(mesh->GetElementNormalCount(), 0);
}

TEST_F(MergeMeshesTest, MaterialsAreGatheredAndIndicesRenumbered) {
  ZnxNode* a = NodeWithMesh("a", 0, 3);
  ZnxNode* b = NodeWithMesh("b", 0, 3);
  ZnxSurfaceMaterial* m1 = ZnxSurfacePhong::Create(static_cast<ZnxObject*>(mScene), "m1");
  ZnxSurfaceMaterial* m2 = ZnxSurfacePhong::Create(static_cast<ZnxObject*>(mScene), "m2");
  ZnxSurfaceMaterial* m3 = ZnxSurfacePhong::Create(static_cast<ZnxObject*>(mScene), "m3");
  // a lists m1, m2 and b lists m2, m3, so m2 is on both nodes.
  a->AddMaterial(m1);
  a->AddMaterial(m2);
  b->AddMaterial(m2);
  b->AddMaterial(m3);
  // a's only polygon uses its material 1 and b's uses its material 0, which is m2 in both cases.
  for (auto [node, index] : {std::pair{a, 1}, std::pair{b, 0}}) {
    auto* element = static_cast<ZnxLayerElementMaterial*>(node->GetMesh()->CreateElement(ZnxLayerElement::eMaterial));
    element->SetMappingMode(ZnxLayerElement::eByPolygon);
    element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    element->GetIndexArray().Add(index);
  }
  ZnxArray<ZnxNode*> nodes;
  nodes.Add(a);
  nodes.Add(b);
  ZnxNode* merged = ZnxGeometryConverter(mManager).MergeMeshes(nodes, "m", mScene);
  // Each material is gathered once, in order of first appearance.
  ASSERT_EQ(merged->GetMaterialCount(), 3);
  EXPECT_EQ(merged->GetMaterial(0), m1);
  EXPECT_EQ(merged->GetMaterial(1), m2);
  EXPECT_EQ(merged->GetMaterial(2), m3);
  ZnxLayerElement* element = merged->GetMesh()->GetElement(ZnxLayerElement::eMaterial, 0);
  ASSERT_NE(element, nullptr);
  ASSERT_EQ(element->GetIndexArray()->GetCount(), 2);
  // Both polygons renumber to m2's merged slot 1.
  EXPECT_EQ(element->GetIndexArray()->GetAt(0), 1);
  EXPECT_EQ(element->GetIndexArray()->GetAt(1), 1);

  // A third node with no materials at all turns off materials for the whole merge.
  ZnxNode* bare = NodeWithMesh("bare", 0, 3);
  nodes.Add(bare);
  ZnxNode* without = ZnxGeometryConverter(mManager).MergeMeshes(nodes, "n", mScene);
  EXPECT_EQ(without->GetMaterialCount(), 0) << "one node without materials: none at all";
  EXPECT_EQ(without->GetMesh()->GetElement(ZnxLayerElement::eMaterial, 0), nullptr);
}

TEST_F(MergeMeshesTest, SkinsJoinPerLinkAndVisibilityDefaultsToVisible) {
  ZnxNode* a = NodeWithMesh("a", 0, 3);
  ZnxNode* b = NodeWithMesh("b", 0, 3);
  ZnxNode* bone = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "bone");
  // Each mesh gets its own skin with one cluster on the same bone, weighting control point 1 by
  // 0.5.
  for (ZnxNode* node : {a, b}) {
    ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
    ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
    cluster->SetLink(bone);
    cluster->AddControlPointIndex(1, 0.5);
    skin->AddCluster(cluster);
    node->GetMesh()->AddDeformer(skin);
  }
  // Only b has visibility: one false value for its single polygon.
  ZnxLayerElement* visibility = b->GetMesh()->CreateElement(ZnxLayerElement::eVisibility);
  visibility->SetMappingMode(ZnxLayerElement::eByPolygon);
  const bool hidden = false;
  visibility->GetDirectArray()->Add(&hidden, 9);
  ZnxArray<ZnxNode*> nodes;
  nodes.Add(a);
  nodes.Add(b);
  ZnxMesh* mesh = ZnxGeometryConverter(mManager).MergeMeshes(nodes, "m", mScene)->GetMesh();
  auto* skin = ZnxObjectCast<ZnxSkin>(mesh->GetDeformer(0, ZnxDeformer::eSkin));
  ASSERT_NE(skin, nullptr);
  // Clusters linked to the same bone are expected to combine into one.
  ASSERT_EQ(skin->GetClusterCount(), 1);
  ZnxCluster* cluster = skin->GetCluster(0);
  EXPECT_EQ(cluster->GetLink(), bone);
  ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
  EXPECT_EQ(cluster->GetControlPointIndices()[0], 1);
  // b's point 1 moves up by a's three points to 4.
  EXPECT_EQ(cluster->GetControlPointIndices()[1], 4);
  ZnxLayerElement* merged = mesh->GetElement(ZnxLayerElement::eVisibility, 0);
  ASSERT_NE(merged, nullptr);
  // One value per merged polygon.
  ASSERT_EQ(merged->GetDirectArray()->GetCount(), 2);
  bool value = false;
  merged->GetDirectArray()->GetAt(0, &value, 9);
  EXPECT_TRUE(value) << "a mesh without visibility shows its polygons";
  merged->GetDirectArray()->GetAt(1, &value, 9);
  EXPECT_FALSE(value);
}

TEST_F(MergeMeshesTest, NormalsTurnByTheInverseTransposeOfTheFirstUsersTransform) {
  // a scales x by 2 at the origin; b reuses the same mesh at x = 5 with no scaling.
  ZnxNode* a = NodeWithMesh("a", 0, 3);
  const ZnxVector3 scale(2, 1, 1);
  a->LclScaling.Set(&scale, 14);
  ZnxNode* b = NodeWithMesh("b", 5, 0, a->GetMesh());
  // The normals sit on the shared mesh, so both copies start with the same three (1, 0, 0)
  // normals.
  ZnxLayerElementNormal* normals = a->GetMesh()->CreateElementNormal();
  normals->SetMappingMode(ZnxLayerElement::eByVertice);
  for (int32_t i = 0; i < 3; ++i) normals->GetDirectArray().Add(ZnxVector4(1, 0, 0, 0));
  ZnxArray<ZnxNode*> nodes;
  nodes.Add(a);
  nodes.Add(b);
  ZnxMesh* mesh = ZnxGeometryConverter(mManager).MergeMeshes(nodes, "m", mScene)->GetMesh();
  ASSERT_EQ(mesh->GetElementNormalCount(), 1);
  ZnxLayerElementArrayTemplate<ZnxVector4>& merged = mesh->GetElementNormal()->GetDirectArray();
  // Three normals for each of the two copies.
  ASSERT_EQ(merged.GetCount(), 6);
  // Scaling x by 2 scales normals' x by 1/2, for both copies (a is the mesh's first user); the
  // normals are not renormalised.
  for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(merged.GetAt(i)[0], 0.5, 1e-12) << i;
  // Points: a's copy scaled, b's copy only moved.
  EXPECT_EQ(mesh->GetControlPoints()[1][0], 2.0);
  // Index 4 is b's point 1, at 1 + 5 = 6, while a's point 1 gave 1 * 2 = 2.
  EXPECT_EQ(mesh->GetControlPoints()[4][0], 6.0);
}

}  // namespace
