// The OBJ writer through the exporter: the text it writes for boxes in world space, its vertex,
// coordinate and normal numbering, the material library and texture copies, baked skins and
// blend shapes, failures, and the scene left as it was. A Python reading of the format's
// description, meshio and assimp check the written files; the project's OBJ reader reads them
// back.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"
#include "sdk/formats/dxfobj/znx_obj_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_export_test_scene.h"

namespace {

using export_test::BoxCorner;
using export_test::Fingerprint;
using export_test::kBoxTriangles;
using export_test::WorldTriangles;

constexpr const char* kObjPython = "/usr/bin/python3";
constexpr const char* kHeader = "# \n# Gridmoor OBJ file\n# Created with Morvane ZNX\n# \n";

std::string ObjTestdata(const char* name) { return std::string(VISTREL_TESTDATA_DIR) + "/" + name; }

// The words of each line of a text (line ends of either kind).
std::vector<std::vector<std::string>> ObjLines(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    rows.push_back(row);
  }
  return rows;
}

// The opacity assimp gives the material of a name when it imports an OBJ file ("$mat.opacity" of
// its XML dump), or -1 when it has none or assimp cannot run.
double AssimpOpacity(const std::string& objPath, const std::string& folder, const std::string& material) {
  const std::string dump = folder + "/assimp-dump.xml";
  std::string ignored;
  if (!ZnxRunTool({"/usr/bin/assimp", "dump", objPath, dump}, ignored)) return -1.0;
  std::ifstream in(dump);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  size_t at = xml.find("\"" + material + "\"");
  if (at == std::string::npos) return -1.0;
  at = xml.find("$mat.opacity", at);
  const size_t end = xml.find("</Material>", xml.rfind("\"" + material + "\""));
  if (at == std::string::npos || at > end) return -1.0;
  at = xml.find('>', at);
  return at == std::string::npos ? -1.0 : std::strtod(xml.c_str() + at + 1, nullptr);
}

class ObjWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    mNotification = ZnxUserNotification::Create(mManager, "", "");
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxNode* AddBox(const char* name, ZnxVector4 translation = ZnxVector4(), double scale = 1.0,
                  bool normals = true) {
    return export_test::AddBox(mManager, mScene, name, translation, scale, normals);
  }

  // One material for the whole mesh.
  ZnxSurfacePhong* GiveMaterial(ZnxNode* node, const char* name) {
    ZnxMesh* mesh = node->GetMesh();
    ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mesh, "");
    mesh->GetLayer(0)->SetMaterials(element);
    element->SetMappingMode(ZnxLayerElement::eAllSame);
    element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    element->GetIndexArray().Add(0);
    ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mManager, name);
    phong->AmbientColor.Set(ZnxVector3(0.2, 0.2, 0.2));
    phong->AmbientFactor.Set(0.5);
    phong->DiffuseColor.Set(ZnxVector3(1, 0, 0));
    phong->DiffuseFactor.Set(0.5);
    node->AddMaterial(phong);
    return phong;
  }

  // Coordinates per corner, indexed, on a mesh.
  static void GiveUVsByCorner(ZnxMesh* mesh, int32_t distinct) {
    ZnxLayerElementUV* uvs = mesh->CreateElementUV("uv");
    uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    for (int32_t i = 0; i < distinct; ++i) uvs->GetDirectArray().Add(ZnxVector2(0.125 * i, 1.0 - 0.125 * i));
    for (int32_t k = 0; k < mesh->GetPolygonVertexCount(); ++k) uvs->GetIndexArray().Add(k % distinct);
  }

  // The writer's id, for paths that name no format.
  int32_t ObjFormat() const { return mManager->GetIOPluginRegistry()->FindWriterByExtension("obj"); }

  bool Export(const std::string& path, const std::function<void()>& choose = nullptr, int32_t format = -1) {
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
    bool ok = exporter->Initialize(path.c_str(), format, mSettings) && exporter->GetExportOptions();
    if (choose) choose();
    ok = ok && exporter->Export(mScene);
    mStatus = exporter->GetStatus().GetErrorString();
    mStatusCode = exporter->GetStatus().GetCode();
    exporter->Destroy();
    return ok;
  }

  // The Python check's output: a line of counts, meshio's counts, then errors.
  std::string Check(const std::string& path) {
    std::string out;
    EXPECT_TRUE(ZnxRunTool({kObjPython, ObjTestdata("obj_check.py"), path}, out)) << out;
    return out;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxUserNotification* mNotification = nullptr;
  ZnxTestFolder mFolder;
  std::string mStatus;
  int32_t mStatusCode = 0;
};

