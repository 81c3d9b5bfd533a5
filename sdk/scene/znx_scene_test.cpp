/*
 * Tests the life of a scene held by one manager, which the fixture makes fresh for each test. The
 * tests cover what a new scene holds, the producer cameras its camera settings create and restore,
 * and how the current animation stack is chosen and cached. They also cover what Clear, Copy,
 * Clone and teardown keep or drop, and how take time-warp sets are shared between copies. SetUp
 * creates the manager and the scene, and TearDown destroys only the manager. Tests that destroy a
 * scene themselves leave just the manager for TearDown.
 */
#include "sdk/scene/znx_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property_page.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_light_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

class SceneLifeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  // Walks every slot of the manager and counts the objects whose class id answers Is(classId),
  // skipping null slots. Tests take a count before an action and compare it after, to see whether
  // objects were made or destroyed.
  int32_t CountObjectsOf(const ZnxClassId& classId) const {
    int32_t count = 0;
    for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
      ZnxObject* object = mManager->GetObject(i);
      if (object && object->GetClassId().Is(classId)) ++count;
    }
    return count;
  }
  // CreateAnimStack reports only success, so the new stack is found again among the sources of the
  // scene's root property, by class filter and by name. The result is null when no source of that
  // class carries the name.
  ZnxAnimStack* NewStack(const char* name) {
    EXPECT_TRUE(mScene->CreateAnimStack(name));
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
    return static_cast<ZnxAnimStack*>(
        mScene->GetRootProperty().FindSourceByNameMatching(filter.Get(), name, 0));
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

// Members 0, 1 and 2 are the root node, the global settings and the evaluator, in that order. No
// stack exists yet, so the current stack is null. Document info and light settings exist beside
// these three.
TEST_F(SceneLifeTest, NewSceneHoldsExactlyItsThreeMembers) {
  ASSERT_EQ(mScene->GetMemberCount(), 3);
  EXPECT_STREQ(mScene->GetMember(0)->GetName(), "RootNode");
  EXPECT_EQ(mScene->GetMember(0), mScene->GetRootNode());
  EXPECT_STREQ(mScene->GetMember(1)->GetName(), "GlobalSettings");
  EXPECT_EQ(mScene->GetMember(1), mScene->GetGlobalSettings());
  EXPECT_STREQ(mScene->GetMember(2)->GetName(), "ZnxSdkSceneEvaluator");
  EXPECT_TRUE(mScene->GetMember(2)->GetClassId().Is(ZnxAnimEvalClassic::ClassId));
  EXPECT_EQ(mScene->GetMember(2), mScene->GetAnimationEvaluator());
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), nullptr);
  EXPECT_NE(mScene->GetDocumentInfo(), nullptr);
  EXPECT_NE(mScene->GetGlobalLightSettings(), nullptr);
  EXPECT_EQ(mScene->GetNodeCount(), 1);
  EXPECT_EQ(mScene->FindNodeByName("RootNode"), mScene->GetRootNode());
}

