// The mouse and keys that move the camera, through the viewer core's input dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/frame_clock.h"
#include "viewer/viewer_test_support.h"

namespace {

using viewer_test::TestCore;

// The fixture is a started test core with the empty scene loaded, plus the camera manipulator the
// core built for it. Each test drives the camera only through HandleInput and Update.
class CameraNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a fresh frame clock, so timing does not carry over from an earlier
    // test.
    FrameClock::Reset();
    ASSERT_TRUE(mCore.StartGraphics());
    mCore.LoadScene(nullptr);  // the empty scene, seen through its perspective producer camera
    mManipulator = mCore.GetCameraManipulator();
    ASSERT_NE(mManipulator, nullptr);
    ASSERT_NE(mManipulator->GetCamera(), nullptr);
  }

  // Builds a mouse event. Buttons and modifiers are bit masks, so combinations are ORed, and wheel
  // 1.0 is one notch forward.
  static ViewerInputEvent Mouse(int32_t kind, uint32_t buttons, uint32_t modifiers, float x,
                                float y, float wheel = 0.0f) {
    ViewerInputEvent event;
    event.kind = kind;
    event.mouse.modifiers = modifiers;
    event.mouse.buttons = buttons;
    event.mouse.x = x;
    event.mouse.y = y;
    event.mouse.wheel = wheel;
    return event;
  }

  ZnxVector4 CameraNodePosition() const {
    ZnxVector3 value;
    // Positions are read from the camera node's local translation and returned as a point (w = 1).
    mManipulator->GetCameraNode()->LclTranslation.Get(&value, 14);
    return ZnxVector4(value[0], value[1], value[2], 1.0);
  }

  TestCore mCore;
  ZnxCameraManipulator* mManipulator = nullptr;
};

// The manipulator sits on the selected camera with a 1024 x 768 viewport. Clearing the scene drops
// it, so GetCameraManipulator returns null afterwards.
TEST_F(CameraNavigationTest, TheSceneGetsAManipulatorOnItsSelectedCamera) {
  EXPECT_STREQ(mManipulator->GetName(), "ZnxPlayerCameraManipulator");
  EXPECT_EQ(mManipulator->GetCamera(), mCore.GetSelectedCamera());
  EXPECT_FLOAT_EQ(mManipulator->ViewportWidth.Get<float>(), 1024.0f);
  EXPECT_FLOAT_EQ(mManipulator->ViewportHeight.Get<float>(), 768.0f);
  mCore.ClearScene();
  EXPECT_EQ(mCore.GetCameraManipulator(), nullptr);
}

// Each row presses one button set with its modifiers and expects an action. For example, Shift
// with the left button pans but Shift+Alt does nothing, and two buttons at once choose no action.
TEST_F(CameraNavigationTest, ButtonsAndModifiersChooseTheAction) {
  struct Case {
    uint32_t buttons;
    uint32_t modifiers;
    int32_t action;
  } cases[] = {
      {kButtonLeft, 0, ZnxCameraManipulator::Orbit},
      {kButtonLeft, kModShift | kModCtrl, ZnxCameraManipulator::Orbit},
      {kButtonLeft, kModAlt, ZnxCameraManipulator::Orbit},
      {kButtonLeft, kModCtrl | kModAlt, ZnxCameraManipulator::Orbit},
      {kButtonLeft, kModShift, ZnxCameraManipulator::Pan},
      {kButtonLeft, kModShift | kModRightHand, ZnxCameraManipulator::Pan},
      {kButtonLeft, kModCtrl, ZnxCameraManipulator::Dolly},
      {kButtonLeft, kModShift | kModAlt, ZnxCameraManipulator::None},
      {kButtonLeft, kModShift | kModCtrl | kModAlt, ZnxCameraManipulator::None},
      {kButtonRight, 0, ZnxCameraManipulator::None},
      {kButtonRight, kModAlt, ZnxCameraManipulator::Dolly},
      {kButtonMiddle, 0, ZnxCameraManipulator::Pan},
      {kButtonMiddle, kModAlt, ZnxCameraManipulator::Pan},
      {kButtonMiddle, kModCtrl, ZnxCameraManipulator::None},
      {kButtonLeft | kButtonRight, 0, ZnxCameraManipulator::None},
      {kButtonExtra1, 0, ZnxCameraManipulator::None},
  };
  for (const Case& c : cases) {
    mCore.HandleInput(Mouse(kInputButtonDown, c.buttons, c.modifiers, 10.0f, 10.0f));
    EXPECT_EQ(mManipulator->GetCurrentAction(), c.action) << c.buttons << " " << c.modifiers;
    // Alt with the right button dollies upside down until the button comes up.
    EXPECT_EQ(mManipulator->InvertY.Get<bool>(), c.buttons == kButtonRight && c.modifiers == kModAlt);
    // The release must reset both the action and the Y inversion, or the next row would start in
    // the middle of an action.
    mCore.HandleInput(Mouse(kInputButtonUp, c.buttons, c.modifiers, 10.0f, 10.0f));
    EXPECT_EQ(mManipulator->GetCurrentAction(), ZnxCameraManipulator::None);
    EXPECT_FALSE(mManipulator->InvertY.Get<bool>());
  }
}