TEST_F(ObjWriterTest, AScenelessOfMeshesGivesTheHeaderOnly) {
  mScene->GetRootNode()->AddChild(ZnxNode::Create(mManager, "empty"));
  const std::string path = mFolder.Sub("empty.obj");
  ASSERT_TRUE(Export(path)) << mStatus;
  EXPECT_EQ(mFolder.ReadFile(path), kHeader);
  EXPECT_FALSE(ZnxFileUtils::Exist(mFolder.Sub("empty.mtl").c_str())) << "no library without materials";
}

TEST_F(ObjWriterTest, BoxesInWorldSpaceNumberedAcrossTheFile) {
  AddBox("a", ZnxVector4(0, 0, 0, 0), 2.0);
  AddBox("b", ZnxVector4(10, 0, 0, 0));
  const std::vector<double> expected = WorldTriangles(mScene);
  const std::string before = Fingerprint(mScene);
  const std::string path = mFolder.Sub("boxes.obj");
  ASSERT_TRUE(Export(path)) << mStatus;
  EXPECT_EQ(Fingerprint(mScene), before) << "the scene is left as it was";
  const std::string text = mFolder.ReadFile(path);
  ASSERT_EQ(text.rfind(kHeader, 0), 0u);
  EXPECT_EQ(text.find("mtllib"), std::string::npos);

  // Per box: its group, eight points, eight normals, twelve faces "n//n".
  const auto rows = ObjLines(text);
  std::vector<std::string> groups;
  int32_t v = 0, vn = 0, faces = 0;
  for (const auto& row : rows) {
    if (row.empty() || row[0] == "#") continue;
    if (row[0] == "g") groups.push_back(row[1]);
    if (row[0] == "v") {
      // The box's corner i, scaled and moved as its node says.
      const int32_t i = v % 8;
      const double scale = v < 8 ? 2.0 : 1.0, shift = v < 8 ? 0.0 : 10.0;
      ASSERT_EQ(row.size(), 4u);
      for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(std::stod(row[k + 1]), BoxCorner(i)[k] * scale + (k == 0 ? shift : 0.0));
      EXPECT_EQ(row[1].size() - row[1].find('.'), 7u) << "six decimals: " << row[1];
      ++v;
    }
    if (row[0] == "vn") {
      const double k = 1.0 / std::sqrt(3.0);
      for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(std::stod(row[c + 1]), BoxCorner(vn % 8)[c] * k, 1e-6);
      ++vn;
    }
    if (row[0] == "f") {
      ASSERT_EQ(row.size(), 4u);
      const int32_t base = faces < 12 ? 1 : 9;
      for (int32_t c = 0; c < 3; ++c) {
        const std::string corner = std::to_string(base + kBoxTriangles[faces % 12][c]);
        EXPECT_EQ(row[c + 1], corner + "//" + corner);
      }
      ++faces;
    }
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(v, 16);
  EXPECT_EQ(vn, 16);
  EXPECT_EQ(faces, 24);

  // The same scene writes the same file.
  ASSERT_TRUE(Export(path)) << mStatus;
  EXPECT_EQ(mFolder.ReadFile(path), text);

  // The Python reading of the description; meshio's points and cells.
  if (ZnxHasPythonModules("os")) {
    const auto check = ObjLines(Check(path));
    ASSERT_GE(check.size(), 1u);
    EXPECT_EQ(check[0], (std::vector<std::string>{"16", "0", "16", "24", "2", "0"}));
    if (ZnxHasPythonModules("meshio")) {
      ASSERT_GE(check.size(), 2u);
      EXPECT_EQ(check[1], (std::vector<std::string>{"meshio", "16", "24"}));
    }
    EXPECT_EQ(check.size(), ZnxHasPythonModules("meshio") ? 2u : 1u) << "no errors";
  }
  // assimp's meshes and faces.
  if (access("/usr/bin/assimp", X_OK) == 0) {
    std::string out;
    ASSERT_TRUE(ZnxRunTool({"/usr/bin/assimp", "info", path, "-r"}, out));
    int32_t meshes = -1, assimpFaces = -1;
    for (const auto& row : ObjLines(out)) {
      if (row.size() == 2 && row[0] == "Meshes:") meshes = std::stoi(row[1]);
      if (row.size() == 2 && row[0] == "Faces:") assimpFaces = std::stoi(row[1]);
    }
    EXPECT_EQ(meshes, 2);
    EXPECT_EQ(assimpFaces, 24);
  }

  // The project's reader gives the world triangles back.
  ZnxScene* read = ZnxScene::Create(mManager, "read");
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  ASSERT_TRUE(importer->Initialize(path.c_str()));
  ASSERT_TRUE(importer->Import(read));
  importer->Destroy();
  const std::vector<double> back = WorldTriangles(read);
  ASSERT_EQ(back.size(), expected.size());
  for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], expected[i], 1e-6) << i;
}

