// Two threads, each with a manager of its own, import at the same time. Every SDK object
// belongs to the manager that made it, so two managers must not meet through anything the
// process shares (lookups installed at creation, name pools, caches, walk state).

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// A cube with a textured material under a parent, a camera, a light and one curve on the
// parent's X translation: keys 0 at 0 s and 10 at 1 s.
void BuildScene(ZnxScene* scene) {
  ZnxNode* parent = ZnxNode::Create(scene, "Parent");
  scene->GetRootNode()->AddChild(parent);
  ZnxMesh* mesh = ZnxMesh::Create(scene, "CubeMesh");
  mesh->InitControlPoints(8);
  for (int32_t i = 0; i < 8; ++i) {
    mesh->SetControlPointAt(ZnxVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1), i);
  }
  const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& face : faces) {
    mesh->BeginPolygon();
    for (int32_t corner : face) mesh->AddPolygon(corner);
    mesh->EndPolygon();
  }
  mesh->GenerateNormals(true, true, false);
  ZnxNode* cube = ZnxNode::Create(scene, "Cube");
  cube->SetNodeAttribute(mesh);
  parent->AddChild(cube);
  ZnxSurfacePhong* material = ZnxSurfacePhong::Create(scene, "Paint");
  ZnxFileTexture* texture = ZnxFileTexture::Create(scene, "Grain");
  texture->SetFileName("grain.png");
  material->DiffuseColor.ConnectSource(texture);
  cube->AddMaterial(material);

  ZnxNode* camera = ZnxNode::Create(scene, "Camera");
  camera->SetNodeAttribute(ZnxCamera::Create(scene, "CameraShape"));
  scene->GetRootNode()->AddChild(camera);
  ZnxNode* lamp = ZnxNode::Create(scene, "Lamp");
  lamp->SetNodeAttribute(ZnxLight::Create(scene, "LampShape"));
  scene->GetRootNode()->AddChild(lamp);

  ZnxAnimStack* stack = ZnxAnimStack::Create(scene, "Take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(scene, "Base");
  stack->AddMember(layer);
  ZnxAnimCurveNode* curveNode = parent->LclTranslation.GetCurveNodeInLayer(layer, true);
  ZnxAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
  curve->KeyModifyBegin();
  curve->KeySetValue(curve->KeyAdd(ZnxTime(0)), 0.0f);
  curve->KeySetValue(curve->KeyAdd(ZnxTime(ZnxTime::kOneSecond)), 10.0f);
  curve->KeyModifyEnd();
}

// Writes the scene with the native writer of the given id (0 binary, 1 ASCII, 4 the 6.x ASCII).
bool ExportNative(const std::string& path, int32_t writerId) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  FillNativeFormatWriterIOSettings(settings, nullptr);
  ZnxScene* scene = ZnxScene::Create(manager, "Source");
  BuildScene(scene);
  ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
  const bool written = exporter->Initialize(path.c_str(), writerId, settings) && exporter->Export(scene);
  manager->Destroy();
  return written;
}

// What one import found: the names of the nodes below the root, depth first, each with the
// polygon count of its mesh and the names of its materials ("Cube[6:Paint]"); and the X
// translation of "Parent" half-way through its curve (keys 0 and 10, so 5 whether linear or
// cubic with flat ends), or -1 without that node.
struct ImportResult {
  bool mImported = false;
  std::string mNodes;
  double mHalfWayX = -1;
};

std::string Describe(ZnxNode* node) {
  std::string text = node->GetName();
  ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(node->GetNodeAttribute());
  if (mesh || node->GetMaterialCount() > 0) {
    text += "[" + std::to_string(mesh ? mesh->GetPolygonCount() : 0);
    for (int32_t m = 0; m < node->GetMaterialCount(); ++m) text += std::string(":") + node->GetMaterial(m)->GetName();
    text += "]";
  }
  for (int32_t c = 0; c < node->GetChildCount(); ++c) text += " " + Describe(node->GetChild(c));
  return text;
}

