/*
 * Tests ZnxAxisSystem from three sides: how constructor arguments and preset indices map to the
 * six stored axis and sign fields, how a conversion matrix maps coordinates between two systems,
 * and how converting a scene rewrites node transforms, global settings and bind poses. The pure
 * tests compare against tables of expected fields. The AxisSceneTest fixture builds a manager and
 * scene with one child node at (0, 5, 0) before each scene test, and destroys the manager after
 * it. A Y-up to Z-up change therefore shows up as a move of that translation from Y to Z.
 */
#include "sdk/scene/znx_axis_system.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_pose.h"

namespace {

// Expected fields in getter order. An axis is an index 0..2, where the test data uses 1 for Y, and
// a sign is 1 or -1.
struct Stored {
  int32_t mUpAxis, mUpSign, mFrontAxis, mFrontSign, mCoordAxis, mCoordSign;
};

void ExpectStored(const ZnxAxisSystem& axes, const Stored& want) {
  EXPECT_EQ(axes.GetUpAxis(), want.mUpAxis);
  EXPECT_EQ(axes.GetUpSign(), want.mUpSign);
  EXPECT_EQ(axes.GetFrontAxis(), want.mFrontAxis);
  EXPECT_EQ(axes.GetFrontSign(), want.mFrontSign);
  EXPECT_EQ(axes.GetCoordAxis(), want.mCoordAxis);
  EXPECT_EQ(axes.GetCoordSign(), want.mCoordSign);
}

// Per the table, |up| - 1 picks the up axis and the sign of up gives its sign. |front| picks the
// first or second of the two remaining axes in ascending order, and the sign of front gives the
// front sign. The last axis is the coord axis, with sign 1 for system 0 and -1 for system 1.
// Example: (3, -2, 0) gives up Z+, front Y- (second of X, Y) and coord X+.
TEST(AxisSystemTest, ConstructionFromArguments) {
  struct Case {
    int32_t mUp, mFront, mSystem;
    Stored mWant;
  };
  const Case cases[] = {
      {2, 2, 0, {1, 1, 2, 1, 0, 1}},     {2, 2, 1, {1, 1, 2, 1, 0, -1}},
      {3, -2, 0, {2, 1, 1, -1, 0, 1}},   {1, 1, 0, {0, 1, 1, 1, 2, 1}},
      {1, 1, 1, {0, 1, 1, 1, 2, -1}},    {-2, 1, 0, {1, -1, 0, 1, 2, 1}},
      {3, 1, 0, {2, 1, 0, 1, 1, 1}},    {1, -2, 1, {0, 1, 2, -1, 1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mUp << "," << c.mFront << "," << c.mSystem);
    ExpectStored(ZnxAxisSystem(c.mUp, c.mFront, c.mSystem), c.mWant);
  }
}

TEST(AxisSystemTest, OutOfDomainArgumentsGiveTheDefault) {
  // Each row breaks exactly one range: |up| outside 1..3, |front| outside 1..2, or a system other
  // than 0 or 1. INT32_MIN checks that taking the magnitude does not wrap into range.
  const int32_t bad[][3] = {{0, 2, 0}, {4, 2, 0}, {-4, 1, 0}, {2, 0, 0}, {2, 3, 0},
                            {2, -3, 0}, {2, 2, 2}, {2, 2, -1}, {INT32_MIN, 2, 0}};
  for (const auto& b : bad) {
    EXPECT_EQ(ZnxAxisSystem(b[0], b[1], b[2]), ZnxAxisSystem()) << b[0] << "," << b[1];
  }
}

TEST(AxisSystemTest, Presets) {
  const Stored stored[] = {{2, 1, 1, -1, 0, 1}, {1, 1, 2, 1, 0, 1}, {2, 1, 1, -1, 0, 1},
                           {1, 1, 2, 1, 0, 1},  {1, 1, 2, 1, 0, 1}, {1, 1, 2, 1, 0, -1},
                           {1, 1, 2, 1, 0, -1}};
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    ExpectStored(ZnxAxisSystem(i), stored[i]);
  }
  // Index 3 is a valid preset. It appears here only because its stored fields equal the default,
  // so the equality holds either way.
  for (int32_t index : {3, 7, -1}) EXPECT_EQ(ZnxAxisSystem(index), ZnxAxisSystem());
  // The default is Y up, +Z front and +X coord, the same as constructor arguments (2, 2, 0).
  ExpectStored(ZnxAxisSystem(), {1, 1, 2, 1, 0, 1});
}

TEST(AxisSystemTest, EqualityLooksAtAllSix) {
  ZnxAxisSystem right(2, 2, 0);
  ZnxAxisSystem left(2, 2, 1);
  EXPECT_NE(right, left);
  ZnxAxisSystem copy(left);
  EXPECT_EQ(copy, left);
  copy = right;
  EXPECT_EQ(copy, right);
}

TEST(AxisSystemTest, ConversionMatrixMapsSourceCoordinates) {
  const ZnxAxisSystem yUp(2, 2, 0);
  const ZnxAxisSystem zUp(3, -2, 0);
  ZnxAffineMatrix matrix;
  // The target calls and the source is the argument: the matrix takes Y-up coordinates into Z-up
  // ones.
  zUp.GetConversionMatrix(yUp, matrix);
  // Y-up "up" (0, 1, 0) becomes Z-up "up" (0, 0, 1); Y-up front +Z becomes -Y.
  const ZnxVector4 up = matrix.MultiplyPoint(ZnxVector4(0, 1, 0, 1));
  EXPECT_NEAR(up[2], 1.0, 1e-12);
  EXPECT_NEAR(up[1], 0.0, 1e-12);
  const ZnxVector4 front = matrix.MultiplyPoint(ZnxVector4(0, 0, 1, 1));
  EXPECT_NEAR(front[1], -1.0, 1e-12);
  const ZnxVector4 side = matrix.MultiplyPoint(ZnxVector4(1, 0, 0, 1));
  EXPECT_NEAR(side[0], 1.0, 1e-12);

  ZnxAffineMatrix identity;
  yUp.GetConversionMatrix(yUp, identity);
  EXPECT_TRUE(identity.Equals(ZnxAffineMatrix()));

  // A system with repeated axes (as a damaged file may give) counts as the default.
  ZnxAxisSystem broken;
  // Every axis is 0, so no field set describes three distinct axes. Converting from it must behave
  // as converting from the default (Y-up), which gives the identity.
  broken.SetAxes(0, 1, 0, 1, 0, 1);
  ZnxAffineMatrix fromBroken;
  yUp.GetConversionMatrix(broken, fromBroken);
  EXPECT_TRUE(fromBroken.Equals(ZnxAffineMatrix()));
}

class AxisSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mRoot = mScene->GetRootNode();
    mSettings = mScene->GetGlobalSettings();
    mChild = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "child");
    mRoot->AddChild(mChild);
    const ZnxVector3 t(0, 5, 0);
    // The child starts on the Y axis so that a conversion to Z up must move it to (0, 0, 5).
    mChild->LclTranslation.Set(&t, 14);
  }
  void TearDown() override { mManager->Destroy(); }
  ZnxVector3 Translation() const {
    ZnxVector3 t;
    mChild->LclTranslation.Get(&t, 14);
    return t;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxNode* mRoot = nullptr;
  ZnxGlobalSettings* mSettings = nullptr;
  ZnxNode* mChild = nullptr;
};

