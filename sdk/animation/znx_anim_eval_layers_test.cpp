// Node transforms and property values over the layers of the current stack.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "sdk/animation/znx_transform_test_support.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

using transform_test::ExpectXYZ;
using transform_test::GetVector;
using transform_test::SetVector;

// One second in ticks; every blended value below is read at this time, inside the animation.
constexpr int64_t kLayerSecond = ZnxTime::kOneSecond;
const ZnxTime kAt(kLayerSecond);

// Every test starts from a current stack and a node whose static translation is (7, 7, 7) and
// scaling (5, 5, 5), so any result that differs from these came from a layer.
class LayerEvaluationTest : public transform_test::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    mStack = ZnxAnimStack::Create(mScene, "take");
    mScene->SetCurrentAnimationStack(mStack);
    mNode = NewNode("node");
    SetVector(mNode->LclTranslation, 7, 7, 7);
    SetVector(mNode->LclScaling, 5, 5, 5);
  }

  // The layer is connected to the scene's root property as well as created in the stack. In the
  // cases below, blend mode 0 adds, 1 overrides and 2 passes through, and the weight is a
  // percentage.
  ZnxAnimLayer* NewLayer(int32_t blendMode = 0, double weight = 100.0) {
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(mStack, "layer");
    mScene->GetRootProperty().ConnectSource(layer);
    layer->BlendMode.Set(blendMode);
    layer->Weight.Set(weight);
    return layer;
  }
  // A curve node of the property in the layer holding constant channel values.
  ZnxAnimCurveNode* Hold(ZnxAnimLayer* layer, ZnxProperty& property,
                         std::initializer_list<double> values) {
    ZnxAnimCurveNode* curveNode = layer->CreateCurveNode(property);
    EXPECT_NE(curveNode, nullptr);
    int32_t i = 0;
    // Values go to channels 0, 1, 2 in list order, so {1, 0, 0} holds X at 1.
    for (double v : values) curveNode->SetChannelValue(i++, v);
    return curveNode;
  }

  ZnxAnimStack* mStack = nullptr;
  ZnxNode* mNode = nullptr;
};

