// Meshes of version-5 files: polygons, and the layer elements of both layouts.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

// Writes one field with every value as an int, in order. An empty vector gives a field with no
// values.
void WriteInts(ZnxFieldStream& w, const char* name, const std::vector<int32_t>& values) {
  w.BeginField(name);
  for (int32_t v : values) w.WriteInt(v);
  w.EndField();
}

// Writes one field with every value as a double, in order, like WriteInts.
void WriteDoubles(ZnxFieldStream& w, const char* name, const std::vector<double>& values) {
  w.BeginField(name);
  for (double v : values) w.WriteDouble(v);
  w.EndField();
}

// A unit square of four points.
void WriteSquare(ZnxFieldStream& w, const std::vector<int32_t>& polygons) {
  // Twelve doubles make four points, (0,0,0), (1,0,0), (1,1,0) and (0,1,0), so the valid point
  // indices are 0 to 3.
  WriteDoubles(w, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
  // The polygon list goes out exactly as given, closing indices included, so cases can feed lists
  // that are open, out of range or extreme.
  WriteInts(w, "PolygonVertexIndex", polygons);
}

// Turns the mesh's polygons back into point indices with a plain -1 after each polygon. The cases
// are written in this form, not in the file's negative closing form.
std::vector<int32_t> Corners(const ZnxMesh* mesh) {
  std::vector<int32_t> out;
  for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
    for (int32_t c = 0; c < mesh->GetPolygonSize(p); ++c) out.push_back(mesh->GetPolygonVertex(p, c));
    out.push_back(-1);
  }
  return out;
}

// Copies an element's index array into a vector. A null element gives an empty vector, so a
// missing element compares equal to {}.
template <typename T>
std::vector<int32_t> Indices(const T* element) {
  std::vector<int32_t> out;
  if (!element) return out;
  auto& indices = element->GetIndexArray();
  for (int32_t i = 0; i < indices.GetCount(); ++i) out.push_back(indices.GetAt(i));
  return out;
}

class LegacyV5GeometryTest : public LegacyV5ReaderFixture {
 protected:
  // An old-layout file (5700) of one mesh model "Shape" with the body given, read whole.
  ZnxMesh* ReadOldMesh(const std::function<void(ZnxFieldStream&)>& body) {
    // Both read helpers write "mesh.znx" in the same folder, so each call replaces the file of the
    // call before.
    const std::string path = mFolder.Sub("mesh.znx");
    EXPECT_TRUE(WriteLegacyV5TestFile(path, {5700, true, nullptr}, [&](ZnxFieldStream& w) {
      // The old layout writes the Model block at top level, with no Definitions, Objects or
      // Connections. The read still places the model under the root, where FindChild looks for it.
      WriteLegacyV5Object(w, "Model", "Model::Shape", nullptr, [&] { body(w); });
    }));
    EXPECT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
    ZnxNode* node = mScene->GetRootNode()->FindChild("Shape");
    // Gives null both for a missing node and for a node without a mesh, so callers check before
    // using the result.
    return node ? node->GetMesh() : nullptr;
  }

  // A new-layout file (5801) of one connected mesh model "Shape".
  ZnxMesh* ReadNewMesh(const std::function<void(ZnxFieldStream&)>& body) {
    const std::string path = mFolder.Sub("mesh.znx");
    // The new layout needs all three blocks: the type declared, the model in Objects, and a link
    // to "Model::Scene" in Connections.
    EXPECT_TRUE(WriteLegacyV5TestFile(path, {5801, true, nullptr}, [&](ZnxFieldStream& w) {
      WriteLegacyV5Object(w, "Definitions", "", nullptr,
                          [&] { WriteLegacyV5Object(w, "ObjectType", "Model", nullptr, nullptr); });
      WriteLegacyV5Object(w, "Objects", "", nullptr,
                          [&] { WriteLegacyV5Object(w, "Model", "Model::Shape", "Mesh", [&] { body(w); }); });
      WriteLegacyV5Object(w, "Connections", "", nullptr, [&] {
        w.BeginField("Connect");
        w.WriteString("OO");
        w.WriteString("Model::Shape");
        w.WriteString("Model::Scene");
        w.EndField();
      });
    }));
    EXPECT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
    ZnxNode* node = mScene->GetRootNode()->FindChild("Shape");
    return node ? node->GetMesh() : nullptr;
  }

