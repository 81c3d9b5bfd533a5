/*
 * Checks each curve-core operation on small hand-built cores, reading results back as key times,
 * flag bits under masks, values and derivatives. Key builds a raw record with explicit flags and
 * data so each test controls every bit, and Times lists key times in seconds for whole-vector
 * comparisons. The last test runs the interface-level animation utilities on curves owned by a
 * manager, which it destroys at the end.
 */
#include "sdk/utils/znx_curve_core_utils.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_animation_utils.h"

namespace {

// Converts seconds to ticks by truncation, dropping any fractional tick.
ZnxTime Sec(double s) { return ZnxTime(static_cast<int64_t>(s * ZnxTime::kOneSecond)); }

void Key(AnimCurveCore& core, double seconds, float value, uint32_t flags, float d0 = 0, float d1 = 0,
         uint32_t d2 = 0) {
  CurveKeyRecord record;
  record.time = Sec(seconds);
  record.value = value;
  record.flags = flags;
  record.data0 = d0;
  record.data1 = d1;
  record.data2 = d2;
  // An ASSERT inside a void helper returns only from the helper, so the calling test keeps running
  // after a failed insertion.
  ASSERT_GE(core.KeyAdd(record.time, record), 0);
}

std::vector<double> Times(const AnimCurveCore& core) {
  std::vector<double> times;
  for (int32_t i = 0; i < core.GetKeyCount(); ++i) times.push_back(core.GetKeyTime(i).GetSecondDouble());
  return times;
}

// Interpolation flag values as the tests use them, all inside the 0x0E mask.
constexpr uint32_t kConstant = 0x2, kLinear = 0x4, kCubic = 0x8;

TEST(CurveCoreUtils, EqualityComparesOnlyTheDataATangentUses) {
  AnimCurveCore a, b;
  Key(a, 0, 1, kLinear, 0.1f, 0.2f);
  Key(b, 0, 1, kLinear, 0.5f, 0.7f);
  EXPECT_TRUE(ZnxCurveCoreUtils::AreEqual(a, b)) << "TCB-like data on a linear key is not compared";
  // Tangent mode 0x200 is compared as TCB, so the differing data1 now makes the curves unequal.
  Key(a, 1, 2, kCubic | 0x200, 0.1f, 0.2f);
  Key(b, 1, 2, kCubic | 0x200, 0.1f, 0.3f);
  EXPECT_FALSE(ZnxCurveCoreUtils::AreEqual(a, b)) << "TCB continuity differs";
  // Writing the private record makes the data match again.
  b.GetPrivateAttributes(1)->data1 = 0.2f;
  EXPECT_TRUE(ZnxCurveCoreUtils::AreEqual(a, b));
  b.SetDefaultValue(3.0f);
  EXPECT_FALSE(ZnxCurveCoreUtils::AreEqual(a, b)) << "default values differ";
  AnimCurveCore c, d;
  // Two empty cores with equal defaults compare equal.
  EXPECT_TRUE(ZnxCurveCoreUtils::AreEqual(c, d));
}

TEST(CurveCoreUtils, UnionsReportMixedKindsUntilACurveWithoutKeys) {
  AnimCurveCore mixed, linear, empty;
  Key(mixed, 0, 0, kConstant);
  Key(mixed, 1, 0, kLinear);
  Key(linear, 0, 0, kLinear);
  Key(linear, 1, 0, kLinear);
  // Starts at 99 to show that the call overwrites it.
  uint32_t bits = 99;
  ASSERT_TRUE(ZnxCurveCoreUtils::GetInterpolationUnion(bits, mixed, nullptr));
  // 6 is the OR of constant 2 and linear 4, and the differing keys set the shared flag.
  EXPECT_EQ(bits, 6u);
  EXPECT_EQ(ZnxCurveCoreUtils::KeysWereMixed(), 1);
  ASSERT_TRUE(ZnxCurveCoreUtils::GetInterpolationUnion(bits, linear, nullptr));
  EXPECT_EQ(bits, 4u);
  EXPECT_EQ(ZnxCurveCoreUtils::KeysWereMixed(), 1) << "not reset by a curve with keys";
  ZnxStatus status;
  EXPECT_FALSE(ZnxCurveCoreUtils::GetTangentModeUnion(bits, empty, &status));
  // The failing call still clears bits.
  EXPECT_EQ(bits, 0u);
  EXPECT_EQ(status.GetCode(), 1);
  EXPECT_STREQ(status.GetErrorString(), "No keys");
  // Only the curve without keys clears the shared flag.
  EXPECT_EQ(ZnxCurveCoreUtils::KeysWereMixed(), 0);
}

TEST(CurveCoreUtils, KeysAreCountedByKind) {
  AnimCurveCore core;
  // One key of each counted kind, an extra linear key, and 0x800 alone, which fits no case.
  const uint32_t kinds[] = {kConstant, kLinear, kLinear, kCubic | 0x100, kCubic | 0x900, kCubic | 0x400,
                            kCubic | 0xC00, kCubic | 0x200, kCubic | 0x800};
  for (int32_t i = 0; i < 9; ++i) Key(core, i, 0, kinds[i]);
  ZnxCurveKeyCounts counts;
  // A pre-set value that the call must discard.
  counts.mLinear = 50;
  EXPECT_TRUE(ZnxCurveCoreUtils::CountKeysByKind(core, counts));
  EXPECT_EQ(counts.mConstant, 1);
  EXPECT_EQ(counts.mLinear, 2);
  EXPECT_EQ(counts.mCubicAuto, 1);
  EXPECT_EQ(counts.mCubicAutoBreak, 1);
  EXPECT_EQ(counts.mCubicUser, 1);
  EXPECT_EQ(counts.mCubicUserBreak, 1);
  EXPECT_EQ(counts.mCubicTcb, 1) << "a break bit alone is no kind counted";
}

struct ResampleCase {
  double mStop;
  bool mStopKey;
  std::vector<double> mTimes;
};

TEST(CurveCoreUtils, ResamplingAtAPeriodWithAndWithoutTheStopKey) {
  AnimCurveCore source;
  Key(source, 0, 0, kLinear);
  Key(source, 10, 10, kLinear);
  // The source runs linearly from 0 to 10 over 10 s, so each sample's value equals its time. A 10
  // s span at a 3 s period leaves 1 s over, so the flag adds a key at 10; a 9 s span is whole
  // periods, so it gets no stop key either way.
  const ResampleCase cases[] = {
      {10, false, {0, 3, 6, 9}},
      {10, true, {0, 3, 6, 9, 10}},
      {9, false, {0, 3, 6, 9}},
      {9, true, {0, 3, 6, 9}},
  };
  for (const ResampleCase& row : cases) {
    AnimCurveCore destination;
    ZnxCurveCoreUtils::Resample(source, destination, Sec(0), Sec(row.mStop), Sec(3), kCubic, 0x100, row.mStopKey);
    EXPECT_EQ(Times(destination), row.mTimes) << row.mStop << row.mStopKey;
    for (int32_t i = 0; i < destination.GetKeyCount(); ++i) {
      EXPECT_NEAR(destination.GetKeyValue(i), destination.GetKeyTime(i).GetSecondDouble(), 1e-5);
      // 0xF0E masks the interpolation and tangent mode and ignores other bits.
      EXPECT_EQ(destination.GetKeyFlags(i) & 0xF0E, kCubic | 0x100);
    }
  }
  // Empty ranges, bad periods and more samples than a curve holds leave the destination.
  AnimCurveCore kept;
  Key(kept, 1, 5, kLinear);
  // A range whose start equals its stop is empty.
  ZnxCurveCoreUtils::Resample(source, kept, Sec(5), Sec(5), Sec(1), kLinear, 0, true);
  // A zero period.
  ZnxCurveCoreUtils::Resample(source, kept, Sec(0), Sec(5), ZnxTime(0), kLinear, 0, true);
  // An infinite span at a 1-tick period exceeds the key limit.
  ZnxCurveCoreUtils::Resample(source, kept, ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite), ZnxTime(1),
                              kLinear, 0, true);
  EXPECT_EQ(Times(kept), std::vector<double>{1});
}

