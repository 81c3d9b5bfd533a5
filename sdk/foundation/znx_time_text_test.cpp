/*
 * Checks ZnxTime's text forms against fixed expected strings. It covers each display form by kind,
 * mode and protocol, truncation to the buffer size, field-range text, parsing of time codes and
 * frame counts, and frame-count text that must parse back close to its value. The fixture sets the
 * global mode and protocol to fixed values after each test, so no test depends on another's
 * changes. Expected tick values are built from multiples of kF30 plus hundredths added as '(x +
 * 99) / 100', the same way the parser adds them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sdk/foundation/znx_time.h"

namespace {

// Every expected tick value below is built from this constant.
constexpr int64_t kF30 = 1539538600;

class ZnxTimeTextTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ZnxTime::SetGlobalTimeMode(14, 12.5);
    ZnxTime::SetGlobalTimeMode(6);
    ZnxTime::SetGlobalTimeProtocol(1);
  }
  // The buffer is filled with 'x' first, so a case that expects "" shows that GetTimeString
  // terminates the buffer even when no form applies.
  static std::string Str(const ZnxTime& t, int kind, int mode, int protocol) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    t.GetTimeString(buffer, sizeof buffer, kind, mode, protocol);
    return buffer;
  }
};

// Cases with protocol 0 expect time-code text, and cases with protocol 1 or 2 expect frame-count
// text.
TEST_F(ZnxTimeTextTest, FixedForms) {
  ZnxTime t;
  t.SetTime(1, 2, 3, 4, 0, 6);
  ZnxTime drop;
  // The same fields in mode 8 expect ';' before the frames.
  drop.SetTime(1, 2, 3, 4, 0, 8);
  // Two and a half frames on each side of zero test both the '*' and the '(50)' leftover.
  ZnxTime half(kF30 * 5 / 2), minusHalf(-kF30 * 5 / 2);
  ZnxTime inf(ZnxTime::kInfinite), minusInf(ZnxTime::kMinusInfinite);
  const struct {
    const ZnxTime& time;
    int kind, mode, protocol;
    const char* text;
  } cases[] = {
      {t, 1, 6, 0, "001"},
      {t, 2, 6, 0, "001:02"},
      {t, 3, 6, 0, "001:02:03"},
      {t, 4, 6, 0, "001:02:03:04"},
      {drop, 4, 8, 0, "001:02:03;04"},
      {t, 5, 6, 0, "001:02:03:04"},
      {t, 6, 6, 0, "001:02:03:04 (00)"},
      {half, 5, 6, 0, "000:00:00:02*"},
      {half, 6, 6, 0, "000:00:00:02 (50)"},
      {inf, 6, 8, 0, "---:--:--;-- (--)"},
      {inf, 5, 6, 0, "---:--:--:--"},
      {minusInf, 5, 6, 0, "- ---:--:--:--"},
      {minusInf, 6, 6, 0, "- ---:--:--:-- (--)"},
      {ZnxTime(-1), 4, 6, 0, "-01:59:59:29"},
      {t, 7, 6, 0, ""},
      {t, 4, 7, 0, ""},
      {t, 4, 99, 0, ""},
      {half, 1, 6, 1, "2"},
      {half, 5, 6, 1, "2*"},
      {minusHalf, 5, 6, 1, "- 2*"},
      {minusHalf, 4, 6, 1, "- 2"},
      {ZnxTime(kF30 * 2), 5, 6, 1, "2"},
      {half, 6, 6, 1, "2 (50)"},
      {minusHalf, 6, 6, 1, "- 2 (50)"},
      {ZnxTime(-kF30 / 2), 4, 6, 1, "- 0"},
      {inf, 4, 6, 1, "---"},
      {minusInf, 3, 6, 1, "---"},
      {inf, 5, 6, 1, "  ---"},
      {minusInf, 5, 6, 1, "- ---"},
      {inf, 6, 6, 1, "  --- (--)"},
      {minusInf, 6, 6, 1, "- --- (--)"},
      {ZnxTime(INT64_MIN), 4, 12, 1, "---"},
      {ZnxTime(ZnxTime::kMinusInfinite + 1), 4, 12, 1, "- 199699919548"},
      {half, 9, 6, 1, ""},
      {half, 5, 6, 2, "2*"},
  };
  // Each failure message names the kind, mode and protocol of its case.
  for (const auto& c : cases) {
    EXPECT_EQ(Str(c.time, c.kind, c.mode, c.protocol), c.text)
        << "kind " << c.kind << " mode " << c.mode << " protocol " << c.protocol;
  }
}

// Size 5 lets four characters and the terminator through, and buffer[5] staying 'x' shows that
// nothing is written past size.
TEST_F(ZnxTimeTextTest, StringHonoursBufferSize) {
  ZnxTime t;
  t.SetTime(1, 2, 3, 4, 0, 6);
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(t.GetTimeString(buffer, 5, 6, 6, 0), buffer);
  EXPECT_STREQ(buffer, "001:");
  EXPECT_EQ(buffer[5], 'x');
  // With size 1 only the terminator fits.
  char one[1] = {'x'};
  t.GetTimeString(one, 1, 6, 6, 0);
  EXPECT_EQ(one[0], '\0');
  // A null buffer is returned as it is.
  EXPECT_EQ(t.GetTimeString(nullptr, 10, 6, 6, 0), nullptr);
  // The longest form fits 27 bytes.
  char longest[27];
  ZnxTime(ZnxTime::kMinusInfinite + 1).GetTimeString(longest, sizeof longest, 6, 6, 0);
  EXPECT_LT(std::strlen(longest), sizeof longest);
}

TEST_F(ZnxTimeTextTest, FieldRangeText) {
  ZnxTime t;
  t.SetTime(0, 1, 2, 3, 0, 6);
  // SetTime(0, 1, 2, 3, ...) gives hours 0, minutes 1, seconds 2 and frames 3, so each field can
  // be told apart in the output.
  EXPECT_EQ(t.GetTimeText(1, 3, 6, 0), "01:02:03");
  EXPECT_EQ(t.GetTimeText(3, 3, 6, 0), "03");
  EXPECT_EQ(t.GetTimeText(3, 1, 6, 0), "03");
  EXPECT_EQ(t.GetTimeText(0, 5, 6, 0), "000:01:02:03 (00)");
  // Start 9 falls back to hours, and the end has already been raised to 9, so the whole form
  // prints.
  EXPECT_EQ(t.GetTimeText(9, 3, 6, 0), "000:01:02:03 (00)");
  ZnxTime drop;
  drop.SetTime(0, 1, 2, 3, 0, 8);
  EXPECT_EQ(drop.GetTimeText(2, 3, 8, 0), "02;03");
  ZnxTime offFrame(t.Get() + kF30 / 4);
  EXPECT_EQ(offFrame.GetTimeText(3, 5, 6, 0), "03* (25)");
  // Two minus signs: one from the hours GetTime gives and one added by GetTimeText.
  EXPECT_EQ(ZnxTime(-1).GetTimeText(0, 3, 6, 0), "--01:59:59:29");
  // Starting at minutes drops the '-01' hours and leaves only the added '-'.
  EXPECT_EQ(ZnxTime(-1).GetTimeText(1, 3, 6, 0), "-59:59:29");
  EXPECT_EQ(ZnxTime(kF30 * 5 / 2).GetTimeText(0, 0, 6, 1), "2*");
  EXPECT_EQ(ZnxTime(-kF30 * 5 / 2).GetTimeText(0, 0, 6, 1), "-2*");
  EXPECT_EQ(ZnxTime(kF30 * 2).GetTimeText(0, 0, 6, 2), "2");
  EXPECT_EQ(t.GetTimeText(0, 3, 7, 0), "");
  // Protocol 5 is neither form, so the text is empty.
  EXPECT_EQ(t.GetTimeText(0, 3, 6, 5), "");
}

TEST_F(ZnxTimeTextTest, ParseTimeCode) {
  ZnxTime ref;
  ref.SetTime(1, 2, 3, 4, 0, 6);
  const struct {
    const char* text;
    int64_t ticks;
  } accepted[] = {
      {"001:02:03:04", ref.Get()},
      {"1;2;3;4", ref.Get()},
      {"1 :2 :3(4)", ref.Get()},
      {"00:00:01:00.5", ZnxTime::kOneSecond + (50 * kF30 + 99) / 100},
      {"00:00:01:00:50", ZnxTime::kOneSecond + (50 * kF30 + 99) / 100},
      {"7", 7 * ZnxTime::kOneHour},
      {"0:0:0:-1", -kF30},
      {"99999999999", ZnxTime::kInfinite},
  };
  for (const auto& c : accepted) {
    // The time starts at a non-zero value so that a parse which returned true without assigning
    // would show.
    ZnxTime t(123);
    EXPECT_TRUE(t.SetTimeString(c.text, 6, 0)) << c.text;
    EXPECT_EQ(t.Get(), c.ticks) << c.text;
  }
  // Refused for, in order: the '/' character, empty text, 19 characters, letters, no number, the
  // tab, and '*'.
  const char* refused[] = {"1/2/3/4", "", "1234567890123456789", "abc", ":", "1:2\t", "*1"};
  for (const char* text : refused) {
    ZnxTime t(123);
    EXPECT_FALSE(t.SetTimeString(text, 6, 0)) << text;
    // A refused text must leave the time unchanged.
    EXPECT_EQ(t.Get(), 123) << text;
  }
  ZnxTime t(5);
  EXPECT_FALSE(t.SetTimeString(nullptr, 6, 0));
  // Separators never select drop frame; the mode does.
  ZnxTime d;
  EXPECT_TRUE(d.SetTimeString("0:1:0;0", 8, 0));
  // Mode 8 alone decides how the fields map to ticks.
  EXPECT_EQ(d.Get(), 2773940648400);
}

TEST_F(ZnxTimeTextTest, ParseFrameCount) {
  // -2.3 frames: two whole frames before zero plus -30 hundredths, added the way the parser adds
  // them.
  const int64_t minus23 = -2 * kF30 + (-30 * kF30 + 99) / 100;
  const struct {
    const char* text;
    int64_t ticks;
  } accepted[] = {
      {"12", 12 * kF30},
      {"12.25", 12 * kF30 + (25 * kF30 + 99) / 100},
      {"12 (25)", 12 * kF30 + (25 * kF30 + 99) / 100},
      {"(50)", (50 * kF30 + 99) / 100},
      {"-2 (70)", minus23},
      {"-2.30", minus23},
      {"-(50)", (-50 * kF30 + 99) / 100},
      {"-(0)", kF30},
      {"0", 0},
  };
  for (const auto& c : accepted) {
    ZnxTime t(123);
    EXPECT_TRUE(t.SetTimeString(c.text, 6, 1)) << c.text;
    EXPECT_EQ(t.Get(), c.ticks) << c.text;
  }
  // '-abc' has a minus but no bracket, '1e300' and 'nan' fail the size check, and the last text is
  // refused by length alone.
  const char* refused[] = {"abc", "-abc", "1e300", "nan", "", "123456789012345678.9"};
  for (const char* text : refused) {
    ZnxTime t(123);
    EXPECT_FALSE(t.SetTimeString(text, 6, 1)) << text;
    EXPECT_EQ(t.Get(), 123) << text;
  }
  // Protocol 2 and mode 0 take the global settings.
  ZnxTime g;
  EXPECT_TRUE(g.SetTimeString("3", 0, 2));
  EXPECT_EQ(g.Get(), 3 * kF30);
}

TEST_F(ZnxTimeTextTest, DisplayFormsParseBack) {
  // Two and a half frames on each side of zero, a whole frame count, and a negative time a quarter
  // frame off a frame.
  for (int64_t ticks : {kF30 * 5 / 2, -kF30 * 5 / 2, kF30 * 7, int64_t{-3} * kF30 - kF30 / 4}) {
    ZnxTime t(ticks);
    char text[32];
    t.GetTimeString(text, sizeof text, 6, 6, 1);
    // The display form has a blank after the minus sign; the parser reads it without.
    std::string compact(text);
    if (compact.rfind("- ", 0) == 0) compact.erase(1, 1);
    ZnxTime back;
    ASSERT_TRUE(back.SetTimeString(compact.c_str(), 6, 1)) << compact;
    // A round trip may differ by at most one hundredth of a frame, the precision of the kind 6
    // leftover.
    EXPECT_NEAR(static_cast<double>(back.Get()), static_cast<double>(ticks), kF30 / 100.0)
        << compact;
  }
}

}  // namespace
