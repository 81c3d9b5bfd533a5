/*
 * Exercises ZnxMesh through gtest: building and removing polygons, edges and their lookups,
 * element index setup and corner resolution, normal and tangent generation, and splitting and
 * welding of points. SetUp makes a fresh manager and TearDown destroys it; meshes, elements,
 * deformers and shapes are made through it, and no test frees them itself. Geometric helpers (a
 * unit quad, a subdivided cube, a torus) give known answers, so expected normals and tangents
 * follow from the geometry, while NewMesh gives topology only. Results are read back through the
 * mesh getters and the layer elements' direct and index arrays.
 */
#include "sdk/geometry/znx_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>
#include <array>
#include <utility>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // Each inner list is one polygon of control-point indices, closed with EndPolygon. Points are
  // only counted, not placed, so tests that need geometry set the positions themselves.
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

// Copies into a std::vector so EXPECT_EQ can compare with a literal and print both sides on
// failure.
std::vector<int32_t> IntValues(ZnxLayerElementArrayTemplate<int32_t>& array) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < array.GetCount(); ++i) out.push_back(array.GetAt(i));
  return out;
}

// Lists each edge's start as a polygon-vertex index, in edge order; the edge tests state their
// expected edges in this form.
std::vector<int32_t> Edges(const ZnxMesh* mesh) {
  std::vector<int32_t> out;
  for (int32_t e = 0; e < mesh->GetMeshEdgeCount(); ++e) out.push_back(mesh->GetMeshEdgeStart(e));
  return out;
}

// ---- polygons -------------------------------------------------------------------------------

TEST_F(MeshTest, IsRegisteredAsAMeshAndReachedFromItsNode) {
  // A new mesh is attached to nothing. The node finds it as both its mesh and its geometry only
  // after SetNodeAttribute.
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
  // An empty mesh counts as having only triangles.
  EXPECT_TRUE(mesh->HasOnlyTriangles());
  // The third argument is the polygon's group, read back as 7 below. The second BeginPolygon
  // closes the first polygon without an EndPolygon.
  mesh->BeginPolygon(-1, -1, 7);
  for (int32_t c : {0, 1, 2}) mesh->AddPolygon(c);
  mesh->BeginPolygon();
  for (int32_t c : {2, 1, 3, 4}) mesh->AddPolygon(c);
  EXPECT_EQ(mesh->GetPolygonCount(), 2);
  EXPECT_EQ(mesh->GetPolygonVertexCount(), 7);
  EXPECT_EQ(mesh->GetPolygonSize(1), 4);
  EXPECT_EQ(mesh->GetPolygonGroup(0), 7);
  EXPECT_EQ(mesh->GetPolygonGroup(1), -1);
  // Polygon 1 starts after polygon 0's three corners, so its corner 3 is flat corner 6 (point 4),
  // and flat corner 5 is point 3.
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
  // With by-polygon, indexed mapping, each BeginPolygon appends its material, -1 included.
  for (int32_t m : {1, 2, -1}) mesh->BeginPolygon(m);
  EXPECT_EQ(IntValues(materials->GetIndexArray()), (std::vector<int32_t>{1, 2, -1}));

  // Under all-same mapping the single index stays, and later materials are not appended.
  materials->SetMappingMode(ZnxLayerElement::eAllSame);
  materials->GetIndexArray().Clear();
  materials->GetIndexArray().Add(0);
  for (int32_t m : {4, 5}) mesh->BeginPolygon(m);
  EXPECT_EQ(IntValues(materials->GetIndexArray()), (std::vector<int32_t>{0}));
}

// Polygons added in one step leave the mesh as the same polygons begun one by one: records
// after the existing ones, a first layer, -1 in the polygon-mapped material indices.
TEST_F(MeshTest, PolygonsAppendedInOneStepMatchPolygonsBegunOneByOne) {
  ZnxMesh* fresh = ZnxMesh::Create(mManager, "fresh");
  ZnxMesh::PolygonRecord* records = nullptr;
  int32_t* corners = nullptr;
  // AppendPolygons hands back pointers to the new polygon records and corner slots for the caller
  // to fill. On a mesh without layers it also makes layer 0.
  ASSERT_TRUE(fresh->AppendPolygons(1, 3, &records, &corners));
  records[0] = {0, 3, -1};
  for (int32_t i = 0; i < 3; ++i) corners[i] = i;
  EXPECT_NE(fresh->GetLayer(0), nullptr);

  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2}});
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "");
  mesh->GetLayer(0)->SetMaterials(materials);
  materials->SetMappingMode(ZnxLayerElement::eByPolygon);
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  materials->GetIndexArray().Add(7);
  // Records are written as start corner, size and group. The existing triangle holds corners 0..2,
  // so the new polygons start at 3 (three corners) and 6 (one corner), seven corners in all.
  // Corners are filled 3, 2, 1, 0, as the reads of polygons 1 and 2 at corner 0 confirm.
  ASSERT_TRUE(mesh->AppendPolygons(2, 4, &records, &corners));
  records[0] = {3, 3, -1};
  records[1] = {6, 1, -1};
  for (int32_t i = 0; i < 4; ++i) corners[i] = 3 - i;
  EXPECT_EQ(mesh->GetPolygonCount(), 3);
  EXPECT_EQ(mesh->GetPolygonVertexCount(), 7);
  EXPECT_EQ(mesh->GetPolygonVertex(1, 0), 3);
  EXPECT_EQ(mesh->GetPolygonVertex(2, 0), 0);
  // The existing index 7 stays, and each appended polygon gets -1.
  EXPECT_EQ(IntValues(materials->GetIndexArray()), (std::vector<int32_t>{7, -1, -1}));

  // Counts past what the arrays can hold change nothing.
  EXPECT_FALSE(mesh->AppendPolygons(INT32_MAX, 0, &records, &corners));
  EXPECT_FALSE(mesh->AppendPolygons(-1, 0, &records, &corners));
  EXPECT_EQ(mesh->GetPolygonCount(), 3);
}

TEST_F(MeshTest, UVIndicesCreateTheDiffuseSetButAreWrittenOnlyWhenIndexedByCorner) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "m");
  mesh->BeginPolygon();
  // A -1 UV index creates no UV set. Index 0 creates the diffuse set, but the set is not yet
  // indexed by corner, so nothing is written.
  mesh->AddPolygon(5, -1);
  EXPECT_EQ(mesh->GetLayer(0)->GetUVs(), nullptr);
  mesh->AddPolygon(5, 0);
  ZnxLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
  ASSERT_NE(uvs, nullptr);
  EXPECT_EQ(uvs->GetIndexArray().GetCount(), 0);
  uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  mesh->AddPolygon(6, 8);
  // Once the set is indexed by corner, the third corner writes 8 and the two earlier corners are
  // filled in as 0.
  EXPECT_EQ(IntValues(uvs->GetIndexArray()), (std::vector<int32_t>{0, 0, 8}));
}

