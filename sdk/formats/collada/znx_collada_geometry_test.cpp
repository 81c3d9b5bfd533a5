// Geometries: primitives of every kind, inputs and their offsets, lines, material indices,
// units, and the damaged data that the reader refuses.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"

namespace {

using namespace collada_test;

// Walks the flat vertex array polygon by polygon, taking each polygon's size from the mesh. Sizes
// 3 and 3 over 0 1 2 0 2 3 give {{0,1,2},{0,2,3}}, and a polygon of size 0 gives an empty inner
// list.
std::vector<std::vector<int32_t>> Polygons(ZnxMesh* mesh) {
  std::vector<std::vector<int32_t>> polygons;
  const int32_t* vertices = mesh->GetPolygonVertices();
  int32_t at = 0;
  for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
    std::vector<int32_t> polygon;
    for (int32_t c = 0; c < mesh->GetPolygonSize(p); ++c) polygon.push_back(vertices[at++]);
    polygons.push_back(polygon);
  }
  return polygons;
}

// A null element or an element without an index array gives an empty list, so the comparison fails
// instead of dereferencing null.
std::vector<int32_t> Indices(ZnxLayerElement* element) {
  std::vector<int32_t> indices;
  ZnxLayerElementArrayTemplate<int32_t>* array = element ? element->GetIndexArray() : nullptr;
  for (int32_t i = 0; array && i < array->GetCount(); ++i) indices.push_back(array->GetAt(i));
  return indices;
}

// Returns the node's first attribute that casts to a line, or null when the node is null or holds
// none.
ZnxLine* LineOf(ZnxNode* node) {
  for (int32_t a = 0; node && a < node->GetNodeAttributeCount(); ++a) {
    if (auto* line = ZnxObjectCast<ZnxLine>(node->GetNodeAttributeByIndex(a))) return line;
  }
  return nullptr;
}

std::vector<int32_t> LinePoints(ZnxLine* line) {
  std::vector<int32_t> points;
  for (int32_t i = 0; i < line->GetIndexArraySize(); ++i) points.push_back(line->GetPointIndexAt(i));
  return points;
}

// End points are positions within the point list, not control point numbers.
std::vector<int32_t> LineEnds(ZnxLine* line) {
  std::vector<int32_t> ends;
  for (int32_t i = 0; i < line->GetEndPointCount(); ++i) ends.push_back(line->GetEndPointAt(i));
  return ends;
}

// The one input at offset 0 makes each value of p one corner's vertex index.
const char* kTriangleVertex = "<input semantic=\"VERTEX\" source=\"#g-vertices\" offset=\"0\"/>";

class ColladaGeometryTest : public ColladaTest {
 protected:
  // Reads a document without a scene, then the geometry "g" with the symbols given: material
  // objects come with material support, so the tests bind symbols directly.
  ZnxMesh* ReadWithSymbols(const std::string& geometry, const std::vector<ZnxString>& symbols) {
    const std::string path = Write("symbols.dae", "<COLLADA version=\"1.4.1\">" + Geometries(geometry) + "</COLLADA>");
    // The reader writes into mStatus. mStatus is declared before mReader, so it is destroyed after
    // the reader.
    mReader = std::make_unique<ZnxColladaReader>(mManager, 0, &mStatus);
    // A document that fails to open gives null, which the callers' ASSERT_NE turns into a failure.
    if (!mReader->FileOpen(path.c_str())) return nullptr;
    mReader->ReadDocument(mScene, mReader->GetRootElement());
    // The cast yields null when "g" does not read as a mesh.
    return ZnxObjectCast<ZnxMesh>(mReader->ReadGeometry("g", symbols));
  }
  void TearDown() override {
    // The reader's objects belong to the manager.
    mReader.reset();
    ColladaTest::TearDown();
  }
  ZnxStatus mStatus;
  std::unique_ptr<ZnxColladaReader> mReader;
};

