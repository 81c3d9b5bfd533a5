/*
 * Checks the record stream that TextLayout::Build writes from a LineBuffer. Each test fills lines
 * through AddLine, with per-glyph font, colour and image slots, then builds a layout and reads its
 * records back into fixed-size copies. It checks their types, order and byte fields. The fixture's
 * box font handle is made in SetUp and released in TearDown, so tests can count its references,
 * and every test releases the layouts it builds. View rectangles, scroll, highlighters and
 * line-buffer flags are varied to drive colour, underline, background, culling and clipping
 * output, and the last test drives the Builder directly.
 */
#include "uikit/orl/text/text_layout.h"

#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/text_test_fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Render::RectF;

// One glyph for AddLine to place. Each of fontSlot, colorSlot and image adds one 64-bit slot to
// the line, and color is written only when colorSlot is set.
struct GlyphSpec {
  uint16_t index;
  int32_t advance;  // twips
  uint16_t flags = 0;
  uint32_t color = 0;  // with kColorSlot
  bool colorSlot = false;
  bool fontSlot = false;
  ImageDesc* image = nullptr;
};

// One record as ReadRecord unpacks it: bytes[0] is the type, and At reads a field at a byte
// offset.
struct Record {
  uint8_t type;
  uint8_t bytes[32];
  template <class T>
  T At(size_t offset) const {
    // memcpy instead of a pointer cast keeps the read well defined whatever the offset's
    // alignment.
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
  }
};

class TextLayoutTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // The argument 2 is the handle flag that the first test sees come back as Glyph_FauxBold on
    // every glyph record.
    handle_ = Testing::MakeBoxFontHandle(2);
  }
  void TearDown() override {
    // Drops the reference made in SetUp before the base class tears down.
    handle_->Release();
    KitTest::TearDown();
  }

  // A 10-pixel line of the glyphs at y, one character each from text position 0.
  Line* AddLine(LineBuffer* lines, const std::vector<GlyphSpec>& glyphs, int32_t y = 0) {
    // Counts one slot per font, colour or image a glyph carries, so InsertLine reserves as many as
    // the loop below writes; e.g. a glyph with font and colour plus a plain glyph gives 2.
    uint32_t slots = 0;
    for (const GlyphSpec& g : glyphs) slots += (g.colorSlot ? 1 : 0) + (g.fontSlot ? 1 : 0) + (g.image ? 1 : 0);
    Line* line = lines->InsertLine(lines->GetLineCount(), uint32_t(glyphs.size()), slots, false);
    line->SetY(y);
    // Height 240 and ascent 200 are in twips (12 and 10 px); tests expect the baseline at view top
    // + 200 and underlines between ascent and height.
    line->SetHeight(240);
    line->SetAscent(200);
    line->SetWidth(1000);
    line->SetTextPosition(0);
    line->SetTextLength(uint32_t(glyphs.size()));
    // slot advances through the line's slot array as glyphs are visited, so each glyph's slots
    // follow the previous glyph's.
    uint64_t* slot = line->GetSlots();
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const GlyphSpec& s = glyphs[i];
      LineGlyph& g = line->GetGlyphs()[i];
      g.Index = s.index;
      g.Flags = s.flags;
      g.SetAdvance(s.advance);
      // The 10-pixel size that the layout writes as 200 in its font record.
      g.SetSize(10);
      g.SetCharCount(1);
      // Flag_HasSlots marks any glyph owning at least one slot; the per-kind flags below say which
      // ones, written in the order font, colour, image.
      if (s.colorSlot || s.fontSlot || s.image) g.Flags |= LineGlyph::Flag_HasSlots;
      if (s.fontSlot) {
        g.Flags |= LineGlyph::Flag_FontSlot;
        *slot++ = Line::MakeFontSlot(handle_);
      }
      if (s.colorSlot) {
        g.Flags |= LineGlyph::Flag_ColorSlot;
        *slot++ = Line::MakeColorSlot(s.color);
      }
      if (s.image) {
        g.Flags |= LineGlyph::Flag_ImageSlot;
        *slot++ = Line::MakeImageSlot(s.image);
      }
    }
    return line;
  }

  // ReadRecord copies one record into r.bytes and returns the next position, or null after the
  // last, which ends the loop; a layout with no records gives an empty list.
  static std::vector<Record> Records(const TextLayout& layout) {
    std::vector<Record> out;
    const uint8_t* p = layout.GetRecords();
    Record r;
    while (p && (p = layout.ReadRecord(p, r.bytes)) != nullptr) {
      r.type = r.bytes[0];
      out.push_back(r);
    }
    return out;
  }
  static std::vector<uint8_t> Types(const std::vector<Record>& records) {
    std::vector<uint8_t> out;
    for (const Record& r : records) out.push_back(r.type);
    return out;
  }
  // Builds with the default text filter, then keeps the builder's clip rectangle in clip_ for the
  // culling tests. Constructs a layout from the builder that the caller must Release.
  TextLayout* BuildLayout(const LineBuffer& lines, const Highlighter* highlighter = nullptr, Log* log = nullptr) {
    TextLayout::Builder builder;
    TextLayout::Build(lines, &builder, highlighter, TextFilterDesc::MakeDefault(), log);
    clip_ = builder.ClipRect;
    return new TextLayout(builder);
  }

  FontHandle* handle_ = nullptr;
  // RectF{} when the build needed no clipping; tests compare against that.
  RectF clip_;
};

