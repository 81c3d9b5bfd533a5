// The DXF entities: 3DFACEs, polyface POLYLINEs and INSERTs into nodes, meshes and materials.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sdk/formats/dxf/znx_dxf_test_fixture.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

using Point = ZnxDxfTestText::Point;
using Text = ZnxDxfTestText;

// Returns (-1, -1, -1) when the material is not a Lambert, so a material of another type fails any
// comparison against a real colour instead of dereferencing null.
ZnxVector3 Diffuse(ZnxSurfaceMaterial* material) {
  auto* lambert = ZnxObjectCast<ZnxSurfaceLambert>(material);
  return lambert ? lambert->DiffuseColor.Get<ZnxVector3>() : ZnxVector3(-1, -1, -1);
}

// Returns -100 when the mesh has no material index array, a value that no expected index can
// equal, so the failure shows in the comparison.
int32_t MaterialIndex(ZnxMesh* mesh, int32_t polygon) {
  ZnxLayerElementArrayTemplate<int32_t>* indices = nullptr;
  if (!mesh->GetMaterialIndices(&indices) || !indices) return -100;
  return indices->GetAt(polygon);
}

// The unit square of the DXF XY plane as two triangles sharing the edge (0,0)-(1,1).
Text TwoTriangles(const std::string& layer = "0", int colour = 1) {
  // Both faces use the corners (0,0,0) and (1,1,0), so welding turns their 6 corners into 4
  // control points.
  return Text()
      .Face(layer, colour, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})
      .Face(layer, colour, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
}

// Polyface face indices count these corners from 1, so the face {1, 2, 3} becomes the polygon {0,
// 1, 2} over this square.
const std::vector<Point> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST_F(DxfReaderTest, FacesSharingAnEdgeAreWeldedOnRequest) {
  // Expected counts: the triangles have 6 corners, 2 of them shared, so 4 welded and 6 unwelded.
  // The two quads share the edge (1,0,0)-(1,1,0), so their 8 corners give 6 welded and 8 unwelded.
  const struct {
    bool weld;
    bool quads;
    int32_t points;
  } cases[] = {{true, false, 4}, {false, false, 6}, {true, true, 6}, {false, true, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "weld " << c.weld << " quads " << c.quads);
    // Each case imports into a fresh scene, so the layer mesh "0" from the previous case cannot be
    // counted again.
    Reset();
    const Text faces = c.quads ? Text()
                                     .Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})
                                     .Face("0", 1, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}})
                               : TwoTriangles();
    ASSERT_TRUE(Import(Drawing(faces), {.weld = c.weld})) << mStatus;
    ZnxMesh* mesh = Mesh("0");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointsCount(), c.points);
    EXPECT_EQ(mesh->GetPolygonCount(), 2);
  }
}

TEST_F(DxfReaderTest, FacesKeepTheFileOrderOfTheirCorners) {
  ASSERT_TRUE(Import(Drawing(TwoTriangles())));
  ZnxMesh* mesh = Mesh("0");
  ASSERT_NE(mesh, nullptr);
  // DXF (x, y, z) is the scene's (x, z, -y).
  EXPECT_EQ(PolygonPoints(mesh, 0), (std::vector<ZnxVector3>{{0, 0, 0}, {1, 0, 0}, {1, 0, -1}}));
  // The second triangle's DXF corners (0,0,0), (1,1,0), (0,1,0) map to (0,0,-1) for the last
  // corner and keep their file order.
  EXPECT_EQ(PolygonPoints(mesh, 1), (std::vector<ZnxVector3>{{0, 0, 0}, {1, 0, -1}, {0, 0, -1}}));
  // By entity each face is its own node, its corners in the same order.
  Reset();
  // With derivation 1 each node is named after its entity type. A repeated name gets a counter, so
  // the second face becomes "3DFACE1".
  ASSERT_TRUE(Import(Drawing(TwoTriangles()), {.derivation = 1}));
  ASSERT_EQ(ChildNames(Reference()), (std::vector<std::string>{"3DFACE", "3DFACE1"}));
  EXPECT_EQ(PolygonPoints(Mesh("3DFACE"), 0), (std::vector<ZnxVector3>{{0, 0, 0}, {1, 0, 0}, {1, 0, -1}}));
  EXPECT_EQ(PolygonPoints(Mesh("3DFACE1"), 0), (std::vector<ZnxVector3>{{0, 0, 0}, {1, 0, -1}, {0, 0, -1}}));
}