// Each row checks one of the seven producer cameras. The perspective camera has projection 0 and
// sits at (0, 75, 300). The other six have projection 1 and sit 10000 units out along one axis.
// Top and Bottom look along Y, so their up vector is (0, 0, -1) rather than (0, 1, 0). All share a
// field of view of 40 and planes from 0.1 to 10000.
TEST_F(SceneLifeTest, ProducerCamerasAndTheirNodes) {
  ZnxGlobalCameraSettings* settings = mScene->GetGlobalCameraSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_STREQ(settings->GetDefaultCamera(), "Producer Perspective");
  EXPECT_EQ(settings->GetDefaultViewingMode(), 0);
  struct Case {
    ZnxCamera* camera;
    const char* node;
    int32_t projection;
    ZnxVector3 position;
    ZnxVector3 up;
  } const cases[] = {
      {settings->GetCameraProducerPerspective(), "Producer Perspective", 0, {0, 75, 300}, {0, 1, 0}},
      {settings->GetCameraProducerFront(), "Producer Front", 1, {0, 0, 10000}, {0, 1, 0}},
      {settings->GetCameraProducerBack(), "Producer Back", 1, {0, 0, -10000}, {0, 1, 0}},
      {settings->GetCameraProducerLeft(), "Producer Left", 1, {-10000, 0, 0}, {0, 1, 0}},
      {settings->GetCameraProducerRight(), "Producer Right", 1, {10000, 0, 0}, {0, 1, 0}},
      {settings->GetCameraProducerTop(), "Producer Top", 1, {0, 10000, 0}, {0, 0, -1}},
      {settings->GetCameraProducerBottom(), "Producer Bottom", 1, {0, -10000, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.camera, nullptr) << c.node;
    EXPECT_TRUE(settings->IsProducerCamera(c.camera));
    int32_t projection = -1;
    c.camera->CameraProjectionType.Get(&projection, 10);
    EXPECT_EQ(projection, c.projection) << c.node;
    ZnxVector3 position, up, translation;
    c.camera->Position.Get(&position, 14);
    c.camera->UpVector.Get(&up, 14);
    EXPECT_EQ(position, c.position) << c.node;
    EXPECT_EQ(up, c.up) << c.node;
    double fieldOfView = 0.0;
    c.camera->FieldOfView.Get(&fieldOfView, 12);
    EXPECT_DOUBLE_EQ(fieldOfView, 40.0);
    EXPECT_DOUBLE_EQ(c.camera->GetNearPlane(), 0.1);
    EXPECT_DOUBLE_EQ(c.camera->GetFarPlane(), 10000.0);
    // The camera's node at index 0 must be hidden both through GetVisibility and through its Show
    // property. Its local translation repeats the camera position from the row.
    ZnxNode* node = c.camera->GetNode(0);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), c.node);
    EXPECT_FALSE(node->GetVisibility());
    bool show = true;
    node->Show.Get(&show, 9);
    EXPECT_FALSE(show);
    node->LclTranslation.Get(&translation, 14);
    EXPECT_EQ(translation, c.position);
  }
  // A null camera is not taken as a producer camera.
  EXPECT_FALSE(settings->IsProducerCamera(nullptr));
}

// Calling CreateProducerCameras three more times on a scene that already has the cameras must not
// add cameras or nodes. The counts taken before the calls stay the same, and the top camera still
// exists afterwards.
TEST_F(SceneLifeTest, CreatingProducerCamerasAgainDoesNotLeak) {
  const int32_t cameras = CountObjectsOf(ZnxCamera::ClassId);
  const int32_t nodes = CountObjectsOf(ZnxNode::ClassId);
  ZnxGlobalCameraSettings* settings = mScene->GetGlobalCameraSettings();
  for (int i = 0; i < 3; ++i) settings->CreateProducerCameras();
  EXPECT_EQ(CountObjectsOf(ZnxCamera::ClassId), cameras);
  EXPECT_EQ(CountObjectsOf(ZnxNode::ClassId), nodes);
  EXPECT_NE(settings->GetCameraProducerTop(), nullptr);
}

TEST_F(SceneLifeTest, DefaultCameraNames) {
  ZnxGlobalCameraSettings* settings = mScene->GetGlobalCameraSettings();
  // This node is made in the scene with a lower-case name, so "producer top" resolves to it.
  // "producer left" matches nothing, so the lookup of a default camera name does not ignore case.
  ZnxNode* custom = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "producer top");
  ASSERT_NE(custom, nullptr);
  struct Case {
    const char* name;
    bool accepted;
    int32_t code;
  } const cases[] = {
      {"Camera Switcher", true, 0}, {"Producer Left", true, 0}, {"producer top", true, 0},
      {"producer left", false, 1},  {"", false, 3},            {nullptr, false, 3},
  };
  // Each row gives the name tried, whether it is taken, and the status code expected. The code is
  // 0 on success, 1 when nothing of that name is found, and 3 for an empty or null name. A refused
  // name must leave the previous default in place.
  for (const Case& c : cases) {
    // The status starts as UnknownError, so a code of 0 afterwards shows that SetDefaultCamera
    // wrote it.
    ZnxStatus status(ZnxStatus::UnknownError);
    // The name is copied into a ZnxString, so the check after the call compares against a value of
    // its own instead of the returned pointer.
    const ZnxString before(settings->GetDefaultCamera());
    EXPECT_EQ(settings->SetDefaultCamera(c.name, &status), c.accepted) << (c.name ? c.name : "null");
    EXPECT_EQ(status.GetCode(), c.code);
    if (c.accepted) {
      EXPECT_STREQ(settings->GetDefaultCamera(), c.name);
    } else {
      EXPECT_STREQ(settings->GetDefaultCamera(), before.Buffer());
    }
    if (c.code == 1) {
      EXPECT_STREQ(status.GetErrorString(), "Unable to find specified camera");
    }
  }
}

