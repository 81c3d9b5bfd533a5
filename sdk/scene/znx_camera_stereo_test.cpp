/*
 * Tests the stereo rig against plain cameras: its class, kind and property layout, and how a node
 * finds it. It also covers connecting and replacing eye cameras, the eye matrices and film offsets
 * for each stereo type, wiring the eyes to the rig, and Reset. Each test starts from a new rig and
 * two cameras that are not yet eyes.
 */
#include "sdk/scene/znx_camera_stereo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"

namespace {

class CameraStereoTest : public ::testing::Test {
 protected:
  // Each test gets a new manager holding the rig and two cameras that are not yet attached as
  // eyes. TearDown destroys the manager.
  void SetUp() override {
    mManager = ZnxManager::Create();
    mRig = ZnxCameraStereo::Create(mManager, "rig");
    mLeft = ZnxCamera::Create(mManager, "left");
    mRight = ZnxCamera::Create(mManager, "right");
  }
  void TearDown() override { mManager->Destroy(); }

  static void SetNumber(ZnxProperty& property, double value) { property.Set(&value, 12, true); }
  static double Number(const ZnxProperty& property) {
    double value = 0.0;
    property.Get(&value, 12);
    return value;
  }
  // Writes the stereo type and the three rig numbers in one step, as each table case needs.
  void SetRig(int32_t type, double separation, double parallax, double toeIn) {
    mRig->Stereo.Set(&type, 10, true);
    SetNumber(mRig->InteraxialSeparation, separation);
    SetNumber(mRig->ZeroParallax, parallax);
    SetNumber(mRig->ToeInAdjust, toeIn);
  }

