// The progress that readers measure themselves, alone and as a host sees it through the importer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sdk/foundation/znx_progress.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

struct Heard {
  float percent;
  std::string text;
};

// A host that writes down every call and answers as told.
struct Host {
  std::vector<Heard> heard;
  bool goOn = true;
  static bool Call(void* self, float percent, const char* text) {
    auto* host = static_cast<Host*>(self);
    host->heard.push_back({percent, text ? text : ""});
    return host->goOn;
  }
  // The largest rise between two calls, from 0 before the first, up to the given percent.
  float LargestStep(float upTo = 100.0f) const {
    float last = 0.0f, largest = 0.0f;
    for (const Heard& h : heard) {
      if (h.percent > upTo) break;
      largest = std::max(largest, h.percent - last);
      last = h.percent;
    }
    return largest;
  }
};

TEST(ReadProgressTest, PhasesShareTheWholeAndTheHostHearsEachPercentOnce) {
  ZnxProgress progress;
  Host host;
  progress.SetCallback(&Host::Call, &host);
  progress.Reset();
  {
    ZnxReadProgress read(&progress);
    read.BeginPhase("Reading", 0.0, 60.0, 3000.0);
    for (int done = 0; done <= 3000; ++done) ASSERT_TRUE(read.Advance(done));
    read.BeginPhase("Building", 60.0, 100.0, 7.0);
    for (int done = 0; done <= 7; ++done) read.Advance(done);
    EXPECT_EQ(read.GetReportCount(), int64_t(host.heard.size())) << "every report reaches the host once";
  }
  ASSERT_FALSE(host.heard.empty());
  // While reading, each call at most one percent and one unit of work (0.02 percent) above the
  // one before; each of the seven units of building is heard.
  EXPECT_LE(host.LargestStep(60.0f), 1.0f + 0.02f + 1e-3f);
  EXPECT_LE(host.LargestStep(), 40.0f / 7.0f + 1e-3f);
  EXPECT_NEAR(host.heard.back().percent, 100.0f, 1e-3f);
  // 60 percent of reading, one per percent, and a few of building: not one per unit of work.
  EXPECT_GE(host.heard.size(), 60u);
  EXPECT_LE(host.heard.size(), 130u);
  // The text names the phase and how far it is.
  EXPECT_EQ(host.heard.front().text, "Reading 0%");
  bool halfway = false;
  for (const Heard& h : host.heard) halfway = halfway || h.text == "Reading 50%";
  EXPECT_TRUE(halfway);
  EXPECT_EQ(host.heard.back().text, "Building 100%");
  for (size_t i = 1; i < host.heard.size(); ++i) EXPECT_GE(host.heard[i].percent, host.heard[i - 1].percent) << i;
}

// Work that grows by less than a percent in a long while is still reported every 50 ms.
TEST(ReadProgressTest, SlowWorkIsReportedOnTime) {
  ZnxProgress progress;
  Host host;
  progress.SetCallback(&Host::Call, &host);
  progress.Reset();
  ZnxReadProgress read(&progress);
  read.BeginPhase("Reading", 0.0, 100.0, 1e6);
  const size_t first = host.heard.size();
  const auto start = std::chrono::steady_clock::now();
  for (int done = 1; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400); ++done) {
    read.Advance(done);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // 400 ms at one report per 50 ms at the least (a loaded machine may make fewer rounds).
  EXPECT_GE(host.heard.size() - first, 4u);
  EXPECT_LE(host.heard.size() - first, 12u) << "not more often than every 50 ms";
}

// A host that asks to stop is heard: Advance answers false from then on.
TEST(ReadProgressTest, AHostThatSaysStopStopsTheRead) {
  ZnxProgress progress;
  Host host;
  host.goOn = false;
  progress.SetCallback(&Host::Call, &host);
  progress.Reset();
  ZnxReadProgress read(&progress);
  read.BeginPhase("Reading", 0.0, 100.0, 100.0);
  bool stopped = false;
  for (int done = 0; done <= 100 && !stopped; ++done) stopped = !read.Advance(done);
  EXPECT_TRUE(stopped);
  // Without a progress, nothing is reported and the work goes on.
  ZnxReadProgress none(nullptr);
  none.BeginPhase("Reading", 0.0, 100.0, 10.0);
  EXPECT_TRUE(none.Advance(5.0));
}

// A generated OBJ file of a few thousand faces, imported as the viewer imports: the host hears
// at every percent, with texts that change, and last at 100.
TEST(ReadProgressTest, AnObjImportReportsEveryPercent) {
  ZnxTestFolder folder;
  std::string text;
  constexpr int kSide = 60;
  for (int y = 0; y <= kSide; ++y) {
    for (int x = 0; x <= kSide; ++x) text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  }
  for (int group = 0; group < 4; ++group) {
    text += "g part" + std::to_string(group) + "\n";
    for (int y = group * kSide / 4; y < (group + 1) * kSide / 4; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const int a = y * (kSide + 1) + x + 1;
        text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + kSide + 2) + " " +
                std::to_string(a + kSide + 1) + "\n";
      }
    }
  }
  const std::string path = folder.WriteFile("grid.obj", text);
  ZnxManager* manager = ZnxManager::Create();
  ZnxImporter* importer = ZnxImporter::Create(manager, "");
  Host host;
  ASSERT_TRUE(importer->Initialize(path.c_str(), -1, nullptr)) << importer->GetStatus().GetErrorString();
  importer->SetProgressListener(&Host::Call, &host);
  ZnxScene* scene = ZnxScene::Create(manager, "");
  ASSERT_TRUE(importer->Import(scene)) << importer->GetStatus().GetErrorString();
  importer->Destroy();
  manager->Destroy();
  ASSERT_GE(host.heard.size(), 100u) << "a call per percent of the file and of the faces";
  // A percent and the statement or face that passed it.
  EXPECT_LE(host.LargestStep(), 1.05f);
  EXPECT_NEAR(host.heard.back().percent, 100.0f, 1e-3f);
  size_t texts = 0;
  for (size_t i = 1; i < host.heard.size(); ++i) texts += host.heard[i].text != host.heard[i - 1].text;
  EXPECT_GE(texts, 50u) << "the text moves with the work";
  bool reading = false, building = false;
  for (const Heard& h : host.heard) {
    reading = reading || h.text.rfind("Reading grid.obj", 0) == 0;
    building = building || h.text.rfind("Building grid.obj", 0) == 0;
  }
  EXPECT_TRUE(reading && building);
}