TEST_F(MeshTest, RemovingTheOnlyPolygonEmptiesCornersEdgesAndElements) {
  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2, 3}});
  // One quad gives four edges, one per side.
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

  // RemovePolygon returns 0 here, and -1 on the now empty mesh. By-polygon materials, by-corner
  // UVs and by-edge smoothing all lose the removed entries.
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
  // The second quad's last side, 2-1, is the first quad's edge 1, so the seven edges start at
  // corners 0..6.
  ZnxMesh* mesh = NewMesh(6, {{0, 1, 2, 3}, {1, 4, 5, 2}});
  mesh->BuildMeshEdges();
  EXPECT_EQ(Edges(mesh), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
  // This drops edges 0-1, 2-3 and 3-0. With four corners gone, every remaining start shifts down
  // by 4, and the edges keep their relative order.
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
  // A polygon is bad with a repeated point, fewer than three corners, or a corner outside 0..3,
  // whether negative or past the four points.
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
  // The bad ones here are {0,0,1}, {3,3} and {1,2,7}. Polygon 1 is then {1,2,3}, so its corner 0
  // is point 1.
  EXPECT_EQ(mesh->RemoveBadPolygons(), 3);
  EXPECT_EQ(mesh->GetPolygonCount(), 2);
  EXPECT_EQ(mesh->GetPolygonVertex(1, 0), 1);
  EXPECT_FALSE(mesh->HasBadPolygons());
}

TEST_F(MeshTest, SettingsCopyAndReset) {
  ZnxMesh* mesh = NewMesh(3, {{0, 1, 2}});
  // Preview levels below zero read back as 0, while a negative smoothness is kept as -1.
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
  // Copying from a plain geometry rather than a mesh leaves the polygons as they were.
  copy->Copy(*other);
  EXPECT_EQ(copy->GetPolygonCount(), 1);

  // Reset clears polygons, edges, layers and flags, not only the settings.
  copy->Reset();
  EXPECT_EQ(copy->GetPolygonCount(), 0);
  EXPECT_EQ(copy->GetMeshEdgeCount(), 0);
  EXPECT_EQ(copy->GetLayerCount(), 0);
  EXPECT_FALSE(copy->GetPreserveBorders());
}

// ---- edges ----------------------------------------------------------------------------------

TEST_F(MeshTest, EdgesAreNumberedInWalkOrderAndFoundInEitherDirection) {
  // Edges are 0-1 at corner 0, 1-2 at corner 1 and 2-0 at corner 2. Corner 3 (2-1) reuses edge 1,
  // while corner 4 (1-3) and corner 5 (3-2) add edges starting at 4 and 5.
  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2}, {2, 1, 3}});
  mesh->BuildMeshEdges();
  EXPECT_EQ(Edges(mesh), (std::vector<int32_t>{0, 1, 2, 4, 5}));
  bool reversed = false;
  // Asking with the ends swapped finds the same edge and sets reversed.
  EXPECT_EQ(mesh->FindMeshEdge(2, 1, reversed), 1);
  EXPECT_TRUE(reversed);
  EXPECT_EQ(mesh->FindMeshEdge(1, 2, reversed), 1);
  EXPECT_FALSE(reversed);
  EXPECT_EQ(mesh->FindMeshEdge(0, 3, reversed), -1);
  EXPECT_EQ(mesh->FindMeshEdge(0, 1, reversed, 9), -1);  // limit past the count
  EXPECT_EQ(mesh->FindMeshEdge(-1, 1, reversed), -1);
  EXPECT_EQ(mesh->FindMeshEdge(0, 4, reversed), -1);
  // Polygon 1's corner 0 is side 2-1 (edge 1), and its corner 2 is side 3-2 (edge 4, starting at
  // 5); it has no corner 3. Edge 3 starts at corner 4, which lies in polygon 1.
  EXPECT_EQ(mesh->GetCornerEdge(1, 0), 1);
  EXPECT_EQ(mesh->GetCornerEdge(1, 2), 4);
  EXPECT_EQ(mesh->GetCornerEdge(1, 3), -1);
  EXPECT_EQ(mesh->GetPolygonOfEdge(3), 1);
  for (int32_t bad : {-1, 5}) EXPECT_EQ(mesh->GetPolygonOfEdge(bad), -1);
}

TEST_F(MeshTest, EdgeEndsWrapToTheFirstCornerWithAndWithoutTheCache) {
  // On the quad, edge 3 is side 3-0, so its second end wraps to point 0. Bad edge indices give -1
  // for both ends, with and without the cache.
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
  // Adding an edge by its ends stores the first side joining them, here corner 1 (1-2). The same
  // pair reversed is a duplicate (-1), and points 7 and 8 have no side at all (-1).
  EXPECT_EQ(mesh->AddMeshEdge(1, 2, true), 0);
  EXPECT_EQ(mesh->GetMeshEdgeStart(0), 1);
  EXPECT_EQ(mesh->AddMeshEdge(2, 1, true), -1);
  EXPECT_EQ(mesh->AddMeshEdge(7, 8, false), -1);
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 1);
  // SetMeshEdge gives -1 when no side joins the points and -2 when the pair is already an edge,
  // changing nothing in both cases. Points 3 and 1 are joined at corner 4 (side 1-3), so edge 0
  // takes that start. Index 1 is past the single edge.
  EXPECT_EQ(mesh->SetMeshEdge(0, 7, 8, false), -1);
  EXPECT_EQ(mesh->GetMeshEdgeStart(0), 1);
  EXPECT_EQ(mesh->SetMeshEdge(0, 1, 2, true), -2);
  EXPECT_EQ(mesh->SetMeshEdge(0, 3, 1, false), 0);
  EXPECT_EQ(mesh->GetMeshEdgeStart(0), 4);
  EXPECT_EQ(mesh->SetMeshEdge(1, 0, 1, false), -1);
  // The corner form stores the mesh's first side joining the points.
  EXPECT_EQ(mesh->AddCornerEdge(1, 0), 1);
  EXPECT_EQ(mesh->GetMeshEdgeStart(1), 1);
  // Polygon 0's corner 1 is side 1-2, already edge 1, so adding it again gives -1.
  EXPECT_EQ(mesh->AddCornerEdge(0, 1), -1);
  EXPECT_FALSE(mesh->SetCornerEdge(0, 1, 0));  // that edge exists
  // Edge 0 can take side 0-1 (polygon 0, corner 0) because no edge holds it. Edge 5 does not
  // exist.
  EXPECT_TRUE(mesh->SetCornerEdge(0, 0, 0));
  EXPECT_EQ(mesh->GetMeshEdgeStart(0), 0);
  EXPECT_FALSE(mesh->SetCornerEdge(5, 0, 2));
}

TEST_F(MeshTest, RemovingEdgesDropsTheirByEdgeData) {
  ZnxMesh* mesh = NewMesh(5, {{0, 1, 2, 3}, {3, 2, 4}});
  mesh->BuildMeshEdges();
  // The quad's four sides plus the triangle's 2-4 and 4-3 make six edges; the triangle's 3-2
  // reuses the quad's 2-3.
  ASSERT_EQ(mesh->GetMeshEdgeCount(), 6);
  ZnxLayerElementSmoothing* smoothing = ZnxLayerElementSmoothing::Create(mesh, "");
  mesh->GetLayer(0)->SetSmoothing(smoothing);
  smoothing->SetMappingMode(ZnxLayerElement::eByEdge);
  for (int32_t v : {10, 11, 12, 13, 14, 15}) smoothing->GetDirectArray().Add(v);
  const std::vector<int32_t> before = Edges(mesh);

  // An empty list removes nothing and returns 0. A list naming an index past the last edge returns
  // -1.
  EXPECT_EQ(mesh->RemoveMeshEdges(ZnxArray<int32_t>()), 0);
  ZnxArray<int32_t> bad;
  bad.Add(6);
  EXPECT_EQ(mesh->RemoveMeshEdges(bad), -1);
  ZnxArray<int32_t> list;
  list.Add(1);
  list.Add(3);
  EXPECT_EQ(mesh->RemoveMeshEdges(list), 2);
  // Edges 1 and 3 go, with their smoothing values 11 and 13, and the rest keep their order.
  EXPECT_EQ(Edges(mesh), (std::vector<int32_t>{before[0], before[2], before[4], before[5]}));
  EXPECT_EQ(IntValues(smoothing->GetDirectArray()), (std::vector<int32_t>{10, 12, 14, 15}));
}