TEST_F(ObjWriterTest, MaterialsGoToTheLibraryBesideTheFile) {
  ZnxNode* a = AddBox("a");
  GiveMaterial(a, "red");
  AddBox("b", ZnxVector4(5, 0, 0, 0));
  const std::string path = mFolder.Sub("Sub Dir/Scene.OBJ");
  ASSERT_TRUE(Export(path, nullptr, ObjFormat())) << mStatus;
  const std::string text = mFolder.ReadFile(path);
  // The library: the extension replaced, folder and case kept.
  EXPECT_NE(text.find("mtllib Scene.mtl\n\n"), std::string::npos) << text;
  const std::string library = mFolder.ReadFile(mFolder.Sub("Sub Dir/Scene.mtl"));
  ASSERT_FALSE(library.empty());
  // The mesh with a material uses it; the other the default, named after it.
  EXPECT_NE(text.find("g a\n"), std::string::npos);
  EXPECT_LT(text.find("usemtl red\n"), text.find("g b\n"));
  EXPECT_GT(text.find("usemtl default1\n"), text.find("g b\n"));
  EXPECT_EQ(library,
            "# \n# Gridmoor material file\n# Created with Morvane ZNX\n# \n"
            "\nnewmtl red\nKa 0.100000 0.100000 0.100000\nKd 0.500000 0.000000 0.000000\n"
            "Ks 0.200000 0.200000 0.200000\nillum 2\nNs 20.000000\nd 1.000000\nTr 0.000000\n"
            // The default material has none of the colours.
            "\nnewmtl default1\nillum 2\n");
  // An opaque material is opaque to a peer reader.
  if (access("/usr/bin/assimp", X_OK) == 0) {
    EXPECT_DOUBLE_EQ(AssimpOpacity(path, mFolder.Path(), "red"), 1.0);
  } else {
    ADD_FAILURE() << "assimp (assimp-utils) is needed";
  }
  if (ZnxHasPythonModules("os")) {
    const auto check = ObjLines(Check(path));
    ASSERT_GE(check.size(), 1u);
    EXPECT_EQ(check[0], (std::vector<std::string>{"16", "0", "16", "24", "2", "2"}));
    EXPECT_EQ(check.size(), ZnxHasPythonModules("meshio") ? 2u : 1u) << "no errors";
  }
}