TEST_F(DxfReaderTest, APolyfaceKeepsTheFileOrderByLayerAndByEntity) {
  // Both faces use the diagonal from corner 1 to corner 3, so the mesh needs only the four shared
  // vertices.
  const Text polyface = Text().Polyface("mesh", 1, kSquare, {{1, 2, 3}, {1, 3, 4}});
  ASSERT_TRUE(Import(Drawing(polyface)));
  ZnxMesh* mesh = Mesh("mesh");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetControlPointsCount(), 4);
  ASSERT_EQ(mesh->GetPolygonCount(), 2);
  EXPECT_EQ(Polygon(mesh, 0), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Polygon(mesh, 1), (std::vector<int32_t>{0, 2, 3}));

  Reset();
  // By entity, the node takes the entity name "POLYLINE" rather than the layer name "mesh", and it
  // keeps the same points and polygons.
  ASSERT_TRUE(Import(Drawing(polyface), {.derivation = 1}));
  mesh = Mesh("POLYLINE");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetControlPointsCount(), 4);
  ASSERT_EQ(mesh->GetPolygonCount(), 2);
  EXPECT_EQ(Polygon(mesh, 0), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Polygon(mesh, 1), (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(DxfReaderTest, PolyfaceFacesWithBadIndicesAreDroppedWithAMessage) {
  // Negative indices mark invisible edges and count by their absolute value.
  const std::vector<std::vector<int64_t>> faces = {
      {1, 2, 3},          {0, 2, 3},    {1, INT32_MIN, 3}, {1, 2, 5},
      {-1, 3, -4},        {1, 2, 2},    {1, 2, 3, 99},     {INT32_MAX, 1, 2},
  };
  // Trace of the eight faces. {1,2,3} is kept. {0,2,3} uses 0. {1,INT32_MIN,3}, {1,2,5},
  // {1,2,3,99} and {INT32_MAX,1,2} reach past the 4 vertices. {1,2,2} repeats a vertex. {-1,3,-4}
  // is kept as {0,2,3}. That leaves 2 polygons and 6 dropped faces.
  ASSERT_TRUE(Import(Drawing(Text().Polyface("mesh", 1, kSquare, faces)))) << mStatus;
  ZnxMesh* mesh = Mesh("mesh");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetPolygonCount(), 2);
  EXPECT_EQ(Polygon(mesh, 0), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Polygon(mesh, 1), (std::vector<int32_t>{0, 2, 3}));
  // All six dropped faces are reported together in one detail line, not one line per face.
  EXPECT_EQ(Details(), std::vector<std::string>{
                           "6 DXF polyface faces with a vertex index of 0, a repeated vertex or a vertex outside "
                           "their mesh were left out"});
}

TEST_F(DxfReaderTest, EachPolyfaceCountsItsOwnVertices) {
  // The second polyface's indices start again at 1 after the first one's vertices; an index
  // past its own vertices never reaches the first one's.
  const Text two = Text()
                       .Polyface("mesh", 1, kSquare, {{1, 2, 3}})
                       .Polyface("mesh", 1, {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}}, {{1, 2, 3}, {2, 3, 4}});
  // The two polyfaces have 4 + 3 = 7 control points. The second one's {1,2,3} is offset by the
  // first one's 4 vertices. Its {2,3,4} is dropped because it has only 3 vertices, which leaves 2
  // polygons.
  ASSERT_TRUE(Import(Drawing(two)));
  ZnxMesh* mesh = Mesh("mesh");
  ASSERT_EQ(mesh->GetControlPointsCount(), 7);
  ASSERT_EQ(mesh->GetPolygonCount(), 2);
  EXPECT_EQ(Polygon(mesh, 1), (std::vector<int32_t>{4, 5, 6}));
}

