#include "sdk/geometry/znx_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"

namespace {

class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  ZnxMesh* NewMesh(int32_t points, const std::vector<std::vector<int32_t>>& polygons) {
    ZnxMesh* mesh = ZnxMesh::Create(mManager, "m");
    mesh->InitControlPoints(points);
    for (const auto& polygon : polygons) {
      mesh->BeginPolygon();
      for (int32_t corner : polygon) mesh->AddPolygon(corner);
      mesh->EndPolygon();
    }
    return mesh;
  }

  ZnxManager* mManager = nullptr;
};

std::vector<int32_t> Values(ZnxLayerElementArrayTemplate<int32_t>& array) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < array.GetCount(); ++i) out.push_back(array.GetAt(i));
  return out;
}

std::vector<int32_t> Edges(const ZnxMesh* mesh) {
  std::vector<int32_t> out;
  for (int32_t e = 0; e < mesh->GetMeshEdgeCount(); ++e) out.push_back(mesh->GetMeshEdgeStart(e));
  return out;
}

// ---- polygons -------------------------------------------------------------------------------

TEST_F(MeshTest, IsRegisteredAsAMeshAndReachedFromItsNode) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "m");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetAttributeType(), ZnxNodeAttribute::eMesh);
  EXPECT_TRUE(mesh->GetClassId().Is(ZnxGeometry::ClassId));
  EXPECT_STREQ(ZnxMesh::ClassId.GetFileSubType(), "Mesh");
  ZnxNode* node = ZnxNode::Create(mManager, "n");
  EXPECT_EQ(node->GetMesh(), nullptr);
  node->SetNodeAttribute(mesh);
  EXPECT_EQ(node->GetMesh(), mesh);
  EXPECT_EQ(node->GetGeometry(), mesh);
}

TEST_F(MeshTest, PolygonsAreBuiltCornerByCornerAndReadBackWithBounds) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "m");
  mesh->AddPolygon(9);  // no open polygon: ignored
  EXPECT_EQ(mesh->GetPolygonVertexCount(), 0);
  EXPECT_TRUE(mesh->HasOnlyTriangles());
  mesh->BeginPolygon(-1, -1, 7);
  for (int32_t c : {0, 1, 2}) mesh->AddPolygon(c);
  mesh->BeginPolygon();
  for (int32_t c : {2, 1, 3, 4}) mesh->AddPolygon(c);
  EXPECT_EQ(mesh->GetPolygonCount(), 2);
  EXPECT_EQ(mesh->GetPolygonVertexCount(), 7);
  EXPECT_EQ(mesh->GetPolygonSize(1), 4);
  EXPECT_EQ(mesh->GetPolygonGroup(0), 7);
  EXPECT_EQ(mesh->GetPolygonGroup(1), -1);
  EXPECT_EQ(mesh->GetPolygonVertexIndex(1), 3);
  EXPECT_EQ(mesh->GetPolygonVertex(1, 3), 4);
  EXPECT_EQ(mesh->GetPolygonVertices()[5], 3);
  EXPECT_FALSE(mesh->HasOnlyTriangles());
  // Every out-of-range index answers -1.
  for (auto [p, c] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {2, 0}, {0, -1}, {0, 3}}) {
    EXPECT_EQ(mesh->GetPolygonVertex(p, c), -1) << p << "," << c;
  }
  EXPECT_EQ(mesh->GetPolygonSize(-1), -1);
  EXPECT_EQ(mesh->GetPolygonGroup(2), -1);
  EXPECT_EQ(mesh->GetPolygonVertexIndex(2), -1);
}

