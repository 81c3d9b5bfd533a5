/*
 * Tests how a camera is evaluated: where it sits and looks from its own properties or from its
 * node and target, how its up direction is chosen when an up vector would flip the view or runs
 * along the viewing line, and which screen-to-world pick directions it gives in both projection
 * types. SetUp builds a fresh manager and camera for each test, and TearDown destroys the manager.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_node.h"

namespace {

class CameraEvaluationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mCamera = ZnxCamera::Create(mManager, "cam");
    // PickRays works out its expected slope for this focal length, so changing it changes that
    // test's numbers.
    SetNumber(mCamera->FocalLength, 35.0);
  }
  // Nodes made in the tests are created through the manager and never destroyed one by one; only
  // the manager is destroyed here.
  void TearDown() override { mManager->Destroy(); }

  static void SetNumber(ZnxProperty& property, double value) { property.Set(&value, 12, true); }
  static void SetVector(ZnxProperty& property, double x, double y, double z) {
    const ZnxVector3 value(x, y, z);
    property.Set(&value, 14, true);
  }
  // Compares only the first three components, within 1e-9; the w component is checked on its own
  // where a test needs it.
  static void ExpectVector(const ZnxVector4& v, double x, double y, double z) {
    EXPECT_NEAR(v[0], x, 1e-9);
    EXPECT_NEAR(v[1], y, 1e-9);
    EXPECT_NEAR(v[2], z, 1e-9);
  }

  ZnxManager* mManager = nullptr;
  ZnxCamera* mCamera = nullptr;
  // One fixed time for every evaluation; none of the tests sets up animation.
  const ZnxTime mTime{0};
};

TEST_F(CameraEvaluationTest, WithoutANodeThePropertiesPlaceTheCamera) {
  SetVector(mCamera->Position, 1, 2, 3);
  SetVector(mCamera->InterestPosition, 4, 5, 6);
  const ZnxVector4 position = mCamera->EvaluatePosition(mTime);
  ExpectVector(position, 1, 2, 3);
  // A position comes back as a point, with w equal to 1.
  EXPECT_EQ(position[3], 1.0);
  ExpectVector(mCamera->EvaluateLookAtPosition(mTime), 4, 5, 6);
}

TEST_F(CameraEvaluationTest, NodeTransformAndTargetPlaceTheCamera) {
  ZnxNode* node = ZnxNode::Create(mManager, "camera node");
  node->SetNodeAttribute(mCamera);
  SetVector(node->LclTranslation, 10, 0, 0);
  SetVector(mCamera->Position, 1, 2, 3);
  SetVector(mCamera->InterestPosition, 4, 5, 6);
  // Once the camera hangs under a node, the node's translation (10,0,0) places it and the Position
  // property (1,2,3) no longer counts.
  ExpectVector(mCamera->EvaluatePosition(mTime), 10, 0, 0);
  // No target and no rotation animation: the interest position.
  ExpectVector(mCamera->EvaluateLookAtPosition(mTime), 4, 5, 6);
  ZnxNode* target = ZnxNode::Create(mManager, "target");
  SetVector(target->LclTranslation, 0, 7, 0);
  node->SetTarget(target);
  // With a target node, the look-at point is the target's translation (0,7,0) rather than
  // InterestPosition (4,5,6).
  ExpectVector(mCamera->EvaluateLookAtPosition(mTime), 0, 7, 0);
}

TEST_F(CameraEvaluationTest, UpDirectionFromTheUpVectorAndNoFlip) {
  const ZnxVector4 eye(0, 0, 100, 1), centre(0, 0, 0, 1);
  // Seeds the last answer, which the flip case and the fallback case below both return.
  mCamera->SetLastUpDirection(ZnxVector4(0, 1, 0, 1));
  ExpectVector(mCamera->EvaluateUpDirection(eye, centre, mTime), 0, 1, 0);
  // An up vector pointing down would flip the view: the answer stays on the side of the last.
  SetVector(mCamera->UpVector, 0, -1, 0);
  ExpectVector(mCamera->EvaluateUpDirection(eye, centre, mTime), 0, 1, 0);
  // A refused flip also leaves the stored last answer unchanged.
  ExpectVector(mCamera->GetLastUpDirection(), 0, 1, 0);
  // An up vector along the viewing line falls back to the last answer.
  SetVector(mCamera->UpVector, 0, 0, 1);
  // (0,0,1) lies along the line from eye (0,0,100) to centre (0,0,0), so it has no part across the
  // view.
  ExpectVector(mCamera->EvaluateUpDirection(eye, centre, mTime), 0, 1, 0);
  // A roll of 90 degrees turns up about the viewing line.
  SetVector(mCamera->UpVector, 0, 1, 0);
  SetNumber(mCamera->Roll, 90.0);
  const ZnxVector4 rolled = mCamera->EvaluateUpDirection(eye, centre, mTime);
  // Only the size of x is checked, so the roll may turn up toward either side.
  EXPECT_NEAR(std::fabs(rolled[0]), 1.0, 1e-9);
  EXPECT_NEAR(rolled[1], 0.0, 1e-9);
  EXPECT_NEAR(rolled[2], 0.0, 1e-9);
}

TEST_F(CameraEvaluationTest, UpTargetGivesTheUpDirection) {
  ZnxNode* node = ZnxNode::Create(mManager, "camera node");
  node->SetNodeAttribute(mCamera);
  ZnxNode* up = ZnxNode::Create(mManager, "up");
  SetVector(up->LclTranslation, 0, 5, 3);  // the part along the viewing line drops out
  node->SetTargetUp(up);
  mCamera->SetLastUpDirection(ZnxVector4(0, 1, 0, 1));
  const ZnxVector4 eye(0, 0, 10, 1), centre(0, 0, 0, 1);
  // Eye (0,0,10) looks along z, so the up node at (0,5,3) leaves (0,5,0), which normalizes to
  // (0,1,0).
  ExpectVector(mCamera->EvaluateUpDirection(eye, centre, mTime), 0, 1, 0);
}

TEST_F(CameraEvaluationTest, PickRays) {
  SetVector(mCamera->Position, 0, 0, 100);
  SetVector(mCamera->InterestPosition, 0, 0, 0);
  mCamera->SetLastUpDirection(ZnxVector4(0, 1, 0, 1));
  // Fit to height (640 > 480): x = 1 on screen is 1 / m00 = 2.07264 / 7 across per unit deep.
  const double slope = 2.07264 / 7.0;
  // Used to scale the direction (-slope, 0, 1) to unit length; +z points from the origin back
  // toward the camera at z = 100.
  const double length = std::sqrt(slope * slope + 1.0);
  struct Case {
    const char* mWhat;
    int32_t mType;
    float mX, mY;
    double mExpected[3];
  };
  const Case cases[] = {
      {"perspective centre", 0, 320, 240, {0, 0, 1}},
      {"perspective right edge", 0, 640, 240, {-slope / length, 0, 1 / length}},
      {"orthographic centre", 1, 320, 240, {0, 0, 1}},
      {"orthographic corner", 1, 0, 0, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    // Going by the case names, 0 selects perspective and 1 orthographic.
    mCamera->CameraProjectionType.Set(&c.mType, 10, true);
    const ZnxVector4 ray = mCamera->ComputeScreenToWorldDirection(c.mX, c.mY, 640, 480, mTime);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ray[i], c.mExpected[i], 1e-6) << c.mWhat << i;
  }
  const ZnxVector4 none = mCamera->ComputeScreenToWorldDirection(1, 1, 0, 480, mTime);
  // A viewport of zero width gives a zero-length direction instead of a division by zero.
  EXPECT_EQ(none.Length(), 0.0);
}

}  // namespace