// One line traced: line start at view left 40 with baseline 40 + 200, then the first glyph's
// colour, font and handle records, then one glyph record per glyph.
TEST_F(TextLayoutTest, RecordStreamOfOneLine) {
  LineBuffer lines;
  lines.SetViewRect(RectF{40, 40, 2040, 1040});
  // 'c' is invisible yet still produces a glyph record, flagged Glyph_Invisible as well as faux
  // bold.
  AddLine(&lines, {{'a', 100, 0, 0xFF0000FF, true, true}, {'b', 100}, {'c', 100, LineGlyph::Flag_Invisible}});
  TextLayout* layout = BuildLayout(lines);
  const std::vector<Record> records = Records(*layout);
  using L = TextLayout;
  const std::vector<uint8_t> expected = {L::Record_LineStart, L::Record_Color,  L::Record_Font, L::Record_FontHandle,
                                         L::Record_Glyph,     L::Record_Glyph,  L::Record_Glyph};
  ASSERT_EQ(Types(records), expected);
  EXPECT_EQ(records[0].At<float>(4), 40.0f);
  EXPECT_EQ(records[0].At<float>(8), 240.0f);  // view top + ascent
  EXPECT_EQ(records[1].At<uint32_t>(4), 0xFF0000FFu);
  EXPECT_EQ(records[2].At<float>(4), 200.0f);  // 10 px in twips
  EXPECT_EQ(records[2].At<FontResource*>(8), handle_->GetResource());
  EXPECT_EQ(records[3].At<FontHandle*>(8), handle_);
  EXPECT_EQ(records[4].At<uint16_t>(2), 'a');
  EXPECT_EQ(records[4].At<float>(4), 100.0f);
  EXPECT_EQ(records[4].bytes[1], TextLayout::Glyph_FauxBold);  // handle flag 2
  EXPECT_EQ(records[6].bytes[1], TextLayout::Glyph_FauxBold | TextLayout::Glyph_Invisible);
  ASSERT_EQ(layout->GetFontCount(), 1u);
  ASSERT_EQ(layout->GetFontHandleCount(), 1u);
  // The line's slot and the layout each hold the handle.
  EXPECT_EQ(handle_->GetRefCount(), 3);
  layout->Release();
  EXPECT_EQ(handle_->GetRefCount(), 2);
}

// A first colour of 0 writes no colour record, while the later 0xFF00FF00 writes one just before
// its glyph.
TEST_F(TextLayoutTest, FirstColourZeroWritesNoColourRecord) {
  LineBuffer lines;
  lines.SetViewRect(RectF{0, 0, 2000, 1000});
  AddLine(&lines, {{'a', 100, 0, 0, true, true}, {'b', 100, 0, 0xFF00FF00, true}});
  TextLayout* layout = BuildLayout(lines);
  const std::vector<Record> records = Records(*layout);
  using L = TextLayout;
  const std::vector<uint8_t> expected = {L::Record_LineStart, L::Record_Font, L::Record_FontHandle, L::Record_Glyph,
                                         L::Record_Color,     L::Record_Glyph};
  EXPECT_EQ(Types(records), expected);
  layout->Release();
}

