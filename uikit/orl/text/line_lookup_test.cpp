#include "uikit/orl/text/line_lookup.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/test_box_font_view.h"
#include "uikit/orl/text/text_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace Calyxa::Orl {
namespace {

class LineLookupTest : public Testing::KitTest {};

// The walks the look-ups stand for: from the first line, and from a line's first glyph.
int64_t WalkLineOfPosition(const LineBuffer& lines, int64_t position) {
  for (uint32_t i = 0; i < lines.GetLineCount(); ++i) {
    const Line* l = lines.GetLine(i);
    if (position >= l->GetTextPosition() && position < l->GetTextPosition() + int64_t(l->GetTextLength())) return i;
  }
  return -1;
}

int64_t WalkLineAtHeight(const LineBuffer& lines, float y) {
  for (uint32_t i = 0; i < lines.GetLineCount(); ++i) {
    const Line* l = lines.GetLine(i);
    const float top = float(l->GetY());
    if (y >= top && y < top + float(l->GetHeight()) + float(l->GetLeading())) return i;
  }
  return -1;
}

// The first line before the last whose band ends past the height, else the last line.
int64_t WalkLineEndingPast(const LineBuffer& lines, float y) {
  const uint32_t n = lines.GetLineCount();
  if (n == 0) return -1;
  uint32_t line = 0;
  while (line + 1 < n) {
    const Line* l = lines.GetLine(line);
    if (y < float(l->GetY()) + float(l->GetHeight()) + float(l->GetLeading())) break;
    ++line;
  }
  return line;
}

// Glyph index, pen, font slot and image slot value of the glyph holding the position; -1 for none.
struct Walked {
  int64_t Glyph = -1;
  int64_t At = 0;
  int32_t X = 0;
  uint64_t Font = 0;
  uint64_t Image = 0;
};

Walked WalkGlyphOfPosition(const Line* l, int64_t position) {
  Walked w;
  int64_t at = l->GetTextPosition();
  int32_t x = l->GetX();
  const uint64_t* slot = l->GetSlots();
  uint64_t font = 0;
  for (uint32_t i = 0; i < l->GetGlyphCount(); ++i) {
    const LineGlyph& g = l->GetGlyphs()[i];
    uint64_t image = 0;
    if (g.Flags & LineGlyph::Flag_HasSlots) {
      if (g.Flags & LineGlyph::Flag_FontSlot) font = *slot++;
      if (g.Flags & LineGlyph::Flag_ColorSlot) ++slot;
      if (g.Flags & LineGlyph::Flag_ImageSlot) image = *slot++;
    }
    if (g.GetCharCount() > 0 && position < at + g.GetCharCount()) return Walked{i, at, x, font, image};
    at += g.GetCharCount();
    x += g.GetAdvance();
  }
  return w;
}

Walked WalkGlyphAtX(const Line* l, float x) {
  float left = float(l->GetX());
  int64_t at = l->GetTextPosition();
  for (uint32_t i = 0; i < l->GetGlyphCount(); ++i) {
    const LineGlyph& g = l->GetGlyphs()[i];
    const float right = left + float(g.GetAdvance());
    if (g.GetCharCount() > 0 && x >= left && x < right) return Walked{i, at, 0, 0, 0};
    at += g.GetCharCount();
    left = right;
  }
  return Walked{};
}

struct GlyphSpec {
  int32_t advance;
  unsigned chars;
  uint16_t slotFlags;  // LineGlyph slot flags; Flag_HasSlots is added when any is set
};

struct LineSpec {
  int64_t position;
  uint32_t length;
  int32_t x, y;
  uint32_t height;
  int32_t leading;
  std::vector<GlyphSpec> glyphs;
};

// Slot values are small numbers that tell the slots apart, so the lines must not release them.
void Build(LineBuffer* lines, const std::vector<LineSpec>& specs) {
  uint64_t next = 1;
  for (const LineSpec& s : specs) {
    uint32_t slots = 0;
    for (const GlyphSpec& g : s.glyphs) {
      slots += ((g.slotFlags & LineGlyph::Flag_FontSlot) != 0) + ((g.slotFlags & LineGlyph::Flag_ColorSlot) != 0) +
               ((g.slotFlags & LineGlyph::Flag_ImageSlot) != 0);
    }
    Line* line = lines->InsertLine(lines->GetLineCount(), uint32_t(s.glyphs.size()), slots, true);
    ASSERT_NE(line, nullptr);
    line->SetHeader(line->GetHeader() & ~Line::Header_OwnsSlots);
    line->SetTextPosition(s.position);
    line->SetTextLength(s.length);
    line->SetX(s.x);
    line->SetY(s.y);
    line->SetHeight(s.height);
    line->SetLeading(s.leading);
    for (uint32_t i = 0; i < slots; ++i) line->GetSlots()[i] = next++;
    for (size_t i = 0; i < s.glyphs.size(); ++i) {
      LineGlyph& g = line->GetGlyphs()[i];
      g = LineGlyph{};
      g.SetAdvance(s.glyphs[i].advance);
      g.SetCharCount(s.glyphs[i].chars);
      if (s.glyphs[i].slotFlags) g.Flags |= uint16_t(s.glyphs[i].slotFlags | LineGlyph::Flag_HasSlots);
    }
  }
}

// Every query of a set, asked forwards, backwards and in a scrambled order (so that a look-up
// that goes on from the last one meets both directions), must give what the walk gives.
TEST_F(LineLookupTest, AnswersAsTheWalksFromTheStart) {
  constexpr uint16_t F = LineGlyph::Flag_FontSlot, C = LineGlyph::Flag_ColorSlot, I = LineGlyph::Flag_ImageSlot;
  const std::vector<GlyphSpec> mixed = {{100, 1, F}, {50, 2, C}, {0, 0, 0}, {-30, 1, I}, {70, 1, F | C | I},
                                        {100, 0, F}, {25, 3, 0}, {40, 1, 0}};
  const std::vector<GlyphSpec> plain = {{120, 1, 0}, {120, 1, 0}, {60, 1, 0}, {120, 1, 0}};
  struct Case {
    const char* name;
    std::vector<LineSpec> lines;
  } cases[] = {
      {"ordered", {{0, 10, 0, 0, 200, 20, mixed}, {10, 4, 40, 220, 200, 0, plain}, {14, 4, 0, 420, 240, 5, plain}}},
      {"empty lines between", {{0, 4, 0, 0, 200, 0, plain}, {4, 0, 0, 200, 0, 0, {}}, {4, 4, 0, 200, 200, 0, plain}}},
      // Overlapping text and overlapping bands: the first line that holds it wins.
      {"overlapping", {{0, 10, 0, 0, 300, 0, mixed}, {5, 4, 0, 100, 300, 0, plain}, {2, 4, 0, 50, 100, 0, plain}}},
      {"out of order", {{10, 4, 0, 300, 200, 0, plain}, {0, 10, 0, 0, 200, 0, mixed}}},
      {"long line past the short form", {{20000000, 10, -500, 1 << 25, 1 << 20, 100, mixed}}},
      // Glyphs that cover more text than the line says, and lines that end past the next one.
      {"glyphs past the line", {{0, 3, 0, 0, 100, 0, mixed}, {3, 4, 0, 100, 100, 0, mixed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineBuffer lines;
    Build(&lines, c.lines);
    std::vector<int64_t> positions;
    for (int64_t p = -2; p < 40; ++p) positions.push_back(p);
    for (const LineSpec& s : c.lines) {
      for (int64_t d = -2; d < 14; ++d) positions.push_back(s.position + d);
    }
    std::vector<float> heights = {-1, std::nanf(""), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
    std::vector<float> xs = {std::nanf(""), -1e9f};
    for (const LineSpec& s : c.lines) {
      for (float d = -50; d < 600; d += 7.5f) {
        heights.push_back(float(s.y) + d);
        xs.push_back(float(s.x) + d);
      }
    }
    auto scrambled = [](auto values) {
      auto backwards = values;
      std::reverse(backwards.begin(), backwards.end());
      auto mixedUp = values;
      for (size_t i = 0; i < mixedUp.size(); ++i) std::swap(mixedUp[i], mixedUp[(i * 7919 + 13) % mixedUp.size()]);
      values.insert(values.end(), backwards.begin(), backwards.end());
      values.insert(values.end(), mixedUp.begin(), mixedUp.end());
      return values;
    };
    LineLookup lookup;
    for (int64_t p : scrambled(positions)) {
      ASSERT_EQ(lookup.LineOfPosition(lines, p), WalkLineOfPosition(lines, p)) << p;
    }
    for (float y : scrambled(heights)) {
      ASSERT_EQ(lookup.LineAtHeight(lines, y), WalkLineAtHeight(lines, y)) << y;
      ASSERT_EQ(lookup.LineEndingPast(lines, y), WalkLineEndingPast(lines, y)) << y;
    }
    // Glyph look-ups on every line, the lines taken in turn and interleaved.
    for (int pass = 0; pass < 2; ++pass) {
      for (int64_t p : scrambled(positions)) {
        for (uint32_t li = 0; li < lines.GetLineCount(); ++li) {
          const uint32_t index = pass == 0 ? li : (li + uint32_t(p & 1)) % lines.GetLineCount();
          const Line* line = lines.GetLine(index);
          const Walked want = WalkGlyphOfPosition(line, p);
          LineLookup::Found found;
          const bool has = lookup.GlyphOfPosition(lines, index, p, &found);
          ASSERT_EQ(has, want.Glyph >= 0) << "line " << index << " position " << p;
          if (!has) continue;
          ASSERT_EQ(found.Glyph - line->GetGlyphs(), want.Glyph) << "line " << index << " position " << p;
          EXPECT_EQ(found.At, want.At);
          EXPECT_EQ(found.X, want.X);
          EXPECT_EQ(found.FontSlot ? *found.FontSlot : 0, want.Font);
          EXPECT_EQ(found.ImageSlot ? *found.ImageSlot : 0, want.Image);
        }
      }
      for (float x : scrambled(xs)) {
        for (uint32_t li = 0; li < lines.GetLineCount(); ++li) {
          const uint32_t index = pass == 0 ? li : (li + uint32_t(std::isnan(x) ? 0 : int64_t(x) & 1)) % lines.GetLineCount();
          const Line* line = lines.GetLine(index);
          const Walked want = WalkGlyphAtX(line, x);
          const LineGlyph* glyph = nullptr;
          int64_t at = 0;
          const bool has = lookup.GlyphAtX(lines, index, x, &glyph, &at);
          ASSERT_EQ(has, want.Glyph >= 0) << "line " << index << " x " << x;
          if (!has) continue;
          ASSERT_EQ(glyph - line->GetGlyphs(), want.Glyph) << "line " << index << " x " << x;
          EXPECT_EQ(at, want.At);
        }
      }
    }
  }
}

// Random documents: lines of random lengths (some empty), heights and leadings (some negative),
// one after another, and now and then a line out of order or overlapping the one before. Every
// line query gives what the walk from the first line gives.
TEST_F(LineLookupTest, LineQueriesOfRandomDocumentsAnswerAsTheWalks) {
  std::mt19937 random(138);
  for (int document = 0; document < 60; ++document) {
    SCOPED_TRACE(document);
    const bool disorder = document % 3 == 2;
    std::vector<LineSpec> specs;
    int64_t position = 0;
    int32_t y = 0;
    const int count = 1 + int(random() % 200);
    for (int i = 0; i < count; ++i) {
      const uint32_t length = random() % 5 == 0 ? 0 : 1 + random() % 40;
      const uint32_t height = 100 + random() % 300;
      const int32_t leading = int32_t(random() % 60) - 20;
      int64_t at = position;
      int32_t top = y;
      if (disorder && random() % 10 == 0) {
        at = std::max<int64_t>(0, position - int64_t(random() % 30));
        top = std::max(0, y - int32_t(random() % 500));
      }
      specs.push_back({at, length, 0, top, height, leading, {}});
      position = at + length;
      y = top + int32_t(height) + std::max(leading, 0) + int32_t(random() % 3);
    }
    LineBuffer lines;
    Build(&lines, specs);
    LineLookup lookup;
    for (int q = 0; q < 400; ++q) {
      const int64_t p = int64_t(random() % uint32_t(position + 20)) - 5;
      ASSERT_EQ(lookup.LineOfPosition(lines, p), WalkLineOfPosition(lines, p)) << p;
      const float h = float(int32_t(random() % uint32_t(y + 400)) - 100) + (random() % 2 ? 0.5f : 0.0f);
      ASSERT_EQ(lookup.LineAtHeight(lines, h), WalkLineAtHeight(lines, h)) << h;
      ASSERT_EQ(lookup.LineEndingPast(lines, h), WalkLineEndingPast(lines, h)) << h;
    }
  }
}

class LineLookupViewTest : public Testing::BoxFontViewTest {};

// A format pass moves lines and glyphs: what the queries found before must not answer after,
// also for the lines of a paragraph that the pass keeps and only renumbers.
TEST_F(LineLookupViewTest, QueriesFollowTheTextAfterAnEdit) {
  view_->SetMultiline(true);
  Area(2000, 2000);
  view_->SetText(u"abc def\nghi jkl\nmno", -1);
  Render::RectF before, after;
  ASSERT_TRUE(view_->GetCharBoundaries(9, &before));  // 'h'
  ASSERT_EQ(view_->GetLineIndexOfChar(9), 1);
  EXPECT_EQ(view_->GetCharIndexAtPoint(before.x1 + 1, before.y1 + 1), 9);
  TextView::EditArgs insert;
  // A letter in the first paragraph: the second keeps its lines, one position on.
  insert.Position = insert.End = 0;
  insert.Char = u'x';
  view_->EditCommand(TextView::Edit_InsertChar, insert);
  ASSERT_TRUE(view_->GetCharBoundaries(10, &after));
  EXPECT_EQ(after.x1, before.x1);
  EXPECT_EQ(after.y1, before.y1);
  ASSERT_TRUE(view_->GetExactCharBoundaries(10, &after));
  EXPECT_EQ(after.x1, before.x1);
  EXPECT_EQ(view_->GetCharIndexAtPoint(before.x1 + 1, before.y1 + 1), 10);
  // A wide letter at the start of the second line moves 'h' one place on and right.
  insert.Position = insert.End = 9;
  insert.Char = u'W';
  view_->EditCommand(TextView::Edit_InsertChar, insert);
  ASSERT_TRUE(view_->GetCharBoundaries(11, &after));
  EXPECT_EQ(after.x1, before.x1 + 240);
  EXPECT_EQ(after.y1, before.y1);
  EXPECT_EQ(view_->GetCharIndexAtPoint(before.x1 + 1, before.y1 + 1), 9);
  // A break before it moves it a line down.
  insert.Position = insert.End = 0;
  insert.Char = u'\n';
  view_->EditCommand(TextView::Edit_InsertChar, insert);
  EXPECT_EQ(view_->GetLineIndexOfChar(12), 2);
  ASSERT_TRUE(view_->GetExactCharBoundaries(12, &after));
  EXPECT_GT(after.y1, before.y1);
  EXPECT_EQ(view_->GetCharIndexAtPoint(before.x1 + 1, before.y1 + 1), 2);
}

}  // namespace
}  // namespace Calyxa::Orl