TEST_F(SceneLifeTest, ClearRestoresAProducerWhateverChangedIt) {
  // Clear skips producers nothing touched since their last restore; each change below must
  // still bring the top camera back to its defaults.
  ZnxGlobalCameraSettings* settings = mScene->GetGlobalCameraSettings();
  ZnxCamera* top = settings->GetCameraProducerTop();
  ASSERT_NE(top, nullptr);
  ZnxNode* node = top->GetNode(0);
  ASSERT_NE(node, nullptr);
  // The class root property holds the defaults of the camera class. Its Roll entry is read into
  // classDefault so that the expected roll follows it when the last change raises it to 7.
  ZnxPropertyHandle* classRoot = mManager->GetClassRootProperty(ZnxCamera::ClassId);
  ASSERT_NE(classRoot, nullptr);
  ZnxPropertyHandle classRoll = classRoot->Find("Roll", true);
  ASSERT_TRUE(classRoll.IsValid());
  double classDefault = 0.0;
  classRoll.Get(&classDefault, 12);
  struct Change {
    const char* what;
    std::function<void()> apply;
  } const changes[] = {
      {"camera value", [&] { top->SetNearPlane(42); }},
      {"node value",
       [&] {
         const ZnxVector3 moved(1, 2, 3);
         node->LclTranslation.Set(&moved, 14, true);
       }},
      {"node visibility", [&] { node->SetVisibility(true); }},
      {"up direction", [&] { top->SetLastUpDirection(ZnxVector4(1, 0, 0, 1)); }},
      {"camera's own value of a class default",
       [&] {
         const double roll = 33;
         top->Roll.Set(&roll, 12, true);
       }},
      {"class default",
       [&] {
         classDefault = 7;
         classRoll.Set(&classDefault, 12, false);
       }},
  };
  // Each change runs between two Clears. The first Clear leaves only that change pending, and the
  // second must undo it. Roll is compared with classDefault as it stands at that moment, so after
  // the class change Clear must give 7, not a value copied earlier.
  for (const Change& change : changes) {
    mScene->Clear();
    change.apply();
    mScene->Clear();
    EXPECT_DOUBLE_EQ(top->GetNearPlane(), 0.1) << change.what;
    double roll = -1;
    top->Roll.Get(&roll, 12);
    EXPECT_DOUBLE_EQ(roll, classDefault) << change.what;
    // The default up direction is (0, 1, 0, 1), even though Top's up vector is (0, 0, -1). These
    // are separate values.
    EXPECT_TRUE(top->GetLastUpDirection() == ZnxVector4(0, 1, 0, 1)) << change.what;
    ZnxVector3 translation;
    node->LclTranslation.Get(&translation, 14);
    EXPECT_EQ(translation, ZnxVector3(0, 10000, 0)) << change.what;
    EXPECT_FALSE(node->GetVisibility()) << change.what;
  }
}

// CopyProducerCamera returns true only when the name is that of a producer camera and the source
// is not null. The successful copy carries the near plane of 42 onto Top.
TEST_F(SceneLifeTest, CopyProducerCameraAndSwitcher) {
  ZnxGlobalCameraSettings* settings = mScene->GetGlobalCameraSettings();
  ZnxCamera* source = ZnxCamera::Create(mManager, "file camera");
  source->SetNearPlane(42);
  EXPECT_TRUE(settings->CopyProducerCamera("Producer Top", source));
  EXPECT_DOUBLE_EQ(settings->GetCameraProducerTop()->GetNearPlane(), 42);
  EXPECT_FALSE(settings->CopyProducerCamera("Producer Nowhere", source));
  EXPECT_FALSE(settings->CopyProducerCamera("", source));
  EXPECT_FALSE(settings->CopyProducerCamera("Producer Top", nullptr));

  ZnxCameraSwitcher* first = ZnxCameraSwitcher::Create(mManager, "switcher");
  ZnxNode* firstNode = ZnxNode::Create(mManager, "switcher node");
  firstNode->SetNodeAttribute(first);
  settings->SetCameraSwitcher(first);
  // This count is taken after the first switcher is set, so it includes firstNode.
  const int32_t nodes = CountObjectsOf(ZnxNode::ClassId);
  // Replacing the switcher takes away the node that held the first one, so one node fewer remains.
  settings->SetCameraSwitcher(ZnxCameraSwitcher::Create(mManager, "second"));
  EXPECT_EQ(CountObjectsOf(ZnxNode::ClassId), nodes - 1);
  EXPECT_FALSE(settings->IsProducerCamera(nullptr));
}

