/*
 * Round-trips meshes through the native writers and checks both what reads back and which fields
 * land in the written file. Each test builds geometry on the fixture's cube node with MakeMesh,
 * then calls Export with a writer index and a file version. It then either imports the file into a
 * fresh scene through ReadBack and FindMesh, or parses it with ReadWrittenFile and looks inside
 * the Objects/Geometry block. mFiles gives every export its own file name, and the first test also
 * expects an export to leave the source scene's dump unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Fixture built on NativeWriterScene, whose mScene, mCube, mManager and mPath the helpers below
// rely on; every test attaches its mesh to mCube.
class NativeGeometrySections : public NativeWriterScene {
 protected:
  // A mesh on the cube node built from the polygons' control-point indices.
  ZnxMesh* MakeMesh(int32_t points, const std::vector<std::vector<int32_t>>& polygons) {
    // Each call creates a new mesh named CubeMesh in mScene; callers that build several meshes
    // detach and destroy the previous one themselves.
    ZnxMesh* mesh = ZnxMesh::Create(mScene, "CubeMesh");
    mesh->InitControlPoints(points);
    // Point i takes x, y and z from bits 0, 1 and 2 of i, a set bit giving 1 and a clear one -1;
    // point 5 (binary 101) is (1, -1, 1, 1).
    for (int32_t i = 0; i < points; ++i)
      mesh->SetControlPointAt(ZnxVector4(i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0, 1.0), i);
    // Each inner vector becomes one polygon, in the given order; an empty list leaves a mesh with
    // points only.
    for (const std::vector<int32_t>& polygon : polygons) {
      mesh->BeginPolygon();
      for (int32_t index : polygon) mesh->AddPolygon(index);
      mesh->EndPolygon();
    }
    // Replaces whatever attribute the cube held, so FindMesh on the exported scene sees this mesh.
    mCube->SetNodeAttribute(mesh);
    return mesh;
  }
  // Imports mPath, the file of the latest Export, into a new scene; every call creates new
  // settings, importer and scene on mManager.
  ZnxScene* ReadBack() {
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "ReadSettings");
    ZnxFillIOSettingsDefaults(settings, true);
    FillNativeFormatReaderIOSettings(settings, nullptr);
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    importer->SetIOSettings(settings);
    ZnxScene* read = ZnxScene::Create(mManager, "read");
    // EXPECT rather than ASSERT so the scene is still returned; a failed import then shows up as
    // FindMesh returning null.
    EXPECT_TRUE(importer->Initialize(mPath.c_str(), -1, settings)) << importer->GetStatus().GetErrorString();
    EXPECT_TRUE(importer->Import(read)) << importer->GetStatus().GetErrorString();
    return read;
  }
  // Looks only at the root's direct children and returns the first mesh found, or null when none
  // holds one.
  static ZnxMesh* FindMesh(ZnxScene* scene) {
    ZnxNode* root = scene->GetRootNode();
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
      if (ZnxMesh* mesh = root->GetChild(i)->GetMesh()) return mesh;
    return nullptr;
  }
  // The geometry block of the written file (binary writer only: the tree shows values).
  const WrittenField* GeometryBlock(const WrittenField& file) {
    // Null when the file has no Objects field, else whatever Get finds for Geometry inside it.
    const WrittenField* objects = file.Get("Objects");
    return objects ? objects->Get("Geometry") : nullptr;
  }
  // Writes each polygon as a parenthesised, space-separated group; the first two cube faces give
  // "(0 1 3 2)(4 6 7 5)", and a mesh without polygons gives an empty string.
  static std::string Polygons(const ZnxMesh* mesh) {
    std::string out;
    for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
      out += "(";
      for (int32_t c = 0; c < mesh->GetPolygonSize(p); ++c)
        out += (c ? " " : "") + std::to_string(mesh->GetPolygonVertex(p, c));
      out += ")";
    }
    return out;
  }
  // Counts exports within one test so each writes a new file name, such as cube0.znx then
  // cube1.znx.
  int32_t mFiles = 0;
};

// Six quads over the eight corners MakeMesh lays out, 24 polygon vertices in all; the normal, UV
// and material arrays of the first test are sized from this.
const std::vector<std::vector<int32_t>> kGeometryCubeFaces = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                              {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};

TEST_F(NativeGeometrySections, CubeWithNormalsUVsAndMaterialsReadsBackAsWritten) {
  ZnxMesh* mesh = MakeMesh(8, kGeometryCubeFaces);
  ZnxSurfaceMaterial* red = ZnxSurfaceMaterial::Create(mScene, "Red");
  ZnxSurfaceMaterial* blue = ZnxSurfaceMaterial::Create(mScene, "Blue");
  mCube->AddMaterial(red);
  mCube->AddMaterial(blue);
  // Takes layer 0 when the mesh already has one, else the layer whose index CreateLayer returns.
  ZnxLayer* layer = mesh->GetLayer(mesh->GetLayerCount() > 0 ? 0 : mesh->CreateLayer());

  // Normals by polygon vertex, each face's own direction; w carries a value of its own so
  // the second component array is seen to travel.
  ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(mesh, "Normals");
  normals->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  normals->SetReferenceMode(ZnxLayerElement::eDirect);
  const ZnxVector4 kFaceNormals[] = {{0, 0, -1, 1}, {0, 0, 1, 1},  {0, -1, 0, 1},
                                     {0, 1, 0, 1},  {-1, 0, 0, 1}, {1, 0, 0, 0.5}};
  // Four copies per face, in face order, so direct entry i belongs to face i / 4, matching the
  // polygon-vertex order of kGeometryCubeFaces.
  for (const ZnxVector4& normal : kFaceNormals)
    for (int32_t c = 0; c < 4; ++c) normals->GetDirectArray().Add(normal);
  layer->SetNormals(normals);

  ZnxLayerElementUV* uvs = ZnxLayerElementUV::Create(mesh, "map1");
  uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  for (const ZnxVector2& uv : {ZnxVector2(0, 0), ZnxVector2(1, 0), ZnxVector2(1, 1), ZnxVector2(0, 1)})
    uvs->GetDirectArray().Add(uv);
  // 24 indices cycling 0, 1, 2, 3 give each quad's corners the four UV corners in turn; only four
  // direct values are stored.
  for (int32_t i = 0; i < 24; ++i) uvs->GetIndexArray().Add(i % 4);
  layer->SetUVs(uvs);

  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "Materials");
  materials->SetMappingMode(ZnxLayerElement::eByPolygon);
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  // One index per polygon, alternating 0 and 1, so the faces pick Red and Blue in turn, the order
  // the materials were added to mCube.
  for (int32_t p = 0; p < 6; ++p) materials->GetIndexArray().Add(p % 2);
  layer->SetMaterials(materials);

  // Snapshot compared after each export to show that writing leaves the source scene unchanged.
  const std::string before = DumpScene(mScene);
  for (int32_t writer : {0, 1}) {  // binary, ASCII
    SCOPED_TRACE(writer);
    // Both writers use the same file version; only the file name advances, so ReadBack sees this
    // export alone.
    ASSERT_TRUE(Export("cube" + std::to_string(mFiles++) + ".znx", writer, "ZNX201600")) << ExportStatus();
    EXPECT_EQ(DumpScene(mScene), before);
    ZnxMesh* read = FindMesh(ReadBack());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetControlPointsCount(), 8);
    for (int32_t i = 0; i < 8; ++i) {
      const ZnxVector4 expected(i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0, 1.0);
      // Only x, y and z are compared; w of the read points is not checked here.
      for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(read->GetControlPoints()[i][k], expected[k]) << i;
    }
    EXPECT_EQ(Polygons(read), Polygons(mesh));
    ASSERT_GE(read->GetLayerCount(), 1);
    ZnxLayer* readLayer = read->GetLayer(0);

    ZnxLayerElementNormal* readNormals = readLayer->GetNormals();
    ASSERT_NE(readNormals, nullptr);
    EXPECT_STREQ(readNormals->GetName(), "Normals");
    EXPECT_EQ(readNormals->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
    ASSERT_EQ(readNormals->GetDirectArray().GetCount(), 24);
    for (int32_t i = 0; i < 24; ++i)
      for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(readNormals->GetDirectArray().GetAt(i)[k], kFaceNormals[i / 4][k]) << i << "," << k;

    ZnxLayerElementUV* readUVs = readLayer->GetUVs();
    ASSERT_NE(readUVs, nullptr);
    EXPECT_STREQ(readUVs->GetName(), "map1");
    EXPECT_EQ(readUVs->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
    ASSERT_EQ(readUVs->GetDirectArray().GetCount(), 4);
    // Entry 2 is (1, 1) and entry 3 is (0, 1), so these two components would catch a lost or
    // shifted direct array.
    EXPECT_EQ(readUVs->GetDirectArray().GetAt(2)[0], 1.0);
    EXPECT_EQ(readUVs->GetDirectArray().GetAt(3)[1], 1.0);
    ASSERT_EQ(readUVs->GetIndexArray().GetCount(), 24);
    for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(readUVs->GetIndexArray().GetAt(i), i % 4);

    ZnxLayerElementMaterial* readMaterials = readLayer->GetMaterials();
    ASSERT_NE(readMaterials, nullptr);
    EXPECT_EQ(readMaterials->GetMappingMode(), ZnxLayerElement::eByPolygon);
    ASSERT_EQ(readMaterials->GetIndexArray().GetCount(), 6);
    for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(readMaterials->GetIndexArray().GetAt(p), p % 2);
  }
}

// Uses writer 0 only, since GeometryBlock reads the fields from the binary file.
TEST_F(NativeGeometrySections, PolygonEndsAreMarkedAndEmptyArraysLeftOut) {
  struct Case {
    int32_t points;
    std::vector<std::vector<int32_t>> polygons;
    bool indexField;
  };
  const Case cases[] = {
      {5, {{0, 1, 2, 3}, {3, 2, 4}}, true},  // read back as written: 0,1,2,-4,3,2,-5 in the file
      {5, {}, false},                         // points without polygons
  };
  for (const Case& c : cases) {
    // The polygon count names the case in failure output.
    SCOPED_TRACE(c.polygons.size());
    ZnxMesh* mesh = MakeMesh(c.points, c.polygons);
    ASSERT_TRUE(Export("poly" + std::to_string(mFiles++) + ".znx", 0, "ZNX201600")) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    const WrittenField* geometry = GeometryBlock(file);
    ASSERT_NE(geometry, nullptr);
    EXPECT_NE(geometry->Get("Vertices"), nullptr);
    // The first case stores each polygon's last vertex v as -v - 1, so 3 becomes -4 and 4 becomes
    // -5; with no polygons the field is left out entirely.
    EXPECT_EQ(geometry->Get("PolygonVertexIndex") != nullptr, c.indexField);
    EXPECT_EQ(geometry->Get("Smoothness"), nullptr);  // smoothness 0 or 1 writes none
    ASSERT_NE(geometry->Get("GeometryVersion"), nullptr);
    EXPECT_EQ(geometry->Get("GeometryVersion")->Value(0), "124");
    ZnxMesh* read = FindMesh(ReadBack());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Polygons(read), Polygons(mesh));
    // Detaches and destroys the mesh so the next case starts from a cube with no geometry.
    mCube->SetNodeAttribute(nullptr);
    mesh->Destroy();
  }
}

// Layer 0 holds only a direct material, and layer 1 an index-to-direct material and direct
// normals; the checks show which elements get their own LayerElement block and how the Layer
// blocks list them.
TEST_F(NativeGeometrySections, LayerBlocksNumberWrittenElementsAndListTheRest) {
  ZnxMesh* mesh = MakeMesh(4, {{0, 1, 3, 2}});
  mCube->AddMaterial(ZnxSurfaceMaterial::Create(mScene, "M"));
  ZnxLayer* first = mesh->GetLayer(mesh->GetLayerCount() > 0 ? 0 : mesh->CreateLayer());
  ZnxLayer* second = mesh->GetLayer(mesh->CreateLayer());
  // A direct material element is not written but still listed, with TypedIndex 0; the
  // index-to-direct one after it keeps its walk position 1.
  ZnxLayerElementMaterial* direct = ZnxLayerElementMaterial::Create(mesh, "");
  direct->SetMappingMode(ZnxLayerElement::eAllSame);
  direct->SetReferenceMode(ZnxLayerElement::eDirect);
  first->SetMaterials(direct);
  ZnxLayerElementMaterial* indexed = ZnxLayerElementMaterial::Create(mesh, "");
  indexed->SetMappingMode(ZnxLayerElement::eAllSame);
  indexed->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  indexed->GetIndexArray().Add(0);
  second->SetMaterials(indexed);
  ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(mesh, "");
  normals->SetMappingMode(ZnxLayerElement::eAllSame);
  normals->GetDirectArray().Add(ZnxVector4(0, 0, 1, 1));
  second->SetNormals(normals);

  struct Case {
    const char* version;
    const char* normalVersion;
    bool normalsW;
  };
  // The 2016 and 2014 files are expected to write normals version 102 with a NormalsW array, and
  // the 2012 file version 101 without it.
  for (const Case& c : {Case{"ZNX201600", "102", true}, Case{"ZNX201400", "102", true},
                        Case{"ZNX201200", "101", false}}) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(Export("layers" + std::to_string(mFiles++) + ".znx", 0, c.version)) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    const WrittenField* geometry = GeometryBlock(file);
    ASSERT_NE(geometry, nullptr);
    const std::vector<const WrittenField*> materials = geometry->All("LayerElementMaterial");
    ASSERT_EQ(materials.size(), 1u);
    // Only the index-to-direct material gets a block, and its first value is 1, not 0.
    EXPECT_EQ(materials[0]->Value(0), "1");
    const WrittenField* normal = geometry->Get("LayerElementNormal");
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(normal->Get("Version"), nullptr);
    EXPECT_EQ(normal->Get("Version")->Value(0), c.normalVersion);
    EXPECT_EQ(normal->Get("NormalsW") != nullptr, c.normalsW);
    EXPECT_EQ(normal->Get("NormalsIndex"), nullptr);  // direct: no index array

    const std::vector<const WrittenField*> layers = geometry->All("Layer");
    ASSERT_EQ(layers.size(), 2u);
    std::vector<std::string> entries[2];
    for (size_t l = 0; l < 2; ++l) {
      // Layer blocks are numbered in the order written, and each entry is collected as
      // Type:TypedIndex.
      EXPECT_EQ(layers[l]->Value(0), std::to_string(l));
      for (const WrittenField* entry : layers[l]->All("LayerElement"))
        entries[l].push_back(entry->Get("Type")->Value(0) + ":" + entry->Get("TypedIndex")->Value(0));
    }
    EXPECT_EQ(entries[0], std::vector<std::string>({"LayerElementMaterial:0"}));
    // In layer 1 the normals are listed before the material, and layer 0 still lists its unwritten
    // direct material.
    EXPECT_EQ(entries[1], std::vector<std::string>({"LayerElementNormal:0", "LayerElementMaterial:1"}));
  }
}

}  // namespace
