// Edges and edge-smoothed normals of meshes with shared, non-manifold and boundary edges,
// repeated corners, out-of-range corners and duplicate entries in the edge array: worked out by
// hand on a small mesh, and against a plain model of the walk and of the smoothing rule on
// random meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"

namespace {

class MeshEdgeSmoothingTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  ZnxMesh* NewMesh(const std::vector<ZnxVector4>& points,
                   const std::vector<std::vector<int32_t>>& polygons) {
    ZnxMesh* mesh = ZnxMesh::Create(mManager, "m");
    mesh->InitControlPoints(int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i) mesh->SetControlPointAt(points[i], int32_t(i));
    for (const auto& polygon : polygons) {
      mesh->BeginPolygon();
      for (int32_t corner : polygon) mesh->AddPolygon(corner);
      mesh->EndPolygon();
    }
    return mesh;
  }

  static void SmoothByEdge(ZnxMesh* mesh, const std::vector<int32_t>& values) {
    ZnxLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
    if (!smoothing) {
      smoothing = ZnxLayerElementSmoothing::Create(mesh, "");
      mesh->GetLayer(0)->SetSmoothing(smoothing);
    }
    smoothing->SetMappingMode(ZnxLayerElement::eByEdge);
    smoothing->GetDirectArray().Clear();
    for (int32_t v : values) smoothing->GetDirectArray().Add(v);
  }

  ZnxManager* mManager = nullptr;
};

std::vector<int32_t> EdgeSmoothingEdgeStarts(const ZnxMesh* mesh) {
  std::vector<int32_t> out;
  for (int32_t e = 0; e < mesh->GetMeshEdgeCount(); ++e) out.push_back(mesh->GetMeshEdgeStart(e));
  return out;
}

std::vector<ZnxVector4> EdgeSmoothingNormals(ZnxMesh* mesh) {
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = mesh->GetLayer(0)->GetNormals()->GetDirectArray();
  std::vector<ZnxVector4> out;
  for (int32_t i = 0; i < direct.GetCount(); ++i) out.push_back(direct.GetAt(i));
  return out;
}

// Three triangles on the edge 1-2 (two flat, one standing), a quad that uses point 5 twice, a
// triangle with a repeated corner, and two polygons with corners outside the points (9, -1).
const std::vector<std::vector<int32_t>> kEdgeSmoothingPolygons = {
    {0, 1, 2}, {2, 1, 3}, {1, 2, 4}, {5, 6, 5, 7}, {3, 9, -1, 0}, {6, 6, 7}, {0, -1, 9}};