// ---- normals --------------------------------------------------------------------------------

void ExpectNear(const ZnxVector4& got, const ZnxVector4& want, double tolerance,
                const char* what) {
  // w is compared too, so expected vectors must carry the w the mesh stores (1 for normals).
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

ZnxVector4 Normal(ZnxMesh* mesh, int32_t i) {
  // Reads the direct array by position, which is corner i for corner-mapped normals and point i
  // for point-mapped ones.
  return mesh->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(i);
}

TEST_F(MeshTest, SquareNormalsFollowTheWinding) {
  for (bool clockwise : {false, true}) {
    ZnxMesh* mesh = NewMesh(4, {{0, 1, 2, 3}});
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(xy[i][0], xy[i][1], 0, 1), i);
    // The square lies in z = 0, counter-clockwise as seen from +z, so the third argument flips the
    // normal between +z and -z.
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
  // A mesh with no layers and no polygons cannot get normals.
  EXPECT_FALSE(bare->GenerateNormals());
}


// Corner normals made over earlier normals of any shape (indexed, mapped by point, more or
// fewer values) end as they would on a mesh without normals: the kept storage leaves nothing
// of the old element behind.
TEST_F(MeshTest, CornerNormalsOverEarlierNormalsMatchFreshOnes) {
  auto square = [&] {
    // The quad and the triangle make 7 corners. Point 4 lifts the triangle out of the plane, so
    // its normal differs from the quad's.
    ZnxMesh* mesh = NewMesh(5, {{0, 1, 2, 3}, {1, 4, 2}});
    const double xyz[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 1}};
    for (int i = 0; i < 5; ++i)
      mesh->SetControlPointAt(ZnxVector4(xyz[i][0], xyz[i][1], xyz[i][2], 1), i);
    return mesh;
  };
  ZnxMesh* fresh = square();
  ASSERT_TRUE(fresh->GenerateNormals(true, false, false));
  for (int32_t earlier : {2, 7, 40}) {  // 7: as many values as corners
    ZnxMesh* mesh = square();
    // Each earlier element is mapped by point, indexed and filled with (9,9,9,9), so any leftover
    // value would show in the exact comparison.
    mesh->InitNormals(earlier);
    ZnxLayerElementNormal* old = mesh->GetLayer(0)->GetNormals();
    old->SetMappingMode(ZnxLayerElement::eByVertice);
    old->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    for (int32_t i = 0; i < earlier; ++i) {
      old->GetDirectArray().SetAt(i, ZnxVector4(9, 9, 9, 9));
      old->GetIndexArray().Add(i);
    }
    ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
    ZnxLayerElementNormal* made = mesh->GetLayer(0)->GetNormals();
    // The same element object is reused and switched to direct corner mapping with an empty index
    // array.
    EXPECT_EQ(made, old) << earlier;
    EXPECT_EQ(made->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
    EXPECT_EQ(made->GetReferenceMode(), ZnxLayerElement::eDirect);
    EXPECT_EQ(made->GetIndexArray().GetCount(), 0);
    ASSERT_EQ(made->GetDirectArray().GetCount(), 7) << earlier;
    for (int32_t i = 0; i < 7; ++i) ExpectNear(Normal(mesh, i), Normal(fresh, i), 0.0, "again");
  }
}
// A cube [-1, 1]^3 whose faces are split n x n, points shared between faces, quads wound
// counter-clockwise seen from outside.
ZnxMesh* SubdividedCube(ZnxManager* manager, int32_t n) {
  ZnxMesh* mesh = ZnxMesh::Create(manager, "cube");
  std::map<std::tuple<int, int, int>, int32_t> ids;
  // The map shares grid points between neighbouring faces, so edge and corner points are reused.
  // Ids follow first use, and grid 0..n maps to -1..1.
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
        // Corners run (s,t), (s+1,t), (s+1,t+1), (s,t+1) in the face's (U,V) plane,
        // counter-clockwise from outside because U × V points out. For example, the first face has
        // normal +x with U = y and V = z.
        const int corners[4][2] = {{s, t}, {s + 1, t}, {s + 1, t + 1}, {s, t + 1}};
        mesh->BeginPolygon();
        for (const auto& c : corners) {
          int g[3];
          // The normal axis sits at 0 or n by the face's side, and the other two axes come from
          // the corner.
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
    // With F = 6n² quads and E = 12n² edges, Euler's V − E + F = 2 gives V = 6n² + 2: 8 points for
    // n = 1 and 56 for n = 3.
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
      // For n = 3, points on cube edges (length √2) are not checked, while face points (length 1)
      // and cube corners (length √3) are. For example, (1,1,1) must get (1,1,1)/√3, and
      // (1,1/3,-1/3) must get (1,0,0).
      if (n == 1 || std::fabs(length - 1.0) < 1e-12 || std::fabs(length - std::sqrt(3.0)) < 1e-12)
        ExpectNear(Normal(cube, i), want, 1e-12, "cube point");
    }
  }
}

