// What the writer makes of the reader's fixtures, read by readers written apart from it:
// python3-collada with numpy (collada_check.py) and assimp's raw import. Their facts are
// compared with the scene that was exported: polygon and point counts, node placements,
// camera aims, skin influences and key counts. Each check skips when its tool is absent.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/formats/collada/znx_collada_test_tools.h"
#include "sdk/formats/collada/znx_collada_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/shading/znx_deformer.h"

namespace {

using namespace collada_test;

// Every fixture is imported and exported twice by the Python check, once with single matrices and
// triangulation and once without, so seven fixtures give fourteen exports.
const char* const kFixtures[] = {"character.dae", "controllers.dae", "cameras_lights.dae", "animation.dae",
                                 "materials.dae",  "transforms.dae",  "primitive_kinds.dae"};

// The fixture swaps the writer's clock in SetUp and restores it in TearDown; the tests call
// TearDown and SetUp again inside their loops, so each import and export gets the same setup.
class ColladaWriterToolsTest : public ColladaTest {
 protected:
  void SetUp() override {
    ColladaTest::SetUp();
    // The writer reads its time from this clock, fixed here at zero, so every file exported in a
    // test carries the same time.
    ZnxColladaWriter::SetClock([]() -> std::time_t { return 0; });
  }
  void TearDown() override {
    // The clock goes back to the default before the base fixture tears down, mirroring the order
    // in SetUp.
    ZnxColladaWriter::SetClock(nullptr);
    ColladaTest::TearDown();
  }

  // Triangulate and SingleMatrix are both set from the one flag, so the matrix run also
  // triangulates; that is why polygon counts are compared with Triangles in that mode. It returns
  // the written path, or an empty string when initializing or exporting fails.
  std::string Export(const std::string& name, bool singleMatrix) {
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
    FillNativeFormatWriterIOSettings(settings, nullptr);
    FillColladaWriterIOSettings(settings, nullptr);
    settings->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", singleMatrix);
    settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", singleMatrix);
    ZnxExporter* exporter = ZnxExporter::Create(mManager, "exporter");
    const std::string path = mFolder.Sub(name);
    // Export runs only when Initialize succeeds; the exporter and the settings are destroyed on
    // both paths.
    const bool ok = exporter->Initialize(path.c_str(), -1, settings) && exporter->Export(mScene);
    exporter->Destroy();
    settings->Destroy();
    return ok ? path : "";
  }

  // True when the node or one above it turns the placement of its subtree for the export.
  static bool Turned(ZnxNode* node) {
    // The walk runs from the node up to the root; a node without an attribute gets type 0, which
    // matches neither camera nor light.
    for (; node; node = node->GetParent()) {
      ZnxNodeAttribute* attribute = node->GetNodeAttribute();
      const int32_t type = attribute ? attribute->GetAttributeType() : 0;
      if (type == ZnxNodeAttribute::eCamera || type == ZnxNodeAttribute::eLight) return true;
    }
    return false;
  }
  // Only a node whose own attribute is the mesh, with at least one skin deformer, counts as
  // skinned.
  static bool Skinned(ZnxNode* node) {
    ZnxMesh* mesh = node->GetMesh();
    return mesh && node->GetNodeAttribute() == mesh && mesh->GetDeformerCount(ZnxDeformer::eSkin) > 0;
  }
  // A polygon of n corners fans into n - 2 triangles, and one with fewer than three corners adds
  // none: a quad and a pentagon give 2 + 3 = 5.
  static int32_t Triangles(ZnxMesh* mesh) {
    int32_t count = 0;
    for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) count += std::max(0, mesh->GetPolygonSize(p) - 2);
    return count;
  }
  // Counts distinct (cluster, control point) pairs over every skin in the scene, skipping clusters
  // without a link and negative indices. A point listed twice in one cluster counts once, so the
  // indices {2, 5, 2, -1} give 2.
  int32_t Influences() const {
    int32_t pairs = 0;
    ZnxObjectFilterRef skins = ZnxObjectFilter::OfClass(ZnxSkin::ClassId);
    for (int32_t i = 0; i < mScene->GetMemberCount(skins.Get()); ++i) {
      auto* skin = static_cast<ZnxSkin*>(mScene->GetMember(skins.Get(), i));
      for (int32_t c = 0; c < skin->GetClusterCount(); ++c) {
        ZnxCluster* cluster = skin->GetCluster(c);
        if (!cluster->GetLink()) continue;
        std::vector<bool> seen;
        for (int32_t k = 0; k < cluster->GetControlPointIndicesCount(); ++k) {
          const int32_t point = cluster->GetControlPointIndices()[k];
          if (point < 0) continue;
          // The seen flags grow on demand to the largest index so far plus one.
          if (size_t(point) >= seen.size()) seen.resize(size_t(point) + 1, false);
          pairs += seen[size_t(point)] ? 0 : 1;
          seen[size_t(point)] = true;
        }
      }
    }
    return pairs;
  }
};

