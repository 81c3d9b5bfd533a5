/*
 * Exercises the tessellation converter against a fresh manager and scene for each test. A helper
 * builds flat NURBS grids whose point coordinates record each point's grid position. Those grids
 * are turned into surfaces and flipped copies, and the tests check where a point and its skin
 * index land. They are then tessellated, and the triangle counts, corner positions, carried skins,
 * closed patch directions and attached weight maps are compared with numbers worked out from the
 * grid sizes. Objects are never destroyed one by one: TearDown destroys only the manager.
 */
#include <gtest/gtest.h>

#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry_weighted_map.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_weighted_mapping.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

class TessellationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // An open bicubic NURBS object of u × v points on the plane z = 0 (point (i, j) at x = i,
  // y = j), clamped knots, steps 1.
  ZnxNurbs* Nurbs(int32_t u, int32_t v) {
    ZnxNurbs* nurbs = ZnxNurbs::Create(static_cast<ZnxObject*>(mScene), "nurbs");
    nurbs->SetOrder(4, 4);
    // The EXPECT inside the helper reports a failed initialisation without stopping the test.
    EXPECT_TRUE(nurbs->InitControlPoints(u, ZnxNurbsGrid::eOpen, v, ZnxNurbsGrid::eOpen));
    nurbs->SetStep(1, 1);
    for (int32_t j = 0; j < v; ++j) {
      for (int32_t i = 0; i < u; ++i) nurbs->GetControlPoints()[j * u + i] = ZnxVector4(i, j, 0, 1);
    }
    // Clamped cubic knots: four zeros, the inner knots 1, 2, and so on, then four copies of inner
    // + 1. A count of 9 gives 0 0 0 0 1 2 2 2 2.
    auto clamp = [](double* knots, int32_t count) {
      const int32_t inner = count - 8;
      for (int32_t i = 0; i < count; ++i) knots[i] = i < 4 ? 0 : (i >= count - 4 ? inner + 1 : i - 3);
    };
    clamp(nurbs->GetUKnotVector(), nurbs->GetUKnotCount());
    clamp(nurbs->GetVKnotVector(), nurbs->GetVKnotCount());
    return nurbs;
  }
  // Adds a skin with one cluster naming the given indices, each at weight 1. FirstClusterIndex
  // reads the first of them back.
  ZnxSkin* SkinNaming(ZnxGeometry* geometry, std::initializer_list<int32_t> indices) {
    ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
    ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
    for (int32_t index : indices) cluster->AddControlPointIndex(index, 1.0);
    skin->AddCluster(cluster);
    geometry->AddDeformer(skin);
    return skin;
  }
  // Assumes the geometry has a skin with at least one cluster holding an index.
  static int32_t FirstClusterIndex(ZnxGeometry* geometry) {
    auto* skin = ZnxObjectCast<ZnxSkin>(geometry->GetDeformer(0, ZnxDeformer::eSkin));
    return skin->GetCluster(0)->GetControlPointIndices()[0];
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

TEST_F(TessellationTest, ASurfaceFromANurbsObjectTransposesTheGridAndItsSkin) {
  ZnxNurbs* nurbs = Nurbs(4, 5);
  nurbs->SetOrder(4, 3);
  // The grid is re-initialised to 4 × 3 with V periodic and orders (4, 3), so U and V carry
  // distinct data that the exchange has to move.
  ASSERT_TRUE(nurbs->InitControlPoints(4, ZnxNurbsGrid::eOpen, 3, ZnxNurbsGrid::ePeriodic));
  // Each of the 12 points has x equal to its old index and weight 0.5, so a point's x shows where
  // it came from.
  for (int32_t i = 0; i < 12; ++i) nurbs->GetControlPoints()[i] = ZnxVector4(i, 0, 0, 0.5);
  // V knots are set to 50, 51, and so on, so they are recognisable once they become the U knots.
  for (int32_t i = 0; i < nurbs->GetVKnotCount(); ++i) nurbs->GetVKnotVector()[i] = 50 + i;
  SkinNaming(nurbs, {6});
  ZnxGeometryConverter converter(mManager);
  ZnxNurbsSurface* surface = converter.MakeNurbsSurfaceFromNurbs(nurbs);
  ASSERT_NE(surface, nullptr);
  EXPECT_STREQ(surface->GetName(), "nurbs");
  // After the exchange, V's count, order, type and knots appear as U's.
  EXPECT_EQ(surface->GetUCount(), 3);
  EXPECT_EQ(surface->GetVCount(), 4);
  EXPECT_EQ(surface->GetUOrder(), 3);
  EXPECT_EQ(surface->GetUType(), ZnxNurbsGrid::ePeriodic);
  EXPECT_EQ(surface->GetUKnotVector()[0], 50.0);
  // Point (u = 2, v = 1), index 6, moves to (u = 1, v = 2), index 7; so does the cluster's.
  EXPECT_EQ(surface->GetControlPoints()[7][0], 6.0);
  EXPECT_EQ(surface->GetControlPoints()[7][3], 0.5) << "weights are kept";
  EXPECT_EQ(FirstClusterIndex(surface), 7);
  EXPECT_EQ(FirstClusterIndex(nurbs), 6) << "the source's own skin is left alone";
  EXPECT_EQ(converter.MakeNurbsSurfaceFromNurbs(nullptr), nullptr);
}

TEST_F(TessellationTest, FlippedCopiesFollowTheirFlags) {
  // In a 4 × 3 grid, index 6 is u = 2, v = 1, so that point sits at x = 2, y = 1.
  ZnxNurbs* nurbs = Nurbs(4, 3);
  SkinNaming(nurbs, {6});
  ZnxGeometryConverter converter(mManager);
  ZnxNurbs* plain = converter.MakeFlippedNurbs(nurbs, false, false);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetUCount(), 4);
  EXPECT_EQ(plain->GetControlPoints()[6][0], 2.0);
  EXPECT_EQ(FirstClusterIndex(plain), 6);

  // With both flags, the point and the cluster index move together to 1 + 3 * 2 = 7.
  ZnxNurbs* flipped = converter.MakeFlippedNurbs(nurbs, true, true);
  EXPECT_EQ(flipped->GetUCount(), 3);
  EXPECT_EQ(flipped->GetVCount(), 4);
  EXPECT_EQ(flipped->GetControlPoints()[7][0], 2.0);
  EXPECT_EQ(flipped->GetControlPoints()[7][1], 1.0);
  EXPECT_EQ(FirstClusterIndex(flipped), 7);

  // With links only, the cluster index is remapped to 7 while the grid keeps 4 points per row.
  ZnxNurbs* linksOnly = converter.MakeFlippedNurbs(nurbs, false, true);
  EXPECT_EQ(linksOnly->GetUCount(), 4);
  EXPECT_EQ(FirstClusterIndex(linksOnly), 7);
  EXPECT_EQ(converter.MakeFlippedNurbs(nullptr, true, true), nullptr);
  EXPECT_EQ(converter.MakeFlippedNurbsSurface(nullptr, true, true), nullptr);
}

