/*
 * Checks the layer-merge functions on small channel trees. MergeLayers samples a node's layer
 * chain over a time range at a fixed period. It writes the combined value into the base curves or
 * into an output node, and its flags can remove the merged layers or flatten them. Most tests
 * build an owned tree with layer defaults or keys, make one call, and compare key counts, times
 * and values with numbers worked by hand. The last tests cover the helpers the merge builds on:
 * value inversion and composition, tangent fitting, adaptive key placement and the rotation and
 * derivative helpers.
 */
#include "sdk/animation/filters/curve_layer_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_test_support.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/filters/filter_test_support.h"

namespace {

using Node = CurveChannelNode;
// One frame at 30 per second in ticks. A 0 to 1 s range sampled at this period gives 31 samples,
// from 0/30 to 30/30, with both ends included.
constexpr int64_t kLayerMergeFrame = ZnxTime::kOneSecond / 30;

// A three-channel node of the layer type whose base curves hold the values as defaults.
Node* LayerMergeTriple(int32_t layerType, double a, double b, double c) {
  // The loop below sets channels 0 to 2, so the vector data type must give this node at least
  // three child channels.
  Node* node = Node::CreateForDataType(CurveChannelDataType::Vector(), "V");
  node->SetLayerType(layerType);
  node->CreateMissingCurves();
  const double values[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) node->Get(i)->GetCurve()->SetDefaultValue(float(values[i]));
  return node;
}

// Sets the defaults of channels 0, 1, 2 … in list order. The list must not be longer than the
// layer's channel count.
void LayerMergeDefaults(Node* layer, std::initializer_list<double> values) {
  int32_t i = 0;
  for (double v : values) layer->Get(i++)->GetCurve()->SetDefaultValue(float(v));
}

// Keys (seconds, value) of the interpolation on every child of the node.
void LayerMergeKeys(Node* node, std::initializer_list<std::pair<double, float>> keys,
                    uint32_t interpolation) {
  // The same keys go on every child, so all channels of the node carry identical curves.
  for (int32_t i = 0; i < node->GetCount(); ++i) {
    for (const auto& [seconds, value] : keys) {
      const CurveKeyRecord key = MakeKey(seconds, value, interpolation);
      node->Get(i)->GetCurve()->KeyAdd(key.time, key);
    }
  }
}

}  // namespace

