// Written YZR files against readers that are not the writer: assimp's import of the chunk
// layout (counts, and through its XML dump node names, colours and world-space points), the
// independent chunk walker, a numpy model of the rotation keys, and the YZR reader's round trip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_test_tool.h"
#include "sdk/formats/yzr/znx_yzr_writer_test_support.h"
#include "sdk/io/znx_importer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_light.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

using namespace yzr_writer_test;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kAssimp = "/usr/bin/assimp";

class YzrWriterTools : public YzrWriterTest {
 protected:
  // Two meshes (a flat-shaded box and a smooth lid below it, each with a material), an omni and
  // a spot light, and a camera looking at a target; the lid turns over 20 frames.
  void BuildScene() {
    ZnxMesh* flat = FlatCube(mManager);
    ZnxLayerElementUV* uvs = ZnxLayerElementUV::Create(flat, "map1");
    uvs->SetMappingMode(ZnxLayerElement::eByVertice);
    for (int32_t i = 0; i < flat->GetControlPointsCount(); ++i) uvs->GetDirectArray().Add(ZnxVector2((i % 4) / 3.0, (i / 4) / 5.0));
    flat->GetLayer(0)->SetUVs(uvs);
    mBox = AddNode("Box", flat);
    mBox->LclTranslation.Set(ZnxVector3(1, 2, 3));
    mBox->LclRotation.Set(ZnxVector3(10, 20, 30));
    mBox->LclScaling.Set(ZnxVector3(2, 2, 2));
    // Texture coordinates are written for textured meshes: the box's material has a map.
    ZnxSurfacePhong* red = Material("Red", 1, 0, 0);
    mBox->AddMaterial(red);
    flat->InitMaterialIndices(ZnxLayerElement::eAllSame);
    flat->GetLayer(0)->GetMaterials()->GetIndexArray().Add(0);
    ZnxFileTexture* texture = ZnxFileTexture::Create(mScene, "paint");
    texture->SetFileName(VISTREL_TESTDATA_DIR "/crate.png");
    red->DiffuseColor.ConnectSource(texture);

    std::vector<ZnxVector4> corners, normals;
    for (int32_t i = 0; i < 8; ++i) {
      const ZnxVector4 p((i & 1) - 0.5, ((i >> 1) & 1) - 0.5, ((i >> 2) & 1) - 0.5, 1);
      corners.push_back(p);
      normals.push_back(ZnxVector4(p[0], p[1], p[2], 0) * (1 / std::sqrt(0.75)));
    }
    mLid = AddNode("Lid",
                   MakeMesh(mManager, corners,
                            {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}, normals),
                   mBox);
    mLid->LclTranslation.Set(ZnxVector3(0, 1, 0));
    mLid->AddMaterial(Material("Blue", 0, 0, 1));
    Keys(mLid->LclRotation, "X", {{0.0, 0.0f}, {20.0 / 30, 45.0f}});
    Keys(mLid->LclRotation, "Y", {{0.0, 10.0f}, {20.0 / 30, 100.0f}});
    Keys(mLid->LclRotation, "Z", {{0.0, -20.0f}, {20.0 / 30, 30.0f}});
    Keys(mLid->LclTranslation, "Y", {{0.0, 1.0f}, {20.0 / 30, 2.0f}});

    ZnxLight* omni = ZnxLight::Create(mManager, "");
    omni->Color.Set(ZnxVector3(1, 0.5, 0.25));
    omni->Intensity.Set<double>(80.0);
    AddNode("Lamp", omni)->LclTranslation.Set(ZnxVector3(0, 10, 0));
    ZnxLight* spot = ZnxLight::Create(mManager, "");
    spot->LightType.Set<int32_t>(ZnxLight::eSpot);
    spot->OuterAngle.Set<double>(35.0);
    ZnxNode* spotNode = AddNode("Spot", spot);
    spotNode->LclTranslation.Set(ZnxVector3(5, 5, 5));
    spotNode->SetTarget(AddNode("SpotAim"));
    ZnxCamera* camera = ZnxCamera::Create(mManager, "");
    camera->SetApertureMode(ZnxCamera::eHorizontal);
    camera->FieldOfView.Set<double>(50.0);
    ZnxNode* cam = AddNode("Cam", camera);
    cam->LclTranslation.Set(ZnxVector3(0, 3, 12));
    ZnxNode* aim = AddNode("CamAim");
    aim->LclTranslation.Set(ZnxVector3(1, 1, 0));
    cam->SetTarget(aim);
  }

  ZnxSurfacePhong* Material(const char* name, double r, double g, double b) {
    ZnxSurfacePhong* material = ZnxSurfacePhong::Create(mScene, name);
    material->DiffuseColor.Set(ZnxVector3(r, g, b));
    material->DiffuseFactor.Set<double>(1.0);
    return material;
  }