// Each row makes the listed stacks, sets the active name, then asks for the current stack. A name
// that matches a stack picks that stack. An empty or unknown name falls back to A, the first stack
// made.
TEST_F(SceneLifeTest, CurrentStackChoice) {
  struct Case {
    const char* stacks[2];
    const char* active;
    const char* chosen;
  } const cases[] = {
      {{"A", nullptr}, "B", "A"},
      {{"A", "B"}, "B", "B"},
      {{"A", "B"}, "", "A"},
      {{"A", "B"}, "C", "A"},
  };
  for (const Case& c : cases) {
    // Clear empties the scene and its cached choice, so each row starts with no stacks.
    mScene->Clear();
    for (const char* name : c.stacks) {
      if (name) NewStack(name);
    }
    const ZnxString active(c.active);
    mScene->ActiveAnimStackName.Set(&active, 18);
    ZnxAnimStack* current = mScene->GetCurrentAnimationStack();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->GetName(), c.chosen);
  }
  // The choice is kept until the cache is cleared.
  const ZnxString other("A");
  mScene->ActiveAnimStackName.Set(&other, 18);
  EXPECT_STREQ(mScene->GetCurrentAnimationStack()->GetName(), "A");
  mScene->Clear();
  ZnxAnimStack* a = NewStack("A");
  ZnxAnimStack* b = NewStack("B");
  const ZnxString nameB("B");
  // Once B has been chosen, renaming the active stack to A does not move the current stack,
  // because GetCurrentAnimationStack keeps its cached answer.
  mScene->ActiveAnimStackName.Set(&nameB, 18);
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), b);
  mScene->ActiveAnimStackName.Set(&other, 18);
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), b);
  // Destroying the cached stack empties the cache, which PeekCurrentAnimationStack shows without
  // choosing again. The next Get then chooses A afresh.
  EXPECT_TRUE(mScene->DestroyAnimStack("B"));
  EXPECT_EQ(mScene->PeekCurrentAnimationStack(), nullptr);
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), a);
}

// A scene remembers that it holds no stack, but only while its links stand: a stack that
// joins it later, however it joins, is the current one at the next request.
TEST_F(SceneLifeTest, AStackThatJoinsAfterAnEmptyAnswerIsFound) {
  // The scene is asked twice while no stack exists, so that the remembered empty answer must still
  // give way to the stack made next.
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), nullptr);
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), nullptr);
  ZnxAnimStack* made = NewStack("made");
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), made);

  // Disconnecting made and resetting the choice leaves the scene without a stack again.
  mScene->GetRootProperty().DisconnectSource(made);
  mScene->SetCurrentAnimationStack(nullptr);
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), nullptr);
  // Made outside the scene, then connected as a member.
  ZnxAnimStack* loose = ZnxAnimStack::Create(mManager, "loose");
  // loose is made by the manager but is not yet linked to the scene, so it is not found.
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), nullptr);
  ASSERT_TRUE(mScene->GetRootProperty().ConnectSource(loose));
  EXPECT_EQ(mScene->GetCurrentAnimationStack(), loose);
  // made is no longer linked to the scene, so the test destroys it itself.
  made->Destroy();
}