TEST(CurveCoreUtils, ResamplingKeepsTheGoverningKeysModes) {
  AnimCurveCore source;
  // Keys: TCB at 0 s, constant at 2 s, user with extended bit 0x2000 at 4 s, linear at 6 s.
  Key(source, 0, 0, kCubic | 0x200);
  Key(source, 2, 1, kConstant);
  Key(source, 4, 3, kCubic | 0x400 | 0x2000, 0.5f, 0.5f);
  Key(source, 6, 4, kLinear);
  AnimCurveCore destination;
  // Samples from -1 s to 6 s every second give 8 keys, with index i at i - 1 seconds.
  ZnxCurveCoreUtils::ResampleKeepingModes(source, destination, Sec(-1), Sec(6), Sec(1), false);
  ASSERT_EQ(destination.GetKeyCount(), 8);
  EXPECT_EQ(destination.GetKeyFlags(0) & 0xF0E, kCubic | 0x100) << "before the keys: automatic";
  EXPECT_EQ(destination.GetKeyFlags(1) & 0xF0E, kCubic | 0x100) << "a TCB key becomes automatic";
  // Index 3, at 2 s, lies under the constant key.
  EXPECT_EQ(destination.GetKeyFlags(3) & 0xF0E, kConstant);
  // Index 5, at 4 s, keeps the user mode and the extended bit.
  EXPECT_EQ(destination.GetKeyFlags(5) & 0x7F0E, kCubic | 0x400 | 0x2000);
  // Index 6, at 5 s, is governed by the user key at 4 s, so its slopes are the source's at 5 s.
  EXPECT_NEAR(destination.KeyGetRightDerivative(6), source.EvaluateRightDerivative(Sec(5)), 1e-4);
  EXPECT_NEAR(destination.KeyGetLeftDerivative(6), source.EvaluateLeftDerivative(Sec(5)), 1e-4);
  // At 6 s, KeyFind lands exactly on the last key, which governs the sample.
  EXPECT_EQ(destination.GetKeyFlags(7) & 0xE, kLinear);
}