  // The geometry reading alone on the first Model block of an old-layout file, with the model's
  // texture list given (the texture fields that fill it are read elsewhere).
  ZnxMesh* ReadOldGeometry(int32_t textures, const std::function<void(ZnxFieldStream&)>& body) {
    // Unlike ReadOldMesh, this runs no whole read. It opens its own stream on the file, enters the
    // first Model block, and lends that stream to a fresh reader for ReadGeometry only.
    const std::string path = mFolder.Sub("geometry.znx");
    EXPECT_TRUE(WriteLegacyV5TestFile(path, {5700, true, nullptr}, [&](ZnxFieldStream& w) {
      WriteLegacyV5Object(w, "Model", "Model::Shape", nullptr, [&] { body(w); });
    }));
    std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
    ZnxFieldStream stream(&mStatus, false);
    EXPECT_TRUE(stream.OpenFile(path.c_str()));
    // The file written here has no Definitions block, and the stream is told so before the first
    // field is opened.
    stream.SetNoDefinitionsFlag(true);
    EXPECT_TRUE(stream.OpenField("Model") && stream.EnterBlock());
    // The texture list is filled before ReadGeometry because the geometry fields index into it.
    // The textures are named T0, T1 and so on.
    for (int32_t i = 0; i < textures; ++i) {
      reader->GetTextureList().Add(ZnxFileTexture::Create(mManager, ("T" + std::to_string(i)).c_str()));
    }
    ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
    // SwapStream returns the reader's own stream, which is swapped back in after the call so the
    // reader is destroyed with the stream it started with.
    ZnxFieldStream* own = reader->SwapStream(&stream);
    // The mesh is returned even when ReadGeometry fails, so its result is kept apart for the tests
    // to check.
    mGeometryRead = reader->ReadGeometry(mesh);
    reader->SwapStream(own);
    stream.Close();
    return mesh;
  }

  ZnxTestFolder mFolder;
  bool mGeometryRead = false;
};

TEST_F(LegacyV5GeometryTest, NegativeIndicesClosePolygons) {
  // The file column uses negative closing indices, and the corners column uses the -1 form of
  // Corners. In the first case, -3 closes the triangle 0, 1, 2 and -1 closes 2, 3, 0. In the
  // second, -4 closes the quad 0 to 3, and 1, 2 is left as an open last polygon. In the fourth,
  // point 9 drops the first triangle, leaving 1, 2, 3.
  const struct {
    std::vector<int32_t> mFile;
    std::vector<int32_t> mCorners;
  } cases[] = {
      {{0, 1, -3, 2, 3, -1}, {0, 1, 2, -1, 2, 3, 0, -1}},
      // A list that ends without a closing index keeps its last polygon open.
      {{0, 1, 2, -4, 1, 2}, {0, 1, 2, 3, -1, 1, 2, -1}},
      // Indices past the points (the most negative int closes at 2147483646) take their polygon
      // out of the mesh.
      {{0, 1, -3, 0, 1, INT_MIN}, {0, 1, 2, -1}},
      {{0, 9, -3, 1, 2, -4}, {1, 2, 3, -1}},
  };
  for (const auto& c : cases) {
    ZnxMesh* mesh = ReadOldMesh([&](ZnxFieldStream& w) { WriteSquare(w, c.mFile); });
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(Corners(mesh), c.mCorners);
    // Dropping polygons never drops points: all four control points stay.
    EXPECT_EQ(mesh->GetControlPointsCount(), 4);
  }
}