TEST_F(MeshTest, CubeSmoothingChoosesFaceOrAveragedCornerNormals) {
  // Value 0 marks every face hard and value 1 every face smooth; either way, 6 faces × 4 corners
  // give 24 corner normals.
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
          // Corners 0 and 2 are opposite, so their midpoint is the face centre, which on this cube
          // is the unit outward normal, e.g. (1,0,0) for the +x face. Smooth corners instead get
          // point/√3.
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
  // Edge 1 is side 1-2, the fold, and every other edge is hard.
  for (int32_t e = 0; e < mesh->GetMeshEdgeCount(); ++e)
    smoothing->GetDirectArray().Add(e == 1 ? 1 : 0);
  ASSERT_TRUE(mesh->GenerateNormals(true, false, false));
  // The first face's normal is (0,0,1) and the second's is (1,0,0); corners on the smooth edge
  // average them to (h,0,h). Corner 1 is point 1 of the first face, and corner 7 is point 2 of the
  // second. Corners 0 and 5 (points 0 and 4) touch only hard edges.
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
  // Wraps i and j so the last ring joins the first, closing the surface.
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
  // For a torus V − E + F = 0, and with V = F = nu·nv this gives E = 2·nu·nv.
  EXPECT_EQ(torus->GetMeshEdgeCount(), 2 * nu * nv);  // closed surface of genus 1
  ASSERT_TRUE(torus->GenerateNormals(true, true, false));
  double worst = 0.0;
  for (int i = 0; i < nu; ++i) {
    for (int j = 0; j < nv; ++j) {
      const double u = 2 * pi * i / nu;
      const double v = 2 * pi * j / nv;
      const ZnxVector4 n = Normal(torus, id(i, j));
      // Dot product with the exact outward normal (cos u cos v, sin u cos v, sin v); worst keeps
      // the largest 1 − cos of the angle between them.
      const double dot = n[0] * std::cos(u) * std::cos(v) + n[1] * std::sin(u) * std::cos(v) +
                         n[2] * std::sin(v);
      worst = std::max(worst, 1.0 - dot);
    }
  }
  EXPECT_LT(worst, 1e-3);
  EXPECT_TRUE(torus->AreNormalsCounterClockwise());
  ZnxLayerElementArrayTemplate<ZnxVector4>& normals =
      torus->GetLayer(0)->GetNormals()->GetDirectArray();
  // Negating every normal makes the normals disagree with the winding, so the check turns false.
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
  // No polygon uses points 3 and 4, and unused point 4 must get (0,0,0,1).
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

// ---- edge lookup tables and adjacency ---------------------------------------------------------

TEST_F(MeshTest, RemovingBadPolygonsAtOnceKeepsElementsAndEdgesInStep) {
  // Polygons 1 ({0,0,1}) and 3 ({1,9,2}) are bad.
  ZnxMesh* mesh = NewMesh(5, {{0, 1, 2}, {0, 0, 1}, {2, 1, 3}, {1, 9, 2}, {3, 1, 4}});
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "");
  layer->SetMaterials(materials);
  materials->SetMappingMode(ZnxLayerElement::eByPolygon);
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  for (int32_t i = 0; i < 5; ++i) materials->GetIndexArray().Add(10 + i);
  // Corner UV indices are p·10 + c, so the values that survive show which polygons were kept.
  mesh->InitTextureUVIndices(ZnxLayerElement::eByPolygonVertex);
  for (int32_t p = 0; p < 5; ++p)
    for (int32_t c = 0; c < 3; ++c) mesh->SetTextureUVIndex(p, c, p * 10 + c);
  mesh->BuildMeshEdges();
  EXPECT_EQ(mesh->RemoveBadPolygons(), 2);
  // Kept polygons 0, 2 and 4 keep their materials 10, 12 and 14 along with their UV indices.
  EXPECT_EQ(IntValues(materials->GetIndexArray()), (std::vector<int32_t>{10, 12, 14}));
  ZnxLayerElementArrayTemplate<int32_t>& uvIndices = layer->GetUVs()->GetIndexArray();
  EXPECT_EQ(IntValues(uvIndices), (std::vector<int32_t>{0, 1, 2, 20, 21, 22, 40, 41, 42}));
  // Every edge left starts at a corner of a kept polygon and is a side of the mesh.
  for (int32_t e = 0; e < mesh->GetMeshEdgeCount(); ++e) {
    int32_t a = -1;
    int32_t b = -1;
    mesh->GetMeshEdgeEnds(e, a, b);
    // Both ends must be points 0..4, so no edge may still name the bad polygon's point 9.
    EXPECT_TRUE(a >= 0 && a < 5 && b >= 0 && b < 5) << e;
  }
  ZnxMesh* rebuilt = NewMesh(5, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}});
  rebuilt->BuildMeshEdges();
  // The edge count must match that of a mesh built from the kept polygons alone.
  EXPECT_EQ(mesh->GetMeshEdgeCount(), rebuilt->GetMeshEdgeCount());
}

TEST_F(MeshTest, CornerEdgesAndAdjacencyThroughTheLookupTables) {
  // n = 2 gives 24 quads and 48 edges.
  ZnxMesh* cube = SubdividedCube(mManager, 2);
  cube->BuildMeshEdges();
  std::vector<int32_t> before;
  for (int32_t p = 0; p < cube->GetPolygonCount(); ++p)
    for (int32_t c = 0; c < 4; ++c) before.push_back(cube->GetCornerEdge(p, c));
  // Turning the lookup on must not change any corner's edge.
  cube->BeginCornerEdgeLookup();
  EXPECT_TRUE(cube->HasCornerEdgeLookup());
  std::vector<int32_t> during;
  for (int32_t p = 0; p < cube->GetPolygonCount(); ++p)
    for (int32_t c = 0; c < 4; ++c) during.push_back(cube->GetCornerEdge(p, c));
  EXPECT_EQ(before, during);
  int32_t a = -1;
  int32_t b = -1;
  cube->GetMeshEdgeEnds(5, a, b);
  // The reversed ends of edge 5 already form an edge (-2), and point 0 and the last point are
  // joined by no side (-1).
  EXPECT_EQ(cube->SetMeshEdge(0, b, a, true), -2);
  EXPECT_EQ(cube->SetMeshEdge(0, 0, cube->GetControlPointsCount() - 1, false), -1);
  cube->EndCornerEdgeLookup();
  EXPECT_FALSE(cube->HasCornerEdgeLookup());

  ZnxMesh::AdjacencyTable edges;
  ZnxMesh::AdjacencyTable polygons;
  // Building the adjacency leaves the lookup off.
  cube->ComputeEdgeAdjacency(edges, polygons);
  EXPECT_FALSE(cube->HasCornerEdgeLookup());
  // Both tables are offset arrays: the entries of edge e lie in
  // mValues[mOffsets[e]..mOffsets[e+1]), so there is one more offset than edges or polygons.
  ASSERT_EQ(edges.mOffsets.GetCount(), cube->GetMeshEdgeCount() + 1);
  ASSERT_EQ(polygons.mOffsets.GetCount(), cube->GetPolygonCount() + 1);
  // A closed quad surface: two polygons per edge, four edges per polygon, each pair listed on
  // both sides.
  for (int32_t e = 0; e < cube->GetMeshEdgeCount(); ++e) {
    ASSERT_EQ(edges.mOffsets[e + 1] - edges.mOffsets[e], 2) << e;
    for (int32_t k = edges.mOffsets[e]; k < edges.mOffsets[e + 1]; ++k) {
      const int32_t p = edges.mValues[k];
      bool listed = false;
      for (int32_t j = polygons.mOffsets[p]; j < polygons.mOffsets[p + 1]; ++j)
        listed = listed || polygons.mValues[j] == e;
      EXPECT_TRUE(listed) << e << " " << p;
    }
  }
  // 24 quads × 4 edges give 96 values.
  EXPECT_EQ(polygons.mValues.GetCount(), 4 * cube->GetPolygonCount());
}

// ---- per-element set-up and single values ----------------------------------------------------