TEST_F(MeshTest, MaterialIndicesAreRecordedOnlyForIndexedByPolygonElements) {
  // No material on the first polygon: no element, and later materials are not recorded.
  ZnxMesh* plain = ZnxMesh::Create(mManager, "a");
  plain->BeginPolygon(-1);
  plain->BeginPolygon(3);
  EXPECT_EQ(plain->GetLayer(0)->GetMaterials(), nullptr);

  ZnxMesh* mesh = ZnxMesh::Create(mManager, "b");
  mesh->CreateLayer();
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "");
  mesh->GetLayer(0)->SetMaterials(materials);
  materials->SetMappingMode(ZnxLayerElement::eByPolygon);
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  for (int32_t m : {1, 2, -1}) mesh->BeginPolygon(m);
  EXPECT_EQ(Values(materials->GetIndexArray()), (std::vector<int32_t>{1, 2, -1}));

  materials->SetMappingMode(ZnxLayerElement::eAllSame);
  materials->GetIndexArray().Clear();
  materials->GetIndexArray().Add(0);
  for (int32_t m : {4, 5}) mesh->BeginPolygon(m);
  EXPECT_EQ(Values(materials->GetIndexArray()), (std::vector<int32_t>{0}));
}

TEST_F(MeshTest, UVIndicesCreateTheDiffuseSetButAreWrittenOnlyWhenIndexedByCorner) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "m");
  mesh->BeginPolygon();
  mesh->AddPolygon(5, -1);
  EXPECT_EQ(mesh->GetLayer(0)->GetUVs(), nullptr);
  mesh->AddPolygon(5, 0);
  ZnxLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
  ASSERT_NE(uvs, nullptr);
  EXPECT_EQ(uvs->GetIndexArray().GetCount(), 0);
  uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  mesh->AddPolygon(6, 8);
  EXPECT_EQ(Values(uvs->GetIndexArray()), (std::vector<int32_t>{0, 0, 8}));
}

TEST_F(MeshTest, RemovingTheOnlyPolygonEmptiesCornersEdgesAndElements) {
  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2, 3}});
  mesh->BuildMeshEdges();
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 4);
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "");
  layer->SetMaterials(materials);
  materials->SetMappingMode(ZnxLayerElement::eByPolygon);
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  materials->GetIndexArray().Add(0);
  ZnxLayerElementUV* uvs = ZnxLayerElementUV::Create(mesh, "");
  layer->SetUVs(uvs);
  uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  for (int i = 0; i < 4; ++i) uvs->GetDirectArray().Add(ZnxVector2(i, i));
  ZnxLayerElementSmoothing* smoothing = ZnxLayerElementSmoothing::Create(mesh, "");
  layer->SetSmoothing(smoothing);
  smoothing->SetMappingMode(ZnxLayerElement::eByEdge);
  for (int i = 0; i < 4; ++i) smoothing->GetDirectArray().Add(1);

  EXPECT_EQ(mesh->RemovePolygon(0), 0);
  EXPECT_EQ(mesh->GetPolygonCount(), 0);
  EXPECT_EQ(mesh->GetPolygonVertexCount(), 0);
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 0);
  EXPECT_EQ(materials->GetIndexArray().GetCount(), 0);
  // The direct UVs were turned into indexed ones first; the corners' indices went.
  EXPECT_EQ(uvs->GetIndexArray().GetCount(), 0);
  EXPECT_EQ(smoothing->GetDirectArray().GetCount(), 0);
  EXPECT_EQ(mesh->RemovePolygon(0), -1);
}