TEST_F(AxisSceneTest, ConvertSceneMovesTopNodesAndTakesTheAxisSystem) {
  // Converting into the system the scene already uses must leave transforms unchanged.
  ZnxAxisSystem(2, 2, 0).ConvertScene(mScene);
  EXPECT_EQ(Translation(), ZnxVector3(0, 5, 0));

  const ZnxAxisSystem zUp(3, -2, 0);
  zUp.ConvertScene(mScene);
  const ZnxVector3 t = Translation();
  EXPECT_NEAR(t[0], 0.0, 1e-9);
  EXPECT_NEAR(t[1], 0.0, 1e-9);
  EXPECT_NEAR(t[2], 5.0, 1e-9);
  EXPECT_EQ(mSettings->GetAxisSystem(), zUp);
  // A null scene is accepted. The test passes as long as this call returns.
  ZnxAxisSystem().ConvertScene(nullptr);
}

TEST_F(AxisSceneTest, ConvertSceneWithRootNeedsTheSpecialName) {
  const ZnxAxisSystem zUp(3, -2, 0);
  ZnxNode* plain = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "Scene");
  // A root not named "Znx_Root" is ignored, and the global settings keep the default system.
  zUp.ConvertSceneWithRoot(mScene, plain);
  EXPECT_EQ(mSettings->GetAxisSystem(), ZnxAxisSystem());

  ZnxNode* special = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "Znx_Root");
  special->AddChild(mChild);
  zUp.ConvertSceneWithRoot(mScene, special);
  EXPECT_EQ(mSettings->GetAxisSystem(), zUp);
  ZnxVector3 rotation;
  special->LclRotation.Get(&rotation, 14);
  // A 90 degree X rotation on the special root turns Y up into Z up, so the nodes below it need no
  // change.
  EXPECT_NEAR(rotation[0], 90.0, 1e-9);
  // The children keep their transforms: the special root carries the conversion.
  EXPECT_EQ(Translation(), ZnxVector3(0, 5, 0));
  // Null scene or null root must both return without failing.
  zUp.ConvertSceneWithRoot(mScene, nullptr);
  zUp.ConvertSceneWithRoot(nullptr, special);
}

