/*
 * Checks how the geometry converter turns a NURBS surface into a NURBS object: the grid transpose
 * on its own, the replacement under one node, the direct conversion of a surface whose normals are
 * flipped, the refusal of other attributes and the scene-wide pass. Each test gets a fresh manager
 * and scene from the fixture, and TearDown destroys the manager, which releases whatever the test
 * created. Surface builds a 2 × 3 surface whose values show where every point, knot, step and skin
 * index lands, and NodeShowing places an attribute under the root node so the converter can find
 * it.
 */
#include "sdk/utils/znx_geometry_converter.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_scene_conversions.h"

namespace {

class GeometryConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every object a test makes is created in this manager or its scene, so the single Destroy in
    // TearDown releases all of them.
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // A 2 × 3 surface (orders 2 and 3, open) whose point i is (i, 10 + i, 20 + i, 0.5), whose
  // knots count up from 100 (U) and 200 (V), with a pivot and a skin naming every point
  // and one index outside the grid.
  ZnxNurbsSurface* Surface(bool flipNormals = false) {
    ZnxNurbsSurface* surface = ZnxNurbsSurface::Create(static_cast<ZnxObject*>(mScene), "surface");
    surface->SetOrder(2, 3);
    EXPECT_TRUE(surface->InitControlPoints(2, ZnxNurbsSurface::eOpen, 3, ZnxNurbsSurface::eOpen));
    surface->SetStep(4, 5);
    surface->SetFlipNormals(flipNormals);
    // x = i tags each point with its source slot, so after conversion p[0] tells which point
    // landed where; the tests expect the 0.5 weight to read back as 1.0.
    for (int32_t i = 0; i < 6; ++i) surface->GetControlPoints()[i] = ZnxVector4(i, 10 + i, 20 + i, 0.5);
    // Knots start at 100 in U and 200 in V, so a knot's hundreds show which direction it came from
    // once U and V are exchanged.
    for (int32_t i = 0; i < surface->GetUKnotCount(); ++i) surface->GetUKnotVector()[i] = 100 + i;
    for (int32_t i = 0; i < surface->GetVKnotCount(); ++i) surface->GetVKnotVector()[i] = 200 + i;
    ZnxAffineMatrix pivot;
    // Row 3 holds the translation (7, 8, 9); the conversion test reads its 8 back to see that the
    // pivot carried over.
    pivot.SetRow(3, ZnxVector4(7, 8, 9, 1));
    surface->SetPivot(pivot);
    ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
    ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
    // Index 99 names no point of the six, so the tests can check that a stray index survives the
    // remap unchanged.
    for (int32_t index : {0, 1, 2, 3, 4, 5, 99}) cluster->AddControlPointIndex(index, 1.0);
    skin->AddCluster(cluster);
    surface->AddDeformer(skin);
    return surface;
  }
  // Calling this twice with the same attribute gives two nodes sharing one geometry, which the
  // scene-pass test relies on.
  ZnxNode* NodeShowing(ZnxNodeAttribute* attribute, const char* name) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), name);
    mScene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(attribute);
    return node;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

TEST_F(GeometryConverterTest, TransposeFollowsTheGridAndIgnoresTooFewPoints) {
  ZnxNurbs* nurbs = ZnxNurbs::Create(mManager, "grid");
  nurbs->InitControlPoints(6);
  for (int32_t i = 0; i < 6; ++i) nurbs->GetControlPoints()[i] = ZnxVector4(i, 0, 0, 1);
  // Position i = 2·a + b (a from 0 to 2, b 0 or 1) receives source point 3·b + a; position 1, for
  // instance, holds point 3.
  ZnxGeometryConverter::TransposeControlPoints(nurbs, 2, 3);
  const int32_t expected[6] = {0, 3, 1, 4, 2, 5};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(nurbs->GetControlPoints()[i][0], expected[i]) << i;
  // None of these is a valid layout of the six points: 3 × 3 asks for nine, 0 × 6 has an empty
  // side and -2 × -3 has negative sides despite its product of six, so each call must leave the
  // array as it was.
  for (auto [a, b] : {std::pair{3, 3}, std::pair{0, 6}, std::pair{-2, -3}}) {
    ZnxGeometryConverter::TransposeControlPoints(nurbs, a, b);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(nurbs->GetControlPoints()[i][0], expected[i]);
  }
}