TEST_F(DxfReaderTest, ATurnedOffLayerGivesItsColourAndHidesItsNode) {
  // The layer's colour -5 turns the layer off. The face's colour 0 is expected to take the layer's
  // colour, which the assertions below read as (0,0,1).
  const Text layers = Text().Layers({{"hidden", -5}});
  const Text faces = Text().Face("hidden", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(Import(Drawing(faces, layers)));
  ZnxNode* node = Node("hidden");
  ASSERT_NE(node, nullptr);
  // Both the node's visibility and its Show property must be false; checking only one of them
  // would not prove the layer is hidden.
  EXPECT_FALSE(node->GetVisibility());
  EXPECT_FALSE(node->Show.Get<bool>());
  EXPECT_EQ(Diffuse(node->GetMaterial(0)), ZnxVector3(0, 0, 1));
  // By entity the colour is the same and the node is shown.
  Reset();
  ASSERT_TRUE(Import(Drawing(faces, layers), {.derivation = 1}));
  node = Node("3DFACE");
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->Show.Get<bool>());
  EXPECT_EQ(Diffuse(node->GetMaterial(0)), ZnxVector3(0, 0, 1));
}

TEST_F(DxfReaderTest, OneMaterialPerColourNumber) {
  // The faces use colour numbers 1, 1, 3 (256 takes layer b's colour) and 30. Layer b therefore
  // has three materials in the order they first appear, and layer a shares b's colour 1 material.
  const Text layers = Text().Layers({{"a", 1}, {"b", 3}});
  const Text faces = Text()
                         .Face("a", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                         .Face("b", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                         .Face("b", 256, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}})   // by layer: 3
                         .Face("b", 30, {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}});
  ASSERT_TRUE(Import(Drawing(faces, layers))) << mStatus;
  // None of these colour numbers, including 256, may raise a warning status.
  EXPECT_EQ(mStatusCode, 0) << mStatus;
  ZnxNode* a = Node("a");
  ZnxNode* b = Node("b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->GetMaterialCount(), 1);
  ASSERT_EQ(b->GetMaterialCount(), 3);
  EXPECT_EQ(a->GetMaterial(0), b->GetMaterial(0)) << "colour 1 is one material for the reader";
  EXPECT_STREQ(b->GetMaterial(0)->GetName(), "Material0");
  EXPECT_STREQ(b->GetMaterial(1)->GetName(), "Material1");
  EXPECT_EQ(Diffuse(b->GetMaterial(1)), ZnxVector3(0, 1, 0));
  EXPECT_EQ(Diffuse(b->GetMaterial(2)), ZnxVector3(1, 0.5, 0));
  ZnxMesh* mesh = b->GetMesh();
  EXPECT_EQ(MaterialIndex(mesh, 0), 0);
  EXPECT_EQ(MaterialIndex(mesh, 1), 1);
  EXPECT_EQ(MaterialIndex(mesh, 2), 2);
}

TEST_F(DxfReaderTest, ColourNumbersOutsideThePaletteWarn) {
  // The face with an out-of-palette colour is still imported with its one polygon; only the status
  // carries the warning.
  ASSERT_TRUE(Import(Drawing(Text().Face("0", -3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})))) << mStatus;
  EXPECT_EQ(mStatus, "Bad Color Index! Color Index out of bound!");
  ZnxMesh* mesh = Mesh("0");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetPolygonCount(), 1);
}

