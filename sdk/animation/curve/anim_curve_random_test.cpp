/*
 * Runs a seeded random stress test on two curve cores whose keys share attribute records. Each
 * step applies one random edit to one core, then checks that both cores' keys are sound and that
 * reference counts match key uses. It also evaluates the edited core. After 1500 steps per seed,
 * it destroys both cores and checks that the pool's live record count is back where it started.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve/curve_test_support.h"

using namespace CurveKeyFlag;

namespace {

// Every record's count equals the number of keys, over all the given cores, that use it
// (the default record has one more: the pool's own).
::testing::AssertionResult CountsBalance(const std::vector<AnimCurveCore*>& cores) {
  // Keyed by record pointer, so a record shared by keys of both cores collects uses from both. A
  // record that no key uses is never checked.
  std::map<const CurveKeyAttributes*, int32_t> uses;
  for (const AnimCurveCore* c : cores) {
    for (int32_t i = 0; i < c->GetKeyCount(); ++i) ++uses[c->GetKeyAttributes(i)];
  }
  for (const auto& [record, n] : uses) {
    // The extra one is the reference InitLocked gives the default record, so a key-free default
    // still expects a count of 1.
    int32_t expected = n + (record == CurveCorePools::DefaultAttributes() ? 1 : 0);
    if (record->refCount != expected) {
      return ::testing::AssertionFailure()
             << "record used by " << n << " keys has count " << record->refCount;
    }
  }
  return ::testing::AssertionSuccess();
}

uint32_t RandomFlags(std::mt19937& rng) {
  static const uint32_t kinds[] = {
      kConstant, kConstant | kConstantNext, kLinear, kCubic | kModeAuto,
      kCubic | kModeAuto | kTimeIndependent, kCubic | kModeUser, kCubic | kModeUserBroken,
      kCubic | kModeTcb, kCubic | kModeAuto | kClamp,
  };
  // Picks one of the nine entries by modulo; every entry is a valid flag set for KeyAdd or for
  // masking into a mode.
  return kinds[rng() % (sizeof kinds / sizeof kinds[0])];
}

}  // namespace

// Random edits on two cores that share records: after every step the times stay strictly
// increasing, every key has a record, the block table is consistent and the reference
// counts balance; at the end every record has gone back to the pool.
TEST(AnimCurveRandom, EditsKeepTheInvariants) {
  // Init comes first, so the baseline already includes the default record and the final comparison
  // ignores it.
  CurveCorePools::Init();
  int64_t liveBefore = CurveCorePools::GetLiveAttributeCount();
  for (uint32_t seed : {1u, 7u, 2024u}) {
    std::mt19937 rng(seed);
    auto* a = CreateCurveCore();
    auto* b = CreateCurveCore();
    std::vector<AnimCurveCore*> cores = {a, b};
    int32_t maxKeys = 0;
    for (int32_t step = 0; step < 1500; ++step) {
      // The core is a when rng() % 3 is nonzero, so a takes about two edits in three.
      AnimCurveCore& c = rng() % 3 ? *a : *b;
      AnimCurveCore& other = &c == a ? *b : *a;
      int32_t n = c.GetKeyCount();
      // rng() % 4000 minus 1000 gives -1000 to 2999, so t runs from -62.5 to 187.4375 in steps of
      // 1/16. For example, a draw of 1016 gives t = 1.0.
      double t = double(int32_t(rng() % 4000) - 1000) / 16.0;  // many equal times
      // Cases 2 to 19 get one chance in 28 each. The other ten values, 0, 1 and 20 to 27, fall to
      // the default add.
      switch (rng() % 28) {
        default:  // adds dominate so that the curves grow over several blocks
          c.KeyAdd(Sec(t), MakeKey(t, float(rng() % 100), RandomFlags(rng), 1.0f, -1.0f));
          break;
        case 2:
          if (n) c.KeyRemove(int32_t(rng() % n));
          break;
        case 3:
          if (n) {
            int32_t i = int32_t(rng() % n);
            // The end is clamped to n - 1, so a range of up to four keys never runs past the last
            // key.
            c.KeyRemoveRange(i, std::min(n - 1, i + int32_t(rng() % 4)));
          }
          break;
        case 4:
          c.KeyAppendFast(Sec(t), 1.0f);
          break;
        case 5:
          if (other.GetKeyCount()) c.KeyAddFromCurve(Sec(t), other, int32_t(rng() % other.GetKeyCount()));
          break;
        case 6:
          if (n) c.KeyMove(int32_t(rng() % n), Sec(t));
          break;
        case 7:
          c.KeyInsert(Sec(t));
          break;
        case 8:
          if (n) c.KeySetTangentMode(int32_t(rng() % n), RandomFlags(rng) & kTangentFieldMask, false);
          break;
        case 9:
          if (rng() % 8 == 0) c.CopyFrom(other, true);
          break;
        case 10:
          if (rng() % 2) c.SelectAllKeys(); else c.UnselectAllKeys();
          break;
        case 11:
          // The offset runs from -0.5 to 0.5 s in eighths.
          c.KeyOffset(rng() % 2 == 0, Sec(double(int32_t(rng() % 9) - 4) / 8.0), 1.0f);
          break;
        case 12:
          c.KeyRemoveInSpan(Sec(t), Sec(t + 0.25), rng() % 2 == 0);
          break;
        case 13:
          if (n) c.KeySetTime(int32_t(rng() % n), Sec(t));
          if (n && rng() % 4 == 0) c.Compact();
          break;
        case 14: {
          // Three times in four the source is the other core; otherwise the core copies a span of
          // itself.
          AnimCurveCore& source = rng() % 4 ? other : c;
          double span = double(rng() % 64) / 16.0;
          c.ReplaceSpanOffset(source, Sec(t), Sec(t + span), float(rng() % 3) * 90.0f,
                              float(rng() % 2) * 45.0f, rng() % 2 == 0, rng() % 2 == 0,
                              rng() % 2 == 0, rng() % 2 == 0, Sec(double(rng() % 5) / 4.0));
          break;
        }
        case 15:
          if (rng() % 4 == 0) c.AppendCurve(rng() % 2 ? other : c, Sec(t), ZnxAnimCurveTangentInfo());
          break;
        case 16: {
          static const uint32_t modes[] = {0, 0x100000, 0x200000, 0x400000};
          c.SetCache(Sec(t), 1.0);
          c.KeyInsertAtCache(nullptr, RandomFlags(rng) & kInterpolationMask,
                             RandomFlags(rng) & kTangentFieldMask, modes[rng() % 4], rng() % 2 == 0,
                             ZnxTime(ZnxTime::kInfinite), double(rng() % 3) * 0.1);
          break;
        }
        case 17:
          if (rng() % 2) c.KeySetInterpolationAll(rng() % 2 == 0, RandomFlags(rng) & kInterpolationMask);
          else c.KeySetTangentModeAll(rng() % 2 == 0, RandomFlags(rng) & kTangentFieldMask);
          break;
        case 18:
          if (n) {
            int32_t i = int32_t(rng() % n);
            ZnxAnimCurveTangentInfo info = c.KeyGetRightTangentInfo(i);
            info.mWeighted = rng() % 2 == 0;
            info.mWeight = float(rng() % 100) / 100.0f;
            c.KeySetLeftTangentInfo(i, info, rng() % 2 == 0);
            c.KeySetRightWeight(i, info.mWeight, rng() % 2 == 0);
            c.KeyScaleValueAndTangent(rng() % 2 == 0, 0.5f);
          }
          break;
        case 19:
          c.SetPostExtrapolation(int32_t(rng() % 7));
          // The counts run from -1 to 2, so negative counts are exercised too.
          c.SetPostExtrapolationCount(int32_t(rng() % 4) - 1);
          c.SetPreExtrapolation(int32_t(rng() % 7));
          c.SetPreExtrapolationCount(int32_t(rng() % 4) - 1);
          break;
      }
      // Seed and step in the message let a failure be replayed exactly.
      ASSERT_TRUE(KeysAreSound(*a)) << "seed " << seed << " step " << step;
      ASSERT_TRUE(KeysAreSound(*b)) << "seed " << seed << " step " << step;
      ASSERT_TRUE(CountsBalance(cores)) << "seed " << seed << " step " << step;
      // Evaluation anywhere stays inside the storage.
      c.Evaluate(Sec(t));
      // Any raw 32-bit tick value, far beyond the keys, must still evaluate within the storage.
      c.Evaluate(ZnxTime(int64_t(rng())));
      c.EvaluateLeftDerivative(Sec(t));
      maxKeys = std::max(maxKeys, c.GetKeyCount());
    }
    // Fails if this seed never grew a curve past three blocks, which would leave the
    // block-crossing paths untested.
    EXPECT_GT(maxKeys, 3 * AnimCurveCore::kKeysPerBlock);  // block boundaries were crossed
    DestroyCurveCore(a);
    DestroyCurveCore(b);
    // Destroying both cores must drop every reference taken during the run, including records
    // shared between the cores.
    EXPECT_EQ(CurveCorePools::GetLiveAttributeCount(), liveBefore) << "seed " << seed;
  }
}