// For additive, multiplicative and quaternion layers, one constant layer is merged into the base
// with kReplaceCurves over 0 to 1 s. Every base channel must end with 31 keys, one per frame,
// holding the combined value.
TEST(CurveLayerMerge, MergeBakesTheLayerSumIntoTheBaseEveryFrame) {
  const double s = std::sqrt(0.5);
  struct Case {
    const char* name;
    int32_t layerType;
    double base[4];
    double layer[4];
    double expected[4];
  };
  // The quaternion product (0, 0, s, s) (s, 0, 0, s) worked by hand: w = s s, v = s (s, 0, 0) +
  // s (0, 0, s) + (0, 0, s) x (s, 0, 0).
  const Case cases[] = {
      {"additive 1 + 2", Node::kLayerAdditive, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}},
      {"multiplicative 2 x 3", Node::kLayerMultiply, {2, 2, 2}, {3, 3, 3}, {6, 6, 6}},
      {"quaternion product", Node::kLayerQuaternion, {0, 0, s, s}, {s, 0, 0, s},
       {0.5, 0.5, 0.5, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Quaternion cases need the four-channel local quaternion type. The other cases use a zeroed
    // triple whose defaults are overwritten below.
    OwnedChannelTree node(c.layerType == Node::kLayerQuaternion
                              ? Node::CreateForDataType(CurveChannelDataType::LclQuaternion(), "Q")
                              : LayerMergeTriple(c.layerType, 0, 0, 0));
    // Sets the type again because the quaternion node comes straight from CreateForDataType and
    // never passed through LayerMergeTriple.
    node->SetLayerType(c.layerType);
    node->CreateMissingCurves();
    const int32_t count = node->GetCount();
    for (int32_t i = 0; i < count; ++i) node->Get(i)->GetCurve()->SetDefaultValue(float(c.base[i]));
    // Marks the base curve so the check after the loop can see that the replacement curve inherits
    // the tag.
    node->Get(0)->GetCurve()->SetTag(7);
    Node* layer = node->GetLayerCreate(1, true);
    for (int32_t i = 0; i < count; ++i) layer->Get(i)->GetCurve()->SetDefaultValue(float(c.layer[i]));

    // With no output node, the result replaces the node's own base curves, and those are the
    // curves read below.
    ASSERT_TRUE(MergeLayers(node.get(), nullptr, 0, CurveMergeFlag::kReplaceCurves, ZnxTime(0),
                            ZnxTime(ZnxTime::kOneSecond), ZnxTime(kLayerMergeFrame), nullptr,
                            nullptr, false, nullptr));
    for (int32_t i = 0; i < count; ++i) {
      const AnimCurveCore* curve = node->Get(i)->GetCurve();
      // 31 keys: 30 frame steps from 0 to 1 s, plus the end sample.
      ASSERT_EQ(curve->GetKeyCount(), 31);
      for (int32_t k = 0; k < 31; ++k) {
        EXPECT_EQ(curve->GetKeyTime(k).Get(), k * kLayerMergeFrame);
        EXPECT_NEAR(curve->GetKeyValue(k), c.expected[i], 1e-6);
      }
    }
    // The new curve keeps the colour and tag of the one it replaced.
    EXPECT_EQ(node->Get(0)->GetCurve()->GetTag(), 7);
  }
}

// InvertValue is checked per layer type: additive negates, multiplicative takes reciprocals,
// quaternion negates x, y, z and keeps w, and Euler negates a single-axis angle. Except for the
// quaternion case, composing a value with its inverse must give the type's identity.
TEST(CurveLayerMerge, InvertAndComposeByLayerType) {
  struct Case {
    const char* name;
    int32_t layerType;
    double a[4];
    double inverse[4];
  };
  const Case cases[] = {
      {"additive negates", Node::kLayerAdditive, {1, -2, 3}, {-1, 2, -3}},
      {"multiplicative 4 gives 0.25", Node::kLayerMultiply, {4, 0.5, -2}, {0.25, 2, -0.5}},
      {"quaternion keeps w", Node::kLayerQuaternion, {1, 2, 3, 4}, {-1, -2, -3, 4}},
      {"euler half turn about z", Node::kLayerEuler, {0, 0, 90}, {0, 0, -90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedChannelTree node(c.layerType == Node::kLayerQuaternion
                              ? Node::CreateForDataType(CurveChannelDataType::LclQuaternion(), "Q")
                              : LayerMergeTriple(c.layerType, 0, 0, 0));
    node->SetLayerType(c.layerType);
    // Quaternion trees have four channels and the others three. Only that many outputs are
    // compared.
    const int32_t n = c.layerType == Node::kLayerQuaternion ? 4 : 3;
    double out[4] = {};
    InvertValue(node.get(), out, c.a);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], c.inverse[i], 1e-9) << i;
    if (c.layerType == Node::kLayerQuaternion) continue;  // (1,2,3,4) is not a unit quaternion
    // a composed with its inverse is the neutral value.
    double neutral[4] = {}, expected[4] = {};
    ComposeValues(node.get(), neutral, c.a, out);
    // The neutral value depends on the layer type, for example 0 for additive and 1 for
    // multiplicative, so the expected result is taken from the node itself.
    node->IdentityValues(expected);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(neutral[i], expected[i], 1e-9) << i;
  }
}

TEST(CurveLayerMerge, TargetGivesTheResidualOfItsLayer) {
  // Layers 1 + x + 3 must give 10: the middle layer must hold 6.
  OwnedChannelTree node(LayerMergeTriple(Node::kLayerAdditive, 1, 1, 1));
  LayerMergeDefaults(node->GetLayerCreate(1, true), {0, 0, 0});
  LayerMergeDefaults(node->GetLayerCreate(2, true), {3, 3, 3});
  // The target holds the wanted total of 10 on every channel. The output receives layer 1's
  // residual: 10 - 1 (base) - 3 (layer 2) = 6.
  OwnedChannelTree target(LayerMergeTriple(Node::kLayerAdditive, 10, 10, 10));
  OwnedChannelTree output(LayerMergeTriple(Node::kLayerAdditive, 0, 0, 0));
  // The range 0 to 2 frames at one frame gives 3 samples, matching the key count checked below.
  ASSERT_TRUE(MergeLayers(node.get(), nullptr, 1, 0, ZnxTime(0), ZnxTime(kLayerMergeFrame * 2),
                          ZnxTime(kLayerMergeFrame), output.get(), target.get(), false, nullptr));
  for (int32_t i = 0; i < 3; ++i) {
    const AnimCurveCore* curve = output->Get(i)->GetCurve();
    ASSERT_EQ(curve->GetKeyCount(), 3);
    EXPECT_NEAR(curve->GetKeyValue(1), 6.0, 1e-6);
  }
}

TEST(CurveLayerMerge, FlagsRemoveOrFlattenTheMergedLayers) {
  // Flag 2: the listed layers leave the chain; their sum goes to the output node.
  {
    OwnedChannelTree node(LayerMergeTriple(Node::kLayerAdditive, 1, 1, 1));
    LayerMergeDefaults(node->GetLayerCreate(1, true), {2, 2, 2});
    LayerMergeDefaults(node->GetLayerCreate(2, true), {4, 4, 4});
    OwnedChannelTree output(LayerMergeTriple(Node::kLayerAdditive, 0, 0, 0));
    ZnxArray<int32_t> ids;
    ids.Add(1);
    ids.Add(2);
    ASSERT_TRUE(MergeLayers(node.get(), &ids, 0, CurveMergeFlag::kRemoveLayers, ZnxTime(0),
                            ZnxTime(kLayerMergeFrame), ZnxTime(kLayerMergeFrame), output.get(),
                            nullptr, false, nullptr));
    // Both listed layers were removed, so nothing is left above the base.
    EXPECT_EQ(node->GetNextLayer(), nullptr);
    // The output holds only the listed layers, 2 + 4 = 6; the base value 1 is not included.
    EXPECT_NEAR(output->Get(2)->GetCurve()->GetKeyValue(0), 6.0, 1e-6);
  }
  // Flag 4 with 16: the upper layers go flat at their neutral values over the range while the
  // base takes the sum, so the tree gives what it gave before.
  {
    // Multiplicative layers: base ramps 1 to 2 and layer 3 to 5 over one second. At frame 15 (0.5
    // s) that is 1.5 × 4 = 6.
    OwnedChannelTree node(LayerMergeTriple(Node::kLayerMultiply, 1, 1, 1));
    LayerMergeKeys(node.get(), {{0.0, 1.0f}, {1.0, 2.0f}}, CurveKeyFlag::kLinear);
    Node* layer = node->GetLayerCreate(1, true);
    LayerMergeKeys(layer, {{0.0, 3.0f}, {1.0, 5.0f}}, CurveKeyFlag::kLinear);
    double before[3] = {};
    node->Evaluate(before, ZnxTime(kLayerMergeFrame * 15));
    ASSERT_TRUE(MergeLayers(node.get(), nullptr, 0,
                            CurveMergeFlag::kFlatten | CurveMergeFlag::kReplaceCurves, ZnxTime(0),
                            ZnxTime(ZnxTime::kOneSecond), ZnxTime(kLayerMergeFrame), nullptr,
                            nullptr, false, nullptr));
    double after[3] = {}, flat[3] = {};
    node->Evaluate(after, ZnxTime(kLayerMergeFrame * 15));
    // Evaluates layer 1 alone. After flattening it must sit at the multiplicative neutral 1 while
    // the base now carries the whole product.
    node->EvaluateLayer(flat, ZnxTime(kLayerMergeFrame * 15), 1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(after[i], before[i], 1e-5);
      EXPECT_NEAR(flat[i], 1.0, 1e-6);
    }
    EXPECT_NEAR(before[0], 1.5 * 4.0, 1e-5);
  }
}

// With options enabled and constant keys, the merge keys only the union of the input key times (0,
// 0.25 and 0.5 s) instead of 31 frame samples. Constant interpolation survives.
TEST(CurveLayerMerge, ConstantKeysMergeOnlyAtTheirKeyTimes) {
  OwnedChannelTree node(LayerMergeTriple(Node::kLayerAdditive, 0, 0, 0));
  LayerMergeKeys(node.get(), {{0.0, 1.0f}, {0.5, 5.0f}}, CurveKeyFlag::kConstant);
  LayerMergeKeys(node->GetLayerCreate(1, true), {{0.25, 2.0f}}, CurveKeyFlag::kConstant);
  CurveMergeOptions options;
  options.mEnabled = true;
  ASSERT_TRUE(MergeLayers(node.get(), nullptr, 0, CurveMergeFlag::kReplaceCurves, ZnxTime(0),
                          ZnxTime(ZnxTime::kOneSecond), ZnxTime(kLayerMergeFrame), nullptr,
                          nullptr, false, &options));
  const AnimCurveCore* curve = node->Get(0)->GetCurve();
  // Base 1 then 5 from 0.5 s; the single layer key holds 2 everywhere.
  const std::pair<double, float> expected[] = {{0.0, 3.0f}, {0.25, 3.0f}, {0.5, 7.0f}};
  ASSERT_EQ(curve->GetKeyCount(), 3);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(curve->GetKeyTime(k).Get(), Sec(expected[k].first).Get());
    EXPECT_FLOAT_EQ(curve->GetKeyValue(k), expected[k].second);
    EXPECT_EQ(curve->GetKeyFlags(k) & CurveKeyFlag::kInterpolationMask, CurveKeyFlag::kConstant);
  }
}

