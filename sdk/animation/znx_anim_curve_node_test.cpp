/*
 * Tests ZnxAnimCurveNode on a fixture holding a manager, a scene, one object and its "Lcl
 * Rotation" property set to (10, 20, 30), so channels without curves read back those numbers. The
 * Keyed helper makes scene-owned curves whose keys sit at whole seconds and are linear. The tests
 * cover channels and values taken from a property's type, connecting curves to channels and
 * evaluating them, animation queries and finding child nodes, the quaternion mode that evaluates
 * through a channel tree, collecting curves from stacks and layers, and evaluated values
 * refreshing when nodes are linked. Objects the tests make are left for TearDown, which destroys
 * the manager.
 */
#include "sdk/animation/znx_anim_curve_node.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_convert_value.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_evaluation_cache.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Converts whole seconds to ZnxTime ticks, so a key written as 10 in Keyed sits at 10 * kSecond.
constexpr int64_t kSecond = ZnxTime::kOneSecond;

class AnimCurveNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mObject = ZnxObject::Create(mScene, "object");
    mRotation = ZnxProperty::Create(mObject, ZnxLclRotationDT, "Lcl Rotation");
    const ZnxVector3 angles(10.0, 20.0, 30.0);
    mRotation.Set(&angles, 14, false);
  }
  void TearDown() override { mManager->Destroy(); }

  // Each pair is (seconds, value), and KeyAdd's returned index is used to set the value and linear
  // interpolation; e.g. {{0, 0}, {10, 100}} evaluates to 50 at 5 s.
  ZnxAnimCurve* Keyed(std::initializer_list<std::pair<int64_t, float>> keys) {
    ZnxAnimCurve* curve = ZnxAnimCurve::Create(mScene, "");
    for (const auto& [seconds, value] : keys) {
      const int32_t index = curve->KeyAdd(ZnxTime(seconds * kSecond));
      curve->KeySetValue(index, value);
      curve->KeySetInterpolation(index, CurveKeyFlag::kLinear);
    }
    return curve;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxObject* mObject = nullptr;
  ZnxProperty mRotation;
};

}  // namespace