// Each of the three nodes instances a geometry built from a different primitive kind. All three
// must give the same two triangles over the same four control points. The control point's fourth
// component reads as 1.
TEST_F(ColladaGeometryTest, EveryPrimitiveKindGivesTheSamePolygons) {
  ASSERT_TRUE(ImportFixture("primitive_kinds.dae"));
  for (const char* name : {"tri-node", "list-node", "poly-node"}) {
    ZnxNode* node = Node(name);
    ASSERT_NE(node, nullptr) << name;
    ZnxMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_EQ(Polygons(mesh), (std::vector<std::vector<int32_t>>{{0, 1, 2}, {0, 2, 3}})) << name;
    EXPECT_EQ(mesh->GetControlPointsCount(), 4) << name;
    EXPECT_EQ(mesh->GetControlPointAt(2), ZnxVector4(1.0, 1.0, 0.0, 1.0)) << name;
  }
}

// The polylist's four-corner polygon stays one polygon of size 4 rather than being split into
// triangles, and it comes before the following triangle.
TEST_F(ColladaGeometryTest, PolylistKeepsQuadrangles) {
  ASSERT_TRUE(ImportFixture("polylist_quad_triangle.dae"));
  ZnxMesh* mesh = Node("house-node")->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(Polygons(mesh), (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}, {3, 2, 4}}));
}