TEST_F(MeshTest, IndexSetUpChoosesMappingAndCount) {
  ZnxMesh* empty = ZnxMesh::Create(mManager, "empty");
  // Without control points a point mapping is refused, and the by-polygon mapping stays.
  empty->InitMaterialIndices(ZnxLayerElement::eByPolygon);
  empty->InitMaterialIndices(ZnxLayerElement::eByVertice);  // no points: mapping kept
  ZnxLayerElement* materials = empty->GetLayer(0)->GetMaterials();
  EXPECT_EQ(materials->GetMappingMode(), ZnxLayerElement::eByPolygon);
  EXPECT_EQ(materials->GetIndexArray()->GetCount(), 0);

  // Each row gives the value asked, then the mapping and count that the material indices and the
  // bump-texture indices end with. One value can map differently for the two: the first row gives
  // point mapping with 5 indices for materials, but all-same with 1 for the texture. Counts follow
  // the mapping: 5 points, 2 polygons, or 1.
  struct Case {
    int32_t asked;
    int32_t mapping;
    int32_t count;
    int32_t textureMapping;
    int32_t textureCount;
  } cases[] = {{1, ZnxLayerElement::eByVertice, 5, ZnxLayerElement::eAllSame, 1},
               {3, ZnxLayerElement::eByPolygon, 2, ZnxLayerElement::eByPolygon, 2},
               {7, ZnxLayerElement::eAllSame, 1, ZnxLayerElement::eAllSame, 1}};
  for (const Case& c : cases) {
    ZnxMesh* mesh = NewMesh(5, {{0, 1, 2}, {2, 3, 4}});
    mesh->InitMaterialIndices(c.asked);
    mesh->InitTextureIndices(c.asked, ZnxLayerElement::eTextureBump);
    ZnxLayerElementArrayTemplate<int32_t>* indices = nullptr;
    ASSERT_TRUE(mesh->GetMaterialIndices(&indices));
    EXPECT_EQ(indices->GetCount(), c.count);
    EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetMappingMode(), c.mapping);
    ASSERT_TRUE(mesh->GetTextureIndices(&indices, ZnxLayerElement::eTextureBump));
    EXPECT_EQ(indices->GetCount(), c.textureCount);
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(ZnxLayerElement::eTextureBump)->GetMappingMode(),
              c.textureMapping);
    // Only bump textures were set up, so the diffuse ones are absent.
    EXPECT_FALSE(mesh->GetTextureIndices(&indices, ZnxLayerElement::eTextureDiffuse));
  }

  ZnxMesh* mesh = NewMesh(3, {{0, 1, 2}});
  // Each row gives the value asked and the mapping and reference modes that follow, on one UV set
  // set up again each time.
  const int32_t uvCases[][3] = {{1, ZnxLayerElement::eByVertice, ZnxLayerElement::eDirect},
                                {2, ZnxLayerElement::eByPolygonVertex, ZnxLayerElement::eIndexToDirect},
                                {3, ZnxLayerElement::eNoMappingInformation, ZnxLayerElement::eDirect},
                                {5, ZnxLayerElement::eAllSame, ZnxLayerElement::eDirect}};
  for (const auto& c : uvCases) {
    mesh->InitTextureUVIndices(c[0], 14);
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs(14)->GetMappingMode(), c[1]) << c[0];
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs(14)->GetReferenceMode(), c[2]) << c[0];
  }
}

TEST_F(MeshTest, CornerUVsResolveThroughIndicesAndReportUnmappedCorners) {
  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2}, {2, 1, 3}});
  mesh->AddTextureUV(ZnxVector2(9, 9));  // no element yet: nothing
  EXPECT_EQ(mesh->GetTextureUVCount(), 0);
  mesh->InitTextureUVIndices(ZnxLayerElement::eByPolygonVertex);
  // InitTextureUV(2) makes two values, and AddTextureUV adds a third at index 2.
  mesh->InitTextureUV(2);
  mesh->AddTextureUV(ZnxVector2(0.5, 0.25));
  EXPECT_EQ(mesh->GetTextureUVCount(), 3);
  mesh->GetLayer(0)->GetUVs()->SetName("map");
  const int32_t indices[6] = {2, 0, 1, 1, 0, -1};
  // Corners 0..5 get indices 2, 0, 1, 1, 0, -1, which leaves corner 5 unmapped.
  for (int32_t k = 0; k < 6; ++k) mesh->SetTextureUVIndex(k / 3, k % 3, indices[k]);
  mesh->SetTextureUVIndex(2, 0, 1);  // no such polygon
  EXPECT_EQ(mesh->GetTextureUVIndex(0, 0), 2);
  EXPECT_EQ(mesh->GetTextureUVIndex(1, 2), -1);
  EXPECT_EQ(mesh->GetTextureUVIndex(0, 3), -1);

  ZnxArray<ZnxVector2> uvs;
  ZnxArray<int32_t> unmapped;
  ASSERT_TRUE(mesh->GetCornerUVs("map", uvs, &unmapped));
  ASSERT_EQ(uvs.GetCount(), 6);
  // Corner 0 reads value 2, (0.5, 0.25). Unmapped corner 5 reads (0,0) and is listed in unmapped.
  EXPECT_EQ(uvs[0][0], 0.5);
  EXPECT_EQ(uvs[5][0], 0.0);
  ASSERT_EQ(unmapped.GetCount(), 1);
  EXPECT_EQ(unmapped[0], 5);
  ZnxVector2 uv(7, 7);
  bool isUnmapped = false;
  // For an unmapped corner, GetCornerUV still succeeds, flags the corner and leaves uv at 7.
  EXPECT_TRUE(mesh->GetCornerUV(1, 2, "map", uv, isUnmapped));
  EXPECT_TRUE(isUnmapped);
  EXPECT_EQ(uv[0], 7.0);
  // An unknown set name fails, and the array form empties its output.
  EXPECT_FALSE(mesh->GetCornerUV(0, 0, "other", uv, isUnmapped));
  EXPECT_FALSE(mesh->GetCornerUVs("other", uvs));
  EXPECT_EQ(uvs.GetCount(), 0);

  // An index from a file that names no value fails instead of reading past the values.
  mesh->GetLayer(0)->GetUVs()->GetIndexArray().SetAt(1, 40);
  EXPECT_FALSE(mesh->GetCornerUV(0, 1, "map", uv, isUnmapped));
  EXPECT_FALSE(mesh->GetCornerUVs("map", uvs));
  // One layer holds UVs, of one texture type.
  EXPECT_EQ(mesh->GetUVLayerCount(), 1);
  EXPECT_EQ(mesh->GetUVTextureTypes(0).GetCount(), 1);
  ZnxLayerElementArrayTemplate<ZnxVector2>* direct = nullptr;
  EXPECT_TRUE(mesh->GetTextureUV(&direct));
  EXPECT_EQ(direct->GetCount(), 3);
  EXPECT_FALSE(mesh->GetTextureUV(nullptr));
}

TEST_F(MeshTest, CornerIndexResolutionRefusesBadPositions) {
  ZnxMesh* mesh = NewMesh(3, {{0, 1, 2}});
  ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(mesh, "");
  mesh->GetLayer(0)->SetNormals(normals);
  normals->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  normals->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  normals->GetDirectArray().Add(ZnxVector4(0, 0, 1, 1));
  // The indices are 0, 0, 5; the third names no value, since there is only one.
  for (int32_t v : {0, 0, 5}) normals->GetIndexArray().Add(v);
  ZnxVector4 normal;
  EXPECT_TRUE(mesh->GetCornerNormal(0, 1, normal));
  EXPECT_EQ(normal[2], 1.0);
  EXPECT_FALSE(mesh->GetCornerNormal(0, 2, normal));  // index past the values
  ZnxArray<ZnxVector4> all;
  EXPECT_FALSE(mesh->GetCornerNormals(all));
  // One bad corner fails the whole array read and leaves the array empty.
  EXPECT_EQ(all.GetCount(), 0);
  int32_t index = 0;
  // Corner 3 does not exist, and the index is set to -1 on failure.
  EXPECT_FALSE(mesh->GetCornerElementIndex(normals, 0, 3, index));
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(mesh->GetCornerElementIndex(normals, -1, 0, index));
  // By-edge mapping gives no per-corner answer, and by-polygon mapping with an empty index array
  // cannot resolve either.
  normals->SetMappingMode(ZnxLayerElement::eByEdge);
  EXPECT_FALSE(mesh->GetCornerElementIndex(normals, 0, 0, index));
  normals->SetMappingMode(ZnxLayerElement::eByPolygon);
  normals->GetIndexArray().Clear();
  EXPECT_FALSE(mesh->GetCornerNormal(0, 0, normal));
}