TEST_F(AnimCurveNodeTest, NodesForPropertiesTakeTheirChannelsAndValues) {
  ZnxAnimCurveNode* r = ZnxAnimCurveNode::CreateForProperty(mRotation, mScene);
  ASSERT_NE(r, nullptr);
  // A rotation property gives a node named "R" of rotation kind with three channels whose values
  // start from the property's components.
  EXPECT_STREQ(r->GetName(), "R");
  EXPECT_EQ(r->GetScene(), mScene);
  EXPECT_EQ(r->GetTransformKind(), ZnxAnimCurveNode::eKindRotation);
  ASSERT_EQ(r->GetChannelCount(), 3);
  EXPECT_EQ(r->GetValueKind(), 3);
  EXPECT_STREQ(r->GetChannelName(2).Buffer(), "Z");
  // An index past the last channel gives an empty name instead of failing.
  EXPECT_STREQ(r->GetChannelName(3).Buffer(), "");
  EXPECT_EQ(r->GetChannelValue(1, -1.0f), 20.0f);
  EXPECT_EQ(r->GetChannelValue("Z", -1.0f), 30.0f);
  // A null name reads the first channel (10), while an empty name falls back to the default (-1)
  // even though GetChannelIndex maps "" to index 0.
  EXPECT_EQ(r->GetChannelValue(nullptr, -1.0f), 10.0f);
  EXPECT_EQ(r->GetChannelValue("", -1.0f), -1.0f);
  EXPECT_EQ(r->GetChannelIndex(""), 0);
  EXPECT_EQ(r->GetChannelIndex("Q"), -1);
  EXPECT_TRUE(r->GetChannel(0).HasFlag(ZnxPropertyFlags::eAnimatable));

  ZnxProperty flag = ZnxProperty::Create(mObject, ZnxBoolDT, "Visible");
  const bool on = true;
  flag.Set(&on, 9, false);
  // A boolean property gives one channel named after the property, and true reads back as 1.0.
  ZnxAnimCurveNode* b = ZnxAnimCurveNode::CreateForProperty(flag, mScene);
  ASSERT_EQ(b->GetChannelCount(), 1);
  EXPECT_STREQ(b->GetChannelName(0).Buffer(), "Visible");
  EXPECT_EQ(b->GetChannel(0).GetPropertyDataType(), ZnxBoolDT);
  EXPECT_EQ(b->GetChannelValue(0, 0.0f), 1.0f);
  EXPECT_EQ(b->GetTransformKind(), ZnxAnimCurveNode::eKindNone);

  ZnxProperty matrix = ZnxProperty::Create(mObject, ZnxMatrixDT, "M");
  ZnxAnimCurveNode* m = ZnxAnimCurveNode::CreateForProperty(matrix, mScene);
  // A matrix property gets sixteen channels.
  ASSERT_EQ(m->GetChannelCount(), 16);
  EXPECT_STREQ(m->GetChannelName(10).Buffer(), "A");
  EXPECT_STREQ(m->GetChannelName(15).Buffer(), "F");

  // A null scene or an invalid property gives no node.
  EXPECT_EQ(ZnxAnimCurveNode::CreateForProperty(mRotation, nullptr), nullptr);
  EXPECT_EQ(ZnxAnimCurveNode::CreateForProperty(ZnxProperty(), mScene), nullptr);

  // Channels beyond the value kind are trimmed away.
  ZnxProperty::CreateUnder(r->GetChannelRoot(), ZnxNumberDT, "Extra", "");
  // A property added under the channel root counts as a channel until TrimChannels cuts the node
  // back to its value kind of 3.
  EXPECT_EQ(r->GetChannelCount(), 4);
  r->TrimChannels();
  EXPECT_EQ(r->GetChannelCount(), 3);
  r->SetChannelValue(0, 5.0);
  // Index 9 is past the channels, so this call must leave channel 0 at 5.
  r->SetChannelValue(9, 5.0);
  EXPECT_EQ(r->GetChannelValue(0, 0.0f), 5.0f);
}

TEST_F(AnimCurveNodeTest, CurvesOnChannelsAndEvaluation) {
  ZnxAnimCurveNode* r = ZnxAnimCurveNode::CreateForProperty(mRotation, mScene);
  ZnxAnimCurve* first = Keyed({{0, 0}, {10, 100}});
  ZnxAnimCurve* second = Keyed({{0, 7}, {10, 7}});
  // "X" names channel 0, so both curves land on the same channel with the first one in front;
  // index 5 and a null curve are refused.
  EXPECT_TRUE(r->ConnectToChannel(first, 0));
  EXPECT_TRUE(r->ConnectToChannel(second, "X"));
  EXPECT_FALSE(r->ConnectToChannel(second, 5));
  EXPECT_FALSE(r->ConnectToChannel(nullptr, 0));
  EXPECT_EQ(r->GetCurveCount(0), 2);
  EXPECT_EQ(r->GetCurve(0, 0), first);

  double values[3] = {};
  // At 5 s the 0 to 100 curve gives 50; the constant 7 curve on the same channel is not read
  // because only the front curve drives.
  r->Evaluate(values, ZnxTime(5 * kSecond));
  EXPECT_NEAR(values[0], 50.0, 1e-4);  // the first curve drives the channel
  EXPECT_EQ(values[1], 20.0);          // no curve: the channel's own value
  // A buffer count of 2 is shorter than the three channels, and a null buffer is refused as well.
  EXPECT_FALSE(r->Evaluate(values, 2, ZnxTime(0)));
  EXPECT_FALSE(r->Evaluate(nullptr, 3, ZnxTime(0)));

  ZnxAnimCurve* front = Keyed({{0, -1}, {10, -1}});
  // Passing true puts the curve in front, giving the order front, first, second, so channel 0 now
  // evaluates to -1.
  EXPECT_TRUE(r->ConnectToChannel(front, 0, true));
  EXPECT_EQ(r->GetCurve(0, 0), front);
  EXPECT_EQ(r->GetCurve(0, 1), first);
  EXPECT_EQ(r->GetCurve(0, 2), second);
  r->Evaluate(values, ZnxTime(5 * kSecond));
  EXPECT_NEAR(values[0], -1.0, 1e-6);
  EXPECT_TRUE(r->DisconnectFromChannel(front, 0));
  // Channel 3 does not exist, so nothing can be disconnected from it.
  EXPECT_FALSE(r->DisconnectFromChannel(front, 3));

  // The curve is made in the node's scene and starts with channel 2's value of 30 as its default.
  ZnxAnimCurve* made = r->CreateCurve("R", 2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetScene(), mScene);
  EXPECT_EQ(made->GetCurveCore()->GetDefaultValue(), 30.0f);
  // An unknown channel, an empty node name and another property's name all give no curve.
  EXPECT_EQ(r->CreateCurve("R", "W"), nullptr);
  EXPECT_EQ(r->CreateCurve("", 0), nullptr);
  EXPECT_EQ(r->CreateCurve("Lcl Scaling", 0), nullptr);
  EXPECT_NE(r->CreateCurve("Lcl Rotation", "Y"), nullptr);  // "R" by the Lcl rule
}