// The shared and swapped meshes differ only in how their inputs take offsets within a tuple, so
// they must give identical polygons. Their normal indices show where the offsets point.
TEST_F(ColladaGeometryTest, InputOffsetsSharedSwappedAndSets) {
  ASSERT_TRUE(ImportFixture("input_offsets.dae"));
  ZnxMesh* shared = Node("shared-node")->GetMesh();
  ZnxMesh* swapped = Node("swapped-node")->GetMesh();
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(swapped, nullptr);
  EXPECT_EQ(Polygons(shared), Polygons(swapped));
  ZnxLayerElementNormal* normals = shared->GetLayer(0)->GetNormals();
  ASSERT_NE(normals, nullptr);
  EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  EXPECT_EQ(normals->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  // Stride 1: each value is both the vertex and the normal index.
  EXPECT_EQ(Indices(normals), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(normals->GetDirectArray().GetAt(1), ZnxVector4(0.0, 0.6, 0.8, 1.0));
  // With the offsets swapped, each triangle's three corners take one normal index, 0 for the first
  // triangle and 1 for the second.
  EXPECT_EQ(Indices(swapped->GetLayer(0)->GetNormals()), (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));

  // The texture coordinate set lands on the second layer and leaves the first layer without UVs,
  // so two layers exist.
  ZnxMesh* uvset = Node("uvset-node")->GetMesh();
  ASSERT_NE(uvset, nullptr);
  ASSERT_EQ(uvset->GetLayerCount(), 2);
  EXPECT_EQ(uvset->GetLayer(0)->GetUVs(), nullptr);
  ZnxLayerElementUV* uvs = uvset->GetLayer(1)->GetUVs();
  ASSERT_NE(uvs, nullptr);
  EXPECT_EQ(uvs->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  EXPECT_EQ(Indices(uvs), (std::vector<int32_t>{0, 1, 2}));
  // Three numbers a group, two taken.
  EXPECT_EQ(uvs->GetDirectArray().GetAt(1), ZnxVector2(1.0, 0.0));
  // The third group's first two numbers give (0, 1); its third number is not taken.
  EXPECT_EQ(uvs->GetDirectArray().GetAt(2), ZnxVector2(0.0, 1.0));
}

// Line ends are positions in the point list. For segments, points 0 1 2 then 5 6 end at positions
// 2 and 4, so segments sharing a point are joined. For strips, each p ends its own line.
TEST_F(ColladaGeometryTest, LinesJoinSegmentsAndStripsEndPerP) {
  ASSERT_TRUE(ImportFixture("lines.dae"));
  ZnxLine* segments = LineOf(Node("segments-node"));
  ASSERT_NE(segments, nullptr);
  EXPECT_EQ(LinePoints(segments), (std::vector<int32_t>{0, 1, 2, 5, 6}));
  EXPECT_EQ(LineEnds(segments), (std::vector<int32_t>{2, 4}));
  ZnxLine* strips = LineOf(Node("strips-node"));
  ASSERT_NE(strips, nullptr);
  EXPECT_EQ(LinePoints(strips), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(LineEnds(strips), (std::vector<int32_t>{2, 4}));
  // A node holding only lines gets a line attribute and no mesh.
  EXPECT_EQ(Node("segments-node")->GetMesh(), nullptr);
}

// The lines come first in the document, yet the mesh is attribute 0 and the line attribute 1.
TEST_F(ColladaGeometryTest, PolygonsAndLinesOfOneGeometryGoToOneNode) {
  const std::string geometry = Geometry(
      "g", "0 0 0 1 0 0 0 1 0", 3,
      std::string("<lines count=\"1\">") + kTriangleVertex + "<p>0 1</p></lines>"
      "<triangles count=\"1\">" + kTriangleVertex + "<p>0 1 2</p></triangles>");
  ASSERT_TRUE(Import(Document(Geometries(geometry), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>")));
  ZnxNode* node = Node("n");
  ASSERT_EQ(node->GetNodeAttributeCount(), 2);
  EXPECT_NE(ZnxObjectCast<ZnxMesh>(node->GetNodeAttributeByIndex(0)), nullptr);
  EXPECT_NE(ZnxObjectCast<ZnxLine>(node->GetNodeAttributeByIndex(1)), nullptr);
}

// The symbols are bound in the order blue, red, so blue gets index 0 and red index 1. Green is not
// bound and gets -1. The three triangles therefore give 1, 0, -1, one index per polygon.
TEST_F(ColladaGeometryTest, MaterialIndicesFollowTheBoundSymbols) {
  const std::string triangles = std::string("<triangles count=\"1\" material=\"red\">") + kTriangleVertex +
                                "<p>0 1 2</p></triangles><triangles count=\"1\" material=\"blue\">" +
                                kTriangleVertex + "<p>1 3 2</p></triangles><triangles count=\"1\" material=\"green\">" +
                                kTriangleVertex + "<p>0 1 3</p></triangles>";
  ZnxMesh* mesh = ReadWithSymbols(Geometry("g", "0 0 0 1 0 0 0 1 0 1 1 0", 4, triangles), {"blue", "red"});
  ASSERT_NE(mesh, nullptr);
  ZnxLayerElement* materials = mesh->GetLayer(0)->GetMaterials();
  ASSERT_NE(materials, nullptr);
  EXPECT_EQ(materials->GetMappingMode(), ZnxLayerElement::eByPolygon);
  EXPECT_EQ(Indices(materials), (std::vector<int32_t>{1, 0, -1}));

  // The fixture is reset inside the test, so the second read starts with a fresh manager and
  // reader.
  TearDown();
  SetUp();
  const std::string single = std::string("<triangles count=\"1\" material=\"red\">") + kTriangleVertex +
                             "<p>0 1 2</p></triangles>";
  mesh = ReadWithSymbols(Geometry("g", "0 0 0 1 0 0 0 1 0", 3, single), {"blue", "red"});
  ASSERT_NE(mesh, nullptr);
  materials = mesh->GetLayer(0)->GetMaterials();
  ASSERT_NE(materials, nullptr);
  // With a single primitive, one index covers the whole mesh: red gives 1 under the eAllSame
  // mapping.
  EXPECT_EQ(materials->GetMappingMode(), ZnxLayerElement::eAllSame);
  EXPECT_EQ(Indices(materials), (std::vector<int32_t>{1}));
}

// The geometry's own unit is one metre while the document's unit is 0.01 metre. Its points are
// therefore multiplied by 100, so (1, 2, 3) becomes (100, 200, 300). The unknown extra child only
// adds a warning.
TEST_F(ColladaGeometryTest, GeometryUnitScalesItsPoints) {
  const std::string geometry =
      "<geometry id=\"g\"><asset><unit meter=\"1\"/></asset><mesh>" +
      FloatSource("g-positions", "1 2 3 0 0 0 0 1 0", 3, 3) +
      "<vertices id=\"g-vertices\"><input semantic=\"POSITION\" source=\"#g-positions\"/></vertices>"
      "<triangles count=\"1\">" + kTriangleVertex + "<p>0 1 2</p></triangles></mesh><extra/></geometry>";
  ASSERT_TRUE(Import(Document(Geometries(geometry), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>",
                              "<unit meter=\"0.01\"/>")));
  ZnxMesh* mesh = Node("n")->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetControlPointAt(0), ZnxVector4(100.0, 200.0, 300.0, 1.0));
  EXPECT_TRUE(HasDetail("Warning: Unrecognized <geometry> element: extra"));
}

// The fourth number of each position, 9, is dropped and the control point keeps 1 as its fourth
// component. The source's alpha of 0.5 is not taken either, and the colour reads 1.0 there.
// Colours given through vertices map by vertex.
TEST_F(ColladaGeometryTest, VerticesSourcesAreReadByTheirStride) {
  // Positions of four numbers (x y z w), and colours of four (r g b a) per control point.
  const std::string geometry =
      "<geometry id=\"g\"><mesh>" + FloatSource("g-positions", "1 2 3 9 4 5 6 9 7 8 9 9", 3, 4) +
      FloatSource("g-colours", "0.1 0.2 0.3 0.5 0.4 0.5 0.6 0.5 0.7 0.8 0.9 0.5", 3, 4) +
      "<vertices id=\"g-vertices\"><input semantic=\"POSITION\" source=\"#g-positions\"/>"
      "<input semantic=\"COLOR\" source=\"#g-colours\"/></vertices>"
      "<triangles count=\"1\">" + kTriangleVertex + "<p>0 1 2</p></triangles></mesh></geometry>";
  ASSERT_TRUE(Import(Document(Geometries(geometry), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>")));
  ZnxMesh* mesh = Node("n")->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetControlPointAt(1), ZnxVector4(4.0, 5.0, 6.0, 1.0));
  ZnxLayerElementVertexColor* colours = mesh->GetLayer(0)->GetVertexColors();
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->GetMappingMode(), ZnxLayerElement::eByVertice);
  EXPECT_EQ(colours->GetDirectArray().GetCount(), 3);
  const ZnxColor colour = colours->GetDirectArray().GetAt(2);
  EXPECT_EQ(colour[0], 0.7);
  EXPECT_EQ(colour[3], 1.0);
}

// Damage in vertices makes the whole import return false, and its status text must match the row.
// This is unlike damaged primitives, where only the mesh is dropped.
TEST_F(ColladaGeometryTest, DamagedVerticesFailTheRead) {
  struct Row {
    const char* name;
    std::string vertices;
    const char* status;
  };
  // Ten numbers where the accessor allows nine.
  const std::string normals =
      "<source id=\"g-normals\"><float_array id=\"g-normals-array\" count=\"10\">0 0 1 0 0 1 0 0 1 0"
      "</float_array><technique_common><accessor source=\"#g-normals-array\" count=\"3\" stride=\"3\"/>"
      "</technique_common></source>";
  // Each row puts a different normal input into vertices: one source whose array holds more values
  // than its accessor covers, and one URL that matches no element.
  const Row rows[] = {
      {"more values than the accessor allows", "<input semantic=\"NORMAL\" source=\"#g-normals\"/>",
       "Corrupted data structure"},
      {"source not in the document", "<input semantic=\"NORMAL\" source=\"#nowhere\"/>", "Invalid parameter"},
  };
  // The fixture is reset for each row, so a failure left by one row cannot carry into the next.
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    const std::string geometry =
        "<geometry id=\"g\"><mesh>" + FloatSource("g-positions", "0 0 0 1 0 0 0 1 0", 3, 3) + normals +
        "<vertices id=\"g-vertices\"><input semantic=\"POSITION\" source=\"#g-positions\"/>" + row.vertices +
        "</vertices><triangles count=\"1\">" + kTriangleVertex + "<p>0 1 2</p></triangles></mesh></geometry>";
    EXPECT_FALSE(Import(Document(Geometries(geometry), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>")))
        << row.name;
    EXPECT_EQ(mStatusText, row.status) << row.name;
  }
}

// Texture coordinates in groups of three are read two at a time. The third group (0.5, 0.6, 9)
// gives (0.5, 0.6), and coordinates from vertices map by vertex.
TEST_F(ColladaGeometryTest, VertexTexCoordsOfThreeNumbersAreReadByTheirStride) {
  const std::string geometry =
      "<geometry id=\"g\"><mesh>" + FloatSource("g-positions", "0 0 0 1 0 0 0 1 0", 3, 3) +
      FloatSource("g-uvs", "0.1 0.2 9 0.3 0.4 9 0.5 0.6 9", 3, 3) +
      "<vertices id=\"g-vertices\"><input semantic=\"POSITION\" source=\"#g-positions\"/>"
      "<input semantic=\"TEXCOORD\" source=\"#g-uvs\"/></vertices><triangles count=\"1\">" +
      kTriangleVertex + "<p>0 1 2</p></triangles></mesh></geometry>";
  ASSERT_TRUE(Import(Document(Geometries(geometry), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>")));
  ZnxLayerElementUV* uvs = Node("n")->GetMesh()->GetLayer(0)->GetUVs();
  ASSERT_NE(uvs, nullptr);
  EXPECT_EQ(uvs->GetMappingMode(), ZnxLayerElement::eByVertice);
  EXPECT_EQ(uvs->GetDirectArray().GetAt(2), ZnxVector2(0.5, 0.6));
}

// Each row breaks one primitive. The import still succeeds and the node is kept, but the node has
// no mesh and the expected message is logged.
TEST_F(ColladaGeometryTest, DamagedPrimitivesDropTheirMesh) {
  // The normal source holds a single value, so any normal index other than 0 lies outside it.
  const std::string normals = FloatSource("g-normals", "0 0 1", 1, 3);
  struct Row {
    const char* name;
    std::string primitive;
    std::string message;
  };
  // For the normal row, the p values pair as (vertex, normal): 0 0, 1 1, 2 0. The second corner's
  // normal index 1 falls outside the single value. The last row gives an offset far beyond any
  // tuple.
  const Row rows[] = {
      {"vertex index past the points",
       std::string("<triangles count=\"1\">") + kTriangleVertex + "<p>0 1 3</p></triangles>",
       "ERROR: The index 3 in <triangles> of mesh \"g\" is outside the 3 values it refers to: the mesh is not imported."},
      {"negative vertex index",
       std::string("<polylist count=\"1\">") + kTriangleVertex + "<vcount>3</vcount><p>0 -1 2</p></polylist>",
       "ERROR: The index -1 in <polylist> of mesh \"g\" is outside the 3 values it refers to: the mesh is not imported."},
      {"normal index past its source",
       std::string("<triangles count=\"1\">") + kTriangleVertex +
           "<input semantic=\"NORMAL\" source=\"#g-normals\" offset=\"1\"/><p>0 0 1 1 2 0</p></triangles>",
       "ERROR: The index 1 in <triangles> of mesh \"g\" is outside the 1 values it refers to: the mesh is not imported."},
      {"input source missing",
       std::string("<triangles count=\"1\">") + kTriangleVertex +
           "<input semantic=\"NORMAL\" source=\"#lost\" offset=\"1\"/><p>0 0 1 0 2 0</p></triangles>",
       "ERROR: source \"lost\" not found as <source> for <input>"},
      {"no VERTEX input",
       "<triangles count=\"1\"><input semantic=\"NORMAL\" source=\"#g-normals\" offset=\"0\"/><p>0 0 0</p></triangles>",
       "ERROR: No vertices defined in mesh g"},
      {"offset beyond any tuple",
       std::string("<triangles count=\"1\">") + kTriangleVertex +
           "<input semantic=\"NORMAL\" source=\"#g-normals\" offset=\"2000000000\"/><p>0 1 2</p></triangles>",
       "ERROR: The offset 2000000000 of an input of mesh \"g\" is out of range: the mesh is not imported."},
  };
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    const std::string geometry = Geometry("g", "0 0 0 1 0 0 0 1 0", 3, row.primitive, normals);
    EXPECT_TRUE(Import(Document(Geometries(geometry), "<node id=\"n\"><instance_geometry url=\"#g\"/></node>")))
        << row.name;
    ASSERT_NE(Node("n"), nullptr) << row.name;
    EXPECT_EQ(Node("n")->GetMesh(), nullptr) << row.name;
    EXPECT_TRUE(HasDetail(row.message)) << row.name;
  }
}

TEST_F(ColladaGeometryTest, PrimitivesWithTheirOwnSourcesKeepTheirNormals) {
  // Two primitives fill the same normal element from two sources: the second's values follow
  // the first's, and a primitive without normals gets index 0 for its corners.
  const std::string sources = FloatSource("g-up", "0 0 1", 1, 3) + FloatSource("g-down", "0 0 -1", 1, 3);
  const std::string primitives =
      std::string("<triangles count=\"1\">") + kTriangleVertex +
      "<input semantic=\"NORMAL\" source=\"#g-up\" offset=\"1\"/><p>0 0 1 0 2 0</p></triangles>"
      "<triangles count=\"1\">" + kTriangleVertex +
      "<input semantic=\"NORMAL\" source=\"#g-down\" offset=\"1\"/><p>0 0 2 0 1 0</p></triangles>"
      "<triangles count=\"1\">" + kTriangleVertex + "<p>0 1 2</p></triangles>";
  ASSERT_TRUE(Import(Document(Geometries(Geometry("g", "0 0 0 1 0 0 0 1 0", 3, primitives, sources)),
                              "<node id=\"n\"><instance_geometry url=\"#g\"/></node>")));
  ZnxMesh* mesh = Node("n")->GetMesh();
  ASSERT_NE(mesh, nullptr);
  ZnxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
  ASSERT_NE(normals, nullptr);
  // Up comes from the first triangle and down from the second, giving two values in that order.
  EXPECT_EQ(normals->GetDirectArray().GetCount(), 2);
  EXPECT_EQ(normals->GetDirectArray().GetAt(1), ZnxVector4(0.0, 0.0, -1.0, 1.0));
  // The first triangle's corners index 0 (up) and the second's index 1 (down). The third triangle
  // has no normals and gets index 0.
  EXPECT_EQ(Indices(normals), (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 0, 0, 0}));
}

// The vcounts ask for 3 + 4 + 2 values but p holds five. The first polygon takes 0 1 2, the second
// takes the remaining 0 1, and the third is empty.
TEST_F(ColladaGeometryTest, PolylistCountsBeyondTheValuesMakeEmptyPolygons) {
  const std::string primitive = std::string("<polylist count=\"3\">") + kTriangleVertex +
                                "<vcount>3 4 2</vcount><p>0 1 2 0 1</p></polylist>";
  ASSERT_TRUE(Import(Document(Geometries(Geometry("g", "0 0 0 1 0 0 0 1 0", 3, primitive)),
                              "<node id=\"n\"><instance_geometry url=\"#g\"/></node>")));
  ZnxMesh* mesh = Node("n")->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(Polygons(mesh), (std::vector<std::vector<int32_t>>{{0, 1, 2}, {0, 1}, {}}));
}

}  // namespace