TEST_F(CameraNavigationTest, WheelDolliesTowardTheTarget) {
  const ZnxVector4 start = CameraNodePosition();
  const ZnxVector4 target = mManipulator->GetTargetPosition();
  ZnxVector4 offset = start - target;
  offset[3] = 0.0;
  const double distance = offset.Length();
  // The camera must start more than two units out, so the check tests a real move toward the
  // target rather than a start already near the one-unit stop.
  ASSERT_GT(distance, 2.0);
  // One notch forward: -150 pixels of dolly at clamp(distance / 1000, 0.01, 1000) per pixel
  // along the back axis, stopping one unit before the target.
  const double step = 150.0 * std::clamp(distance / 1000.0, 0.01, 1000.0);
  const double expected = std::max(distance - step, 1.0);
  // The pointer position does not matter for the wheel; the dolly runs along the line to the
  // target, as the dot-product check confirms.
  mCore.HandleInput(Mouse(kInputWheel, 0, 0, 500.0f, 300.0f, 1.0f));
  mCore.Update();  // the first frame has no elapsed time: the camera goes there at once
  ZnxVector4 moved = CameraNodePosition() - target;
  moved[3] = 0.0;
  EXPECT_NEAR(moved.Length(), expected, 1e-6);
  // Along the same line.
  offset.Normalize();
  moved.Normalize();
  // The dot product of the two unit vectors is 1 only when they point the same way, so the camera
  // stayed on its side of the target.
  EXPECT_NEAR(offset.DotProduct(moved), 1.0, 1e-9);
}

TEST_F(CameraNavigationTest, LeftDragOrbitsAroundTheTarget) {
  const ZnxVector4 target = mManipulator->GetTargetPosition();
  ZnxVector4 before = CameraNodePosition() - target;
  before[3] = 0.0;
  // The press is at x = 100 and the move goes to 370: 270 pixels at a third of a degree each is
  // the 90-degree turn checked below.
  mCore.HandleInput(Mouse(kInputButtonDown, kButtonLeft, 0, 100.0f, 100.0f));
  // 270 pixels to the side: 90 degrees about the up vector (0, 1, 0).
  mCore.HandleInput(Mouse(kInputMouseMove, kButtonLeft, 0, 370.0f, 100.0f));
  mCore.HandleInput(Mouse(kInputButtonUp, kButtonLeft, 0, 370.0f, 100.0f));
  mCore.Update();
  ZnxVector4 after = CameraNodePosition() - target;
  after[3] = 0.0;
  // Orbiting about Y keeps both the distance to the target and the height above it.
  EXPECT_NEAR(after.Length(), before.Length(), 1e-6);
  EXPECT_NEAR(after[1], before[1], 1e-6);
  // A quarter turn about Y: the horizontal part is perpendicular to where it was.
  EXPECT_NEAR(after[0] * before[0] + after[2] * before[2], 0.0, 1e-6);
  // Motion without a button held moves nothing.
  const ZnxVector4 held = CameraNodePosition();
  // Motion with no button held must leave the camera where it is. Update runs so that any pending
  // move would show.
  mCore.HandleInput(Mouse(kInputMouseMove, 0, 0, 10.0f, 10.0f));
  mCore.Update();
  EXPECT_NEAR((CameraNodePosition() - held).Length(), 0.0, 1e-12);
}

}  // namespace