TEST_F(MeshTest, RemovingAPolygonKeepsASharedEdgeOnTheOtherSide) {
  ZnxMesh* mesh = NewMesh(6, {{0, 1, 2, 3}, {1, 4, 5, 2}});
  mesh->BuildMeshEdges();
  EXPECT_EQ(Edges(mesh), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  mesh->RemovePolygon(0);
  // Edge 1 (1-2) now starts at corner 3 of the second polygon (7), shifted to 3.
  EXPECT_EQ(Edges(mesh), (std::vector<int32_t>{3, 0, 1, 2}));
  EXPECT_EQ(mesh->GetPolygonVertexIndex(0), 0);
  EXPECT_EQ(mesh->GetPolygonVertex(0, 1), 4);
}

TEST_F(MeshTest, BadPolygonsIncludeCornersNamingNoControlPoint) {
  struct Case {
    std::vector<int32_t> corners;
    bool bad;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2}, false},    {{0, 0, 1}, true},      {{0, 1}, true},
      {{0, -1, 1, 2}, true}, {{0, 1, 2, -1}, true},  {{0, 1, 9}, true},
      {{-5, 1, 2}, true},    {{0, 1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    ZnxMesh* mesh = NewMesh(4, {c.corners});
    EXPECT_EQ(mesh->HasBadPolygons(), c.bad) << ::testing::PrintToString(c.corners);
  }
  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2}, {0, 0, 1}, {1, 2, 3}, {3, 3}, {1, 2, 7}});
  EXPECT_EQ(mesh->RemoveBadPolygons(), 3);
  EXPECT_EQ(mesh->GetPolygonCount(), 2);
  EXPECT_EQ(mesh->GetPolygonVertex(1, 0), 1);
  EXPECT_FALSE(mesh->HasBadPolygons());
}

TEST_F(MeshTest, SettingsCopyAndReset) {
  ZnxMesh* mesh = NewMesh(3, {{0, 1, 2}});
  mesh->SetPreviewDivisionLevels(-3);
  mesh->SetRenderDivisionLevels(2);
  mesh->SetSmoothness(-1);
  mesh->SetPreserveBorders(true);
  EXPECT_EQ(mesh->GetPreviewDivisionLevels(), 0);
  EXPECT_EQ(mesh->GetSmoothness(), -1);
  mesh->BuildMeshEdges();

  ZnxMesh* copy = ZnxMesh::Create(mManager, "c");
  copy->Copy(*mesh);
  EXPECT_EQ(copy->GetPolygonCount(), 1);
  EXPECT_EQ(copy->GetPolygonVertex(0, 2), 2);
  EXPECT_EQ(copy->GetMeshEdgeCount(), 3);
  EXPECT_EQ(copy->GetRenderDivisionLevels(), 2);
  EXPECT_TRUE(copy->GetPreserveBorders());
  EXPECT_EQ(copy->GetControlPointsCount(), 3);

  ZnxGeometry* other = ZnxGeometry::Create(mManager, "g");
  copy->Copy(*other);
  EXPECT_EQ(copy->GetPolygonCount(), 1);

  copy->Reset();
  EXPECT_EQ(copy->GetPolygonCount(), 0);
  EXPECT_EQ(copy->GetMeshEdgeCount(), 0);
  EXPECT_EQ(copy->GetLayerCount(), 0);
  EXPECT_FALSE(copy->GetPreserveBorders());
}

// ---- edges ----------------------------------------------------------------------------------

TEST_F(MeshTest, EdgesAreNumberedInWalkOrderAndFoundInEitherDirection) {
  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2}, {2, 1, 3}});
  mesh->BuildMeshEdges();
  EXPECT_EQ(Edges(mesh), (std::vector<int32_t>{0, 1, 2, 4, 5}));
  bool reversed = false;
  EXPECT_EQ(mesh->FindMeshEdge(2, 1, reversed), 1);
  EXPECT_TRUE(reversed);
  EXPECT_EQ(mesh->FindMeshEdge(1, 2, reversed), 1);
  EXPECT_FALSE(reversed);
  EXPECT_EQ(mesh->FindMeshEdge(0, 3, reversed), -1);
  EXPECT_EQ(mesh->FindMeshEdge(0, 1, reversed, 9), -1);  // limit past the count
  EXPECT_EQ(mesh->FindMeshEdge(-1, 1, reversed), -1);
  EXPECT_EQ(mesh->FindMeshEdge(0, 4, reversed), -1);
  EXPECT_EQ(mesh->GetCornerEdge(1, 0), 1);
  EXPECT_EQ(mesh->GetCornerEdge(1, 2), 4);
  EXPECT_EQ(mesh->GetCornerEdge(1, 3), -1);
  EXPECT_EQ(mesh->GetPolygonOfEdge(3), 1);
  for (int32_t bad : {-1, 5}) EXPECT_EQ(mesh->GetPolygonOfEdge(bad), -1);
}