// The base ramps 0 to 30 over 1 s and the layer adds 1, so the merged ends are 1 and 31. At t =
// 0.2 the fitted curve must be within 0.25 of 1 + 30 × 0.2 = 7.
TEST(CurveLayerMerge, KeyTimeOptionsKeepKeysAndFitTheirSlopes) {
  // A linear ramp on the base and a constant layer: the key-time result keeps the two keys and
  // takes the ramp's slope from the dense samples.
  OwnedChannelTree node(LayerMergeTriple(Node::kLayerAdditive, 0, 0, 0));
  LayerMergeKeys(node.get(), {{0.0, 0.0f}, {1.0, 30.0f}}, CurveKeyFlag::kLinear);
  LayerMergeDefaults(node->GetLayerCreate(1, true), {1, 1, 1});
  CurveMergeOptions options;
  options.mEnabled = true;
  ASSERT_TRUE(MergeLayers(node.get(), nullptr, 0, CurveMergeFlag::kReplaceCurves, ZnxTime(0),
                          ZnxTime(ZnxTime::kOneSecond), ZnxTime(kLayerMergeFrame), nullptr,
                          nullptr, false, &options));
  // All channels carry the same keys, so checking channel 1 stands for the others.
  AnimCurveCore* curve = node->Get(1)->GetCurve();
  ASSERT_GE(curve->GetKeyCount(), 2);
  EXPECT_FLOAT_EQ(curve->GetKeyValue(0), 1.0f);
  EXPECT_FLOAT_EQ(curve->GetKeyValue(curve->GetKeyCount() - 1), 31.0f);
  for (double t : {0.2, 0.5, 0.8}) EXPECT_NEAR(curve->Evaluate(Sec(t)), 1.0 + 30.0 * t, 0.25);
}