// Clear keeps the same root node and evaluator objects and returns to exactly three members. It
// drops the stack, the child, the material, the document info and the take time-warp sets. The
// global settings are replaced, so the red ambient color is gone.
TEST_F(SceneLifeTest, ClearLeavesAFreshScene) {
  ZnxGlobalSettings* oldSettings = mScene->GetGlobalSettings();
  ZnxNode* root = mScene->GetRootNode();
  ZnxAnimEvaluator* evaluator = mScene->GetAnimationEvaluator();
  NewStack("Take");
  ZnxNode* child = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "child");
  root->AddChild(child);
  ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(mManager, "paint");
  EXPECT_TRUE(mScene->AddMaterial(material));
  EXPECT_EQ(mScene->GetMaterial("paint"), material);
  oldSettings->SetAmbientColor(ZnxColor(1, 0, 0, 1));
  ASSERT_NE(mScene->AddTakeTimeWarpSet("Take"), nullptr);
  // The template is taken before Clear, so the same pointer afterwards shows the template was not
  // rebuilt.
  const ZnxPropertyPage* settingsTemplate =
      mManager->GetClassRootProperty(ZnxGlobalSettings::ClassId)->GetPage();
  mScene->Clear();
  ASSERT_EQ(mScene->GetMemberCount(), 3);
  // The new settings are made from the class template the old ones used, not
  // from one built again, and hold none of the old ones' values.
  EXPECT_EQ(mManager->GetClassRootProperty(ZnxGlobalSettings::ClassId)->GetPage(),
            settingsTemplate);
  EXPECT_EQ(mScene->GetGlobalSettings()->GetAmbientColor(), ZnxColor(0, 0, 0, 1));
  EXPECT_EQ(mScene->GetRootNode(), root);
  EXPECT_EQ(mScene->GetAnimationEvaluator(), evaluator);
  EXPECT_NE(mScene->GetGlobalSettings(), nullptr);
  // Only one global settings object remains, so the old one did not survive beside the new one.
  EXPECT_EQ(CountObjectsOf(ZnxGlobalSettings::ClassId), 1);
  EXPECT_EQ(mScene->GetDocumentInfo(), nullptr);
  EXPECT_EQ(mScene->GetMaterialCount(), 0);
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxAnimStack>(), 0);
  EXPECT_EQ(mScene->GetNodeCount(), 1);
  EXPECT_EQ(mScene->GetTakeTimeWarpSet("Take"), nullptr);
  // A cleared scene still copies and tears down without its information record.
  ZnxScene* other = ZnxScene::Create(mManager, "other");
  other->Copy(*mScene);
  ZnxScene::DestroyScene(mScene);
  ZnxScene::DestroyScene(other);
}

// Copy shares the time-warp set object itself and copies the viewing mode and the time mode.
// Clearing the original's sets removes the set only from the original. The copy still reaches it,
// and Get(1) still returns the 2 added before.
TEST_F(SceneLifeTest, CopySharesTimeWarpSets) {
  ZnxSortedSet* set = mScene->AddTakeTimeWarpSet("Walk");
  ASSERT_NE(set, nullptr);
  set->Add(1, 2);
  mScene->GetGlobalCameraSettings()->SetDefaultViewingMode(3);
  mScene->GetGlobalSettings()->SetTimeMode(11);
  ZnxScene* copy = ZnxScene::Create(mManager, "copy");
  copy->Copy(*mScene);
  EXPECT_EQ(copy->GetTakeTimeWarpSet("Walk"), set);
  EXPECT_EQ(copy->GetGlobalCameraSettings()->GetDefaultViewingMode(), 3);
  EXPECT_EQ(copy->GetGlobalSettings()->GetTimeMode(), 11);
  mScene->ClearTakeTimeWarpSets();
  EXPECT_EQ(mScene->GetTakeTimeWarpSet("Walk"), nullptr);
  ZnxSortedSet* shared = copy->GetTakeTimeWarpSet("Walk");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->Get(1), 2u);
  ZnxObject::Destroy(copy);
}

// A second take of one name replaces the first's set, here and not in a copy that shares the
// first: the name finds one set, and the replaced one goes once nobody shares it.
TEST_F(SceneLifeTest, ASecondSetUnderATakeNameReplacesTheFirst) {
  ZnxSortedSet* first = mScene->AddTakeTimeWarpSet("Walk");
  ASSERT_NE(first, nullptr);
  first->Add(1, 10);
  ZnxScene* copy = ZnxScene::Create(mManager, "copy");
  copy->Copy(*mScene);
  // The lower-case "walk" names the same take as "Walk", so this call replaces the scene's set
  // while the copy keeps first.
  ZnxSortedSet* second = mScene->AddTakeTimeWarpSet("walk");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(mScene->GetTakeTimeWarpSet("Walk"), second);
  EXPECT_EQ(copy->GetTakeTimeWarpSet("Walk"), first);
  EXPECT_EQ(first->Get(1), 10u);
  // A third set under the same name replaces the second, and "WALK" finds it, so take names match
  // without regard to case.
  ZnxSortedSet* third = mScene->AddTakeTimeWarpSet("Walk");
  EXPECT_EQ(mScene->GetTakeTimeWarpSet("WALK"), third);
  mScene->ClearTakeTimeWarpSets();
  EXPECT_EQ(mScene->GetTakeTimeWarpSet("Walk"), nullptr);
  // The copy still shares first, so clearing the scene's sets leaves first reachable through it.
  EXPECT_EQ(copy->GetTakeTimeWarpSet("Walk"), first);
  ZnxObject::Destroy(copy);
}

