// A node driven by curves answers, through the evaluator's playback copies, exactly what its
// curves answer: every interpolation and extrapolation, and after every kind of edit made
// between two evaluations at one time.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_curve_wq_fcurve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/animation/znx_transform_test_support.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

using namespace CurveKeyFlag;

constexpr int64_t kPlaybackSecond = ZnxTime::kOneSecond;

// One key as ZnxAnimCurve::KeySet takes it.
struct PlaybackKeySpec {
  int64_t tenths;  // of a second
  float value;
  uint32_t interpolation;
  uint32_t tangentMode;
  float data0;
  float data1;
  uint32_t weighted;
  float weight0;
  float weight1;
};

// A segment of every kind: held, held at the next key, linear, automatic cubic, broken user
// tangents, a weighted cubic on both sides, TCB, and a last key.
const PlaybackKeySpec kPlaybackMixed[] = {
    {0, 1.0f, kConstant, 0, 0, 0, 0, 0, 0},
    {10, 3.0f, kConstant, kConstantNext, 0, 0, 0, 0, 0},
    {15, -2.0f, kLinear, 0, 0, 0, 0, 0, 0},
    {30, 4.0f, kCubic, kTangentAuto, 0, 0, 0, 0, 0},
    {42, 0.5f, kCubic, kTangentUser | kTangentBreak, 2.5f, -1.5f, 0, 0, 0},
    {55, 6.0f, kCubic, kTangentUser, 1.0f, 0.25f, kWeightedRight | kWeightedNextLeft, 0.15f,
     0.7f},
    {70, -1.0f, kCubic, kTangentTcb, 0.3f, -0.4f, 0, 0, 0},
    {81, 2.0f, kCubic, kTangentAuto, 0, 0, 0, 0, 0},
    {95, 5.0f, kCubic, kTangentAuto, 0, 0, 0, 0, 0},
};

class PlaybackTest : public transform_test::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "take");
    mScene->SetCurrentAnimationStack(stack);
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(stack, "base");
    mScene->GetRootProperty().ConnectSource(layer);
    mNode = NewNode("node");
    mCurveNode = layer->CreateCurveNode(mNode->LclTranslation);
    ASSERT_NE(mCurveNode, nullptr);
    mCurveNode->SetChannelValue(1, 8.0);
    mCurveNode->SetChannelValue(2, -3.0);
    mCurve = mCurveNode->CreateCurve("T", 0);
    ASSERT_NE(mCurve, nullptr);
  }

  void Fill(const PlaybackKeySpec* keys, int32_t count) {
    mCurve->KeyClear();
    for (int32_t i = 0; i < count; ++i) {
      const PlaybackKeySpec& k = keys[i];
      const ZnxTime time(k.tenths * kPlaybackSecond / 10);
      const int32_t index = mCurve->KeyAdd(time);
      ASSERT_TRUE(mCurve->KeySet(index, time, k.value, k.interpolation, k.tangentMode, k.data0,
                                 k.data1, k.weighted, k.weight0, k.weight1, 0.0f, 0.0f));
    }
  }

  // The node's local translation at the time, recomputed when force is set.
  ZnxVector4 Translation(int64_t ticks, bool force = false) {
    return mNode->EvaluateLocalTranslation(ZnxTime(ticks), 0, false, force);
  }

  // The curve asked directly, outside the evaluator, and the channels' own values.
  void ExpectCurveAt(int64_t ticks, bool force = false) {
    const ZnxVector4 t = Translation(ticks, force);
    EXPECT_EQ(t[0], double(mCurve->Evaluate(ZnxTime(ticks)))) << "at " << ticks;
    EXPECT_EQ(t[1], double(mCurveNode->GetChannelValue(1, 0.0f))) << "at " << ticks;
    EXPECT_EQ(t[2], -3.0) << "at " << ticks;
  }

  ZnxNode* mNode = nullptr;
  ZnxAnimCurveNode* mCurveNode = nullptr;
  ZnxAnimCurve* mCurve = nullptr;
};