TEST_F(GeometryConverterTest, ASurfaceBecomesANurbsObjectWithUAndVExchanged) {
  ZnxNurbsSurface* surface = Surface();
  ZnxNode* node = NodeShowing(surface, "node");
  ZnxGeometryConverter converter(mManager);
  ASSERT_TRUE(converter.ReplaceNurbsSurfaceByNurbs(node));
  ZnxNurbs* nurbs = ZnxObjectCast<ZnxNurbs>(node->GetGeometry());
  ASSERT_NE(nurbs, nullptr);
  EXPECT_EQ(node->GetNodeAttributeCount(), 1);
  EXPECT_STREQ(nurbs->GetName(), "surface");
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxNurbsSurface>(), 0) << "the surface is destroyed";
  // Counts, orders and steps all swap between U and V: 2 and 3 points, orders 2 and 3, steps 4 and
  // 5.
  EXPECT_EQ(nurbs->GetUCount(), 3);
  EXPECT_EQ(nurbs->GetVCount(), 2);
  EXPECT_EQ(nurbs->GetUOrder(), 3);
  EXPECT_EQ(nurbs->GetVOrder(), 2);
  EXPECT_EQ(nurbs->GetUStep(), 5);
  EXPECT_EQ(nurbs->GetVStep(), 4);
  // A knot vector holds count + order entries, 3 + 3 in U and 2 + 2 in V; the last U knot, 205, is
  // the last of the old V vector, and 103 the last of the old U vector.
  ASSERT_EQ(nurbs->GetUKnotCount(), 6);
  ASSERT_EQ(nurbs->GetVKnotCount(), 4);
  EXPECT_EQ(nurbs->GetUKnotVector()[5], 205);
  EXPECT_EQ(nurbs->GetVKnotVector()[3], 103);
  // The point of (u, v) is now at u·3 + v.
  const int32_t from[6] = {0, 2, 4, 1, 3, 5};
  ASSERT_EQ(nurbs->GetControlPointsCount(), 6);
  // Source point u + 2·v moves to position u·3 + v, so position 1 (u 0, v 1) holds source point 2.
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const ZnxVector4& p = nurbs->GetControlPoints()[i];
    EXPECT_EQ(p[0], from[i]);
    // z checks that the whole point moved, not only x; w reads 1.0 although the surface's weights
    // were 0.5.
    EXPECT_EQ(p[2], 20 + from[i]);
    EXPECT_EQ(p[3], 1.0);
  }
  EXPECT_EQ(nurbs->GetPivot().GetRow(3)[1], 8);
  // The copied skin names the same points in the new layout; a stray index is kept.
  ZnxSkin* skin = ZnxObjectCast<ZnxSkin>(nurbs->GetDeformer(0, ZnxDeformer::eSkin));
  ASSERT_NE(skin, nullptr);
  ZnxCluster* cluster = skin->GetCluster(0);
  ASSERT_NE(cluster, nullptr);
  ASSERT_EQ(cluster->GetControlPointIndicesCount(), 7);
  // Each index follows its point: source index 1 (u 1, v 0) becomes 3 and index 2 (u 0, v 1)
  // becomes 1, while 99 stays as it is.
  const int32_t remapped[7] = {0, 3, 1, 4, 2, 5, 99};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(cluster->GetControlPointIndices()[i], remapped[i]) << i;
}

TEST_F(GeometryConverterTest, FlippedNormalsCopyWithoutExchanging) {
  ZnxNurbsSurface* surface = Surface(true);
  ZnxGeometryConverter converter(mManager);
  ZnxNurbs* nurbs = converter.MakeNurbsFromNurbsSurface(surface);
  ASSERT_NE(nurbs, nullptr);
  // With flipped normals nothing is exchanged: U keeps 2 points, V keeps order 3, points keep
  // their slots and skin index 1 still names point 1.
  EXPECT_EQ(nurbs->GetUCount(), 2);
  EXPECT_EQ(nurbs->GetVOrder(), 3);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(nurbs->GetControlPoints()[i][0], i);
    EXPECT_EQ(nurbs->GetControlPoints()[i][3], 1.0);
  }
  EXPECT_EQ(ZnxObjectCast<ZnxSkin>(nurbs->GetDeformer(0))->GetCluster(0)->GetControlPointIndices()[1], 1);
  // A null surface gives null rather than an empty NURBS object.
  EXPECT_EQ(converter.MakeNurbsFromNurbsSurface(nullptr), nullptr);
}

TEST_F(GeometryConverterTest, OnlySurfacesAreConverted) {
  ZnxMesh* mesh = ZnxMesh::Create(static_cast<ZnxObject*>(mScene), "mesh");
  ZnxNode* node = NodeShowing(mesh, "node");
  ZnxGeometryConverter converter(mManager);
  // A mesh attribute and a null node both give false, and the mesh stays on its node.
  EXPECT_FALSE(converter.ReplaceNurbsSurfaceByNurbs(node));
  EXPECT_FALSE(converter.ReplaceNurbsSurfaceByNurbs(nullptr));
  EXPECT_EQ(node->GetGeometry(), mesh);
}

TEST_F(GeometryConverterTest, TheScenePassConvertsEveryInstanceOnce) {
  ZnxNurbsSurface* surface = Surface();
  ZnxNode* first = NodeShowing(surface, "first");
  // Both nodes show one surface; the pass must create a single NURBS object shared by both, not
  // one per node, and leave the mesh node alone.
  ZnxNode* second = NodeShowing(surface, "second");
  ZnxMesh* mesh = ZnxMesh::Create(static_cast<ZnxObject*>(mScene), "mesh");
  ZnxNode* other = NodeShowing(mesh, "other");
  ZnxConvertNurbsSurfacesToNurbs(mScene);
  ZnxNurbs* nurbs = ZnxObjectCast<ZnxNurbs>(first->GetGeometry());
  ASSERT_NE(nurbs, nullptr);
  EXPECT_EQ(second->GetGeometry(), nurbs);
  EXPECT_EQ(other->GetGeometry(), mesh);
  EXPECT_TRUE(mScene->IsMember(nurbs));
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxNurbs>(), 1);
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxNurbsSurface>(), 0);
}

}  // namespace
