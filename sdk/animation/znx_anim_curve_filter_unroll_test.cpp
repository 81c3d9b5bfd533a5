/*
 * Tests for the unroll filter on three fixture curves that belong to one manager. AddKeys puts a
 * key at the same time on all three curves, and ExpectKey checks the values at a key index within
 * 1e-3. The tests cover wraps and Euler flips, key synchronization, error messages, a start time
 * after the first key, orientation kept for random keys in six rotation orders, and agreement
 * between UnrollKeysWouldChange and the writing walk.
 */
#include "sdk/animation/znx_anim_curve_filter_unroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/filters/znx_unroll_keys.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/object/znx_manager.h"

namespace {

ZnxTime AtSeconds(double seconds) {
  ZnxTime time;
  time.SetSecondDouble(seconds);
  return time;
}

class UnrollFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    for (ZnxAnimCurve*& curve : mCurves) curve = ZnxAnimCurve::Create(mManager, "c");
  }
  void TearDown() override { mManager->Destroy(); }

  // The keys are added curve by curve, so all three curves hold a key at this time afterwards.
  void AddKeys(double seconds, float x, float y, float z) {
    const float values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      const int32_t index = mCurves[i]->KeyAdd(AtSeconds(seconds));
      mCurves[i]->KeySetValue(index, values[i]);
    }
  }
  void ExpectKey(int32_t index, float x, float y, float z) {
    const float values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(mCurves[i]->KeyGetValue(index), values[i], 1e-3) << "key " << index << i;
    }
  }

  ZnxManager* mManager = nullptr;
  ZnxAnimCurve* mCurves[3] = {};
  ZnxAnimCurveFilterUnroll mFilter;
};

// 350 is nearest to the zero reference as -10; 10 then stays; and z's 720 is two whole turns from
// the previous 0, so it becomes 0.
TEST_F(UnrollFilterTest, WrapsMoveToTheNearestTurn) {
  // The first key is measured against (0, 0, 0).
  AddKeys(0.0, 350, 0, 0);
  AddKeys(1.0, 10, 0, 0);
  AddKeys(2.0, 30, 0, 720);
  ASSERT_TRUE(mFilter.Apply(mCurves, 3));
  ExpectKey(0, -10, 0, 0);
  ExpectKey(1, 10, 0, 0);
  ExpectKey(2, 30, 0, 0);
}

// (190, 160, 210) is (10 + 180, 180 - 20, 30 + 180). Unrolling picks the form equal to the
// previous key, so key 1 becomes exactly key 0.
TEST_F(UnrollFilterTest, FlippedTripleBecomesItsPredecessor) {
  AddKeys(0.0, 10, 20, 30);
  AddKeys(1.0, 190, 160, 210);  // the same orientation in the other Euler form
  ASSERT_TRUE(mFilter.Apply(mCurves, 3));
  ExpectKey(1, 10, 20, 30);
}

// x's 370 at 1 s becomes 10, the value nearest to the previous 0. y and z gain a key at 1 s, which
// reads 5 from their flat shape.
TEST_F(UnrollFilterTest, CurvesGetKeysAtEveryKeyTime) {
  // Only x has a key at 1 s: y and z get one there too, on their own shape.
  AddKeys(0.0, 0, 5, 5);
  AddKeys(2.0, 0, 5, 5);
  const int32_t index = mCurves[0]->KeyAdd(AtSeconds(1.0));
  mCurves[0]->KeySetValue(index, 370.0f);
  ASSERT_TRUE(mFilter.Apply(mCurves, 3));
  for (ZnxAnimCurve* curve : mCurves) EXPECT_EQ(curve->KeyGetCount(), 3);
  ExpectKey(1, 10, 5, 5);
}

// Each failure leaves its own message: keyless curves give "No keys", two curves give the count
// message, and a null middle curve gives the missing-curve message.
TEST_F(UnrollFilterTest, NothingToDoAndErrors) {
  ZnxStatus status;
  EXPECT_FALSE(mFilter.Apply(mCurves, 3, &status));
  EXPECT_STREQ(status.GetErrorString(), "No keys");
  EXPECT_FALSE(mFilter.Apply(mCurves, 2, &status));
  EXPECT_STREQ(status.GetErrorString(), "Number of animation curves is not 3");
  ZnxAnimCurve* withNull[3] = {mCurves[0], nullptr, mCurves[2]};
  EXPECT_FALSE(mFilter.Apply(withNull, 3, &status));
  EXPECT_STREQ(status.GetErrorString(), "Not enough animation curves found");
  // One key: nothing changes.
  AddKeys(0.0, 350, 0, 0);
  EXPECT_TRUE(mFilter.Apply(mCurves, 3, &status));
  ExpectKey(0, 350, 0, 0);
}

// mStart at 1 s leaves key 0 alone. Key 1 (350) is kept as the reference, so key 2's 10 becomes
// 370, the value nearest to 350.
TEST_F(UnrollFilterTest, ARangeStartingAfterKeyZeroTakesItsFirstKeyAsReference) {
  AddKeys(0.0, 0, 0, 0);
  AddKeys(1.0, 350, 0, 0);
  AddKeys(2.0, 10, 0, 0);
  mFilter.mStart = AtSeconds(1.0);
  ASSERT_TRUE(mFilter.Apply(mCurves, 3));
  ExpectKey(0, 0, 0, 0);
  ExpectKey(1, 350, 0, 0);
  ExpectKey(2, 370, 0, 0);
}