TEST(CurveCoreUtils, ResamplingInPlaceSnapsAndKeepsKeysOutsideTheRange) {
  AnimCurveCore core;
  // Two linear keys at 0 and 100 ticks, each with a value equal to its tick.
  for (int32_t t : {0, 100}) {
    CurveKeyRecord record;
    record.time = ZnxTime(t);
    record.value = float(t);
    record.flags = kLinear;
    core.KeyAdd(record.time, record);
  }
  AnimCurveCore snapped;
  snapped.CopyFrom(core, true);
  // Start 15 snaps to 20, samples run from 20 to 50, and the keys outside [15, 50] stay.
  ZnxCurveCoreUtils::ResampleInPlace(snapped, ZnxTime(10), ZnxTime(15), ZnxTime(50), true);
  std::vector<int64_t> ticks;
  for (int32_t i = 0; i < snapped.GetKeyCount(); ++i) ticks.push_back(snapped.GetKeyTime(i).Get());
  EXPECT_EQ(ticks, (std::vector<int64_t>{0, 20, 30, 40, 50, 100}));
  AnimCurveCore low;
  low.CopyFrom(core, true);
  // Start 5 gives the multiple 0, which is not above 0, so there is no snap. The samples are 5, 15
  // and 25, with nothing at 30 because no stop key is added.
  ZnxCurveCoreUtils::ResampleInPlace(low, ZnxTime(10), ZnxTime(5), ZnxTime(30), true);
  ticks.clear();
  for (int32_t i = 0; i < low.GetKeyCount(); ++i) ticks.push_back(low.GetKeyTime(i).Get());
  EXPECT_EQ(ticks, (std::vector<int64_t>{0, 5, 15, 25, 100}));
  // The value read off the linear source at 15 ticks.
  EXPECT_NEAR(low.GetKeyValue(2), 15.0f, 1e-4);
}