TEST_F(ObjWriterTest, LambertEntriesAndNamesWithSpaces) {
  ZnxNode* node = AddBox("my box");
  ZnxMesh* mesh = node->GetMesh();
  ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mesh, "");
  mesh->GetLayer(0)->SetMaterials(element);
  element->SetMappingMode(ZnxLayerElement::eAllSame);
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  element->GetIndexArray().Add(0);
  ZnxSurfaceLambert* lambert = ZnxSurfaceLambert::Create(mManager, "red plastic mat");
  lambert->AmbientColor.Set(ZnxVector3(0, 0, 0));
  lambert->DiffuseColor.Set(ZnxVector3(0.5, 0.25, 1));
  lambert->DiffuseFactor.Set(1.0);
  lambert->TransparentColor.Set(ZnxVector3(1, 1, 1));
  lambert->TransparencyFactor.Set(0.25);
  node->AddMaterial(lambert);
  ASSERT_TRUE(Export(mFolder.Sub("lambert.obj"))) << mStatus;
  const std::string text = mFolder.ReadFile(mFolder.Sub("lambert.obj"));
  // Names as the writer's renaming leaves them (its spaces go) on its copy of the scene.
  EXPECT_NE(text.find("\ng my_box\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nusemtl red_plastic_mat\n"), std::string::npos) << text;
  EXPECT_STREQ(node->GetName(), "my box") << "the scene keeps its names";
  EXPECT_EQ(mFolder.ReadFile(mFolder.Sub("lambert.mtl")),
            "# \n# Gridmoor material file\n# Created with Morvane ZNX\n# \n"
            "\nnewmtl red_plastic_mat\nKa 0.000000 0.000000 0.000000\nKd 0.500000 0.250000 1.000000\n"
            "illum 1\nd 0.750000\nTr 0.250000\n");
  // A quarter transparent is three quarters opaque to a peer reader, and a quarter transparent
  // to the project's own.
  if (access("/usr/bin/assimp", X_OK) == 0) {
    EXPECT_DOUBLE_EQ(AssimpOpacity(mFolder.Sub("lambert.obj"), mFolder.Path(), "red_plastic_mat"), 0.75);
  } else {
    ADD_FAILURE() << "assimp (assimp-utils) is needed";
  }
  ZnxScene* read = ZnxScene::Create(mManager, "read");
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  ASSERT_TRUE(importer->Initialize(mFolder.Sub("lambert.obj").c_str()));
  ASSERT_TRUE(importer->Import(read));
  importer->Destroy();
  ZnxSurfaceLambert* back = nullptr;
  for (int32_t i = 0; i < read->GetMaterialCount(); ++i)
    if (std::string(read->GetMaterial(i)->GetName()) == "red_plastic_mat")
      back = ZnxObjectCast<ZnxSurfaceLambert>(read->GetMaterial(i));
  ASSERT_NE(back, nullptr);
  EXPECT_DOUBLE_EQ(back->TransparencyFactor.Get<double>() * back->TransparentColor.Get<ZnxVector3>()[0], 0.25);
}

