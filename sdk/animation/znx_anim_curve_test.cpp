/*
 * Tests ZnxAnimCurve, which the manager builds as ZnxAnimCurveWqFCurve, on a fixture holding a
 * manager and one manager-owned curve, with AddLinearKeys adding linear keys at whole seconds. The
 * tests cover class registration and creation, extrapolation settings reaching the curve engine,
 * copying with and without keys, default keys and key ordering, key wrapper round trips,
 * interpolation changes on shared attribute records, values read through a driven channel, neutral
 * answers when the engine is gone, and out-of-range key indices. The last test swaps in counting
 * key hooks and restores the default ones at its end so later tests see the usual hooks.
 */
#include "sdk/animation/znx_anim_curve.h"

#include <gtest/gtest.h>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve_wq_fcurve.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_anim_curve_key_impl.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr int64_t kCurveSecond = ZnxTime::kOneSecond;

class AnimCurveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    ASSERT_NE(mManager, nullptr);
    mCurve = ZnxAnimCurve::Create(mManager, "Curve");
    ASSERT_NE(mCurve, nullptr);
  }
  void TearDown() override { mManager->Destroy(); }

  // Linear keys (seconds, value).
  void AddLinearKeys(ZnxAnimCurve* curve, std::initializer_list<std::pair<int64_t, float>> keys) {
    for (const auto& [seconds, value] : keys) {
      const int32_t index = curve->KeyAdd(ZnxTime(seconds * kCurveSecond));
      curve->KeySetValue(index, value);
      curve->KeySetInterpolation(index, CurveKeyFlag::kLinear);
    }
  }

  ZnxManager* mManager = nullptr;
  ZnxAnimCurve* mCurve = nullptr;
};

TEST_F(AnimCurveTest, CurveClassesAndCreation) {
  // ZnxAnimCurve::Create builds the registered class ZnxAnimCurveWqFCurve, while the creation
  // class stays ZnxAnimCurve.
  EXPECT_EQ(mCurve->GetClassId(), ZnxAnimCurveWqFCurve::ClassId);
  EXPECT_TRUE(mCurve->GetClassId().Is(ZnxAnimCurveBase::ClassId));
  EXPECT_EQ(mCurve->GetCreationClass(), ZnxAnimCurve::ClassId);
  EXPECT_STREQ(mCurve->GetClassId().GetFileType(false), "AnimationCurve");
  EXPECT_STREQ(mCurve->GetClassId().GetNamePrefix(), "AnimCurve::");
  EXPECT_EQ(mManager->FindClassByFileType("AnimationCurve", nullptr), ZnxAnimCurve::ClassId);
  EXPECT_TRUE(mManager->FindClass("ZnxAnimCurveWqFCurve").IsValid());
  // The base class cannot be created, a direct create works, and a null container gives no curve.
  EXPECT_EQ(ZnxAnimCurveBase::Create(mManager, "Abstract"), nullptr);
  EXPECT_NE(ZnxAnimCurveWqFCurve::Create(mManager, "Direct"), nullptr);
  EXPECT_EQ(ZnxAnimCurveWqFCurve::Create(static_cast<ZnxObject*>(nullptr), "None"), nullptr);

  ZnxScene* scene = ZnxScene::Create(mManager, "Scene");
  // Creating under a scene connects the curve as a source of the scene's root property.
  ZnxAnimCurve* member = ZnxAnimCurve::Create(scene, "Member");
  ASSERT_NE(member, nullptr);
  EXPECT_TRUE(scene->GetRootProperty().IsConnectedSource(member));
}

TEST_F(AnimCurveTest, NewCurveHoldsConstantExtrapolationInObjectAndEngine) {
  // A new curve reports mode 1 before and after its keys with count 0, and the engine holds the
  // same post mode.
  EXPECT_EQ(mCurve->GetPreExtrapolation(), 1);
  EXPECT_EQ(mCurve->GetPostExtrapolation(), 1);
  EXPECT_EQ(mCurve->GetPreExtrapolationCount(), 0);
  EXPECT_EQ(mCurve->GetPostExtrapolationCount(), 0);
  AnimCurveCore* core = mCurve->GetCurveCore();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->GetPostExtrapolation(), 1);
  EXPECT_EQ(mCurve->KeyGetCount(), 0);
}