TEST_F(MeshTest, EdgeEndsWrapToTheFirstCornerWithAndWithoutTheCache) {
  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2, 3}});
  mesh->BuildMeshEdges();
  for (bool cached : {false, true}) {
    if (cached) mesh->BeginEdgeEndCache();
    int32_t a = 0;
    int32_t b = 0;
    mesh->GetMeshEdgeEnds(3, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(3, 0)) << cached;
    mesh->GetMeshEdgeEnds(1, a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(1, 2)) << cached;
    for (int32_t bad : {-1, 4}) {
      mesh->GetMeshEdgeEnds(bad, a, b);
      EXPECT_EQ(std::make_pair(a, b), std::make_pair(-1, -1)) << cached << bad;
    }
  }
  mesh->EndEdgeEndCache();
  EXPECT_FALSE(mesh->HasEdgeEndCache());
}

TEST_F(MeshTest, EdgesAreAddedAndSetOnlyWhereASideJoinsThePoints) {
  ZnxMesh* mesh = NewMesh(9, {{0, 1, 2}, {2, 1, 3}});
  EXPECT_EQ(mesh->AddMeshEdge(1, 2, true), 0);
  EXPECT_EQ(mesh->GetMeshEdgeStart(0), 1);
  EXPECT_EQ(mesh->AddMeshEdge(2, 1, true), -1);
  EXPECT_EQ(mesh->AddMeshEdge(7, 8, false), -1);
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 1);
  EXPECT_EQ(mesh->SetMeshEdge(0, 7, 8, false), -1);
  EXPECT_EQ(mesh->GetMeshEdgeStart(0), 1);
  EXPECT_EQ(mesh->SetMeshEdge(0, 1, 2, true), -2);
  EXPECT_EQ(mesh->SetMeshEdge(0, 3, 1, false), 0);
  EXPECT_EQ(mesh->GetMeshEdgeStart(0), 4);
  EXPECT_EQ(mesh->SetMeshEdge(1, 0, 1, false), -1);
  // The corner form stores the mesh's first side joining the points.
  EXPECT_EQ(mesh->AddCornerEdge(1, 0), 1);
  EXPECT_EQ(mesh->GetMeshEdgeStart(1), 1);
  EXPECT_EQ(mesh->AddCornerEdge(0, 1), -1);
  EXPECT_FALSE(mesh->SetCornerEdge(0, 1, 0));  // that edge exists
  EXPECT_TRUE(mesh->SetCornerEdge(0, 0, 0));
  EXPECT_EQ(mesh->GetMeshEdgeStart(0), 0);
  EXPECT_FALSE(mesh->SetCornerEdge(5, 0, 2));
}

TEST_F(MeshTest, RemovingEdgesDropsTheirByEdgeData) {
  ZnxMesh* mesh = NewMesh(5, {{0, 1, 2, 3}, {3, 2, 4}});
  mesh->BuildMeshEdges();
  ASSERT_EQ(mesh->GetMeshEdgeCount(), 6);
  ZnxLayerElementSmoothing* smoothing = ZnxLayerElementSmoothing::Create(mesh, "");
  mesh->GetLayer(0)->SetSmoothing(smoothing);
  smoothing->SetMappingMode(ZnxLayerElement::eByEdge);
  for (int32_t v : {10, 11, 12, 13, 14, 15}) smoothing->GetDirectArray().Add(v);
  const std::vector<int32_t> before = Edges(mesh);

  EXPECT_EQ(mesh->RemoveMeshEdges(ZnxArray<int32_t>()), 0);
  ZnxArray<int32_t> bad;
  bad.Add(6);
  EXPECT_EQ(mesh->RemoveMeshEdges(bad), -1);
  ZnxArray<int32_t> list;
  list.Add(1);
  list.Add(3);
  EXPECT_EQ(mesh->RemoveMeshEdges(list), 2);
  EXPECT_EQ(Edges(mesh), (std::vector<int32_t>{before[0], before[2], before[4], before[5]}));
  EXPECT_EQ(Values(smoothing->GetDirectArray()), (std::vector<int32_t>{10, 12, 14, 15}));
}