// Three underlined glyphs share one colour, and a highlight over 'b' and 'c' changes only the
// style. The underline splits there: 'a' at x 0, length 100, style 0, then 'b' and 'c' at x 100,
// length 200, style 2.
TEST_F(TextLayoutTest, SameColourOtherUnderlineStyleGivesTwoUnderlines) {
  LineBuffer lines;
  lines.SetViewRect(RectF{0, 0, 2000, 1000});
  AddLine(&lines, {{'a', 100, LineGlyph::Flag_Underline, 0xFF112233, true, true},
                   {'b', 100, LineGlyph::Flag_Underline},
                   {'c', 100, LineGlyph::Flag_Underline}});
  Highlighter highlighter;
  HighlightDesc desc;
  desc.Flags = 3;  // underline style 3, the text's own colour
  highlighter.AddRange(1, 2, desc);
  TextLayout* layout = BuildLayout(lines, &highlighter);
  std::vector<Record> underlines;
  for (const Record& r : Records(*layout)) {
    if (r.type == TextLayout::Record_Underline) underlines.push_back(r);
  }
  ASSERT_EQ(underlines.size(), 2u);
  struct Expect {
    float x, length;
    uint16_t style;
  } expected[] = {{0, 100, 0}, {100, 200, 2}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(underlines[i].At<float>(4), expected[i].x);
    // Underline y sits halfway between ascent and line height: 200 + (240 - 200) / 2 = 220.
    EXPECT_EQ(underlines[i].At<float>(8), 200.0f + (240 - 200) / 2);
    EXPECT_EQ(underlines[i].At<float>(12), expected[i].length);
    EXPECT_EQ(underlines[i].At<uint16_t>(2), expected[i].style);
    EXPECT_EQ(underlines[i].At<uint32_t>(16), 0xFF112233u);
  }
  layout->Release();
}

// Each highlight underline value maps to one layout style: 1 to 0, 2 to 1, 4 to 3, 6 to 5 and 7 to
// 0. A one-glyph line gives exactly one underline record per case.
TEST_F(TextLayoutTest, HighlightUnderlineStylesMapToLayoutStyles) {
  struct Case {
    uint8_t highlight;
    uint16_t layout;
  } cases[] = {{1, 0}, {2, 1}, {4, 3}, {6, 5}, {7, 0}};
  for (const Case& c : cases) {
    LineBuffer lines;
    lines.SetViewRect(RectF{0, 0, 2000, 1000});
    AddLine(&lines, {{'a', 100, 0, 0xFF000000, true, true}});
    Highlighter highlighter;
    HighlightDesc desc;
    desc.Flags = c.highlight;
    highlighter.AddRange(0, 1, desc);
    TextLayout* layout = BuildLayout(lines, &highlighter);
    int underlines = 0;
    for (const Record& r : Records(*layout)) {
      if (r.type != TextLayout::Record_Underline) continue;
      ++underlines;
      EXPECT_EQ(r.At<uint16_t>(2), c.layout) << int(c.highlight);
    }
    EXPECT_EQ(underlines, 1) << int(c.highlight);
    layout->Release();
  }
}

// Glyphs ending at or left of the view's left edge are culled. A clip rectangle is set only when a
// drawn glyph crosses the right edge, and it spans y -40 to 1040 around the 0 to 1000 view.
TEST_F(TextLayoutTest, HorizontalCullingAndClipping) {
  struct Case {
    float right;
    size_t glyphs;
    bool clipped;
  } cases[] = {
      {400, 3, false},  // the glyph at 300 ends exactly at the edge; the one at 400 ends the line
      {350, 3, true},   // the glyph at 300 straddles the right edge
  };
  for (const Case& c : cases) {
    LineBuffer lines;
    lines.SetViewRect(RectF{100, 0, c.right, 1000});
    lines.SetHScroll(100);
    // x starts at 100 (view left): scrolled to 0, so the first glyph ends exactly at the left
    // edge and is skipped.
    AddLine(&lines, {{'a', 100, 0, 0, false, true}, {'b', 100}, {'c', 100}, {'d', 100}, {'e', 100}});
    TextLayout* layout = BuildLayout(lines);
    size_t glyphs = 0;
    float lineStart = -1;
    for (const Record& r : Records(*layout)) {
      glyphs += r.type == TextLayout::Record_Glyph;
      if (r.type == TextLayout::Record_LineStart) lineStart = r.At<float>(4);
    }
    EXPECT_EQ(glyphs, c.glyphs) << c.right;
    EXPECT_EQ(lineStart, 100.0f) << c.right;
    // RectF{} stands for no clip.
    EXPECT_EQ(!(clip_ == RectF{}), c.clipped) << c.right;
    if (c.clipped) {
      EXPECT_EQ(clip_, (RectF{100, -40, c.right, 1040}));
    }
    layout->Release();
  }
}