// Keys at 0 s (value 0) and 1 s (value 1); 2.5 s lies 1.5 s past the last key.
TEST_F(AnimCurveTest, PostExtrapolationCountReachesTheEngine) {
  AddLinearKeys(mCurve, {{0, 0.0f}, {1, 1.0f}});
  struct Case {
    int32_t mode;
    int32_t count;
    float expected;  // at 2.5 s
  };
  // With count -1, modes 2 and 3 give 0.5 and mode 5 gives 2.5, the slope of 1 carried past the
  // last key; with count 0 every mode holds the last value 1.
  const Case cases[] = {
      {2, -1, 0.5f}, {3, -1, 0.5f}, {5, -1, 2.5f},
      {2, 0, 1.0f},  {3, 0, 1.0f},  {5, 0, 1.0f},
  };
  for (const Case& c : cases) {
    mCurve->SetPostExtrapolation(c.mode);
    mCurve->SetPostExtrapolationCount(c.count);
    // GetCurveCore pushes the object's extrapolation to the engine, so the engine reads the values
    // just set.
    AnimCurveCore* core = mCurve->GetCurveCore();
    EXPECT_EQ(core->GetPostExtrapolation(), c.mode);
    EXPECT_EQ(core->GetPostExtrapolationCount(), c.count);
    EXPECT_FLOAT_EQ(mCurve->Evaluate(ZnxTime(5 * kCurveSecond / 2)), c.expected)
        << c.mode << " " << c.count;
  }
}

TEST_F(AnimCurveTest, CopyTakesExtrapolationAndKeys) {
  AddLinearKeys(mCurve, {{0, 1.0f}, {2, 3.0f}});
  mCurve->SetPreExtrapolation(4);
  mCurve->SetPostExtrapolationCount(-1);
  ZnxAnimCurve* copy = ZnxAnimCurve::Create(mManager, "Copy");
  // Copy brings pre mode 4, post count -1 and both keys, so 1 s halfway between values 1 and 3
  // gives 2.
  copy->Copy(*mCurve);
  EXPECT_EQ(copy->GetPreExtrapolation(), 4);
  EXPECT_EQ(copy->GetPostExtrapolationCount(), -1);
  EXPECT_EQ(copy->KeyGetCount(), 2);
  EXPECT_FLOAT_EQ(copy->Evaluate(ZnxTime(kCurveSecond)), 2.0f);

  // Without keys the settings still come over.
  ZnxAnimCurve* bare = ZnxAnimCurve::Create(mManager, "Bare");
  bare->CopyFrom(*mCurve, false);
  EXPECT_EQ(bare->GetPreExtrapolation(), 4);
  EXPECT_EQ(bare->KeyGetCount(), 0);
  // The engine shows mode 4 because GetCurveCore syncs the object's setting into it.
  EXPECT_EQ(bare->GetCurveCore()->GetPreExtrapolation(), 4);

  // Another class changes nothing.
  ZnxObject* plain = ZnxObject::Create(mManager, "Plain");
  // Copy ignores a source of another class.
  bare->Copy(*plain);
  EXPECT_EQ(bare->GetPreExtrapolation(), 4);
}