// Imports the file as the viewer does and writes down what the host heard; empty when the file
// could not be read (the status is added to `failure`).
std::vector<Heard> ImportHeard(const std::string& path, std::string& failure) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxImporter* importer = ZnxImporter::Create(manager, "");
  Host host;
  bool read = importer->Initialize(path.c_str(), -1, nullptr);
  if (read) {
    importer->SetProgressListener(&Host::Call, &host);
    read = importer->Import(ZnxScene::Create(manager, ""));
  }
  if (!read) failure += importer->GetStatus().GetErrorString();
  importer->Destroy();
  manager->Destroy();
  return read ? host.heard : std::vector<Heard>{};
}

// A scene of many small meshes, written by the SDK's writer for the path's format.
bool WriteMeshes(const std::string& path, int count) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "meshes");
  for (int n = 0; n < count; ++n) {
    ZnxNode* node = ZnxNode::Create(scene, ("Box" + std::to_string(n)).c_str());
    ZnxMesh* mesh = ZnxMesh::Create(scene, ("BoxMesh" + std::to_string(n)).c_str());
    mesh->InitControlPoints(8);
    for (int32_t i = 0; i < 8; ++i) {
      mesh->SetControlPointAt(ZnxVector4((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1, 1.0) + ZnxVector4(3.0 * n, 0, 0, 0), i);
    }
    const int32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces) {
      mesh->BeginPolygon();
      for (int32_t c : face) mesh->AddPolygon(c);
      mesh->EndPolygon();
    }
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
  }
  ZnxExporter* exporter = ZnxExporter::Create(manager, "");
  const bool written = exporter->Initialize(path.c_str(), -1, nullptr) && exporter->Export(scene);
  exporter->Destroy();
  manager->Destroy();
  return written;
}

// A DXF file of 3DFACE entities, written as the format's pairs.
std::string DxfFaces(int count) {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (int n = 0; n < count; ++n) {
    text += "0\n3DFACE\n8\nFaces\n";
    const double x = n % 100, y = n / 100;
    const double corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (int c = 0; c < 4; ++c) {
      text += std::to_string(10 + c) + "\n" + std::to_string(corners[c][0]) + "\n" + std::to_string(20 + c) + "\n" +
              std::to_string(corners[c][1]) + "\n" + std::to_string(30 + c) + "\n0.0\n";
    }
  }
  return text + "0\nENDSEC\n0\nEOF\n";
}

// A BVH file of a two-joint skeleton and many frames of motion.
std::string BvhFrames(int count) {
  std::string text =
      "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
      "  JOINT Spine\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
      "    End Site\n    {\n      OFFSET 0 10 0\n    }\n  }\n}\nMOTION\nFrames: " +
      std::to_string(count) + "\nFrame Time: 0.0333333\n";
  for (int n = 0; n < count; ++n) {
    text += std::to_string(n % 7) + " 90 0 " + std::to_string(n % 13) + " 0 0 " + std::to_string(n % 17) + " 1 2\n";
  }
  return text;
}

// Every reader of a long file reports as it goes: the host hears at least every few percent
// (every percent where the reader measures its bytes or lines), last at 100, never going back,
// with a text that moves.
TEST(ReadProgressTest, EveryLongReaderReports) {
  ZnxTestFolder folder;
  struct Case {
    const char* name;
    std::string path;
    float largestStep;  // a percent, and the unit of work (a line, an object) that passes it
  };
  std::vector<Case> cases;
  cases.push_back({"DXF", folder.WriteFile("faces.dxf", DxfFaces(3000)), 1.05f});
  cases.push_back({"BVH", folder.WriteFile("walk.bvh", BvhFrames(4000)), 1.05f});
  const std::string dae = folder.Sub("boxes.dae"), yzr = folder.Sub("boxes.yzr"), znx = folder.Sub("boxes.znx");
  ASSERT_TRUE(WriteMeshes(dae, 300) && WriteMeshes(yzr, 300) && WriteMeshes(znx, 300));
  cases.push_back({"Collada", dae, 1.0f + 100.0f / 300.0f});
  // The YZR toolkit loads the whole file in one call: that part is one step.
  cases.push_back({"YZR", yzr, 30.0f});
  cases.push_back({"native", znx, 1.5f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string failure;
    const std::vector<Heard> heard = ImportHeard(c.path, failure);
    ASSERT_FALSE(heard.empty()) << failure;
    EXPECT_GE(heard.size(), 20u);
    EXPECT_NEAR(heard.back().percent, 100.0f, 1e-3f);
    float last = 0.0f, largest = 0.0f;
    size_t texts = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
      EXPECT_GE(heard[i].percent + 1e-3f, last) << "call " << i << " went back";
      largest = std::max(largest, heard[i].percent - last);
      last = heard[i].percent;
      texts += i > 0 && heard[i].text != heard[i - 1].text;
    }
    EXPECT_LE(largest, c.largestStep + 1e-3f);
    EXPECT_GE(texts, 10u);
  }
}

}  // namespace