TEST(CurveCoreUtils, MergingSplicesTheInsertedKeysAndKeepsUserSlopesAtTheSeams) {
  AnimCurveCore base, inserted, output;
  // The base keys are user-tangent cubic keys (0x400) with both data fields 1.
  for (double t : {0.0, 1.0, 2.0, 3.0, 5.0}) Key(base, t, float(t), kCubic | 0x400, 1.0f, 1.0f);
  for (double t : {2.0, 3.0, 4.0}) Key(inserted, t, 10.0f, kLinear);
  // n = 2 and g = 3, so the output is base 0, 1, inserted 2, 3, 4, then base 5.
  ZnxCurveCoreUtils::Merge(base, inserted, output);
  EXPECT_EQ(Times(output), (std::vector<double>{0, 1, 2, 3, 4, 5}));
  // Inside the span, the inserted values replace the base's.
  EXPECT_EQ(output.GetKeyValue(2), 10.0f);
  EXPECT_EQ(output.GetKeyValue(5), 5.0f);
  // The first seam: key 1 keeps the base's slope entering second 2.
  EXPECT_NEAR(output.GetKeyAttributes(1)->data1, base.EvaluateRightDerivative(Sec(2)), 1e-6);
  // The second seam: the last inserted key becomes a broken user key with the base's slopes.
  EXPECT_EQ(output.GetKeyFlags(4) & 0xF0E, kCubic | 0xC00);
  EXPECT_NEAR(output.GetKeyAttributes(4)->data0, base.EvaluateLeftDerivative(Sec(4)), 1e-6);
  // data1 comes from base key 3's own record.
  EXPECT_EQ(output.GetKeyAttributes(4)->data1, 1.0f);
  // Covering the whole base: a copy of the inserted curve; an empty side: a copy of the other.
  AnimCurveCore wide, covered;
  Key(wide, -1, 7, kLinear);
  Key(wide, 9, 7, kLinear);
  // The wide curve spans every base key, so the output is a copy of it.
  ZnxCurveCoreUtils::Merge(base, wide, covered);
  EXPECT_EQ(Times(covered), (std::vector<double>{-1, 9}));
  AnimCurveCore empty;
  ZnxCurveCoreUtils::Merge(base, empty, covered);
  EXPECT_EQ(Times(covered), Times(base));
  // Merging into the base itself.
  ZnxCurveCoreUtils::Merge(base, inserted, base);
  EXPECT_EQ(Times(base), (std::vector<double>{0, 1, 2, 3, 4, 5}));
}

TEST(CurveCoreUtils, ConvertingKeysSamplesOtherInterpolationsAndSetsUserTangentsDirectly) {
  AnimCurveCore source, destination;
  Key(source, 0, 0, kLinear);
  // Cubic automatic keys carrying bit 0x2000.
  Key(source, 2, 2, kCubic | 0x100 | 0x2000);
  Key(source, 3, 3, kCubic | 0x100 | 0x2000);
  // Converts to cubic user tangents (0x400) with a half-second step.
  ZnxCurveCoreUtils::ConvertKeys(source, destination, kCubic, 0x400, Sec(0.5));
  // The linear segment [0, 2) is sampled every half second; the automatic keys become user
  // keys at their own times.
  EXPECT_EQ(Times(destination), (std::vector<double>{0, 0.5, 1, 1.5, 2, 3}));
  // The linear source's value at 0.5 s.
  EXPECT_NEAR(destination.GetKeyValue(1), 0.5f, 1e-5);
  EXPECT_EQ(destination.GetKeyFlags(4) & 0xF0E, kCubic | 0x400);
  // data0 is the source key's right derivative.
  EXPECT_NEAR(destination.GetKeyAttributes(4)->data0, source.KeyGetRightDerivative(1), 1e-6);
  EXPECT_EQ(destination.GetKeyAttributes(5)->data1, 0.0f) << "the last key has no next slope";
  // A step of 0 samples a segment once instead of forever.
  ZnxCurveCoreUtils::ConvertKeys(source, destination, kLinear, 0, ZnxTime(0));
  EXPECT_EQ(Times(destination), (std::vector<double>{0, 2, 3}));
}