// ---- normals --------------------------------------------------------------------------------

void ExpectNear(const ZnxVector4& got, const ZnxVector4& want, double tolerance,
                const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

ZnxVector4 Normal(ZnxMesh* mesh, int32_t i) {
  return mesh->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(i);
}

TEST_F(MeshTest, SquareNormalsFollowTheWinding) {
  for (bool clockwise : {false, true}) {
    ZnxMesh* mesh = NewMesh(4, {{0, 1, 2, 3}});
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(xy[i][0], xy[i][1], 0, 1), i);
    ASSERT_TRUE(mesh->GenerateNormals(true, false, clockwise));
    // As many corners as points: still one normal per corner.
    EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
    for (int i = 0; i < 4; ++i)
      ExpectNear(Normal(mesh, i), ZnxVector4(0, 0, clockwise ? -1 : 1, 1), 1e-12, "square");
    // Existing normals stay without overwrite.
    EXPECT_TRUE(mesh->GenerateNormals(false, true, !clockwise));
    EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetDirectArray().GetCount(), 4);
    ExpectNear(Normal(mesh, 0), ZnxVector4(0, 0, clockwise ? -1 : 1, 1), 1e-12, "kept");
  }
  ZnxMesh* bare = ZnxMesh::Create(mManager, "bare");
  EXPECT_FALSE(bare->GenerateNormals());
}

// A cube [-1, 1]^3 whose faces are split n x n, points shared between faces, quads wound
// counter-clockwise seen from outside.
ZnxMesh* SubdividedCube(ZnxManager* manager, int32_t n) {
  ZnxMesh* mesh = ZnxMesh::Create(manager, "cube");
  std::map<std::tuple<int, int, int>, int32_t> ids;
  auto point = [&](int g[3]) {
    auto key = std::make_tuple(g[0], g[1], g[2]);
    auto it = ids.find(key);
    if (it != ids.end()) return it->second;
    const int32_t id = int32_t(ids.size());
    ids[key] = id;
    mesh->SetControlPointAt(ZnxVector4(-1.0 + 2.0 * g[0] / n, -1.0 + 2.0 * g[1] / n,
                                       -1.0 + 2.0 * g[2] / n, 1.0),
                            id);
    return id;
  };
  // normal axis, side, U axis, V axis with U x V pointing out.
  const int faces[6][4] = {{0, 1, 1, 2}, {0, 0, 2, 1}, {1, 1, 2, 0},
                           {1, 0, 0, 2}, {2, 1, 0, 1}, {2, 0, 1, 0}};
  for (const auto& f : faces) {
    for (int s = 0; s < n; ++s) {
      for (int t = 0; t < n; ++t) {
        const int corners[4][2] = {{s, t}, {s + 1, t}, {s + 1, t + 1}, {s, t + 1}};
        mesh->BeginPolygon();
        for (const auto& c : corners) {
          int g[3];
          g[f[0]] = f[1] ? n : 0;
          g[f[2]] = c[0];
          g[f[3]] = c[1];
          mesh->AddPolygon(point(g));
        }
      }
    }
  }
  return mesh;
}

