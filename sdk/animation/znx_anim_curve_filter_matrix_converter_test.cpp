#include "sdk/animation/znx_anim_curve_filter_matrix_converter.h"

#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"

namespace {

ZnxTime Seconds(double seconds) {
  ZnxTime time;
  time.SetSecondDouble(seconds);
  return time;
}

class MatrixConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    for (int i = 0; i < 9; ++i) mCurves[i] = ZnxAnimCurve::Create(mManager, "c");
    mConverter.SetPeriod(Seconds(0.5));
  }
  void TearDown() override { mManager->Destroy(); }

  void AddKey(int curve, double seconds, float value) {
    const int32_t index = mCurves[curve]->KeyAdd(Seconds(seconds));
    mCurves[curve]->KeySetValue(index, value);
  }
  float At(int curve, double seconds) { return mCurves[curve]->Evaluate(Seconds(seconds)); }

  ZnxManager* mManager = nullptr;
  ZnxAnimCurve* mCurves[9] = {};
  ZnxAnimCurveFilterMatrixConverter mConverter;
};

ZnxAffineMatrix Translation(double x, double y, double z) {
  ZnxAffineMatrix m;
  m.SetRow(3, ZnxVector4(x, y, z, 1.0));
  return m;
}

TEST_F(MatrixConverterTest, ArrayFormNeedsNineCurves) {
  ZnxStatus status;
  EXPECT_FALSE(mConverter.Apply(mCurves, 8, &status));
  EXPECT_STREQ(status.GetErrorString(), "9 curves required");
  ZnxAnimCurve* withNull[9] = {mCurves[0], nullptr};
  EXPECT_FALSE(mConverter.Apply(withNull, 9, &status));
  EXPECT_STREQ(status.GetErrorString(), "Not enough curves provided");
}

TEST_F(MatrixConverterTest, RotationPivotMovesIntoTheTranslation) {
  // Rotating 90 degrees about Z around the pivot (0, 10, 0) swings the origin to (10, 10, 0).
  AddKey(5, 0.0, 0.0f);
  AddKey(5, 1.0, 90.0f);
  mConverter.SetSourcePivot(11, Translation(0, 10, 0));
  mConverter.SetConvertTranslation(false);
  ASSERT_TRUE(mConverter.Apply(mCurves, 9));
  EXPECT_TRUE(mConverter.GetConvertTranslation());
  // Samples every half second, from 0 to 1.
  EXPECT_EQ(mCurves[0]->KeyGetCount(), 3);
  EXPECT_EQ(mCurves[5]->KeyGetCount(), 3);
  EXPECT_NEAR(At(0, 0.0), 0.0, 1e-4);
  EXPECT_NEAR(At(1, 0.0), 0.0, 1e-4);
  EXPECT_NEAR(At(0, 1.0), 10.0, 1e-4);
  EXPECT_NEAR(At(1, 1.0), 10.0, 1e-4);
  EXPECT_NEAR(At(5, 1.0), 90.0, 1e-4);
  EXPECT_NEAR(At(6, 1.0), 1.0, 1e-6);  // scaling curves take the default 1
}

TEST_F(MatrixConverterTest, PreRotationFoldsIntoTheRotation) {
  AddKey(3, 0.0, 0.0f);
  AddKey(3, 1.0, 0.0f);
  AddKey(0, 0.0, 5.0f);
  ZnxAffineMatrix pre;
  pre.SetRotation(ZnxVector4(0.0, 30.0, 0.0, 0.0));
  mConverter.SetSourcePivot(3, pre);
  mConverter.SetConvertTranslation(false);
  double defaults[9] = {5, 0, 0, 0, 0, 0, 1, 1, 1};
  ASSERT_TRUE(mConverter.ConvertCurves(mCurves, defaults));
  EXPECT_NEAR(At(4, 0.5), 30.0, 1e-4);
  EXPECT_NEAR(defaults[4], 30.0, 1e-9);
  // A pure rotation leaves the translation curves alone.
  EXPECT_FALSE(mConverter.GetConvertTranslation());
  EXPECT_EQ(mCurves[0]->KeyGetCount(), 1);
}

TEST_F(MatrixConverterTest, RotationOrderIsReexpressed) {
  // (90, 90, 0) applied X first equals, Z first, the triple the plain matrix gives.
  AddKey(3, 0.0, 90.0f);
  AddKey(4, 0.0, 90.0f);
  mConverter.SetSourceRotationOrder(0);
  mConverter.SetDestinationRotationOrder(5);
  ZnxVector4 t(0, 0, 0, 1), r(90, 90, 0, 0), s(1, 1, 1, 1);
  mConverter.ConvertSample(t, r, s);
  ZnxAffineMatrix source, result;
  source.SetRotationOnlyInOrder(ZnxVector4(90, 90, 0, 0), 0);
  result.SetRotationOnlyInOrder(r, 5);
  EXPECT_EQ(result.Compare(source, 1e-9), 0);
}

TEST_F(MatrixConverterTest, DefaultsAloneWithoutKeys) {
  mConverter.SetSourcePivot(11, Translation(0, 10, 0));
  double defaults[9] = {0, 0, 0, 0, 0, 90, 1, 1, 1};
  ASSERT_TRUE(mConverter.ConvertCurves(mCurves, defaults));
  EXPECT_NEAR(defaults[0], 10.0, 1e-9);
  EXPECT_NEAR(defaults[1], 10.0, 1e-9);
  EXPECT_NEAR(defaults[5], 90.0, 1e-9);
  for (ZnxAnimCurve* curve : mCurves) EXPECT_EQ(curve->KeyGetCount(), 0);
}

}  // namespace