TEST_F(ColladaWriterToolsTest, PythonColladaReadsWhatWasWritten) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  int compared = 0;
  for (const char* fixture : kFixtures) {
    for (bool singleMatrix : {true, false}) {
      // Each fixture and mode starts again from TearDown and SetUp before its import, so only that
      // one export is compared.
      TearDown();
      SetUp();
      ASSERT_TRUE(ImportFixture(fixture)) << fixture << ": " << mStatusText;
      const std::string path = Export(std::string(fixture) + (singleMatrix ? ".m.dae" : ".c.dae"), singleMatrix);
      ASSERT_FALSE(path.empty()) << fixture;
      std::string output;
      // The checker prints one fact per line. Status 3 means one of its Python modules is missing,
      // which skips the test rather than failing it.
      const int status = RunProgram({"/usr/bin/python3", std::string(VISTREL_TESTDATA_DIR) + "/collada_check.py", path}, {}, output);
      if (status == 3) GTEST_SKIP() << "python3-collada, python3-lxml or python3-numpy is not installed: " << output;
      ASSERT_EQ(status, 0) << output;
      const std::string where = std::string(fixture) + (singleMatrix ? " (matrix)" : " (rows)");
      // Nodes are counted by name, and only names that occur once are looked up. An ambiguous name
      // cannot be tied to a line of the checker's output, and operator[] gives 0 for unknown
      // names.
      std::map<std::string, int> named;
      for (ZnxNode* node : Nodes()) ++named[node->GetName()];
      std::map<std::string, int32_t> influences;
      ZnxAnimStack* stack = mScene->GetCurrentAnimationStack();
      ZnxAnimLayer* layer = stack && stack->GetLayerCount() ? stack->GetLayer(0) : nullptr;
      std::istringstream lines(output);
      for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, key;
        words >> kind >> key;
        if (kind == "GEOMETRY") {
          int polygons = 0, segments = 0, points = 0;
          words >> polygons >> segments >> points;
          // The geometry key is the node name plus a four-character suffix; a key of four
          // characters or fewer gives an empty name.
          const std::string nodeName = key.size() > 4 ? key.substr(0, key.size() - 4) : "";
          ZnxNode* node = named[nodeName] == 1 ? Node(nodeName) : nullptr;
          if (!node || !node->GetMesh()) continue;
          ZnxMesh* mesh = node->GetMesh();
          EXPECT_EQ(polygons, singleMatrix ? Triangles(mesh) : mesh->GetPolygonCount()) << where << " " << key;
          EXPECT_EQ(points, mesh->GetControlPointsCount()) << where << " " << key;
          ++compared;
        } else if (kind == "NODE") {
          // A skinned mesh is placed by its controller, not by transform elements.
          if (named[key] != 1 || Turned(Node(key)) || Skinned(Node(key))) continue;
          // The checker's 16 values are read row by row, while the global matrix is read as Get(c,
          // r), so each row of the output is compared with a column of the SDK matrix.
          double expected[16] = {};
          for (double& value : expected) words >> value;
          const ZnxAffineMatrix global = Node(key)->EvaluateGlobalTransform();
          for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
              // The tolerance grows with the value: an expected 100 allows a difference of about
              // 0.00101.
              EXPECT_NEAR(global.Get(c, r), expected[r * 4 + c], 1e-5 * (1 + std::fabs(expected[r * 4 + c])))
                  << where << " node " << key;
            }
          }
          ++compared;
        } else if (kind == "AIM") {
          std::string what;
          double aim[3] = {};
          words >> what >> aim[0] >> aim[1] >> aim[2];
          if (what != "camera" || named[key] != 1) continue;
          // The SDK's camera looks down its node's X axis.
          const ZnxAffineMatrix global = Node(key)->EvaluateGlobalTransform();
          // Row 0 of the global matrix is the node's X axis. It is normalised so that scaling does
          // not affect the aim: (2, 0, 0) becomes (1, 0, 0).
          double axis[3] = {global.Get(0, 0), global.Get(0, 1), global.Get(0, 2)};
          const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
          for (int c = 0; c < 3; ++c) EXPECT_NEAR(aim[c], axis[c] / length, 1e-5) << where << " aim " << key;
          ++compared;
        } else if (kind == "INFLUENCE") {
          // Influence lines are only counted per controller here; their sum is compared with the
          // scene once all lines are read.
          ++influences[key];
        } else if (kind == "KEYS" && !singleMatrix) {
          // Key counts are checked only in the run without single matrices.
          int keys = 0;
          words >> keys;
          const size_t slash = key.find('/');
          // Only keys of the form node/translate.C are compared: "bone/translate.X" gives node
          // "bone" and curve component "X".
          if (slash == std::string::npos || key.compare(slash, 11, "/translate.") != 0) continue;
          const std::string nodeName = key.substr(0, slash);
          // The layer is null when the scene has no current stack or the stack has no layers.
          if (named[nodeName] != 1 || !layer) continue;
          ZnxNode* node = Node(nodeName);
          ZnxAnimCurve* curve = node->LclTranslation.GetCurveInLayer(layer, "Lcl Translation", key.substr(slash + 11).c_str());
          ASSERT_NE(curve, nullptr) << where << " " << key;
          EXPECT_EQ(keys, curve->KeyGetCount()) << where << " " << key;
          ++compared;
        }
      }
      int32_t total = 0;
      for (const auto& [controller, count] : influences) total += count;
      // The skin check runs only when the checker reported any influences.
      if (!influences.empty()) {
        EXPECT_EQ(total, Influences()) << where;
        ++compared;
      }
    }
  }
  // Across all fixtures and modes, more than 20 facts must have been compared, so a run that skips
  // every line still fails.
  EXPECT_GT(compared, 20);
}