// A bind pose follows the conversion: each global entry ends equal to its node's converted
// global matrix, so skinning still lines up; a local entry keeps its value.
TEST_F(AxisSceneTest, ConvertSceneCarriesBindPosesIntoTheNewAxes) {
  // A non-trivial rotation and a deeper child make the global matrices differ from plain
  // translations, so the comparison below checks full matrices.
  const ZnxVector3 rotation(30, 0, 10);
  mChild->LclRotation.Set(&rotation, 14);
  ZnxNode* deep = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "deep");
  mChild->AddChild(deep);
  const ZnxVector3 offset(1, 2, 3);
  deep->LclTranslation.Set(&offset, 14);

  ZnxPose* pose = ZnxPose::Create(static_cast<ZnxObject*>(mScene), "bind");
  pose->SetIsBindPose(true);
  const ZnxMatrix local(
      ZnxAffineMatrix(ZnxVector4(1, 2, 3, 0), ZnxVector4(), ZnxVector4(1, 1, 1, 0)));
  ZnxNode* leaf = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "leaf");
  deep->AddChild(leaf);
  // The third argument marks this entry as local, which IsLocalMatrix(0) confirms after
  // conversion.
  pose->Add(leaf, local, true);
  pose->Add(mChild, ZnxMatrix(mChild->EvaluateGlobalTransform()));
  pose->Add(deep, ZnxMatrix(deep->EvaluateGlobalTransform()));

  ZnxAxisSystem(3, -2, 0).ConvertScene(mScene);
  ASSERT_EQ(pose->GetCount(), 3);
  // The local entry stays first; the converted entries follow it.
  EXPECT_EQ(pose->GetNode(0), leaf);
  EXPECT_TRUE(pose->IsLocalMatrix(0));
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(pose->GetMatrix(0).Get(r, c), local.Get(r, c));
  }
  for (int32_t i = 1; i < 3; ++i) {
    ZnxNode* node = pose->GetNode(i);
    EXPECT_FALSE(pose->IsLocalMatrix(i));
    const ZnxMatrix global(node->EvaluateGlobalTransform());
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(pose->GetMatrix(i).Get(r, c), global.Get(r, c), 1e-9)
            << node->GetName() << " " << r << "," << c;
      }
    }
  }
  // Y up became Z up: the top node's translation (0, 5, 0) sits on Z in the pose.
  const int32_t top = pose->Find(mChild);
  ASSERT_GE(top, 1);
  // Row 3, column 2 is where the test reads the Z translation of the top node's converted global
  // matrix.
  EXPECT_NEAR(pose->GetMatrix(top).Get(3, 2), 5.0, 1e-9);
}

}  // namespace