TEST(CurveCoreUtils, KeyModesAreResetOverATree) {
  CurveChannelNode* node = CurveChannelNode::CreateForDataType(CurveChannelDataType::LclTranslation(), "T");
  ASSERT_NE(node, nullptr);
  // Gives the node child curves, which the asserts below rely on.
  node->CreateMissingCurves();
  ASSERT_GT(node->GetCount(), 0);
  AnimCurveCore* child = node->Get(0)->GetCurve();
  ASSERT_NE(child, nullptr);
  Key(*child, 0, 0, kLinear);
  Key(*child, 1, 0, kCubic | 0x400);
  // Sets cubic automatic mode on every key, including the linear one.
  EXPECT_EQ(ZnxCurveCoreUtils::SetKeyModesRecursive(kCubic, 0x100, node), node);
  // Bit 0x2000 is added because the keys are cubic with an automatic mode.
  EXPECT_EQ(child->GetKeyFlags(0) & 0x7F0E, kCubic | 0x100 | 0x2000);
  EXPECT_EQ(child->GetKeyFlags(1) & 0x7F0E, kCubic | 0x100 | 0x2000);
  CurveChannelNode::Destroy(node);
}

TEST(CurveCoreUtils, DistancesOutsideTheKeys) {
  AnimCurveCore core, empty;
  Key(core, 1, 0, kLinear);
  Key(core, 2, 0, kLinear);
  // A time after the last key gives a negative distance.
  EXPECT_EQ(ZnxCurveCoreUtils::TimeAfterLastKey(core, Sec(3)).Get(), -Sec(1).Get());
  EXPECT_EQ(ZnxCurveCoreUtils::TimeAfterLastKey(core, Sec(1.5)).Get(), 0);
  EXPECT_EQ(ZnxCurveCoreUtils::TimeBeforeFirstKey(core, Sec(0.5)).Get(), Sec(0.5).Get());
  // A time exactly on the first key gives 0.
  EXPECT_EQ(ZnxCurveCoreUtils::TimeBeforeFirstKey(core, Sec(1)).Get(), 0);
  // A curve without keys gives 0.
  EXPECT_EQ(ZnxCurveCoreUtils::TimeBeforeFirstKey(empty, Sec(1)).Get(), 0);
}

TEST(AnimationCurveUtils, InterfaceLevelOperations) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxAnimCurve* a = ZnxAnimCurve::Create(manager, "a");
  ZnxAnimCurve* b = ZnxAnimCurve::Create(manager, "b");
  for (ZnxAnimCurve* curve : {a, b}) {
    Key(*curve->GetCurveCore(), 0, 0, kLinear);
    Key(*curve->GetCurveCore(), 10, 10, kLinear);
  }
  EXPECT_TRUE(ZnxAnimationUtils::CurvesAreEqual(a, b));
  // Comparing with a null curve gives false.
  EXPECT_FALSE(ZnxAnimationUtils::CurvesAreEqual(a, nullptr));
  // The same 0-to-10 span at a 3 s period with a stop key as the core test: keys at 0, 3, 6, 9 and
  // 10.
  ZnxAnimationUtils::ResampleCurve(a, b, Sec(0), Sec(10), Sec(3), kLinear, 0, true);
  EXPECT_EQ(b->KeyGetCount(), 5);
  EXPECT_FALSE(ZnxAnimationUtils::CurvesAreEqual(a, b));
  // In place: every key outside the sampled range goes, the samples get default modes.
  ZnxAnimationUtils::ResampleCurveInPlace(a, Sec(2), Sec(1), Sec(5), false);
  // A 2 s period over 1 to 5 s gives samples at 1, 3 and 5 s.
  ASSERT_EQ(a->KeyGetCount(), 3);
  EXPECT_EQ(a->KeyGetTime(0).Get(), Sec(1).Get());
  EXPECT_NEAR(a->KeyGetValue(2), 5.0f, 1e-4);
  EXPECT_EQ(a->KeyGetInterpolation(0), kCubic);

  // A scene without a stack reports false, one with an empty layer reports true, and a null scene
  // reports false.
  EXPECT_FALSE(ZnxAnimationUtils::HasEmptyAnimLayer(scene));
  ZnxAnimStack* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(scene), "take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(scene), "layer");
  stack->AddMember(layer);
  EXPECT_TRUE(ZnxAnimationUtils::HasEmptyAnimLayer(scene));
  EXPECT_FALSE(ZnxAnimationUtils::HasEmptyAnimLayer(nullptr));
  // Destroying the manager also releases the objects created through it.
  manager->Destroy();
}

}  // namespace