// Codes 7 and 9 map to the camera and camera switcher classes. The other codes tried, 22 and -1,
// fall back to the base attribute class.
TEST_F(SceneLifeTest, AttributeClassesByType) {
  EXPECT_EQ(mScene->GetClassIdForAttributeType(7), ZnxCamera::ClassId);
  EXPECT_EQ(mScene->GetClassIdForAttributeType(9), ZnxCameraSwitcher::ClassId);
  EXPECT_EQ(mScene->GetClassIdForAttributeType(22), ZnxNodeAttribute::ClassId);
  EXPECT_EQ(mScene->GetClassIdForAttributeType(-1), ZnxNodeAttribute::ClassId);
}

// DestroyScene must take a scene and a plain document nested in it, each with a node of its own,
// along with the thumbnail held through document info and a chain of 20000 linked nodes. The
// object count drops from over 20000 to under 20.
TEST_F(SceneLifeTest, TeardownTakesSubDocumentsAndLongChains) {
  ZnxScene* inner = ZnxScene::Create(static_cast<ZnxObject*>(mScene), "inner");
  ASSERT_NE(inner, nullptr);
  ZnxNode::Create(static_cast<ZnxObject*>(inner), "inside");
  ZnxDocument* plain = ZnxDocument::Create(static_cast<ZnxObject*>(mScene), "plain");
  ZnxNode::Create(static_cast<ZnxObject*>(plain), "in plain");
  ZnxThumbnail* thumbnail = ZnxThumbnail::Create(mManager, "thumb");
  thumbnail->SetSize(64);
  mScene->GetDocumentInfo()->SetSceneThumbnail(thumbnail);
  // A long parent chain: each node the source of the next.
  ZnxNode* parent = mScene->GetRootNode();
  for (int i = 0; i < 20000; ++i) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "link");
    parent->AddChild(node);
    parent = node;
  }
  ZnxNode* outside = ZnxNode::Create(mManager, "outside");
  // borrowed is made in the scene but is parented under a node made outside it. The teardown
  // removes borrowed and leaves outside alive with no children.
  outside->AddChild(ZnxNode::Create(static_cast<ZnxObject*>(mScene), "borrowed"));
  const int32_t before = mManager->GetObjectCount();
  EXPECT_GT(before, 20000);
  ZnxScene::DestroyScene(mScene);
  // The node outside the scene survives, without its child from the scene.
  EXPECT_EQ(outside->GetChildCount(), 0);
  EXPECT_LT(mManager->GetObjectCount(), 20);
}

}  // namespace

namespace {

TEST_F(SceneLifeTest, CloneMakesANewSceneOfClones) {
  ZnxNode* child = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "child");
  mScene->GetRootNode()->AddChild(child);
  mScene->GetGlobalSettings()->SetTimeMode(11);
  ZnxDocument* holder = ZnxDocument::Create(mManager, "holder");
  // Clone fills this table. Find on the original child returns non-null, which shows the child
  // went through it.
  ZnxCloneTable table;
  // The clone is a new scene with the same name and is connected to holder as a source. Its root
  // node and child are new objects. Its global settings are a single copy that still carries time
  // mode 11.
  ZnxScene* clone = static_cast<ZnxScene*>(mScene->Clone(0, holder, &table));
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, mScene);
  EXPECT_STREQ(clone->GetName(), "scene");
  ASSERT_NE(clone->GetRootNode(), nullptr);
  EXPECT_NE(clone->GetRootNode(), mScene->GetRootNode());
  EXPECT_STREQ(clone->GetRootNode()->GetName(), "RootNode");
  EXPECT_TRUE(clone->IsMember(clone->GetRootNode()));
  ASSERT_EQ(clone->GetRootNode()->GetChildCount(), 1);
  EXPECT_NE(clone->GetRootNode()->GetChild(0), child);
  // The global settings are the copy the new scene made, not a clone.
  EXPECT_EQ(clone->GetSourceObjectCount<ZnxGlobalSettings>(), 1);
  EXPECT_EQ(clone->GetGlobalSettings()->GetTimeMode(), 11);
  EXPECT_TRUE(holder->GetRootProperty().IsConnectedSource(clone));
  EXPECT_NE(table.Find(child), nullptr);
  ZnxScene::DestroyScene(clone);
}

}  // namespace
