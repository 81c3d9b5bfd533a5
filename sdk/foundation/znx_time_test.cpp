/*
 * Tests ZnxTime against the process-wide time-mode table. They cover frame lengths, composing and
 * splitting time codes (drop frame included), saturation, snapping, changes of global mode and
 * custom rate, name and stored-code lookups, and rate fractions. The mode, custom rate and
 * protocol are shared by the whole process. A fixture therefore restores them after each test, and
 * a global environment records the untouched state once before any test runs.
 */
#include "sdk/foundation/znx_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// 46186158000 / 30 = 1539538600 exactly, so mode 6 frames are whole multiples of it.
constexpr int64_t F30 = 1539538600;  // ticks per frame at 30 fps

// Every test leaves the process-wide mode, custom rate and protocol as it found them.
class ZnxTimeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The custom rate is set first and mode 6 second, so each test starts in mode 6 with a custom
    // rate of 12.5. Tests that try invalid custom rates expect 12.5 to remain.
    ZnxTime::SetGlobalTimeMode(14, 12.5);
    ZnxTime::SetGlobalTimeMode(6);
    ZnxTime::SetGlobalTimeProtocol(1);
  }
};

// The process-wide state as the program found it. The fixture puts back a custom rate, but
// no call gives the custom mode its empty short name back, so a test that needs the untouched
// state reads this copy, taken before the first test of the first iteration.
struct StartState {
  int32_t mode;
  int64_t oneFrame;
  int32_t protocol;
  std::string customShortName;
};
StartState gStart;

class StartStateReader : public ::testing::Environment {
 public:
  void SetUp() override {
    // Environment SetUp runs again on each --gtest_repeat iteration. The flag limits the reading
    // to the first one, before any fixture has changed the state.
    static bool read = false;
    if (read) return;
    read = true;
    // The short name is copied into a std::string because the custom row's text changes once a
    // custom rate is set, as GlobalModeAndCustomRate shows with "12.5".
    gStart = {ZnxTime::GetGlobalTimeMode(), ZnxTime::GetOneFrameValue(0),
              ZnxTime::GetGlobalTimeProtocol(), ZnxTime::GetTimeModeShortName(14)};
  }
};
::testing::Environment* const gStartStateReader =
    ::testing::AddGlobalTestEnvironment(new StartStateReader);

TEST_F(ZnxTimeTest, InitialGlobalState) {
  EXPECT_EQ(gStart.mode, 6);
  EXPECT_EQ(gStart.oneFrame, F30);
  EXPECT_EQ(gStart.protocol, 1);
  EXPECT_STREQ(gStart.customShortName.c_str(), "");
  ZnxTime::SetGlobalTimeMode(6);
  EXPECT_EQ(ZnxTime::GetGlobalTimeMode(), 6);
  // EnsureGlobalTimeMode leaves an already valid global mode unchanged.
  ZnxTime::EnsureGlobalTimeMode();
  EXPECT_EQ(ZnxTime::GetGlobalTimeMode(), 6);
}

TEST_F(ZnxTimeTest, FrameLengthsOfEveryMode) {
  // Index 0 repeats mode 6 because the global mode is 6. Mode 7 has no frame length. Mode 10 is
  // 46186158000 / 25 and mode 12 is 46186158000 / 1000. Mode 14 is the restored custom rate:
  // 46186158000 / 12.5 = 3694892640.
  const int64_t expected[18] = {F30,       384884650,  461861580,  769769300,  923723160,
                                962211625, F30,        0,          1541078138, 1541078138,
                                1847446320, 1924423250, 46186158,  1926347673, 3694892640,
                                481105812, 641474416,  770539069};
  for (int32_t mode = 0; mode < 18; ++mode) EXPECT_EQ(ZnxTime::GetOneFrameValue(mode), expected[mode]) << mode;
  // Modes outside the table (a corrupt file) behave like the empty row.
  for (int32_t mode : {18, -1, 1000, INT32_MIN}) {
    EXPECT_EQ(ZnxTime::GetOneFrameValue(mode), 0) << mode;
    ZnxTime t(12345);
    int32_t h, m, s, f, fi, r;
    EXPECT_FALSE(t.GetTime(h, m, s, f, fi, r, mode));
    EXPECT_EQ(h + m + s + f + fi + r, 0);
    t.SetTime(1, 2, 3, 4, 0, mode);
    EXPECT_EQ(t.Get(), 12345);
    EXPECT_EQ(t.GetFrameCount(mode), 0);
    EXPECT_EQ(ZnxTime::GetTimeModeEntry(mode), nullptr);
    EXPECT_STREQ(ZnxTime::GetTimeModeName(mode), "");
    EXPECT_EQ(ZnxTime::GetTimeModeRate(mode), 0.0);
    ZnxTime::SetGlobalTimeMode(mode);
    EXPECT_EQ(ZnxTime::GetGlobalTimeMode(), 6);
  }
}