TEST_F(AnimCurveTest, DefaultKeysAndReplacement) {
  int32_t last = 0;
  // The first key at 1 s gets index 0, which is also written through last.
  EXPECT_EQ(mCurve->KeyAdd(ZnxTime(kCurveSecond), &last), 0);
  mCurve->KeySetValue(0, 7.0f);
  ASSERT_EQ(mCurve->KeyGetCount(), 1);
  // An equal time replaces the key with the default one.
  EXPECT_EQ(mCurve->KeyAdd(ZnxTime(kCurveSecond), &last), 0);
  ASSERT_EQ(mCurve->KeyGetCount(), 1);
  // The replacement carries default attributes: value 0, cubic, automatic tangents and a right
  // weight of 3333/9999, which is one third.
  EXPECT_EQ(mCurve->KeyGetValue(0), 0.0f);
  EXPECT_EQ(mCurve->KeyGetInterpolation(0), CurveKeyFlag::kCubic);
  EXPECT_EQ(mCurve->KeyGetTangentMode(0), CurveKeyFlag::kModeAuto);
  EXPECT_EQ(mCurve->KeyGetTangentMode(0, true), 0x2100u);
  EXPECT_FLOAT_EQ(mCurve->KeyGetRightTangentWeight(0), 3333.0f / 9999.0f);

  // The span is preset so that the call failing on a single key can be seen to leave it untouched.
  ZnxTimeSpan span(ZnxTime(11), ZnxTime(12));
  EXPECT_FALSE(mCurve->GetTimeInterval(span));
  EXPECT_EQ(span.GetStart(), ZnxTime(11));
  mCurve->KeyAdd(ZnxTime(3 * kCurveSecond));
  EXPECT_TRUE(mCurve->GetTimeInterval(span));
  EXPECT_EQ(span.GetStart(), ZnxTime(kCurveSecond));
  EXPECT_EQ(span.GetStop(), ZnxTime(3 * kCurveSecond));

  // Times that would break the key order are refused.
  EXPECT_FALSE(mCurve->KeySetTime(0, ZnxTime(3 * kCurveSecond)));
  EXPECT_FALSE(mCurve->KeySetTime(0, ZnxTime(4 * kCurveSecond)));
  EXPECT_TRUE(mCurve->KeySetTime(0, ZnxTime(2 * kCurveSecond)));
  EXPECT_EQ(mCurve->KeyGetTime(0), ZnxTime(2 * kCurveSecond));
}

TEST_F(AnimCurveTest, KeyWrappersRoundTrip) {
  AddLinearKeys(mCurve, {{0, 1.0f}, {1, 2.0f}});
  // KeyGet copies key 1 into a wrapper whose default implementation holds the value and
  // interpolation bits.
  ZnxAnimCurveKey key = mCurve->KeyGet(1);
  EXPECT_EQ(key.GetTime(), ZnxTime(kCurveSecond));
  ASSERT_NE(key.GetImpl(), nullptr);
  EXPECT_EQ(key.GetImpl()->GetValue(), 2.0f);
  EXPECT_EQ(key.GetImpl()->GetInterpolationBits(), CurveKeyFlag::kLinear);

  key.GetImpl()->SetValue(5.0f);
  key.SetTime(ZnxTime(2 * kCurveSecond));
  // KeySet writes the edited value and the wrapper's own time back; time 0 would equal key 0's
  // time and is refused.
  EXPECT_TRUE(mCurve->KeySet(1, key));
  EXPECT_EQ(mCurve->KeyGetValue(1), 5.0f);
  EXPECT_EQ(mCurve->KeyGetTime(1), ZnxTime(2 * kCurveSecond));
  key.SetTime(ZnxTime(0));
  EXPECT_FALSE(mCurve->KeySet(1, key));

  // Adding the wrapper at 3 s appends it as index 2 with its value of 5.
  EXPECT_EQ(mCurve->KeyAdd(ZnxTime(3 * kCurveSecond), key), 2);
  EXPECT_EQ(mCurve->KeyGetValue(2), 5.0f);
}