TEST_F(AnimCurveNodeTest, AnimationQueriesAndChildNodes) {
  ZnxAnimCurveNode* r = ZnxAnimCurveNode::CreateForProperty(mRotation, mScene);
  ZnxAnimCurve* empty = ZnxAnimCurve::Create(mScene, "");
  // A curve without keys does not make the node animated, and GetKeyTimeSpan fails; the span is
  // preset so a failed call can be told apart.
  r->ConnectToChannel(empty, 0);
  EXPECT_FALSE(r->IsAnimated());
  ZnxTimeSpan span{ZnxTime{kSecond}, ZnxTime{kSecond}};
  EXPECT_FALSE(r->GetKeyTimeSpan(span));
  // One key is enough to count as animated but not to give a span.
  empty->KeyAdd(ZnxTime(3 * kSecond));
  EXPECT_TRUE(r->IsAnimated());
  EXPECT_FALSE(r->GetKeyTimeSpan(span));  // one key has no span
  // The keyed curve on channel 1 runs from -2 s to 4 s, and that becomes the node's span.
  r->ConnectToChannel(Keyed({{-2, 0}, {4, 1}}), 1);
  EXPECT_TRUE(r->GetKeyTimeSpan(span));
  EXPECT_EQ(span.GetStart().Get(), -2 * kSecond);
  EXPECT_EQ(span.GetStop().Get(), 4 * kSecond);

  ZnxAnimCurveNode* composite = ZnxAnimCurveNode::Create(mScene, "Transform");
  ZnxProperty scaling = ZnxProperty::Create(mObject, ZnxLclScalingDT, "Lcl Scaling");
  ZnxAnimCurveNode* s = ZnxAnimCurveNode::CreateForProperty(scaling, mScene);
  // Connecting nodes as sources of the composite's root property makes them its children.
  composite->GetRootProperty().ConnectSource(s);
  composite->GetRootProperty().ConnectSource(r);
  EXPECT_EQ(composite->GetChildCurveNodeCount(), 2);
  // The scaling child is found by its property's name and the rotation child by "R".
  EXPECT_EQ(composite->FindCurveNode("Lcl Scaling"), s);
  EXPECT_EQ(composite->FindCurveNode("R"), r);
  EXPECT_EQ(composite->FindCurveNode("Nothing"), nullptr);
  EXPECT_EQ(composite->FindCurveNode(""), nullptr);
  EXPECT_EQ(composite->FindCurveNode("TransformExtra"), composite);  // begins with its name
  // Counts curves on channel 0 of the child named "R", which holds the single keyed empty curve.
  EXPECT_EQ(composite->GetCurveCount(0, "R"), 1);
  // The composite has no channels of its own, so only the call that looks into children sees r's
  // keyed curve.
  EXPECT_FALSE(composite->IsAnimated(false));  // children only, no channel
  EXPECT_TRUE(composite->IsAnimated(true));
  // A node connected into its own children ends the search.
  s->GetRootProperty().ConnectSource(composite);
  // With the cycle in place the lookup for an unknown name still returns null.
  EXPECT_EQ(composite->FindCurveNode("Q"), nullptr);

  ZnxAnimCurveNode* plain = ZnxAnimCurveNode::Create(mScene, "plain");
  // The transform kind comes from the property's type, here scaling.
  plain->SetTransformKindFromType(scaling);
  EXPECT_EQ(plain->GetTransformKind(), ZnxAnimCurveNode::eKindScaling);
  // Mode 5 is refused and mode 4 accepted.
  EXPECT_FALSE(plain->SetQuaternionInterpolation(5));
  EXPECT_TRUE(plain->SetQuaternionInterpolation(4));
}