TEST_F(ZnxTimeTest, SecondsAndCounts) {
  const struct {
    double seconds;
    int64_t ticks;
  } cases[] = {{1.0, 46186158000}, {-1.0, -46186158000}, {0.5 / 46186158000.0, 0},
               {1e300, ZnxTime::kInfinite}, {-1e300, ZnxTime::kMinusInfinite}};
  for (const auto& c : cases) {
    ZnxTime t;
    t.SetSecondDouble(c.seconds);
    EXPECT_EQ(t.Get(), c.ticks) << c.seconds;
  }
  // Counts truncate. One hour plus three minutes is 63 minutes, or 63 * 60 = 3780 seconds, and the
  // 7 extra ticks never reach a second.
  ZnxTime t(ZnxTime::kOneHour + ZnxTime::kOneMinute * 3 + 7);
  EXPECT_EQ(t.GetHourCount(), 1);
  EXPECT_EQ(t.GetMinuteCount(), 63);
  EXPECT_EQ(t.GetSecondCount(), 3780);
  EXPECT_DOUBLE_EQ(ZnxTime(ZnxTime::kOneSecond / 2).GetSecondDouble(), 0.5);
  // 2.5 frames at 30 fps: 2 whole frames, exactly 2.5, and 5 fields, two per frame.
  ZnxTime frames(F30 * 5 / 2);
  EXPECT_EQ(frames.GetFrameCount(6), 2);
  EXPECT_DOUBLE_EQ(frames.GetFrameCountExact(6), 2.5);
  EXPECT_EQ(frames.GetFieldCount(6), 5);
  ZnxTime exact;
  exact.SetFrameExact(2.5, 6);
  EXPECT_EQ(exact.Get(), F30 * 5 / 2);
  // Dividing by a zero time gives 0 rather than trapping, and 7 / 2 truncates to 3.
  EXPECT_EQ((ZnxTime(7) / ZnxTime(0)).Get(), 0);
  EXPECT_EQ((ZnxTime(7) / ZnxTime(2)).Get(), 3);
  EXPECT_EQ((ZnxTime(7) * 3).Get(), 21);
  EXPECT_EQ((ZnxTime(7) - ZnxTime(9)).Get(), -2);
}

TEST_F(ZnxTimeTest, ComposeAndSplitRoundTripInEveryMode) {
  for (int32_t mode = 1; mode <= 17; ++mode) {
    // Mode 7 has no frame length to compose with.
    if (mode == 7) continue;
    double rate = ZnxTime::GetTimeModeRate(mode);
    // The last frame is the whole part of the rate minus one: 29 at 30 fps, 11 at the custom 12.5.
    int32_t lastFrame = static_cast<int32_t>(rate) - 1;
    bool hasFields = mode == 6 || mode == 8 || mode == 9 || mode == 10 || mode == 13 || mode == 17;
    for (int32_t h : {0, 1, -1, 5})
      for (int32_t m : {0, 1, 9, 10, 59})
        for (int32_t s : {0, 1, 59})
          for (int32_t f : {2, 3, lastFrame})
            for (int32_t fi : {0, 1}) {
              if (fi && !hasFields) continue;
              ZnxTime t;
              t.SetTime(h, m, s, f, fi, mode);
              int32_t H, M, S, Fr, Fi, R;
              ASSERT_TRUE(t.GetTime(H, M, S, Fr, Fi, R, mode));
              ASSERT_EQ((std::vector<int32_t>{H, M, S, Fr, Fi, R}),
                        (std::vector<int32_t>{h, m, s, f, fi, fi ? 50 : 0}))
                  << "mode " << mode << " " << h << ":" << m << ":" << s << ":" << f << "." << fi;
            }
  }
}