TEST_F(TessellationTest, AFlippedSurfaceCopyJoinsTheSurfacesNode) {
  ZnxGeometryConverter converter(mManager);
  // The surface comes out 3 × 4, so flipping UV brings the copy back to 4 × 3.
  ZnxNurbsSurface* surface = converter.MakeNurbsSurfaceFromNurbs(Nurbs(4, 3));
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "node");
  node->SetNodeAttribute(surface);
  ZnxNurbsSurface* copy = converter.MakeFlippedNurbsSurface(surface, true, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetUCount(), 4);
  EXPECT_EQ(copy->GetVCount(), 3);
  // The copy must be connected to the node the surface is attached to.
  EXPECT_GE(copy->GetRootProperty().CountDestinations(), 1);
}

TEST_F(TessellationTest, TessellatingAnOpenBicubicObjectGivesTwoTrianglesPerCell) {
  ZnxNurbs* nurbs = Nurbs(4, 4);
  SkinNaming(nurbs, {0, 5});
  ZnxGeometryConverter converter(mManager);
  ZnxMesh* mesh = converter.TessellateNurbs(nurbs);
  ASSERT_NE(mesh, nullptr);
  const int32_t count = mesh->GetControlPointsCount();
  ASSERT_GE(count, 4);
  // One span per direction at step 1: 2 × 2 points, 2 triangles.
  int32_t u = 0;
  while (u < count && mesh->GetControlPoints()[u][1] == mesh->GetControlPoints()[0][1]) ++u;
  const int32_t v = count / u;
  EXPECT_EQ(u * v, count);
  EXPECT_EQ(mesh->GetPolygonCount(), 2 * (u - 1) * (v - 1));
  EXPECT_EQ(mesh->GetPolygonCount(), 2);
  // The corners of a clamped surface are its corner control points (the evaluator samples a
  // hair inside the end of the range).
  EXPECT_NEAR(mesh->GetControlPoints()[count - 1][0], 3.0, 1e-6);
  EXPECT_NEAR(mesh->GetControlPoints()[count - 1][1], 3.0, 1e-6);
  EXPECT_EQ(mesh->GetControlPoints()[0][3], 1.0);
  EXPECT_EQ(mesh->GetDeformerCount(ZnxDeformer::eSkin), 1) << "the skin is carried";
  EXPECT_EQ(converter.TessellateNurbs(nullptr), nullptr);
  EXPECT_EQ(converter.TessellatePatch(nullptr), nullptr);
}

