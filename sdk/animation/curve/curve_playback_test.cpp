// A playback copy of a curve against its engine: bit for bit inside the keys, no answer
// outside them, over random curves of every segment kind, with random weights, at times one
// tick either side of every key (in order: the last segment answers) and at random times.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_playback.h"
#include "sdk/animation/curve/curve_test_support.h"

using namespace CurveKeyFlag;

namespace {

uint32_t PlaybackRandomFlags(std::mt19937& rng) {
  static const uint32_t kinds[] = {
      kConstant, kConstant | kConstantNext, kLinear, kCubic | kModeAuto,
      kCubic | kModeAuto | kTimeIndependent, kCubic | kModeUser, kCubic | kModeUserBroken,
      kCubic | kModeTcb, kCubic | kModeAuto | kClamp, kCubic | kModeUser | kWeightedRight,
      kCubic | kModeUser | kWeightedRight | kWeightedNextLeft, 0x0,  // an unknown interpolation
  };
  return kinds[rng() % (sizeof kinds / sizeof kinds[0])];
}

}  // namespace

TEST(CurvePlayback, AnswersAsTheEngineInsideTheKeys) {
  for (uint32_t seed : {3u, 11u, 2026u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    AnimCurveCore* core = CreateCurveCore();
    const int32_t count = 1 + int32_t(rng() % 90);  // over two key blocks at most
    double seconds = -5.0;
    for (int32_t i = 0; i < count; ++i) {
      seconds += double(1 + rng() % 400) / 97.0;
      CurveKeyRecord key = MakeKey(seconds, float(int32_t(rng() % 200) - 100) / 8.0f,
                                   PlaybackRandomFlags(rng), float(int32_t(rng() % 9) - 4),
                                   float(int32_t(rng() % 9) - 4));
      if (key.flags & kWeightedMask) {
        key.data2 = CurveKeyAttributes::Pack(int16_t(1 + rng() % 9000), int16_t(1 + rng() % 9000));
      }
      core->KeyAdd(key.time, key);
    }
    ASSERT_EQ(core->GetKeyCount(), count);
    ZnxArray<CurvePlaybackKey> keys;
    ASSERT_TRUE(keys.Resize(count));
    core->CopyKeysForPlayback(keys.GetData());

    const int64_t first = core->GetKeyTime(0).Get(), last = core->GetKeyTime(count - 1).Get();
    std::vector<int64_t> times;
    for (int32_t i = 0; i < count; ++i) {
      const int64_t t = core->GetKeyTime(i).Get();
      times.insert(times.end(), {t - 1, t, t + 1});
    }
    const uint64_t span = uint64_t(last - first) + 2 * ZnxTime::kOneSecond;
    for (int32_t i = 0; i < 400; ++i) {
      times.push_back(first - ZnxTime::kOneSecond + int64_t(rng() % (span + 1)));
    }
    // Times in order hit the segment that answered last; random ones mostly search.
    CurvePlaybackSegment segment;
    segment.lo = int32_t(rng() % count);
    for (int64_t t : times) {
      float value = -1e9f;
      const bool inside = count == 1 || (t >= first && t <= last);
      ASSERT_EQ(CurvePlaybackEvaluate(keys.GetData(), count, t, segment, value), inside) << t;
      if (inside) {
        ASSERT_EQ(value, core->Evaluate(ZnxTime(t))) << t;
      }
      ASSERT_GE(segment.lo, 0);
      ASSERT_LT(segment.lo, count);
    }
    DestroyCurveCore(core);
  }
}

// Edits stamp the engine with the curve edit count; evaluating does not.
TEST(CurvePlayback, EditsStampTheEngine) {
  AnimCurveCore* core = CreateCurveCore();
  core->KeyAdd(Sec(0.0), MakeKey(0.0, 1.0f, kLinear));
  core->KeyAdd(Sec(1.0), MakeKey(1.0, 2.0f, kLinear));
  const uint64_t stamp = core->GetEditStamp();
  EXPECT_EQ(stamp, CurveEditEpoch());
  core->Evaluate(Sec(0.5));
  core->KeyFind(Sec(0.7));
  EXPECT_EQ(core->GetEditStamp(), stamp);
  core->KeySetValue(1, 3.0f);
  EXPECT_GT(core->GetEditStamp(), stamp);
  const uint64_t rules = CurveRulesStamp();
  AnimCurveCore::SetTcbLeftFromRight(!AnimCurveCore::GetTcbLeftFromRight());
  AnimCurveCore::SetTcbLeftFromRight(!AnimCurveCore::GetTcbLeftFromRight());
  EXPECT_GT(CurveRulesStamp(), rules);
  DestroyCurveCore(core);
}