TEST(CurveLayerMerge, MergeRefusesUnsamplableRanges) {
  OwnedChannelTree node(LayerMergeTriple(Node::kLayerAdditive, 1, 1, 1));
  LayerMergeDefaults(node->GetLayerCreate(1, true), {2, 2, 2});
  struct Case {
    const char* name;
    int64_t start, stop, period;
  };
  // The last case asks for 2e8 s at 30 samples per second, about six billion samples, and the
  // merge must refuse it like the zero period and the reversed range.
  const Case cases[] = {
      {"period 0", 0, ZnxTime::kOneSecond, 0},
      {"reversed range", ZnxTime::kOneSecond, 0, kLayerMergeFrame},
      {"two hundred million seconds", -100000000 * ZnxTime::kOneSecond,
       100000000 * ZnxTime::kOneSecond, kLayerMergeFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(MergeLayers(node.get(), nullptr, 0, CurveMergeFlag::kReplaceCurves,
                             ZnxTime(c.start), ZnxTime(c.stop), ZnxTime(c.period), nullptr,
                             nullptr, false, nullptr));
    // A refused merge leaves the base curve without keys: nothing is written before the range is
    // rejected.
    EXPECT_EQ(node->Get(0)->GetCurve()->GetKeyCount(), 0);
  }
  // A null node is refused as well.
  EXPECT_FALSE(MergeLayers(nullptr, nullptr, 0, 0, ZnxTime(0), ZnxTime(1), ZnxTime(1), nullptr,
                           nullptr, false, nullptr));
}

// The reference rises 20 per second. Tangents are fitted against it using a 1/120 s sampling step
// and a 0.5 tolerance.
TEST(CurveLayerMerge, FitKeyTangentsTakesTheReferenceSlopes) {
  FilterCore reference = MakeFilterCore();
  AddSecondKeys(*reference, {0.0f, 20.0f, 40.0f});  // slope 20 per second
  const ZnxTime step(ZnxTime::kOneSecond / 120);
  struct Case {
    const char* name;
    int32_t index;
    float value;
    double left, right;
  };
  // The curve holds 0 at 0 s, 20 at 1 s, 60 at 2 s with flat user tangents; the end keys take
  // 0 as their outer slope.
  const Case cases[] = {
      {"first key: left slope 0", 0, 0.0f, 0.0, 20.0},
      {"middle key", 1, 20.0f, 20.0, 20.0},
      {"last key: right slope 0", 2, 60.0f, (60.0 - (40.0 - 20.0 / 120.0)) * 120.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterCore curve = MakeFilterCore();
    AddSecondKeys(*curve, {0.0f, 20.0f, 60.0f}, CurveKeyFlag::kCubic);
    for (int32_t k = 0; k < 3; ++k) {
      // Flat user tangents differ from the reference slope, so the fit has something to replace.
      curve->KeySetTangentMode(k, CurveKeyFlag::kModeUser, false);
      curve->KeySetLeftDerivative(k, 0.0f);
      curve->KeySetRightDerivative(k, 0.0f);
    }
    FitKeyTangents(c.index, curve.get(), reference.get(), step, 0.5);
    // A fitted key switches to user broken mode, so its left and right slopes are stored
    // separately.
    EXPECT_EQ(curve->GetKeyFlags(c.index) & CurveKeyFlag::kTangentModeMask,
              CurveKeyFlag::kModeUserBroken);
    // The outer sides of the end keys are not stored apart from their inner sides.
    if (c.index > 0) {
      EXPECT_NEAR(curve->KeyGetLeftDerivative(c.index), c.left, 0.05);
    }
    if (c.index < 2) {
      EXPECT_NEAR(curve->KeyGetRightDerivative(c.index), c.right, 0.05);
    }
  }
  // Within the tolerance the key is left as it was.
  FilterCore same = MakeFilterCore();
  AddSecondKeys(*same, {0.0f, 20.0f, 40.0f});
  // This curve already matches the reference within 0.5, so its key flags must come back
  // unchanged.
  const uint32_t flags = same->GetKeyFlags(1);
  FitKeyTangents(1, same.get(), reference.get(), step, 0.5);
  EXPECT_EQ(same->GetKeyFlags(1), flags);
  // A step under one tick does nothing.
  FitKeyTangents(1, same.get(), reference.get(), ZnxTime(0), 0.0);
  EXPECT_EQ(same->GetKeyFlags(1), flags);
}

// The reference is a triangle peaking at 10 at 0.5 s, and the curve starts flat at 0. Placement
// must add exactly one key at the peak.
TEST(CurveLayerMerge, AdaptivePlacementAddsKeysWhereTheCurveStrays) {
  FilterCore reference = MakeFilterCore();
  const CurveKeyRecord peak[] = {MakeKey(0.0, 0.0f, CurveKeyFlag::kLinear),
                                 MakeKey(0.5, 10.0f, CurveKeyFlag::kLinear),
                                 MakeKey(1.0, 0.0f, CurveKeyFlag::kLinear)};
  for (const CurveKeyRecord& k : peak) reference->KeyAdd(k.time, k);
  FilterCore curve = MakeFilterCore();
  AddSecondKeys(*curve, {0.0f, 0.0f});
  // An interval of 1/60 s split in two is too short to refine.
  PlaceKeysAdaptively(Sec(0.25), Sec(0.25 + 1.0 / 60.0), curve.get(), reference.get(), 0.25, 2,
                      false, ZnxTime(0), 1.0, false, nullptr, nullptr);
  EXPECT_EQ(curve->GetKeyCount(), 2);
  // Over 0 to 1 s the flat curve misses the reference by 10 at 0.5 s. One key is inserted there
  // and takes the reference value.
  PlaceKeysAdaptively(ZnxTime(0), Sec(1.0), curve.get(), reference.get(), 0.25, 2, false,
                      ZnxTime(0), 1.0, false, nullptr, nullptr);
  ASSERT_EQ(curve->GetKeyCount(), 3);
  EXPECT_EQ(curve->GetKeyTime(1).Get(), ZnxTime::kOneSecond / 2);
  EXPECT_FLOAT_EQ(curve->GetKeyValue(1), 10.0f);
}

TEST(CurveLayerMerge, SmallHelpers) {
  const double origin[3] = {0, 0, 0}, x[3] = {2, 0, 0}, y[3] = {0, 3, 0}, minusX[3] = {-1, 0, 0};
  double out[3];
  // The angle from origin→x to origin→y is a quarter turn about z, reported as 90 in the third
  // component.
  RotationBetween(origin, x, y, out);
  EXPECT_NEAR(out[2], 90.0, 1e-9);
  // Opposite directions give a half turn, reported in the first component.
  RotationBetween(origin, x, minusX, out);
  EXPECT_EQ(out[0], 180.0);
  // Identical directions give no rotation: all three components sum to zero.
  RotationBetween(origin, x, x, out);
  EXPECT_EQ(out[0] + out[1] + out[2], 0.0);
  // Equal slopes tell the strict forms from the inclusive ones: linear part 1, square 1.
  EXPECT_DOUBLE_EQ(AutoDerivativeAbove(0, 1, 1), 1.0 - 1000.0);
  EXPECT_DOUBLE_EQ(AutoDerivativeAboveInclusive(0, 1, 1), 1.0 + 1000.0);
  EXPECT_DOUBLE_EQ(AutoDerivativeBelow(0, 1, 1), 1.0 + 1000.0);
  EXPECT_DOUBLE_EQ(AutoDerivativeBelowInclusive(0, 1, 1), 1.0 - 1000.0);
}