TEST_F(LegacyV5GeometryTest, OldNormalsFollowTheirCountAndStayWithTheirPolygons) {
  // Six corners, six normals: by polygon vertex; the polygon naming point 7 goes with its three.
  ZnxMesh* mesh = ReadOldMesh([](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3, 0, 7, -4});
    WriteDoubles(w, "Normals", {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6});
  });
  ASSERT_NE(mesh, nullptr);
  ZnxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
  ASSERT_NE(normals, nullptr);
  EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  EXPECT_EQ(normals->GetReferenceMode(), ZnxLayerElement::eDirect);
  // Removing the polygon that names point 7 takes normals 4 to 6 with it. Three are left, and the
  // third, (0, 0, 3), keeps its place.
  ASSERT_EQ(normals->GetDirectArray().GetCount(), 3);
  EXPECT_EQ(normals->GetDirectArray().GetAt(2)[2], 3.0);

  // A triangle has three corners but the square has four points. Thirteen values hold four whole
  // normals, matching the point count, so the mapping is by vertex.
  mesh = ReadOldMesh([](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3});
    WriteDoubles(w, "Normals", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 9});
  });
  normals = mesh->GetLayer(0)->GetNormals();
  EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByVertice);
  EXPECT_EQ(normals->GetDirectArray().GetCount(), 4) << "the stray value is cut off";
}

// Two polygons with two group values give a by-polygon element. One value for two polygons gives
// no element at all, and GetPolygonGroup then answers 0.
TEST_F(LegacyV5GeometryTest, OldPolygonGroupsNeedOneValuePerPolygon) {
  ZnxMesh* mesh = ReadOldMesh([](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3, 2, 3, -1});
    WriteInts(w, "PolygonGroup", {4, 5});
  });
  ZnxLayerElementPolygonGroup* groups = mesh->GetLayer(0)->GetPolygonGroups();
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(groups->GetMappingMode(), ZnxLayerElement::eByPolygon);
  EXPECT_EQ(groups->GetReferenceMode(), ZnxLayerElement::eIndex);
  EXPECT_EQ(Indices(groups), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(mesh->GetPolygonGroup(1), 5);

  mesh = ReadOldMesh([](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3, 2, 3, -1});
    WriteInts(w, "PolygonGroup", {4});
  });
  EXPECT_EQ(mesh->GetLayer(0)->GetPolygonGroups(), nullptr);
  EXPECT_EQ(mesh->GetPolygonGroup(1), 0);
}

TEST_F(LegacyV5GeometryTest, OldVertexColoursMustFitTheirMapping) {
  // Each case fixes the mapping word, the colour indices, the colour count and the expected
  // reference mode and indices. With one triangle over four points, four colours fit by-vertex
  // direct mapping and three do not.
  const struct {
    const char* mMapping;
    std::vector<int32_t> mIndices;
    int32_t mColours;
    int32_t mReference;
    std::vector<int32_t> mExpected;
  } cases[] = {
      // Three corners indexed into two colours; an index past them points at the first.
      {"ByPolygonVertex", {1, 0, 5}, 2, ZnxLayerElement::eIndexToDirect, {1, 0, 0}},
      {"ByVertice", {}, 4, ZnxLayerElement::eDirect, {}},
      // Counts that do not fit, or a mapping outside the table: an empty element.
      {"ByVertice", {}, 3, ZnxLayerElement::eIndexToDirect, {}},
      {"ByPolygon", {0, 0, 0}, 1, ZnxLayerElement::eIndexToDirect, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mMapping);
    ZnxMesh* mesh = ReadOldMesh([&](ZnxFieldStream& w) {
      WriteSquare(w, {0, 1, -3});
      WriteLegacyV5Object(w, "VertexColorInfo", "", nullptr, [&] {
        w.WriteStringField("MappingInformationType", c.mMapping);
        std::vector<double> colours;
        // Each colour is four doubles, and every colour gets the same values, so only the count
        // matters to the cases.
        for (int32_t i = 0; i < c.mColours; ++i) colours.insert(colours.end(), {0.5, 0.25, 1.0, 1.0});
        WriteDoubles(w, "Colors", colours);
        // An empty index list writes no "ColorIndex" field at all, rather than an empty one.
        if (!c.mIndices.empty()) WriteInts(w, "ColorIndex", c.mIndices);
      });
    });
    ZnxLayerElementVertexColor* colours = mesh->GetLayer(0)->GetVertexColors();
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->GetReferenceMode(), c.mReference);
    EXPECT_EQ(Indices(colours), c.mExpected);
    // The colours survive with direct reference, or when indices remain to use them. An element
    // emptied of its indices loses its colours too.
    const bool kept = c.mReference == ZnxLayerElement::eDirect || !c.mExpected.empty();
    EXPECT_EQ(colours->GetDirectArray().GetCount(), kept ? c.mColours : 0);
  }
}

