// The glyph fitter's snap tables and the font hinting heights they use.

#include "uikit/render/text/glyph_fitter.h"

#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/font/font.h"
#include "uikit/render/text/font_hinting.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace {

// A rectangle contour in font units, y down: top at -top, bottom at 0.
void Box(GlyphFitter& f, float x1, float top, float x2) {
  f.MoveTo(x1, 0);
  f.LineTo(x2, 0);
  f.LineTo(x2, -top);
  f.LineTo(x1, -top);
  f.ClosePath();
}

TEST(GlyphFitterTest, NoSizesChangeNothing) {
  GlyphFitter f(1024);
  Box(f, 0, 700, 500);
  f.FitGlyph(0, 0, 0, 0);
  for (int v : {-700, -350, 0, 100}) {
    EXPECT_EQ(f.FitY(v), v);
    EXPECT_EQ(f.FitX(v), v);
  }
}

TEST(GlyphFitterTest, InputCleanUp) {
  GlyphFitter f(1024);
  f.MoveTo(0, 0);
  f.LineTo(10.7f, 0);
  f.LineTo(10.2f, 0);  // the same integer point: stored once
  f.LineTo(10, 10);
  f.LineTo(0, 0);  // repeats the start
  EXPECT_EQ(f.GetPointCount(), 4u);
  EXPECT_EQ(f.GetPointX(1), 10);
  f.MoveTo(50, 50);
  f.LineTo(60, 60);  // two points: no part in bounds
  f.FitGlyph(16, 0, 0, 0);
  EXPECT_EQ(f.GetContourCount(), 2u);
  EXPECT_EQ(f.GetContourCount(0), 3u);
}

TEST(GlyphFitterTest, BaselineAndTopsSnapToTheGrid) {
  // 16 px at 1024 units: a step of 64 units.
  GlyphFitter f(1024);
  Box(f, 0, 700, 500);
  f.FitGlyph(16, 0, 0, 0);
  // The bottom (0) sits on a grid line; the top (-700) lies below the lower third, flagged as a
  // minimum in y-down units, and moves to the nearest grid line.
  EXPECT_EQ(f.FitY(0) % 64, 0);
  EXPECT_EQ(f.FitY(-700) % 64, 0);
  EXPECT_LE(std::abs(f.FitY(-700) + 700), 32);
  // Between snapped rows the mapping is monotonic.
  for (int y = -700; y < 0; ++y) EXPECT_LE(f.FitY(y), f.FitY(y + 1));
  // A step larger than the nominal size is no division by zero.
  GlyphFitter big(64);
  Box(big, 0, 40, 30);
  big.FitGlyph(200, 200, 0, 0);
  EXPECT_NEAR(big.FitY(0), 0, 1);
  EXPECT_NEAR(big.FitY(-40), -40, 1);
}

TEST(GlyphFitterTest, FlatTopNearCapHeightGoesToTheSnappedCap) {
  // y up here: a flat top at 712, cap height 700, step 64: the cap snaps to the next grid line
  // above 700, 704, and the top within a step above the cap goes there.
  GlyphFitter f(1024);
  f.MoveTo(0, 0);
  f.LineTo(500, 0);
  f.LineTo(500, 712);
  f.LineTo(0, 712);
  f.ClosePath();
  f.FitGlyph(16, 0, 500, 700);
  const int32_t capSnap = 64 * ((1024 + 64 + 700) / 64) - 1024;
  EXPECT_EQ(capSnap, 704);
  EXPECT_EQ(f.FitY(712), capSnap);
  EXPECT_EQ(f.FitY(0), 0);
}

class FontHintingTest : public Calyxa::Testing::KitTest {};

Orl::FontData* MakeFont(const char* name, uint32_t flags, const std::vector<std::pair<uint16_t, int16_t>>& tops) {
  auto* font = new Orl::FontData(name, flags);
  auto& advances = font->GetAdvanceTable();
  for (size_t i = 0; i < tops.size(); ++i) {
    font->AddGlyph(tops[i].first, nullptr);
    Orl::AdvanceRecord a;
    a.Advance = 500;
    a.YMin = int16_t(-tops[i].second * 20);
    a.Height = int16_t(tops[i].second * 20);
    advances.PushBack(a);
  }
  return font;
}

TEST_F(FontHintingTest, HeightsAndWarnings) {
  auto* log = new Calyxa::Testing::RecordingLog;
  Orl::FontData* font = MakeFont("Plain", 0, {{'T', 700}, {'x', 500}, {'y', 510}});
  EXPECT_EQ(GlyphTopHeight(*font, 'T'), 700);
  EXPECT_EQ(GlyphTopHeight(*font, 'H'), 0);
  CalcHintingHeights(font, log);
  EXPECT_EQ(font->CapitalTop, 700);
  EXPECT_EQ(font->LowerCaseTop, 500);
  font->Release();

  Orl::FontData* digits = MakeFont("Digits", Orl::Font::Flag_Bold | Orl::Font::Flag_Italic, {{'1', 700}, {'2', 700}});
  CalcHintingHeights(digits, log);
  EXPECT_EQ(digits->CapitalTop, -1);
  EXPECT_EQ(digits->LowerCaseTop, -1);
  CalcHintingHeights(digits, log);  // measured already: no second warning
  ASSERT_EQ(log->messages.size(), 1u);
  EXPECT_EQ(log->messages[0].text,
            "Font 'Digits Bold Italic': No hinting chars (any of 'HEFTUVWXZ' and 'zxvwy'). Auto-Hinting disabled.");
  digits->Release();
  log->Release();
}

}  // namespace
}  // namespace Calyxa::Render
