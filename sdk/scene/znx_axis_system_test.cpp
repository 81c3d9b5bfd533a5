#include "sdk/scene/znx_axis_system.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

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
  for (int32_t index : {3, 7, -1}) EXPECT_EQ(ZnxAxisSystem(index), ZnxAxisSystem());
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
  ZnxAxisSystem(2, 2, 0).ConvertScene(mScene);
  EXPECT_EQ(Translation(), ZnxVector3(0, 5, 0));

  const ZnxAxisSystem zUp(3, -2, 0);
  zUp.ConvertScene(mScene);
  const ZnxVector3 t = Translation();
  EXPECT_NEAR(t[0], 0.0, 1e-9);
  EXPECT_NEAR(t[1], 0.0, 1e-9);
  EXPECT_NEAR(t[2], 5.0, 1e-9);
  EXPECT_EQ(mSettings->GetAxisSystem(), zUp);
  ZnxAxisSystem().ConvertScene(nullptr);
}

TEST_F(AxisSceneTest, ConvertSceneWithRootNeedsTheSpecialName) {
  const ZnxAxisSystem zUp(3, -2, 0);
  ZnxNode* plain = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "Scene");
  zUp.ConvertSceneWithRoot(mScene, plain);
  EXPECT_EQ(mSettings->GetAxisSystem(), ZnxAxisSystem());

  ZnxNode* special = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "Znx_Root");
  special->AddChild(mChild);
  zUp.ConvertSceneWithRoot(mScene, special);
  EXPECT_EQ(mSettings->GetAxisSystem(), zUp);
  ZnxVector3 rotation;
  special->LclRotation.Get(&rotation, 14);
  EXPECT_NEAR(rotation[0], 90.0, 1e-9);
  // The children keep their transforms: the special root carries the conversion.
  EXPECT_EQ(Translation(), ZnxVector3(0, 5, 0));
  zUp.ConvertSceneWithRoot(mScene, nullptr);
  zUp.ConvertSceneWithRoot(nullptr, special);
}

}  // namespace
