/*
 * Tests quaternion power and slerp against sines and cosines of an eighth turn, and checks that
 * values at the edge of the valid range stay finite or unit length. It then tests the scene's
 * animation evaluator through a SceneFixture, fetching the evaluator from the fixture's scene in
 * SetUp. The evaluator tests cover its class and save flag, and what happens when it is destroyed.
 * They also check recovery of local translation, rotation and scaling from a wanted global matrix,
 * property evaluation, and how ValidateTime clamps a time into the current stack's local span.
 */
#include "sdk/animation/znx_transform_test_support.h"
#include "sdk/animation/znx_anim_evaluator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

using transform_test::ExpectXYZ;
using transform_test::GetVector;
using transform_test::SetVector;

// Sine and cosine of π/4, the half angle of a quarter turn, so (0, 0, kHalf, kHalf) is a quarter
// turn about Z.
constexpr double kHalf = 0.70710678118654752;

// Components are compared in x, y, z, w order, each within 1e-12; the tests put the cosine of the
// half angle last.
void ExpectQuaternion(const ZnxQuaternion& q, double x, double y, double z, double w) {
  EXPECT_NEAR(q[0], x, 1e-12);
  EXPECT_NEAR(q[1], y, 1e-12);
  EXPECT_NEAR(q[2], z, 1e-12);
  EXPECT_NEAR(q[3], w, 1e-12);
}

TEST(QuaternionBlendTest, PowerScalesTheAngle) {
  // A quarter turn about Z to the power one half is an eighth of a turn.
  const double s = std::sin(M_PI / 8), c = std::cos(M_PI / 8);
  ExpectQuaternion(ZnxQuaternionPower(ZnxQuaternion(0, 0, kHalf, kHalf), 0.5), 0, 0, s, c);
  ExpectQuaternion(ZnxQuaternionPower(ZnxQuaternion(0, 0, kHalf, kHalf), 0.0), 0, 0, 0, 1);
  // Rounding may push w past 1: no NaN, the quaternion stays.
  const ZnxQuaternion past(1e-17, 0, 0, 1.0 + 4e-16);
  const ZnxQuaternion powered = ZnxQuaternionPower(past, 0.3);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(powered[i]));
  // A w of -1 with a tiny x is almost the identity rotation with its sign flipped; raising it to
  // one half must still leave x at 1e-9 within 1e-12.
  const ZnxQuaternion fullTurn(1e-9, 0, 0, -1.0);
  const ZnxQuaternion samePlace = ZnxQuaternionPower(fullTurn, 0.5);
  EXPECT_NEAR(samePlace[0], 1e-9, 1e-12);
}

TEST(QuaternionBlendTest, SlerpFollowsTheShorterArc) {
  const ZnxQuaternion identity(0, 0, 0, 1);
  const ZnxQuaternion quarter(0, 0, kHalf, kHalf);
  const double s = std::sin(M_PI / 8), c = std::cos(M_PI / 8);
  // Halfway from identity to a quarter turn is an eighth turn: the half angle π/8 gives z =
  // sin(π/8) and w = cos(π/8).
  ExpectQuaternion(ZnxQuaternionSlerp(identity, quarter, 0.5), 0, 0, s, c);
  // The other sign of the same rotation takes the same path.
  ExpectQuaternion(ZnxQuaternionSlerp(identity, quarter.Negate(), 0.5), 0, 0, s, c);
  // Identity and (0, 0, 0, -1) are one rotation with opposite signs; the expected halfway result
  // keeps w at -1.
  ExpectQuaternion(ZnxQuaternionSlerp(identity, ZnxQuaternion(0, 0, 0, -1), 0.5), 0, 0, 0, -1);

  // Nearly opposite: every result is a unit quaternion, from q1 at 0 to q2 at 1.
  const ZnxQuaternion q1(0.6, 0.0, 0.0, 0.8);
  // q2 is almost -q1, with a z of 1e-8 so the two are not exactly opposite.
  const ZnxQuaternion q2(-0.6, 0.0, 1e-8, -0.8);
  for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    SCOPED_TRACE(t);
    const ZnxQuaternion r = ZnxQuaternionSlerp(q1, q2, t);
    EXPECT_NEAR(r.Length(), 1.0, 1e-12);
  }
  const ZnxQuaternion start = ZnxQuaternionSlerp(q1, q2, 0.0);
  ExpectQuaternion(start, 0.6, 0, 0, 0.8);
  const ZnxQuaternion end = ZnxQuaternionSlerp(q1, q2, 1.0);
  // At t = 1 the result must match q2 itself, not its negation: their dot product is 1 within
  // 1e-8.
  EXPECT_NEAR(end.DotProduct(q2), 1.0, 1e-8);
}