TEST_F(ZnxTimeTest, DropFrameHourIsContiguous) {
  // Every existing drop-frame code of one hour, in order: each lies one frame after the last
  // (within the up to 1078 ticks of the per-minute correction)
  // and splits back to itself.
  int64_t previous = -1541078138;
  int32_t count = 0;
  for (int32_t m = 0; m < 60; ++m)
    for (int32_t s = 0; s < 60; ++s)
      for (int32_t f = 0; f < 30; ++f) {
        // Drop frame skips frames 0 and 1 at the start of every minute except multiples of ten.
        if (m % 10 != 0 && s == 0 && f < 2) continue;
        ZnxTime t;
        t.SetTime(0, m, s, f, 0, 8);
        ASSERT_NEAR(static_cast<double>(t.Get() - previous), 1541078138.0, 1100.0)
            << m << ":" << s << ";" << f;
        previous = t.Get();
        ++count;
        int32_t H, M, S, Fr, Fi, R;
        ASSERT_TRUE(t.GetTime(H, M, S, Fr, Fi, R, 8));
        ASSERT_EQ((std::vector<int32_t>{H, M, S, Fr, Fi, R}), (std::vector<int32_t>{0, m, s, f, 0, 0}))
            << m << ":" << s << ";" << f;
      }
  // 60 * 60 * 30 = 108000 codes, minus 2 for each of the 54 minutes not divisible by ten, gives
  // 107892.
  EXPECT_EQ(count, 107892);
  ZnxTime hour;
  hour.SetTime(1, 0, 0, 0, 0, 8);
  // 107892 * 1541078138 = 166270002465096, so one drop-frame hour is exactly that many mode 8
  // frame lengths.
  EXPECT_EQ(hour.Get(), 166270002465096);
}

TEST_F(ZnxTimeTest, CompositionRules) {
  ZnxTime t;
  // 00:01:00;00 and ;01 do not exist, and all three compose onto ;02. That is 1800 * 1541078138 =
  // 2773940648400, because 1802 code frames minus the 2 dropped give 1800.
  for (int64_t frames : {0, 1, 2}) {
    t.SetTime(0, 1, 0, frames, 0, 8);
    EXPECT_EQ(t.Get(), 2773940648400) << frames;
  }
  // Minute 10 drops nothing. 18000 frames minus 2 for each of minutes 1 to 9 gives 17982, and
  // 17982 * 1541078138 = 27711667077516.
  t.SetTime(0, 10, 0, 0, 0, 8);
  EXPECT_EQ(t.Get(), 27711667077516);
  int32_t h, m, s, f, fi, r;
  ASSERT_TRUE(t.GetTime(h, m, s, f, fi, r, 8));
  EXPECT_EQ((std::vector<int32_t>{h, m, s, f, fi, r}), (std::vector<int32_t>{0, 10, 0, 0, 0, 0}));
  // Composing three frames gives one tick more than three stored frame lengths in mode 15. In mode
  // 16, 3 * 641474416 + 2 = 1924423250.
  t.SetFrame(3, 15);
  EXPECT_EQ(t.Get(), 3 * 481105812 + 1);
  t.SetFrame(3, 16);
  EXPECT_EQ(t.Get(), 1924423250);
  // With a residual: frames worth of hundredths, rounded up.
  t.SetTime(0, 0, 1, 0, 0, 50, 6);
  // The residual is 50 hundredths of a frame, rounded up. Here 50 * F30 / 100 = 769769300 is
  // exact, so rounding adds nothing.
  EXPECT_EQ(t.Get(), ZnxTime::kOneSecond + (50 * F30 + 99) / 100);
  // A time code beyond 64 bits saturates instead of wrapping.
  t.SetTime(INT32_MAX, 0, 0, 0, 0, 6);
  EXPECT_EQ(t.Get(), ZnxTime::kInfinite);
  t.SetTime(INT32_MIN, 0, 0, 0, 0, 8);
  EXPECT_EQ(t.Get(), ZnxTime::kMinusInfinite);
}