TEST_F(TessellationTest, TessellatingAPatchFollowsItsClosedDirections) {
  ZnxPatch* patch = ZnxPatch::Create(mManager, "patch");
  // A linear 4 × 3 patch, closed in U only.
  patch->InitControlPoints(4, ZnxPatch::eLinear, 3, ZnxPatch::eLinear);
  patch->SetStep(1, 1);
  patch->SetClosed(true, false);
  for (int32_t j = 0; j < 3; ++j) {
    for (int32_t i = 0; i < 4; ++i) patch->GetControlPoints()[j * 4 + i] = ZnxVector4(i, j, 0, 1);
  }
  ZnxGeometryConverter converter(mManager);
  ZnxMesh* mesh = converter.TessellatePatch(patch);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetControlPointsCount(), 12);
  // Closed in U: 4 cells per row (the last joins column 3 to column 0), 2 rows.
  EXPECT_EQ(mesh->GetPolygonCount(), 2 * 4 * 2);
}

TEST_F(TessellationTest, AddingATessellatedMeshKeepsTheSurfaceAndLinksBoth) {
  ZnxGeometryConverter converter(mManager);
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "node");
  ZnxNurbs* nurbs = Nurbs(5, 5);
  node->SetNodeAttribute(nurbs);
  // k = 0 and a null node are refused before anything is attached.
  EXPECT_FALSE(converter.AddTessellatedMesh(node, 0));
  EXPECT_FALSE(converter.AddTessellatedMesh(nullptr, 1));
  ASSERT_TRUE(converter.AddTessellatedMesh(node, 1));
  // k = 2 gives the finer mesh, attached after the one made with k = 1.
  ASSERT_TRUE(converter.AddTessellatedMesh(node, 2));
  ASSERT_EQ(node->GetNodeAttributeCount(), 3);
  EXPECT_EQ(node->GetNodeAttributeByIndex(0), nurbs);
  auto* coarse = ZnxObjectCast<ZnxMesh>(node->GetNodeAttributeByIndex(1));
  auto* fine = ZnxObjectCast<ZnxMesh>(node->GetNodeAttributeByIndex(2));
  ASSERT_NE(coarse, nullptr);
  ASSERT_NE(fine, nullptr);
  EXPECT_GT(fine->GetControlPointsCount(), coarse->GetControlPointsCount());
  // The fine mesh's weight map points back at the NURBS object and has one destination entry per
  // mesh vertex.
  ZnxGeometryWeightedMap* map = fine->GetSourceGeometryWeightedMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetSourceGeometry(), nurbs);
  ASSERT_NE(map->GetValues(), nullptr);
  EXPECT_EQ(map->GetValues()->GetElementCount(ZnxWeightedMapping::eDestination), fine->GetControlPointsCount());

  ZnxNode* meshNode = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "meshNode");
  meshNode->SetNodeAttribute(ZnxMesh::Create(mManager, "mesh"));
  // A node whose geometry is already a mesh is refused.
  EXPECT_FALSE(converter.AddTessellatedMesh(meshNode, 1));
}

TEST_F(TessellationTest, SceneTriangulationTessellatesSurfaces) {
  ZnxGeometryConverter converter(mManager);
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "node");
  mScene->GetRootNode()->AddChild(node);
  node->SetNodeAttribute(Nurbs(4, 4));
  EXPECT_TRUE(converter.TriangulateScene(mScene, true, false));
  ZnxMesh* mesh = node->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(mesh->HasOnlyTriangles());
  // After triangulation, the node holds a triangles-only mesh and the scene holds no NURBS object.
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxNurbs>(), 0);
}

}  // namespace
