/*
 * Tests for the geometry converter's smoothing conversions between per-edge hard/soft flags and
 * per-polygon group bitmasks, both ways, plus the building of edge smoothing from normals. Each
 * test builds small meshes through the fixture, attaches a smoothing or normal element to layer 0,
 * runs the converter and compares the element's mapping mode and direct array with hand-worked
 * values. EdgeSmoothing must run before any edge-to-group conversion, since it builds the mesh
 * edges and fills one value per edge in edge order. Refusals are checked as false returns on wrong
 * mapping, reference mode or layer index.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/utils/znx_geometry_converter_test_meshes.h"

using namespace converter_test;

namespace {

// A fresh manager per test; every mesh and converter below is made from mManager, so it must exist
// before any helper runs.
class SmoothingTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // Smoothing by edge, each edge's value chosen from its two control points.
  ZnxLayerElementSmoothing* EdgeSmoothing(ZnxMesh* mesh, const std::function<int32_t(int32_t, int32_t)>& value) {
    // Edges are built first so GetMeshEdgeCount and GetMeshEdgeEnds are valid; values are appended
    // in edge order, so direct-array position e belongs to edge e.
    mesh->BuildMeshEdges();
    ZnxLayerElementSmoothing* smoothing = ZnxLayerElementSmoothing::Create(mesh, "");
    mesh->GetLayer(0)->SetSmoothing(smoothing);
    smoothing->SetMappingMode(ZnxLayerElement::eByEdge);
    for (int32_t e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
      int32_t a, b;
      mesh->GetMeshEdgeEnds(e, a, b);
      // Endpoints are passed smallest first, so an edge stored as 4,1 reaches the lambda as (1, 4)
      // and tests need check only one order.
      smoothing->GetDirectArray().Add(value(a < b ? a : b, a < b ? b : a));
    }
    return smoothing;
  }
  // Returns a copy, so a vector taken before a conversion still holds the old values after the
  // converter rewrites the array.
  static std::vector<int32_t> Values(ZnxLayerElementSmoothing* smoothing) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < smoothing->GetDirectArray().GetCount(); ++i) {
      out.push_back(smoothing->GetDirectArray().GetAt(i));
    }
    return out;
  }
  ZnxMesh* Cube() {
    std::vector<ZnxVector4> points;
    // The three low bits of i give x, y and z: i = 6 gives (0, 1, 1), so the eight points are the
    // unit cube's corners.
    for (int i = 0; i < 8; ++i) points.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1);
    return MakeMesh(mManager, "cube", points,
                    {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
  }
  // n quads in a row over the points 0..n (bottom) and n+1..2n+1 (top).
  ZnxMesh* Row(int32_t n) {
    std::vector<ZnxVector4> points;
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x <= n; ++x) points.emplace_back(x, y, 0, 1);
    }
    Polygons polygons;
    // For n = 2 the quads are 0,1,4,3 and 1,2,5,4, sharing edge 1-4; the row has 7 edges: 0-1,
    // 1-2, 3-4, 4-5, 0-3, 1-4, 2-5.
    for (int32_t i = 0; i < n; ++i) polygons.push_back({i, i + 1, i + n + 2, i + n + 1});
    return MakeMesh(mManager, "row", points, polygons);
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(SmoothingTest, EdgeSmoothingBecomesGroups) {
  ZnxGeometryConverter converter(mManager);
  struct Case {
    const char* name;
    std::function<ZnxMesh*()> mesh;
    std::function<int32_t(int32_t, int32_t)> soft;
    std::vector<int32_t> masks;
  };
  // Expected masks per polygon: with all edges hard each face is its own region and gets 0; one
  // soft region takes bit 0 (mask 1); in the four-quad row, quads 0-1 form one region (bit 0) and
  // quads 2-3 another bordering it across hard edge 2-7, so it takes bit 1 (mask 2).
  const Case cases[] = {
      {"cube, all hard", [&] { return Cube(); }, [](int32_t, int32_t) { return 0; }, {0, 0, 0, 0, 0, 0}},
      {"cube, all soft", [&] { return Cube(); }, [](int32_t, int32_t) { return 1; }, {1, 1, 1, 1, 1, 1}},
      // Shared edge 1-4 hard, borders soft.
      {"two quads", [&] { return Row(2); }, [](int32_t a, int32_t b) { return a == 1 && b == 4 ? 0 : 1; }, {1, 2}},
      // Inner edges 1-6 and 3-8 soft, the middle one 2-7 and every border hard.
      {"four quads", [&] { return Row(4); },
       [](int32_t a, int32_t b) { return (a == 1 && b == 6) || (a == 3 && b == 8) ? 1 : 0; }, {1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    ZnxMesh* mesh = c.mesh();
    ZnxLayerElementSmoothing* smoothing = EdgeSmoothing(mesh, c.soft);
    // A successful conversion switches the element from one value per edge to one mask per
    // polygon.
    ASSERT_TRUE(converter.ConvertEdgeSmoothingToGroups(mesh, 0)) << c.name;
    EXPECT_EQ(smoothing->GetMappingMode(), ZnxLayerElement::eByPolygon);
    EXPECT_EQ(Values(smoothing), c.masks) << c.name;
  }
}

TEST_F(SmoothingTest, GroupsBecomeEdgeSmoothingAgain) {
  ZnxGeometryConverter converter(mManager);
  ZnxMesh* mesh = Row(2);
  ZnxLayerElementSmoothing* smoothing = EdgeSmoothing(mesh, [](int32_t a, int32_t b) { return a == 1 && b == 4 ? 0 : 1; });
  const std::vector<int32_t> before = Values(smoothing);
  ASSERT_TRUE(converter.ConvertEdgeSmoothingToGroups(mesh, 0));
  ASSERT_TRUE(converter.ConvertGroupSmoothingToEdges(mesh, 0));
  EXPECT_EQ(smoothing->GetMappingMode(), ZnxLayerElement::eByEdge);
  // Going back to edges must reproduce the original flags exactly: masks 1 and 2 share no bit, so
  // 1-4 turns hard again, and every border stays soft.
  EXPECT_EQ(Values(smoothing), before);

  // Masks 1 and 3 share bit 0: soft; 1 and 2 share nothing: hard. A polygon alone on an edge
  // is soft exactly when its mask is not 0.
  for (auto masks : {std::vector<int32_t>{1, 3}, std::vector<int32_t>{1, 2}, std::vector<int32_t>{0, 2}}) {
    // Each pass puts the element back to by-polygon masks, because the previous conversion left it
    // by edge.
    smoothing->SetMappingMode(ZnxLayerElement::eByPolygon);
    smoothing->GetDirectArray().Clear();
    for (int32_t m : masks) smoothing->GetDirectArray().Add(m);
    ASSERT_TRUE(converter.ConvertGroupSmoothingToEdges(mesh, 0));
    for (int32_t e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
      int32_t a, b;
      mesh->GetMeshEdgeEnds(e, a, b);
      const bool shared = (a == 1 && b == 4) || (a == 4 && b == 1);
      // Edges touching point 0 or 3 (other than the shared one) belong only to the first quad
      // 0,1,4,3: 0-1, 3-4 and 0-3; the rest belong to the second.
      const int32_t left = (a == 0 || b == 0 || a == 3 || b == 3) && !shared;
      int32_t expected;
      if (shared) {
        // Example masks 0 and 2: 0 & 2 is 0, so 1-4 is hard; the first quad's borders are hard and
        // the second's soft.
        expected = (masks[0] & masks[1]) != 0;
      } else {
        expected = masks[left ? 0 : 1] != 0;
      }
      EXPECT_EQ(smoothing->GetDirectArray().GetAt(e), expected) << masks[0] << "," << masks[1] << " edge " << a << "-" << b;
    }
  }
  // Wrong mapping or reference: refused, nothing changes.
  EXPECT_FALSE(converter.ConvertGroupSmoothingToEdges(mesh, 0));
  // Each conversion above left the mapping by edge, so the group-to-edge call before this line is
  // refused; after switching to index-to-direct, edge-to-group is refused too, and Row has no
  // layer 1.
  smoothing->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  EXPECT_FALSE(converter.ConvertEdgeSmoothingToGroups(mesh, 0));
  EXPECT_FALSE(converter.ConvertEdgeSmoothingToGroups(mesh, 1));
}

// 33 triangles on one hard edge 0-1, each with soft borders: every region borders every
// earlier one, so the 33rd finds no free bit of 32.
TEST_F(SmoothingTest, RunningOutOfGroupBitsFailsAndKeepsTheEdges) {
  // Points 0 and 1 are the spine shared by every triangle.
  std::vector<ZnxVector4> points = {{0, 0, 0, 1}, {1, 0, 0, 1}};
  Polygons polygons;
  for (int32_t i = 0; i < 33; ++i) {
    // Page tips lie on a unit circle around the x axis, 0.1 radians apart, so no two coincide.
    points.emplace_back(0.5, std::cos(i * 0.1), std::sin(i * 0.1), 1);
    polygons.push_back({0, 1, 2 + i});
  }
  ZnxMesh* mesh = MakeMesh(mManager, "book", points, polygons);
  // Only the spine is hard; each triangle's other two edges belong to it alone and are soft.
  ZnxLayerElementSmoothing* smoothing = EdgeSmoothing(mesh, [](int32_t a, int32_t b) { return a == 0 && b == 1 ? 0 : 1; });
  const std::vector<int32_t> before = Values(smoothing);
  ZnxGeometryConverter converter(mManager);
  // On failure the element must keep its by-edge mapping and values untouched.
  EXPECT_FALSE(converter.ConvertEdgeSmoothingToGroups(mesh, 0));
  EXPECT_EQ(smoothing->GetMappingMode(), ZnxLayerElement::eByEdge);
  EXPECT_EQ(Values(smoothing), before);

  // 32 pages fit: bits 0 to 31.
  polygons.pop_back();
  // The 35th point stays unused by this mesh's 32 triangles.
  ZnxMesh* fits = MakeMesh(mManager, "book", points, polygons);
  ZnxLayerElementSmoothing* fitting = EdgeSmoothing(fits, [](int32_t a, int32_t b) { return a == 0 && b == 1 ? 0 : 1; });
  ASSERT_TRUE(converter.ConvertEdgeSmoothingToGroups(fits, 0));
  // Triangle i must get exactly bit i; the cast is needed because bit 31 as int32_t is negative.
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(static_cast<uint32_t>(Values(fitting)[i]), 1u << i) << i;
}

TEST_F(SmoothingTest, EdgeSmoothingFromNormals) {
  ZnxGeometryConverter converter(mManager);
  ZnxMesh* mesh = Row(2);
  // Without a normal element on the mesh the converter has nothing to compare and returns false.
  EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(mesh)) << "no normals";
  ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(mesh, "");
  mesh->GetLayer(0)->SetNormals(normals);
  normals->SetMappingMode(ZnxLayerElement::eByVertice);
  // One normal per control point; Row(2) has 6 points, all facing +z.
  for (int32_t i = 0; i < 6; ++i) normals->GetDirectArray().Add(ZnxVector4(0, 0, 1, 0));
  ASSERT_TRUE(converter.ComputeEdgeSmoothingFromNormals(mesh));
  ZnxLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
  ASSERT_NE(smoothing, nullptr);
  EXPECT_EQ(smoothing->GetMappingMode(), ZnxLayerElement::eByEdge);
  // Identical per-point normals make all 7 edges soft, borders included.
  EXPECT_EQ(Values(smoothing), std::vector<int32_t>(7, 1));

  // By corner: the shared edge 1-4 is soft when the normals on both sides agree within 1e-6;
  // border edges have one side and stay hard.
  normals->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  normals->GetDirectArray().Clear();
  // Eight corners in polygon order: the first quad's points 0,1,4,3, then the second's 1,2,5,4.
  for (int32_t i = 0; i < 8; ++i) normals->GetDirectArray().Add(ZnxVector4(0, 0, 1, 0));
  // Corner 1 of the first quad (point 1) differs by 1e-7 only.
  normals->GetDirectArray().SetAt(1, ZnxVector4(1e-7, 0, 1, 0));
  // Finds edge 1-4 in either stored order; -1 if the mesh has no such edge.
  auto sharedValue = [&](ZnxLayerElementSmoothing* s) {
    for (int32_t e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
      int32_t a, b;
      mesh->GetMeshEdgeEnds(e, a, b);
      if ((a == 1 && b == 4) || (a == 4 && b == 1)) return s->GetDirectArray().GetAt(e);
    }
    return -1;
  };
  ASSERT_TRUE(converter.ComputeEdgeSmoothingFromNormals(mesh));
  ZnxLayerElementSmoothing* byCorner = mesh->GetLayer(0)->GetSmoothing();
  EXPECT_NE(byCorner, smoothing) << "a new element takes the layer's slot";
  EXPECT_EQ(smoothing->GetDirectArray().GetCount(), 0) << "the old one is cleared";
  EXPECT_EQ(sharedValue(byCorner), 1);
  int32_t soft = 0;
  for (int32_t v : Values(byCorner)) soft += v;
  // Only the shared edge is soft; all six border edges are 0.
  EXPECT_EQ(soft, 1);
  // A 0.1 difference is far beyond the 1e-6 tolerance, so edge 1-4 turns hard.
  normals->GetDirectArray().SetAt(1, ZnxVector4(0.1, 0, 1, 0));
  ASSERT_TRUE(converter.ComputeEdgeSmoothingFromNormals(mesh));
  EXPECT_EQ(sharedValue(mesh->GetLayer(0)->GetSmoothing()), 0);

  // Plain index reference on the normals is refused.
  normals->SetReferenceMode(ZnxLayerElement::eIndex);
  EXPECT_FALSE(converter.ComputeEdgeSmoothingFromNormals(mesh));
}

}  // namespace
