/*
 * Checks the display objects the viewer builds for small scenes: one shared object for an
 * instanced mesh, size scaling on markers and nulls, no object for an empty mesh, when updates
 * re-evaluate, how destruction follows connections, and which draw list each kind lands in. Each
 * test starts graphics on a TestCore, writes its SceneSpec to a scene file in the fixture's
 * temporary folder and loads it. It then reads the global gCounters that the test objects bump on
 * updates, draws and destruction.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::NodeSpec;
using viewer_test::SceneSpec;
using viewer_test::TestCore;

class DisplayObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counters are global, so they are zeroed before start-up; anything counted while starting
    // graphics and loading stays in them.
    viewer_test::gCounters = {};
    ASSERT_TRUE(mCore.StartGraphics());
    viewer_test::RegisterSceneFileReader(mCore.GetManager());
  }
  void Load(const SceneSpec& spec) {
    std::string path = mFolder.Sub("scene.tnx");
    ASSERT_TRUE(viewer_test::WriteSceneFile(path, spec));
    ASSERT_TRUE(mCore.LoadScene(path.c_str())) << mCore.GetLoadError().Buffer();
  }
  ZnxNode* Node(const char* name) { return mCore.GetScene()->FindNodeByName(ZnxString(name)); }
  NodeDisplayObject* NodeObject(const char* name) {
    return static_cast<NodeDisplayObject*>(FindDisplayObject(Node(name)));
  }
  SceneRenderer* Renderer() { return mCore.GetRenderer(); }

  ZnxTestFolder mFolder;
  TestCore mCore;
};

TEST_F(DisplayObjectTest, AnInstancedMeshIsListedOnceAndDrawnPerNode) {
  SceneSpec spec;
  // Second and Third instance First, so all three nodes share one mesh attribute. That gives one
  // display object with three instances, one opaque list entry, three draws from one DrawList
  // call, and one destruction when the scene is cleared.
  spec.nodes = {{"First", "", "mesh"}, {"Second", "", "instance:First"},
                {"Third", "", "instance:First"}};
  Load(spec);
  ZnxNodeAttribute* mesh = Node("First")->GetNodeAttributeByIndex(0);
  ASSERT_EQ(Node("Third")->GetNodeAttributeByIndex(0), mesh);

  SceneDisplayObject* meshObject = FindDisplayObject(mesh);
  ASSERT_NE(meshObject, nullptr);
  EXPECT_EQ(meshObject->GetInstanceCount(), 3);
  const ZnxArray<SceneDisplayObject*>& opaque = Renderer()->GetDrawList(kDrawListOpaque);
  ASSERT_EQ(opaque.GetCount(), 1);
  EXPECT_EQ(opaque[0], meshObject);
  Renderer()->DrawList(opaque);
  EXPECT_EQ(viewer_test::gCounters.draws, 3);

  mCore.ClearScene();
  EXPECT_EQ(viewer_test::gCounters.destroyed, 1);
}

TEST_F(DisplayObjectTest, MarkerAndNullSizesScaleTheirNode) {
  SceneSpec spec;
  spec.nodes = {{"Big", "", "marker"}, {"Plain", "", "marker"}, {"Half", "", "null"}};
  // Sizes are read against 100: 200 gives a scale of 2 on x, y and z with w left at 1, 100 gives
  // no scale at all, and the null's 50 gives 0.5. Both show in the world transform once Update has
  // run.
  spec.nodes[0].size = 200.0;
  spec.nodes[1].size = 100.0;
  spec.nodes[2].size = 50.0;
  Load(spec);
  ASSERT_NE(NodeObject("Big"), nullptr);
  EXPECT_TRUE(NodeObject("Big")->HasSizeScale());
  EXPECT_EQ(NodeObject("Big")->GetSizeScale(), ZnxVector4(2, 2, 2, 1));
  EXPECT_FALSE(NodeObject("Plain")->HasSizeScale());
  EXPECT_TRUE(NodeObject("Half")->HasSizeScale());

  mCore.GetRenderer()->Update(ZnxTime(0));
  ZnxVector4 scaling = NodeObject("Big")->GetWorld().GetScaling();
  EXPECT_NEAR(scaling[0], 2.0, 1e-9);
  EXPECT_NEAR(scaling[1], 2.0, 1e-9);
  EXPECT_NEAR(NodeObject("Half")->GetWorld().GetScaling()[2], 0.5, 1e-9);
}

TEST_F(DisplayObjectTest, AMeshWithoutControlPointsGetsNoDisplayObject) {
  SceneSpec spec;
  spec.nodes = {{"Empty", "", "emptymesh"}};
  Load(spec);
  ZnxNodeAttribute* mesh = Node("Empty")->GetNodeAttributeByIndex(0);
  EXPECT_FALSE(HasDisplayObject(mesh));
  ASSERT_NE(NodeObject("Empty"), nullptr);
  EXPECT_EQ(NodeObject("Empty")->GetAttributeCount(), 0);
  EXPECT_TRUE(mCore.IsSceneReady());
}

TEST_F(DisplayObjectTest, UpdatesEvaluateOnlyWhenTheTimeChangesExceptTheCamera) {
  SceneSpec spec;
  spec.nodes = {{"Box", "", "mesh"}};
  Load(spec);
  SceneRenderer* renderer = Renderer();
  // The first update at time 100 evaluates the one mesh, a second at the same time evaluates
  // nothing, and invalidating after an option change forces exactly one more at that same time.
  renderer->Update(ZnxTime(100));
  int afterFirst = viewer_test::gCounters.updates;
  EXPECT_EQ(afterFirst, 1) << "the mesh of the one drawn node";
  renderer->Update(ZnxTime(100));
  EXPECT_EQ(viewer_test::gCounters.updates, afterFirst) << "same time: nothing re-evaluated";
  renderer->GetViewOptions().ShowGrid = false;
  renderer->InvalidateDisplayObjects();
  renderer->Update(ZnxTime(100));
  EXPECT_EQ(viewer_test::gCounters.updates, afterFirst + 1) << "an option change forces one update";

  // A camera node is evaluated on every update.
  NodeDisplayObject* cameraNode =
      static_cast<NodeDisplayObject*>(renderer->GetDisplayObject(renderer->GetCamera()->GetNode(0)));
  ASSERT_NE(cameraNode, nullptr);
  EXPECT_TRUE(cameraNode->IsCameraNode());
  // The camera node is moved without changing the time, yet the move shows in its world transform
  // after the next update.
  renderer->GetCamera()->GetNode(0)->LclTranslation.Set<ZnxVector3>(ZnxVector3(5, 6, 7));
  renderer->Update(ZnxTime(100));
  EXPECT_NEAR(cameraNode->GetWorld().GetTranslation()[0], 5.0, 1e-9);
}

TEST_F(DisplayObjectTest, DestroyingFollowsSourcesAndSurvivesCycles) {
  SceneSpec spec;
  spec.nodes = {{"A", "", "marker"}};
  Load(spec);
  ZnxNode* a = Node("A");
  ZnxObject* marker = a->GetNodeAttributeByIndex(0);
  // A cycle in the connection graph: the marker names its node as a source.
  marker->GetRootProperty().ConnectSource(a);
  // Zeroed after loading so only the destruction below is counted: one object goes, following the
  // marker back to its node does not loop, and a second call destroys nothing more.
  viewer_test::gCounters = {};
  DestroyDisplayObjects(a);
  EXPECT_EQ(viewer_test::gCounters.destroyed, 1);
  EXPECT_EQ(FindDisplayObject(a), nullptr);
  EXPECT_TRUE(HasDisplayObject(a)) << "the destroyed mark stays";
  DestroyDisplayObjects(a);
  EXPECT_EQ(viewer_test::gCounters.destroyed, 1);
  marker->GetRootProperty().DisconnectAllSources();
}

TEST_F(DisplayObjectTest, DrawListsSortByKindOfAttribute) {
  SceneSpec spec;
  spec.nodes = {{"Box", "", "mesh"}, {"Pin", "", "marker"}};
  Load(spec);
  EXPECT_EQ(Renderer()->GetDrawList(kDrawListOpaque).GetCount(), 1);
  EXPECT_EQ(Renderer()->GetDrawList(kDrawListTransparent).GetCount(), 0);
  EXPECT_EQ(Renderer()->GetDrawList(kDrawListLights).GetCount(), 0);
  // The test marker object claims no kind, so it is in no list.
  EXPECT_EQ(Renderer()->GetDrawList(kDrawListOverlays).GetCount(), 0);
}

}  // namespace