TEST_F(LayerEvaluationTest, TranslationLayersBlend) {
  struct Case {
    const char* mName;
    int32_t mBaseMode;
    double mBaseWeight;
    bool mBaseMuted;
    int32_t mMode;
    double mWeight;
    bool mMuted;
    ZnxVector4 mExpected;
  };
  // Traced: "additive" is (1, 0, 0) + (0, 2, 0) = (1, 2, 0). "second muted" leaves only the base's
  // (1, 0, 0). "first muted" makes the override layer the first taking part, so it is applied
  // whole as (0, 2, 0) despite its 50% weight.
  const Case cases[] = {
      {"additive", 0, 100, false, 0, 100, false, ZnxVector4(1, 2, 0, 0)},
      {"override at 50%", 0, 100, false, 1, 50, false, ZnxVector4(0, 1, 0, 0)},
      {"passthrough at 50%", 0, 100, false, 2, 50, false, ZnxVector4(0.5, 1, 0, 0)},
      {"second muted", 0, 100, false, 0, 100, true, ZnxVector4(1, 0, 0, 0)},
      {"first muted", 0, 100, true, 1, 50, false, ZnxVector4(0, 2, 0, 0)},
      // The first taking part is applied whole, whatever its weight and mode.
      {"weak first", 1, 30, false, 0, 100, false, ZnxVector4(1, 2, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    Restart();
    ZnxAnimLayer* base = NewLayer(c.mBaseMode, c.mBaseWeight);
    ZnxAnimLayer* second = NewLayer(c.mMode, c.mWeight);
    base->Mute.Set(c.mBaseMuted);
    second->Mute.Set(c.mMuted);
    Hold(base, mNode->LclTranslation, {1, 0, 0});
    Hold(second, mNode->LclTranslation, {0, 2, 0});
    // The local and global translations must agree here because the node has no parent adding to
    // it.
    const ZnxVector4& t = mNode->EvaluateLocalTranslation(kAt);
    ExpectXYZ(t, c.mExpected[0], c.mExpected[1], c.mExpected[2]);
    ExpectXYZ(mNode->EvaluateGlobalTransform(kAt).GetTranslation(), c.mExpected[0],
              c.mExpected[1], c.mExpected[2]);
    // The infinite time is the static pose.
    ExpectXYZ(mNode->EvaluateLocalTranslation(ZnxTime(ZnxTime::kInfinite)), 7, 7, 7);
  }
}

TEST_F(LayerEvaluationTest, ScalingAndRotationBlendByLayer) {
  struct Case {
    const char* mName;
    int32_t mMode;
    double mWeight;
    int32_t mAccumulation;
    std::initializer_list<double> mBase;
    std::initializer_list<double> mLayer;
    ZnxVector4 mScaling;
  };
  // Traced: multiply takes magnitudes, so 2 * |-3| = 6 and 2 * 1 = 2. Accumulation mode 1 adds
  // instead, so 2 + (-3) = -1 and 2 + 1 = 3.
  const Case cases[] = {
      {"multiply drops signs", 0, 100, 0, {2, 2, 2}, {-3, 1, 1}, ZnxVector4(6, 2, 2, 0)},
      {"multiply override half", 1, 50, 0, {2, 2, 2}, {-9, 4, 1}, ZnxVector4(3, 2, 1, 0)},
      {"multiply passthrough half", 2, 50, 0, {4, -4, 1}, {1, 9, 1}, ZnxVector4(2, 6, 1, 0)},
      {"additive scaling", 0, 100, 1, {2, 2, 2}, {-3, 1, 1}, ZnxVector4(-1, 3, 3, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    Restart();
    ZnxAnimLayer* base = NewLayer();
    ZnxAnimLayer* second = NewLayer(c.mMode, c.mWeight);
    // Only the second layer's accumulation mode is set; the base layer keeps its default.
    second->ScaleAccumulationMode.Set(c.mAccumulation);
    Hold(base, mNode->LclScaling, c.mBase);
    Hold(second, mNode->LclScaling, c.mLayer);
    ExpectXYZ(mNode->EvaluateLocalScaling(kAt), c.mScaling[0], c.mScaling[1], c.mScaling[2]);
  }

  struct RotationCase {
    const char* mName;
    int32_t mMode;
    double mWeight;
    int32_t mAccumulation;
    ZnxVector4 mExpected;
  };
  // Base (0, 0, 30), layer (0, 0, 60) or, by channel, (10, 20, 0) added to the base.
  const RotationCase rotations[] = {
      {"additive by layer", 0, 100, 0, ZnxVector4(0, 0, 90, 0)},
      {"override half by layer", 1, 50, 0, ZnxVector4(0, 0, 30, 0)},
      {"passthrough half by layer", 2, 50, 0, ZnxVector4(0, 0, 45, 0)},
      {"additive by channel", 0, 100, 1, ZnxVector4(0, 0, 90, 0)},
  };
  for (const RotationCase& c : rotations) {
    SCOPED_TRACE(c.mName);
    Restart();
    ZnxAnimLayer* base = NewLayer();
    ZnxAnimLayer* second = NewLayer(c.mMode, c.mWeight);
    second->RotationAccumulationMode.Set(c.mAccumulation);
    Hold(base, mNode->LclRotation, {0, 0, 30});
    Hold(second, mNode->LclRotation, {0, 0, 60});
    ExpectXYZ(mNode->EvaluateLocalRotation(kAt), c.mExpected[0], c.mExpected[1], c.mExpected[2]);
  }
}

// Even the first layer is weighted for a plain property: 1 * 50% + 2 * 100% = 2.5.
TEST_F(LayerEvaluationTest, PropertyValuesWeighEvenTheFirstLayer) {
  ZnxAnimLayer* base = NewLayer(0, 50);
  ZnxAnimLayer* second = NewLayer(0, 100);
  Hold(base, mNode->Visibility, {1});
  Hold(second, mNode->Visibility, {2});
  ZnxPropertyEvaluation* value = mNode->Visibility.EvaluateValue(kAt);
  ASSERT_NE(value, nullptr);
  EXPECT_DOUBLE_EQ(*static_cast<const double*>(value->GetValue()), 2.5);
  // The bypass bit of the property's type turns the second layer into an override.
  second->SetBlendModeBypass(mNode->Visibility.GetPropertyDataType().GetType(), true);
  // The evaluator is told to forget the property, so the next evaluation at the same time reflects
  // the bypass rather than a remembered 2.5.
  mScene->GetAnimationEvaluator()->InvalidateProperty(mNode->Visibility);
  value = mNode->Visibility.EvaluateValue(kAt);
  // As an override at full weight, the second layer's 2 replaces the first layer's contribution.
  EXPECT_DOUBLE_EQ(*static_cast<const double*>(value->GetValue()), 2.0);
  // Outside any layer the static value stands.
  value = mNode->Visibility.EvaluateValue(ZnxTime(ZnxTime::kInfinite));
  EXPECT_DOUBLE_EQ(*static_cast<const double*>(value->GetValue()), 1.0);
}

TEST_F(LayerEvaluationTest, AnimatedCurvesAndAnimatedWeights) {
  ZnxAnimLayer* base = NewLayer();
  ZnxAnimLayer* second = NewLayer(1, 100);
  ZnxAnimCurveNode* t = Hold(base, mNode->LclTranslation, {0, 0, 0});
  // The curve drives channel 0 (X) of the translation curve node, replacing its held 0.
  ZnxAnimCurve* curve = t->CreateCurve("T", 0);
  ASSERT_NE(curve, nullptr);
  // Linear keys of 0 at 0 s and 20 at 2 s, so X reads 10 at kAt and 20 at 2 s.
  for (int64_t s : {0, 2}) {
    const int32_t index = curve->KeyAdd(ZnxTime(s * kLayerSecond));
    curve->KeySetValue(index, static_cast<float>(s * 10));
    curve->KeySetInterpolation(index, CurveKeyFlag::kLinear);
  }
  ExpectXYZ(mNode->EvaluateLocalTranslation(kAt), 10, 0, 0, 1e-5);
  ExpectXYZ(mNode->EvaluateLocalTranslation(ZnxTime(2 * kLayerSecond)), 20, 0, 0, 1e-5);

  // The second layer overrides with a weight that is itself animated to 25.
  Hold(second, mNode->LclTranslation, {0, 4, 0});
  // The layer's own Weight property gets a curve node in that same layer, holding 25.
  Hold(second, second->Weight, {25});
  // The evaluation is forced so the new layer is seen at a time already evaluated. Y is the
  // override's 4 taken at 25%, which gives 1.
  ExpectXYZ(mNode->EvaluateLocalTranslation(kAt, 0, false, true), 0, 1, 0, 1e-5);

  ZnxTimeSpan span;
  // The interval covers exactly the base curve's keys, from 0 to 2 s.
  ASSERT_TRUE(mNode->GetAnimationInterval(span));
  EXPECT_EQ(span.GetStart().Get(), 0);
  EXPECT_EQ(span.GetStop().Get(), 2 * kLayerSecond);
  // Neither 1 nor 5 as the third argument finds an interval. The only keyed curve lies on the base
  // layer's translation, and the second layer holds just constant channel values.
  EXPECT_FALSE(mNode->GetAnimationInterval(span, mStack, 1));
  EXPECT_FALSE(mNode->GetAnimationInterval(span, mStack, 5));
}

}  // namespace
