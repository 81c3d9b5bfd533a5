// The DXF reader against independent readings of the fixtures that ezdxf wrote (see
// testdata/make_dxf_fixtures.py): ezdxf's own entities and corners, numpy's count of distinct
// corners, and assimp's face counts. A check whose tool is missing is skipped.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/formats/dxf/znx_dxf_test_fixture.h"
#include "sdk/foundation/znx_test_tool.h"

namespace {

bool HasPython() {
  std::string out;
  return access("/usr/bin/python3", X_OK) == 0 && ZnxRunTool({"/usr/bin/python3", "-c", "import ezdxf, numpy"}, out);
}

std::string Fixture(const char* name) { return std::string(VISTREL_TESTDATA_DIR) + "/" + name; }

struct Facts {
  std::map<std::string, std::vector<std::vector<ZnxVector3>>> faces;  // by layer, in file order
  std::map<std::string, int32_t> welded;
  int32_t total = -1;
};

Facts EzdxfFacts(const std::string& file) {
  std::string out;
  Facts facts;
  EXPECT_TRUE(ZnxRunTool({"/usr/bin/python3", Fixture("dxf_facts.py"), file}, out)) << file;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, layer;
    words >> kind;
    if (kind == "TOTAL") words >> facts.total;
    if (kind == "WELDED") words >> layer >> facts.welded[layer];
    if (kind == "FACE") {
      words >> layer;
      std::vector<ZnxVector3> corners;
      double x, y, z;
      while (words >> x >> y >> z) corners.emplace_back(x, y, z);
      facts.faces[layer].push_back(corners);
    }
  }
  return facts;
}

// Faces per mesh (layer) and in total, as `assimp info FILE -r` lists them.
bool AssimpFaces(const std::string& file, std::map<std::string, int32_t>& perLayer, int32_t& total) {
  std::string out;
  if (access("/usr/bin/assimp", X_OK) != 0 || !ZnxRunTool({"/usr/bin/assimp", "info", file, "-r"}, out)) return false;
  std::istringstream lines(out);
  std::string line;
  total = -1;
  bool meshes = false;
  while (std::getline(lines, line)) {
    if (line.rfind("Faces:", 0) == 0 && total < 0) total = std::stoi(line.substr(6));
    if (line.rfind("Meshes:  (name)", 0) == 0) meshes = true;
    if (line.empty()) meshes = false;
    // "    0 (WALLS): [36 / 0 / 9 | polygon]"
    const size_t open = line.find(" ("), close = line.find("): [");
    if (meshes && open != std::string::npos && close != std::string::npos) {
      const std::string counts = line.substr(close + 4);
      int vertices = 0, bones = 0, faces = 0;
      char slash;
      std::istringstream(counts) >> vertices >> slash >> bones >> slash >> faces;
      perLayer[line.substr(open + 2, close - open - 2)] = faces;
    }
  }
  return total >= 0;
}

class DxfIndependentTest : public DxfReaderTest {
 protected:
  // Polygons of every mesh below the reference node, and each layer node's polygons as DXF
  // corners ((x, y, z) from the scene's (x, -z, y)).
  int32_t TotalPolygons() const {
    int32_t total = 0;
    std::vector<ZnxNode*> stack{Reference()};
    while (!stack.empty()) {
      ZnxNode* node = stack.back();
      stack.pop_back();
      if (ZnxMesh* mesh = node->GetMesh()) total += mesh->GetPolygonCount();
      for (int32_t c = 0; c < node->GetChildCount(); ++c) stack.push_back(node->GetChild(c));
    }
    return total;
  }
  std::vector<std::vector<ZnxVector3>> LayerFaces(const std::string& layer) const {
    std::vector<std::vector<ZnxVector3>> faces;
    ZnxMesh* mesh = Mesh(layer.c_str());
    for (int32_t p = 0; mesh && p < mesh->GetPolygonCount(); ++p) {
      std::vector<ZnxVector3> corners;
      for (const ZnxVector3& s : PolygonPoints(mesh, p)) corners.emplace_back(s[0], 0.0 - s[2], s[1]);
      faces.push_back(corners);
    }
    return faces;
  }
};