TEST_F(MeshTest, CreasesAndHolesNeedDirectElementsOfTheirMapping) {
  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2, 3}});
  mesh->BuildMeshEdges();
  // Without a crease element, reads give 0 and writes fail.
  EXPECT_EQ(mesh->GetEdgeCrease(0), 0.0);
  EXPECT_FALSE(mesh->SetEdgeCrease(0, 1.0));
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementCrease* edges = static_cast<ZnxLayerElementCrease*>(
      layer->CreateLayerElementOfType(ZnxLayerElement::eEdgeCrease));
  edges->SetMappingMode(ZnxLayerElement::eByEdge);
  EXPECT_FALSE(mesh->SetEdgeCrease(0, 1.0));  // no values yet
  const double four[4] = {0.1, 0.2, 0.3, 0.4};
  edges->GetDirectArray().SetCount(4);
  // With no values the write fails. Once the direct array holds one value per edge, the array form
  // fills all four, and a null array fails.
  EXPECT_TRUE(mesh->SetEdgeCreaseArray(four));
  EXPECT_FALSE(mesh->SetEdgeCreaseArray(nullptr));
  EXPECT_TRUE(mesh->SetEdgeCrease(3, 0.9));
  EXPECT_EQ(mesh->GetEdgeCrease(3), 0.9);
  EXPECT_EQ(mesh->GetEdgeCrease(2), 0.3);
  // Edge 4 does not exist, so it reads 0.
  EXPECT_EQ(mesh->GetEdgeCrease(4), 0.0);
  EXPECT_FALSE(mesh->SetEdgeCrease(-1, 1.0));
  // Once the element is indexed, it no longer serves, so reads fall back to 0 and the array getter
  // fails.
  edges->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  EXPECT_EQ(mesh->GetEdgeCrease(3), 0.0);
  ZnxLayerElementArrayTemplate<double>* values = nullptr;
  EXPECT_FALSE(mesh->GetEdgeCreaseArray(&values));

  ZnxLayerElementHole* holes =
      static_cast<ZnxLayerElementHole*>(layer->CreateLayerElementOfType(ZnxLayerElement::eHole));
  // Holes map by polygon with one direct value, so polygon 1 is past the count.
  holes->SetMappingMode(ZnxLayerElement::eByPolygon);
  holes->GetDirectArray().SetCount(1);
  EXPECT_TRUE(mesh->SetPolygonHole(0, true));
  EXPECT_TRUE(mesh->GetPolygonHole(0));
  EXPECT_FALSE(mesh->SetPolygonHole(1, true));
  ZnxLayerElementCrease* points = static_cast<ZnxLayerElementCrease*>(
      layer->CreateLayerElementOfType(ZnxLayerElement::eVertexCrease));
  // Vertex creases likewise use a by-point direct array, and point 9, out of range, reads 0.
  points->SetMappingMode(ZnxLayerElement::eByVertice);
  points->GetDirectArray().SetCount(4);
  EXPECT_TRUE(mesh->SetVertexCrease(2, 0.5));
  EXPECT_EQ(mesh->GetVertexCrease(2), 0.5);
  EXPECT_EQ(mesh->GetVertexCrease(9), 0.0);
  EXPECT_TRUE(mesh->GetVertexCreaseArray(&values));
  EXPECT_EQ(values->GetCount(), 4);
}

TEST_F(MeshTest, SharedNormalsAreAveragedWhereTheReferenceAgrees) {
  ZnxMesh* hard = SubdividedCube(mManager, 1);
  ZnxMesh* smooth = SubdividedCube(mManager, 1);
  ASSERT_TRUE(hard->GenerateNormals(true, false, false));
  ZnxLayerElementSmoothing* smoothing = smooth->CreateElementSmoothing();
  smoothing->SetMappingMode(ZnxLayerElement::eByPolygon);
  for (int32_t p = 0; p < 6; ++p) smoothing->GetDirectArray().Add(1);
  ASSERT_TRUE(smooth->GenerateNormals(true, false, false));
  // The hard cube's corner normals are averaged wherever the reference shares them. On an
  // all-smooth reference that is every corner, so they end equal to the reference's.
  ASSERT_TRUE(hard->AverageSharedNormals(smooth));
  ZnxArray<ZnxVector4> got;
  ZnxArray<ZnxVector4> want;
  ASSERT_TRUE(hard->GetCornerNormals(got));
  ASSERT_TRUE(smooth->GetCornerNormals(want));
  ASSERT_EQ(got.GetCount(), 24);
  for (int32_t k = 0; k < 24; ++k) ExpectNear(got[k], want[k], 1e-12, "averaged");

  ZnxMesh* other = NewMesh(8, {{0, 1, 2, 3}});
  // A reference of another shape (8 points, one quad), or none at all, is refused.
  EXPECT_FALSE(hard->AverageSharedNormals(other));
  EXPECT_FALSE(hard->AverageSharedNormals(nullptr));
}

// ---- tangents ---------------------------------------------------------------------------------

// A unit quad in the xy plane facing +z, UVs from x (mirrored when asked) and y.
ZnxMesh* UnitQuad(ZnxManager* manager, bool mirrored) {
  ZnxMesh* mesh = ZnxMesh::Create(manager, "quad");
  const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(xy[i][0], xy[i][1], 0, 1), i);
  mesh->BeginPolygon();
  for (int i = 0; i < 4; ++i) mesh->AddPolygon(i);
  // Normals come first, since tangent generation needs layer 0 normals. UVs are direct and mapped
  // by point, so corner k reads u from point k.
  mesh->GenerateNormals(true, false, false);
  ZnxLayerElementUV* uvs = mesh->CreateElementUV("map");
  uvs->SetMappingMode(ZnxLayerElement::eByVertice);
  for (int i = 0; i < 4; ++i)
    uvs->GetDirectArray().Add(ZnxVector2(mirrored ? 1 - xy[i][0] : xy[i][0], xy[i][1]));
  return mesh;
}