namespace {

// Smoothing is off so the desired positions are set at once. The viewport is made square so the
// centre pixel (200, 200) looks straight along the view direction.
TEST_F(CameraNavigationTest, DoubleClickFocusesOnTheSurfaceUnderThePointer) {
  mManipulator->Smooth.Set(false);
  const float size = 400.0f;
  mManipulator->ViewportWidth.Set(size);
  mManipulator->ViewportHeight.Set(size);
  const ZnxVector4 eye = mManipulator->GetDesiredCameraPosition();
  const ZnxVector4 target = mManipulator->GetDesiredTargetPosition();
  ZnxVector4 dir = target - eye;
  dir[3] = 0.0;
  dir.Normalize();
  // A square 50 units in front of the target, across the view, wound both ways so that it
  // faces the camera whatever the culling.
  ZnxVector4 across(0, 1, 0, 0);
  // side = dir × across and up = side × dir are two axes perpendicular to the view, spanning the
  // wall's plane. dir must not be parallel to (0, 1, 0), or side would be zero.
  ZnxVector4 side(dir[1] * across[2] - dir[2] * across[1], dir[2] * across[0] - dir[0] * across[2],
                  dir[0] * across[1] - dir[1] * across[0], 0);
  side.Normalize();
  ZnxVector4 up(side[1] * dir[2] - side[2] * dir[1], side[2] * dir[0] - side[0] * dir[2],
                side[0] * dir[1] - side[1] * dir[0], 0);
  // The wall's centre lies on the line of sight, 50 units short of the target, so the centre ray
  // hits it exactly there.
  const ZnxVector4 centre = target - dir * 50.0;
  ZnxScene* scene = mCore.GetScene();
  ZnxNode* node = ZnxNode::Create(scene, "Wall");
  ZnxMesh* mesh = ZnxMesh::Create(scene, "WallMesh");
  mesh->InitControlPoints(4);
  // A 200 by 200 square around the centre, far larger than needed to sit under the pointer.
  const double corners[4][2] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
  for (int32_t i = 0; i < 4; ++i) {
    ZnxVector4 p = centre + side * corners[i][0] + up * corners[i][1];
    p[3] = 1.0;
    mesh->SetControlPointAt(p, i);
  }
  // Each half of the square is added with both windings, so one of each pair faces the camera
  // whichever cull mode the picking uses.
  for (const auto& triangle : {std::array<int32_t, 3>{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}}) {
    mesh->BeginPolygon();
    for (int32_t corner : triangle) mesh->AddPolygon(corner);
    mesh->EndPolygon();
  }
  node->SetNodeAttribute(mesh);
  // The wall goes under the root node so that it is part of the scene the double click picks in.
  scene->GetRootNode()->AddChild(node);

  // Only the left button focuses.
  mCore.HandleInput(Mouse(kInputDoubleClick, kButtonRight, 0, size / 2, size / 2));
  EXPECT_LT((mManipulator->GetDesiredTargetPosition() - target).Length(), 1e-9);
  // A left-button double click moves the target to the hit point, the wall centre, and moves the
  // camera by the same 50 units along dir, keeping its distance to the target.
  mCore.HandleInput(Mouse(kInputDoubleClick, kButtonLeft, 0, size / 2, size / 2));
  EXPECT_LT((mManipulator->GetDesiredTargetPosition() - centre).Length(), 1e-4);
  ZnxVector4 moved = eye - dir * 50.0;
  EXPECT_LT((mManipulator->GetDesiredCameraPosition() - moved).Length(), 1e-4);
}

}  // namespace
