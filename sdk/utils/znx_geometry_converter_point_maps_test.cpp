/*
 * Checks how the geometry converter builds weight maps between point sets and reshapes meshes:
 * line-triangle weights, projecting a receiving mesh's points along their normals onto a triangle
 * mesh, B-spline basis weights looked up by UV, attaching a second geometry to a node, and
 * splitting control points per polygon vertex while rebuilding a skin cluster. Each fixture test
 * gets a fresh manager and scene, and TearDown's single Destroy of the manager is the only cleanup
 * the tests do. The helpers build meshes from literal point and polygon lists, give every normal
 * one value, and read back a map's weight for a (source, destination) pair.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_weighted_mapping.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

class PointMapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // The control point count comes from the point list, and each inner list becomes one polygon
  // between BeginPolygon and EndPolygon, so an empty polygon list yields a mesh of bare points.
  ZnxMesh* Mesh(std::initializer_list<ZnxVector4> points, std::initializer_list<std::initializer_list<int32_t>> polygons) {
    ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
    mesh->InitControlPoints(static_cast<int32_t>(points.size()));
    int32_t i = 0;
    for (const ZnxVector4& p : points) mesh->GetControlPoints()[i++] = p;
    for (const auto& polygon : polygons) {
      mesh->BeginPolygon();
      for (int32_t c : polygon) mesh->AddPolygon(c);
      mesh->EndPolygon();
    }
    return mesh;
  }
  // Normals by control point, all the same.
  static void Normals(ZnxMesh* mesh, const ZnxVector4& normal) {
    // InitNormals must run first: layer 0 and its normals element are dereferenced below without a
    // null check, and the loop covers however many entries it created.
    mesh->InitNormals();
    auto& direct = mesh->GetLayer(0)->GetNormals()->GetDirectArray();
    for (int32_t i = 0; i < direct.GetCount(); ++i) direct.SetAt(i, normal);
  }
  // Walks only the destination's relations and adds every entry whose index is the source, so
  // repeated entries for one pair are summed and a pair with no entry reads as exactly 0.0, which
  // some checks compare with EXPECT_EQ.
  static double Weight(const ZnxWeightedMapping& matrix, int32_t source, int32_t destination) {
    double sum = 0.0;
    for (int32_t e = 0; e < matrix.GetRelationCount(ZnxWeightedMapping::eDestination, destination); ++e) {
      const auto* entry = matrix.GetRelation(ZnxWeightedMapping::eDestination, destination, e);
      if (entry->mIndex == source) sum += entry->mWeight;
    }
    return sum;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

TEST(ProjectionGeometry, LineTriangleHitsFollowTheBarycentricWeights) {
  const ZnxVector4 a(0, 0, 0, 1), b(1, 0, 0, 1), c(0, 1, 0, 1);
  const ZnxVector4 down(0, 0, -1, 0);
  double wa = 0, wb = 0, wc = 0;
  // The line from (0.25, 0.5, 2) straight down meets the plane at (0.25, 0.5, 0); in this right
  // triangle at the origin wb is x = 0.25, wc is y = 0.5 and wa is 1 − 0.25 − 0.5 = 0.25.
  ASSERT_TRUE(ZnxGeometryConverter::GetTriangleWeights(ZnxVector4(0.25, 0.5, 2, 1), down, a, b, c, wa, wb, wc));
  EXPECT_NEAR(wa, 0.25, 1e-12);
  EXPECT_NEAR(wb, 0.25, 1e-12);
  EXPECT_NEAR(wc, 0.5, 1e-12);
  // The line looks both ways: a point below the triangle hits it at a negative t.
  double t = 0, u = 0, v = 0;
  // Starting at z = −3 and stepping along (0, 0, −1), z reaches 0 at t = −3; a return of 1 means a
  // hit.
  EXPECT_EQ(ZnxGeometryConverter::IntersectLineTriangle(ZnxVector4(0.25, 0.25, -3, 1), down, a, b, c, t, u, v), 1);
  EXPECT_NEAR(t, -3.0, 1e-12);
  // Outside, and a normal lying in the triangle's plane.
  EXPECT_FALSE(ZnxGeometryConverter::GetTriangleWeights(ZnxVector4(1, 1, 2, 1), down, a, b, c, wa, wb, wc));
  // The direction (1, 0, 0) has no z part, so it runs parallel to the z = 0 triangle and never
  // crosses it.
  EXPECT_FALSE(ZnxGeometryConverter::GetTriangleWeights(ZnxVector4(0.2, 0.2, 0, 1), ZnxVector4(1, 0, 0, 0), a, b, c,
                                                        wa, wb, wc));
}

TEST_F(PointMapsTest, ProjectionWeightsTakeCornersWholeAndLendToUnmatchedPoints) {
  // Giving: two triangles of the unit square at z = 0.
  ZnxMesh* giving = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}, {0, 2, 3}});
  // Receiving: point 0 above corner 1, point 1 inside triangle 0, point 2 far outside; one
  // polygon joins them.
  ZnxMesh* receiving = Mesh({{1, 0, 5, 1}, {0.5, 0.25, 5, 1}, {10, 10, 5, 1}}, {{0, 1, 2}});
  Normals(receiving, ZnxVector4(0, 0, 1, 0));
  // Sized 4 by 3: the giving mesh's four control points are the sources and the receiving mesh's
  // three points the destinations, matching how Weight is indexed.
  ZnxWeightedMapping matrix(4, 3);
  // Every receiving point shares the normal (0, 0, 1), so each is projected along z onto the z = 0
  // square.
  ASSERT_TRUE(ZnxGeometryConverter(mManager).ComputeProjectionWeights(giving, receiving, matrix));
  // A corner hit gives exactly 1.0 to that corner and no entry to the others.
  ASSERT_EQ(matrix.GetRelationCount(ZnxWeightedMapping::eDestination, 0), 1);
  // Receiving point 0 at (1, 0) lies exactly on giving corner 1, so the weight is compared
  // exactly.
  EXPECT_EQ(Weight(matrix, 1, 0), 1.0);
  // (0.5, 0.25) in (0, 1, 2): wA = 0.5, wB = 0.25, wC = 0.25.
  EXPECT_NEAR(Weight(matrix, 0, 1), 0.5, 1e-12);
  EXPECT_NEAR(Weight(matrix, 1, 1), 0.25, 1e-12);
  EXPECT_NEAR(Weight(matrix, 2, 1), 0.25, 1e-12);
  // Point 2 borrows: neighbour k weighs f_k / S.
  const double f0 = std::sqrt(81.0 + 100.0);
  const double f1 = std::sqrt(9.5 * 9.5 + 9.75 * 9.75);
  const double s = f0 + f1;
  // Giving point 1 gets 1.0 from neighbour 0's row and 0.25 from neighbour 1's row; giving point 0
  // appears only in neighbour 1's row, with 0.5.
  EXPECT_NEAR(Weight(matrix, 1, 2), f0 / s * 1.0 + f1 / s * 0.25, 1e-12);
  EXPECT_NEAR(Weight(matrix, 0, 2), f1 / s * 0.5, 1e-12);
  // The total is 1 because both borrowed rows sum to 1 and so do the factors f0 / S and f1 / S.
  double total = 0;
  for (int32_t g = 0; g < 4; ++g) total += Weight(matrix, g, 2);
  EXPECT_NEAR(total, 1.0, 1e-12);
}

TEST_F(PointMapsTest, ProjectionWeightsRefuseWhatTheyCannotUse) {
  ZnxGeometryConverter converter(mManager);
  ZnxMesh* quad = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2, 3}});
  ZnxMesh* receiving = Mesh({{0.5, 0.5, 1, 1}}, {});
  ZnxWeightedMapping matrix(4, 1);
  // The receiving mesh has no normals yet; once it has them the same call still fails, because the
  // giving polygon has four corners.
  EXPECT_FALSE(converter.ComputeProjectionWeights(quad, receiving, matrix)) << "no normals";
  Normals(receiving, ZnxVector4(0, 0, 1, 0));
  EXPECT_FALSE(converter.ComputeProjectionWeights(quad, receiving, matrix)) << "not triangles";
  EXPECT_FALSE(converter.ComputeProjectionWeights(nullptr, receiving, matrix));
  // An unmatched point whose neighbours all sit on it: each neighbour counts alike.
  ZnxMesh* triangle = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}});
  // Points 0 and 1 both sit at (5, 5), off the triangle; point 2 at (0.2, 0.2) hits it with
  // weights 0.6, 0.2, 0.2, and point 0 neighbours both others through the polygons {0, 1} and {0,
  // 2}.
  ZnxMesh* stacked = Mesh({{5, 5, 1, 1}, {5, 5, 1, 1}, {0.2, 0.2, 1, 1}}, {{0, 1}, {0, 2}});
  Normals(stacked, ZnxVector4(0, 0, 1, 0));
  ZnxWeightedMapping borrowed(3, 3);
  ASSERT_TRUE(converter.ComputeProjectionWeights(triangle, stacked, borrowed));
  // Point 0 borrows from point 2 (point 1 has nothing yet); point 1's only neighbour, point 0,
  // lies at distance 0 and was handled first, so point 1 takes its entries whole.
  double total = 0;
  for (int32_t g = 0; g < 3; ++g) {
    // Equal rows for points 0 and 1 at every giving point show the chain 2 → 0 → 1 passed the row
    // on unchanged.
    EXPECT_NEAR(Weight(borrowed, g, 1), Weight(borrowed, g, 0), 1e-12);
    total += Weight(borrowed, g, 1);
  }
  EXPECT_NEAR(total, 1.0, 1e-12);
}

TEST_F(PointMapsTest, SurfaceMapsWeighEachPointOnceAtItsFirstUV) {
  // A uniform cubic B-spline surface of 4 × 4 points, knots 0..7 both ways.
  ZnxNurbsSurface* surface = ZnxNurbsSurface::Create(mManager, "surface");
  // Order 4 is cubic; with four points each way the knot vectors need 4 + 4 = 8 entries, filled
  // below with 0..7.
  surface->SetOrder(4, 4);
  ASSERT_TRUE(surface->InitControlPoints(4, ZnxNurbsGrid::eOpen, 4, ZnxNurbsGrid::eOpen));
  for (int32_t i = 0; i < 8; ++i) surface->GetUKnotVector()[i] = surface->GetVKnotVector()[i] = i;
  ZnxMesh* mesh = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}}, {{0, 1, 2}, {0, 2, 1}});
  // UVs are stored per polygon vertex through an index array, so each of the six corners picks one
  // of the four UVs added next.
  ZnxLayerElementUV* uvs = mesh->CreateElementUV("uv");
  uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  for (const ZnxVector2& uv : {ZnxVector2(0, 0), ZnxVector2(1, 0), ZnxVector2(1, 1), ZnxVector2(0.5, 0.5)}) {
    uvs->GetDirectArray().Add(uv);
  }
  // Point 0 meets UV 0 first and UV 3 later: only UV 0 counts.
  for (int32_t index : {0, 1, 2, 3, 2, 1}) uvs->GetIndexArray().Add(index);
  // Corners run 0, 1, 2 then 0, 2, 1, so the indices give point 1 UV 1 and point 2 UV 2 on both
  // polygons, while point 0 meets UV 0 and then UV 3; the 16 sources are the 4 × 4 surface points
  // indexed u + 4·v, the 3 destinations the mesh points.
  ZnxWeightedMapping matrix(16, 3);
  ASSERT_TRUE(ZnxGeometryConverter(mManager).FillNurbsSurfaceWeightMap(surface, mesh, matrix, true, false));
  // UV (0, 0) is knot 3 in both directions: basis 1/6, 2/3, 1/6 on points 0..2 per direction.
  const double b[3] = {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0};
  for (int32_t j = 0; j < 3; ++j) {
    // Each weight is the product of the U and V basis values; for surface point (1, 1) that is 2/3
    // · 2/3 = 4/9.
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(Weight(matrix, i + 4 * j, 0), b[i] * b[j], 1e-12) << i << j;
  }
  // Exactly nine entries: the fourth basis function is zero at knot 3 in each direction, so
  // surface points in column or row 3 get no relation.
  EXPECT_EQ(matrix.GetRelationCount(ZnxWeightedMapping::eDestination, 0), 9);
  // UV (1, 0): u at knot 4, the top of the range, weighs points 1..3 in U.
  EXPECT_NEAR(Weight(matrix, 3, 1), b[2] * b[0], 1e-12);
  // Source 0 has u index 0, whose basis is zero at knot 4, so it has no entry and reads exactly
  // 0.0.
  EXPECT_EQ(Weight(matrix, 0, 1), 0.0);
  // A null mesh is refused.
  EXPECT_FALSE(ZnxGeometryConverter(mManager).FillNurbsSurfaceWeightMap(surface, nullptr, matrix, true, false));
}

TEST_F(PointMapsTest, AttachingRefusesAGeometryTheNodeAlreadyHas) {
  ZnxGeometryConverter converter(mManager);
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "node");
  ZnxMesh* a = Mesh({{0, 0, 0, 1}}, {});
  ZnxMesh* b = Mesh({{0, 0, 0, 1}}, {});
  node->SetNodeAttribute(a);
  // The same geometry as both the held and the new one is refused.
  EXPECT_FALSE(converter.AttachGeometryWithWeightMap(node, a, a, nullptr, false));
  EXPECT_FALSE(converter.AttachGeometryWithWeightMap(node, b, a, nullptr, false)) << "b is not on the node";
  // b joins a on the node as a second attribute.
  EXPECT_TRUE(converter.AttachGeometryWithWeightMap(node, a, b, nullptr, false));
  EXPECT_EQ(node->GetNodeAttributeCount(), 2);
  // Attaching b again, now that the node holds it, is refused and leaves the count at 2.
  EXPECT_FALSE(converter.AttachGeometryWithWeightMap(node, a, b, nullptr, false));
  EXPECT_EQ(node->GetNodeAttributeCount(), 2);
  EXPECT_FALSE(converter.TransferDeformersByWeightMap(node, a, b)) << "no weighted map";
}

TEST_F(PointMapsTest, ExpandingGivesEveryCornerItsOwnPointAndRebuildsTheSkin) {
  ZnxMesh* mesh = Mesh({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}, {0, 2, 3}});
  ZnxGeometryConverter converter(mManager);
  EXPECT_FALSE(converter.ExpandControlPointsPerPolygonVertex(mesh)) << "no normals";
  // Six normals, one for each corner of the two triangles.
  mesh->InitNormals(6);
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  // Old control point 2 carries weight 0.5 in the only cluster.
  cluster->AddControlPointIndex(2, 0.5);
  skin->AddCluster(cluster);
  mesh->AddDeformer(skin);
  ASSERT_TRUE(converter.ExpandControlPointsPerPolygonVertex(mesh));
  ASSERT_EQ(mesh->GetControlPointsCount(), 6);
  // Corners were 0, 1, 2, 0, 2, 3; after expansion corner i uses new point i, so the x values
  // follow the old points' x in corner order: 0, 1, 1, 0, 1, 0.
  const double xs[6] = {0, 1, 1, 0, 1, 0};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(mesh->GetPolygonVertices()[i], i);
    EXPECT_EQ(mesh->GetControlPoints()[i][0], xs[i]);
  }
  // With one corner per point, the normals end up mapped by control point.
  EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetMappingMode(), ZnxLayerElement::eByVertice);
  ASSERT_EQ(skin->GetClusterCount(), 1);
  ZnxCluster* rebuilt = skin->GetCluster(0);
  // The skin holds a new cluster in place of the old one rather than the old one edited.
  ASSERT_NE(rebuilt, cluster);
  ASSERT_EQ(rebuilt->GetControlPointIndicesCount(), 2);
  // Old point 2 sat at corners 2 and 4.
  const int32_t first = rebuilt->GetControlPointIndices()[0];
  const int32_t second = rebuilt->GetControlPointIndices()[1];
  // The two indices may come in either order, so only the set {2, 4} is checked; the first keeps
  // the old weight 0.5.
  EXPECT_EQ(std::min(first, second), 2);
  EXPECT_EQ(std::max(first, second), 4);
  EXPECT_EQ(rebuilt->GetControlPointWeights()[0], 0.5);
}

}  // namespace
