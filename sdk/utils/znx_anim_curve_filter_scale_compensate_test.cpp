/*
 * Tests for the scale compensation filter and for scale inheritance conversion. The fixture builds
 * a manager, a scene, and a stack holding one base layer. Curve builds a curve from (seconds,
 * value) pairs through ScaleCompensateLinearKey. The tests check the division at every sample, the
 * refusals, and a scene conversion that keeps a child's world scaling.
 */
#include "sdk/utils/znx_anim_curve_filter_scale_compensate.h"

#include <gtest/gtest.h>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_scene_conversions.h"

namespace {

// Seconds become ticks, truncated toward zero.
ZnxTime ScaleCompensateSeconds(double s) {
  return ZnxTime(static_cast<int64_t>(s * ZnxTime::kOneSecond));
}

void ScaleCompensateLinearKey(ZnxAnimCurve* curve, double t, float value) {
  const ZnxTime time = ScaleCompensateSeconds(t);
  // KeyAdd returns the new key's index, which KeySet then fills in.
  const int32_t index = curve->KeyAdd(time);
  curve->KeySet(index, time, value, 0x4, 0, 0.0f, 0.0f, 0, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
}

class ScaleCompensateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mStack = ZnxAnimStack::Create(static_cast<ZnxObject*>(mScene), "take");
    mLayer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "base");
    mStack->AddMember(mLayer);
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxAnimCurve* Curve(std::initializer_list<std::pair<double, float>> keys) {
    ZnxAnimCurve* curve = ZnxAnimCurve::Create(static_cast<ZnxObject*>(mScene), "");
    for (const auto& [t, v] : keys) ScaleCompensateLinearKey(curve, t, v);
    return curve;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxAnimStack* mStack = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
};

}  // namespace

// The child is held at 2. A parent ramping 2 to 4 is 3 at 0.5 s, giving 2/3; a parent held at 0 is
// clamped to 1e-6, giving 2e6. The tolerance is relative because the values span six orders of
// magnitude.
TEST_F(ScaleCompensateTest, ChildIsDividedByTheParentEverySample) {
  struct Case {
    const char* name;
    float parentAtZero, parentAtOne;
    double expectedAtHalf;
  };
  const Case cases[] = {
      {"parent ramps 2 to 4", 2.0f, 4.0f, 2.0 / 3.0},
      {"parent held at 0 divides by 1e-6", 0.0f, 0.0f, 2.0 / 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZnxAnimCurve* child = Curve({{0.0, 2.0f}, {1.0, 2.0f}});
    ZnxAnimCurve* parent = Curve({{0.0, c.parentAtZero}, {1.0, c.parentAtOne}});
    ZnxAnimCurve* pair[2] = {child, parent};
    ZnxAnimCurveFilterScaleCompensate filter;
    ZnxStatus status;
    ASSERT_TRUE(filter.Apply(pair, 2, nullptr, &status));
    EXPECT_EQ(child->KeyGetCount(), 31);  // every 1/30 s over 0 .. 1 s
    EXPECT_NEAR(child->Evaluate(ScaleCompensateSeconds(0.5)), c.expectedAtHalf,
                c.expectedAtHalf * 1e-5);
  }
}

// Each refusal happens before the child is cleared: one curve, a count of 1, and the rates 0 and
// -30 that have no period. The child therefore keeps its two keys.
TEST_F(ScaleCompensateTest, RefusalsLeaveTheChildAlone) {
  ZnxAnimCurve* child = Curve({{0.0, 2.0f}, {1.0, 2.0f}});
  ZnxAnimCurve* parent = Curve({{0.0, 2.0f}, {1.0, 4.0f}});
  ZnxAnimCurve* pair[2] = {child, parent};
  ZnxAnimCurveFilterScaleCompensate filter;
  ZnxStatus status;
  EXPECT_FALSE(filter.Apply(child, &status));
  EXPECT_STREQ(status.GetErrorString(), "This filter only works on 2 curves");
  EXPECT_FALSE(filter.Apply(pair, 1, nullptr, &status));
  EXPECT_STREQ(status.GetErrorString(), "This filter only works on 2 curves");
  for (double rate : {0.0, -30.0}) {
    EXPECT_FALSE(filter.ApplyAtRate(pair, 2, rate, &status)) << rate;
  }
  EXPECT_EQ(child->KeyGetCount(), 2);
}

// Chain grand, parent, child, with the parent's X scaling keyed from 2 to 4 over 1 s. After
// conversion the child's inherit type must be 1, and its own X curve must cancel the parent's.
TEST_F(ScaleCompensateTest, AnimatedParentScalingIsCompensatedWhenInheritanceChanges) {
  ZnxNode* grand = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "grand");
  ZnxNode* parent = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "parent");
  ZnxNode* child = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "child");
  mScene->GetRootNode()->AddChild(grand);
  grand->AddChild(parent);
  parent->AddChild(child);
  parent->LclScaling.Set(ZnxVector3{2, 1, 1});
  child->LclScaling.Set(ZnxVector3{2, 2, 2});
  child->InheritType.Set<int32_t>(2);
  parent->InheritType.Set<int32_t>(2);
  // Only the parent's X channel is animated; Y and Z keep their static values.
  ZnxAnimCurve* px = parent->LclScaling.GetCurveInLayer(mLayer, "Lcl Scaling", "X", true);
  ASSERT_NE(px, nullptr);
  for (double t : {0.0, 1.0}) ScaleCompensateLinearKey(px, t, float(2.0 + 2.0 * t));
  ZnxConvertScaleInheritance(mScene, mScene->GetRootNode(), nullptr);
  EXPECT_EQ(child->InheritType.Get<int32_t>(), 1);
  ZnxAnimCurve* cx = child->LclScaling.GetCurveInLayer(mLayer, "Lcl Scaling", "X", false);
  ASSERT_NE(cx, nullptr);
  // The child's world scaling stays 2: its own over the parent's 2 + 2t.
  for (double t : {0.0, 0.5, 1.0}) {
    EXPECT_NEAR(cx->Evaluate(ScaleCompensateSeconds(t)), 2.0 / (2.0 + 2.0 * t), 1e-5) << t;
  }
  // The parent's static Y is 1, so the child's Y needs no compensation and stays 2.
  const ZnxVector4 s = child->LclScaling.GetDouble4();
  EXPECT_NEAR(s[1], 2.0, 1e-9);  // the parent's Y is 1
}