// Imports into a new scene of the manager, describes it and destroys it.
ImportResult ImportInto(ZnxManager* manager, const std::string& path) {
  ImportResult result;
  ZnxScene* scene = ZnxScene::Create(manager, "Imported");
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  result.mImported = importer->Initialize(path.c_str()) && importer->Import(scene);
  importer->Destroy();
  ZnxNode* root = scene->GetRootNode();
  for (int32_t c = 0; c < root->GetChildCount(); ++c) result.mNodes += (c ? " " : "") + Describe(root->GetChild(c));
  if (ZnxNode* parent = root->FindChild("Parent")) {
    result.mHalfWayX = parent->EvaluateLocalTranslation(ZnxTime(ZnxTime::kOneSecond / 2))[0];
  }
  scene->Destroy();
  return result;
}

// Each thread makes a manager of its own twice and imports every file into it several times;
// all threads start together. Managers made and destroyed while the other thread imports test
// what the first and last manager set up and release; the imports in between, with no lock
// taken between the threads, let ThreadSanitizer see what else they share. Returns every
// result, thread by thread.
constexpr int32_t kManagersPerThread = 2;
std::vector<std::vector<ImportResult>> ImportOnThreads(const std::vector<std::string>& files, int32_t threads,
                                                       int32_t rounds) {
  std::vector<std::vector<ImportResult>> results(threads);
  std::atomic<int32_t> ready{0};
  std::vector<std::thread> workers;
  for (int32_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      for (int32_t m = 0; m < kManagersPerThread; ++m) {
        ZnxManager* manager = ZnxManager::Create();
        if (!manager) continue;
        for (int32_t round = 0; round < rounds; ++round) {
          for (const std::string& file : files) results[t].push_back(ImportInto(manager, file));
        }
        manager->Destroy();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return results;
}

// Every import on every thread found the same scene.
void ExpectEveryImport(const std::vector<std::vector<ImportResult>>& results, size_t perThread,
                       const std::string& nodes, double halfWayX) {
  for (size_t t = 0; t < results.size(); ++t) {
    ASSERT_EQ(results[t].size(), perThread);
    for (size_t i = 0; i < perThread; ++i) {
      SCOPED_TRACE("thread " + std::to_string(t) + ", import " + std::to_string(i));
      EXPECT_TRUE(results[t][i].mImported);
      EXPECT_EQ(results[t][i].mNodes, nodes);
      EXPECT_DOUBLE_EQ(results[t][i].mHalfWayX, halfWayX);
    }
  }
}

class ConcurrentImport : public ::testing::Test {
 protected:
  ZnxTestFolder mFolder;
};

TEST_F(ConcurrentImport, NativeFilesImportOnTwoThreadsWithTheirOwnManagers) {
  // The current layout in binary and ASCII, and the 6.x layout, whose takes the reader reads
  // through a registry of time warps.
  std::vector<std::string> files;
  for (int32_t writerId : {0, 1, 4}) {
    files.push_back(mFolder.Sub("scene_" + std::to_string(writerId) + ".znx"));
    ASSERT_TRUE(ExportNative(files.back(), writerId)) << writerId;
  }
  ExpectEveryImport(ImportOnThreads(files, 2, 10), 10 * 3 * kManagersPerThread, "Parent Cube[6:Paint] Camera Lamp", 5.0);
}

TEST_F(ConcurrentImport, ObjFilesImportOnTwoThreadsWithTheirOwnManagers) {
  // Two groups of one quad each, the second with a material of the file's library.
  mFolder.WriteFile("paint.mtl", "newmtl Paint\nKd 0.5 0.25 1\nmap_Kd grain.png\n");
  const std::string obj = mFolder.WriteFile("quads.obj",
                                            "mtllib paint.mtl\n"
                                            "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
                                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                            "g Floor\nf 1/1 2/2 3/3 4/4\n"
                                            "g Wall\nusemtl Paint\nf 1/1 2/2 6/3 5/4\n");
  // The groups under the file's "<name>_root"; a group without a material gets one of its own.
  ExpectEveryImport(ImportOnThreads({obj}, 2, 30), 30 * kManagersPerThread, "quads_root Floor[1:FloorMat] Wall[1:Paint]", -1);
}

}  // namespace