TEST_F(MeshTest, SubdividedCubeHasKnownEdgesAndPointNormals) {
  for (int32_t n : {1, 3}) {
    ZnxMesh* cube = SubdividedCube(mManager, n);
    EXPECT_EQ(cube->GetControlPointsCount(), 6 * n * n + 2);
    EXPECT_FALSE(cube->HasBadPolygons());
    cube->BuildMeshEdges();
    EXPECT_EQ(cube->GetMeshEdgeCount(), 12 * n * n);
    ASSERT_TRUE(cube->GenerateNormals(true, true, false));
    EXPECT_TRUE(cube->AreNormalsCounterClockwise());
    for (int32_t i = 0; i < cube->GetControlPointsCount(); ++i) {
      const ZnxVector4 p = cube->GetControlPointAt(i);
      // Points on one face only have the face's normal; on an edge or corner the normalised
      // sum of the unit axes they lie on (the faces' corner triangles are all equal).
      ZnxVector4 want(0, 0, 0, 1);
      for (int a = 0; a < 3; ++a)
        if (std::fabs(std::fabs(p[a]) - 1.0) < 1e-12) want[a] = p[a];
      const double length = std::sqrt(want[0] * want[0] + want[1] * want[1] + want[2] * want[2]);
      for (int a = 0; a < 3; ++a) want[a] /= length;
      if (n == 1 || std::fabs(length - 1.0) < 1e-12 || std::fabs(length - std::sqrt(3.0)) < 1e-12)
        ExpectNear(Normal(cube, i), want, 1e-12, "cube point");
    }
  }
}

TEST_F(MeshTest, CubeSmoothingChoosesFaceOrAveragedCornerNormals) {
  for (int32_t smooth : {0, 1}) {
    ZnxMesh* cube = SubdividedCube(mManager, 1);
    ZnxLayerElementSmoothing* smoothing = ZnxLayerElementSmoothing::Create(cube, "");
    cube->GetLayer(0)->SetSmoothing(smoothing);
    smoothing->SetMappingMode(ZnxLayerElement::eByPolygon);
    for (int i = 0; i < 6; ++i) smoothing->GetDirectArray().Add(smooth);
    ASSERT_TRUE(cube->GenerateNormals(true, false, false));
    ASSERT_EQ(cube->GetLayer(0)->GetNormals()->GetDirectArray().GetCount(), 24);
    for (int32_t p = 0; p < 6; ++p) {
      for (int32_t c = 0; c < 4; ++c) {
        const ZnxVector4 point = cube->GetControlPointAt(cube->GetPolygonVertex(p, c));
        ZnxVector4 want(0, 0, 0, 1);
        if (smooth) {
          for (int a = 0; a < 3; ++a) want[a] = point[a] / std::sqrt(3.0);
        } else {
          const ZnxVector4 center = (cube->GetControlPointAt(cube->GetPolygonVertex(p, 0)) +
                                     cube->GetControlPointAt(cube->GetPolygonVertex(p, 2))) * 0.5;
          for (int a = 0; a < 3; ++a) want[a] = center[a];
        }
        ExpectNear(Normal(cube, cube->GetPolygonVertexIndex(p) + c), want, 1e-12, "corner");
      }
    }
  }
}

TEST_F(MeshTest, ByEdgeSmoothingAveragesOnlyAlongSmoothEdges) {
  // Two squares folded at a right angle along the edge 1-2; only that edge is smooth.
  ZnxMesh* mesh = NewMesh(6, {{0, 1, 2, 3}, {1, 4, 5, 2}});
  const double pts[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, -1}, {1, 1, -1}};
  for (int i = 0; i < 6; ++i) mesh->SetControlPointAt(ZnxVector4(pts[i][0], pts[i][1], pts[i][2], 1), i);
  mesh->BuildMeshEdges();
  ZnxLayerElementSmoothing* smoothing = ZnxLayerElementSmoothing::Create(mesh, "");
  mesh->GetLayer(0)->SetSmoothing(smoothing);
  smoothing->SetMappingMode(ZnxLayerElement::eByEdge);
  for (int32_t e = 0; e < mesh->GetMeshEdgeCount(); ++e)
    smoothing->GetDirectArray().Add(e == 1 ? 1 : 0);
  ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
  const double h = 1.0 / std::sqrt(2.0);
  ExpectNear(Normal(mesh, 0), ZnxVector4(0, 0, 1, 1), 1e-12, "flat corner");
  ExpectNear(Normal(mesh, 1), ZnxVector4(h, 0, h, 1), 1e-12, "smooth corner");
  ExpectNear(Normal(mesh, 7), ZnxVector4(h, 0, h, 1), 1e-12, "smooth corner, second face");
  ExpectNear(Normal(mesh, 5), ZnxVector4(1, 0, 0, 1), 1e-12, "flat corner, second face");
}