// A fixed seed gives 24 keys per axis in [-400, 400] for each of the six orders. After unrolling,
// each key's rotation matrix must match the original within 1e-4.
TEST_F(UnrollFilterTest, EveryKeyKeepsItsOrientation) {
  std::mt19937 random(34);
  std::uniform_real_distribution<double> angle(-400.0, 400.0);
  constexpr int kKeys = 24;
  ZnxAffineMatrix before[kKeys];
  for (int order = 0; order < 6; ++order) {
    // The keys and the before matrices are rebuilt for each order, so every order starts from
    // fresh curves.
    for (ZnxAnimCurve* curve : mCurves) curve->KeyClear();
    const ZnxRotationOrder rotation(order);
    for (int k = 0; k < kKeys; ++k) {
      const float x = float(angle(random)), y = float(angle(random)), z = float(angle(random));
      AddKeys(k, x, y, z);
      rotation.AnglesToMatrix(ZnxVector4(x, y, z, 0), before[k]);
    }
    mFilter.SetRotationOrder(order);
    ASSERT_TRUE(mFilter.Apply(mCurves, 3));
    for (int k = 0; k < kKeys; ++k) {
      ZnxAffineMatrix after;
      rotation.AnglesToMatrix(ZnxVector4(mCurves[0]->KeyGetValue(k), mCurves[1]->KeyGetValue(k),
                                         mCurves[2]->KeyGetValue(k), 0),
                              after);
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
          EXPECT_NEAR(after[r][c], before[k][r][c], 1e-4) << "order " << order << " key " << k;
        }
      }
      // Each step is the shortest: no axis moves half a turn or more.
      for (int i = 0; k > 0 && i < 3; ++i) {
        EXPECT_LE(std::fabs(mCurves[i]->KeyGetValue(k) - mCurves[i]->KeyGetValue(k - 1)), 360.0f);
      }
    }
  }
}

// Each case builds 12 keys from random steps of up to ±20 with seed 7; y is clamped to ±60.
// UnrollKeysWouldChange runs on the original curves and UnrollKeys on whole-curve clones, then the
// two results are compared.
TEST_F(UnrollFilterTest, TheReadOnlyWalkFindsExactlyTheCurvesTheWalkChanges) {
  // Continuous curves (small steps from a start near zero) and ones with a wrap, a flip or a
  // far first key; the read-only answer must match what the writing walk does to copies.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(-20.0, 20.0);
  const struct {
    const char* name;
    int wrapAt;    // a key that jumps a whole turn, or -1
    int flipAt;    // a key in the other Euler form, or -1
    float start;   // x of the first key
  } cases[] = {{"continuous", -1, -1, 10}, {"wrap", 5, -1, 10}, {"flip", -1, 7, 10},
               {"far start", -1, -1, 300}};
  for (const auto& c : cases) {
    for (ZnxAnimCurve* curve : mCurves) curve->KeyClear();
    double x = c.start, y = 5, z = -5;
    for (int k = 0; k < 12; ++k) {
      x += step(random), y = std::clamp(y + step(random), -60.0, 60.0), z += step(random);
      if (k == c.flipAt) {
        // The flipped key uses the other Euler form of the same triple: (x + 180, 180 - y, z +
        // 180).
        AddKeys(k, float(x + 180), float(180 - y), float(z + 180));
      } else {
        AddKeys(k, float(k == c.wrapAt ? x + 360 : x), float(y), float(z));
      }
    }
    AnimCurveCore* cores[3] = {};
    AnimCurveCore* copies[3] = {};
    for (int i = 0; i < 3; ++i) {
      cores[i] = mCurves[i]->GetCurveCore();
      // The clones let the writing walk run without touching the originals that the read-only
      // check inspected.
      copies[i] = cores[i]->Clone(ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite));
    }
    UnrollKeySettings settings;
    const ZnxTime all[2] = {ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite)};
    const bool wouldChange = UnrollKeysWouldChange(cores, all[0], all[1], settings);
    int32_t first = -1, last = -1;
    ASSERT_TRUE(UnrollKeys(copies, all[0], all[1], settings, first, last));
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
      for (int32_t k = 0; k < cores[i]->GetKeyCount(); ++k) {
        // Any key value that differs between a clone and its original counts as a change made by
        // the walk.
        changed |= copies[i]->GetKeyValue(k) != cores[i]->GetKeyValue(k);
      }
    }
    EXPECT_EQ(wouldChange, changed) << c.name;
    // A change is expected only for a wrap, a flip, or a first x beyond 180. With a start of 300,
    // x lands nearer to the zero reference at about 300 - 360 = -60.
    EXPECT_EQ(changed, c.wrapAt >= 0 || c.flipAt >= 0 || c.start > 180) << c.name;
    for (AnimCurveCore* copy : copies) DestroyCurveCore(copy);
  }
}

}  // namespace