void ExpectSameFaces(const std::vector<std::vector<ZnxVector3>>& ours,
                     const std::vector<std::vector<ZnxVector3>>& theirs) {
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t f = 0; f < ours.size(); ++f) {
    ASSERT_EQ(ours[f].size(), theirs[f].size()) << "face " << f;
    for (size_t c = 0; c < ours[f].size(); ++c) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[f][c][k], theirs[f][c][k], 1e-9) << "face " << f << " corner " << c;
    }
  }
}

TEST_F(DxfIndependentTest, EntitiesAndCornersAsEzdxfReadsThem) {
  if (!HasPython()) GTEST_SKIP() << "python3 with ezdxf and numpy is not installed";
  for (const char* name : {"layers.dxf", "polyface.dxf", "blocks.dxf"}) {
    SCOPED_TRACE(name);
    Reset();
    const Facts facts = EzdxfFacts(Fixture(name));
    ASSERT_TRUE(ImportFile(Fixture(name))) << mStatus;
    EXPECT_EQ(TotalPolygons(), facts.total);
    for (const auto& [layer, faces] : facts.faces) {
      SCOPED_TRACE(layer);
      ExpectSameFaces(LayerFaces(layer), faces);
    }
    // Welded corners against numpy's distinct rounded corners.
    for (const auto& [layer, count] : facts.welded) {
      ZnxMesh* mesh = Mesh(layer.c_str());
      ASSERT_NE(mesh, nullptr) << layer;
      EXPECT_EQ(mesh->GetControlPointsCount(), count) << layer;
    }
  }
}

TEST_F(DxfIndependentTest, FaceCountsAsAssimpReadsThem) {
  // assimp reads entities by layer as we do by layer, but does not bring in nested inserts, so
  // only the files without blocks are compared.
  for (const char* name : {"layers.dxf", "polyface.dxf"}) {
    SCOPED_TRACE(name);
    std::map<std::string, int32_t> perLayer;
    int32_t total = 0;
    if (!AssimpFaces(Fixture(name), perLayer, total)) GTEST_SKIP() << "assimp is not installed";
    Reset();
    ASSERT_TRUE(ImportFile(Fixture(name))) << mStatus;
    EXPECT_EQ(TotalPolygons(), total);
    ASSERT_FALSE(perLayer.empty());
    for (const auto& [layer, faces] : perLayer) {
      ZnxMesh* mesh = Mesh(layer.c_str());
      ASSERT_NE(mesh, nullptr) << layer;
      EXPECT_EQ(mesh->GetPolygonCount(), faces) << layer;
    }
  }
}

TEST_F(DxfIndependentTest, LayerColoursAndVisibilityOfTheEzdxfFixture) {
  ASSERT_TRUE(ImportFile(Fixture("layers.dxf"))) << mStatus;
  EXPECT_EQ(ChildNames(Reference()), (std::vector<std::string>{"HIDDEN", "ROOF", "WALLS"}));
  EXPECT_FALSE(Node("HIDDEN")->Show.Get<bool>());
  EXPECT_TRUE(Node("ROOF")->Show.Get<bool>());
  // ROOF: colour 2, by layer (1), 130, by block (0: the layer's 1 again).
  ZnxMesh* roof = Mesh("ROOF");
  ASSERT_EQ(Node("ROOF")->GetMaterialCount(), 3);
  ZnxLayerElementArrayTemplate<int32_t>* indices = nullptr;
  ASSERT_TRUE(roof->GetMaterialIndices(&indices));
  EXPECT_EQ(indices->GetAt(0), 0);
  EXPECT_EQ(indices->GetAt(1), 1);
  EXPECT_EQ(indices->GetAt(2), 2);
  EXPECT_EQ(indices->GetAt(3), 1);
}

}  // namespace