TEST_F(ObjWriterTest, OneMaterialWithTwoTexturesMakesTwoEntriesAndCopies) {
  ZnxNode* node = AddBox("box");
  ZnxMesh* mesh = node->GetMesh();
  GiveMaterial(node, "skin");
  GiveUVsByCorner(mesh, 5);
  const std::string first = mFolder.WriteFile("maps/wood.png", "wood bytes");
  const std::string second = mFolder.WriteFile("maps/stone.png", "stone bytes");
  ZnxLayerElementTexture* element = ZnxLayerElementTexture::Create(mesh, "");
  mesh->GetLayer(0)->SetTextures(ZnxLayerElement::eTextureDiffuse, element);
  element->SetMappingMode(ZnxLayerElement::eByPolygon);
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  for (const std::string& file : {first, second}) {
    ZnxFileTexture* texture = ZnxFileTexture::Create(mManager, "map");
    texture->SetFileName(file.c_str());
    element->GetDirectArray().Add(texture);
  }
  for (int32_t p = 0; p < 12; ++p) element->GetIndexArray().Add(p < 6 ? 0 : 1);
  const std::string before = Fingerprint(mScene);
  ASSERT_TRUE(Export(mFolder.Sub("out/textured.obj"))) << mStatus;
  EXPECT_EQ(Fingerprint(mScene), before);
  const std::string text = mFolder.ReadFile(mFolder.Sub("out/textured.obj"));
  const std::string library = mFolder.ReadFile(mFolder.Sub("out/textured.mtl"));
  EXPECT_NE(library.find("\nnewmtl skin\nmap_Kd wood.png\n"), std::string::npos) << library;
  EXPECT_NE(library.find("\nnewmtl skin1\nmap_Kd stone.png\n"), std::string::npos) << library;
  EXPECT_LT(text.find("usemtl skin\n"), text.find("usemtl skin1\n"));
  // A coordinate line per corner, numbered in corner order.
  EXPECT_EQ(mFolder.ReadFile(mFolder.Sub("out/wood.png")), "wood bytes");
  EXPECT_EQ(mFolder.ReadFile(mFolder.Sub("out/stone.png")), "stone bytes");
  if (ZnxHasPythonModules("os")) {
    const auto check = ObjLines(Check(mFolder.Sub("out/textured.obj")));
    ASSERT_GE(check.size(), 1u);
    EXPECT_EQ(check[0], (std::vector<std::string>{"8", "36", "8", "12", "1", "2"}));
    EXPECT_EQ(check.size(), ZnxHasPythonModules("meshio") ? 2u : 1u) << "no errors";
  }
  EXPECT_NE(text.find("f 1/1/1 3/2/3 4/3/4\n"), std::string::npos) << text;

  // An older file of a texture's name beside the output stays as it is; one that cannot be
  // read gives its message and its entry still names it.
  mFolder.WriteFile("again/wood.png", "older");
  ASSERT_EQ(unlink(second.c_str()), 0);
  ASSERT_TRUE(Export(mFolder.Sub("again/textured.obj"))) << mStatus;
  EXPECT_EQ(mFolder.ReadFile(mFolder.Sub("again/wood.png")), "older");
  EXPECT_FALSE(ZnxFileUtils::Exist(mFolder.Sub("again/stone.png").c_str()));
  EXPECT_NE(mFolder.ReadFile(mFolder.Sub("again/textured.mtl")).find("map_Kd stone.png\n"), std::string::npos);
  ZnxUserNotificationEntry* entry = mNotification->GetEntry(7);
  ASSERT_NE(entry, nullptr);
  bool found = false;
  for (int32_t i = 0; i < entry->GetDetailCount(); ++i) {
    found = found || std::string(entry->GetDetail(i)->CStr()) == "Unable to locate texture file \"" + second + "\".\n";
  }
  EXPECT_TRUE(found);
}

TEST_F(ObjWriterTest, ATextureCopyIsARegularFileMadeBesideTheOutputOnly) {
  ZnxNode* node = AddBox("box");
  ZnxMesh* mesh = node->GetMesh();
  GiveMaterial(node, "m");
  const std::string secret = mFolder.WriteFile("secret.txt", "do not copy");
  const std::string link = mFolder.Sub("link.png");
  ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
  for (const std::string& file : {link, std::string("/dev/zero")}) {
    ZnxLayerElementTexture* element = ZnxLayerElementTexture::Create(mesh, "");
    mesh->GetLayer(0)->SetTextures(ZnxLayerElement::eTextureDiffuse, element);
    element->SetMappingMode(ZnxLayerElement::eAllSame);
    element->SetReferenceMode(ZnxLayerElement::eDirect);
    ZnxFileTexture* texture = ZnxFileTexture::Create(mManager, "map");
    texture->SetFileName(file.c_str());
    element->GetDirectArray().Add(texture);
    ASSERT_TRUE(Export(mFolder.Sub("out/linked.obj"))) << mStatus;
    const std::string name = ZnxPathUtils::GetFileName(file.c_str(), true).CStr();
    struct stat info {};
    EXPECT_NE(lstat(mFolder.Sub("out/" + name).c_str(), &info), 0) << "no copy of " << file;
  }
}