TEST_F(MeshTest, QuadTangentFramesFollowTheUVs) {
  // Unmirrored, u grows along +x, so the tangent is (1,0,0) with w 1. Mirrored, u grows along -x,
  // so the tangent is (-1,0,0), and (t × b) · n = -1 gives w -1; n × t = (0,-1,0) is then flipped
  // to the binormal (0,1,0) that both rows expect.
  struct Case {
    bool mirrored;
    ZnxVector4 tangent;
  } cases[] = {{false, ZnxVector4(1, 0, 0, 1)}, {true, ZnxVector4(-1, 0, 0, -1)}};
  for (const Case& c : cases) {
    ZnxMesh* mesh = UnitQuad(mManager, c.mirrored);
    // By name, the set "map" is found on layer 0, and the frames land on that layer under the
    // set's name.
    ASSERT_TRUE(mesh->GenerateTangents("map", true));
    ZnxLayerElementTangent* tangents = mesh->GetLayer(0)->GetTangents();
    ZnxLayerElementBinormal* binormals = mesh->GetLayer(0)->GetBinormals();
    ASSERT_NE(tangents, nullptr);
    // As many corners as points: still one frame per corner.
    EXPECT_EQ(tangents->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
    EXPECT_EQ(binormals->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
    EXPECT_STREQ(tangents->GetName(), "map");
    for (int32_t k = 0; k < 4; ++k) {
      ExpectNear(tangents->GetDirectArray().GetAt(k), c.tangent, 1e-12, "tangent");
      ExpectNear(binormals->GetDirectArray().GetAt(k), ZnxVector4(0, 1, 0, 1), 1e-12, "binormal");
    }
    // Without overwrite the frames stay; with it they are made again.
    tangents->GetDirectArray().SetAt(0, ZnxVector4(5, 5, 5, 5));
    // Layer 0 already has tangents, so without overwrite nothing is written and the planted 5
    // stays.
    EXPECT_TRUE(mesh->GenerateTangents(0, false));
    EXPECT_EQ(tangents->GetDirectArray().GetAt(0)[0], 5.0);
    EXPECT_TRUE(mesh->GenerateTangentsForAllUVSets(true));
    ExpectNear(tangents->GetDirectArray().GetAt(0), c.tangent, 1e-12, "again");
    EXPECT_FALSE(mesh->GenerateTangents("missing", true));
  }
  ZnxMesh* withoutUVs = NewMesh(3, {{0, 1, 2}});
  // With a layer but no UV set nothing is made and the call succeeds. A null set fails, and a mesh
  // with no layer fails.
  EXPECT_TRUE(withoutUVs->GenerateTangentsForAllUVSets(true));
  EXPECT_FALSE(withoutUVs->GenerateTangents(nullptr, 0, true));
  EXPECT_FALSE(ZnxMesh::Create(mManager, "bare")->GenerateTangentsForAllUVSets(true));
}

TEST_F(MeshTest, TangentsAreSharedAcrossAnEdgeAndSplitAtAUVSeam) {
  // Two triangles over the unit square sharing the diagonal 0-2; the second one's u runs the
  // other way at a seam (own UV indices) or the same way through shared UV indices.
  for (bool seam : {false, true}) {
    ZnxMesh* mesh = NewMesh(4, {{0, 1, 2}, {0, 2, 3}});
    const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(xy[i][0], xy[i][1], 0, 1), i);
    mesh->GenerateNormals(true, false, false);
    // Values 0..3 are the unit square's UVs, and values 4..7 the same with u mirrored.
    mesh->InitTextureUVIndices(ZnxLayerElement::eByPolygonVertex);
    for (int i = 0; i < 4; ++i) mesh->AddTextureUV(ZnxVector2(xy[i][0], xy[i][1]));
    for (int i = 0; i < 4; ++i) mesh->AddTextureUV(ZnxVector2(1 - xy[i][0], xy[i][1]));
    const int32_t shared[6] = {0, 1, 2, 0, 2, 3};
    const int32_t mirrored[6] = {0, 1, 2, 4, 6, 7};
    // Without a seam, the diagonal's corners share UV indices 0 and 2. With one, the second
    // triangle uses indices 4, 6 and 7, so its UV indices differ and its handedness flips.
    for (int32_t k = 0; k < 6; ++k) mesh->SetTextureUVIndex(k / 3, k % 3, seam ? mirrored[k] : shared[k]);
    ASSERT_TRUE(mesh->GenerateTangents(0, true));
    ZnxLayerElementArrayTemplate<ZnxVector4>& t = mesh->GetLayer(0)->GetTangents()->GetDirectArray();
    ASSERT_EQ(t.GetCount(), 6);
    // Corners 0 and 3 use point 0; corners 2 and 4 point 2.
    for (auto [first, second] : {std::pair<int, int>{0, 3}, {2, 4}}) {
      const ZnxVector4 a = t.GetAt(first);
      const ZnxVector4 b = t.GetAt(second);
      // At the seam the frames stay apart: the mirrored triangle's tangent runs along -x with w
      // -1, against +x with w 1.
      if (seam) {
        EXPECT_EQ(a[0], -b[0]);
        EXPECT_EQ(a[3], -b[3]);
      } else {
        // Corners that share UV indices form one group and get exactly the same averaged frame.
        ExpectNear(a, b, 0.0, "shared");
        ExpectNear(a, ZnxVector4(1, 0, 0, 1), 1e-12, "shared value");
      }
    }
  }
}

// ---- splitting and welding --------------------------------------------------------------------

TEST_F(MeshTest, SplitGivesEveryCornerAPointAndWeldingFoldsThemBack) {
  ZnxMesh* mesh = NewMesh(4, {{0, 1, 2}, {2, 1, 3}});
  const double xy[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(xy[i][0], xy[i][1], 0, 1), i);
  mesh->BuildMeshEdges();
  mesh->GenerateNormals(true, false, false);
  // Corner k gets its own UV value, k, so the split and the weld can be traced per corner.
  mesh->InitTextureUVIndices(ZnxLayerElement::eByPolygonVertex);
  for (int32_t k = 0; k < 6; ++k) {
    mesh->AddTextureUV(ZnxVector2(k, 0));
    mesh->SetTextureUVIndex(k / 3, k % 3, k);
  }
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
  skin->AddCluster(cluster);
  cluster->AddControlPointIndex(1, 0.5);
  cluster->AddControlPointIndex(-3, 0.5);  // ignored
  mesh->AddDeformer(skin);
  ZnxBlendShape* blendShape = ZnxBlendShape::Create(mManager, "blend");
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mManager, "channel");
  blendShape->AddBlendShapeChannel(channel);
  ZnxShape* target = ZnxShape::Create(mManager, "target");
  for (int i = 0; i < 4; ++i) target->SetControlPointAt(ZnxVector4(i, 10, 0, 1), i);
  channel->AddTargetShape(target);
  mesh->AddDeformer(blendShape);

  // Corners are {0,1,2,2,1,3}. The first use of each point keeps it, and the repeats at corners 3
  // and 4 get new points 4 and 5, in corner order.
  ASSERT_TRUE(mesh->SplitPoints(14));
  ASSERT_EQ(mesh->GetControlPointsCount(), 6);
  std::vector<int32_t> used;
  for (int32_t k = 0; k < 6; ++k) used.push_back(mesh->GetPolygonVertices()[k]);
  EXPECT_EQ(used, (std::vector<int32_t>{0, 1, 2, 4, 5, 3}));
  // With no point shared, every corner's side is its own edge, six in all.
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 6);
  ZnxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
  ZnxLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
  // Normals and UVs become direct and mapped by point, and each corner's UV moves to its new
  // point, so the point of corner k holds u = k.
  EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByVertice);
  EXPECT_EQ(uvs->GetMappingMode(), ZnxLayerElement::eByVertice);
  EXPECT_EQ(uvs->GetReferenceMode(), ZnxLayerElement::eDirect);
  ASSERT_EQ(uvs->GetDirectArray().GetCount(), 6);
  for (int32_t k = 0; k < 6; ++k)
    EXPECT_EQ(uvs->GetDirectArray().GetAt(mesh->GetPolygonVertices()[k])[0], double(k)) << k;
  EXPECT_EQ(mesh->GetControlPointAt(5)[0], 1.0);  // a copy of point 1
  // The cluster's entry for point 1 gains a twin for its copy, point 5, with the same weight,
  // while the -3 entry produced nothing.
  ASSERT_EQ(cluster->GetControlPointIndicesCount(), 2);
  EXPECT_EQ(cluster->GetControlPointIndices()[1], 5);
  EXPECT_EQ(cluster->GetControlPointWeights()[1], 0.5);
  // Blend-shape targets grow with the mesh: target point 4 copies target point 2 (x = 2), and
  // target point 5 copies target point 1 (x = 1).
  ASSERT_EQ(target->GetControlPointsCount(), 6);
  EXPECT_EQ(target->GetControlPointAt(4)[0], 2.0);
  EXPECT_EQ(target->GetControlPointAt(5)[0], 1.0);

  ZnxArray<int32_t> map;
  ASSERT_TRUE(mesh->FindDuplicatePoints(map));
  // Each point maps to the first point at its position, so 4 maps to 2 and 5 to 1.
  EXPECT_EQ(std::vector<int32_t>(map.begin(), map.end()), (std::vector<int32_t>{0, 1, 2, 3, 2, 1}));
  mesh->MergePoints(map);
  EXPECT_EQ(mesh->GetControlPointsCount(), 4);
  used.clear();
  for (int32_t k = 0; k < 6; ++k) used.push_back(mesh->GetPolygonVertices()[k]);
  // Merging restores the corners and returns the normals to corner mapping, with six values.
  EXPECT_EQ(used, (std::vector<int32_t>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  EXPECT_EQ(normals->GetDirectArray().GetCount(), 6);
  // The per-point UVs lose the welded points' values with them.
  ASSERT_EQ(uvs->GetDirectArray().GetCount(), 4);
  // Point 3 is used only by corner 5, so it keeps u = 5.
  EXPECT_EQ(uvs->GetDirectArray().GetAt(3)[0], 5.0);
  // The shared side 1-2 is one edge again, which leaves five.
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 5);
  // The twin entries for points 1 and 5 fold back into one.
  ASSERT_EQ(cluster->GetControlPointIndicesCount(), 1);
  EXPECT_EQ(cluster->GetControlPointIndices()[0], 1);
  EXPECT_EQ(target->GetControlPointsCount(), 4);
  EXPECT_FALSE(mesh->FindDuplicatePoints(map));

  ZnxMesh* bare = ZnxMesh::Create(mManager, "bare");
  EXPECT_FALSE(bare->SplitPoints(14));
  ZnxArray<int32_t> wrong;
  wrong.Add(3);
  mesh->MergePoints(wrong);  // not a map of this mesh: nothing happens
  EXPECT_EQ(mesh->GetControlPointsCount(), 4);
}

