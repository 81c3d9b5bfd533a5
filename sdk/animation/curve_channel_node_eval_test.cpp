/*
 * Tests how a channel node computes its values at a time. They cover combining base and layer
 * values by layer type, and keeping writes within the node's value count. They also cover time
 * warps, the five quaternion interpolation modes, stored candidate values, inverse layer solving,
 * the static value helpers, keying candidates into layers and classic control points. The helpers
 * build three-channel nodes with given defaults, fill layer defaults, build XYZ rotation matrices
 * and add keys. Each test roots its tree in Owned, and layers are created through the root.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_test_support.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector4.h"

namespace {

using Node = CurveChannelNode;

using Owned = OwnedChannelTree;

// A three-channel node of the layer type with curves whose default values are given.
Node* Triple(int32_t layerType, const double (&values)[3]) {
  // The layer type is set first and CreateMissingCurves then gives each child a curve, so that
  // every default below has a curve to land in.
  Node* node = Node::CreateForDataType(CurveChannelDataType::Vector(), "V");
  node->SetLayerType(layerType);
  node->CreateMissingCurves();
  // Defaults are stored as float, so a value like sqrt(0.5) loses precision; this is why the tests
  // compare within a tolerance.
  for (int i = 0; i < 3; ++i) node->Get(i)->GetCurve()->SetDefaultValue(float(values[i]));
  return node;
}

// Writes the first count child defaults of a node or layer; the node must already have at least
// count children that carry curves.
void SetLayerDefaults(Node* layer, const double* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    layer->Get(i)->GetCurve()->SetDefaultValue(float(values[i]));
  }
}

// Orientations are compared as rotation matrices built from three Euler angles, because different
// angle triples can describe the same rotation; the fourth component is unused and set to zero.
ZnxAffineMatrix Xyz(const double* a) {
  ZnxAffineMatrix m;
  m.SetRotationOnlyXYZ(ZnxVector4(a[0], a[1], a[2], 0.0));
  return m;
}

// Linear keys (seconds, value) on a channel.
void LinearKeys(Node* channel, std::initializer_list<std::pair<double, float>> keys,
                uint32_t interpolation = CurveKeyFlag::kLinear) {
  AnimCurveCore* curve = channel->GetCurve();
  for (const auto& [seconds, value] : keys) {
    // Each key is added at its own time; callers can pass constant or cubic interpolation in place
    // of the linear default.
    const CurveKeyRecord key = MakeKey(seconds, value, interpolation);
    curve->KeyAdd(key.time, key);
  }
}

}  // namespace

// Each case sums or multiplies the base with two layers per channel, for example additive x 1 + 10
// + 0.5 = 11.5 and z 3 + 30 - 3 = 30, or multiply x 2 * -3 * 1 = -6 and y -2 * 1 * -1 = 2.
TEST(CurveChannelNodeEval, LayersCombineByLayerType) {
  struct Case {
    const char* name;
    int32_t layerType;
    double base[3];
    double layer1[3];
    double layer2[3];
    double expected[3];
  };
  const Case cases[] = {
      {"translation adds", Node::kLayerAdditive, {1, 2, 3}, {10, 20, 30}, {0.5, 0, -3},
       {11.5, 22, 30}},
      {"plain adds", Node::kLayerPlain, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {3, 0, 0}},
      {"scaling multiplies with signs", Node::kLayerMultiply, {2, -2, 1}, {-3, 1, 0.5},
       {1, -1, 2}, {-6, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned node(Triple(c.layerType, c.base));
    SetLayerDefaults(node->GetLayerCreate(1, true), c.layer1, 3);
    SetLayerDefaults(node->GetLayerCreate(2, true), c.layer2, 3);
    double out[3] = {};
    // Evaluate returns one past the last value it wrote, so out + 3 shows that exactly three
    // values were produced.
    EXPECT_EQ(node->Evaluate(out, ZnxTime(0)), out + 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6);
  }
}

// Euler layers do not add their angles: the result is the angle triple whose rotation equals base
// times layer 1 times layer 2, in that order.
TEST(CurveChannelNodeEval, RotationLayersComposeMatrices) {
  const double base[3] = {30, 0, 0}, l1[3] = {0, 45, 0}, l2[3] = {10, 20, 30};
  Owned node(Triple(Node::kLayerEuler, base));
  SetLayerDefaults(node->GetLayerCreate(1, true), l1, 3);
  SetLayerDefaults(node->GetLayerCreate(2, true), l2, 3);
  double out[3] = {};
  node->Evaluate(out, ZnxTime(0));
  const ZnxAffineMatrix expected = Xyz(base).Multiply(Xyz(l1)).Multiply(Xyz(l2));
  EXPECT_EQ(Xyz(out).Compare(expected, 1e-5), 0);
}

// Two quarter turns about Z, on the base and on layer 1, multiply to a half turn. A quaternion
// node reports three values, Euler angles rather than four components, so the sentinel in out[3]
// must survive.
TEST(CurveChannelNodeEval, QuaternionLayersMultiplyAndAnswerAngles) {
  const double s = std::sqrt(0.5);
  Owned node(Node::CreateForDataType(CurveChannelDataType::LclQuaternion(), "Q"));
  node->SetLayerType(Node::kLayerQuaternion);
  node->CreateMissingCurves();
  const double quarterZ[4] = {0, 0, s, s};
  SetLayerDefaults(node.get(), quarterZ, 4);
  SetLayerDefaults(node->GetLayerCreate(1, true), quarterZ, 4);
  EXPECT_EQ(node->GetValueCount(), 3);
  double out[4] = {0, 0, 0, 12345};
  EXPECT_EQ(node->Evaluate(out, ZnxTime(0)), out + 3);  // three angles, not four channels
  EXPECT_EQ(out[3], 12345);
  ZnxAffineMatrix expected;
  expected.SetQuaternionOnly(ZnxQuaternion(0, 0, 1, 0));  // half a turn about Z
  EXPECT_EQ(Xyz(out).Compare(expected, 1e-6), 0);
}

// A layer carrying 103 children is still read only as far as the base's three values: x is 1 + 1 =
// 2, z is 1 + 3 = 4, and the -7 sentinel past the end is left alone.
TEST(CurveChannelNodeEval, LayerWiderThanTheValuesNeverOverruns) {
  const double base[3] = {1, 1, 1};
  Owned node(Triple(Node::kLayerAdditive, base));
  Node* layer = node->GetLayerCreate(1, true);
  // A layer read from a file may hold more channels than the base node.
  for (int i = 0; i < 100; ++i) {
    Node* extra = Node::Create("extra", CurveChannelDataType::Number());
    extra->ReplaceCurve(CreateCurveCore());
    extra->GetCurve()->SetDefaultValue(5.0f);
    layer->Add(extra);
  }
  const double one[3] = {1, 2, 3};
  SetLayerDefaults(layer, one, 3);
  double out[4] = {0, 0, 0, -7};
  EXPECT_EQ(node->Evaluate(out, ZnxTime(0)), out + 3);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[2], 4);
  EXPECT_EQ(out[3], -7);
  double bounded[2] = {};
  // This overload takes an explicit capacity of 2 and stops there, even though the node has three
  // values.
  EXPECT_EQ(node->Evaluate(bounded, 2, ZnxTime(0), nullptr, false), bounded + 2);
  double single[4] = {0, 0, 0, -7};
  // A single layer is bounded in the same way, so the wide layer cannot write past three values.
  EXPECT_EQ(node->EvaluateLayer(single, ZnxTime(0), 1), single + 3);
  EXPECT_EQ(single[3], -7);
}

// The warp maps 0..10 s onto 0..20 s, so the value curve is read at 4 s when asked for 2 s; its
// keys run 0 to 10 over 10 s, which gives 4.
TEST(CurveChannelNodeEval, TimeWarpRemapsTimeAndDeepChainsEnd) {
  Owned node(Node::Create("x", CurveChannelDataType::Number()));
  node->ReplaceCurve(CreateCurveCore());
  LinearKeys(node.get(), {{0, 0}, {10, 10}});
  Node* warp = Node::Create("warp", CurveChannelDataType::TimeWarp());
  warp->ReplaceCurve(CreateCurveCore());
  LinearKeys(warp, {{0, 0}, {10, 20}});  // twice as fast
  ASSERT_TRUE(node->SetTimeWarp(warp));
  double out = 0;
  node->Evaluate(&out, Sec(2));
  EXPECT_NEAR(out, 4.0, 1e-4);

  // Warps of warps, deeper than followed: evaluation ends and stays finite.
  Node* last = warp;
  // Each added warp maps time onto itself, so the answer stays 4 whether the chain is followed to
  // its end or cut short.
  for (int i = 0; i < 40; ++i) {
    Node* next = Node::Create("w", CurveChannelDataType::TimeWarp());
    next->ReplaceCurve(CreateCurveCore());
    LinearKeys(next, {{0, 0}, {10, 10}});
    ASSERT_TRUE(last->SetTimeWarp(next));
    last = next;
  }
  node->Evaluate(&out, Sec(2));
  EXPECT_NEAR(out, 4.0, 1e-3);
}

TEST(CurveChannelNodeEval, QuaternionInterpolationModes) {
  // Every node built here has the same keys at 0, 1 and 2 s, giving angles (0,0,0), (90,90,0) and
  // (100,100,0); only the mode and the key interpolation differ.
  auto makeRotation = [](int32_t mode, uint32_t interpolation) {
    const double zero[3] = {0, 0, 0};
    Node* r = Triple(Node::kLayerEuler, zero);
    LinearKeys(r->Get(0), {{0, 0}, {1, 90}, {2, 100}}, interpolation);
    LinearKeys(r->Get(1), {{0, 0}, {1, 90}, {2, 100}}, interpolation);
    LinearKeys(r->Get(2), {{0, 0}, {1, 0}, {2, 0}}, interpolation);
    r->SetQuaternionInterpolation(mode);
    return r;
  };
  const double k0[3] = {0, 0, 0}, k1[3] = {90, 90, 0};
  // These are the orientations of the first two keys, the ends of the segment evaluated at 0.5 s.
  const ZnxQuaternion q0 = Xyz(k0).GetQuaternionOnly();
  const ZnxQuaternion q1 = Xyz(k1).GetQuaternionOnly();

  {  // Slerp between the keys, in orientation space rather than per channel.
    // Mode 2 interpolates spherically between the keys' orientations, so x at 0.5 s ends up more
    // than a degree away from the channel-wise 45.
    Owned r(makeRotation(2, CurveKeyFlag::kLinear));
    double out[3];
    r->Evaluate(out, Sec(0.5));
    ZnxAffineMatrix expected;
    expected.SetQuaternionOnly(q0.Slerp(q1, 0.5));
    EXPECT_EQ(Xyz(out).Compare(expected, 1e-5), 0);
    EXPECT_GT(std::fabs(out[0] - 45.0), 1.0);  // not the channel-wise answer
    // Exactly on a key, the key's own angles come back rather than a round-tripped orientation.
    r->Evaluate(out, Sec(1));  // on a key: the key's own values
    EXPECT_NEAR(out[0], 90.0, 1e-4);
    EXPECT_NEAR(out[1], 90.0, 1e-4);
  }
  {  // Mode 0: each channel on its own.
    // In mode 0 each channel interpolates on its own: halfway from 0 to 90 gives 45 on x and on y.
    Owned r(makeRotation(0, CurveKeyFlag::kLinear));
    double out[3];
    r->Evaluate(out, Sec(0.5));
    EXPECT_NEAR(out[0], 45.0, 1e-4);
    EXPECT_NEAR(out[1], 45.0, 1e-4);
  }
  {  // Classic with linear keys: normalised component-wise blend, symmetric at the middle.
    // At the midpoint, a normalised sum of the two end quaternions gives the expected orientation.
    Owned r(makeRotation(1, CurveKeyFlag::kLinear));
    double out[3];
    r->Evaluate(out, Sec(0.5));
    ZnxQuaternion mid = q0 + q1;
    mid.Normalize();
    ZnxAffineMatrix expected;
    expected.SetQuaternionOnly(mid);
    EXPECT_EQ(Xyz(out).Compare(expected, 1e-5), 0);
  }
  {  // Cubic spline between the first two keys: finite, stays on the path's ends.
    Owned r(makeRotation(3, CurveKeyFlag::kLinear));
    double out[3];
    r->Evaluate(out, Sec(0.5));
    for (double v : out) EXPECT_TRUE(std::isfinite(v));
    r->Evaluate(out, Sec(0.0));
    EXPECT_NEAR(out[0], 0.0, 1e-6);
  }
  {  // Key-dependent: a constant key holds its orientation.
    // With constant keys the orientation holds at the first key's (0,0) until the next key at 1 s.
    Owned r(makeRotation(4, CurveKeyFlag::kConstant));
    double out[3];
    r->Evaluate(out, Sec(0.5));
    EXPECT_NEAR(out[0], 0.0, 1e-6);
    EXPECT_NEAR(out[1], 0.0, 1e-6);
  }
  {  // Classic with cubic automatic keys runs the tangent path and stays finite.
    // At 1.5 s the evaluation runs between the second and third keys, where automatic tangents are
    // computed.
    Owned r(makeRotation(1, CurveKeyFlag::kCubic | CurveKeyFlag::kTangentAuto));
    double out[3];
    r->Evaluate(out, Sec(1.5));
    for (double v : out) EXPECT_TRUE(std::isfinite(v));
  }
}

// EvaluateCandidates stores what it computes and marks the candidate valid. A later call at the
// same time answers from that store, even after the curve changes.
TEST(CurveChannelNodeEval, CandidatesAnswerFromStoredValues) {
  Owned node(Node::Create("x", CurveChannelDataType::Number()));
  node->ReplaceCurve(CreateCurveCore());
  LinearKeys(node.get(), {{0, 0}, {10, 10}});
  double out = 0;
  node->EvaluateCandidates(&out, Sec(2));
  EXPECT_NEAR(out, 2.0, 1e-5);
  EXPECT_TRUE(node->IsCandidateValid());
  // Key 1 now reads 100 at 10 s, so the live curve gives 2/10 * 100 = 20 at 2 s.
  node->GetCurve()->KeySetValue(1, 100.0f);
  node->EvaluateCandidates(&out, Sec(2));
  EXPECT_NEAR(out, 2.0, 1e-5);  // stored, although the curve changed
  node->Evaluate(&out, Sec(2));
  EXPECT_NEAR(out, 20.0, 1e-4);
  // At a new time the stored value is not used; it is recomputed from the changed curve as 30 and
  // stored.
  node->EvaluateCandidates(&out, Sec(3));
  EXPECT_NEAR(out, 30.0, 1e-4);
  // Once stored values are always used, the time no longer matters and the 30 stored at 3 s is
  // returned at 7 s.
  node->SetStoredValuesAlways(true);
  node->EvaluateCandidates(&out, Sec(7));
  EXPECT_NEAR(out, 30.0, 1e-4);  // stored values at any time
  node->ClearCandidate(0, true);
  EXPECT_FALSE(node->IsCandidateValid());
}

TEST(CurveChannelNodeEval, SingleLayersAndInverseBlending) {
  const double base[3] = {1, 2, 3}, l1[3] = {10, 20, 30};
  Owned node(Triple(Node::kLayerAdditive, base));
  SetLayerDefaults(node->GetLayerCreate(1, true), l1, 3);
  double out[3] = {};
  // EvaluateLayer reads layer 1 alone, without the base, so y is 20 and not 22; an id with no
  // layer writes nothing and returns out.
  EXPECT_EQ(node->EvaluateLayer(out, ZnxTime(0), 1), out + 3);
  EXPECT_EQ(out[1], 20);
  EXPECT_EQ(node->EvaluateLayer(out, ZnxTime(0), 7), out);  // no such layer

  const double total[3] = {5, 5, 5};
  // ComputeLayerValue solves for the layer 1 value that makes the whole stack reach total. For
  // addition that is total minus base: 5 - 1 = 4 and 5 - 3 = 2.
  node->ComputeLayerValue(out, total, ZnxTime(0), 1);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[2], 2);

  const double scales[3] = {2, 4, -1}, ls[3] = {1, 1, 1};
  Owned scaling(Triple(Node::kLayerMultiply, scales));
  SetLayerDefaults(scaling->GetLayerCreate(1, true), ls, 3);
  const double wanted[3] = {6, 2, 3};
  // For multiplication it is the quotient: 6 / 2 = 3, 2 / 4 = 0.5 and 3 / -1 = -3. The layer's
  // current ones play no part.
  scaling->ComputeLayerValue(out, wanted, ZnxTime(0), 1);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 0.5);
  EXPECT_EQ(out[2], -3);

  const double rb[3] = {20, 0, 0}, r1[3] = {0, 30, 0}, r2[3] = {0, 0, 40};
  Owned rotation(Triple(Node::kLayerEuler, rb));
  SetLayerDefaults(rotation->GetLayerCreate(1, true), r1, 3);
  SetLayerDefaults(rotation->GetLayerCreate(2, true), r2, 3);
  const double goal[3] = {10, 20, 30};
  // For rotations the solved layer 1 must also allow for layer 2 above it; writing the solution
  // back and evaluating must reproduce goal.
  rotation->ComputeLayerValue(out, goal, ZnxTime(0), 1);
  SetLayerDefaults(rotation->GetLayer(1), out, 3);
  double blended[3];
  rotation->Evaluate(blended, ZnxTime(0));
  EXPECT_EQ(Xyz(blended).Compare(Xyz(goal), 1e-5), 0);

  double identity[4];
  // The identity of a multiply node is one per value, and only its three values are written.
  EXPECT_EQ(scaling->IdentityValues(identity), identity + 3);
  EXPECT_EQ(identity[2], 1.0);
}

TEST(CurveChannelNodeEval, ValueOperations) {
  const double a[4] = {0, 0, 0, 1};
  // Slerp from the identity toward b must come out unit length, whichever way it resolves the sign
  // of b.
  const double b[4] = {0, 0, -1, 0};  // opposite hemisphere handled by the shortest arc
  double out[4];
  Node::SlerpQuaternion(out, a, b, 0.5);
  EXPECT_NEAR(Node::DotValues(out, out, 4), 1.0, 1e-12);
  const double p[4] = {1, 0, 0, 0}, q[4] = {0, 0, 0, 1};
  // With p along x and q the identity, the result's x is -1.
  Node::QuaternionDouble(out, p, q);
  EXPECT_EQ(out[0], -1);
  double sum[2];
  const double x[2] = {1, 2}, y[2] = {3, 4};
  Node::AddValues(sum, x, y, 2);
  EXPECT_EQ(sum[1], 6);
  Node::ScaleValues(sum, x, 3, 2);
  EXPECT_EQ(sum[1], 6);
  // With the first two points at a and the last two at b, the curve is halfway at t 0.5, so z is
  // -0.5.
  Node::BezierLerp(out, a, a, b, b, 0.5, 4);
  EXPECT_NEAR(out[2], -0.5, 1e-12);
}

TEST(CurveChannelNodeEval, CandidatesBecomeLayerDefaultsOrKeys) {
  const double zero[3] = {0, 0, 0};
  {  // Keyless channels take the candidate at once, as the layer's neutral-relative value.
    // When no base channel has keys, SetCandidate creates layer 1 itself and writes wanted minus
    // base into its defaults, which then apply at any time.
    Owned t(Triple(Node::kLayerAdditive, zero));
    const double wanted[3] = {1, 2, 3};
    EXPECT_EQ(t->SetCandidate(Sec(1), wanted, 1), wanted + 3);
    Node* layer = t->GetLayer(1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->Get(2)->GetCurve()->GetDefaultValue(), 3.0f);
    double out[3];
    t->Evaluate(out, Sec(5));
    EXPECT_EQ(out[1], 2.0);
  }
  {  // A keyed channel holds the candidate until it is keyed into the layer.
    Owned t(Triple(Node::kLayerAdditive, zero));
    // The base x channel reads 2 at 2 s, so wanting 5 needs a layer value of 3.
    LinearKeys(t->Get(0), {{0, 0}, {10, 10}});
    t->EnsureLayer(1);
    const double wanted[3] = {5, 0, 0};
    t->SetCandidate(Sec(2), wanted, 1);
    // Because x is keyed, the candidate is held rather than written, and the test expects the
    // candidate state to read 2.
    EXPECT_EQ(t->GetCandidateState(), 2);
    double out[3];
    t->EvaluateCandidates(out, Sec(2));
    EXPECT_EQ(out[0], 5.0);
    double layerValues[3];
    ZnxTime when;
    // GetCandidate answers relative to the layer (5 - 2 = 3), together with the candidate's time;
    // for a layer id without a candidate it returns nullptr.
    ASSERT_EQ(t->GetCandidate(layerValues, &when, 1), layerValues);
    EXPECT_NEAR(layerValues[0], 3.0, 1e-5);  // 5 wanted, 2 from the base
    EXPECT_EQ(when, Sec(2));
    EXPECT_EQ(t->GetCandidate(layerValues, &when, 4), nullptr);

    // Keying with no mask puts a single key of 3 on layer 1's x curve and clears the candidate,
    // after which evaluation again gives 5 at 2 s.
    EXPECT_TRUE(t->KeyCandidate(nullptr, 1, nullptr, false, CurveKeyFlag::kLinear, 0, 0, false,
                                ZnxTime(INT64_MAX), 0.0));
    AnimCurveCore* keyed = t->GetLayer(1)->Get(0)->GetCurve();
    ASSERT_EQ(keyed->GetKeyCount(), 1);
    EXPECT_NEAR(keyed->GetKeyValue(0), 3.0f, 1e-5);
    EXPECT_FALSE(t->IsCandidateValid());
    t->Evaluate(out, Sec(2));
    EXPECT_NEAR(out[0], 5.0, 1e-5);
  }
  {  // A quaternion node takes three angles and keys its layer back to neutral on request.
    Owned q(Node::CreateForDataType(CurveChannelDataType::LclQuaternion(), "Q"));
    q->SetLayerType(Node::kLayerQuaternion);
    q->CreateMissingCurves();
    // A zero W default would not be a valid rotation, so W is set to 1 to start from the identity.
    q->Get(3)->GetCurve()->SetDefaultValue(1.0f);  // the identity
    const double angles[3] = {0, 0, 90};
    EXPECT_EQ(q->SetCandidate(Sec(1), angles, 1), angles + 3);
    double out[3];
    q->Evaluate(out, Sec(1));
    EXPECT_EQ(Xyz(out).Compare(Xyz(angles), 1e-5), 0);
    const uint8_t mask[4] = {1, 1, 1, 1};
    // With every channel masked in and the true flag, W on layer 1 is keyed at 1, the neutral
    // quaternion value.
    EXPECT_TRUE(q->KeyCandidate(nullptr, 1, mask, true, CurveKeyFlag::kLinear, 0, 0, false,
                                Sec(1), 0.0));
    EXPECT_EQ(q->GetLayer(1)->Get(3)->GetCurve()->GetKeyValue(0), 1.0f);
  }
}

// GetClassicControlPoints writes four quaternions for the segment around a time. It leaves its
// outputs alone in mode 0 and exactly on a key, which the 7 sentinel detects.
TEST(CurveChannelNodeEval, ClassicControlPoints) {
  const double zero[3] = {0, 0, 0};
  Owned r(Triple(Node::kLayerEuler, zero));
  LinearKeys(r->Get(0), {{0, 10}, {1, 90}});
  LinearKeys(r->Get(1), {{0, 0}, {1, 0}});
  LinearKeys(r->Get(2), {{0, 0}, {1, 0}});
  double q0[4] = {7, 7, 7, 7}, q1[4], q2[4], q3[4];
  r->GetClassicControlPoints(Sec(0.5), q0, q1, q2, q3);  // mode 0: untouched
  EXPECT_EQ(q0[0], 7);
  r->SetQuaternionInterpolation(2);
  r->GetClassicControlPoints(Sec(1), q0, q1, q2, q3);  // on a key: untouched
  EXPECT_EQ(q0[0], 7);
  r->GetClassicControlPoints(Sec(0.5), q0, q1, q2, q3);
  // A 10 degree turn about X has the half angle 5 degrees, so its quaternion holds sin 5° in x and
  // cos 5° in w; 90 degrees gives sin and cos of 45°.
  const double s10 = std::sin(5.0 * M_PI / 180.0), c10 = std::cos(5.0 * M_PI / 180.0);
  const double s90 = std::sin(M_PI / 4.0), c90 = std::cos(M_PI / 4.0);
  // Magnitudes are compared because q and -q describe the same orientation.
  EXPECT_NEAR(std::fabs(q0[0]), s10, 1e-9);  // the first key's orientation
  EXPECT_NEAR(std::fabs(q0[3]), c10, 1e-9);
  EXPECT_NEAR(std::fabs(q3[0]), s90, 1e-9);  // the second key's
  EXPECT_NEAR(std::fabs(q3[3]), c90, 1e-9);
  for (int i = 0; i < 4; ++i) {
    // For linear keys the inner points lie a third and two thirds of the way from q0 to q3, as on
    // a straight Bezier segment.
    EXPECT_NEAR(q1[i], q0[i] + (q3[i] - q0[i]) / 3.0, 1e-9);  // linear keys: thirds
    EXPECT_NEAR(q2[i], q0[i] + 2.0 * (q3[i] - q0[i]) / 3.0, 1e-9);
  }
}