// Times before, across and after the keys, on keys and between them, forwards and backwards
// (the search starts where the last one ended), compared bit for bit.
TEST_F(PlaybackTest, EveryInterpolationAndExtrapolationAnswersAsTheCurve) {
  struct Row {
    const char* name;
    int32_t keys;  // of kPlaybackMixed
    int32_t pre, preCount, post, postCount;
  };
  const Row rows[] = {
      {"constant", 9, CurveExtrapolation::kConstant, 0, CurveExtrapolation::kConstant, 0},
      {"repetition", 9, CurveExtrapolation::kRepetition, 2, CurveExtrapolation::kRepetition, 3},
      {"mirror", 9, CurveExtrapolation::kMirrorRepetition, 3,
       CurveExtrapolation::kMirrorRepetition, 2},
      {"keep slope", 9, CurveExtrapolation::kKeepSlope, -1, CurveExtrapolation::kKeepSlope, 1},
      {"relative", 9, CurveExtrapolation::kRelativeRepetition, 2,
       CurveExtrapolation::kRelativeRepetition, 4},
      {"two keys", 2, CurveExtrapolation::kRepetition, 5, CurveExtrapolation::kKeepSlope, -1},
      {"one key", 1, CurveExtrapolation::kRepetition, 5, CurveExtrapolation::kKeepSlope, -1},
      {"no key", 0, CurveExtrapolation::kConstant, 0, CurveExtrapolation::kConstant, 0},
  };
  std::vector<int64_t> times;
  for (int64_t t = -25 * kPlaybackSecond; t <= 30 * kPlaybackSecond; t += kPlaybackSecond / 7) {
    times.push_back(t);
  }
  for (const PlaybackKeySpec& k : kPlaybackMixed) times.push_back(k.tenths * kPlaybackSecond / 10);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fill(kPlaybackMixed, row.keys);
    mCurve->SetPreExtrapolation(row.pre);
    mCurve->SetPreExtrapolationCount(row.preCount);
    mCurve->SetPostExtrapolation(row.post);
    mCurve->SetPostExtrapolationCount(row.postCount);
    // The first time may be the last one of the row before, whose record is still valid.
    ExpectCurveAt(times[0], true);
    for (size_t i = 1; i < times.size(); ++i) ExpectCurveAt(times[i]);
    for (auto t = times.rbegin(); t != times.rend(); ++t) ExpectCurveAt(*t, true);
    // Into the first or last segment, out past that end (the curve answers) and back in.
    for (int64_t t : {61, 200, 62, 1, -200, 2}) ExpectCurveAt(t * kPlaybackSecond / 20, true);
    for (int64_t t : {185, 300, 186, 1, -300, 2}) ExpectCurveAt(t * kPlaybackSecond / 20, true);
  }

  // By hand: halfway along the linear segment from -2 (1.5 s) to 4 (3 s), and the held
  // segments on either side of the key at 1 s.
  Fill(kPlaybackMixed, 9);
  EXPECT_EQ(Translation(225 * kPlaybackSecond / 100)[0], 1.0);
  EXPECT_EQ(Translation(kPlaybackSecond / 2)[0], 1.0);
  EXPECT_EQ(Translation(12 * kPlaybackSecond / 10)[0], -2.0);
}