TEST_F(AnimCurveTest, InterpolationChangeResetsWeightsOnlyWhenBecomingCubic) {
  mCurve->KeyAdd(ZnxTime(0));
  mCurve->KeyAdd(ZnxTime(kCurveSecond));
  mCurve->KeyAdd(ZnxTime(2 * kCurveSecond));
  // Keys 0 and 1 share the default record; the weighted linear key 0 gets its own.
  mCurve->KeySet(0, ZnxTime(0), 0.0f, CurveKeyFlag::kLinear, CurveKeyFlag::kModeAuto, 0, 0,
                 CurveKeyFlag::kWeightedMask, 0.5f, 0.6f, 0, 0);
  // Moving from linear to cubic clears the weighted flags and resets the weight to the default of
  // one third.
  mCurve->KeySetInterpolation(0, CurveKeyFlag::kCubic);
  EXPECT_EQ(mCurve->KeyGetInterpolation(0), CurveKeyFlag::kCubic);
  EXPECT_FALSE(mCurve->KeyIsRightTangentWeighted(0));
  EXPECT_FLOAT_EQ(mCurve->KeyGetRightTangentWeight(0), 3333.0f / 9999.0f);

  // Already cubic: the weights stay.
  mCurve->KeySet(1, ZnxTime(kCurveSecond), 0.0f, CurveKeyFlag::kCubic, CurveKeyFlag::kModeUser, 0,
                 0, CurveKeyFlag::kWeightedRight, 0.5f, 0.5f, 0, 0);
  mCurve->KeySetInterpolation(1, CurveKeyFlag::kCubic);
  EXPECT_TRUE(mCurve->KeyIsRightTangentWeighted(1));
  EXPECT_NEAR(mCurve->KeyGetRightTangentWeight(1), 0.5f, 1e-4f);

  // A shared record changes for this key only.
  mCurve->KeySetInterpolation(2, CurveKeyFlag::kConstant);
  EXPECT_EQ(mCurve->KeyGetInterpolation(2), CurveKeyFlag::kConstant);
  EXPECT_EQ(mCurve->KeyGetInterpolation(0), CurveKeyFlag::kCubic);

  // Constant mode and tangent break change only the keys named.
  mCurve->KeySetConstantMode(2, CurveKeyFlag::kConstantNext);
  EXPECT_EQ(mCurve->KeyGetConstantMode(2), CurveKeyFlag::kConstantNext);
  mCurve->KeySetTangentBreak(1, true);
  EXPECT_TRUE(mCurve->KeyGetTangentBreak(1));
  EXPECT_FALSE(mCurve->KeyGetTangentBreak(0));
}

TEST_F(AnimCurveTest, ValueComesFromTheDrivenChannel) {
  // Without a driven channel the value is kept as the engine's default value.
  mCurve->SetValue(4.0f);
  EXPECT_EQ(mCurve->GetValue(), 4.0f);
  EXPECT_EQ(mCurve->GetCurveCore()->GetDefaultValue(), 4.0f);

  ZnxObject* holder = ZnxObject::Create(mManager, "Holder");
  ZnxProperty channel = ZnxProperty::Create(holder, ZnxDataType::FromTypeCode(12), "X");
  channel.Set(2.5);
  // Connecting the curve as the channel's source makes GetValue(0) read the channel, and SetValue
  // then writes the channel while the engine's default stays 4.
  ASSERT_TRUE(channel.ConnectSource(mCurve));
  EXPECT_EQ(mCurve->GetValue(0), 2.5f);
  mCurve->SetValue(6.0f, 0);
  EXPECT_EQ(channel.Get<double>(), 6.0);
  EXPECT_EQ(mCurve->GetCurveCore()->GetDefaultValue(), 4.0f);
}