  bool ExportScene() { return Export("scene.yzr", {{"ReferenceNode", false}}); }

  ZnxNode* mBox = nullptr;
  ZnxNode* mLid = nullptr;

  // Every point of the scene's meshes in world space at time 0, by node name.
  std::map<std::string, std::vector<ZnxVector4>> WorldPoints() {
    std::map<std::string, std::vector<ZnxVector4>> points;
    for (ZnxNode* node : {mBox, mLid}) {
      const ZnxAffineMatrix world = node->EvaluateGlobalTransform(ZnxTime(0));
      ZnxMesh* mesh = node->GetMesh();
      for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i) {
        points[node->GetName()].push_back(world.MultiplyPoint(mesh->GetControlPoints()[i]));
      }
    }
    return points;
  }

  // A direction through the matrix, made unit length.
  static ZnxVector4 Direction(const ZnxAffineMatrix& m, const ZnxVector4& d) {
    ZnxVector4 v = m.MultiplyPoint(ZnxVector4(d[0], d[1], d[2], 1)) - m.MultiplyPoint(ZnxVector4(0, 0, 0, 1));
    v[3] = 0;
    v.Normalize();
    return v;
  }
  static double Distance(const ZnxVector4& a, const ZnxVector4& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
  }
  // True when each point has one of the others within the tolerance, both ways.
  static bool SamePointSet(const std::vector<ZnxVector4>& a, const std::vector<ZnxVector4>& b, double tolerance,
                           std::string& report) {
    for (const auto* pair : {&a, &b}) {
      const std::vector<ZnxVector4>& from = *pair;
      const std::vector<ZnxVector4>& to = pair == &a ? b : a;
      for (const ZnxVector4& p : from) {
        double best = 1e300;
        for (const ZnxVector4& q : to) best = std::min(best, Distance(p, q));
        if (best > tolerance) {
          report = "no match within " + std::to_string(tolerance) + " for (" + std::to_string(p[0]) + ", " +
                   std::to_string(p[1]) + ", " + std::to_string(p[2]) + "): " + std::to_string(best);
          return false;
        }
      }
    }
    return !a.empty() && !b.empty();
  }

  ZnxNode* Find(ZnxScene* scene, const char* name) {
    std::vector<ZnxNode*> stack{scene->GetRootNode()};
    while (!stack.empty()) {
      ZnxNode* node = stack.back();
      stack.pop_back();
      if (std::string(node->GetName()) == name) return node;
      for (int32_t c = 0; c < node->GetChildCount(); ++c) stack.push_back(node->GetChild(c));
    }
    return nullptr;
  }
};

