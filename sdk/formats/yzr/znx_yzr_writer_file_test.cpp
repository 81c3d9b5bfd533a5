// The YZR writer's promises about files and scenes: the same scene gives the same bytes and is
// left exactly as it was; a failed export leaves no file; meshes beyond the format's 16-bit
// counts are written in several records; one failure does not fail the next export.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/znx_yzr_writer_test_support.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_light.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

using namespace yzr_writer_test;

class YzrWriterFiles : public YzrWriterTest {
 protected:
  // The whole scene as the native writer's ASCII form: every object, property, connection,
  // array and key an export could touch.
  // (Less the time the dump itself was written.)
  std::string Dump() {
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
    FillNativeFormatWriterIOSettings(settings, nullptr);
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "dump");
    const std::string path = mFolder + "/dump.znx";
    EXPECT_TRUE(exporter->Initialize(path.c_str(), 1, settings));
    EXPECT_TRUE(exporter->Export(mScene));
    exporter->Destroy();
    settings->Destroy();
    std::istringstream lines(ReadBytes(path));
    std::filesystem::remove(path);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
      bool clock = false;
      for (const char* field : {"Year:", "Month:", "Day:", "Hour:", "Minute:", "Second:", "Millisecond:"}) {
        clock = clock || line.find(field) != std::string::npos;
      }
      if (!clock) text += line + "\n";
    }
    return text;
  }

  void BuildScene() {
    ZnxManager* m = mManager;
    const std::vector<ZnxVector4> quad = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    // A material with a texture connected to it, on a mesh whose UVs are by polygon vertex.
    ZnxMesh* textured = MakeMesh(m, quad, {{0, 1, 2, 3}});
    ZnxLayerElementUV* uvs = ZnxLayerElementUV::Create(textured, "map1");
    uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(ZnxLayerElement::eDirect);
    for (const auto& uv : {ZnxVector2(0, 0), ZnxVector2(1, 0), ZnxVector2(1, 1), ZnxVector2(0, 1)}) {
      uvs->GetDirectArray().Add(uv);
    }
    textured->GetLayer(0)->SetUVs(uvs);
    textured->InitMaterialIndices(ZnxLayerElement::eAllSame);
    textured->GetLayer(0)->GetMaterials()->GetIndexArray().Add(0);
    ZnxNode* cube = AddNode("Cube", textured);
    ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mScene, "Painted");
    cube->AddMaterial(phong);
    ZnxFileTexture* texture = ZnxFileTexture::Create(mScene, "paint");
    texture->SetFileName((mFolder + "/paint_with_a_long_name.png").c_str());
    phong->DiffuseColor.ConnectSource(texture);
    // A clashing name, a name with characters the format drops, a curve without keys.
    ZnxNode* second = AddNode("Cube", MakeMesh(m, quad, {{0, 1, 2}, {0, 2, 3}}));
    second->LclTranslation.GetCurveNodeInLayer(Layer(), true);
    second->LclTranslation.GetCurveInLayer(Layer(), "Lcl Translation", "X", true);
    AddNode("Box.001", MakeMesh(m, quad, {{0, 1, 2, 3}}), second);
    // A textured mesh without material.
    ZnxMesh* bare = MakeMesh(m, quad, {{0, 1, 2, 3}});
    bare->InitTextureIndices(ZnxLayerElement::eAllSame, ZnxLayerElement::eTextureDiffuse);
    ZnxLayerElementTexture* element = bare->GetLayer(0)->GetTextures(ZnxLayerElement::eTextureDiffuse);
    element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    element->GetDirectArray().Add(texture);
    element->GetIndexArray().Add(0);
    AddNode("Bare", bare);
    // A patch, written as its tessellation.
    ZnxPatch* patch = ZnxPatch::Create(m, "");
    patch->InitControlPoints(4, ZnxPatch::eLinear, 3, ZnxPatch::eLinear);
    patch->SetStep(1, 1);
    for (int32_t j = 0; j < 3; ++j) {
      for (int32_t i = 0; i < 4; ++i) patch->GetControlPoints()[j * 4 + i] = ZnxVector4(i, j, 0, 1);
    }
    AddNode("Sheet", patch);
    // A camera with an animated vertical field of view and a target; a spot light.
    ZnxCamera* camera = ZnxCamera::Create(m, "");
    camera->SetApertureMode(ZnxCamera::eVertical);
    ZnxNode* cam = AddNode("Cam", camera);
    ZnxNode* aim = AddNode("Aim");
    cam->SetTarget(aim);
    Keys(camera->FieldOfView, nullptr, {{0.0, 30.0f}, {1.0, 50.0f}});
    Keys(cube->LclRotation, "Y", {{0.0, 0.0f}, {0.5, 90.0f}});
    ZnxLight* light = ZnxLight::Create(m, "");
    light->LightType.Set<int32_t>(ZnxLight::eSpot);
    AddNode("Spot", light);
  }
};