TEST_F(ObjWriterTest, MeshesWithAndWithoutNormalsAndCoordinatesNumberEachOnTheirOwn) {
  // Normals per corner and coordinates per point; nothing; normals per point and coordinates
  // per corner.
  ZnxMesh* a = AddBox("a", ZnxVector4(), 1.0, false)->GetMesh();
  ZnxLayerElementNormal* normals = a->CreateElementNormal();
  normals->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  for (int32_t k = 0; k < 36; ++k) normals->GetDirectArray().Add(ZnxVector4(0, 0, 1, 0));
  ZnxLayerElementUV* uvs = a->CreateElementUV("uv");
  uvs->SetMappingMode(ZnxLayerElement::eByVertice);
  uvs->SetReferenceMode(ZnxLayerElement::eDirect);
  for (int32_t i = 0; i < 8; ++i) uvs->GetDirectArray().Add(ZnxVector2(i, 0));
  AddBox("b", ZnxVector4(3, 0, 0, 0), 1.0, false);
  GiveUVsByCorner(AddBox("c", ZnxVector4(6, 0, 0, 0))->GetMesh(), 4);
  const std::string path = mFolder.Sub("mixed.obj");
  ASSERT_TRUE(Export(path)) << mStatus;
  const std::string text = mFolder.ReadFile(path);
  // a: "p/t/n" with n its corner; b: "p"; c: "p/t/n" with t from its own lines after a's.
  EXPECT_NE(text.find("f 1/1/1 3/3/2 4/4/3\n"), std::string::npos);
  EXPECT_NE(text.find("f 9 11 12\n"), std::string::npos);
  EXPECT_NE(text.find("f 17/9/37 19/10/39 20/11/40\n"), std::string::npos) << text;
  if (ZnxHasPythonModules("os")) {
    const auto check = ObjLines(Check(path));
    ASSERT_GE(check.size(), 1u);
    EXPECT_EQ(check[0], (std::vector<std::string>{"24", "12", "44", "36", "3", "0"}));
    EXPECT_EQ(check.size(), ZnxHasPythonModules("meshio") ? 2u : 1u) << "no errors";
  }
}

// A box skinned to link nodes, baked when written; its rest shape without the option.
TEST_F(ObjWriterTest, SkinsAreWrittenInTheirLinksPose) {
  ZnxNode* node = AddBox("box");
  ZnxMesh* mesh = node->GetMesh();
  ZnxSkin* skin = ZnxSkin::Create(mManager, "skin");
  mesh->AddDeformer(skin);
  // Two links, moved up and forward from where they were bound; every point but the last
  // weighted half to each.
  const ZnxVector4 moves[2] = {ZnxVector4(0, 4, 0, 0), ZnxVector4(0, 0, 2, 0)};
  for (const ZnxVector4& move : moves) {
    ZnxNode* link = ZnxNode::Create(mManager, "link");
    link->LclTranslation.Set(ZnxVector3(move[0], move[1], move[2]));
    mScene->GetRootNode()->AddChild(link);
    ZnxCluster* cluster = ZnxCluster::Create(mManager, "cluster");
    cluster->SetLink(link);
    cluster->SetLinkMode(ZnxCluster::eNormalize);
    for (int32_t i = 0; i < 7; ++i) cluster->AddControlPointIndex(i, 0.5);
    skin->AddCluster(cluster);
  }
  const std::string before = Fingerprint(mScene);
  auto points = [&](const std::string& path) {
    std::vector<ZnxVector4> out;
    for (const auto& row : ObjLines(mFolder.ReadFile(path))) {
      if (!row.empty() && row[0] == "v") out.emplace_back(std::stod(row[1]), std::stod(row[2]), std::stod(row[3]), 1.0);
    }
    return out;
  };
  ASSERT_TRUE(Export(mFolder.Sub("skinned.obj"))) << mStatus;
  EXPECT_EQ(Fingerprint(mScene), before) << "the bake happens on a copy";
  std::vector<ZnxVector4> baked = points(mFolder.Sub("skinned.obj"));
  ASSERT_EQ(baked.size(), 8u);
  for (int32_t i = 0; i < 8; ++i) {
    // The mean of the two links' moves; the unweighted point stays.
    const ZnxVector4 shift = i < 7 ? ZnxVector4(0, 2, 1, 0) : ZnxVector4();
    for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(baked[i][k], BoxCorner(i)[k] + shift[k], 1e-6) << i;
  }
  // Moved points keep their normals' directions (a move turns nothing).
  const std::string text = mFolder.ReadFile(mFolder.Sub("skinned.obj"));
  EXPECT_NE(text.find("vn -0.577350 -0.577350 -0.577350\n"), std::string::npos) << text;
  ASSERT_TRUE(Export(mFolder.Sub("rest.obj"), [&] {
    mSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Deformation", false);
  }));
  baked = points(mFolder.Sub("rest.obj"));
  ASSERT_EQ(baked.size(), 8u);
  for (int32_t i = 0; i < 8; ++i) {
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(baked[i][k], BoxCorner(i)[k]);
  }
}