// "AllSame" gives an all-same element in index form with the single index 0. "ByPolygon" indices
// with no material in the file leave no element.
TEST_F(LegacyV5GeometryTest, OldMaterialAssignmentAllSameGivesOneIndex) {
  ZnxMesh* mesh = ReadOldMesh([](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3, 2, 3, -1});
    w.WriteStringField("MaterialAssignation", "AllSame");
  });
  ZnxLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
  ASSERT_NE(materials, nullptr);
  EXPECT_EQ(materials->GetMappingMode(), ZnxLayerElement::eAllSame);
  EXPECT_EQ(materials->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  EXPECT_EQ(Indices(materials), (std::vector<int32_t>{0}));

  mesh = ReadOldMesh([](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3, 2, 3, -1});
    w.WriteStringField("MaterialAssignation", "ByPolygon");
    WriteInts(w, "Materials", {1, 0});
  });
  // Indices into a material list the file gave no material for are dropped with their element.
  EXPECT_EQ(mesh->GetLayer(0)->GetMaterials(), nullptr);
}

// Each mapping word gives a set mode and reference. Only by-polygon-vertex keeps indices. There,
// index 7 is past the four UVs and becomes 0, turning {0,1,2,2,3,7} into {0,1,2,2,3,0}.
TEST_F(LegacyV5GeometryTest, OldUVsComeWithTextures) {
  const struct {
    const char* mMapping;
    int32_t mMode;
    int32_t mReference;
  } cases[] = {
      {"ByPolygon", ZnxLayerElement::eByPolygonVertex, ZnxLayerElement::eIndexToDirect},
      {"ByVertice", ZnxLayerElement::eByVertice, ZnxLayerElement::eDirect},
      {"NoMappingInformation", ZnxLayerElement::eAllSame, ZnxLayerElement::eDirect},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mMapping);
    // Two textures go into the model's list; with none, the UV fields are skipped, as the last
    // read below shows.
    ZnxMesh* mesh = ReadOldGeometry(2, [&](ZnxFieldStream& w) {
      WriteSquare(w, {0, 1, -3, 2, 3, -1});
      WriteLegacyV5Object(w, "GeometryUVInfo", "", nullptr, [&] {
        w.WriteStringField("MappingInformationType", c.mMapping);
        WriteDoubles(w, "TextureUV", {0, 0, 1, 0, 1, 1, 0, 1});
        WriteInts(w, "TextureVertexIndex", {0, 1, 2, 2, 3, 7});
      });
    });
    ASSERT_TRUE(mGeometryRead);
    ZnxLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs(14);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), c.mMode);
    EXPECT_EQ(uvs->GetReferenceMode(), c.mReference);
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 4);
    const std::vector<int32_t> indices =
        c.mMode == ZnxLayerElement::eByPolygonVertex ? std::vector<int32_t>{0, 1, 2, 2, 3, 0} : std::vector<int32_t>{};
    EXPECT_EQ(Indices(uvs), indices);
    // With two textures and no "TextureMode", one texture serves the whole mesh.
    ZnxLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures(14);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(textures->GetMappingMode(), ZnxLayerElement::eAllSame);
  }
  // Without textures the UV fields are not read.
  ZnxMesh* mesh = ReadOldGeometry(0, [](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3});
    WriteDoubles(w, "TextureUV", {0, 0, 1, 0, 1, 1, 0, 1});
  });
  EXPECT_EQ(mesh->GetLayer(0)->GetUVs(14), nullptr);
}