TEST_F(DxfReaderTest, ByEntityNamesCountUp) {
  // The name counters run separately for each entity type. The 3DFACE between the polylines does
  // not shift them, so the last polyline is "POLYLINE2".
  const Text entities = Text()
                            .Polyface("0", 1, kSquare, {{1, 2, 3}})
                            .Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                            .Polyface("0", 1, kSquare, {{1, 2, 3}})
                            .Polyface("0", 1, kSquare, {{1, 2, 3}});
  ASSERT_TRUE(Import(Drawing(entities), {.derivation = 1}));
  EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"POLYLINE", "3DFACE", "POLYLINE1", "POLYLINE2"}));
}

TEST_F(DxfReaderTest, AThreeCornerFaceWithoutItsFourthCorner) {
  // Codes 13, 23 and 33 missing: the fourth corner is the origin, so the face is a
  // quadrilateral unless its third corner is the origin too.
  auto face = [](Point third) {
    // Pair writes raw group codes and values, so this face can leave out codes 13, 23 and 33,
    // which the Face helper would always write.
    return Text().Pair(0, "3DFACE").Pair(8, "0").Pair(62, 1)
        .Pair(10, 1.0).Pair(20, 0.0).Pair(30, 0.0).Pair(11, 1.0).Pair(21, 1.0).Pair(31, 0.0)
        .Pair(12, third.x).Pair(22, third.y).Pair(32, third.z);
  };
  // The first face's third corner (0,1,0) differs from the origin, so it keeps 4 corners. The
  // second face's third corner is the origin and merges with the fourth, leaving 3.
  ASSERT_TRUE(Import(Drawing(Text(face({0, 1, 0})).Raw(face({0, 0, 0}).Text())), {.derivation = 1}));
  EXPECT_EQ(Mesh("3DFACE")->GetPolygonSize(0), 4);
  EXPECT_EQ(Mesh("3DFACE1")->GetPolygonSize(0), 3);
}

TEST_F(DxfReaderTest, DegenerateAndNonFiniteFacesAreLeftOut) {
  // Only the first face is valid. The second has two corners closer than the tolerance, and the
  // third has a "nan" first corner and an "inf" fourth corner, so 2 faces are left out.
  const Text faces = Text()
                         .Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                         .Face("0", 1, {{0, 0, 0}, {0, 0, 0.0000005}, {0, 1, 0}})  // two corners within 1e-6
                         .Pair(0, "3DFACE").Pair(8, "0").Pair(10, "nan").Pair(11, 1.0).Pair(22, 1.0).Pair(13, "inf");
  // The same result must hold for derivations 0, 1 and 2: one mesh node with one polygon and one
  // detail message.
  for (int derivation : {0, 1, 2}) {
    SCOPED_TRACE(derivation);
    Reset();
    ASSERT_TRUE(Import(Drawing(faces), {.derivation = derivation})) << mStatus;
    int32_t polygons = 0;
    // A depth-first walk over the whole node tree counts every mesh node and checks that no
    // control point coordinate is NaN or infinite.
    std::vector<ZnxNode*> stack{Reference()};
    int32_t nodes = 0;
    while (!stack.empty()) {
      ZnxNode* node = stack.back();
      stack.pop_back();
      if (ZnxMesh* mesh = node->GetMesh()) {
        polygons += mesh->GetPolygonCount();
        ++nodes;
        for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i) {
          for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(mesh->GetControlPoints()[i][k]));
        }
      }
      for (int32_t c = 0; c < node->GetChildCount(); ++c) stack.push_back(node->GetChild(c));
    }
    EXPECT_EQ(polygons, 1);
    EXPECT_EQ(nodes, 1);
    EXPECT_EQ(Details(), std::vector<std::string>{
                             "2 DXF 3DFACE entities with repeated or invalid corners were left out"});
  }
}