TEST_F(YzrWriterFiles, TheSameSceneGivesTheSameBytesAndStaysAsItWas) {
  BuildScene();
  const std::string before = Dump();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(Export("a.yzr", {{"TexuvbyPoly", true}})) << mStatusText;
  ASSERT_TRUE(Export("b.yzr", {{"TexuvbyPoly", true}})) << mStatusText;
  const std::string first = ReadBytes(mFolder + "/a.yzr");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, ReadBytes(mFolder + "/b.yzr"));
  EXPECT_EQ(Dump(), before);
  // Something of each part was written.
  ASSERT_NE(Open(mFolder + "/a.yzr"), nullptr);
  EXPECT_EQ(YzrGetMeshCount(mDatabase), 5);
  EXPECT_EQ(YzrGetCameraCount(mDatabase), 1);
  EXPECT_EQ(YzrGetSpotLightCount(mDatabase), 1);
  EXPECT_GE(YzrGetMaterialCount(mDatabase), 2);
  YzrMesh* cube = nullptr;
  YzrGetMeshByName(mDatabase, "Cube", &cube);
  ASSERT_NE(cube, nullptr);
  // One point per polygon corner, each with its own coordinate.
  EXPECT_EQ(cube->vertexCount, 4);
  EXPECT_EQ(cube->texVertices[2].u, 1.0f);
  YzrReleaseMesh(&cube);
}

TEST_F(YzrWriterFiles, AFailedExportLeavesNoFileAndTheNextOneWorks) {
  AddNode("Tri", MakeMesh(mManager, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}}));
  EXPECT_FALSE(Export("missing/scene.yzr"));
  EXPECT_NE(mStatusText, "");
  EXPECT_FALSE(std::filesystem::exists(mFolder + "/missing"));
  // A toolkit error left behind by earlier work is not this export's.
  YzrPushError(ERR_READING_FILE);
  ASSERT_TRUE(Export("scene.yzr")) << mStatusText;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(mFolder)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"scene.yzr"});
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(YzrGetMeshCount(mDatabase), 1);
}

// A mesh of 70,000 points in 17,500 quads: written as records under 65536 points and faces each,
// every one an object node of its own with a unique name.
TEST_F(YzrWriterFiles, LargeMeshesAreSplitIntoRecords) {
  std::vector<ZnxVector4> points;
  std::vector<std::vector<int32_t>> quads;
  for (int32_t q = 0; q < 17500; ++q) {
    const int32_t first = int32_t(points.size());
    for (int32_t c = 0; c < 4; ++c) points.push_back(ZnxVector4(q + (c == 1 || c == 2), (c >= 2), 0, 1));
    quads.push_back({first, first + 1, first + 2, first + 3});
  }
  ASSERT_EQ(points.size(), 70000u);
  AddNode("Big", MakeMesh(mManager, points, quads));
  ASSERT_TRUE(Export("scene.yzr", {{"ReferenceNode", false}})) << mStatusText;
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(YzrGetMeshCount(mDatabase), 2);
  int32_t faces = 0;
  std::vector<std::string> names;
  for (int32_t i = 0; i < 2; ++i) {
    YzrMesh* mesh = nullptr;
    YzrGetMeshByIndex(mDatabase, i, &mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->vertexCount, 65535);
    faces += mesh->faceCount;
    names.push_back(mesh->name);
    for (uint16_t f = 0; f < mesh->faceCount; ++f) {
      ASSERT_LT(mesh->faces[f].v1, mesh->vertexCount);
      ASSERT_LT(mesh->faces[f].v3, mesh->vertexCount);
    }
    YzrReleaseMesh(&mesh);
  }
  EXPECT_EQ(faces, 35000);
  EXPECT_EQ(names, (std::vector<std::string>{"Big", "Big1"}));
  EXPECT_EQ(YzrGetObjectNodeCount(mDatabase), 2);
}

}  // namespace
