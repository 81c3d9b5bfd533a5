/*
 * Gives each DXF reader test a fresh manager, scene and notification, writes drawing text into the
 * scratch folder and imports it into mScene with the three reader options. The scene-finding
 * helpers then reach what the import built. Reset tears everything down and sets it up again, so
 * one test can import several files into empty scenes. The status of the last import stays in
 * mStatus and mStatusCode for the test to check.
 */
#pragma once
// Test fixture of the DXF reader's tests: writes DXF text into a scratch folder and imports it
// through the importer with the reader's options, then finds nodes, meshes and polygons.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/dxf/znx_dxf_test_text.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"

// The reader's three options.
struct DxfReadOptions {
  // Passed as the enum value of the object-derivation option, unchecked here.
  int derivation = 0;
  bool weld = true;
  bool reference = true;
};

class DxfReaderTest : public ::testing::Test {
 protected:
  using Text = ZnxDxfTestText;
  using Options = DxfReadOptions;

  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mNotification = ZnxUserNotification::Create(mManager, "", "");
  }
  // Only the manager is destroyed; the scene and notification pointers are left dangling until
  // SetUp assigns them again.
  void TearDown() override { mManager->Destroy(); }
  void Reset() {
    TearDown();
    SetUp();
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = mFolder.Sub(name);
    // Binary mode writes the text byte for byte, so line ends a test chose ("\r\n", "\r") reach
    // the file untranslated.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  bool ImportFile(const std::string& path, Options options = {}) {
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    bool ok = importer->Initialize(path.c_str());
    if (ok) {
      ZnxIOSettings* settings = importer->GetIOSettings();
      settings->SetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", options.derivation);
      settings->SetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", options.weld);
      settings->SetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", options.reference);
      // Only two of the three options are read back. Each default (-1, or the opposite of the
      // wanted flag) makes a property that was never set fail the check.
      EXPECT_EQ(settings->GetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", -1), options.derivation);
      EXPECT_EQ(settings->GetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", !options.weld), options.weld);
      ok = importer->Import(mScene);
    }
    // Recorded even when Initialize fails, so a test can inspect why a file was refused.
    mStatus = importer->GetStatus().GetErrorString();
    mStatusCode = importer->GetStatus().GetCode();
    importer->Destroy();
    return ok;
  }

  bool Import(const std::string& text, Options options = {}) {
    // Every call rewrites the same "drawing.dxf", replacing the previous drawing.
    return ImportFile(Write("drawing.dxf", text), options);
  }

  // A drawing with only an ENTITIES section around the entities given.
  static std::string Drawing(const Text& entities, const Text& before = Text()) {
    return Text(before).Section("ENTITIES").Raw(entities.Text()).EndSection().Eof().Text();
  }

  ZnxNode* Root() const { return mScene->GetRootNode(); }
  ZnxNode* Reference() const { return Root()->FindChild("Znx_Root", false, false); }

  ZnxNode* Node(const char* name) const {
    // Depth-first search starting at the root itself. Later children are popped first, so with
    // duplicate names the match found depends on that order and not on tree order.
    std::vector<ZnxNode*> stack{Root()};
    while (!stack.empty()) {
      ZnxNode* node = stack.back();
      stack.pop_back();
      if (std::string(node->GetName()) == name) return node;
      for (int32_t c = 0; c < node->GetChildCount(); ++c) stack.push_back(node->GetChild(c));
    }
    return nullptr;
  }

  ZnxMesh* Mesh(const char* name) const {
    ZnxNode* node = Node(name);
    return node ? node->GetMesh() : nullptr;
  }

  static std::vector<std::string> ChildNames(ZnxNode* node) {
    std::vector<std::string> names;
    // A null node gives an empty list rather than a crash.
    for (int32_t c = 0; node && c < node->GetChildCount(); ++c) names.push_back(node->GetChild(c)->GetName());
    return names;
  }

  static std::vector<int32_t> Polygon(ZnxMesh* mesh, int32_t polygon) {
    std::vector<int32_t> corners;
    // The corners are control-point indices in the polygon's order.
    for (int32_t c = 0; c < mesh->GetPolygonSize(polygon); ++c) corners.push_back(mesh->GetPolygonVertex(polygon, c));
    return corners;
  }

  // The polygon's corners as scene points.
  static std::vector<ZnxVector3> PolygonPoints(ZnxMesh* mesh, int32_t polygon) {
    std::vector<ZnxVector3> points;
    for (int32_t index : Polygon(mesh, polygon)) {
      const ZnxVector4 p = mesh->GetControlPoints()[index];
      // The fourth component of the control point is dropped.
      points.emplace_back(p[0], p[1], p[2]);
    }
    return points;
  }

  std::vector<std::string> Details() const {
    std::vector<std::string> details;
    // Reads the details of notification entry 7. With no notification or no such entry, the list
    // is empty.
    const ZnxUserNotificationEntry* entry = mNotification ? mNotification->GetEntry(7) : nullptr;
    for (int32_t i = 0; entry && i < entry->GetDetailCount(); ++i) details.push_back(entry->GetDetail(i)->CStr());
    return details;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxUserNotification* mNotification = nullptr;
  std::string mStatus;
  int32_t mStatusCode = 0;
};