TEST_F(DxfReaderTest, TwoDimensionalPolylinesGiveEmptyMeshes) {
  // Flags 70 = 0 make this polyline neither a polyface nor 3D, and its vertices have only x and y.
  // The node still gets a mesh, but the mesh is empty.
  const Text polyline = Text()
                            .Pair(0, "POLYLINE").Pair(8, "lines").Pair(66, 1).Pair(70, 0)
                            .Pair(0, "VERTEX").Pair(8, "lines").Pair(10, 1.0).Pair(20, 2.0).Pair(70, 0)
                            .Pair(0, "VERTEX").Pair(8, "lines").Pair(10, 3.0).Pair(20, 4.0).Pair(70, 0)
                            .Pair(0, "SEQEND").Pair(8, "lines");
  for (int derivation : {0, 1}) {
    SCOPED_TRACE(derivation);
    Reset();
    ASSERT_TRUE(Import(Drawing(polyline), {.derivation = derivation}));
    ZnxMesh* mesh = Mesh(derivation == 0 ? "lines" : "POLYLINE");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointsCount(), 0);
    EXPECT_EQ(mesh->GetPolygonCount(), 0);
  }
}

TEST_F(DxfReaderTest, APolylineWithoutSeqendLosesNothingBehindIt) {
  Text entities = Text().Polyface("0", 1, kSquare, {{1, 2, 3}});
  std::string text = entities.Text();
  // The text is cut just before the SEQEND record, so the polyface is never closed. The 3DFACE
  // after it must still become its own node.
  text = text.substr(0, text.rfind("  0\nSEQEND"));
  text += Text().Face("0", 1, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}).Text();
  ASSERT_TRUE(Import(Drawing(Text().Raw(text)), {.derivation = 1}));
  EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"POLYLINE", "3DFACE"}));
}

TEST_F(DxfReaderTest, InsertTransforms) {
  // The block's base point (1, 0, 0) lands on the insertion point (10, 20, 0).
  const std::string text = Text()
                               .Section("BLOCKS").Block("PART", {1, 0, 0})
                               .Face("0", 1, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}})
                               .EndBlock().EndSection()
                               .Section("ENTITIES").Insert("PART", {10, 20, 0}, {2, 3, 4}, 30).EndSection()
                               .Eof().Text();
  // The text already holds its own sections and EOF, so it is imported without Drawing.
  ASSERT_TRUE(Import(text)) << mStatus;
  ZnxNode* part = Node("PART");
  ASSERT_NE(part, nullptr);
  const ZnxVector3 scaling = part->LclScaling.Get<ZnxVector3>();
  const ZnxVector3 rotation = part->LclRotation.Get<ZnxVector3>();
  const ZnxVector3 translation = part->LclTranslation.Get<ZnxVector3>();
  // The DXF scale (2,3,4) swaps its last two components into scene axes, and the rotation of 30
  // about DXF z becomes a rotation about scene y.
  EXPECT_EQ(scaling, ZnxVector3(2, 4, 3));
  EXPECT_EQ(rotation, ZnxVector3(0, 30, 0));
  // An independent model of the node's transform, translation + Ry(30) * scaling * point in
  // scene axes, takes the base point to the insertion point, (10, 0, -20) in scene axes.
  const double a = 30.0 * M_PI / 180.0;
  // The base point (1,0,0) scaled by (2,4,3) becomes (2,0,0). It is then rotated and translated,
  // and must reach the insertion point (10,20,0) in scene axes, (10,0,-20).
  const ZnxVector3 base(1 * scaling[0], 0 * scaling[1], 0 * scaling[2]);
  const double x = translation[0] + base[0] * std::cos(a) + base[2] * std::sin(a);
  const double y = translation[1] + base[1];
  const double z = translation[2] - base[0] * std::sin(a) + base[2] * std::cos(a);
  EXPECT_NEAR(x, 10, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  EXPECT_NEAR(z, -20, 1e-12);
}