TEST_F(ZnxTimeTest, SplitNegativeAndDropFrameResidual) {
  int32_t h, m, s, f, fi, r;
  // One tick before zero floors into hour -1. It is the last frame, second field, residual 99 of
  // the hour before.
  ASSERT_TRUE(ZnxTime(-1).GetTime(h, m, s, f, fi, r, 6));
  EXPECT_EQ((std::vector<int32_t>{h, m, s, f, fi, r}), (std::vector<int32_t>{-1, 59, 59, 29, 1, 99}));
  ZnxTime t;
  t.SetTime(0, 9, 59, 29, 0, 8);
  // Up to 1078 ticks past 00:09:59;29 still read as that code with no leftover. That is the
  // per-minute correction the contiguity test allows for.
  ZnxTime later(t.Get() + 1078);
  ASSERT_TRUE(later.GetTime(h, m, s, f, fi, r, 8));
  EXPECT_EQ((std::vector<int32_t>{h, m, s, f, fi}), (std::vector<int32_t>{0, 9, 59, 29, 0}));
  EXPECT_EQ(later.GetLeftover(8), 0);
}

TEST_F(ZnxTimeTest, SnapToFrame) {
  ZnxTime t(F30 * 3 + F30 / 2);
  // Without nearest the time floors to frame 3. With nearest, exactly half a frame rounds up to
  // frame 4.
  EXPECT_EQ(t.SnapToFrame(false).Get(), F30 * 3);
  EXPECT_EQ(t.SnapToFrame(true).Get(), F30 * 4);
  EXPECT_EQ(ZnxTime(F30 * 3 + 10).SnapToFrame(true).Get(), F30 * 3);
  // A negative time just over half a frame before zero snaps to 0.
  EXPECT_EQ(ZnxTime(-F30 / 2 - 10).SnapToFrame(true).Get(), 0);
}

TEST_F(ZnxTimeTest, GlobalModeAndCustomRate) {
  // Setting custom rate 12.5 also gives the custom row the short name "12.5".
  ZnxTime::SetGlobalTimeMode(14, 12.5);
  EXPECT_EQ(ZnxTime::GetGlobalTimeMode(), 14);
  EXPECT_EQ(ZnxTime::GetFrameRate(0), 12.5);
  EXPECT_STREQ(ZnxTime::GetTimeModeShortName(14), "12.5");
  ZnxTime::SetGlobalTimeMode(10);
  // The invalid rates 7.0 and 0.5 still select mode 14 but leave its rate at 12.5.
  ZnxTime::SetGlobalTimeMode(14, 7.0);
  EXPECT_EQ(ZnxTime::GetGlobalTimeMode(), 14);
  EXPECT_EQ(ZnxTime::GetTimeModeRate(14), 12.5);
  ZnxTime::SetGlobalTimeMode(14, 0.5);
  EXPECT_EQ(ZnxTime::GetTimeModeRate(14), 12.5);
  ZnxTime::SetGlobalTimeMode(14, 25.0);
  // The valid custom rate 25 gives the same frame length as mode 10.
  EXPECT_EQ(ZnxTime::GetOneFrameValue(0), 1847446320);
  EXPECT_TRUE(ZnxTime::IsDropFrame(8));
  EXPECT_FALSE(ZnxTime::IsDropFrame(0));
  ZnxTime::SetGlobalTimeMode(8);
  EXPECT_TRUE(ZnxTime::IsDropFrame(0));
  EXPECT_EQ(ZnxTime::GetFrameSeparator(0), ';');
  // Mode 7 reads back as global mode 0, with a frame length of 0.
  ZnxTime::SetGlobalTimeMode(7);
  EXPECT_EQ(ZnxTime::GetGlobalTimeMode(), 0);
  EXPECT_EQ(ZnxTime::GetOneFrameValue(0), 0);
  ZnxTime::SetGlobalTimeProtocol(0);
  EXPECT_EQ(ZnxTime::GetGlobalTimeProtocol(), 0);
}