// The block claims three UV pairs and holds two, so the direct array gets two. The ids 5 and -2
// fall outside [0, 2) and become 0, giving {0,1,0,0}. The GeometryLayer fills the mesh's second
// layer, so at least two layers must exist.
TEST_F(LegacyV5GeometryTest, AGeometryLayerWithUVIdsPastItsUVsStoresZeroAndFails) {
  ZnxMesh* mesh = ReadOldGeometry(1, [](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3, 2, 3, -1});
    WriteLegacyV5Object(w, "GeometryLayer", "", nullptr, [&] {
      WriteLegacyV5Object(w, "LayerTextureInfo", "", nullptr, [&] {
        w.WriteIntField("TextureMode", 2);
        w.WriteIntField("TextureId", 0);
        w.WriteIntField("UVMode", 4);
        // Three pairs claimed, two given: no more are made than the field holds.
        w.WriteIntField("UVCount", 3);
        WriteDoubles(w, "UV", {0, 0, 1, 1});
        WriteInts(w, "UVId", {0, 1, 5, -2});
      });
    });
  });
  ASSERT_GE(mesh->GetLayerCount(), 2);
  ZnxLayer* layer = mesh->GetLayer(1);
  ZnxLayerElementUV* uvs = layer->GetUVs(14);
  ASSERT_NE(uvs, nullptr);
  EXPECT_EQ(uvs->GetMappingMode(), ZnxLayerElement::eByVertice);
  EXPECT_EQ(uvs->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  EXPECT_EQ(uvs->GetDirectArray().GetCount(), 2);
  EXPECT_EQ(Indices(uvs), (std::vector<int32_t>{0, 1, 0, 0}));
  ZnxLayerElementTexture* textures = layer->GetTextures(14);
  ASSERT_NE(textures, nullptr);
  EXPECT_EQ(textures->GetMappingMode(), ZnxLayerElement::eAllSame);
  // The file's TextureMode of 2 comes out as the element's blend mode.
  EXPECT_EQ(textures->GetBlendMode(), 2);
  EXPECT_EQ(textures->GetDirectArray().GetCount(), 1);
}

// The model lists three textures. The top-level TextureId 2000000000 asks for far more, but the
// layer's direct array stops at the model's three.
TEST_F(LegacyV5GeometryTest, TheTextureIndexRepairStaysWithinTheModelsTextures) {
  // Version 123 files listed too few textures in their layers; indices name the model's list.
  ZnxMesh* mesh = ReadOldGeometry(3, [](ZnxFieldStream& w) {
    w.WriteIntField("GeometryVersion", 123);
    WriteSquare(w, {0, 1, -3, 2, 3, -1});
    // Both layers carry the same texture info with two ids of 0.
    for (int32_t layer = 0; layer < 2; ++layer) {
      WriteLegacyV5Object(w, "GeometryLayer", "", nullptr, [&] {
        WriteLegacyV5Object(w, "LayerTextureInfo", "", nullptr, [&] {
          w.WriteIntField("TextureMode", 6);
          WriteInts(w, "TextureId", {0, 0});
        });
      });
    }
    WriteInts(w, "TextureId", {2, 2000000000});
  });
  ZnxLayerElementTexture* textures = mesh->GetLayer(0)->GetTextures(14);
  ASSERT_NE(textures, nullptr);
  EXPECT_EQ(textures->GetDirectArray().GetCount(), 3);
}