TEST_F(AnimCurveNodeTest, QuaternionModeEvaluatesThroughTheChannelTree) {
  ZnxAnimCurveNode* r = ZnxAnimCurveNode::CreateForProperty(mRotation, mScene);
  // Two 0 to 90 curves on X and Y; evaluated channel by channel at 0.5 s each gives 45, and no
  // channel tree exists yet.
  r->ConnectToChannel(Keyed({{0, 0}, {1, 90}}), 0);
  r->ConnectToChannel(Keyed({{0, 0}, {1, 90}}), 1);
  double channelWise[3];
  r->Evaluate(channelWise, ZnxTime(kSecond / 2));
  EXPECT_NEAR(channelWise[0], 45.0, 1e-4);
  EXPECT_EQ(channelWise[2], 30.0);  // no curve on Z: its value
  EXPECT_EQ(r->GetChannelTree(), nullptr);

  // After switching to mode 2, evaluation builds the channel tree on demand and combines the
  // channels, so X no longer matches the per-channel 45.
  ASSERT_TRUE(r->SetQuaternionInterpolation(2));
  double slerped[3];
  r->Evaluate(slerped, ZnxTime(kSecond / 2));
  ASSERT_NE(r->GetChannelTree(), nullptr);
  EXPECT_GT(std::fabs(slerped[0] - 45.0), 1.0);
  CurveChannelNode* tree = r->GetChannelTree();
  // The tree has one node per channel, and node 0 holds the very engine of channel 0's curve.
  EXPECT_EQ(tree->GetCount(), 3);
  EXPECT_EQ(tree->Get(0)->GetCurve(), r->GetCurve(0)->GetCurveCore());  // shared engine

  // Replacing a curve rebuilds the tree on the next evaluation rather than reading a stale
  // engine.
  ZnxAnimCurve* old = r->GetCurve(0);
  r->DisconnectFromChannel(old, 0);
  // Destroying the curve also destroys its engine, so the check below shows the tree was rebuilt
  // around the new curve's engine.
  ZnxObject::Destroy(old);
  r->ConnectToChannel(Keyed({{0, 0}, {1, 0}}), 0);
  r->Evaluate(slerped, ZnxTime(kSecond / 2));
  EXPECT_EQ(r->GetChannelTree()->Get(0)->GetCurve(), r->GetCurve(0)->GetCurveCore());

  // Channel values are synced from the curves before the tree is released, after which the node
  // has no tree.
  r->SyncChannelValuesFromCurves();
  r->ReleaseChannelTree();
  EXPECT_EQ(r->GetChannelTree(), nullptr);
  EXPECT_EQ(r->BuildChannelTree(true), nullptr);
}