// Four lines at y 0, 240, 480 and 720 in a view 500 tall. With culling only 2 line starts are
// written; Flag_NoCulling keeps all 4, and neither case needs a clip.
TEST_F(TextLayoutTest, VerticalCullingStopsAtTheFirstLineBelowTheView) {
  struct Case {
    uint8_t flags;
    size_t lineStarts;
  } cases[] = {{0, 2}, {LineBuffer::Flag_NoCulling, 4}};
  for (const Case& c : cases) {
    LineBuffer lines;
    lines.SetViewRect(RectF{0, 0, 2000, 500});
    lines.SetFlags(c.flags);
    for (int i = 0; i < 4; ++i) AddLine(&lines, {{'a', 100, 0, 0, false, true}}, i * 240);
    TextLayout* layout = BuildLayout(lines);
    size_t lineStarts = 0;
    for (const Record& r : Records(*layout)) lineStarts += r.type == TextLayout::Record_LineStart;
    EXPECT_EQ(lineStarts, c.lineStarts);
    EXPECT_EQ(clip_, RectF{});
    layout->Release();
  }
}

// One background record covers the whole highlighted run rather than one per glyph: colour, then
// the rectangle from x 100 to 300 and y 0 to the line height 240, spanning 'b' and 'c'.
TEST_F(TextLayoutTest, HighlightBackgroundsJoinAcrossGlyphs) {
  LineBuffer lines;
  lines.SetViewRect(RectF{0, 0, 2000, 1000});
  AddLine(&lines, {{'a', 100, 0, 0, false, true}, {'b', 100}, {'c', 100}, {'d', 100}});
  Highlighter highlighter;
  HighlightDesc desc;
  desc.Flags = HighlightDesc::Flag_Background;
  desc.BackgroundColor = 0xFF0000FF;
  highlighter.AddRange(1, 2, desc);
  TextLayout* layout = BuildLayout(lines, &highlighter);
  std::vector<Record> backgrounds;
  for (const Record& r : Records(*layout)) {
    if (r.type == TextLayout::Record_Background) backgrounds.push_back(r);
  }
  ASSERT_EQ(backgrounds.size(), 1u);
  EXPECT_EQ(backgrounds[0].At<uint32_t>(4), 0xFF0000FFu);
  EXPECT_EQ(backgrounds[0].At<float>(8), 100.0f);
  EXPECT_EQ(backgrounds[0].At<float>(12), 0.0f);
  EXPECT_EQ(backgrounds[0].At<float>(16), 300.0f);
  EXPECT_EQ(backgrounds[0].At<float>(20), 240.0f);
  layout->Release();
}

// An image slot whose descriptor has no render image writes no image record and logs exactly one
// message.
TEST_F(TextLayoutTest, ImageWithoutRenderImageIsLoggedAndSkipped) {
  auto* image = new ImageDesc;
  image->Width = 100;
  LineBuffer lines;
  lines.SetViewRect(RectF{0, 0, 2000, 1000});
  AddLine(&lines, {{'a', 100, 0, 0, false, true}, {0xffff, 100, 0, 0, false, false, image}});
  auto* log = new Testing::RecordingLog;
  TextLayout* layout = BuildLayout(lines, nullptr, log);
  for (const Record& r : Records(*layout)) EXPECT_NE(r.type, TextLayout::Record_Image);
  ASSERT_EQ(log->messages.size(), 1u);
  EXPECT_EQ(log->messages[0].id, 0x21000);
  EXPECT_EQ(log->messages[0].text, "An image in TextLayout is NULL");
  layout->Release();
  log->Release();
  image->Release();
}

// 128 glyph records fit the builder's inline stream, and the 129th moves it to the heap. Forty
// SetFontHandle calls with one handle keep a single list entry yet each writes a record. The size
// is 129 glyphs of 8 bytes, 40 handle records of 16 and one font record of 16. SetFont at 2048
// gives scale 2.
TEST_F(TextLayoutTest, BuilderMovesToTheHeapAndKeepsListsUnique) {
  TextLayout::Builder builder;
  for (int i = 0; i < 128; ++i) builder.AddGlyph(uint16_t(i), 1, false, false, false);
  EXPECT_TRUE(builder.IsStreamInline());
  builder.AddGlyph(1, 1, false, false, false);
  EXPECT_FALSE(builder.IsStreamInline());
  for (int i = 0; i < 40; ++i) builder.SetFontHandle(handle_);
  builder.SetFont(handle_->GetResource(), 2048);
  EXPECT_EQ(builder.GetFontHandleCount(), 1u);
  EXPECT_EQ(builder.GetCurrentScale(), 2.0f);  // the box font's nominal height is 1024
  TextLayout* layout = new TextLayout(builder);
  EXPECT_EQ(layout->GetRecordsSize(), 129u * 8 + 40 * 16 + 16);
  EXPECT_EQ(Records(*layout).size(), 129u + 40 + 1);
  layout->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