// Elements and layers are written in the new layout. The layer indices 1, 0 and 900000 give
// exactly two layers, placed by index rather than by the order they were written.
TEST_F(LegacyV5GeometryTest, NewLayerElementsArePlacedByTheirLayers) {
  ZnxMesh* mesh = ReadNewMesh([](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3, 2, 3, -1});
    // Writes one layer element field, with typed index 0 ahead of the block, then its version,
    // name, mapping, reference and data.
    auto element = [&](const char* field, const char* mapping, const char* reference,
                       const std::function<void()>& data) {
      w.BeginField(field);
      w.WriteInt(0);
      w.BeginBlock();
      w.WriteIntField("Version", 101);
      w.WriteStringField("Name", "Set::Main");
      w.WriteStringField("MappingInformationType", mapping);
      w.WriteStringField("ReferenceInformationType", reference);
      data();
      w.EndBlock();
      w.EndField();
    };
    element("LayerElementNormal", "ByVertice", "Direct",
            [&] { WriteDoubles(w, "Normals", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}); });
    element("LayerElementUV", "ByPolygonVertex", "IndexToDirect", [&] {
      WriteDoubles(w, "UV", {0, 0, 1, 0, 1, 1});
      WriteInts(w, "UVIndex", {0, 1, 2, 2, 3, 0});
    });
    element("LayerElementMaterial", "ByPolygon", "IndexToDirect", [&] { WriteInts(w, "Materials", {0, 1}); });
    // A direct texture element names no texture: no layer ever holds it.
    element("LayerElementTexture", "AllSame", "Direct", [&] { w.WriteStringField("BlendMode", "Add"); });
    element("LayerElementTexture", "AllSame", "IndexToDirect", [&] {
      w.WriteStringField("BlendMode", "MaxBlend");
      w.WriteDoubleField("TextureAlpha", 4.0);
      WriteInts(w, "TextureId", {0});
    });
    // Writes one Layer field for the index given, with a LayerElement entry naming the element
    // type and typed index of each member.
    auto layer = [&](int32_t index, std::initializer_list<std::pair<const char*, int32_t>> members) {
      w.BeginField("Layer");
      w.WriteInt(index);
      w.BeginBlock();
      w.WriteIntField("Version", 100);
      for (const auto& member : members) {
        WriteLegacyV5Object(w, "LayerElement", "", nullptr, [&] {
          w.WriteStringField("Type", member.first);
          w.WriteIntField("TypedIndex", member.second);
        });
      }
      w.EndBlock();
      w.EndField();
    };
    // Written second layer first; and a layer index no file of two layers can mean.
    layer(1, {{"LayerElementTexture", 0}, {"LayerElementMaterial", 0}});
    layer(0, {{"LayerElementNormal", 0}, {"LayerElementUV", 0}, {"LayerElementMaterial", 0}});
    layer(900000, {{"LayerElementNormal", 0}});
  });
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetLayerCount(), 2);
  ZnxLayer* zero = mesh->GetLayer(0);
  ASSERT_NE(zero->GetNormals(), nullptr);
  // The file names the element "Set::Main"; the reader keeps only the part after "::".
  EXPECT_STREQ(zero->GetNormals()->GetName(), "Main");
  EXPECT_EQ(zero->GetNormals()->GetDirectArray().GetCount(), 4);
  ZnxLayerElementUV* uvs = zero->GetUVs(14);
  ASSERT_NE(uvs, nullptr);
  // The index past the three UVs points at the first.
  EXPECT_EQ(Indices(uvs), (std::vector<int32_t>{0, 1, 2, 2, 0, 0}));
  ASSERT_NE(zero->GetMaterials(), nullptr);
  // Both layers name material 0, and they get the same element object, not two copies.
  EXPECT_EQ(zero->GetMaterials(), mesh->GetLayer(1)->GetMaterials()) << "one element shared by both layers";
  ZnxLayerElementTexture* textures = mesh->GetLayer(1)->GetTextures(14);
  ASSERT_NE(textures, nullptr);
  // Typed index 0 in layer 1 resolves to the "MaxBlend" element, because the direct texture
  // element before it is never handed out.
  EXPECT_EQ(textures->GetBlendMode(), 31);
  // The file's TextureAlpha of 4.0 comes back as 1.0.
  EXPECT_EQ(textures->GetAlpha(), 1.0);
}