TEST_F(ColladaWriterToolsTest, AssimpCountsFaces) {
  if (access("/usr/bin/assimp", X_OK) != 0) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
  for (const char* fixture : {"primitive_kinds.dae", "transforms.dae", "materials.dae"}) {
    TearDown();
    SetUp();
    ASSERT_TRUE(ImportFixture(fixture)) << fixture;
    const std::string path = Export(std::string(fixture) + ".m.dae", true);
    ASSERT_FALSE(path.empty()) << fixture;
    std::string output;
    // assimp prints a raw report; only the number after the first "Faces:" line is kept.
    ASSERT_EQ(RunProgram({"assimp", "info", path, "-r"}, {}, output), 0) << output;
    int faces = -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string first;
      if (words >> first && first == "Faces:" && faces < 0) words >> faces;
    }
    // The export was triangulated, so assimp's face count is compared with the sum of Triangles
    // over every mesh node.
    int32_t ours = 0;
    for (ZnxNode* node : Nodes()) {
      if (node->GetMesh()) ours += Triangles(node->GetMesh());
    }
    // A fixture whose meshes give no triangles is skipped rather than compared with assimp.
    if (ours == 0) continue;
    EXPECT_EQ(faces, ours) << fixture << "\n" << output;
  }
}

}  // namespace