const std::vector<ZnxVector4> kEdgeSmoothingPoints = {
    {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1},
    {0.5, 0.5, 1, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {2, 1, 0, 1}};

TEST_F(MeshEdgeSmoothingTest, EdgesOfSharedNonManifoldRepeatedAndOutOfRangeSides) {
  ZnxMesh* mesh = NewMesh(kEdgeSmoothingPoints, kEdgeSmoothingPolygons);
  mesh->BuildMeshEdges();
  // Corners 3 (2-1) and 6 (1-2) repeat edge 1; 10 (6-5) and 12 (7-5) the quad's own sides;
  // 19 (7-6) repeats 18; 20 (0,-1) and 21 (-1,9) repeat 15 and 14. The side 6-6 is an edge.
  const std::vector<int32_t> starts = {0, 1, 2, 4, 5, 7, 8, 9, 11, 13, 14, 15, 16, 17, 18, 22};
  EXPECT_EQ(EdgeSmoothingEdgeStarts(mesh), starts);
  // Building again gives the same list, and so does the corner-to-edge lookup.
  mesh->BuildMeshEdges();
  EXPECT_EQ(EdgeSmoothingEdgeStarts(mesh), starts);
  const std::vector<std::pair<std::pair<int32_t, int32_t>, int32_t>> corners = {
      {{1, 0}, 1}, {{2, 0}, 1}, {{3, 1}, 7}, {{3, 3}, 8}, {{5, 0}, 13}, {{5, 2}, 14}};
  for (bool lookup : {false, true}) {
    if (lookup) mesh->BeginCornerEdgeLookup();
    for (const auto& [corner, edge] : corners)
      EXPECT_EQ(mesh->GetCornerEdge(corner.first, corner.second), edge)
          << lookup << " " << corner.first << "," << corner.second;
  }
  mesh->EndCornerEdgeLookup();
}

TEST_F(MeshEdgeSmoothingTest, SmoothEdgesAverageTheirPolygonsCornersOnTheirPoints) {
  ZnxMesh* mesh = NewMesh(kEdgeSmoothingPoints, kEdgeSmoothingPolygons);
  mesh->BuildMeshEdges();
  // Edge 16 repeats edge 1 (1-2) at its first side, corner 1.
  ASSERT_EQ(mesh->AddMeshEdge(2, 1, false), 16);
  ASSERT_EQ(mesh->GetMeshEdgeStart(16), 1);

  // By hand, counter-clockwise: the flat triangles give (0, 0, 1) at every corner, the standing
  // one (1, 1, 0); the quad 5 6 5 7 gives (0, 0, 1) and (0, 0, -1) at its two corners on 5 and
  // nothing at 6 and 7; every corner next to a repeated or outside point gives nothing. The
  // averages: points 0 and 3 (0, 0, 1), points 1 and 2 (1, 1, 2) / sqrt 6, point 4 (1, 1, 0) /
  // sqrt 2, points 5, 6 and 7 nothing.
  const double s = 1.0 / std::sqrt(6.0);
  const double h = 1.0 / std::sqrt(2.0);
  const ZnxVector4 up(0, 0, 1, 1);
  const ZnxVector4 down(0, 0, -1, 1);
  const ZnxVector4 none(0, 0, 0, 1);
  const ZnxVector4 side(h, h, 0, 1);
  const ZnxVector4 ridge(s, s, 2 * s, 1);
  const std::vector<ZnxVector4> own = {up,   up,   up,   up,   up,   up,   side, side,
                                       side, up,   none, down, none, none, none, none,
                                       none, none, none, none, none, none, none};
  struct Case {
    const char* mName;
    std::vector<int32_t> mValues;
    // Corners that take their point's average.
    std::vector<std::pair<int32_t, ZnxVector4>> mAveraged;
  };
  const std::vector<Case> cases = {
      // Edge 1 is shared by three triangles, edge 7 (5-6) by two sides of one quad, edge 12
      // (0-3) lies on the border; corners 13 and 16 sit on points 3 and 0 of that border.
      {"1, 7, 12",
       {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},
       {{1, ridge}, {2, ridge}, {3, ridge}, {4, ridge}, {6, ridge}, {7, ridge},
        {9, none}, {10, none}, {11, none}, {13, up}, {16, up}}},
      // A side finds the first edge of its point pair: the smooth repeat 16 is never reached.
      {"only the repeat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {}},
      // Values end before edge 12: the edges past them are not smooth.
      {"short values", {0, 1}, {{1, ridge}, {2, ridge}, {3, ridge}, {4, ridge}, {6, ridge}, {7, ridge}}},
  };
  for (const Case& c : cases) {
    SmoothByEdge(mesh, c.mValues);
    ASSERT_TRUE(mesh->GenerateNormals(true, false, false)) << c.mName;
    std::vector<ZnxVector4> want = own;
    for (const auto& [corner, normal] : c.mAveraged) want[size_t(corner)] = normal;
    const std::vector<ZnxVector4> got = EdgeSmoothingNormals(mesh);
    ASSERT_EQ(got.size(), want.size()) << c.mName;
    for (size_t j = 0; j < want.size(); ++j)
      for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[j][i], want[j][i], 1e-12) << c.mName << " corner " << j << " [" << i << "]";
  }
  EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetReferenceMode(), ZnxLayerElement::eDirect);
}

// ---- against a plain model ------------------------------------------------------------------

// The new-edge walk as a search of every earlier edge.
std::vector<int32_t> EdgeSmoothingModelEdges(const std::vector<std::vector<int32_t>>& polygons) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  std::vector<int32_t> starts;
  int32_t corner = 0;
  for (const auto& polygon : polygons) {
    for (size_t c = 0; c < polygon.size(); ++c, ++corner) {
      const int32_t a = polygon[c];
      const int32_t b = polygon[(c + 1) % polygon.size()];
      bool old = false;
      for (const auto& [s, t] : pairs) old = old || (s == a && t == b) || (s == b && t == a);
      if (old) continue;
      pairs.push_back({a, b});
      starts.push_back(corner);
    }
  }
  return starts;
}

ZnxVector4 EdgeSmoothingCross(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                    a[0] * b[1] - a[1] * b[0], 1.0);
}