// The layer names a material, a texture and a normal element at typed index 0. The file holds only
// a direct texture element. The reader makes a new all-same material and texture for the layer and
// leaves the normals empty.
TEST_F(LegacyV5GeometryTest, ALayerNamingElementsTheFileLacksGetsAllSameOnes) {
  ZnxMesh* mesh = ReadNewMesh([](ZnxFieldStream& w) {
    WriteSquare(w, {0, 1, -3});
    w.BeginField("LayerElementTexture");
    w.WriteInt(0);
    w.BeginBlock();
    w.WriteStringField("BlendMode", "Add");
    w.WriteStringField("ReferenceInformationType", "Direct");
    w.EndBlock();
    w.EndField();
    w.BeginField("Layer");
    w.WriteInt(0);
    w.BeginBlock();
    for (const char* type : {"LayerElementMaterial", "LayerElementTexture", "LayerElementNormal"}) {
      WriteLegacyV5Object(w, "LayerElement", "", nullptr, [&] {
        w.WriteStringField("Type", type);
        w.WriteIntField("TypedIndex", 0);
      });
    }
    w.EndBlock();
    w.EndField();
  });
  ZnxLayer* layer = mesh->GetLayer(0);
  ASSERT_NE(layer->GetMaterials(), nullptr);
  EXPECT_EQ(layer->GetMaterials()->GetMappingMode(), ZnxLayerElement::eAllSame);
  // The read's fix-ups hand material elements over in index form.
  EXPECT_EQ(layer->GetMaterials()->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  ZnxLayerElementTexture* textures = layer->GetTextures(14);
  ASSERT_NE(textures, nullptr);
  EXPECT_EQ(textures->GetBlendMode(), 0) << "a new element, not the direct one of the file";
  EXPECT_EQ(textures->GetMappingMode(), ZnxLayerElement::eAllSame);
  EXPECT_EQ(layer->GetNormals(), nullptr);
}

TEST_F(LegacyV5GeometryTest, AHandWrittenCubeReadsWhole) {
  // The cube file comes from the test data folder, not from the writer helpers, so it holds fields
  // that the helpers do not write.
  ASSERT_TRUE(ReadFile(std::string(VISTREL_TESTDATA_DIR) + "/v5/cube_old_layout.znx")) << mStatus.GetErrorString();
  ZnxNode* cube = mScene->GetRootNode()->FindChild("Cube");
  ASSERT_NE(cube, nullptr);
  ASSERT_EQ(cube->GetChildCount(), 1);
  EXPECT_STREQ(cube->GetChild(0)->GetName(), "Tip");
  ZnxMesh* mesh = cube->GetMesh();
  ASSERT_NE(mesh, nullptr);
  // Eight points in six quads give 24 corners, and the normals are given one per corner.
  EXPECT_EQ(mesh->GetControlPointsCount(), 8);
  EXPECT_EQ(mesh->GetPolygonCount(), 6);
  EXPECT_EQ(mesh->GetPolygonVertexCount(), 24);
  ZnxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
  ASSERT_NE(normals, nullptr);
  EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  EXPECT_EQ(normals->GetDirectArray().GetCount(), 24);
  EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetMappingMode(), ZnxLayerElement::eAllSame);
  // Old-layout models join the scene with their attributes when they join its hierarchy.
  EXPECT_EQ(mScene->GetNodeCount(), 3);
  EXPECT_EQ(mScene->GetGeometryCount(), 1);
}

// Each table lookup answers 0 for a word in another case, just as for an unknown word.
TEST(LegacyV5Keywords, TablesAreCaseSensitive) {
  EXPECT_EQ(ZnxLegacyV5Reader::TextureBlendMode("MaxBlend"), 31);
  EXPECT_EQ(ZnxLegacyV5Reader::TextureBlendMode("maxblend"), 0);
  EXPECT_EQ(ZnxLegacyV5Reader::TextureBlendMode("Modulate2"), 3);
  EXPECT_EQ(ZnxLegacyV5Reader::MappingMode("ByPolygon"), 3);
  EXPECT_EQ(ZnxLegacyV5Reader::MappingMode("byvertice"), 0);
  EXPECT_EQ(ZnxLegacyV5Reader::ReferenceMode("IndexToDirect"), 2);
  // "Direct" also maps to 0, so a reference word that misses the table reads the same as Direct.
  EXPECT_EQ(ZnxLegacyV5Reader::ReferenceMode("Direct"), 0);
  EXPECT_EQ(ZnxLegacyV5Reader::ConstraintType("Single Chain IK"), 5);
  EXPECT_EQ(ZnxLegacyV5Reader::ConstraintType("aim"), 0);
}

}  // namespace