  ZnxManager* mManager = nullptr;
  ZnxCameraStereo* mRig = nullptr;
  ZnxCamera* mLeft = nullptr;
  ZnxCamera* mRight = nullptr;
};

TEST_F(CameraStereoTest, NewRigIsACameraWithTenRigProperties) {
  EXPECT_EQ(mRig->GetAttributeType(), ZnxNodeAttribute::eCameraStereo);
  EXPECT_STREQ(mRig->GetKindName(), "CameraStereo");
  ASSERT_EQ(mRig->GetKindFlags().GetCount(), 1);
  EXPECT_STREQ(mRig->GetKindFlags().GetStringAt(0), "CameraStereo");
  EXPECT_TRUE(mRig->GetClassId().Is(ZnxCamera::ClassId));
  // Exactly ten rig properties are added to the ones a plain camera has.
  EXPECT_EQ(mRig->GetPropertyCount(), mLeft->GetPropertyCount() + 10);
  // The rig's properties follow every camera property, in file order.
  const char* const names[] = {"Stereo",          "InteraxialSeparation", "ZeroParallax",
                               "ToeInAdjust",     "FilmOffsetRightCam",   "FilmOffsetLeftCam",
                               "RightCamera",     "LeftCamera",           "PrecompFileName",
                               "RelativePrecompFileName"};
  // The walk starts at FrameSamplingType, which this test takes as the camera property the rig's
  // first property follows.
  ZnxProperty property = mRig->FindProperty("FrameSamplingType");
  for (const char* name : names) {
    property = mRig->GetNextProperty(property);
    ASSERT_TRUE(property.IsValid());
    EXPECT_STREQ(property.GetName(), name);
  }
  EXPECT_TRUE(mRig->ZeroParallax.HasFlag(ZnxPropertyFlags::eAnimatable));
  // The numeric rig properties are animatable; the Stereo enum is not.
  EXPECT_FALSE(mRig->Stereo.HasFlag(ZnxPropertyFlags::eAnimatable));
  int32_t type = -1;
  mRig->Stereo.Get(&type, 10);
  // A new rig is of type 0, which is none.
  EXPECT_EQ(type, 0);
}

TEST_F(CameraStereoTest, NodeFindsTheRigAsItsStereoCamera) {
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  node->SetNodeAttribute(mRig);
  EXPECT_EQ(node->GetCameraStereo(), mRig);
  // Type 8 is not type 7: the rig is no plain camera to the node.
  EXPECT_EQ(node->GetCamera(), nullptr);
  ZnxNode* other = ZnxNode::Create(mManager, "other");
  other->SetNodeAttribute(mLeft);
  EXPECT_EQ(other->GetCameraStereo(), nullptr);
}

TEST_F(CameraStereoTest, EyeCamerasConnectAndReplace) {
  EXPECT_EQ(mRig->GetLeftCamera(), nullptr);
  EXPECT_TRUE(mRig->SetLeftCamera(mLeft));
  EXPECT_TRUE(mRig->SetRightCamera(mRight));
  EXPECT_EQ(mRig->GetLeftCamera(), mLeft);
  EXPECT_EQ(mRig->GetRightCamera(), mRight);
  ZnxCamera* other = ZnxCamera::Create(mManager, "other");
  EXPECT_TRUE(mRig->SetLeftCamera(other));
  EXPECT_EQ(mRig->GetLeftCamera(), other);
  // Replacing an eye leaves one source, not two.
  EXPECT_EQ(mRig->LeftCamera.CountSources(), 1);
  // A null camera clears the eye and says so.
  EXPECT_FALSE(mRig->SetRightCamera(nullptr));
  EXPECT_EQ(mRig->GetRightCamera(), nullptr);
  // A source that is not a camera is no eye.
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  // The slot is filled by hand, bypassing SetLeftCamera, so that a non-camera can be put there.
  mRig->LeftCamera.DisconnectAllSources();
  mRig->LeftCamera.ConnectSource(node);
  EXPECT_EQ(mRig->GetLeftCamera(), nullptr);
}

TEST_F(CameraStereoTest, EyeLocalMatrices) {
  // The converged turn for separation 6.5 at distance 100 is atan(3.25 / 100) in degrees, about
  // 1.86.
  const double converged = std::atan(6.5 / 200.0) * 57.29577951308232;
  struct Case {
    const char* mWhat;
    int32_t mType;
    double mParallax, mToeIn;
    double mShift, mTurn;  // right eye; the left eye mirrors both
  };
  const Case cases[] = {
      {"none", 0, 100, 2, 0, 0},
      {"parallel", 3, 100, 2, 3.25, 0},
      {"off-axis", 2, 100, 2, 3.25, 2},
      {"converged", 1, 100, 0, 3.25, converged},
      {"converged with toe-in", 1, 100, 2, 3.25, converged + 2},
      // A zero parallax converges at infinity: the eyes stay parallel.
      {"converged at zero parallax", 1, 0, 0, 3.25, 0},
  };
  for (const Case& c : cases) {
    // Every case uses separation 6.5, so every type except none shifts each eye by 3.25.
    SetRig(c.mType, 6.5, c.mParallax, c.mToeIn);
    const ZnxAffineMatrix right = mRig->GetRightCameraLocalMatrix();
    const ZnxAffineMatrix left = mRig->GetLeftCameraLocalMatrix();
    EXPECT_NEAR(right.GetTranslation()[0], c.mShift, 1e-12) << c.mWhat;
    EXPECT_NEAR(left.GetTranslation()[0], -c.mShift, 1e-12) << c.mWhat;
    const ZnxVector4 rightTurn = right.GetRotation();
    const ZnxVector4 leftTurn = left.GetRotation();
    EXPECT_NEAR(rightTurn[1], c.mTurn, 1e-9) << c.mWhat;
    EXPECT_NEAR(leftTurn[1], -c.mTurn, 1e-9) << c.mWhat;
    // Only Y turns; X and Z stay zero. The matrix row must also hold no infinity or NaN, which a
    // zero parallax would otherwise bring.
    for (int axis : {0, 2}) {
      EXPECT_NEAR(rightTurn[axis], 0.0, 1e-9) << c.mWhat;
      EXPECT_TRUE(std::isfinite(right.Get(0, axis))) << c.mWhat;
    }
  }
}

TEST_F(CameraStereoTest, EyeGlobalMatricesFollowTheRigNode) {
  SetRig(3, 6.5, 0, 0);
  // Without a node, the global eye matrix equals the identity exactly.
  EXPECT_EQ(mRig->GetRightCameraGlobalMatrix().Compare(ZnxAffineMatrix(), 0.0), 0);
  ZnxNode* node = ZnxNode::Create(mManager, "rig node");
  node->SetNodeAttribute(mRig);
  const ZnxVector3 translation(0, 0, 100), rotation(0, 90, 0);
  node->LclTranslation.Set(&translation, 14, true);
  node->LclRotation.Set(&rotation, 14, true);
  // The eye's +3.25 on the rig's X axis, turned by the rig's 90 degrees about Y onto -Z.
  const ZnxVector4 right = mRig->GetRightCameraGlobalMatrix().GetTranslation();
  // The rig sits at z 100, and the right eye's +3.25 X offset is turned onto -Z, giving x 0 and z
  // 96.75. The left eye's -3.25 lands at 103.25.
  EXPECT_NEAR(right[0], 0.0, 1e-9);
  EXPECT_NEAR(right[2], 100.0 - 3.25, 1e-9);
  const ZnxVector4 left = mRig->GetLeftCameraGlobalMatrix().GetTranslation();
  EXPECT_NEAR(left[2], 100.0 + 3.25, 1e-9);
}

TEST_F(CameraStereoTest, EyeFilmOffsets) {
  EXPECT_EQ(mRig->ComputeLeftCameraFilmOffset(), 0.0);  // no eye cameras
  mRig->SetLeftCamera(mLeft);
  mRig->SetRightCamera(mRight);
  // A focal length of 50.8 makes the off-axis shift 6.5 / 100. The eyes' own FilmOffsetX values
  // show up only for an unknown type.
  SetNumber(mRig->FocalLength, 50.8);
  SetNumber(mRig->FilmOffsetLeftCam, 0.25);
  SetNumber(mRig->FilmOffsetRightCam, -0.5);
  SetNumber(mLeft->FilmOffsetX, 0.125);
  SetNumber(mRight->FilmOffsetX, 0.375);
  struct Case {
    const char* mWhat;
    int32_t mType;
    double mParallax;
    double mLeft, mRight;
  };
  // Off-axis: F s / (z 50.8) = 50.8 * 6.5 / (100 * 50.8) = 0.065.
  const Case cases[] = {
      {"none", 0, 100, 0.0, 0.0},
      {"parallel", 3, 100, 0.0, 0.0},
      {"converged", 1, 100, 0.25, -0.5},
      {"off-axis", 2, 100, 0.065 + 0.25, -0.5 - 0.065},
      {"off-axis at zero parallax", 2, 0, 0.25, -0.5},
      {"unknown type keeps each eye's own", 9, 100, 0.125, 0.375},
  };
  // Type 9 is outside the enum, so it reaches the default branch. A zero parallax removes the
  // off-axis shift but keeps each rig offset.
  for (const Case& c : cases) {
    SetRig(c.mType, 6.5, c.mParallax, 0.0);
    EXPECT_NEAR(mRig->ComputeLeftCameraFilmOffset(), c.mLeft, 1e-12) << c.mWhat;
    EXPECT_NEAR(mRig->ComputeRightCameraFilmOffset(), c.mRight, 1e-12) << c.mWhat;
  }
}

TEST_F(CameraStereoTest, ConnectPropertiesTiesBothEyesToTheRig) {
  mRig->SetLeftCamera(mLeft);
  // With only one eye, nothing is wired, not even the eye that exists.
  EXPECT_FALSE(mRig->ConnectProperties());
  EXPECT_EQ(mLeft->FocalLength.CountSourceProperties(), 0);
  mRig->SetRightCamera(mRight);
  EXPECT_TRUE(mRig->ConnectProperties());
  for (ZnxCamera* eye : {mLeft, mRight}) {
    for (const ZnxProperty* property : {&eye->FocalLength, &eye->FarPlane, &eye->NearPlane,
                                        &eye->FilmWidth, &eye->FilmHeight,
                                        &eye->FilmSqueezeRatio}) {
      ASSERT_EQ(property->CountSourceProperties(), 1) << property->GetName();
      EXPECT_EQ(property->GetSourceProperty(0).GetOwner(), mRig);
      EXPECT_STREQ(property->GetSourceProperty(0).GetName(), property->GetName());
    }
    // The film offset stays each eye's own value.
    EXPECT_EQ(eye->FilmOffsetX.CountSourceProperties(), 0);
  }
}

TEST_F(CameraStereoTest, ResetRestoresDefaultsAndKeepsTheLastUpDirection) {
  SetRig(2, 6.5, 100, 1);
  // An up direction of (0, 0, 1, 0) is set so the test can see that Reset keeps it.
  mRig->SetLastUpDirection(ZnxVector4(0, 0, 1, 0));
  mRig->Reset();
  EXPECT_EQ(Number(mRig->InteraxialSeparation), 0.0);
  EXPECT_EQ(Number(mRig->ZeroParallax), 0.0);
  EXPECT_EQ(mRig->GetLastUpDirection()[2], 1.0);
}

}  // namespace