void EdgeSmoothingNormalize(ZnxVector4& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0) return;
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

// Corner normals with edge smoothing as the rule reads: a side's edge is the first edge of the
// array joining its two points; a smooth one marks its polygon's corners on either point, and
// marked corners on a point take the point's averaged normal. Same arithmetic in the same
// order, so the results must agree to the bit.
std::vector<ZnxVector4> EdgeSmoothingModelNormals(const std::vector<ZnxVector4>& points,
                                                  const std::vector<std::vector<int32_t>>& polygons,
                                                  const std::vector<int32_t>& edgeStarts,
                                                  const std::vector<int32_t>& smooth,
                                                  bool clockwise) {
  const int32_t n = int32_t(points.size());
  auto inside = [n](int32_t p) { return p >= 0 && p < n; };
  std::vector<int32_t> flat;
  std::vector<int32_t> next;
  for (const auto& polygon : polygons)
    for (size_t c = 0; c < polygon.size(); ++c) {
      flat.push_back(polygon[c]);
      next.push_back(polygon[(c + 1) % polygon.size()]);
    }
  auto cornerVector = [&](const std::vector<int32_t>& polygon, size_t c) {
    const int32_t p = polygon[c];
    const int32_t a = polygon[(c + polygon.size() - 1) % polygon.size()];
    const int32_t b = polygon[(c + 1) % polygon.size()];
    if (!inside(p) || !inside(a) || !inside(b)) return ZnxVector4(0, 0, 0, 1);
    const ZnxVector4 toA = points[size_t(a)] - points[size_t(p)];
    const ZnxVector4 toB = points[size_t(b)] - points[size_t(p)];
    return clockwise ? EdgeSmoothingCross(toA, toB) : EdgeSmoothingCross(toB, toA);
  };
  std::vector<ZnxVector4> sums(points.size(), ZnxVector4(0, 0, 0, 0));
  std::vector<int32_t> counts(points.size(), 0);
  std::vector<ZnxVector4> result;
  for (const auto& polygon : polygons)
    for (size_t c = 0; c < polygon.size(); ++c) {
      ZnxVector4 v = cornerVector(polygon, c);
      if (inside(polygon[c])) {
        sums[size_t(polygon[c])] += v;
        counts[size_t(polygon[c])] += 1;
      }
      EdgeSmoothingNormalize(v);
      result.push_back(v);
    }
  auto edgeOf = [&](int32_t a, int32_t b) {
    for (size_t e = 0; e < edgeStarts.size(); ++e) {
      const int32_t k = edgeStarts[e];
      if (k < 0 || k >= int32_t(flat.size()) || flat[size_t(k)] < 0) continue;
      const int32_t s = flat[size_t(k)];
      const int32_t t = next[size_t(k)];
      if ((s == a && t == b) || (s == b && t == a)) return int32_t(e);
    }
    return -1;
  };
  size_t start = 0;
  std::vector<bool> marked(flat.size(), false);
  for (const auto& polygon : polygons) {
    for (size_t c = 0; c < polygon.size(); ++c) {
      const int32_t e = edgeOf(polygon[c], polygon[(c + 1) % polygon.size()]);
      if (e < 0 || e >= int32_t(smooth.size()) || smooth[size_t(e)] <= 0) continue;
      for (size_t d = 0; d < polygon.size(); ++d)
        if (polygon[d] == polygon[c] || polygon[d] == polygon[(c + 1) % polygon.size()])
          marked[start + d] = true;
    }
    start += polygon.size();
  }
  for (size_t j = 0; j < flat.size(); ++j) {
    if (!marked[j] || !inside(flat[j])) continue;
    const size_t p = size_t(flat[j]);
    if (counts[p] <= 0) {
      result[j] = ZnxVector4(0, 0, 0, 1);
      continue;
    }
    ZnxVector4 v = sums[p] / double(counts[p]);
    EdgeSmoothingNormalize(v);
    result[j] = v;
  }
  return result;
}