TEST_F(ZnxTimeTest, ModeLookups) {
  // 29.97 within 0.01 picks mode 8, 1000 fps picks mode 12, and 31 within 0.5 matches no row,
  // giving 0.
  EXPECT_EQ(ZnxTime::TimeModeFromFrameRate(29.97, 0.01), 8);
  EXPECT_EQ(ZnxTime::TimeModeFromFrameRate(1000, 0), 12);
  EXPECT_EQ(ZnxTime::TimeModeFromFrameRate(31, 0.5), 0);
  EXPECT_EQ(ZnxTime::GetTimeModeFromName("PAL"), 10);
  EXPECT_EQ(ZnxTime::GetTimeModeFromName("25"), 10);
  EXPECT_EQ(ZnxTime::GetTimeModeFromName("NTSC Drop"), 8);
  // Name matching is case-sensitive, so "pal" falls to the custom mode. Its text is not a valid
  // rate, so the rate stays 12.5.
  EXPECT_EQ(ZnxTime::GetTimeModeFromName("pal"), 14);
  EXPECT_EQ(ZnxTime::GetTimeModeRate(14), 12.5);
  // "25.0" does not match the text "25", so it becomes a custom rate of 25. That also changes the
  // custom row's short name to "25".
  EXPECT_EQ(ZnxTime::GetTimeModeFromName("25.0"), 14);
  EXPECT_EQ(ZnxTime::GetTimeModeRate(14), 25.0);
  EXPECT_STREQ(ZnxTime::GetTimeModeShortName(14), "25");
  // An overflowing number and a null text both select the custom mode and keep its rate.
  EXPECT_EQ(ZnxTime::GetTimeModeFromName("1e999"), 14);
  EXPECT_EQ(ZnxTime::GetTimeModeRate(14), 25.0);
  EXPECT_EQ(ZnxTime::GetTimeModeFromName(nullptr), 14);
  EXPECT_EQ(ZnxTime::GetTimeModeFromStoredCode(0), 0);
  // Unknown stored codes, even far negative ones, fall back to mode 6.
  EXPECT_EQ(ZnxTime::GetTimeModeFromStoredCode(10), 6);
  EXPECT_EQ(ZnxTime::GetTimeModeFromStoredCode(4), 8);
  EXPECT_EQ(ZnxTime::GetTimeModeFromStoredCode(-99999), 6);
  EXPECT_EQ(ZnxTime::GetStoredTimeModeCode(1), 8);
  EXPECT_EQ(ZnxTime::GetStoredTimeModeCode(99), 0);
}

TEST_F(ZnxTimeTest, CustomRatesAndFractions) {
  EXPECT_TRUE(ZnxTime::IsValidCustomFrameRate(12.5));
  EXPECT_FALSE(ZnxTime::IsValidCustomFrameRate(7.0));
  EXPECT_FALSE(ZnxTime::IsValidCustomFrameRate(0.5));
  double next = 0;
  // 7.0 moves up to 8.0, and -1e300 moves to the smallest valid rate, 1.0. Nothing lies above
  // 1e300.
  EXPECT_TRUE(ZnxTime::GetNextValidCustomFrameRate(7.0, next));
  EXPECT_EQ(next, 8.0);
  EXPECT_TRUE(ZnxTime::GetNextValidCustomFrameRate(-1e300, next));
  EXPECT_EQ(next, 1.0);
  EXPECT_FALSE(ZnxTime::GetNextValidCustomFrameRate(1e300, next));
  uint32_t n, d;
  ZnxTime::GetTimeModeEntry(6)->GetFrameRateFraction(n, d);
  EXPECT_EQ(n, 30u);
  EXPECT_EQ(d, 1u);
  ZnxTime::GetTimeModeEntry(14)->GetFrameRateFraction(n, d);
  // 12.5 kept to 8 decimals is 1250000000 / 100000000.
  EXPECT_EQ(n, 1250000000u);
  EXPECT_EQ(d, 100000000u);
  ZnxTime::GetTimeModeEntry(17)->GetFrameRateFraction(n, d);
  EXPECT_EQ(n, 2997002997u);
  EXPECT_EQ(d, 50000000u);
  // A rate whose fraction does not fit with 8 decimals keeps fewer.
  ZnxTimeModeEntry big(187.5, "x", 14, 0, "x", 0);
  big.GetFrameRateFraction(n, d);
  EXPECT_EQ(static_cast<double>(n) / d, 187.5);
}

TEST_F(ZnxTimeTest, NameListIsAString) {
  const char* expected =
      "120 fps~100 fps~60 fps~50 fps~48 fps~30 fps~NTSC Drop~NTSC Full~PAL~24 fps~"
      "23.976 fps~Custom~96 fps~72 fps~59.94 fps";
  // Protocols 0 and 1 list the same names. The list flags have bits only for those two, so
  // protocol 2 lists nothing.
  EXPECT_EQ(ZnxTime::GetTimeModeNameList(0), expected);
  EXPECT_EQ(ZnxTime::GetTimeModeNameList(1), expected);
  EXPECT_EQ(ZnxTime::GetTimeModeNameList(2), "");
}

}  // namespace
