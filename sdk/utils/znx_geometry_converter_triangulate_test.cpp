/*
 * Checks the converter's two ways of cutting polygons into triangles, TriangulateMesh through the
 * polygon triangulator and TriangulateMeshLegacy through the fixed zig-zag pattern, along with the
 * helpers they share: the strip pattern itself, the temporary identity material indices, the
 * element remaps in local and control-point form, and the carrying of target-shape normals. Most
 * tests build a source with the converter_test helpers, tag every corner's UV with its control
 * point and source position, and triangulate. They then check the triangle count, the area against
 * the source, and that each carried value still names the corner it was given for.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/utils/znx_geometry_converter_test_meshes.h"

using namespace converter_test;

namespace {

class TriangulationTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

// A copy of the polygon-vertex array, so whole corner lists can be compared at once.
std::vector<int32_t> Corners(ZnxMesh* mesh) {
  return std::vector<int32_t>(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + mesh->GetPolygonVertexCount());
}

TEST(StripPattern, ZigZagsFromBothEnds) {
  struct Case {
    int32_t n;
    std::vector<int32_t> expected;
  };
  // After the first triangle the pattern alternates between the low and high ends; for n = 6 it
  // puts (2, 3, 0), then (0, 3, 5), then moves low to 3 and high to 4 and puts (3, 4, 5), reaching
  // 3·(6 − 2) = 12 entries.
  const Case cases[] = {
      {3, {0, 1, 2}},
      {4, {0, 1, 2, 2, 3, 0}},
      {5, {0, 1, 2, 2, 3, 0, 0, 3, 4}},
      {6, {0, 1, 2, 2, 3, 0, 0, 3, 5, 3, 4, 5}},
      {7, {0, 1, 2, 2, 3, 0, 0, 3, 6, 3, 4, 6, 6, 4, 5}},
  };
  for (const Case& c : cases) {
    // Four -7 entries past the expected length reveal any write beyond 3·(n − 2).
    std::vector<int32_t> out(c.expected.size() + 4, -7);
    const int32_t written = ZnxGeometryConverter::FillStripTriangleIndices(out.data(), c.n);
    ASSERT_EQ(written, static_cast<int32_t>(c.expected.size())) << c.n;
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + written), c.expected) << c.n;
    EXPECT_EQ(out[written], -7) << "nothing written past 3(n - 2) for n = " << c.n;
  }
  // Fewer than three corners still gives the one triangle 0 1 2.
  int32_t small[3] = {};
  // A buffer for a short polygon must still hold three entries, since 0 1 2 is always written.
  EXPECT_EQ(ZnxGeometryConverter::FillStripTriangleIndices(small, 2), 3);
  EXPECT_EQ(std::vector<int32_t>(small, small + 3), (std::vector<int32_t>{0, 1, 2}));
}

// The L-shaped hexagon (0,0) (2,0) (2,1) (1,1) (1,2) (0,2), area 3, laid into 3D by a plane
// mapping, in its own order or reversed.
TEST_F(TriangulationTest, ConcaveHexagonStaysInsideItsOutlineOnEveryPlane) {
  const double L[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // Open interior of the L, as the union of its two rectangles, 2 × 1 along u and 1 × 2 along v.
  auto insideL = [](double u, double v) {
    return (u > 0 && u < 2 && v > 0 && v < 1) || (u > 0 && u < 1 && v > 0 && v < 2);
  };
  struct Plane {
    const char* name;
    std::function<ZnxVector4(double, double)> place;
    std::function<void(const ZnxVector4&, double&, double&)> back;
    bool reversed;
  };
  // Each plane places the outline in 3D and maps points back to (u, v); reversing the order flips
  // the normal, so the six axis-aligned cases reach each sign of each projection axis, and the
  // tilted plane faces no axis head-on.
  const Plane planes[] = {
      {"z = 0 from +z", [](double u, double v) { return ZnxVector4(u, v, 0, 1); },
       [](const ZnxVector4& p, double& u, double& v) { u = p[0], v = p[1]; }, false},
      {"z = 0 from -z", [](double u, double v) { return ZnxVector4(u, v, 0, 1); },
       [](const ZnxVector4& p, double& u, double& v) { u = p[0], v = p[1]; }, true},
      {"y = 0 from -y", [](double u, double v) { return ZnxVector4(u, 0, v, 1); },
       [](const ZnxVector4& p, double& u, double& v) { u = p[0], v = p[2]; }, false},
      {"y = 0 from +y", [](double u, double v) { return ZnxVector4(u, 0, v, 1); },
       [](const ZnxVector4& p, double& u, double& v) { u = p[0], v = p[2]; }, true},
      {"x = 0 from +x", [](double u, double v) { return ZnxVector4(0, u, v, 1); },
       [](const ZnxVector4& p, double& u, double& v) { u = p[1], v = p[2]; }, false},
      {"x = 0 from -x", [](double u, double v) { return ZnxVector4(0, u, v, 1); },
       [](const ZnxVector4& p, double& u, double& v) { u = p[1], v = p[2]; }, true},
      {"tilted", [](double u, double v) { return ZnxVector4(u, v, 0.5 * u + 0.25 * v, 1); },
       [](const ZnxVector4& p, double& u, double& v) { u = p[0], v = p[1]; }, false},
  };
  for (const Plane& plane : planes) {
    std::vector<ZnxVector4> points;
    for (auto& uv : L) points.push_back(plane.place(uv[0], uv[1]));
    std::vector<int32_t> order = {0, 1, 2, 3, 4, 5};
    if (plane.reversed) order = {5, 4, 3, 2, 1, 0};
    ZnxMesh* source = MakeMesh(mManager, "L", points, {order});
    ZnxGeometryConverter converter(mManager);
    ZnxMesh* mesh = converter.TriangulateMesh(source);
    ASSERT_NE(mesh, nullptr);
    // Six corners give 6 − 2 = 4 triangles.
    ASSERT_EQ(mesh->GetPolygonCount(), 4) << plane.name;
    EXPECT_TRUE(mesh->HasOnlyTriangles());
    EXPECT_NEAR(TotalArea(mesh), PolygonArea(source, 0), 1e-12) << plane.name;
    // On the tilted plane z = 0.5u + 0.25v, area grows by the length of (−0.5, −0.25, 1), the
    // square root of 1.3125.
    EXPECT_NEAR(TotalArea(mesh), plane.name[0] == 't' ? 3 * std::sqrt(1 + 0.25 + 0.0625) : 3.0, 1e-12);
    // Each triangle's centroid must fall inside the L, so no triangle may lie across the notch at
    // (1, 1).
    for (int32_t t = 0; t < 4; ++t) {
      ZnxVector4 centroid(0, 0, 0, 0);
      for (int32_t k = 0; k < 3; ++k) {
        const ZnxVector4 p = mesh->GetControlPoints()[mesh->GetPolygonVertex(t, k)];
        for (int i = 0; i < 3; ++i) centroid[i] += p[i] / 3;
      }
      double u, v;
      plane.back(centroid, u, v);
      EXPECT_TRUE(insideL(u, v)) << plane.name << " triangle " << t;
    }
  }
}

TEST_F(TriangulationTest, CollinearQuadGivesNoTriangleAndTheNextPolygonFollows) {
  // Points 0 to 3 lie on the x axis, so the quad has zero area; the triangle follows at source
  // positions 4 to 6.
  ZnxMesh* source = MakeMesh(mManager, "m",
                             {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1},
                              {0, 2, 0, 1}},
                             {{0, 1, 2, 3}, {4, 5, 6}});
  ZnxLayerElementUV* uvs = AddCornerUVs(source);
  (void)uvs;
  ZnxGeometryConverter converter(mManager);
  ZnxMesh* mesh = converter.TriangulateMesh(source);
  // The quad yields no triangle at all rather than a strip of degenerate ones, and the triangle
  // after it is not shifted.
  ASSERT_EQ(mesh->GetPolygonCount(), 1);
  EXPECT_EQ(Corners(mesh), (std::vector<int32_t>{4, 5, 6}));
  ZnxLayerElementUV* carried = mesh->GetLayer(0)->GetUVs();
  ASSERT_EQ(carried->GetDirectArray().GetCount(), 3);
  for (int32_t j = 0; j < 3; ++j) {
    // The single triangle keeps the UVs of source positions 4, 5 and 6, which name points 4, 5 and
    // 6.
    EXPECT_EQ(carried->GetDirectArray().GetAt(j), ZnxVector2(4 + j, 4 + j)) << j;
  }
}

// Called directly, without the caller's bad-polygon check: short polygons give nothing and
// corners naming no point read as the origin, without reading outside any array.
TEST_F(TriangulationTest, ShortPolygonsAndMissingPointsAreSafe) {
  // Polygons sit at source positions 0–1 (two corners), 2–5 (the quad), 6 (one corner) and 7–10,
  // where corner 99 names no point.
  ZnxMesh* source = MakeMesh(mManager, "m", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}},
                             {{0, 1}, {0, 1, 2, 3}, {2}, {1, 2, 99, 3}});
  AddCornerUVs(source);
  ZnxGeometryConverter converter(mManager);
  for (bool legacy : {false, true}) {
    ZnxMesh* mesh = legacy ? converter.TriangulateMeshLegacy(source) : converter.TriangulateMesh(source);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->HasOnlyTriangles());
    // The quad's two triangles, then whatever the crossed outline with a missing point gives
    // (the strip pattern gives two more, the triangulator may give none).
    EXPECT_GE(mesh->GetPolygonCount(), 2) << legacy;
    EXPECT_LE(mesh->GetPolygonCount(), 4) << legacy;
    // The strip pattern always gives n − 2 triangles: two for the quad and two for the four-corner
    // outline with the missing point.
    if (legacy) {
      EXPECT_EQ(mesh->GetPolygonCount(), 4);
    }
    ZnxLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), mesh->GetPolygonVertexCount());
    // The first six new corners are the quad's, so the second value of their UVs, the source
    // position, must lie between 2 and 5.
    for (int32_t j = 0; j < 6; ++j) {
      // The quad's corners come from source positions 2 to 5.
      const double position = uvs->GetDirectArray().GetAt(j)[1];
      EXPECT_GE(position, 2) << legacy << " " << j;
      EXPECT_LE(position, 5) << legacy << " " << j;
    }
  }
}

// A convex quad and a pentagon with corner UVs, polygon materials 1 and 0, polygon groups
// by polygon and normals by control point.
TEST_F(TriangulationTest, LayerElementsFollowEveryCornerAndPolygon) {
  // Quad at source positions 0–3 and pentagon at 4–8, giving 2 + 3 triangles and 15 corners.
  ZnxMesh* source = MakeMesh(mManager, "m",
                             {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1},
                              {3.5, 1, 0, 1}, {2.5, 2, 0, 1}, {1.5, 1, 0, 1}},
                             {{0, 1, 2, 3}, {4, 5, 6, 7, 8}});
  AddCornerUVs(source);
  AddPolygonMaterials(source, {1, 0});
  ZnxLayerElementPolygonGroup* groups = ZnxLayerElementPolygonGroup::Create(source, "");
  source->GetLayer(0)->SetPolygonGroups(groups);
  groups->SetMappingMode(ZnxLayerElement::eByPolygon);
  groups->GetDirectArray().Add(10);
  groups->GetDirectArray().Add(20);
  ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(source, "");
  source->GetLayer(0)->SetNormals(normals);
  normals->SetMappingMode(ZnxLayerElement::eByVertice);
  for (int32_t i = 0; i < 9; ++i) normals->GetDirectArray().Add(ZnxVector4(0, 0, 1, i));

  ZnxGeometryConverter converter(mManager);
  for (bool legacy : {false, true}) {
    ZnxMesh* mesh = legacy ? converter.TriangulateMeshLegacy(source) : converter.TriangulateMesh(source);
    ASSERT_EQ(mesh->GetPolygonCount(), 2 + 3) << legacy;
    EXPECT_NEAR(TotalArea(mesh), TotalArea(source), 1e-12);
    ZnxLayer* layer = mesh->GetLayer(0);
    ZnxLayerElementUV* uvs = layer->GetUVs();
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), 15);
    for (int32_t j = 0; j < 15; ++j) {
      // The value names the control point it was given for, and a corner of the same polygon.
      const ZnxVector2 uv = uvs->GetDirectArray().GetAt(j);
      EXPECT_EQ(uv[0], mesh->GetPolygonVertices()[j]) << legacy << " corner " << j;
      // The quad's six corners come from positions 0 to 3 and the pentagon's nine from 4 to 8, so
      // the position is below 4 exactly when j is below 6.
      EXPECT_EQ(uv[1] < 4, j < 6) << legacy << " corner " << j;
    }
    std::vector<int32_t> materials, groupValues;
    for (int32_t t = 0; t < 5; ++t) {
      materials.push_back(layer->GetMaterials()->GetIndexArray().GetAt(t));
      groupValues.push_back(layer->GetPolygonGroups()->GetDirectArray().GetAt(t));
    }
    // Per-polygon values repeat for each triangle cut from that polygon: the quad's 1 and 10
    // twice, the pentagon's 0 and 20 three times.
    EXPECT_EQ(materials, (std::vector<int32_t>{1, 1, 0, 0, 0}));
    EXPECT_EQ(groupValues, (std::vector<int32_t>{10, 10, 20, 20, 20}));
    // Values by control point are left as the copy made them.
    EXPECT_EQ(layer->GetNormals()->GetDirectArray().GetCount(), 9);
    EXPECT_EQ(source->GetPolygonCount(), 2) << "the source is not changed";
  }
}

TEST_F(TriangulationTest, LegacyQuadRemapsItsEdgesAndAppendsTheDiagonal) {
  ZnxMesh* source =
      MakeMesh(mManager, "q", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {2, 0, 0, 1}},
               {{4, 1, 0}, {0, 1, 2, 3}});
  // With mesh edges present the legacy path remaps them and appends diagonals; a source without
  // edges skips that work.
  source->BuildMeshEdges();
  // Edges start at corners 0 1 2 (the triangle), then at the quad's corners 3 to 6 save the
  // one it shares with the triangle.
  std::vector<int32_t> sourceEdges(source->GetMeshEdgeStarts().begin(), source->GetMeshEdgeStarts().end());
  ZnxGeometryConverter converter(mManager);
  ZnxMesh* mesh = converter.TriangulateMeshLegacy(source);
  EXPECT_EQ(Corners(mesh), (std::vector<int32_t>{4, 1, 0, 0, 1, 2, 2, 3, 0}));
  // Triangle corners keep their places; the quad's corner k at source position 3 + k moves to
  // u = 3: 0 -> u, 1 -> u + 1, 2 -> u + 3, 3 -> u + 4; the diagonal starts at u + 2.
  const int32_t map[7] = {0, 1, 2, 3, 4, 6, 7};
  std::vector<int32_t> expected;
  for (int32_t e : sourceEdges) expected.push_back(map[e]);
  // The quad's first triangle 0 1 2 has the diagonal 2 → 0 at new position 3 + 2 = 5, appended
  // after the remapped edges.
  expected.push_back(5);
  EXPECT_EQ(std::vector<int32_t>(mesh->GetMeshEdgeStarts().begin(), mesh->GetMeshEdgeStarts().end()), expected);
}

TEST_F(TriangulationTest, DirectMaterialsGetTemporaryIdentityIndicesOnlyDuringTheWork) {
  ZnxMesh* source = MakeMesh(mManager, "m", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}},
                             {{0, 1, 2, 3}});
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(source, "");
  source->GetLayer(0)->SetMaterials(materials);
  materials->SetMappingMode(ZnxLayerElement::eByPolygon);
  materials->SetReferenceMode(ZnxLayerElement::eDirect);
  // A by-polygon direct element gets one identity index per polygon and switches to
  // index-to-direct; true tells the caller to undo this afterwards.
  EXPECT_TRUE(ZnxGeometryConverter::AddIdentityMaterialIndices(source));
  EXPECT_EQ(materials->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  EXPECT_EQ(materials->GetIndexArray().GetCount(), 1);
  ZnxGeometryConverter::RemoveIdentityMaterialIndices(source);
  EXPECT_EQ(materials->GetReferenceMode(), ZnxLayerElement::eDirect);

  ZnxGeometryConverter converter(mManager);
  // TriangulateMesh adds and removes the same indices itself, leaving the source direct with no
  // index, while the copy keeps index-to-direct with polygon 0's index for both triangles.
  ZnxMesh* mesh = converter.TriangulateMesh(source);
  EXPECT_EQ(materials->GetReferenceMode(), ZnxLayerElement::eDirect);
  EXPECT_EQ(materials->GetIndexArray().GetCount(), 0);
  ZnxLayerElementMaterial* carried = mesh->GetLayer(0)->GetMaterials();
  EXPECT_EQ(carried->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  EXPECT_EQ(carried->GetIndexArray().GetCount(), 2);
  EXPECT_EQ(carried->GetIndexArray().GetAt(0), 0);
  EXPECT_EQ(carried->GetIndexArray().GetAt(1), 0);

  // Already indexed: nothing to switch.
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  // False here means the caller must not call RemoveIdentityMaterialIndices.
  EXPECT_FALSE(ZnxGeometryConverter::AddIdentityMaterialIndices(source));
}

// The remaps are called directly on polygon-group elements whose values 100 + i show the source
// position they were read from; with no fixture, this test makes its own manager and destroys it
// at the end.
TEST(LayerRemap, LocalAndControlPointCornerForms) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxMesh* holder = ZnxMesh::Create(manager, "");
  auto element = [&](int32_t mapping, int32_t count) {
    ZnxLayerElementPolygonGroup* e = ZnxLayerElementPolygonGroup::Create(holder, "");
    e->SetMappingMode(mapping);
    for (int32_t i = 0; i < count; ++i) e->GetDirectArray().Add(100 + i);
    return e;
  };
  auto values = [](ZnxLayerElementPolygonGroup* e) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < e->GetDirectArray().GetCount(); ++i) out.push_back(e->GetDirectArray().GetAt(i));
    return out;
  };
  // A quad at source start 2 with local corners 0 1 2 0 2 3.
  const int32_t local[6] = {0, 1, 2, 0, 2, 3};
  auto* src = element(ZnxLayerElement::eByPolygonVertex, 8);
  auto* dst = element(ZnxLayerElement::eByPolygonVertex, 6);
  // For a quad of 4 corners starting at source position 2, local corner k reads source value 102 +
  // k, so the local list 0 1 2 0 2 3 gives 102 103 104 102 104 105.
  ZnxGeometryConverter::RemapElementToTriangles(dst, src, 4, 2, 0, local, 0, 0);
  EXPECT_EQ(values(dst), (std::vector<int32_t>{102, 103, 104, 102, 104, 105}));
  // A triangle keeps its own order whatever the list says; fewer than 3 corners write nothing.
  const int32_t odd[3] = {2, 1, 0};
  // A triangle starting at source 5 and written from target position 3 gives 105 106 107 in its
  // own order, with the list 2 1 0 unused.
  ZnxGeometryConverter::RemapElementToTriangles(dst, src, 3, 5, 0, odd, 3, 0);
  EXPECT_EQ(values(dst), (std::vector<int32_t>{102, 103, 104, 105, 106, 107}));
  ZnxGeometryConverter::RemapElementToTriangles(dst, src, 2, 0, 0, odd, 0, 0);
  EXPECT_EQ(values(dst)[0], 102);
  auto* byPolygon = element(ZnxLayerElement::eByPolygon, 3);
  auto* polygonTarget = element(ZnxLayerElement::eByPolygon, 3);
  // By polygon, source polygon 2's value 102 goes to the quad's two triangles at target polygons 1
  // and 2, and polygon 0 keeps 100.
  ZnxGeometryConverter::RemapElementToTriangles(polygonTarget, byPolygon, 4, 0, 2, local, 0, 1);
  EXPECT_EQ(values(polygonTarget), (std::vector<int32_t>{100, 102, 102}));

  // Control-point form: a point used twice resolves to its first corner; 0 or 1 triangles
  // write exactly one triangle.
  const int32_t polygonVertices[5] = {9, 7, 8, 7, 6};
  const int32_t cornersByPoint[3] = {7, 8, 6};
  auto* cpTarget = element(ZnxLayerElement::eByPolygonVertex, 6);
  // Source corners at positions 1–4 name points 7, 8, 7, 6, so point 7 resolves to position 1
  // (101), 8 to 2 (102) and 6 to 4 (104). With a triangle count of 0, exactly one triangle is
  // written, so positions 3 to 5 keep 103 104 105.
  ZnxGeometryConverter::RemapElementToTrianglesByControlPoint(cpTarget, src, 4, 1, 0, cornersByPoint,
                                                              polygonVertices, 0, 0, 0);
  EXPECT_EQ(values(cpTarget), (std::vector<int32_t>{101, 102, 104, 103, 104, 105}));
  // The search runs from a start position: 7 from 1 is found at 1, while a negative start or a
  // point not in the list gives -1.
  EXPECT_EQ(ZnxGeometryConverter::FindPolygonVertexOfControlPoint(7, 1, polygonVertices, 5), 1);
  EXPECT_EQ(ZnxGeometryConverter::FindPolygonVertexOfControlPoint(7, -1, polygonVertices, 5), -1);
  EXPECT_EQ(ZnxGeometryConverter::FindPolygonVertexOfControlPoint(5, 0, polygonVertices, 5), -1);
  manager->Destroy();
}

TEST_F(TriangulationTest, TargetShapeCornerNormalsFollowTheTriangles) {
  ZnxMesh* source = MakeMesh(mManager, "m", {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}},
                             {{0, 1, 2, 3}});
  ZnxBlendShape* blend = ZnxBlendShape::Create(mManager, "blend");
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mManager, "channel");
  blend->AddBlendShapeChannel(channel);
  source->AddDeformer(blend);
  ZnxShape* shape = ZnxShape::Create(mManager, "shape");
  shape->InitControlPoints(4);
  shape->CreateLayer();
  ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(shape, "");
  shape->GetLayer(0)->SetNormals(normals);
  normals->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  // Each target-shape normal carries its corner's source position in x; on this quad position k
  // names point k, so x can be compared with the new corner's control point.
  for (int32_t i = 0; i < 4; ++i) normals->GetDirectArray().Add(ZnxVector4(i, 0, 1, 0));
  ASSERT_TRUE(source->AddShape(0, 0, shape));

  ZnxGeometryConverter converter(mManager);
  ZnxMesh* mesh = converter.TriangulateMesh(source);
  auto* carriedBlend = ZnxObjectCast<ZnxBlendShape>(mesh->GetDeformer(0, ZnxDeformer::eBlendShape));
  ASSERT_NE(carriedBlend, nullptr);
  ZnxShape* carried = carriedBlend->GetBlendShapeChannel(0)->GetTargetShape(0);
  ZnxLayerElementNormal* carriedNormals = carried->GetLayer(0)->GetNormals();
  ASSERT_EQ(carriedNormals->GetDirectArray().GetCount(), 6);
  for (int32_t j = 0; j < 6; ++j) {
    EXPECT_EQ(carriedNormals->GetDirectArray().GetAt(j)[0], mesh->GetPolygonVertices()[j]) << j;
  }
  // The stand-in elements are gone again.
  EXPECT_EQ(mesh->ZnxLayerContainer::GetElementCount(), source->ZnxLayerContainer::GetElementCount());
}

// Random meshes of convex, concave (star-shaped) and collinear-free polygons in random planes,
// some with hole flags: the triangles cover the same area and every corner keeps its value.
TEST_F(TriangulationTest, RandomMeshesKeepAreaAndCornerValues) {
  // A fixed seed makes every run see the same meshes.
  std::mt19937 rng(20261213);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  ZnxGeometryConverter converter(mManager);
  for (int trial = 0; trial < 24; ++trial) {
    std::vector<ZnxVector4> points;
    Polygons polygons;
    // Each mesh has one to six polygons, each of 3 to 11 corners on its own plane.
    const int count = 1 + static_cast<int>(rng() % 6);
    for (int p = 0; p < count; ++p) {
      const int n = 3 + static_cast<int>(rng() % 9);
      // An orthonormal frame for a random plane.
      ZnxVector4 a(unit(rng) - 0.5, unit(rng) - 0.5, unit(rng) - 0.5, 0);
      ZnxVector4 b(unit(rng) - 0.5, unit(rng) - 0.5, unit(rng) - 0.5, 0);
      const double la = Norm(a);
      for (int i = 0; i < 3; ++i) a[i] /= la;
      const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
      for (int i = 0; i < 3; ++i) b[i] -= dot * a[i];
      const double lb = Norm(b);
      for (int i = 0; i < 3; ++i) b[i] /= lb;
      const ZnxVector4 origin(10 * unit(rng), 10 * unit(rng), 10 * unit(rng), 1);
      std::vector<int32_t> polygon;
      for (int k = 0; k < n; ++k) {
        // Each corner's angle stays within the middle of its own sector of 2π/n, so corners keep
        // their order and never coincide.
        const double angle = 2 * M_PI * (k + 0.2 + 0.6 * unit(rng)) / n;
        // From five corners up, odd corners move inward to a radius of 0.3–0.8, making star-shaped
        // concave outlines.
        const double radius = (k % 2 == 0 || n < 5) ? 1.0 : 0.3 + 0.5 * unit(rng);
        const double u = radius * std::cos(angle), v = radius * std::sin(angle);
        polygon.push_back(static_cast<int32_t>(points.size()));
        points.emplace_back(origin[0] + u * a[0] + v * b[0], origin[1] + u * a[1] + v * b[1],
                            origin[2] + u * a[2] + v * b[2], 1);
      }
      polygons.push_back(polygon);
    }
    ZnxMesh* source = MakeMesh(mManager, "random", points, polygons);
    AddCornerUVs(source);
    // Polygon 0 is flagged as a hole on even trials; the checks that follow are the same either
    // way.
    source->SetPolygonHole(0, trial % 2 == 0);
    for (bool legacy : {false, true}) {
      ZnxMesh* mesh = legacy ? converter.TriangulateMeshLegacy(source) : converter.TriangulateMesh(source);
      ASSERT_NE(mesh, nullptr);
      EXPECT_TRUE(mesh->HasOnlyTriangles());
      // The tolerance scales with the source area, so large and small meshes are held to the same
      // relative error.
      if (!legacy) {
        // The strip pattern may fold over concave corners; only the triangulator keeps area.
        EXPECT_NEAR(TotalArea(mesh), TotalArea(source), 1e-9 * TotalArea(source)) << trial;
      }
      ZnxLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
      ASSERT_EQ(uvs->GetDirectArray().GetCount(), mesh->GetPolygonVertexCount());
      for (int32_t j = 0; j < mesh->GetPolygonVertexCount(); ++j) {
        const ZnxVector2 uv = uvs->GetDirectArray().GetAt(j);
        // uv[0] must name the new corner's point, and uv[1], the source position, must hold that
        // same point in the source.
        ASSERT_EQ(uv[0], mesh->GetPolygonVertices()[j]) << trial << " " << legacy << " corner " << j;
        ASSERT_EQ(source->GetPolygonVertices()[static_cast<int32_t>(uv[1])], mesh->GetPolygonVertices()[j]);
      }
      // Destroying each result keeps the manager from holding 48 meshes by the end of the 24
      // trials.
      mesh->Destroy();
    }
    source->Destroy();
  }
}

}  // namespace