TEST_F(MeshTest, TorusPointNormalsMatchTheSurfaceAndWindingIsDetected) {
  const int nu = 48;
  const int nv = 24;
  const double R = 2.0;
  const double r = 0.5;
  const double pi = std::acos(-1.0);
  ZnxMesh* torus = ZnxMesh::Create(mManager, "torus");
  auto id = [&](int i, int j) { return ((i + nu) % nu) * nv + (j + nv) % nv; };
  for (int i = 0; i < nu; ++i) {
    for (int j = 0; j < nv; ++j) {
      const double u = 2 * pi * i / nu;
      const double v = 2 * pi * j / nv;
      torus->SetControlPointAt(
          ZnxVector4((R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u),
                     r * std::sin(v), 1.0),
          id(i, j));
    }
  }
  for (int i = 0; i < nu; ++i) {
    for (int j = 0; j < nv; ++j) {
      torus->BeginPolygon();
      for (int32_t c : {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)})
        torus->AddPolygon(c);
    }
  }
  torus->BuildMeshEdges();
  EXPECT_EQ(torus->GetMeshEdgeCount(), 2 * nu * nv);  // closed surface of genus 1
  ASSERT_TRUE(torus->GenerateNormals(true, true, false));
  double worst = 0.0;
  for (int i = 0; i < nu; ++i) {
    for (int j = 0; j < nv; ++j) {
      const double u = 2 * pi * i / nu;
      const double v = 2 * pi * j / nv;
      const ZnxVector4 n = Normal(torus, id(i, j));
      const double dot = n[0] * std::cos(u) * std::cos(v) + n[1] * std::sin(u) * std::cos(v) +
                         n[2] * std::sin(v);
      worst = std::max(worst, 1.0 - dot);
    }
  }
  EXPECT_LT(worst, 1e-3);
  EXPECT_TRUE(torus->AreNormalsCounterClockwise());
  ZnxLayerElementArrayTemplate<ZnxVector4>& normals =
      torus->GetLayer(0)->GetNormals()->GetDirectArray();
  for (int32_t k = 0; k < normals.GetCount(); ++k) {
    ZnxVector4 n = normals.GetAt(k);
    normals.SetAt(k, ZnxVector4(-n[0], -n[1], -n[2], 1));
  }
  EXPECT_FALSE(torus->AreNormalsCounterClockwise());
}

TEST_F(MeshTest, UnusedPointGetsTheNeutralNormalAndAShortNormalArrayIsNotOverread) {
  ZnxMesh* mesh = NewMesh(5, {{0, 1, 2}});
  mesh->SetControlPointAt(ZnxVector4(1, 0, 0, 1), 1);
  mesh->SetControlPointAt(ZnxVector4(0, 1, 0, 1), 2);
  ASSERT_TRUE(mesh->GenerateNormals(true, true, false));
  ExpectNear(Normal(mesh, 4), ZnxVector4(0, 0, 0, 1), 0.0, "unused");
  // Only two normals left for five points: nothing matches, nothing is read past the end.
  ZnxLayerElementArrayTemplate<ZnxVector4>& normals =
      mesh->GetLayer(0)->GetNormals()->GetDirectArray();
  normals.SetCount(2);
  normals.SetAt(0, ZnxVector4(0, 0, -1, 1));
  normals.SetAt(1, ZnxVector4(0, 0, -1, 1));
  EXPECT_FALSE(mesh->AreNormalsCounterClockwise());
}

}  // namespace
