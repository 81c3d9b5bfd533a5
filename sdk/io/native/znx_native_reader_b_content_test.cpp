/*
 * Tests that write small 7.x files into a test folder with a field stream, import them into a
 * fresh scene, and check what comes back along with the importer's status text. The checks cover
 * meshes, layer elements, nurbs, patches, curves, lines, materials, textures and thumbnails. The
 * fixture's ReadShape wraps a body in Geo7Scene, which holds one model "Shape" connected to one
 * geometry, while ReadRecords writes bare records. Both replace mScene, and mFiles gives each
 * written file a new name. The helpers write fields in the writer's layout. The last tests compare
 * whole mesh arrays across plain, compressed and text files, and again after a compressed array's
 * checksum is broken.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_layer_element_user_data.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Ints written one value after another, as the writer stores orders and dimensions.
void Geo7Values(ZnxFieldStream& w, const char* name, const std::vector<int32_t>& values) {
  w.BeginField(name);
  for (const int32_t value : values) w.WriteInt(value);
  w.EndField();
}

// Writes the values as one bool array. They are copied into a plain buffer first because
// std::vector<bool> cannot hand over contiguous bools. The buffer holds up to 16 values, and every
// caller here passes two.
void Geo7Bools(ZnxFieldStream& w, const char* name, const std::vector<bool>& values) {
  bool data[16] = {};
  for (size_t i = 0; i < values.size(); ++i) data[i] = values[i];
  w.BeginField(name);
  w.WriteBoolArray(static_cast<int64_t>(values.size()), data);
  w.EndField();
}

// Two bools in one field, as "Closed" stores them; the patch test reads the first as the U flag.
void Geo7Flags(ZnxFieldStream& w, const char* name, bool first, bool second) {
  w.BeginField(name);
  w.WriteBool(first);
  w.WriteBool(second);
  w.EndField();
}

// Two strings in one field, such as the U and V "Form" of a nurbs or a "PatchType" pair.
void Geo7Texts(ZnxFieldStream& w, const char* name, const char* first, const char* second) {
  w.BeginField(name);
  w.WriteString(first);
  w.WriteString(second);
  w.EndField();
}

// A layer element field: number 0, then a block with the head fields and the body's data.
void Geo7Element(ZnxFieldStream& w, const char* field, int32_t version, const char* mapping,
                 const char* reference, const NativeTestBody& body) {
  w.BeginField(field);
  w.WriteInt(0);
  w.BeginBlock();
  w.WriteIntField("Version", version);
  // The reader keeps only the part after "::", so the normal set is checked by the name "Set".
  w.WriteStringField("Name", "Geometry::Set");
  w.WriteStringField("MappingInformationType", mapping);
  w.WriteStringField("ReferenceInformationType", reference);
  // A null body leaves the block with only its head fields.
  if (body) body(w);
  w.EndBlock();
  w.EndField();
}

// Writes a "Layer" field numbered index. Each entry names an element type and a typed index, which
// picks one element of that type in file order: normal set 0 is the first "LayerElementNormal", 1
// the second.
void Geo7Layer(ZnxFieldStream& w, int32_t index, const std::vector<std::pair<const char*, int32_t>>& entries) {
  w.BeginField("Layer");
  w.WriteInt(index);
  w.BeginBlock();
  w.WriteIntField("Version", 100);
  for (const auto& entry : entries) {
    w.BeginField("LayerElement");
    w.BeginBlock();
    w.WriteStringField("Type", entry.first);
    w.WriteIntField("TypedIndex", entry.second);
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
}

// A scene of one model "Shape" holding one geometry of the sub-type, whose block the body writes.
void Geo7Scene(ZnxFieldStream& w, const char* subType, const NativeTestBody& body) {
  // The geometry is record 5 and the model is record 1, and the connections below use these
  // numbers.
  NativeTestRecords(w, {"Model", "Geometry"}, [&](ZnxFieldStream& s) {
    NativeTestRecord(s, "Geometry", 5, "Body", subType, body);
    NativeTestRecord(s, "Model", 1, "Shape", subType, [](ZnxFieldStream& m) {
      m.WriteIntField("Version", 232);
      m.BeginField("Properties70");
      m.BeginBlock();
      // DefaultAttributeIndex 0 makes the one connected geometry the model's default attribute, so
      // node->GetMesh() and GetNodeAttribute() find it.
      BeginP(m, "DefaultAttributeIndex", "int", "Integer", "");
      m.WriteInt(0);
      m.EndField();
      m.EndBlock();
      m.EndField();
    });
  });
  w.BeginField("Connections");
  w.BeginBlock();
  // Each "OO" link is written child first, then parent: model 1 under the root 0, geometry 5 under
  // the model.
  for (const auto& link : std::vector<std::pair<int64_t, int64_t>>{{1, 0}, {5, 1}}) {
    w.BeginField("C");
    w.WriteString("OO");
    w.WriteInt64(link.first);
    w.WriteInt64(link.second);
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
}

// A Properties70 block holding one double property, in the form materials use to store "Opacity".
void Geo7DoubleProperty(ZnxFieldStream& w, const char* name, double value) {
  w.BeginField("Properties70");
  w.BeginBlock();
  BeginP(w, name, "double", "Number", "");
  w.WriteDouble(value);
  w.EndField();
  w.EndBlock();
  w.EndField();
}

// Polygons as text, each in parentheses with its vertices separated by spaces, for example "(0 1
// 2)(2 3 0)". A mesh with no polygons gives "".
std::string Geo7Polygons(const ZnxMesh* mesh) {
  std::string out;
  for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
    out += "(";
    for (int32_t c = 0; c < mesh->GetPolygonSize(p); ++c) {
      out += (c ? " " : "") + std::to_string(mesh->GetPolygonVertex(p, c));
    }
    out += ")";
  }
  return out;
}

class NativeRead7GeometryTest : public ::testing::Test {
 protected:
  // Defaults and the native reader's settings are filled in before the settings go to the
  // importer. Each Initialize then passes the same object back through GetIOSettings.
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImporter = ZnxImporter::Create(mManager, "importer");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxFillIOSettingsDefaults(mSettings, true);
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
    mImporter->SetIOSettings(mSettings);
  }
  void TearDown() override { mManager->Destroy(); }

  // Writes and imports a one-geometry scene into a fresh scene; the model's node.
  ZnxNode* ReadShape(const char* subType, const NativeTestBody& body) {
    // A failed write or Initialize is only recorded with EXPECT, so the import still runs. The
    // returned node is null when no "Shape" came through, and every caller asserts on that.
    const std::string path = mFolder.Sub("shape" + std::to_string(mFiles++) + ".znx");
    ZnxNativeTestFile form;
    EXPECT_TRUE(WriteNativeTestFile(path, form, [&](ZnxFieldStream& w) { Geo7Scene(w, subType, body); }));
    mScene = ZnxScene::Create(mManager, "scene");
    EXPECT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()));
    // Import's result is ignored, so tests can check partial reads and the status an error leaves.
    mImporter->Import(mScene);
    return mScene->FindNodeByName("Shape");
  }
  // Writes and imports a file of the records the body writes.
  void ReadRecords(const std::vector<const char*>& types, const NativeTestBody& body) {
    const std::string path = mFolder.Sub("records" + std::to_string(mFiles++) + ".znx");
    ZnxNativeTestFile form;
    EXPECT_TRUE(WriteNativeTestFile(path, form, [&](ZnxFieldStream& w) { NativeTestRecords(w, types, body); }));
    mScene = ZnxScene::Create(mManager, "scene");
    EXPECT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()));
    mImporter->Import(mScene);
  }
  // Linear search of the scene's members by exact name. Returns null when none matches and the
  // first match when several do.
  ZnxObject* Member(const char* name) const {
    for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
      if (std::string(mScene->GetMember(i)->GetName()) == name) return mScene->GetMember(i);
    }
    return nullptr;
  }
  // Only the text of the importer's current status, which tests compare whole or search.
  std::string Status() const { return mImporter->GetStatus().GetErrorString(); }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
  // Goes up with every file written, so no test reads a file left by an earlier step.
  int mFiles = 0;
};

}  // namespace

// A negative index ends a polygon and stands for vertex -i - 1, so -3 is vertex 2 and -1 is vertex
// 0. Indices after the last end marker still form a polygon, an empty list gives no polygons, and
// the INT_MIN case pins the result for the most negative marker.
TEST_F(NativeRead7GeometryTest, PolygonVertexIndexEndsPolygonsAtNegativeValues) {
  const struct {
    std::vector<int32_t> mIndices;
    const char* mPolygons;
  } cases[] = {
      {{0, 1, -3, 2, 3, -1}, "(0 1 2)(2 3 0)"},
      {{0, 1, 2}, "(0 1 2)"},  // a trailing polygon is never ended but kept
      {{0, 1, -3, 3}, "(0 1 2)(3)"},
      {{}, ""},
      {{1, INT_MIN}, "(1 2147483646)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mPolygons);
    ZnxNode* node = ReadShape("Mesh", [&](ZnxFieldStream& w) {
      NativeTestDoubles(w, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
      NativeTestInts(w, "PolygonVertexIndex", c.mIndices);
    });
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetMesh(), nullptr);
    EXPECT_EQ(Geo7Polygons(node->GetMesh()), c.mPolygons);
    // Twelve "Vertices" values always give four points, whatever the polygons hold.
    EXPECT_EQ(node->GetMesh()->GetControlPointsCount(), 4);
  }
}

// Points take three values each, so seven values give two points with w 0. "Edges" are stored as
// given, and a negative preview division level reads back as 0.
TEST_F(NativeRead7GeometryTest, MeshPointsEdgesAndSmoothness) {
  ZnxNode* node = ReadShape("Mesh", [](ZnxFieldStream& w) {
    w.WriteIntField("GeometryVersion", 124);
    NativeTestDoubles(w, "Vertices", {1, 2, 3, 4, 5, 6, 7});  // the seventh value is left over
    NativeTestInts(w, "PolygonVertexIndex", {0, 1, -1});
    NativeTestInts(w, "Edges", {0, 1, 2});
    w.WriteIntField("Smoothness", 2);
    w.WriteIntField("PreviewDivisionLevels", -4);
    w.WriteIntField("RenderDivisionLevels", 3);
    w.WriteBoolField("PreserveBorders", true);
  });
  ASSERT_NE(node, nullptr);
  const ZnxMesh* mesh = node->GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetControlPointsCount(), 2);
  const ZnxVector4 second = mesh->GetControlPointAt(1);
  EXPECT_EQ(second, ZnxVector4(4, 5, 6, 0));
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 3);
  EXPECT_EQ(mesh->GetMeshEdgeStart(2), 2);
  EXPECT_EQ(mesh->GetSmoothness(), 2);
  EXPECT_EQ(mesh->GetPreviewDivisionLevels(), 0);
  EXPECT_EQ(mesh->GetRenderDivisionLevels(), 3);
  EXPECT_TRUE(mesh->GetPreserveBorders());

  // Without "Smoothness" the other settings are not taken either.
  node = ReadShape("Mesh", [](ZnxFieldStream& w) {
    w.WriteIntField("PreviewDivisionLevels", 5);
    w.WriteBoolField("PreserveBorders", true);
  });
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetMesh()->GetPreviewDivisionLevels(), 0);
  EXPECT_FALSE(node->GetMesh()->GetPreserveBorders());
}

// Elements reach the mesh only through the "Layer" fields. Layer 0 takes the first normal set, the
// UV and bump UV sets, a colour set, and a material set that no block defines. The layer numbered
// 3 leaves the count at two, and the repeated layer 0 with a binormal and normal index -1 adds
// nothing.
TEST_F(NativeRead7GeometryTest, LayerElementsArePlacedByTheLayerFields) {
  ZnxNode* node = ReadShape("Mesh", [](ZnxFieldStream& w) {
    NativeTestDoubles(w, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
    NativeTestInts(w, "PolygonVertexIndex", {0, 1, -3});
    Geo7Element(w, "LayerElementNormal", 102, "ByPolygonVertex", "IndexToDirect", [&](ZnxFieldStream& s) {
      NativeTestDoubles(s, "Normals", {0, 0, 1, 0, 1, 0});
      NativeTestDoubles(s, "NormalsW", {1, 0.5, 7});  // one value too many
      NativeTestInts(s, "NormalsIndex", {0, 1, 0});
    });
    Geo7Element(w, "LayerElementNormal", 101, "ByVertice", "index", [&](ZnxFieldStream& s) {
      NativeTestDoubles(s, "Normals", {1, 0, 0});
      NativeTestDoubles(s, "NormalsW", {9});  // not read before version 102
      NativeTestInts(s, "NormalsIndex", {0});  // not read: "index" is no reference mode
    });
    Geo7Element(w, "LayerElementUV", 101, "ByPolygonVertex", "IndexToDirect", [&](ZnxFieldStream& s) {
      NativeTestDoubles(s, "UV", {0, 0, 1, 0, 1, 1, 5});
      NativeTestInts(s, "UVIndex", {0, 1, 2});
    });
    Geo7Element(w, "LayerElementBumpUV", 101, "ByPolygonVertex", "Direct", [&](ZnxFieldStream& s) {
      NativeTestDoubles(s, "UV", {0.5, 0.5});
    });
    Geo7Element(w, "LayerElementColor", 101, "AllSame", "Direct", [&](ZnxFieldStream& s) {
      NativeTestDoubles(s, "Colors", {1, 0, 0, 1, 0, 1});  // a half group is left out
    });
    Geo7Layer(w, 0, {{"LayerElementNormal", 0}, {"LayerElementUV", 0}, {"LayerElementMaterial", 0},
                     {"LayerElementColor", 0}, {"LayerElementBumpUV", 0}});
    Geo7Layer(w, 3, {{"LayerElementNormal", 1}});  // a gap: layer 1 is made, nothing placed
    Geo7Layer(w, 0, {{"LayerElementBinormal", 0}, {"LayerElementNormal", -1}});
  });
  ASSERT_NE(node, nullptr);
  const ZnxMesh* mesh = node->GetMesh();
  ASSERT_NE(mesh, nullptr);
  // Code 3 with the NormalsW text reports the extra w value, yet the first two w values are still
  // used, as the checks below show.
  EXPECT_EQ(mImporter->GetStatus().GetCode(), 3);
  EXPECT_EQ(Status(), "Data array size mismatch (NormalsW)");
  ASSERT_EQ(mesh->GetLayerCount(), 2);
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementNormal* normals = layer->GetNormals();
  ASSERT_NE(normals, nullptr);
  EXPECT_STREQ(normals->GetName(), "Set");
  EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  EXPECT_EQ(normals->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  // Six "Normals" values give two normals, and each w is taken from NormalsW.
  ASSERT_EQ(normals->GetDirectArray().GetCount(), 2);
  EXPECT_EQ(normals->GetDirectArray().GetAt(0), ZnxVector4(0, 0, 1, 1));
  EXPECT_EQ(normals->GetDirectArray().GetAt(1), ZnxVector4(0, 1, 0, 0.5));
  ASSERT_EQ(normals->GetIndexArray().GetCount(), 3);
  EXPECT_EQ(normals->GetIndexArray().GetAt(1), 1);

  ZnxLayerElementUV* uvs = layer->GetUVs(ZnxLayerElement::eTextureDiffuse);
  ASSERT_NE(uvs, nullptr);
  // The seventh UV value is left over, so seven values give three whole pairs.
  ASSERT_EQ(uvs->GetDirectArray().GetCount(), 3);
  EXPECT_EQ(uvs->GetDirectArray().GetAt(2), ZnxVector2(1, 1));
  EXPECT_EQ(uvs->GetIndexArray().GetCount(), 3);
  ZnxLayerElementUV* bump = layer->GetUVs(ZnxLayerElement::eTextureBump);
  ASSERT_NE(bump, nullptr);
  EXPECT_EQ(bump->GetDirectArray().GetAt(0), ZnxVector2(0.5, 0.5));

  ZnxLayerElementMaterial* material = layer->GetMaterials();
  ASSERT_NE(material, nullptr);  // named by the layer, absent from the block
  // A material set named by a layer but absent from the blocks reads as AllSame with no indices.
  EXPECT_EQ(material->GetMappingMode(), ZnxLayerElement::eAllSame);
  EXPECT_EQ(material->GetIndexArray().GetCount(), 0);

  ZnxLayerElementVertexColor* colors = layer->GetVertexColors();
  ASSERT_NE(colors, nullptr);
  // Colours come in groups of four, so six values give one colour and the last two are dropped.
  EXPECT_EQ(colors->GetDirectArray().GetCount(), 1);
  EXPECT_EQ(layer->GetBinormals(), nullptr);

  ZnxLayer* second = mesh->GetLayer(1);
  // Layer 1 exists but holds no normals, even though the layer numbered 3 named normal set 1.
  EXPECT_EQ(second->GetNormals(), nullptr);
}

// With version 101 and the reference text "index", the set reads as Direct. NormalsIndex and
// NormalsW are not read, w stays 0, and no error is raised.
TEST_F(NativeRead7GeometryTest, SecondNormalSetKeepsItsOwnModes) {
  ZnxNode* node = ReadShape("Mesh", [](ZnxFieldStream& w) {
    Geo7Element(w, "LayerElementNormal", 101, "ByVertice", "index", [&](ZnxFieldStream& s) {
      NativeTestDoubles(s, "Normals", {1, 0, 0});
      NativeTestDoubles(s, "NormalsW", {9});
      NativeTestInts(s, "NormalsIndex", {0});
    });
    Geo7Layer(w, 0, {{"LayerElementNormal", 0}});
  });
  ASSERT_NE(node, nullptr);
  ZnxLayerElementNormal* normals = node->GetMesh()->GetLayer(0)->GetNormals();
  ASSERT_NE(normals, nullptr);
  EXPECT_EQ(normals->GetReferenceMode(), ZnxLayerElement::eDirect);
  EXPECT_EQ(normals->GetIndexArray().GetCount(), 0);
  EXPECT_EQ(normals->GetDirectArray().GetAt(0), ZnxVector4(1, 0, 0, 0));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), 0) << Status();
}

// Version 101 stores smoothing as bools and version 102 as ints. The bool true reads back as 1,
// while the int 3 is kept as 3.
TEST_F(NativeRead7GeometryTest, SmoothingReadsFlagsBeforeVersion102) {
  for (const int32_t version : {101, 102}) {
    SCOPED_TRACE(version);
    ZnxNode* node = ReadShape("Mesh", [&](ZnxFieldStream& w) {
      Geo7Element(w, "LayerElementSmoothing", version, "ByPolygon", "Direct", [&](ZnxFieldStream& s) {
        if (version > 101) {
          NativeTestInts(s, "Smoothing", {0, 3});
        } else {
          Geo7Bools(s, "Smoothing", {false, true});
        }
      });
      Geo7Layer(w, 0, {{"LayerElementSmoothing", 0}});
    });
    ASSERT_NE(node, nullptr);
    ZnxLayerElementSmoothing* smoothing = node->GetMesh()->GetLayer(0)->GetSmoothing();
    ASSERT_NE(smoothing, nullptr);
    ASSERT_EQ(smoothing->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(smoothing->GetDirectArray().GetAt(1), version > 101 ? 3 : 1);
  }
}

// Every channel's array takes the length of the last channel read. When "wet" has six values both
// channels hold six; when "wet" has none, both hold none. The head fields may also follow the
// channels.
TEST_F(NativeRead7GeometryTest, UserDataArraysTakeTheLastLength) {
  auto channel = [](ZnxFieldStream& w, const char* name, const char* type, const std::vector<double>* values) {
    w.BeginField("UserDataArray");
    w.BeginBlock();
    w.WriteStringField("UserDataName", name);
    w.WriteStringField("UserDataType", type);
    if (values) NativeTestDoubles(w, "UserData", *values);
    w.EndBlock();
    w.EndField();
  };
  const std::vector<double> four = {1, 2, 3, 4};
  const std::vector<double> six = {1, 2, 3, 4, 5, 6};
  const struct {
    const std::vector<double>* mLast;
    int32_t mLength;
  } cases[] = {{&six, 6}, {nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mLength);
    ZnxNode* node = ReadShape("Mesh", [&](ZnxFieldStream& w) {
      w.BeginField("LayerElementUserData");
      w.WriteInt(0);
      w.BeginBlock();
      w.WriteIntField("UserDataId", 7);
      channel(w, "heat", "double", &four);
      channel(w, "wet", "double", c.mLast);
      w.WriteIntField("Version", 101);
      w.WriteStringField("MappingInformationType", "ByVertice");
      w.WriteStringField("ReferenceInformationType", "Direct");
      w.EndBlock();
      w.EndField();
      Geo7Layer(w, 0, {{"LayerElementUserData", 0}});
    });
    ASSERT_NE(node, nullptr);
    auto* data = node->GetMesh()->GetLayer(0)->GetUserData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetId(), 7);
    EXPECT_STREQ(data->GetChannelName(1), "wet");
    EXPECT_EQ(data->GetMappingMode(), ZnxLayerElement::eByVertice);
    EXPECT_EQ(data->GetChannelArray(0)->GetCount(), c.mLength);
    EXPECT_EQ(data->GetChannelArray(1)->GetCount(), c.mLength);
  }
  // A channel of a type without values makes no element at all.
  ZnxNode* node = ReadShape("Mesh", [&](ZnxFieldStream& w) {
    w.BeginField("LayerElementUserData");
    w.WriteInt(0);
    w.BeginBlock();
    channel(w, "name", "KString", nullptr);
    w.EndBlock();
    w.EndField();
    Geo7Layer(w, 0, {{"LayerElementUserData", 0}});
  });
  ASSERT_NE(node, nullptr);
  // The layer is still made from the "Layer" field, though it holds no user data.
  ASSERT_EQ(node->GetMesh()->GetLayerCount(), 1);
  EXPECT_EQ(node->GetMesh()->GetLayer(0)->GetUserData(), nullptr);
}

// The U form "Closed" reads as 0 under version 100 and as 1 under 101, while the V form "Open"
// gives 2 in both. Points take four values each, so sixteen values make the 2 x 2 grid. The open V
// knot count is n + k = 2 + 2 = 4.
TEST_F(NativeRead7GeometryTest, NurbsFormsFollowTheVersion) {
  const struct {
    int32_t mVersion;
    int32_t mUType;
  } cases[] = {{100, 0}, {101, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mVersion);
    ZnxNode* node = ReadShape("Nurb", [&](ZnxFieldStream& w) {
      w.WriteIntField("NurbVersion", c.mVersion);
      Geo7Values(w, "NurbOrder", {2, 2});
      Geo7Texts(w, "Form", "Closed", "Open");
      Geo7Values(w, "Dimensions", {2, 2});
      NativeTestDoubles(w, "Points", {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1});
      NativeTestInts(w, "MultiplicityU", {1, 1});
      NativeTestDoubles(w, "KnotVectorV", {0, 0, 1, 1});  // open: n + k = 4
    });
    ASSERT_NE(node, nullptr);
    const ZnxNurbs* nurbs = ZnxObjectCast<ZnxNurbs>(node->GetNodeAttribute());
    ASSERT_NE(nurbs, nullptr);
    EXPECT_EQ(nurbs->GetUType(), c.mUType);
    EXPECT_EQ(nurbs->GetVType(), 2);
    EXPECT_EQ(nurbs->GetControlPointAt(3), ZnxVector4(1, 1, 0, 1));
    EXPECT_EQ(nurbs->GetVKnotVector()[2], 1.0);
    EXPECT_EQ(mImporter->GetStatus().GetCode(), 0) << Status();
  }
}

// For open forms the knot counts must be n + k = 2 + 2 = 4, so five U knots or two V knots fail.
// Points need four values per grid point, so four values for four points fail. In the last case
// the second point's weight is 0, which is refused.
TEST_F(NativeRead7GeometryTest, NurbsCountErrors) {
  const struct {
    const char* mField;
    std::vector<double> mValues;
    const char* mMessage;
  } cases[] = {
      {"KnotVectorU", {0, 0, 1, 1, 2}, "U knot vector definition error (wrong number of data)"},
      {"KnotVectorV", {0, 1}, "V knot vector definition error (wrong number of data)"},
      {"Points", {0, 0, 0, 1}, "Control point definition error (wrong number of data)"},
      {"Points", {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1}, "Weight must be greater than 0 (invalid data)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mMessage);
    ZnxNode* node = ReadShape("Nurb", [&](ZnxFieldStream& w) {
      w.WriteIntField("NurbVersion", 200);
      Geo7Values(w, "NurbOrder", {2, 2});
      Geo7Texts(w, "Form", "Open", "Open");
      Geo7Values(w, "Dimensions", {2, 2});
      NativeTestDoubles(w, c.mField, c.mValues);
    });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Status(), c.mMessage);
  }
  // An unknown form is reported and the U type stays 0. Leaving out NurbVersion and NurbOrder does
  // not stop the read before that check.
  ZnxNode* node = ReadShape("Nurb", [&](ZnxFieldStream& w) {
    Geo7Texts(w, "Form", "Spiral", "Open");
    Geo7Values(w, "Dimensions", {1, 1});
  });
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Status(), "Type of nurb unknown (invalid data)");
  EXPECT_EQ(ZnxObjectCast<ZnxNurbs>(node->GetNodeAttribute())->GetUType(), 0);
}

// A grid's dimensions are checked against what the small file could hold before anything is
// allocated for them: 8192 x 8192 points would take 2 GiB.
TEST_F(NativeRead7GeometryTest, GridsLargerThanTheFileAreRefusedBeforeAllocation) {
  // Both readers that take "Dimensions" as a grid are put through the same check. No points are
  // written, so the file stays far smaller than the grid.
  for (const char* subType : {"NurbsSurface", "Patch"}) {
    SCOPED_TRACE(subType);
    ReadShape(subType, [&](ZnxFieldStream& w) {
      if (std::string(subType) == "Patch") {
        Geo7Texts(w, "PatchType", "bspline", "Linear");
      } else {
        Geo7Values(w, "NurbsSurfaceOrder", {2, 2});
        Geo7Texts(w, "Form", "Open", "Open");
      }
      Geo7Values(w, "Dimensions", {8192, 8192});
    });
    EXPECT_EQ(mImporter->GetStatus().GetCode(), ZnxStatus::InvalidFile);
    EXPECT_NE(Status().find("a 8192 x 8192 grid of control points is larger than the file can hold"),
              std::string::npos)
        << Status();
  }
}

// A 4 x 4 patch needs 16 points of three values each, with w 1. Thirty values give ten whole
// points, the last at index 9 being (28, 29, 30), and points 10 to 15 are the origin. "bspline"
// and "Linear" read back as U type 3 and V type 4.
TEST_F(NativeRead7GeometryTest, PatchFillsMissingPointsWithTheOrigin) {
  std::vector<double> values;
  for (int i = 0; i < 30; ++i) values.push_back(i + 1);
  ZnxNode* node = ReadShape("Patch", [&](ZnxFieldStream& w) {
    Geo7Texts(w, "PatchType", "bspline", "Linear");
    Geo7Values(w, "Dimensions", {4, 4});
    Geo7Flags(w, "Closed", true, false);
    NativeTestDoubles(w, "Points", values);
  });
  ASSERT_NE(node, nullptr);
  const ZnxPatch* patch = ZnxObjectCast<ZnxPatch>(node->GetNodeAttribute());
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->UType, 3);
  EXPECT_EQ(patch->VType, 4);
  EXPECT_TRUE(patch->UClosed);
  ASSERT_EQ(patch->GetControlPointsCount(), 16);
  EXPECT_EQ(patch->GetControlPointAt(9), ZnxVector4(28, 29, 30, 1));
  EXPECT_EQ(patch->GetControlPointAt(10), ZnxVector4(0, 0, 0, 1));
  EXPECT_EQ(patch->GetControlPointAt(15), ZnxVector4(0, 0, 0, 1));
}

TEST_F(NativeRead7GeometryTest, NurbsCurveForms) {
  // Without "Form" the type stays -1 and the knot count is n + k.
  ZnxNode* node = ReadShape("NurbsCurve", [](ZnxFieldStream& w) {
    w.WriteIntField("Order", 2);
    NativeTestDoubles(w, "Points", {0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1});
    NativeTestDoubles(w, "KnotVector", {0, 0, 1, 2, 2});
  });
  ASSERT_NE(node, nullptr);
  const ZnxNurbsCurve* curve = ZnxObjectCast<ZnxNurbsCurve>(node->GetNodeAttribute());
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->GetType(), -1);
  // Twelve values at four per point give three points, and with order 2 the count is n + k = 3 + 2
  // = 5 knots.
  ASSERT_EQ(curve->GetKnotCount(), 5);
  EXPECT_EQ(curve->GetKnotVector()[3], 2.0);
  EXPECT_EQ(curve->GetControlPointAt(2), ZnxVector4(2, 0, 0, 1));
  EXPECT_EQ(mImporter->GetStatus().GetCode(), 0) << Status();

  // An unknown form is reported, and the curve takes no points.
  node = ReadShape("NurbsCurve", [](ZnxFieldStream& w) {
    w.WriteIntField("Order", 2);
    w.WriteStringField("Form", "Spiral");
    NativeTestDoubles(w, "Points", {0, 0, 0, 1, 1, 0, 0, 1});
    NativeTestDoubles(w, "KnotVector", {0, 0, 1, 1});
  });
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Status(), "Type of nurbs curve unknown (invalid data)");
  EXPECT_EQ(ZnxObjectCast<ZnxNurbsCurve>(node->GetNodeAttribute())->GetControlPointsCount(), 0);

  // The form text is matched without regard to case, so "open" reads as eOpen. Three knots where 2
  // + 2 = 4 are needed is reported as a knot error.
  node = ReadShape("NurbsCurve", [](ZnxFieldStream& w) {
    w.WriteIntField("Order", 2);
    w.WriteStringField("Form", "open");
    NativeTestDoubles(w, "Points", {0, 0, 0, 1, 1, 0, 0, 1});
    NativeTestDoubles(w, "KnotVector", {0, 0, 1});
  });
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(ZnxObjectCast<ZnxNurbsCurve>(node->GetNodeAttribute())->GetType(), ZnxNurbsCurve::eOpen);
  EXPECT_EQ(Status(), "Knot vector definition error (wrong number of data)");
}

// PointsIndex ends segments at negative values, as mesh polygons do: -3 is point 2 and -5 is point
// 4, and these are the two end points. With only three points, indices 3 and 4 are out of range
// and read back as 0.
TEST_F(NativeRead7GeometryTest, LineEndPointsAndIndices) {
  const struct {
    int32_t mPoints;
    const char* mIndices;
  } cases[] = {{5, "0 1 2 3 4"}, {3, "0 1 2 0 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mPoints);
    std::vector<double> points(static_cast<size_t>(c.mPoints) * 3, 1.0);
    ZnxNode* node = ReadShape("Line", [&](ZnxFieldStream& w) {
      NativeTestDoubles(w, "Points", points);
      NativeTestInts(w, "PointsIndex", {0, 1, -3, 3, -5});
    });
    ASSERT_NE(node, nullptr);
    const ZnxLine* line = ZnxObjectCast<ZnxLine>(node->GetNodeAttribute());
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetControlPointsCount(), c.mPoints);
    std::string indices;
    for (int32_t i = 0; i < line->GetIndexArraySize(); ++i) {
      indices += (i ? " " : "") + std::to_string(line->GetPointIndexAt(i));
    }
    EXPECT_EQ(indices, c.mIndices);
    ASSERT_EQ(line->GetEndPointCount(), 2);
    EXPECT_EQ(line->GetEndPointAt(0), 2);
    EXPECT_EQ(line->GetEndPointAt(1), 4);
  }
  // Four values do not make whole points of three, which is reported.
  ZnxNode* node = ReadShape("Line", [](ZnxFieldStream& w) { NativeTestDoubles(w, "Points", {1, 2, 3, 4}); });
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(Status(), "Control point definition error (wrong number of data)");
}

// The class follows "ShadingModel" without regard to case. A missing field gives Phong, and an
// unknown model gives the base material with the text kept as written. Below version 102, Opacity
// 0.25 becomes TransparencyFactor 1 - 0.25 = 0.75. mTransparency is checked only for materials
// that cast to ZnxSurfaceLambert.
TEST_F(NativeRead7GeometryTest, MaterialsAreMadeByShadingModelAndOldOnesConverted) {
  const struct {
    const char* mModel;  // null: no "ShadingModel" field
    int32_t mVersion;
    const char* mClass;
    const char* mStoredModel;
    double mTransparency;  // from "Opacity" 0.25 below version 102
  } cases[] = {
      {"lambert", 101, "ZnxSurfaceLambert", "Lambert", 0.75},
      {"Phong", 102, "ZnxSurfacePhong", "Phong", 0.0},
      {nullptr, 101, "ZnxSurfacePhong", "Phong", 0.75},
      {"Toon", 101, "ZnxSurfaceMaterial", "Toon", -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mClass);
    ReadRecords({"Material"}, [&](ZnxFieldStream& w) {
      NativeTestRecord(w, "Material", 9, "Paint", "", [&](ZnxFieldStream& s) {
        s.WriteIntField("Version", c.mVersion);
        if (c.mModel) s.WriteStringField("ShadingModel", c.mModel);
        s.WriteIntField("MultiLayer", 1);
        Geo7DoubleProperty(s, "Opacity", 0.25);
      });
    });
    auto* material = ZnxObjectCast<ZnxSurfaceMaterial>(Member("Paint"));
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetClassId().GetName(), c.mClass);
    EXPECT_STREQ(material->ShadingModel.Get<ZnxString>().Buffer(), c.mStoredModel);
    EXPECT_TRUE(material->MultiLayer.Get<bool>());
    if (auto* lambert = ZnxObjectCast<ZnxSurfaceLambert>(material)) {
      EXPECT_DOUBLE_EQ(lambert->TransparencyFactor.Get<double>(), c.mTransparency);
    }
  }
}

TEST_F(NativeRead7GeometryTest, TexturePlacementAndItsFileBesideTheScene) {
  // The relative name is found beside the scene; one that climbs out of its folder is not.
  const std::string beside = mFolder.Sub("wood.png");
  FILE* file = std::fopen(beside.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  const struct {
    const char* mRelative;
    std::string mExpected;
  } cases[] = {{"wood.png", beside}, {"../wood.png", "/gone/wood.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mRelative);
    ReadRecords({"Texture"}, [&](ZnxFieldStream& w) {
      NativeTestRecord(w, "Texture", 9, "Tex", "", [&](ZnxFieldStream& s) {
        s.WriteStringField("TextureName", "Texture::Wood");
        // This absolute name does not exist, so the reader looks for the relative name beside the
        // scene. It keeps this name when that fails.
        s.WriteStringField("FileName", "/gone/wood.png");
        s.WriteStringField("RelativeFilename", c.mRelative);
        // The media name reads back without its "Video::" prefix, just as the texture is found as
        // "Wood" without "Texture::".
        s.WriteStringField("Media", "Video::WoodClip");
        const double translation[2] = {0.25, 0.5};
        s.WriteDoublesField("ModelUVTranslation", translation, 2);
        s.WriteStringField("Texture_Alpha_Source", "Alpha_Black");
        s.BeginField("Cropping");
        // Cropping holds four ints; the test reads the first as left and the last as bottom.
        for (int32_t v : {1, 2, 3, 4}) s.WriteInt(v);
        s.EndField();
      });
    });
    auto* texture = ZnxObjectCast<ZnxFileTexture>(Member("Wood"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::string(texture->GetFileName()), c.mExpected);
    EXPECT_STREQ(texture->GetMediaName().Buffer(), "WoodClip");
    EXPECT_EQ(texture->GetUVTranslation(), ZnxVector2(0.25, 0.5));
    EXPECT_EQ(texture->GetAlphaSource(), ZnxTexture::eBlack);
    EXPECT_EQ(texture->GetCroppingLeft(), 1);
    EXPECT_EQ(texture->GetCroppingBottom(), 4);
  }
}

// Format 1 takes Size x Size x 4 bytes. A shorter ImageData is copied in and the rest is zeroed,
// while size 32 is refused and leaves no picture.
TEST_F(NativeRead7GeometryTest, ThumbnailPictureIsPaddedAndOddSizesRefused) {
  const struct {
    int32_t mSize;
    bool mPicture;
  } cases[] = {{64, true}, {32, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mSize);
    ReadRecords({"Thumbnail"}, [&](ZnxFieldStream& w) {
      NativeTestRecord(w, "Thumbnail", 9, "Thumb", "", [&](ZnxFieldStream& s) {
        s.WriteIntField("Version", 100);
        s.WriteIntField("Format", 1);
        s.WriteIntField("Size", c.mSize);
        s.WriteIntField("ImageEncoding", 0);
        std::vector<uint8_t> bytes(100, 7);
        s.BeginField("ImageData");
        s.WriteUnsignedCharArray(100, bytes.data());
        s.EndField();
      });
    });
    auto* thumbnail = ZnxObjectCast<ZnxThumbnail>(Member("Thumb"));
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_EQ(thumbnail->GetThumbnailImage() != nullptr, c.mPicture);
    if (!c.mPicture) continue;
    // 64 x 64 pixels of four bytes (format 1): the 100 bytes given, then zeros.
    ASSERT_EQ(thumbnail->GetSizeInBytes(), 64u * 64u * 4u);
    EXPECT_EQ(thumbnail->GetThumbnailImage()[99], 7);
    EXPECT_EQ(thumbnail->GetThumbnailImage()[100], 0);
    EXPECT_EQ(thumbnail->GetThumbnailImage()[64 * 64 * 4 - 1], 0);
  }
}

// A model without "DefaultAttributeIndex" keeps the property's default, -1, so it has no default
// attribute; the mesh connected to it is still its mesh. The file is written by hand.
TEST_F(NativeRead7GeometryTest, MeshOfAModelWithoutDefaultAttributeIndex) {
  const std::string path = std::string(VISTREL_TESTDATA_DIR) + "/model_without_default_attribute_index.znx";
  mScene = ZnxScene::Create(mManager, "scene");
  ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings())) << Status();
  ASSERT_TRUE(mImporter->Import(mScene)) << Status();
  ZnxNode* node = mScene->FindNodeByName("Holder");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetNodeAttributeCount(), 1);
  // One attribute is attached but none is the default, so GetNodeAttribute is null while GetMesh
  // still finds the mesh.
  EXPECT_EQ(node->GetNodeAttribute(), nullptr);
  ZnxMesh* mesh = node->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_STREQ(mesh->GetName(), "Triangle");
  EXPECT_EQ(mesh->GetControlPointsCount(), 3);
  EXPECT_EQ(Geo7Polygons(mesh), "(0 1 2)");
}

namespace {

// The mesh arrays as texts: points, polygons, the first layer's normals and UVs.
struct Geo7MeshTexts {
  std::string mPoints, mPolygons, mNormals, mUVs;
};

// Each value gets a leading space and std::to_string's fixed six-decimal form, so texts built from
// the same doubles compare exactly.
std::string Geo7Numbers(const double* values, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += " " + std::to_string(values[i]);
  return out;
}

// A missing layer or element, or an empty array, gives an empty text for that part.
Geo7MeshTexts Geo7MeshArrays(ZnxMesh* mesh) {
  Geo7MeshTexts out;
  for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i) {
    ZnxVector4 p = mesh->GetControlPointAt(i);
    out.mPoints += Geo7Numbers(p.Data(), 4);
  }
  out.mPolygons = Geo7Polygons(mesh);
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  for (int32_t i = 0; normals && i < normals->GetDirectArray().GetCount(); ++i) {
    ZnxVector4 n = normals->GetDirectArray().GetAt(i);
    out.mNormals += Geo7Numbers(n.Data(), 4);
  }
  ZnxLayerElementUV* uvs = layer ? layer->GetUVs(ZnxLayerElement::eTextureDiffuse) : nullptr;
  for (int32_t i = 0; uvs && i < uvs->GetDirectArray().GetCount(); ++i) {
    ZnxVector2 uv = uvs->GetDirectArray().GetAt(i);
    out.mUVs += Geo7Numbers(uv.Data(), 2);
  }
  return out;
}

// A 10 x 10 grid of points in triangles, with normals (and their w) and UVs by control point:
// each array long enough for the writer to compress it. `stray` adds a value past the last
// whole point, normal and UV. `expected` receives what a read must give.
NativeTestBody Geo7GridMesh(bool compressed, bool stray, Geo7MeshTexts* expected) {
  // Ten by ten points give 100 points and 9 x 9 = 81 squares, each split into two triangles, for
  // 162 polygons.
  constexpr int32_t kSide = 10;
  std::vector<double> points, normals, normalsW, uvs;
  std::vector<int32_t> indices;
  Geo7MeshTexts texts;
  for (int32_t i = 0; i < kSide; ++i) {
    for (int32_t j = 0; j < kSide; ++j) {
      // Only three values per point and normal are written. The expected text keeps all four, with
      // a point's w expected as 0 and a normal's w taken from NormalsW.
      const double point[4] = {double(i), double(j), 0.5 * ((i * 7 + j * 3) % 11), 0};
      const double normal[4] = {0.25 * j, -0.5 * i, 1, 0.125 * (i + j)};
      const double uv[2] = {i / 9.0, 1 - j / 9.0};
      points.insert(points.end(), point, point + 3);
      normals.insert(normals.end(), normal, normal + 3);
      normalsW.push_back(normal[3]);
      uvs.insert(uvs.end(), uv, uv + 2);
      texts.mPoints += Geo7Numbers(point, 4);
      texts.mNormals += Geo7Numbers(normal, 4);
      texts.mUVs += Geo7Numbers(uv, 2);
    }
  }
  for (int32_t i = 0; i + 1 < kSide; ++i) {
    for (int32_t j = 0; j + 1 < kSide; ++j) {
      const int32_t a = i * kSide + j, b = a + 1, c = a + kSide + 1, d = a + kSide;
      // Each triangle's last index is written as -c - 1 to end it. For a = 0 that gives 0, 1, -12,
      // then 0, 11, -11, which read back as (0 1 11)(0 11 10).
      indices.insert(indices.end(), {a, b, -c - 1, a, c, -d - 1});
      texts.mPolygons += "(" + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + ")(" +
                         std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(d) + ")";
    }
  }
  // The stray 99 follows the last whole point, normal and UV and must be dropped on read. NormalsW
  // gets no stray value.
  if (stray) {
    for (std::vector<double>* values : {&points, &normals, &uvs}) values->push_back(99);
  }
  *expected = texts;
  // The body captures copies of the arrays, so it stays usable after this function returns.
  return [=](ZnxFieldStream& w) {
    // Compression is switched before any array of the body is written.
    w.SetCompression(compressed);
    NativeTestDoubles(w, "Vertices", points);
    NativeTestInts(w, "PolygonVertexIndex", indices);
    Geo7Element(w, "LayerElementNormal", 102, "ByVertice", "Direct", [&](ZnxFieldStream& s) {
      NativeTestDoubles(s, "Normals", normals);
      NativeTestDoubles(s, "NormalsW", normalsW);
    });
    Geo7Element(w, "LayerElementUV", 101, "ByVertice", "Direct", [&](ZnxFieldStream& s) {
      NativeTestDoubles(s, "UV", uvs);
    });
    Geo7Layer(w, 0, {{"LayerElementNormal", 0}, {"LayerElementUV", 0}});
  };
}

// The bytes of a file, and the same bytes written back.
std::string Geo7FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
void Geo7WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

// Compressed arrays are inflated straight into the mesh and its elements; what the file gives
// must not depend on how its arrays are stored.
TEST_F(NativeRead7GeometryTest, MeshArraysReadAlikeCompressedPlainAndAsText) {
  const struct {
    const char* mLabel;
    bool mBinary;
    bool mCompressed;
  } forms[] = {{"plain", true, false}, {"compressed", true, true}, {"text", false, false}};
  for (const auto& form : forms) {
    for (const bool stray : {false, true}) {
      SCOPED_TRACE(std::string(form.mLabel) + (stray ? " with stray values" : ""));
      const std::string path = mFolder.Sub("grid" + std::to_string(mFiles++) + ".znx");
      ZnxNativeTestFile file;
      // The text form is written only with compression off.
      file.mBinary = form.mBinary;
      Geo7MeshTexts expected;
      const NativeTestBody body = Geo7GridMesh(form.mCompressed, stray, &expected);
      ASSERT_TRUE(WriteNativeTestFile(path, file, [&](ZnxFieldStream& w) { Geo7Scene(w, "Mesh", body); }));
      if (form.mCompressed) {
        // zlib's stream header: the arrays are compressed indeed.
        EXPECT_NE(Geo7FileBytes(path).find("\x78\x5e"), std::string::npos);
      }
      mScene = ZnxScene::Create(mManager, "scene");
      ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings())) << Status();
      ASSERT_TRUE(mImporter->Import(mScene)) << Status();
      ZnxNode* node = mScene->FindNodeByName("Shape");
      ASSERT_NE(node, nullptr);
      ASSERT_NE(node->GetMesh(), nullptr);
      const Geo7MeshTexts read = Geo7MeshArrays(node->GetMesh());
      EXPECT_EQ(read.mPoints, expected.mPoints);
      EXPECT_EQ(read.mPolygons, expected.mPolygons);
      EXPECT_EQ(read.mNormals, expected.mNormals);
      EXPECT_EQ(read.mUVs, expected.mUVs);
    }
  }
}

// A compressed array that fails to inflate (its checksum broken) reads as no values, as a
// missing one would: the mesh or its element is left empty, never half filled.
TEST_F(NativeRead7GeometryTest, MeshArraysThatFailToInflateReadEmpty) {
  for (const char* field : {"Vertices", "PolygonVertexIndex", "Normals", "UV"}) {
    SCOPED_TRACE(field);
    const std::string path = mFolder.Sub("broken" + std::to_string(mFiles++) + ".znx");
    ZnxNativeTestFile file;
    Geo7MeshTexts expected;
    const NativeTestBody body = Geo7GridMesh(true, false, &expected);
    ASSERT_TRUE(WriteNativeTestFile(path, file, [&](ZnxFieldStream& w) { Geo7Scene(w, "Mesh", body); }));
    // The field's name, its array's type byte and header (count, encoding, stored length),
    // then the deflated bytes, the checksum last.
    std::string bytes = Geo7FileBytes(path);
    // A one-byte length before the name finds the field itself. It also keeps "Normals" from
    // matching inside "NormalsW", whose length byte differs.
    const size_t name = bytes.find(std::string(1, static_cast<char>(std::strlen(field))) + field);
    ASSERT_NE(name, std::string::npos);
    // Skipping the length byte, the name and the array's type byte lands on the header. The count
    // is at +0, the encoding at +4 and the stored length at +8, and the deflated bytes start at
    // +12.
    const size_t header = name + 1 + std::strlen(field) + 1;
    uint32_t encoding = 0, stored = 0;
    std::memcpy(&encoding, &bytes[header + 4], 4);
    std::memcpy(&stored, &bytes[header + 8], 4);
    // Encoding 1 marks a deflated array, which this test needs in order to break it.
    ASSERT_EQ(encoding, 1u);
    // Flipping bits in the last stored byte damages the checksum that ends the deflated stream.
    bytes[header + 12 + stored - 1] ^= 0x5a;
    Geo7WriteBytes(path, bytes);

    mScene = ZnxScene::Create(mManager, "scene");
    ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings())) << Status();
    mImporter->Import(mScene);
    ZnxNode* node = mScene->FindNodeByName("Shape");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetMesh(), nullptr);
    const Geo7MeshTexts read = Geo7MeshArrays(node->GetMesh());
    const std::string which = field;
    // Only the broken array reads empty, and every other array still matches the intact grid.
    EXPECT_EQ(read.mPoints, which == "Vertices" ? "" : expected.mPoints);
    EXPECT_EQ(read.mPolygons, which == "PolygonVertexIndex" ? "" : expected.mPolygons);
    EXPECT_EQ(read.mNormals, which == "Normals" ? "" : expected.mNormals);
    EXPECT_EQ(read.mUVs, which == "UV" ? "" : expected.mUVs);
  }
}
