#include <gtest/gtest.h>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_tangent_math.h"
#include "sdk/animation/curve/curve_test_support.h"

using namespace CurveKeyFlag;

namespace {

constexpr uint32_t kAuto = kCubic | kModeAuto;
constexpr uint32_t kUserCubic = kCubic | kModeUser;

// Three keys at 0, 1, 2 s with the given values and flags on the middle key.
void Three(AnimCurveCore& c, float v0, float v1, float v2, uint32_t middle) {
  c.KeyAdd(Sec(0), MakeKey(0, v0, kAuto));
  c.KeyAdd(Sec(1), MakeKey(1, v1, middle));
  c.KeyAdd(Sec(2), MakeKey(2, v2, kAuto));
}

}  // namespace

TEST(AnimCurveTangents, AutomaticValueMapping) {
  EXPECT_FLOAT_EQ(TangentAutoToLeftDerivative(600, 1, 3), -44.0f);
  EXPECT_FLOAT_EQ(TangentAutoToLeftDerivative(100, 1, 3), 1.0f);
  EXPECT_FLOAT_EQ(TangentAutoToLeftDerivative(-100, 1, 3), 3.0f);
  EXPECT_FLOAT_EQ(TangentAutoToRightDerivative(100, 1, 3), 3.0f);
  EXPECT_FLOAT_EQ(TangentAutoToRightDerivative(-100, 1, 3), 1.0f);
  EXPECT_FLOAT_EQ(TangentAutoToRightDerivative(0, 1, 3), 2.0f);

  // The inverses give the value back in the linear zone and in both overshoot zones, for
  // either order of the neighbour slopes.
  struct Slopes {
    float left, right;
  };
  for (Slopes s : {Slopes{1, 3}, Slopes{3, 1}, Slopes{-2, 5}}) {
    for (float a : {-900.0f, -620.0f, -250.0f, 0.0f, 40.0f, 450.0f, 580.0f, 1000.0f}) {
      float dl = TangentAutoToLeftDerivative(a, s.left, s.right);
      float dr = TangentAutoToRightDerivative(a, s.left, s.right);
      EXPECT_NEAR(TangentLeftDerivativeToAuto(dl, s.left, s.right), a, 0.05f)
          << a << " left " << s.left << "," << s.right;
      EXPECT_NEAR(TangentRightDerivativeToAuto(dr, s.left, s.right), a, 0.05f)
          << a << " right " << s.left << "," << s.right;
    }
  }
}

TEST(AnimCurveTangents, DerivativesByMode) {
  {  // Two automatic keys with value 0: the straight line.
    AnimCurveCore c;
    c.KeyAdd(Sec(0), MakeKey(0, 0, kAuto));
    c.KeyAdd(Sec(1), MakeKey(1, 10, kAuto));
    EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(0), 10.0f);
    EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 10.0f);
    EXPECT_NEAR(c.Evaluate(Sec(0.3)), 3.0f, 1e-5f);
  }
  {  // Clamped: a neighbour with the same value flattens both sides, only one when broken.
    AnimCurveCore c;
    Three(c, 5, 5, 0, kAuto | kClamp);
    EXPECT_EQ(c.KeyGetLeftDerivative(1), 0.0f);
    EXPECT_EQ(c.KeyGetRightDerivative(1), 0.0f);
    c.KeySetTangentMode(1, kModeAutoBroken | kClamp, true);
    EXPECT_EQ(c.KeyGetLeftDerivative(1), 0.0f);
    EXPECT_NE(c.KeyGetRightDerivative(1), 0.0f);
  }
  {  // Clamped progressive: flat next to a plateau, the smallest slope on a ramp.
    AnimCurveCore plateau, ramp;
    Three(plateau, 0, 10, 10, kAuto | kClampProgressive);
    Three(ramp, 0, 5, 10, kAuto | kClampProgressive);
    EXPECT_EQ(plateau.KeyGetRightDerivative(1), 0.0f);
    EXPECT_FLOAT_EQ(ramp.KeyGetRightDerivative(1), 5.0f);
    EXPECT_FLOAT_EQ(ramp.KeyGetLeftDerivative(1), 5.0f);
  }
  {  // TCB with all parameters 0 averages the slopes.
    AnimCurveCore c;
    Three(c, 0, 2, 6, kAuto);
    c.KeySetTCB(1, Sec(1), 2, 0, 0, 0);
    EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 3.0f);
    EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), 3.0f);
    // With the left-from-right option the last TCB key must not loop between its sides.
    c.KeySetTCB(2, Sec(2), 6, 0, 0, 0);
    AnimCurveCore::SetTcbLeftFromRight(true);
    EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(2), 4.0f);
    EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), c.KeyGetRightDerivative(1));
    AnimCurveCore::SetTcbLeftFromRight(false);
  }
}

TEST(AnimCurveTangents, SettingSlopes) {
  AnimCurveCore c;
  Three(c, 0, 10, 4, kUserCubic);
  c.KeySetLeftDerivative(1, 7.0f);  // an unbroken user key keeps both sides together
  EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 7.0f);
  EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), 7.0f);
  c.KeySetTangentMode(1, kModeUserBroken, true);
  c.KeySetRightDerivative(1, -2.0f);
  EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 7.0f);
  EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), -2.0f);
  c.KeyIncRightDerivative(1, 0.5f);
  EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), -1.5f);
  c.KeyScaleDerivatives(1, 2.0f);
  EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 14.0f);
  EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), -3.0f);

  // Bezier handles and derivatives are two views of the same side.
  c.KeySetRightBezierTangent(1, 9.0f);
  EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), -3.0f);  // (9 - 10) * 3 / 1
  EXPECT_FLOAT_EQ(c.KeyGetRightBezierTangent(1), 9.0f);
  c.KeySetLeftBezierTangent(1, 8.0f);
  EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 6.0f);

  // An automatic key's derivative is stored as the automatic value that produces it.
  AnimCurveCore a;
  Three(a, 0, 10, 4, kAuto);
  a.KeySetRightDerivative(1, 1.0f);
  EXPECT_NEAR(a.KeyGetRightDerivative(1), 1.0f, 1e-4f);
  a.KeySetLeftDerivative(1, 2.0f);
  EXPECT_NEAR(a.KeyGetLeftDerivative(1), 2.0f, 1e-4f);
}