TEST_F(ObjWriterTest, BlendShapesApplyTheirWeight) {
  ZnxNode* node = AddBox("box");
  ZnxMesh* mesh = node->GetMesh();
  ZnxBlendShape* blend = ZnxBlendShape::Create(mManager, "blend");
  mesh->AddDeformer(blend);
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mManager, "channel");
  blend->AddBlendShapeChannel(channel);
  ZnxShape* target = ZnxShape::Create(mManager, "target");
  target->InitControlPoints(8);
  for (int32_t i = 0; i < 8; ++i) target->SetControlPointAt(BoxCorner(i) + ZnxVector4(3, 0, 0, 0), i);
  channel->AddTargetShape(target, 100.0);
  // At 0 nothing moves; at 40 points go 40 % of the way; at the full weight all of it.
  for (const double percent : {0.0, 40.0, 100.0}) {
    ZnxBlendShapeChannel::SetDeformPercent(channel, percent);
    const std::string path = mFolder.Sub("blend" + std::to_string(int(percent)) + ".obj");
    ASSERT_TRUE(Export(path)) << mStatus;
    int32_t i = 0;
    for (const auto& row : ObjLines(mFolder.ReadFile(path))) {
      if (row.empty() || row[0] != "v") continue;
      EXPECT_NEAR(std::stod(row[1]), BoxCorner(i)[0] + 3.0 * percent / 100.0, 1e-6) << percent;
      EXPECT_NEAR(std::stod(row[2]), BoxCorner(i)[1], 1e-6);
      ++i;
    }
    EXPECT_EQ(i, 8);
    EXPECT_EQ(mesh->GetControlPointAt(0)[0], -1.0) << "the scene's mesh is not baked";
  }
}

TEST_F(ObjWriterTest, AFailedWriteFailsTheExportAndLeavesNoFile) {
  AddBox("box");
  GiveMaterial(mScene->GetRootNode()->GetChild(0), "m");
  // A device that takes no byte: the export fails with a status, never as a success.
  struct stat info {};
  if (stat("/dev/full", &info) == 0) {
    EXPECT_FALSE(Export("/dev/full", nullptr, ObjFormat()));
    EXPECT_NE(mStatusCode, 0);
    EXPECT_FALSE(mStatus.empty());
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device is still there";
  }
  // A folder that takes no file.
  EXPECT_FALSE(Export("/proc/no/such.obj"));
  EXPECT_NE(mStatusCode, 0);
  // Nothing left of a failed export: a library whose place is a folder stops the write.
  ASSERT_EQ(mkdir(mFolder.Sub("blocked.mtl").c_str(), 0777), 0);
  EXPECT_FALSE(Export(mFolder.Sub("blocked.obj")));
  EXPECT_FALSE(ZnxFileUtils::Exist(mFolder.Sub("blocked.obj").c_str()));
}

TEST_F(ObjWriterTest, LibraryPathReplacesTheExtensionOnly) {
  EXPECT_EQ(ZnxObjWriter::MaterialLibraryPath("/Work/a.objects/Scene.OBJ"), "/Work/a.objects/Scene.mtl");
  EXPECT_EQ(ZnxObjWriter::MaterialLibraryPath("/Work/a.objects/scene"), "/Work/a.objects/scene.mtl");
  EXPECT_EQ(ZnxObjWriter::MaterialLibraryPath("x.obj"), "x.mtl");
}

}  // namespace