// assimp's import of the chunk layout: its counts are the scene's (targets are no nodes to
// it), and through its XML dump the node names, the diffuse colours and every vertex placed by
// the node matrices (times the file's master scale) are the scene's.
TEST_F(YzrWriterTools, AssimpReadsTheSceneBack) {
  if (access(kAssimp, X_OK) != 0 || !ZnxHasPythonModules("numpy")) GTEST_SKIP() << "assimp-utils or numpy missing";
  BuildScene();
  ASSERT_TRUE(ExportScene()) << mStatusText;
  std::string output;
  ASSERT_TRUE(ZnxRunTool({kAssimp, "info", mPath, "-r"}, output)) << output;
  std::map<std::string, int> counts;
  std::istringstream info(output);
  for (std::string line; std::getline(info, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.find('(') != std::string::npos) continue;
    counts[line.substr(0, colon)] = std::atoi(line.c_str() + colon + 1);
  }
  // Its own root and the five nodes; two meshes of 12 triangles, their two materials.
  EXPECT_EQ(counts["Nodes"], 6) << output;
  EXPECT_EQ(counts["Meshes"], 2) << output;
  EXPECT_EQ(counts["Materials"], 2) << output;
  EXPECT_EQ(counts["Cameras"], 1) << output;
  EXPECT_EQ(counts["Lights"], 2) << output;
  EXPECT_EQ(counts["Faces"], 24) << output;

  const std::string dump = mFolder + "/scene.assxml";
  ASSERT_TRUE(ZnxRunTool({kAssimp, "dump", mPath, dump}, output)) << output;
  ASSERT_TRUE(ZnxRunTool({kPython, VISTREL_TESTDATA_DIR "/check_assimp.py", dump}, output)) << output;
  std::vector<std::string> nodes;
  std::map<std::string, std::vector<double>> colours;
  std::map<std::string, std::vector<ZnxVector4>> points;
  std::istringstream lines(output);
  for (std::string kind, name; lines >> kind >> name;) {
    double x, y, z;
    if (kind == "node") nodes.push_back(name);
    if (kind == "material" && lines >> x >> y >> z) colours[name] = {x, y, z};
    if (kind == "point" && lines >> x >> y >> z) points[name].push_back(ZnxVector4(x, y, z, 1) * 0.393700787);
  }
  std::sort(nodes.begin(), nodes.end());
  EXPECT_EQ(nodes, (std::vector<std::string>{"Box", "Cam", "Lamp", "Lid", "Spot"}));
  // A textured material's name tells its mesh, material and texture.
  EXPECT_EQ(colours["1.Mat0Tex0"], (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(colours["Blue"], (std::vector<double>{0, 0, 1}));
  const auto expected = WorldPoints();
  for (const char* name : {"Box", "Lid"}) {
    std::string report;
    EXPECT_TRUE(SamePointSet(points[name], expected.at(name), 1e-5, report)) << name << ": " << report;
  }
}

// The independent walker finds the written file well nested, without PARENT_NAME or emptied
// chunks and in rank order; the numpy model's composition of the rotation keys gives the
// node's rotation at every sampled frame.
TEST_F(YzrWriterTools, WalkerAndNumpyAgree) {
  if (!ZnxHasPythonModules("numpy")) GTEST_SKIP() << "python3-numpy is not installed";
  BuildScene();
  ASSERT_TRUE(ExportScene()) << mStatusText;
  std::string output;
  EXPECT_TRUE(ZnxRunTool({kPython, VISTREL_TESTDATA_DIR "/walk_chunks.py", "--written", mPath}, output)) << output;
  ASSERT_TRUE(ZnxRunTool({kPython, VISTREL_TESTDATA_DIR "/check_numpy.py", mPath}, output)) << output;
  int32_t rotations = 0;
  std::istringstream lines(output);
  for (std::string kind, name; lines >> kind >> name;) {
    if (kind == "point") {
      double skip;
      lines >> skip >> skip >> skip >> skip;
      continue;
    }
    int64_t frame;
    double expected[9];
    lines >> frame;
    for (double& v : expected) lines >> v;
    ZnxNode* node = name == "Lid" ? mLid : name == "Box" ? mBox : nullptr;
    ASSERT_NE(node, nullptr) << name;
    ZnxTime time;
    time.SetFrame(frame, 6);
    ZnxAffineMatrix m;
    m.SetRotation(node->EvaluateLocalRotation(time));
    for (int32_t r = 0; r < 3; ++r) {
      for (int32_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(m.Get(r, c), expected[r * 3 + c], 1e-5) << name << " frame " << frame;
      }
    }
    ++rotations;
  }
  // Frames 0 to 20 of the lid and of the box, whose interval takes in its child's curves.
  EXPECT_EQ(rotations, 21 + 21);
}

// The YZR reader takes the file back: names, world positions, texture coordinates, normals by
// smoothing group, materials, lights, the camera and the animated lid at frames 0, 10 and 20.
TEST_F(YzrWriterTools, TheReaderTakesTheSceneBack) {
  BuildScene();
  ASSERT_TRUE(ExportScene()) << mStatusText;
  ZnxScene* back = ZnxScene::Create(mManager, "back");
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  ASSERT_TRUE(importer->Initialize(mPath.c_str()));
  importer->GetIOSettings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Vep_yzr|ReferenceNode", true);
  ASSERT_TRUE(importer->Import(back)) << importer->GetStatus().GetErrorString();
  importer->Destroy();

  for (const char* name : {"Box", "Lid", "Lamp", "Spot", "Cam"}) ASSERT_NE(Find(back, name), nullptr) << name;
  EXPECT_EQ(Find(back, "Lid")->GetParent(), Find(back, "Box"));
  const auto expected = WorldPoints();
  for (const char* name : {"Box", "Lid"}) {
    ZnxNode* node = Find(back, name);
    const ZnxAffineMatrix world = node->EvaluateGlobalTransform(ZnxTime(0));
    std::vector<ZnxVector4> points;
    for (int32_t i = 0; i < node->GetMesh()->GetControlPointsCount(); ++i) {
      points.push_back(world.MultiplyPoint(node->GetMesh()->GetControlPoints()[i]));
    }
    std::string report;
    EXPECT_TRUE(SamePointSet(points, expected.at(name), 1e-5, report)) << name << ": " << report;
  }
  // Every flat triangle has a smoothing group of its own, so its three points are its own; the
  // smooth lid shares its corners.
  ZnxMesh* box = Find(back, "Box")->GetMesh();
  EXPECT_EQ(box->GetControlPointsCount(), 36);
  EXPECT_EQ(Find(back, "Lid")->GetMesh()->GetControlPointsCount(), 8);
  const ZnxAffineMatrix boxWorld = Find(back, "Box")->EvaluateGlobalTransform(ZnxTime(0));
  const ZnxAffineMatrix sceneWorld = mBox->EvaluateGlobalTransform(ZnxTime(0));
  ZnxLayerElementNormal* normals = box->GetLayer(0)->GetNormals();
  ZnxLayerElementUV* uvs = box->GetLayer(0)->GetUVs();
  ASSERT_NE(normals, nullptr);
  ASSERT_NE(uvs, nullptr);
  // Each point back has the position, normal and texture coordinate of one point of the scene.
  ZnxMesh* flat = mBox->GetMesh();
  for (int32_t p = 0; p < box->GetPolygonCount(); ++p) {
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t cp = box->GetPolygonVertex(p, c);
      const ZnxVector4 position = boxWorld.MultiplyPoint(box->GetControlPoints()[cp]);
      ZnxVector4 normal = Direction(boxWorld, normals->GetDirectArray().GetAt(cp));
      const ZnxVector2 uv = uvs->GetDirectArray().GetAt(uvs->GetIndexArray().GetAt(box->GetPolygonVertexIndex(p) + c));
      bool found = false;
      for (int32_t i = 0; i < flat->GetControlPointsCount() && !found; ++i) {
        const ZnxVector4 original = sceneWorld.MultiplyPoint(flat->GetControlPoints()[i]);
        const ZnxVector4 originalNormal =
            Direction(sceneWorld, flat->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(i));
        const ZnxVector2 originalUv = flat->GetLayer(0)->GetUVs()->GetDirectArray().GetAt(i);
        found = Distance(position, original) < 1e-5 && Distance(normal, originalNormal) < 1e-5 &&
                std::fabs(uv[0] - originalUv[0]) < 1e-6 && std::fabs(uv[1] - originalUv[1]) < 1e-6;
      }
      EXPECT_TRUE(found) << "polygon " << p << " corner " << c << " at " << position[0] << "," << position[1] << ","
                         << position[2] << " n " << normal[0] << "," << normal[1] << "," << normal[2] << " uv " << uv[0]
                         << "," << uv[1];
    }
  }

  auto diffuse = [](ZnxNode* node) { return node->GetMaterial(0)->FindProperty("DiffuseColor").Get<ZnxVector3>(); };
  EXPECT_EQ(diffuse(Find(back, "Box")), ZnxVector3(1, 0, 0));
  EXPECT_EQ(diffuse(Find(back, "Lid")), ZnxVector3(0, 0, 1));
  ZnxLight* lamp = Find(back, "Lamp")->GetLight();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->LightType.Get<int32_t>(), int32_t(ZnxLight::ePoint));
  EXPECT_EQ(lamp->Color.Get<ZnxVector3>(), ZnxVector3(1, 0.5, 0.25));
  EXPECT_NEAR(lamp->Intensity.Get<double>(), 80.0, 1e-4);
  EXPECT_NEAR(Distance(Find(back, "Lamp")->EvaluateGlobalTransform(ZnxTime(0)).GetTranslation(), ZnxVector4(0, 10, 0, 1)),
              0.0, 1e-5);
  ZnxLight* spot = Find(back, "Spot")->GetLight();
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->LightType.Get<int32_t>(), int32_t(ZnxLight::eSpot));
  EXPECT_NEAR(spot->OuterAngle.Get<double>(), 35.0, 1e-5);
  ZnxNode* cam = Find(back, "Cam");
  ASSERT_NE(cam->GetCamera(), nullptr);
  EXPECT_NEAR(cam->GetCamera()->FieldOfView.Get<double>(), 50.0, 1e-4);
  EXPECT_NEAR(Distance(cam->EvaluateGlobalTransform(ZnxTime(0)).GetTranslation(), ZnxVector4(0, 3, 12, 1)), 0.0, 1e-5);
  ASSERT_NE(cam->GetTarget(), nullptr);
  EXPECT_NEAR(Distance(cam->GetTarget()->EvaluateGlobalTransform(ZnxTime(0)).GetTranslation(), ZnxVector4(1, 1, 0, 1)),
              0.0, 1e-5);

  // The lid's local transform at the keyed frames, in the take the reader made.
  ZnxNode* lid = Find(back, "Lid");
  back->SetCurrentAnimationStack(back->GetSourceObject<ZnxAnimStack>(0));
  for (int64_t frame : {0, 10, 20}) {
    ZnxTime time;
    time.SetFrame(frame, 6);
    const ZnxAffineMatrix got = lid->EvaluateLocalTransform(time);
    const ZnxAffineMatrix want = mLid->EvaluateLocalTransform(time);
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(got.Get(r, c), want.Get(r, c), 1e-5) << "frame " << frame;
    }
  }
}

}  // namespace