// The base SetUp runs first because the evaluator is read from mScene.
class EvaluatorTest : public transform_test::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    mEvaluator = mScene->GetAnimationEvaluator();
  }

  ZnxAnimEvaluator* mEvaluator = nullptr;
};

TEST_F(EvaluatorTest, TheSceneEvaluatorIsNeverSaved) {
  ASSERT_NE(mEvaluator, nullptr);
  // The scene's evaluator is a ZnxAnimEvalClassic and is not marked savable.
  EXPECT_NE(ZnxObjectCast<ZnxAnimEvalClassic>(mEvaluator), nullptr);
  EXPECT_FALSE(mEvaluator->GetObjectFlag(ZnxObject::eSavable));
  // Destroying the evaluator leaves the scene with none to return.
  mEvaluator->Destroy();
  EXPECT_EQ(mScene->GetAnimationEvaluator(), nullptr);
}

TEST_F(EvaluatorTest, LocalValuesFromAWantedGlobalMatrix) {
  ZnxNode* parent = NewNode("parent");
  ZnxNode* child = NewNode("child", parent);
  SetVector(parent->LclTranslation, 3, 0, 0);
  SetVector(parent->LclRotation, 0, 30, 0);
  child->SetRotationPivot(0, ZnxVector4(0, 1, 0, 0));
  child->SetScalingPivot(0, ZnxVector4(1, 0, 0, 0));
  SetVector(child->LclTranslation, 1, 2, 3);
  SetVector(child->LclRotation, 10, 20, 30);
  SetVector(child->LclScaling, 2, 2, 2);
  // The wanted matrix includes both pivots, the parent's translation and rotation, and the child's
  // local values at time 3.
  const ZnxAffineMatrix wanted = child->EvaluateGlobalTransform(ZnxTime(3));
  ZnxVector4 t, r, s;
  // Clearing the child's translation and rotation means the expected values can only come from the
  // wanted matrix; scaling stays at 2.
  SetVector(child->LclTranslation, 0, 0, 0);
  SetVector(child->LclRotation, 0, 0, 0);
  mEvaluator->ComputeLocalTRSFromGlobal(child, ZnxTime(3), 0, false, false, wanted, t, r, s);
  ExpectXYZ(t, 1, 2, 3);
  ExpectXYZ(r, 10, 20, 30);
  ExpectXYZ(s, 2, 2, 2);
}

TEST_F(EvaluatorTest, PropertyValuesAndTimes) {
  ZnxNode* node = NewNode("node");
  SetVector(node->LclTranslation, 1, 2, 3);
  ZnxPropertyEvaluation* value = node->LclTranslation.EvaluateValue(ZnxTime(10));
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(value->mValid);
  EXPECT_EQ(value->GetTypeCode(), 14);
  // The test expects type code 14 and reads the value as three doubles, x = 1 and z = 3.
  const double* triple = static_cast<const double*>(value->GetValue());
  EXPECT_EQ(triple[0], 1);
  EXPECT_EQ(triple[2], 3);
  // A property without numeric components stays not evaluated.
  ZnxPropertyEvaluation* reference = mEvaluator->GetPropertyValue(node->LookAtProperty, ZnxTime(10));
  ASSERT_NE(reference, nullptr);
  EXPECT_FALSE(reference->mValid);
  // A default-constructed property evaluates to null rather than to an invalid evaluation.
  EXPECT_EQ(ZnxProperty().EvaluateValue(ZnxTime(10)), nullptr);

  // With no current stack, ValidateTime answers 0 for a time of 50.
  EXPECT_EQ(mEvaluator->ValidateTime(ZnxTime(50)).Get(), 0);
  ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "take");
  stack->SetLocalTimeSpan(ZnxTimeSpan(ZnxTime(100), ZnxTime(200)));
  mScene->SetCurrentAnimationStack(stack);
  // Once the stack with local span 100 to 200 is current, times are clamped into it: 50 becomes
  // 100, 150 stays, 250 becomes 200.
  EXPECT_EQ(mEvaluator->ValidateTime(ZnxTime(50)).Get(), 100);
  EXPECT_EQ(mEvaluator->ValidateTime(ZnxTime(150)).Get(), 150);
  EXPECT_EQ(mEvaluator->ValidateTime(ZnxTime(250)).Get(), 200);
  // The evaluation state returned carries the time it was asked for.
  EXPECT_EQ(mEvaluator->GetEvaluationState(ZnxTime(7))->GetTime().Get(), 7);
}

}  // namespace