TEST_F(DxfReaderTest, NestedInsertsAndTwoInsertsOfOneBlock) {
  // WHEEL is inserted twice in each of the two CAR inserts. The name counter runs across the whole
  // import, so the nodes become WHEEL through WHEEL3.
  const std::string text = Text()
                               .Section("BLOCKS")
                               .Block("WHEEL").Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).EndBlock()
                               .Block("CAR").Face("0", 2, {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}})
                               .Insert("WHEEL", {0, 0, 0}).Insert("WHEEL", {3, 0, 0}).EndBlock()
                               .EndSection()
                               .Section("ENTITIES").Insert("CAR", {0, 0, 0}).Insert("CAR", {0, 10, 0}).EndSection()
                               .Eof().Text();
  ASSERT_TRUE(Import(text)) << mStatus;
  EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"CAR", "CAR1"}));
  EXPECT_EQ(ChildNames(Node("CAR")), (std::vector<std::string>{"WHEEL", "WHEEL1"}));
  EXPECT_EQ(ChildNames(Node("CAR1")), (std::vector<std::string>{"WHEEL2", "WHEEL3"}));
  // Each insert of CAR gets its own mesh object rather than sharing one.
  EXPECT_NE(Mesh("CAR"), Mesh("CAR1"));
  EXPECT_EQ(Mesh("WHEEL3")->GetPolygonCount(), 1);
  // WHEEL has the origin as its base point, so the insertion (3,0,0), with y and z both 0, stays
  // (3,0,0) in scene axes.
  EXPECT_EQ(Node("WHEEL1")->LclTranslation.Get<ZnxVector3>(), ZnxVector3(3, 0, 0));
}

TEST_F(DxfReaderTest, ByBlockOneNodeForTheSection) {
  const std::string blocks = Text().Section("BLOCKS").Block("B").Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                                 .EndBlock().EndSection().Text();
  // Layers a and b get the same two triangles in colours 1 and 2, followed by one insert of block
  // B.
  const Text entities = Text(TwoTriangles("a")).Raw(TwoTriangles("b", 2).Text()).Insert("B", {1, 1, 1});
  ASSERT_TRUE(Import(Text().Raw(blocks).Raw(Drawing(entities)).Text(), {.derivation = 2})) << mStatus;
  // With derivation 2 every insert keeps its own node, and all other entities go into one node
  // named after the section, listed after the inserts.
  EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"B", "ENTITIES"}));
  ZnxMesh* mesh = Mesh("ENTITIES");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetPolygonCount(), 4);
  // The 8 corners of the four triangles lie on the same 4 points on both layers, so welding across
  // layers leaves 4.
  EXPECT_EQ(mesh->GetControlPointsCount(), 4) << "all layers welded together";
  // Only inserts: only their nodes.
  Reset();
  // Without any plain entities, no ENTITIES node is created.
  ASSERT_TRUE(Import(Text().Raw(blocks).Raw(Drawing(Text().Insert("B", {0, 0, 0}))).Text(), {.derivation = 2}));
  EXPECT_EQ(ChildNames(Reference()), std::vector<std::string>{"B"});
}

TEST_F(DxfReaderTest, ByLayerInsertNodesComeFirstAndLayersSorted) {
  const std::string blocks = Text().Section("BLOCKS").Block("zeta").Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                                 .EndBlock().EndSection().Text();
  // The layers appear as Beta, alpha, the insert of zeta, then BETA, which differs from Beta only
  // by case.
  const Text entities = Text(TwoTriangles("Beta")).Raw(TwoTriangles("alpha").Text()).Insert("zeta", {0, 0, 0})
                            .Raw(TwoTriangles("BETA").Text());
  ASSERT_TRUE(Import(Text().Raw(blocks).Raw(Drawing(entities)).Text()));
  // The insert node comes first, and the layers follow sorted without regard to case. BETA merges
  // into Beta, the spelling met first, which gives that layer 4 polygons.
  EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"zeta", "alpha", "Beta"}));
  EXPECT_EQ(Mesh("Beta")->GetPolygonCount(), 4) << "layer names ignore case";
}

}  // namespace