TEST_F(AnimCurveNodeTest, CurveCollection) {
  ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "take");
  ZnxAnimLayer* base = ZnxAnimLayer::Create(stack, "base");
  ZnxAnimLayer* upper = ZnxAnimLayer::Create(stack, "upper");
  // Layers reach the scene by being connected to its root property.
  mScene->GetRootProperty().ConnectSource(base);
  mScene->GetRootProperty().ConnectSource(upper);
  // The property must be animatable for GetCurveNodeInLayer with create set to make a node in each
  // layer.
  mRotation.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  ZnxAnimCurveNode* inBase = mRotation.GetCurveNodeInLayer(base, true);
  ZnxAnimCurveNode* inUpper = mRotation.GetCurveNodeInLayer(upper, true);
  ASSERT_NE(inBase, nullptr);
  ASSERT_NE(inUpper, nullptr);
  ZnxAnimCurve* a = inBase->CreateCurve("R", 0);
  ZnxAnimCurve* b = inUpper->CreateCurve("R", 2);
  ZnxArray<ZnxAnimCurve*> curves;
  curves.Add(nullptr);  // emptied first
  // Curves come back in layer order: base's channel 0 curve, then upper's channel 2 curve.
  CollectAnimStackCurves(stack, curves);
  ASSERT_EQ(curves.GetCount(), 2);
  EXPECT_EQ(curves[0], a);
  EXPECT_EQ(curves[1], b);
  // Collecting for the object finds the same two curves; a null object leaves the list empty.
  CollectObjectCurves(mObject, stack, curves);
  EXPECT_EQ(curves.GetCount(), 2);
  CollectObjectCurves(nullptr, stack, curves);
  EXPECT_EQ(curves.GetCount(), 0);
}

TEST_F(AnimCurveNodeTest, LinkingACurveNodeRefreshesTheEvaluatedValue) {
  ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "take");
  // The layer is made under the scene and then added to the stack; making the stack current is
  // what lets EvaluateValue use it.
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "base");
  stack->AddMember(layer);
  mScene->SetCurrentAnimationStack(stack);
  ZnxProperty level = ZnxProperty::Create(mObject, ZnxNumberDT, "Level");
  level.SetFlag(ZnxPropertyFlags::eAnimatable, true);
  ZnxAnimCurveNode* first = level.GetCurveNodeInLayer(layer, true);
  ASSERT_NE(first, nullptr);
  first->SetChannelValue(0, 1.0);
  // Evaluates the property at 1 s and converts the result to a double, giving -1 when there is no
  // evaluation.
  auto value = [&] {
    ZnxPropertyEvaluation* evaluation = level.EvaluateValue(ZnxTime(kSecond));
    double v = -1.0;
    if (evaluation) ZnxConvertValue(&v, 12, evaluation->GetValue(), evaluation->GetTypeCode());
    return v;
  };
  EXPECT_EQ(value(), 1.0);
  // Removing the first node's link and creating a second one through the layer must reach the
  // evaluator, or the old value of 1 would still be read.
  level.DisconnectSource(first);
  ZnxAnimCurveNode* second = layer->CreateCurveNode(level);
  ASSERT_NE(second, nullptr);
  second->SetChannelValue(0, 5.0);
  EXPECT_EQ(value(), 5.0);  // the evaluator heard of both links
}

TEST_F(AnimCurveNodeTest, ChannelsAndCurvesReadTheSameWhileCurvesAreMadeOneByOne) {
  // Each curve connected stales the node's list of channels; a channel asked for then is found
  // without the list, and must be the one the list gives once it is walked again.
  ZnxAnimCurveNode* r = ZnxAnimCurveNode::CreateForProperty(mRotation, mScene);
  ASSERT_NE(r, nullptr);
  const char* names[3] = {"X", "Y", "Z"};
  ZnxAnimCurve* made[3] = {};
  // Curves are made on X, Y and Z in turn; after each, every pass expects exactly the curves made
  // so far (indices up to c) and none on later channels.
  for (int32_t c = 0; c < 3; ++c) {
    made[c] = r->CreateCurve("R", names[c]);
    ASSERT_NE(made[c], nullptr);
    for (int32_t pass = 0; pass < 2; ++pass) {  // stale list, then the list walked again
      for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(r->GetChannel(i).GetName(), names[i]) << "curve " << c << " pass " << pass;
        EXPECT_EQ(r->GetCurve(i), i <= c ? made[i] : nullptr) << "curve " << c << " pass " << pass;
      }
      // Indices -1, 3 and 40 are outside the three channels and must give invalid properties
      // whether or not the list is stale.
      for (int32_t outside : {-1, 3, 40}) EXPECT_FALSE(r->GetChannel(outside).IsValid()) << outside;
      EXPECT_EQ(r->GetDrivingCurve(c), made[c]);  // walks the list again for the second pass
    }
  }
  EXPECT_EQ(r->GetChannelCount(), 3);
}