TEST_F(MeshEdgeSmoothingTest, RandomMeshesMatchThePlainModelBitForBit) {
  std::mt19937 random(26);
  for (int round = 0; round < 40; ++round) {
    const int32_t pointCount = 1 + int32_t(random() % 12);
    std::vector<ZnxVector4> points;
    for (int32_t i = 0; i < pointCount; ++i)
      points.push_back(ZnxVector4(double(random() % 7) - 3, double(random() % 7) - 3,
                                  double(random() % 5) * 0.25, 1));
    // Mostly valid corners, now and then a repeat, -1 or a point past the end.
    std::vector<std::vector<int32_t>> polygons(1 + random() % 14);
    for (auto& polygon : polygons) {
      polygon.resize(1 + random() % 6);
      for (int32_t& corner : polygon) {
        const uint32_t roll = random() % 20;
        corner = roll == 0 ? -1 : roll == 1 ? pointCount + int32_t(random() % 3)
                                            : int32_t(random() % uint32_t(pointCount));
      }
    }
    SCOPED_TRACE(round);
    ZnxMesh* mesh = NewMesh(points, polygons);
    mesh->BuildMeshEdges();
    std::vector<int32_t> starts = EdgeSmoothingModelEdges(polygons);
    ASSERT_EQ(EdgeSmoothingEdgeStarts(mesh), starts);
    // Repeats of existing edges and an entry outside the corners, as a file may bring them.
    const int32_t corners = mesh->GetPolygonVertexCount();
    ZnxArray<int32_t> edges = mesh->GetMeshEdgeStarts();
    for (int32_t corner : {int32_t(random() % uint32_t(corners)), int32_t(random() % uint32_t(corners)),
                           corners + 5, -2}) {
      edges.InsertAt(int32_t(random() % uint32_t(edges.GetCount() + 1)), corner);
    }
    mesh->SetMeshEdgeStarts(edges);
    starts.assign(edges.begin(), edges.end());
    // One value short of the edges: the last edge reads as not smooth.
    std::vector<int32_t> smooth;
    for (size_t e = 0; e + 1 < starts.size(); ++e) smooth.push_back(int32_t(random() % 3) - 1);
    SmoothByEdge(mesh, smooth);
    for (bool clockwise : {false, true}) {
      ASSERT_TRUE(mesh->GenerateNormals(true, false, clockwise));
      const std::vector<ZnxVector4> got = EdgeSmoothingNormals(mesh);
      const std::vector<ZnxVector4> want =
          EdgeSmoothingModelNormals(points, polygons, starts, smooth, clockwise);
      ASSERT_EQ(got.size(), want.size());
      for (size_t j = 0; j < want.size(); ++j)
        for (int i = 0; i < 4; ++i)
          EXPECT_EQ(got[j][i], want[j][i]) << clockwise << " corner " << j << " [" << i << "]";
    }
  }
}

// A fan of n triangles around point 0 puts 2n sides under one point, past what a point keeps
// in its own short list.
TEST_F(MeshEdgeSmoothingTest, AFanAroundOneBusyPointKeepsItsEdgesAndNormals) {
  const int32_t n = 100;
  std::vector<ZnxVector4> points = {ZnxVector4(0, 0, 1, 1)};
  std::vector<std::vector<int32_t>> polygons;
  for (int32_t i = 1; i <= n; ++i) {
    const double angle = 2 * std::acos(-1.0) * i / n;
    points.push_back(ZnxVector4(std::cos(angle), std::sin(angle), 0, 1));
    polygons.push_back({0, i, i % n + 1});
  }
  ZnxMesh* mesh = NewMesh(points, polygons);
  mesh->BuildMeshEdges();
  // Triangle 1 brings all three sides; triangles 2..n-1 their rim side and the next spoke
  // (corners 3i - 2 and 3i - 1); the last one only its rim side.
  std::vector<int32_t> starts = {0, 1, 2};
  for (int32_t i = 2; i < n; ++i) {
    starts.push_back(3 * i - 2);
    starts.push_back(3 * i - 1);
  }
  starts.push_back(3 * n - 2);
  EXPECT_EQ(EdgeSmoothingEdgeStarts(mesh), starts);
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 2 * n);

  std::vector<int32_t> smooth;
  for (size_t e = 0; e < starts.size(); ++e) smooth.push_back(e % 3 == 0 ? 1 : 0);
  SmoothByEdge(mesh, smooth);
  ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
  const std::vector<ZnxVector4> got = EdgeSmoothingNormals(mesh);
  const std::vector<ZnxVector4> want =
      EdgeSmoothingModelNormals(points, polygons, starts, smooth, false);
  ASSERT_EQ(got.size(), want.size());
  for (size_t j = 0; j < want.size(); ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[j][i], want[j][i]) << "corner " << j << " [" << i << "]";
}

}  // namespace
