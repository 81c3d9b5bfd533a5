/*
 * Drives ViewerCore's loading path end to end: LoadScene, OnSceneLoaded, ClearScene and the
 * helpers they call. Each test writes its files into a per-test folder: scenes described by
 * SceneSpec, hand-built native files, or copies of other readers' fixtures. It then checks what
 * loading leaves behind, such as the scene name, the listed cameras and takes, node visibility,
 * bounds, draw lists and the scene's own folder. The fixture resets the shared counters before
 * each test, so counts such as destroyed display objects belong to that test alone. Within a test,
 * one core is reused, so each load replaces the scene the previous one left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/formats/dxf/znx_dxf_test_text.h"
#include "sdk/formats/motion/znx_acclaim_test_text.h"
#include "sdk/formats/zip/znx_zip_test_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_node.h"
#include "viewer/acclaim_pairs.h"
#include "viewer/unreadable_paths_test_support.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::LayerSpec;
using viewer_test::NodeSpec;
using viewer_test::SceneSpec;
using viewer_test::TestCore;

class SceneLoadingTest : public ::testing::Test {
 protected:
  // The graphics must start before anything is loaded, because OnSceneLoaded fills the drawn nodes
  // and builds draw lists only when a renderer exists; the assert stops the test otherwise. The
  // reader registered on the core's manager is what lets the files from Write be imported.
  void SetUp() override {
    viewer_test::gCounters = {};
    viewer_test::gLastOpened.clear();
    ASSERT_TRUE(mCore.StartGraphics());
    viewer_test::RegisterSceneFileReader(mCore.GetManager());
  }

  // Uses EXPECT rather than ASSERT, so a failed write still returns the path. The load that
  // follows then fails with the reader's error, which the callers print.
  std::string Write(const std::string& name, const SceneSpec& spec) {
    std::string path = mFolder.Sub(name);
    EXPECT_TRUE(viewer_test::WriteSceneFile(path, spec));
    return path;
  }

  // Searches whichever scene is current, so a scene must be loaded. Shown also needs the named
  // node to exist.
  ZnxNode* Node(const char* name) { return mCore.GetScene()->FindNodeByName(ZnxString(name)); }
  bool Shown(const char* name) { return Node(name)->Show.Get<bool>(); }

  // Names each listed camera the way OnSceneLoaded matches the default camera: its first node's
  // name, or else the camera's own name.
  std::vector<std::string> CameraNames() {
    std::vector<std::string> names;
    for (ZnxCamera* camera : mCore.GetCameras()) {
      ZnxNode* node = camera->GetNode(0);
      names.push_back(node ? node->GetName() : camera->GetName());
    }
    return names;
  }

  ZnxTestFolder mFolder;
  TestCore mCore;
};

// Both nullptr and the empty string take LoadScene's clearing branch and end in a scene named
// "Empty Scene". PrepareScene makes the producer cameras and renames four of them, and those four
// are listed in this order with the first one selected.
TEST_F(SceneLoadingTest, NoPathShowsTheEmptySceneWithTheFourProducerViews) {
  EXPECT_TRUE(mCore.LoadScene(nullptr));
  ASSERT_NE(mCore.GetScene(), nullptr);
  EXPECT_STREQ(mCore.GetScene()->GetName(), "Empty Scene");
  EXPECT_EQ(CameraNames(), (std::vector<std::string>{"Perspective", "Top", "Front", "Left"}));
  EXPECT_EQ(mCore.GetSelectedCamera(), mCore.GetCameras()[0]);
  EXPECT_TRUE(mCore.IsSceneReady());
  EXPECT_EQ(mCore.GetRenderer()->GetCamera(), mCore.GetCameras()[0]);
  // The listed cameras are set up for the viewer's clip range.
  for (ZnxCamera* camera : mCore.GetCameras()) {
    EXPECT_EQ(camera->NearPlane.Get<double>(), 1.0);
    EXPECT_EQ(camera->FarPlane.Get<double>(), 1000.0);
  }
  EXPECT_TRUE(mCore.LoadScene(""));
  EXPECT_STREQ(mCore.GetScene()->GetName(), "Empty Scene");
}

// The mesh rises to y = 10, above the floor of 1, so y1 follows the content. x and z lie well
// inside ±1001 and are held at the grid's extent, and y0 stays at -1.
TEST_F(SceneLoadingTest, BoundsCoverAtLeastTheGridInCornerOrder) {
  SceneSpec small;
  small.nodes = {{"Box", "", "mesh"}};  // a 10 x 10 triangle at the origin
  ASSERT_TRUE(mCore.LoadScene(Write("small.tnx", small).c_str())) << mCore.GetLoadError().Buffer();
  const ZnxArray<ZnxVector4>& corners = mCore.GetSceneBounds();
  ASSERT_EQ(corners.GetCount(), 8);
  // (x0,y0,z0) (x0,y0,z1) (x0,y1,z0) (x0,y1,z1) (x1,y1,z1) (x1,y1,z0) (x1,y0,z1) (x1,y0,z0)
  const double x0 = -1001, y0 = -1, z0 = -1001, x1 = 1001, y1 = 10, z1 = 1001;
  const double expected[8][3] = {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z0}, {x0, y1, z1},
                                 {x1, y1, z1}, {x1, y1, z0}, {x1, y0, z1}, {x1, y0, z0}};
  for (int i = 0; i < 8; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(corners[i][c], expected[i][c]) << i << "," << c;
    EXPECT_EQ(corners[i][3], 1.0);
  }
}

// The w of 7 in both inputs is not kept; each corner is rebuilt with w = 1. Index 3 is (x0, y1,
// z1) = (-1, 5, 6), and index 7 is (x1, y0, z0) = (4, -2, -3).
TEST_F(SceneLoadingTest, SetSceneBoundsStoresTheEightCornersWithUnitW) {
  mCore.SetSceneBounds(ZnxVector4(-1, -2, -3, 7), ZnxVector4(4, 5, 6, 7));
  const ZnxArray<ZnxVector4>& c = mCore.GetSceneBounds();
  ASSERT_EQ(c.GetCount(), 8);
  EXPECT_EQ(c[0], ZnxVector4(-1, -2, -3, 1));
  EXPECT_EQ(c[3], ZnxVector4(-1, 5, 6, 1));
  EXPECT_EQ(c[4], ZnxVector4(4, 5, 6, 1));
  EXPECT_EQ(c[7], ZnxVector4(4, -2, -3, 1));
}

// Three spellings of one file: wrapped in quotes, with quotes inside the name, and with ./ and
// sub/.. segments. Every quote is stripped and Clean folds the segments, so each variant opens
// exactly the written path. The scene then takes the file name with its extension.
TEST_F(SceneLoadingTest, QuotesAreRemovedAndThePathIsCleaned) {
  SceneSpec spec;
  spec.nodes = {{"A", "", "mesh"}};
  std::string path = Write("quoted scene.tnx", spec);
  const std::string folder = mFolder.Path();
  const std::string variants[] = {
      "\"" + path + "\"",
      folder + "/\"quoted \"scene.tnx",
      folder + "/./sub/../quoted scene.tnx",
  };
  for (const std::string& variant : variants) {
    ASSERT_TRUE(mCore.LoadScene(variant.c_str())) << variant;
    EXPECT_EQ(viewer_test::gLastOpened, path) << variant;
    EXPECT_STREQ(mCore.GetScene()->GetName(), "quoted scene.tnx");
  }
}

TEST_F(SceneLoadingTest, AFileThatCannotBeOpenedKeepsTheSceneShown) {
  SceneSpec spec;
  spec.nodes = {{"Cam", "", "camera"}, {"Box", "", "mesh"}};
  spec.takes = {"Walk", "Run"};
  spec.activeTake = "Run";
  // Five cameras are listed, the four producer views plus Cam. The active take "Run" is selected
  // over the first take, "Walk".
  ASSERT_TRUE(mCore.LoadScene(Write("kept.tnx", spec).c_str()));
  ZnxScene* scene = mCore.GetScene();
  int32_t cameras = mCore.GetCameras().GetCount();
  int32_t takes = mCore.GetTakes().GetCount();
  ASSERT_EQ(cameras, 5);
  ASSERT_EQ(takes, 2);
  EXPECT_STREQ(mCore.GetCurrentTake()->GetName(), "Run");

  // Whatever the format, a path that names no file the user can read gets the file system's
  // reason, not a reader's: each reader words a file it cannot open in its own way. (Root reads
  // a file of mode 000; the reason for another user is checked where the test can become one, in
  // the platform layer's tests.)
  std::vector<std::pair<std::string, std::string>> cases = PathsNamingNoReadableFile(mFolder, "unreadable");
  // Missing files join the cases: one inside the folder and, for each extension, one in a folder
  // that does not exist. The readability check runs before the importer is initialised, so every
  // extension gets the same reason.
  cases.push_back({mFolder.Sub("missing.tnx"), "No such file or directory"});
  for (const char* extension : kUnreadableTestExtensions) {
    cases.push_back({mFolder.Sub("nowhere/missing.") + extension, "No such file or directory"});
  }
  // On each failure the shown scene stays and OnSceneLoaded lists it again, clearing the takes and
  // cameras first. Equal counts therefore mean nothing is listed twice, and "Run" is selected
  // again. LoadScene itself stops playback, and the scene is marked ready again after the
  // re-listing.
  for (const auto& [path, reason] : cases) {
    EXPECT_FALSE(mCore.LoadScene(path.c_str())) << path;
    EXPECT_STREQ(mCore.GetLoadError().Buffer(), reason.c_str()) << path;
    EXPECT_EQ(mCore.GetLoadMessage(), "Cannot open the scene file \"" + path + "\". Reason: " + reason);
    EXPECT_EQ(mCore.GetScene(), scene);
    EXPECT_EQ(mCore.GetCameras().GetCount(), cameras) << "each camera listed once, as before";
    EXPECT_EQ(mCore.GetTakes().GetCount(), takes);
    EXPECT_STREQ(mCore.GetCurrentTake()->GetName(), "Run");
    EXPECT_FALSE(mCore.IsPlaying());
    EXPECT_TRUE(mCore.IsSceneReady());
    EXPECT_EQ(mCore.GetDrawnNodes().GetCount(), 2);
  }

  // An unknown extension cannot be opened either; with no scene the empty one is shown.
  TestCore fresh;
  ASSERT_TRUE(fresh.StartGraphics());
  EXPECT_FALSE(fresh.LoadScene(mFolder.WriteFile("notes.txt", "notes").c_str()));
  EXPECT_STRNE(fresh.GetLoadError().Buffer(), "No such file or directory");
  ASSERT_NE(fresh.GetScene(), nullptr);
  EXPECT_STREQ(fresh.GetScene()->GetName(), "Empty Scene");
}

// Faded has visibility 0.3 with inheritance on, so it is hidden and passes the hiding to its child
// and grandchild. Alone has 0.3 with inheritance off, so only Alone is hidden. Off is hidden by
// its show flag, but PassesHidingOn reads only visibility (1.0 here), so OffChild stays shown.
// Layered is in a layer that is not shown, while Visible's layer is shown.
TEST_F(SceneLoadingTest, HiddenNodesFollowVisibilityInheritanceAndLayers) {
  SceneSpec spec;
  spec.nodes = {
      {"Faded", "", "", 0.3, true},         {"FadedChild", "Faded", "mesh"},
      {"FadedGrandchild", "FadedChild", "mesh"},
      {"Alone", "", "", 0.3, false},        {"AloneChild", "Alone", "mesh"},
      {"Off", "", "", 1.0, true, false},    {"OffChild", "Off", "mesh"},
      {"Layered", "", "mesh"},              {"Visible", "", "mesh"},
  };
  spec.layers = {{"Hidden", false, {"Layered"}}, {"Shown", true, {"Visible"}}};
  ASSERT_TRUE(mCore.LoadScene(Write("hidden.tnx", spec).c_str()));
  struct Case {
    const char* node;
    bool shown;
  } cases[] = {
      {"Faded", false},  {"FadedChild", false}, {"FadedGrandchild", false},
      {"Alone", false},  {"AloneChild", true},  {"Off", false},
      {"OffChild", true}, {"Layered", false},   {"Visible", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.node), c.shown) << c.node;
  // Only shown nodes are drawn.
  for (ZnxNode* node : mCore.GetDrawnNodes()) EXPECT_TRUE(node->Show.Get<bool>()) << node->GetName();
}

// C is put in the array by hand first. The first call adds P, then D, and skips C because it is
// already listed. The second call finds all three listed and adds nothing, so the order stays C,
// P, D.
TEST_F(SceneLoadingTest, CollectHiddenNodesListsEachNodeOnce) {
  SceneSpec spec;
  spec.nodes = {{"P", "", "", 0.2, true}, {"C", "P", ""}, {"D", "C", ""}};
  ASSERT_TRUE(mCore.LoadScene(Write("once.tnx", spec).c_str()));
  ZnxArray<ZnxNode*> nodes;
  nodes.Add(Node("C"));
  ViewerCore::CollectHiddenNodes(Node("P"), true, nodes);
  ViewerCore::CollectHiddenNodes(Node("P"), true, nodes);
  ASSERT_EQ(nodes.GetCount(), 3);
  EXPECT_EQ(nodes[0], Node("C"));
  EXPECT_EQ(nodes[1], Node("P"));
  EXPECT_EQ(nodes[2], Node("D"));
}

// Plan is orthographic and is dropped by projection type. Camera Switcher and Producer Back are
// dropped by name. Shot B and Shot A follow the producer views in scene order, and with no default
// camera set, Perspective is selected.
TEST_F(SceneLoadingTest, CameraListOrderAndExclusions) {
  SceneSpec spec;
  spec.nodes = {{"Shot B", "", "camera"},         {"Plan", "", "ortho"},
                {"Camera Switcher", "", "camera"}, {"Producer Back", "", "camera"},
                {"Shot A", "", "camera"}};
  ASSERT_TRUE(mCore.LoadScene(Write("cameras.tnx", spec).c_str()));
  EXPECT_EQ(CameraNames(), (std::vector<std::string>{"Perspective", "Top", "Front", "Left",
                                                      "Shot B", "Shot A"}));
  EXPECT_EQ(mCore.GetSelectedCamera(), mCore.GetCameras()[0]);
  // Indices 4 and 5 are the two scene cameras. Every listed perspective camera gets a +Y up
  // vector.
  for (int32_t i = 4; i < 6; ++i) {
    EXPECT_EQ(mCore.GetCameras()[i]->UpVector.Get<ZnxVector3>()[1], 1.0);
  }

  // Naming a default camera selects the listed camera whose node name matches, and the renderer is
  // pointed at that camera.
  spec.defaultCamera = "Shot A";
  ASSERT_TRUE(mCore.LoadScene(Write("default.tnx", spec).c_str()));
  ASSERT_NE(mCore.GetSelectedCamera(), nullptr);
  EXPECT_STREQ(mCore.GetSelectedCamera()->GetNode(0)->GetName(), "Shot A");
  EXPECT_EQ(mCore.GetRenderer()->GetCamera(), mCore.GetSelectedCamera());
}

// Calling OnSceneLoaded directly runs PrepareScene again on the loaded scene. With the producers
// gone, all seven are made again, including Bottom, Back and Right, which are never listed.
TEST_F(SceneLoadingTest, MissingProducerCamerasAreMadeAgain) {
  SceneSpec spec;
  ASSERT_TRUE(mCore.LoadScene(Write("producers.tnx", spec).c_str()));
  ZnxGlobalCameraSettings* producers = mCore.GetScene()->GetGlobalCameraSettings();
  producers->DestroyProducerCameras();
  mCore.OnSceneLoaded();
  EXPECT_EQ(CameraNames(), (std::vector<std::string>{"Perspective", "Top", "Front", "Left"}));
  EXPECT_NE(producers->GetCameraProducerBottom(), nullptr);
  EXPECT_NE(producers->GetCameraProducerBack(), nullptr);
  EXPECT_NE(producers->GetCameraProducerRight(), nullptr);
  EXPECT_TRUE(mCore.IsSceneReady());
}

// PrepareScene converts the scale factor of 100 to 1.0 and the axis system to Y up and
// right-handed, before the settings are read here.
TEST_F(SceneLoadingTest, ScenesBecomeYUpCentimetres) {
  SceneSpec spec;
  spec.unitScale = 100.0;
  spec.upAxis = 3;
  spec.nodes = {{"Box", "", "mesh"}};
  ASSERT_TRUE(mCore.LoadScene(Write("metres.tnx", spec).c_str()));
  ZnxGlobalSettings* settings = mCore.GetScene()->GetGlobalSettings();
  EXPECT_EQ(settings->GetSystemUnit().GetScaleFactor(), 1.0);
  EXPECT_EQ(settings->GetAxisSystem(),
            ZnxAxisSystem(ZnxAxisSystem::eYAxis, ZnxAxisSystem::eParityOdd,
                          ZnxAxisSystem::eRightHanded));
}

// A's mesh is the one opaque draw, and B and C have display objects too, so clearing destroys
// three. The second ClearScene finds no scene and returns right after resetting its flags and
// folder.
TEST_F(SceneLoadingTest, ClearingDestroysEveryDisplayObjectOnceAndEmptiesTheLists) {
  SceneSpec spec;
  spec.nodes = {{"A", "", "mesh"}, {"B", "A", "marker"}, {"C", "", "null"}};
  ASSERT_TRUE(mCore.LoadScene(Write("clear.tnx", spec).c_str()));
  ZnxNode* a = Node("A");
  ASSERT_TRUE(HasDisplayObject(a));
  EXPECT_EQ(mCore.GetRenderer()->GetDrawList(kDrawListOpaque).GetCount(), 1);
  mCore.ClearScene();
  EXPECT_EQ(viewer_test::gCounters.destroyed, 3) << "mesh, marker and null display objects";
  EXPECT_EQ(mCore.GetScene(), nullptr);
  EXPECT_FALSE(mCore.IsSceneReady());
  EXPECT_EQ(mCore.GetCameras().GetCount(), 0);
  EXPECT_EQ(mCore.GetTakes().GetCount(), 0);
  EXPECT_EQ(mCore.GetDrawnNodes().GetCount(), 0);
  EXPECT_EQ(mCore.GetRenderer()->GetCamera(), nullptr);
  EXPECT_EQ(mCore.GetRenderer()->GetDrawList(kDrawListOpaque).GetCount(), 0);
  mCore.ClearScene();  // nothing left to clear
}

namespace {

// Two models that are each other's parent, one of them below the root, as a 7.x file.
void WriteLoopingModels(ZnxFieldStream& w) {
  NativeTestRecords(w, {"Model"}, [](ZnxFieldStream& objects) {
    NativeTestRecord(objects, "Model", 1, "A", "Null", [](ZnxFieldStream&) {});
    NativeTestRecord(objects, "Model", 2, "B", "Null", [](ZnxFieldStream&) {});
  });
  w.BeginField("Connections");
  w.BeginBlock();
  for (auto [child, parent] : {std::pair<int64_t, int64_t>{1, 0}, {2, 1}, {1, 2}}) {
    w.BeginField("C");
    w.WriteString("OO");
    w.WriteInt64(child);
    w.WriteInt64(parent);
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
}

}  // namespace

// The strict read refuses the loop; what it built is not prepared (a looping hierarchy would
// never be walked to its end), and the empty scene takes its place with the read's error.
TEST_F(SceneLoadingTest, AFailedReadIsNotPrepared) {
  const std::string path = mFolder.Sub("loop.znx");
  ASSERT_TRUE(WriteNativeTestFile(path, ZnxNativeTestFile{}, WriteLoopingModels));
  // The failed import makes LoadScene call ClearScene, which deletes the half-read scene and its
  // folder. Only then is the empty scene made and listed.
  EXPECT_FALSE(mCore.LoadScene(path.c_str()));
  EXPECT_STREQ(mCore.GetLoadError().Buffer(), "Cycle(s) detected in the scene graph");
  ASSERT_NE(mCore.GetScene(), nullptr);
  EXPECT_STREQ(mCore.GetScene()->GetName(), "Empty Scene");
  EXPECT_EQ(Node("A"), nullptr);
  EXPECT_TRUE(mCore.GetSceneFolder().IsEmpty());
}

// The node InvalidThing gets a display object that is not valid, so OnSceneLoaded clears the scene
// and loads none. The outer call still returns true because its import succeeded, and the empty
// scene it ends with is ready.
TEST_F(SceneLoadingTest, AnInvalidDisplayObjectDropsTheScene) {
  SceneSpec spec;
  spec.nodes = {{"Fine", "", "mesh"}, {"InvalidThing", "", "null"}};
  EXPECT_TRUE(mCore.LoadScene(Write("invalid.tnx", spec).c_str()));
  ASSERT_NE(mCore.GetScene(), nullptr);
  EXPECT_STREQ(mCore.GetScene()->GetName(), "Empty Scene");
  EXPECT_TRUE(mCore.IsSceneReady());
}

// Calls the static callback the way an importer would, with the core as context. Each call fires
// one pump-frame event, stores the percent and text, and returns true so the import goes on.
TEST_F(SceneLoadingTest, ProgressIsStoredAndDrawsAFrame) {
  int frames = 0;
  mCore.AddEventHandler(kEventPumpFrame, {[](void* context, void*) {
                                            ++*static_cast<int*>(context);
                                            return true;
                                          },
                                          &frames});
  EXPECT_TRUE(ViewerCore::OnImportProgress(&mCore, 42.5f, "Reading"));
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(mCore.GetLoadProgress(), 42.5f);
  EXPECT_STREQ(mCore.GetLoadProgressText().Buffer(), "Reading");
}

}  // namespace

// Model 20 sits under the root (0), model 21 under 20, and camera attribute 10 is on model 21. The
// nodes are found as Base and Shot, and Shot's camera is listed under its node name.
TEST_F(SceneLoadingTest, ACurrentLayoutNativeFileBecomesTheScene) {
  // A 7.x file as the native writer lays it out: one document, the object types, a null model
  // under the root with a camera model below it, and the links between them.
  const std::string path = mFolder.Sub("small.znx");
  ZnxNativeTestFile form;
  ASSERT_TRUE(WriteNativeTestFile(path, form, [](ZnxFieldStream& w) {
    w.BeginField("Documents"), w.BeginBlock(), w.WriteIntField("Count", 1);
    w.BeginField("Document"), w.WriteInt64(1), w.WriteString("Doc"), w.WriteString("Scene");
    w.BeginBlock(), w.WriteInt64Field("RootNode", 0), w.EndBlock(), w.EndField();
    w.EndBlock(), w.EndField();
    w.BeginField("Definitions"), w.BeginBlock();
    for (const char* type : {"Model", "NodeAttribute"}) {
      w.BeginField("ObjectType"), w.WriteString(type), w.EndField();
    }
    w.EndBlock(), w.EndField();
    auto record = [&w](const char* type, int64_t id, const char* name, const char* subType, bool attribute) {
      w.BeginField(type), w.WriteInt64(id), w.WriteString(name), w.WriteString(subType);
      w.BeginBlock();
      if (attribute) {
        w.BeginField("Properties70"), w.BeginBlock();
        BeginP(w, "DefaultAttributeIndex", "int", "Integer", ""), w.WriteInt(0), w.EndField();
        w.EndBlock(), w.EndField();
      }
      w.EndBlock(), w.EndField();
    };
    w.BeginField("Objects"), w.BeginBlock();
    record("NodeAttribute", 10, "NodeAttribute::", "Camera", false);
    record("Model", 20, "Model::Base", "Null", false);
    record("Model", 21, "Model::Shot", "Camera", true);
    w.EndBlock(), w.EndField();
    w.BeginField("Connections"), w.BeginBlock();
    const int64_t links[][2] = {{20, 0}, {21, 20}, {10, 21}};
    for (const auto& link : links) {
      w.BeginField("C"), w.WriteString("OO"), w.WriteInt64(link[0]), w.WriteInt64(link[1]), w.EndField();
    }
    w.EndBlock(), w.EndField();
  }));
  ASSERT_TRUE(mCore.LoadScene(path.c_str())) << mCore.GetLoadError().Buffer();
  ASSERT_NE(Node("Base"), nullptr);
  ASSERT_NE(Node("Shot"), nullptr);
  EXPECT_EQ(Node("Shot")->GetParent(), Node("Base"));
  const std::vector<std::string> cameras = CameraNames();
  EXPECT_NE(std::find(cameras.begin(), cameras.end(), "Shot"), cameras.end());
}

namespace {

// The built-in OBJ reader behind the viewer's loading path: a user's cube opens as one mesh
// under the reference node named after the file.
TEST_F(SceneLoadingTest, AnObjFileOpensThroughTheImporter) {
  // Eight corners and six quads. Triangulation doubles the faces but keeps the eight control
  // points checked below.
  const std::string path = mFolder.Sub("cube.obj");
  {
    std::ofstream out(path, std::ios::binary);
    out << "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nv 0 0 4\nv 4 0 4\nv 4 4 4\nv 0 4 4\n"
           "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
  }
  ASSERT_TRUE(mCore.LoadScene(path.c_str())) << mCore.GetLoadError().Buffer();
  ZnxNode* reference = Node("cube_root");
  ASSERT_NE(reference, nullptr);
  ZnxNode* cube = Node("default");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetParent(), reference);
  ASSERT_NE(cube->GetMesh(), nullptr);
  EXPECT_EQ(cube->GetMesh()->GetControlPointsCount(), 8);
}

// The YZR reader behind the viewer's loading path: the reader's crate fixture opens with its
// key-framer hierarchy under "Znx_Root", and its camera is offered.
TEST_F(SceneLoadingTest, AYzrFileOpensThroughTheImporter) {
  // The fixture is copied into the test folder, so the copy in the source tree is only read.
  const std::string path = mFolder.Sub("box.yzr");
  {
    std::ifstream in(VISTREL_SOURCE_DIR "/sdk/formats/yzr/testdata/box.yzr", std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
  }
  ASSERT_TRUE(mCore.LoadScene(path.c_str())) << mCore.GetLoadError().Buffer();
  ZnxNode* root = Node("Znx_Root");
  ASSERT_NE(root, nullptr);
  ZnxNode* box = Node("Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetParent(), root);
  ASSERT_NE(Node("Lid"), nullptr);
  EXPECT_EQ(Node("Lid")->GetParent(), box);
  ASSERT_NE(box->GetMesh(), nullptr);
  const std::vector<std::string> cameras = CameraNames();
  EXPECT_NE(std::find(cameras.begin(), cameras.end(), "Camera01"), cameras.end());
}

// The Alembic reader behind the viewer's loading path: the independent writer's cube opens with
// its transform above its mesh (built at build time; without Debian's numpy the test is skipped).
TEST_F(SceneLoadingTest, AnAlembicArchiveOpensThroughTheImporter) {
#ifndef VISTREL_ALEMBIC_FIXTURES
  GTEST_SKIP() << "the Alembic fixtures need Debian's python3 with numpy and scipy";
#else
  const std::string path = mFolder.Sub("cube.abc");
  {
    std::ifstream in(VISTREL_ALEMBIC_FIXTURES "/cube.abc", std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
  }
  ASSERT_TRUE(mCore.LoadScene(path.c_str())) << mCore.GetLoadError().Buffer();
  ZnxNode* xf = Node("xf");
  ZnxNode* shape = Node("shape");
  ASSERT_NE(xf, nullptr);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetParent(), xf);
  ASSERT_NE(shape->GetMesh(), nullptr);
  EXPECT_EQ(shape->GetMesh()->GetControlPointsCount(), 8);
#endif
}

}  // namespace

TEST_F(SceneLoadingTest, ACurrentLayoutMeshArrivesWithItsPolygons) {
  // A quad and a triangle sharing an edge, with per-corner normals in layer 0.
  const std::string path = mFolder.Sub("mesh.znx");
  ZnxNativeTestFile form;
  ASSERT_TRUE(WriteNativeTestFile(path, form, [](ZnxFieldStream& w) {
    w.BeginField("Documents"), w.BeginBlock(), w.WriteIntField("Count", 1);
    w.BeginField("Document"), w.WriteInt64(1), w.WriteString("Doc"), w.WriteString("Scene");
    w.BeginBlock(), w.WriteInt64Field("RootNode", 0), w.EndBlock(), w.EndField();
    w.EndBlock(), w.EndField();
    w.BeginField("Definitions"), w.BeginBlock();
    for (const char* type : {"Model", "Geometry"}) {
      w.BeginField("ObjectType"), w.WriteString(type), w.EndField();
    }
    w.EndBlock(), w.EndField();
    w.BeginField("Objects"), w.BeginBlock();
    w.BeginField("Geometry"), w.WriteInt64(5), w.WriteString("Geometry::Box"), w.WriteString("Mesh");
    w.BeginBlock();
    const double vertices[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0};
    w.BeginField("Vertices"), w.WriteDoubleArray(15, vertices), w.EndField();
    // The last index of each polygon is stored as -(index + 1). Here -4 closes the quad 0 1 2 3,
    // and -3 closes the triangle 1 4 2.
    const int32_t polygons[] = {0, 1, 2, -4, 1, 4, -3};
    w.BeginField("PolygonVertexIndex"), w.WriteIntArray(7, polygons), w.EndField();
    w.BeginField("LayerElementNormal"), w.WriteInt(0), w.BeginBlock();
    w.WriteIntField("Version", 101);
    // AllSame gives one normal for the whole mesh, the +Z written just below.
    w.WriteStringField("MappingInformationType", "AllSame");
    w.WriteStringField("ReferenceInformationType", "Direct");
    const double normal[] = {0, 0, 1};
    w.BeginField("Normals"), w.WriteDoubleArray(3, normal), w.EndField();
    w.EndBlock(), w.EndField();
    w.BeginField("Layer"), w.WriteInt(0), w.BeginBlock();
    w.BeginField("LayerElement"), w.BeginBlock();
    w.WriteStringField("Type", "LayerElementNormal"), w.WriteIntField("TypedIndex", 0);
    w.EndBlock(), w.EndField();
    w.EndBlock(), w.EndField();
    w.EndBlock(), w.EndField();
    w.BeginField("Model"), w.WriteInt64(20), w.WriteString("Model::Box"), w.WriteString("Mesh");
    w.BeginBlock();
    w.BeginField("Properties70"), w.BeginBlock();
    BeginP(w, "DefaultAttributeIndex", "int", "Integer", ""), w.WriteInt(0), w.EndField();
    w.EndBlock(), w.EndField();
    w.EndBlock(), w.EndField();
    w.EndBlock(), w.EndField();
    w.BeginField("Connections"), w.BeginBlock();
    const int64_t links[][2] = {{20, 0}, {5, 20}};
    for (const auto& link : links) {
      w.BeginField("C"), w.WriteString("OO"), w.WriteInt64(link[0]), w.WriteInt64(link[1]), w.EndField();
    }
    w.EndBlock(), w.EndField();
  }));
  ASSERT_TRUE(mCore.LoadScene(path.c_str())) << mCore.GetLoadError().Buffer();
  ASSERT_NE(Node("Box"), nullptr);
  const ZnxMesh* mesh = Node("Box")->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetControlPointsCount(), 5);
  // Preparing the scene triangulates it: the quad becomes two triangles, the triangle stays
  // last with its corners.
  ASSERT_EQ(mesh->GetPolygonCount(), 3);
  for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(mesh->GetPolygonSize(p), 3) << p;
  // The quad's two triangles come first, so polygon 2 is the original triangle, and its second
  // corner is vertex 4.
  EXPECT_EQ(mesh->GetPolygonVertex(2, 1), 4);
  ASSERT_GT(mesh->GetLayerCount(), 0);
  EXPECT_NE(mesh->GetLayer(0)->GetNormals(), nullptr);
}

namespace {

TEST_F(SceneLoadingTest, DxfFilesAndZipArchivesOpenThroughTheImporter) {
  const std::string dxf = ZnxDxfTestText()
                              .Section("ENTITIES")
                              .Face("plan", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                              .EndSection().Eof().Text();
  std::ofstream(mFolder.Sub("plan.dxf"), std::ios::binary) << dxf;
  // The face named plan becomes a node with a mesh, and the scene takes the file's name.
  ASSERT_TRUE(mCore.LoadScene(mFolder.Sub("plan.dxf").c_str()));
  EXPECT_STREQ(mCore.GetScene()->GetName(), "plan.dxf");
  ASSERT_NE(Node("plan"), nullptr);
  EXPECT_NE(Node("plan")->GetMesh(), nullptr);

  // A zip holding a text file and the DXF in a subfolder. The archive is unpacked into the folder
  // LoadScene made for this scene.
  ASSERT_TRUE(ZnxWriteTestZip(mFolder.Sub("scene.zip"), {{"readme.txt", "words"}, {"models/part.dxf", dxf}}));
  ASSERT_TRUE(mCore.LoadScene(mFolder.Sub("scene.zip").c_str()));
  EXPECT_STREQ(mCore.GetScene()->GetName(), "scene.zip");
  ASSERT_NE(Node("plan"), nullptr);
  // The archive was unpacked into the scene's own folder, which goes with the scene.
  const std::string folder = mCore.GetSceneFolder().CStr();
  ASSERT_FALSE(folder.empty());
  bool unpacked = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    unpacked = unpacked || entry.path().filename() == "part.dxf";
  }
  EXPECT_TRUE(unpacked);
  // Loading nothing clears the scene, and its folder is deleted with it.
  EXPECT_TRUE(mCore.LoadScene(nullptr));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(mCore.GetSceneFolder().IsEmpty());
  // A file that cannot be opened leaves no folder behind.
  std::ofstream(mFolder.Sub("broken.zip"), std::ios::binary) << "not an archive";
  // Initialize fails on a file that is not an archive, and LoadScene deletes the folder it just
  // made before returning.
  EXPECT_FALSE(mCore.LoadScene(mFolder.Sub("broken.zip").c_str()));
  EXPECT_TRUE(mCore.GetSceneFolder().IsEmpty());
}

// An Acclaim skeleton and its motion open together, whichever of the two is named; the motion's
// take plays.
TEST_F(SceneLoadingTest, AcclaimFilesBringTheOtherFileOfTheirPair) {
  // Three frames, each holding root, upper and lower.
  const std::string motion = ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 0 0 0 0 0 0\nupper 0 0 10\nlower 5\n"
                             "2\nroot 1 0 0 0 0 0\nupper 0 0 20\nlower 6\n3\nroot 2 0 0 0 0 0\nupper 0 0 30\nlower 7\n";
  const std::string asf = mFolder.WriteFile("02.asf", AcclaimTestText::Skeleton());
  const std::string amc = mFolder.WriteFile("02_01.amc", motion);
  EXPECT_EQ(std::string(FindAcclaimSkeleton(amc.c_str()).CStr()), asf);
  EXPECT_EQ(std::string(FindAcclaimMotion(asf.c_str()).CStr()), amc);
  // Naming either file loads the skeleton first, then the motion into the same scene. The take is
  // named after the motion file, 02_01.
  for (const std::string& opened : {amc, asf}) {
    ASSERT_TRUE(mCore.LoadScene(opened.c_str())) << opened << ": " << mCore.GetLoadError().Buffer();
    EXPECT_NE(Node("upper"), nullptr) << opened;
    ASSERT_NE(mCore.GetCurrentTake(), nullptr) << opened;
    EXPECT_STREQ(mCore.GetCurrentTake()->GetName(), "02_01") << opened;
  }
  // A motion without its skeleton says why it cannot be read.
  ZnxTestFolder alone;
  // A lone .amc has no skeleton to pair with, so it becomes the first file, and reading the motion
  // on its own fails with the reader's message.
  EXPECT_FALSE(mCore.LoadScene(alone.WriteFile("walk.amc", motion).c_str()));
  EXPECT_NE(std::string(mCore.GetLoadError().Buffer()), "");
  // Once an empty other.asf is added, the motion search from it still finds nothing, while
  // walk.amc now finds other.asf as its skeleton.
  EXPECT_EQ(std::string(FindAcclaimMotion(alone.WriteFile("other.asf", "").c_str()).CStr()), "");
  EXPECT_EQ(std::string(FindAcclaimSkeleton(alone.Sub("walk.amc").c_str()).CStr()), alone.Sub("other.asf"))
      << "the folder's only skeleton";
}

// The marker files and the HTR skeleton of the motion fixtures open with their take.
TEST_F(SceneLoadingTest, MarkerAndHtrFilesOpenWithTheirTake) {
  const std::string testdata = std::string(VISTREL_SOURCE_DIR) + "/sdk/formats/motion/testdata/";
  const struct {
    const char* file;
    const char* node;
  } cases[] = {{"walk.c3d", "lhumerus"}, {"walk.trc", "rtibia_End"}, {"walk.mcd", "Marker15"},
               {"walk.aoa", "Marker1"},  {"walk.htr", "lradius"}};
  // All five fixtures share the stem walk, and after each load the current take carries that name.
  for (const auto& c : cases) {
    ASSERT_TRUE(mCore.LoadScene((testdata + c.file).c_str())) << c.file << ": " << mCore.GetLoadError().Buffer();
    EXPECT_NE(Node(c.node), nullptr) << c.file;
    ASSERT_NE(mCore.GetCurrentTake(), nullptr) << c.file;
    EXPECT_STREQ(mCore.GetCurrentTake()->GetName(), "walk") << c.file;
  }
}

}  // namespace
