/*
 * Tests for LineBuffer and its records: which form a line takes and where its fields sit in bytes,
 * where highlighting starts, the three lookups, slot references, insertion and removal, scaling
 * and visibility. Each test builds its own LineBuffer and adds records with InsertLine, mostly
 * through AddLine, which fills in the fields the lookups read. The byte checks read the record
 * directly and expect a little-endian host.
 */
#include "uikit/orl/text/line_buffer.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/image_desc.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl {
namespace {

class LineBufferTest : public Testing::KitTest {};

// One line of `n` plain glyphs at (x, y) covering text [position, position + n).
Line* AddLine(LineBuffer* lines, uint32_t index, uint32_t n, int32_t x, int32_t y, uint32_t height, int32_t width,
              int64_t position) {
  // Short form with no slots. EXPECT rather than ASSERT, because gtest's ASSERT macros only work
  // in functions returning void.
  Line* line = lines->InsertLine(index, n, 0, false);
  EXPECT_NE(line, nullptr);
  line->SetX(x);
  line->SetY(y);
  line->SetHeight(height);
  line->SetWidth(width);
  line->SetTextPosition(position);
  line->SetTextLength(n);
  // One text position per glyph, so the char counts add up to the text length of n set above.
  for (uint32_t i = 0; i < n; ++i) line->GetGlyphs()[i].SetCharCount(1);
  return line;
}

TEST_F(LineBufferTest, FormChoiceAndRecordLayout) {
  struct Case {
    uint32_t glyphs;
    int32_t leading;
    uint32_t height;
    int32_t width;
    bool longForm;
  } cases[] = {
      {255, 0, 100, 100, false}, {256, 0, 100, 100, true},     {10, -128, 100, 100, false},
      {10, -129, 100, 100, true}, {10, 127, 100, 100, false},   {10, 128, 100, 100, true},
      {10, 0, 65535, 65535, false}, {10, 0, 65536, 100, true}, {10, 0, 100, 65536, true},
  };
  // Each pair of cases brackets a short-form field: glyph count 255/256 (one byte), leading
  // -128..127 (signed byte), height and width up to 65535 (16 bits each).
  for (const Case& c : cases) {
    EXPECT_EQ(Line::NeedsLongForm(c.glyphs, 0, c.leading, c.height, c.width), c.longForm)
        << c.glyphs << " glyphs, leading " << c.leading;
  }
  // A position or length the short form cannot hold moves the line to the long form.
  EXPECT_TRUE(Line::NeedsLongForm(1, 0, 0, 0, 0, 0xFFFFFF, 1));
  EXPECT_TRUE(Line::NeedsLongForm(1, 0, 0, 0, 0, 0, 256));
  // 3 glyphs of 8 bytes and 2 slots of 8 bytes add 40 to the header: 72 short, 88 long, which
  // InsertLine stores as the size.
  EXPECT_EQ(LineBuffer::LineSize(3, 2, false), 32u + 24 + 16);
  EXPECT_EQ(LineBuffer::LineSize(3, 2, true), 48u + 24 + 16);

  LineBuffer lines;
  Line* shortLine = lines.InsertLine(0, 3, 2, false);
  Line* longLine = lines.InsertLine(1, 3, 2, true);
  ASSERT_TRUE(shortLine && longLine);
  EXPECT_EQ(shortLine->GetSize(), 72u);
  EXPECT_TRUE(shortLine->IsShort());
  EXPECT_EQ(longLine->GetSize(), 88u);
  EXPECT_FALSE(longLine->IsShort());
  for (Line* line : {shortLine, longLine}) {
    EXPECT_EQ(line->GetHeader() & Line::Header_OwnsSlots, uint32_t(Line::Header_OwnsSlots));
    EXPECT_EQ(line->GetGlyphCount(), 3u);
    // Slots follow the glyphs at the next multiple of 8 and end with the record.
    const auto* base = reinterpret_cast<const unsigned char*>(line);
    const auto* slots = reinterpret_cast<const unsigned char*>(line->GetSlots());
    // Short glyphs start at 30 and end at 54, which rounds up to 56; long glyphs start at 42 and
    // end at 66, which rounds up to 72.
    EXPECT_EQ(size_t(slots - base), line->IsShort() ? 32u + 24 : 48u + 24);
    EXPECT_EQ(size_t(slots - base) + 16, line->GetSize());
  }
  // Short-form fields at their byte offsets.
  shortLine->SetParagraphId(0x11223344);
  shortLine->SetTextPosition(0x123456);
  shortLine->SetTextLength(0xAB);
  shortLine->SetLeading(-5);
  const auto* bytes = reinterpret_cast<const unsigned char*>(shortLine);
  // Paragraph id at 4, low byte first. Position 0x123456 fills bytes 8 to 10, with the length in
  // byte 11. Glyph count is at 28 and raw leading at 29.
  EXPECT_EQ(bytes[4], 0x44);
  EXPECT_EQ(bytes[8], 0x56);
  EXPECT_EQ(bytes[10], 0x12);
  EXPECT_EQ(bytes[11], 0xAB);
  EXPECT_EQ(bytes[28], 3);
  EXPECT_EQ(int8_t(bytes[29]), -5);
  EXPECT_EQ(shortLine->GetLeading(), 0);
  EXPECT_EQ(shortLine->GetRawLeading(), -5);
  // A position of all ones in 24 bits is no position.
  shortLine->SetTextPosition(-1);
  // Only the low 24 bits change, so the length byte read back below is untouched.
  EXPECT_EQ(shortLine->GetTextPosition(), -1);
  EXPECT_EQ(shortLine->GetTextLength(), 0xABu);
}

TEST_F(LineBufferTest, HighlighterStartsAtMinusOneForShortLineWithoutPosition) {
  LineBuffer lines;
  Line* line = AddLine(&lines, 0, 2, 0, 0, 100, 100, -1);
  Highlighter highlighter;
  HighlightDesc desc;
  desc.Flags = HighlightDesc::Flag_Background;
  desc.BackgroundColor = 0xFF0000FF;
  highlighter.AddRange(0, 100, desc);
  // The iterator starts at the line's position, read as unsigned; -1 lies beyond the range [0,
  // 100).
  GlyphIterator it(line, &highlighter);
  // Position -1 is past every end: nothing highlighted.
  EXPECT_EQ(it.GetBackgroundColor(), 0u);
  line->SetTextPosition(0);
  GlyphIterator it2(line, &highlighter);
  EXPECT_EQ(it2.GetBackgroundColor(), 0xFF0000FFu);
}

TEST_F(LineBufferTest, LookupsByYPointAndTextPosition) {
  LineBuffer lines;
  // Row 0: two lines side by side; then two more rows.
  AddLine(&lines, 0, 5, 0, 0, 200, 1000, 0);
  AddLine(&lines, 1, 5, 1000, 0, 200, 500, 5);
  AddLine(&lines, 2, 4, 0, 240, 200, 800, 10);
  Line* last = AddLine(&lines, 3, 3, 0, 480, 200, 800, 14);
  last->SetLeading(20);

  struct YCase {
    float y;
    int index;  // -1: none
  } yCases[] = {{0, 0}, {199, 0}, {200, -1}, {240, 2}, {439, 2}, {480, 3}, {699, 3}, {700, -1}, {-1, -1}};
  for (const YCase& c : yCases) {
    const LinePosition p = lines.FindLineByY(c.y);
    if (c.index < 0) {
      EXPECT_EQ(p.Buffer, nullptr) << "y " << c.y;
    } else {
      ASSERT_EQ(p.Buffer, &lines) << "y " << c.y;
      EXPECT_EQ(p.Index, uint32_t(c.index)) << "y " << c.y;
    }
  }
  struct PointCase {
    float x, y;
    int index;
  } pointCases[] = {{10, 10, 0}, {1000, 10, 1}, {1499, 10, 1}, {1500, 10, -1}, {799, 300, 2}, {800, 300, -1}};
  for (const PointCase& c : pointCases) {
    const LinePosition p = lines.FindLineAtPoint(c.x, c.y);
    EXPECT_EQ(p.Buffer ? int(p.Index) : -1, c.index) << c.x << "," << c.y;
  }
  struct PosCase {
    int64_t position;
    int index;
  } posCases[] = {{0, 0}, {4, 0}, {5, 0}, {6, 1}, {10, 1}, {11, 2}, {17, 3}, {18, -1}};
  for (const PosCase& c : posCases) {
    const LinePosition p = lines.FindLineByTextPos(c.position);
    EXPECT_EQ(p.Buffer ? int(p.Index) : -1, c.index) << "position " << c.position;
  }
  EXPECT_EQ(lines.GetMinLineHeight(), 200u);
  lines.SetFirstVisibleLine(2);
  // The offset is the first visible line's Y.
  EXPECT_EQ(lines.GetVScrollOffset(), 240);
  lines.SetFirstVisibleLine(9);
  // An index past the last line gives 0, and the setter still raises the flag.
  EXPECT_EQ(lines.GetVScrollOffset(), 0);
  EXPECT_TRUE(lines.GetFlags() & LineBuffer::Flag_ScrollChanged);
}

TEST_F(LineBufferTest, SlotsReleaseTheirReferencesAndOnlyCountWithTheSlotBit) {
  // The handle starts at one reference, held by the test; MakeFontSlot adds one.
  auto* handle = new FontHandle(nullptr, nullptr, "Box", 0, nullptr);
  auto* image = new ImageDesc;
  {
    LineBuffer lines;
    Line* line = lines.InsertLine(0, 3, 3, false);
    ASSERT_NE(line, nullptr);
    LineGlyph* g = line->GetGlyphs();
    uint64_t* slots = line->GetSlots();
    g[0].Flags = LineGlyph::Flag_HasSlots | LineGlyph::Flag_FontSlot | LineGlyph::Flag_ColorSlot;
    slots[0] = Line::MakeFontSlot(handle);
    slots[1] = Line::MakeColorSlot(0xFF112233);
    // Colour and image bits without the slot bit take no slot.
    g[1].Flags = LineGlyph::Flag_ColorSlot | LineGlyph::Flag_ImageSlot;
    g[2].Flags = LineGlyph::Flag_HasSlots | LineGlyph::Flag_ImageSlot;
    slots[2] = Line::MakeImageSlot(image);
    EXPECT_EQ(handle->GetRefCount(), 2);
    EXPECT_EQ(image->GetRefCount(), 2);
    EXPECT_EQ(lines.GetFirstFontHandle(), handle);
    {
      GlyphIterator it(line, nullptr);
      EXPECT_EQ(it.GetFontHandle(), handle);
      EXPECT_EQ(it.GetColor(), 0xFF112233u);
      EXPECT_EQ(it.GetImage(), nullptr);
      it.Next();
      EXPECT_EQ(it.GetImage(), nullptr);
      it.Next();
      EXPECT_EQ(it.GetImage(), image);
      // No font slot on glyph 2, so the handle from glyph 0 still applies.
      EXPECT_EQ(it.GetFontHandle(), handle);
      // The iterator holds its own reference, which it drops when it leaves scope below.
      EXPECT_EQ(handle->GetRefCount(), 3);
      it.Next();
      EXPECT_TRUE(it.IsFinished());
    }
    EXPECT_EQ(handle->GetRefCount(), 2);
    EXPECT_EQ(image->GetRefCount(), 2);
  }
  // Destroying the buffer released the slots the line owns; the test then drops its own
  // references.
  EXPECT_EQ(handle->GetRefCount(), 1);
  EXPECT_EQ(image->GetRefCount(), 1);
  handle->Release();
  image->Release();
}

TEST_F(LineBufferTest, RemovingLinesKeepsOrderAndFreesTheArray) {
  LineBuffer lines;
  for (uint32_t i = 0; i < 5; ++i) AddLine(&lines, i, 1, 0, int32_t(i * 100), 100, 10, i);
  // Insert in the middle: later lines move up.
  AddLine(&lines, 2, 1, 0, 999, 100, 10, 99);
  EXPECT_EQ(lines.GetLine(2)->GetY(), 999);
  EXPECT_EQ(lines.GetLine(3)->GetY(), 200);
  // Six lines exist, so index 9 is past the end.
  EXPECT_EQ(lines.InsertLine(9, 1, 0, false), nullptr);
  // Removes the lines at Y 100 and 999.
  lines.RemoveLines(1, 2);
  ASSERT_EQ(lines.GetLineCount(), 4u);
  EXPECT_EQ(lines.GetLine(1)->GetY(), 200);
  EXPECT_EQ(lines.GetLine(4), nullptr);
  // A count past the end removes the rest; capacity 0 shows the array itself was freed.
  lines.RemoveLines(0, 100);
  EXPECT_EQ(lines.GetLineCount(), 0u);
  EXPECT_EQ(lines.GetCapacity(), 0u);
}

TEST_F(LineBufferTest, ScaleKeepsSizesInWholeOrSixteenthPixels) {
  struct Case {
    float size, factor;
    uint16_t stored;
    bool sixteenths;
  } cases[] = {{12, 1.1f, 211, true}, {12, 1.5f, 18, false}, {12, 2.0f, 24, false}, {300, 2.0f, 600, false}};
  for (const Case& c : cases) {
    LineBuffer lines;
    Line* line = lines.InsertLine(0, 1, 0, false);
    ASSERT_NE(line, nullptr);
    LineGlyph& g = line->GetGlyphs()[0];
    g.SetSize(c.size);
    g.SetCharCount(3);
    g.SetAdvance(-200);
    line->SetHeight(100);
    line->SetLeading(-10);
    lines.Scale(c.factor);
    EXPECT_EQ(g.SizeAndCount & 0x0FFF, c.stored) << c.size << " x " << c.factor;
    EXPECT_EQ((g.Flags & LineGlyph::Flag_SizeInSixteenths) != 0, c.sixteenths) << c.size << " x " << c.factor;
    // Scaling keeps the char count in the top 4 bits and the sign of negative advances and
    // leading.
    EXPECT_EQ(g.GetCharCount(), 3u);
    EXPECT_EQ(g.GetAdvance(), int32_t(-200 * c.factor));
    EXPECT_EQ(line->GetHeight(), uint32_t(100 * c.factor));
    EXPECT_EQ(line->GetRawLeading(), int32_t(-10 * c.factor));
  }
}

TEST_F(LineBufferTest, VisibilityTestsAgainstTheViewHeight) {
  LineBuffer lines;
  // A view height of 500 plus 20 gives the limit of 520.
  lines.SetViewRect(Render::RectF{0, 0, 1000, 500});
  AddLine(&lines, 0, 1, 0, 0, 300, 10, 0);
  AddLine(&lines, 1, 1, 0, 300, 300, 10, 1);
  // The first line counts by its top, later lines by their bottom (limit 520).
  EXPECT_TRUE(lines.IsLineVisible(0, 0));
  EXPECT_FALSE(lines.IsLineVisible(1, 0));
  EXPECT_TRUE(lines.IsLineVisible(1, -80));
  EXPECT_FALSE(lines.FirstLineCrossesBottom(0));
  EXPECT_TRUE(lines.FirstLineCrossesBottom(300));
  EXPECT_FALSE(lines.FirstLineCrossesBottom(521));
}

}  // namespace
}  // namespace Calyxa::Orl
