#pragma once
// The YZR writer tests' fixture: a scene to build, its export through the exporter (the writer
// reached by the file's extension), and the written file opened with the toolkit, whose
// records the tests compare with what they built.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sdk/animation/znx_test_scene_builder.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace yzr_writer_test {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mesh of the given points and polygons, with normals by control point when given.
inline ZnxMesh* MakeMesh(ZnxManager* manager, const std::vector<ZnxVector4>& points,
                         const std::vector<std::vector<int32_t>>& polygons,
                         const std::vector<ZnxVector4>& normals = {}) {
  ZnxMesh* mesh = ZnxMesh::Create(manager, "");
  mesh->InitControlPoints(int32_t(points.size()));
  for (size_t i = 0; i < points.size(); ++i) mesh->GetControlPoints()[i] = points[i];
  if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
  for (const auto& polygon : polygons) {
    mesh->BeginPolygon(-1, -1, -1, false);
    for (int32_t c : polygon) mesh->AddPolygon(c);
    mesh->EndPolygon();
  }
  if (!normals.empty()) {
    mesh->InitNormals(int32_t(normals.size()));
    ZnxLayerElementNormal* element = mesh->GetLayer(0)->GetNormals();
    element->SetMappingMode(ZnxLayerElement::eByVertice);
    element->SetReferenceMode(ZnxLayerElement::eDirect);
    for (size_t i = 0; i < normals.size(); ++i) element->GetDirectArray().SetAt(int32_t(i), normals[i]);
  }
  return mesh;
}

// A unit cube at the origin: 24 points, four per side, with the side's outward normal each.
inline ZnxMesh* FlatCube(ZnxManager* manager) {
  const double sides[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
  std::vector<ZnxVector4> points, normals;
  std::vector<std::vector<int32_t>> polygons;
  for (const auto& n : sides) {
    // Two axes of the side, so that u x v points along n (counter-clockwise from outside).
    ZnxVector4 normal(n[0], n[1], n[2], 0);
    ZnxVector4 u = std::fabs(n[0]) > 0.5 ? ZnxVector4(0, 1, 0, 0) : ZnxVector4(1, 0, 0, 0);
    ZnxVector4 v = normal.CrossProduct(u);
    const int32_t first = int32_t(points.size());
    const double corners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    for (const auto& c : corners) {
      ZnxVector4 p = normal * 0.5 + u * c[0] + v * c[1];
      points.push_back(ZnxVector4(p[0], p[1], p[2], 1));
      normals.push_back(normal);
    }
    polygons.push_back({first, first + 1, first + 2, first + 3});
  }
  return MakeMesh(manager, points, polygons, normals);
}

class YzrWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override {
    Close();
    mManager->Destroy();
  }

  ZnxNode* AddNode(const char* name, ZnxNodeAttribute* attribute = nullptr, ZnxNode* parent = nullptr) {
    return AddTestNode(mScene, name, attribute, parent);
  }
  ZnxAnimLayer* Layer() { return TestAnimLayer(mScene, "take", mLayer); }
  void Keys(ZnxProperty& property, const char* channel, const std::vector<std::pair<double, float>>& keys) {
    SetTestKeys(Layer(), property, channel, keys);
  }

  // Exports the scene to the name in the test's folder with the options set as given; true
  // when the export reported success.
  bool Export(const std::string& name = "scene.yzr", const std::map<std::string, bool>& options = {},
              ZnxScene* scene = nullptr) {
    Close();
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
    FillYzrWriterIOSettings(settings, nullptr);
    for (const auto& [option, value] : options) {
      settings->SetBoolProp(("Export|AdvOptGrp|FileFormat|Vep_yzr|" + option).c_str(), value);
    }
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
    mPath = name.front() == '/' ? name : mFolder + "/" + name;
    bool ok = exporter->Initialize(mPath.c_str(), -1, settings);
    if (ok) ok = exporter->Export(scene ? scene : mScene);
    mStatusText = exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    settings->Destroy();
    return ok;
  }

  // The written file, loaded with the toolkit.
  YzrDatabase* Open(const std::string& path = "") {
    Close();
    YzrClearErrors();
    mFile = YzrOpenFile((path.empty() ? mPath : path).c_str(), "rb");
    if (!mFile) return nullptr;
    YzrInitDatabase(&mDatabase);
    YzrLoadDatabase(mFile, mDatabase);
    if (YzrErrorsPending()) return nullptr;
    return mDatabase;
  }
  void Close() {
    YzrReleaseDatabase(&mDatabase);
    YzrClearErrors();
    YzrCloseAllFiles();
    mFile = nullptr;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
  ZnxTestFolder mTestFolder;
  const std::string mFolder = mTestFolder.Path();
  std::string mPath;
  std::string mStatusText;
  YzrFile* mFile = nullptr;
  YzrDatabase* mDatabase = nullptr;
};

}  // namespace yzr_writer_test