TEST_F(MeshTest, DuplicatePointsChainWithinTheTolerance) {
  // Each row lists positions and the expected map, in which a point maps to an earlier point close
  // to it. In the second row, point 2 lies 0.00016 from point 0 yet maps to 0 through point 1,
  // which is 0.00008 from each. In the third row, points 0.0002 apart stay separate while points
  // 0.00001 apart merge.
  struct Case {
    std::vector<std::array<double, 3>> points;
    std::vector<int32_t> map;
  } cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0.00005}}, {0, 1, 0}},
      {{{0, 0, 0}, {0.00008, 0, 0}, {0.00016, 0, 0}}, {0, 0, 0}},
      {{{5, 5, 5}, {5, 5, 5.0002}, {-5, -5, -5}, {-5, -5.00001, -5}}, {0, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    ZnxMesh* mesh = ZnxMesh::Create(mManager, "m");
    for (size_t i = 0; i < c.points.size(); ++i)
      mesh->SetControlPointAt(ZnxVector4(c.points[i][0], c.points[i][1], c.points[i][2], 1), int32_t(i));
    ZnxArray<int32_t> map;
    EXPECT_TRUE(mesh->FindDuplicatePoints(map));
    EXPECT_EQ(std::vector<int32_t>(map.begin(), map.end()), c.map);
  }
}

TEST_F(MeshTest, SplitCubeWeldsBackToItsPointsAndCornerNormals) {
  ZnxMesh* cube = SubdividedCube(mManager, 3);
  const int32_t points = cube->GetControlPointsCount();
  cube->BuildMeshEdges();
  ASSERT_TRUE(cube->GenerateNormals(true, false, false));
  // After the split, each of the 216 corners (54 quads × 4) has its own point and its own edge.
  ASSERT_TRUE(cube->SplitPoints(14));
  EXPECT_EQ(cube->GetControlPointsCount(), cube->GetPolygonVertexCount());
  EXPECT_EQ(cube->GetMeshEdgeCount(), cube->GetPolygonVertexCount());
  ZnxArray<int32_t> map;
  ASSERT_TRUE(cube->FindDuplicatePoints(map));
  cube->MergePoints(map);
  // Welding returns the cube to 56 points, and rebuilding gives 12 · 9 = 108 edges.
  EXPECT_EQ(cube->GetControlPointsCount(), points);
  EXPECT_FALSE(cube->HasBadPolygons());
  cube->BuildMeshEdges();
  EXPECT_EQ(cube->GetMeshEdgeCount(), 12 * 9);
  // Corner normals survive the round trip: every corner keeps its face's normal.
  ZnxArray<ZnxVector4> normals;
  ASSERT_TRUE(cube->GetCornerNormals(normals));
  for (int32_t p = 0; p < cube->GetPolygonCount(); ++p) {
    const ZnxVector4 n = normals[p * 4];
    // An axis-aligned unit normal has component magnitudes summing to 1, and every corner of a
    // quad must match the quad's first corner.
    EXPECT_NEAR(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]), 1.0, 1e-12);
    for (int32_t c = 1; c < 4; ++c) ExpectNear(normals[p * 4 + c], n, 1e-12, "face");
  }
}

TEST_F(MeshTest, TestMeshHasCubeTopology) {
  // The built-in test mesh is a cube: 8 points, 6 quads, 24 corners and 12 edges, with no UV sets
  // and no smoothing.
  ZnxMesh* mesh = ZnxMesh::CreateTestMesh(mManager);
  ASSERT_NE(mesh, nullptr);
  EXPECT_STREQ(mesh->GetName(), "TestMesh");
  EXPECT_EQ(mesh->GetControlPointsCount(), 8);
  EXPECT_EQ(mesh->GetPolygonCount(), 6);
  EXPECT_EQ(mesh->GetPolygonVertexCount(), 24);
  EXPECT_EQ(mesh->GetElementUVCount(), 0);
  mesh->BuildMeshEdges();
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 12);
  EXPECT_EQ(mesh->GetSmoothingIndexCount(), 0);
}

}  // namespace