// A node evaluated at a time, then its curve edited, then evaluated again at the same time:
// the second answer is the edited curve's.
TEST_F(PlaybackTest, EditsBetweenTwoEvaluationsAtOneTimeAreSeen) {
  const int64_t at = 62 * kPlaybackSecond / 10;  // in the weighted segment, keys 5 and 6
  using Curve = ZnxAnimCurve*;
  using Node = ZnxAnimCurveNode*;
  struct Edit {
    const char* name;
    std::function<void(Curve, Node)> apply;
  };
  constexpr int64_t kFive = 50 * kPlaybackSecond / 10, kSix = 60 * kPlaybackSecond / 10;
  const Edit edits[] = {
      {"value", [](Curve curve, Node) { curve->KeySetValue(5, 9.0f); }},
      {"key added", [](Curve curve, Node) {
         curve->KeySetValue(curve->KeyAdd(ZnxTime(kSix)), 20.0f);
       }},
      {"key removed", [](Curve curve, Node) { curve->KeyRemove(5); }},
      {"keys cleared", [](Curve curve, Node) { curve->KeyClear(); }},
      {"time", [](Curve curve, Node) { curve->KeySetTime(5, ZnxTime(kFive)); }},
      {"interpolation", [](Curve curve, Node) { curve->KeySetInterpolation(5, kLinear); }},
      {"tangent", [](Curve curve, Node) { curve->KeySetRightDerivative(5, -4.0f); }},
      {"weight", [](Curve curve, Node) { curve->KeySetRightTangentWeight(5, 0.6f); }},
      {"engine replaced", [](Curve curve, Node) {
         AnimCurveCore* core = CreateCurveCore();
         core->SetDefaultValue(-6.0f);
         static_cast<ZnxAnimCurveWqFCurve*>(curve)->SetCurveCore(core);
       }},
      {"engine taken away", [](Curve curve, Node) {
         static_cast<ZnxAnimCurveWqFCurve*>(curve)->SetCurveCore(nullptr);
       }},
      {"channel value", [](Curve, Node curveNode) { curveNode->SetChannelValue(1, 11.0); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    Restart();
    Fill(kPlaybackMixed, 9);
    const ZnxVector4 before = Translation(at);
    ExpectCurveAt(at, true);
    edit.apply(mCurve, mCurveNode);
    const ZnxVector4 after = Translation(at, true);
    EXPECT_TRUE(after[0] != before[0] || after[1] != before[1]);
    ExpectCurveAt(at, true);
    // And at a time the copies have not answered yet.
    ExpectCurveAt(at + kPlaybackSecond / 3);
  }
}

// A rule every curve follows changes the value of TCB keys without a key of theirs changing.
TEST_F(PlaybackTest, TcbRuleChangeIsSeen) {
  const PlaybackKeySpec keys[] = {
      {0, 0.0f, kCubic, kTangentTcb, 0.2f, 0.5f, 0, 0, 0},
      {10, 4.0f, kCubic, kTangentTcb, -0.3f, 0.6f, 0, 0, 0},
      {20, 1.0f, kCubic, kTangentTcb, 0.1f, -0.7f, 0, 0, 0},
      {30, 3.0f, kCubic, kTangentTcb, 0.0f, 0.0f, 0, 0, 0},
  };
  Fill(keys, 4);
  const int64_t at = 14 * kPlaybackSecond / 10;
  const double before = Translation(at)[0];
  AnimCurveCore::SetTcbLeftFromRight(!AnimCurveCore::GetTcbLeftFromRight());
  const double after = Translation(at, true)[0];
  const double expected = mCurve->Evaluate(ZnxTime(at));
  AnimCurveCore::SetTcbLeftFromRight(!AnimCurveCore::GetTcbLeftFromRight());
  EXPECT_NE(after, before);
  EXPECT_EQ(after, expected);
  EXPECT_EQ(Translation(at, true)[0], before);
}

// Quaternion interpolation evaluates a curve node's channels together: switching it on and
// off between evaluations is followed.
TEST_F(PlaybackTest, QuaternionInterpolationSwitchIsFollowed) {
  Fill(kPlaybackMixed, 9);
  const int64_t at = 35 * kPlaybackSecond / 10;
  ExpectCurveAt(at);
  double viaNode[3] = {};
  for (int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(mCurveNode->SetQuaternionInterpolation(mode));
    ASSERT_TRUE(mCurveNode->Evaluate(viaNode, 3, ZnxTime(at)));
    const ZnxVector4 t = Translation(at, true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t[i], viaNode[i]);
  }
}

}  // namespace