TEST_F(AnimCurveTest, CurveWithoutEngineAnswersNeutrally) {
  auto* curve = static_cast<ZnxAnimCurveWqFCurve*>(mCurve);
  curve->KeyAdd(ZnxTime(0));
  // SetCurveCore(nullptr) destroys the engine, leaving every call below to return its fallback: no
  // keys, infinite time, -1 from KeyFind, cubic and automatic flags and a weight of one third.
  curve->SetCurveCore(nullptr);
  ZnxAnimCurveKey key;
  EXPECT_EQ(curve->KeyGetCount(), 0);
  // Without an engine KeyAdd returns 0 before it looks at the wrapper.
  EXPECT_EQ(curve->KeyAdd(ZnxTime(0), key), 0);
  EXPECT_FALSE(curve->KeySet(0, key));
  EXPECT_EQ(curve->KeyGetTime(0), ZnxTime(ZnxTime::kInfinite));
  EXPECT_EQ(curve->KeyFind(ZnxTime(0)), -1.0);
  EXPECT_EQ(curve->KeyGetInterpolation(0), CurveKeyFlag::kCubic);
  EXPECT_EQ(curve->KeyGetTangentMode(0), CurveKeyFlag::kModeAuto);
  EXPECT_FLOAT_EQ(curve->KeyGetLeftDerivativeInfo(0).mWeight, 1.0f / 3.0f);
  // With no key to copy, KeyGet returns a default wrapper whose time is 0.
  EXPECT_EQ(curve->KeyGet(0).GetTime(), ZnxTime(0));
  EXPECT_EQ(curve->GetColor(), nullptr);
  EXPECT_EQ(curve->GetValue(), 0.0f);
  curve->SetPostExtrapolation(2);  // nothing to hand over, nothing breaks
  EXPECT_EQ(curve->GetCurveCore(), nullptr);
}

TEST_F(AnimCurveTest, KeyIndicesOutsideTheCurveChangeNothing) {
  AddLinearKeys(mCurve, {{0, 1.0f}});
  // The curve has one key, so -1, 1 and 1000 are all outside it: setters do nothing and getters
  // give their fallbacks.
  for (int32_t index : {-1, 1, 1000}) {
    mCurve->KeySetValue(index, 9.0f);
    mCurve->KeySetInterpolation(index, CurveKeyFlag::kConstant);
    mCurve->KeySetTangentBreak(index, true);
    EXPECT_EQ(mCurve->KeyGetValue(index), 0.0f);
    EXPECT_EQ(mCurve->KeyGetTime(index), ZnxTime(ZnxTime::kInfinite));
    EXPECT_FALSE(mCurve->KeyIsLeftTangentWeighted(index));
  }
  EXPECT_EQ(mCurve->KeyGetValue(0), 1.0f);
}

// ---- key wrapper hooks ---------------------------------------------------------------------

int gCreated = 0;
// Counters and the last released implementation, filled by the hooks below around the default
// hooks.
int gReleased = 0;
ZnxAnimCurveKeyImpl* gLastReleased = nullptr;

ZnxAnimCurveKeyImpl* CountingCreate() {
  ++gCreated;
  return ZnxAnimCurveKeyDefaultImpl::CreateHook();
}
void CountingRelease(ZnxAnimCurveKeyImpl* impl) {
  ++gReleased;
  gLastReleased = impl;
  ZnxAnimCurveKeyDefaultImpl::DestroyHook(impl);
}

TEST_F(AnimCurveTest, KeyWrapperReleasesItsImplementationOnce) {
  // Only creation is counted; copying goes through the default clone hook, so one key and its copy
  // give one creation and two releases.
  ZnxAnimCurveKey::SetImplementationHooks(CountingCreate, ZnxAnimCurveKeyDefaultImpl::CloneHook,
                                          CountingRelease);
  gCreated = gReleased = 0;  // an earlier run in this process counted too
  ZnxAnimCurveKeyImpl* held = nullptr;
  ZnxAnimCurveKeyImpl* copied = nullptr;
  {
    ZnxAnimCurveKey key(ZnxTime(5));
    held = key.GetImpl();
    ZnxAnimCurveKey copy(key);
    copied = copy.GetImpl();
    EXPECT_NE(copied, held);
    EXPECT_EQ(copy.GetTime(), ZnxTime(5));
  }
  EXPECT_EQ(gCreated, 1);
  EXPECT_EQ(gReleased, 2);
  // The copy is destroyed first, leaving the original wrapper's implementation as the last
  // released.
  EXPECT_EQ(gLastReleased, held);
  // Putting the default hooks back keeps the counting hooks out of later tests.
  ZnxAnimCurveKey::SetImplementationHooks(ZnxAnimCurveKeyDefaultImpl::CreateHook,
                                          ZnxAnimCurveKeyDefaultImpl::CloneHook,
                                          ZnxAnimCurveKeyDefaultImpl::DestroyHook);
}

}  // namespace