TEST(AnimCurveTangents, WeightsAndVelocities) {
  AnimCurveCore c;
  Three(c, 0, 10, 4, kUserCubic);
  struct Case {
    float weight;
    int16_t stored;
  };
  for (Case k : {Case{1.5f, 9899}, Case{0.0f, 1}, Case{-3.0f, 1}, Case{0.5f, 4999}}) {
    c.KeySetDataColumn(0, 2, k.weight);
    EXPECT_EQ(c.GetKeyAttributes(0)->RightWeight(), k.stored) << k.weight;
  }
  // Slope adjustment keeps slope x weight despite the coarse storage of small weights.
  c.KeySetLeftDerivative(1, 10.0f);
  c.KeySetLeftWeight(1, 0.005f, true);
  EXPECT_EQ(c.GetKeyAttributes(0)->NextLeftWeight(), 49);
  EXPECT_NEAR(c.GetKeyAttributes(0)->data1, 10.0f * 49.995f / 49.0f, 1e-4f);
  EXPECT_TRUE(c.KeyIsLeftTangentWeighted(1));
  EXPECT_NEAR(c.KeyGetLeftWeight(1), 49.0f / 9999.0f, 1e-7f);

  c.KeySetRightVelocity(1, 0.25f);
  EXPECT_TRUE(c.KeyIsRightTangentVelocity(1));
  EXPECT_NEAR(c.KeyGetRightVelocity(1), 0.25f, 1e-4f);
  c.KeySetRightVelocity(1, 100.0f);  // beyond the 16-bit range: clamped
  EXPECT_EQ(c.GetKeyAttributes(1)->RightVelocity(), 32767);
  EXPECT_EQ(c.KeyGetRightVelocity(2), 0.0f);  // the last key has no right side
}

TEST(AnimCurveTangents, TangentInfoRestoresASide) {
  AnimCurveCore c;
  Three(c, 0, 10, 4, kCubic | kModeUserBroken);
  c.KeySetLeftDerivative(1, 3.0f);
  c.KeySetRightDerivative(1, -5.0f);
  c.KeySetLeftWeight(1, 0.4f, false);
  ZnxAnimCurveTangentInfo left = c.KeyGetLeftTangentInfo(1);
  ZnxAnimCurveTangentInfo right = c.KeyGetRightTangentInfo(1);
  EXPECT_FLOAT_EQ(left.mDerivative, 3.0f);
  EXPECT_TRUE(left.mWeighted);
  EXPECT_FLOAT_EQ(right.mDerivative, -5.0f);

  c.KeySetLeftDerivative(1, 0.0f);
  c.KeySetRightDerivative(1, 0.0f);
  c.KeySetLeftTangentWeighted(1, false);
  c.KeySetLeftTangentInfo(1, left, false);
  c.KeySetRightTangentInfo(1, right, false);
  EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 3.0f);
  EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), -5.0f);
  EXPECT_NEAR(c.KeyGetLeftWeight(1), 0.4f, 1e-4f);
}

TEST(AnimCurveTangents, TcbParametersFromDerivatives) {
  AnimCurveCore c;
  Three(c, 0, 2, 6, kAuto);
  c.KeySetTCB(1, Sec(1), 2, 0.25f, 0.5f, -0.3f);
  float left = c.KeyGetLeftDerivative(1), right = c.KeyGetRightDerivative(1);
  float t = 0.25f, cont = 0, bias = 0;
  c.KeyTcbFromDerivatives(t, cont, bias, left, right, 1);
  EXPECT_NEAR(t, 0.25f, 1e-6f);
  EXPECT_NEAR(cont, 0.5f, 1e-4f);
  EXPECT_NEAR(bias, -0.3f, 1e-4f);
}

TEST(AnimCurveTangents, ChangingEveryKeyKeepsTheSlopes) {
  AnimCurveCore c;
  c.KeyAdd(Sec(0), MakeKey(0, 0, kLinear | kModeUserBroken));
  c.KeyAdd(Sec(1), MakeKey(1, 10, kLinear | kModeUserBroken));
  c.KeyAdd(Sec(2), MakeKey(2, 30, kLinear | kModeUserBroken));
  // Broken user tangents, so that the corner at the middle key survives the change.
  c.KeySetInterpolationAll(false, kCubic);
  EXPECT_EQ(c.GetKeyFlags(0) & kInterpolationMask, kCubic);
  // Each cubic segment keeps the slopes that the linear one had: still a straight line.
  EXPECT_NEAR(c.Evaluate(Sec(0.25)), 2.5f, 1e-5f);
  EXPECT_NEAR(c.Evaluate(Sec(1.5)), 20.0f, 1e-5f);

  c.KeySetTangentModeAll(false, kModeAuto);
  EXPECT_EQ(c.GetKeyFlags(1) & kTangentFieldMask, kModeAuto | kTimeIndependent);
  EXPECT_NEAR(c.KeyGetRightDerivative(0), 10.0f, 1e-4f);
}
