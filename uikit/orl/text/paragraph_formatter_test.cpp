#include "uikit/orl/text/paragraph_formatter.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// The box font with a kerning pair (A, V: -128 units), no glyph of its own for U+00A0, and the
// metrics a test asks for.
class KernBoxFont : public Testing::BoxFont {
 public:
  KernBoxFont(float ascent, float descent, float leading) {
    Ascent = ascent;
    Descent = descent;
    Leading = leading;
  }
  int32_t GetGlyphIndex(uint16_t code) const override { return code == 0xA0 ? -1 : BoxFont::GetGlyphIndex(code); }
  float GetKerningAdjustment(uint16_t a, uint16_t b) const override { return a == 'A' && b == 'V' ? -128.0f : 0.0f; }
};

FontHandle* MakeKernHandle(float ascent, float descent, float leading) {
  auto* font = new KernBoxFont(ascent, descent, leading);
  auto* resource = new FontResource(font, ResourceKey());
  font->Release();
  auto* handle = new FontHandle(nullptr, resource, "Box", 0, nullptr);
  resource->Release();
  return handle;
}

// One laid-out glyph: its index, its x in twips from the view's text area, its advance.
struct Placed {
  uint32_t index;
  int32_t x;
  int32_t advance;
  bool operator==(const Placed&) const = default;
};

class ParagraphFormatterTest : public Testing::KitTest {
 protected:
  void TearDown() override {
    if (view_) view_->Release();
    if (handle_) handle_->Release();
    KitTest::TearDown();
  }
  // A view 80 twips wider than `available`, text of `pixels` size over the given font metrics.
  void Make(float available, float pixels = 12, float ascent = 800, float descent = 224, float leading = 0) {
    handle_ = MakeKernHandle(ascent, descent, leading);
    view_ = new TextView(nullptr, nullptr, nullptr);
    TextFormat format;
    format.InitByDefaultValues();
    format.SetFontHandle(handle_);
    format.SetFontSizeTwips(uint16_t(pixels * 20));
    view_->GetDocument()->SetDefaultTextFormat(format);
    ParagraphFormat paragraph;
    paragraph.InitByDefaultValues();
    view_->GetDocument()->SetDefaultParagraphFormat(paragraph);
    view_->SetViewRect(Render::RectF{0, 0, available + 80, 100000});
    view_->SetWordWrap(true);
  }
  void SetText(const std::u16string& text) { view_->GetDocument()->SetTextWide(text.c_str(), ptrdiff_t(text.size())); }
  void SetParagraph(const ParagraphFormat& format) { view_->GetDocument()->SetParagraphFormat(format, 0); }
  const LineBuffer& Format() {
    view_->SetFormatNeeded();
    view_->Format();
    return view_->GetLineBuffer();
  }
  // Glyphs of line i that stand for characters (the line end left out).
  std::vector<Placed> Glyphs(uint32_t i) {
    const Line* line = view_->GetLineBuffer().GetLine(i);
    std::vector<Placed> out;
    int32_t x = line->GetX();
    for (uint32_t k = 0; k < line->GetGlyphCount(); ++k) {
      const LineGlyph& g = line->GetGlyphs()[k];
      if (g.Flags & LineGlyph::Flag_LineEnd) continue;
      out.push_back(Placed{g.Index, x, g.GetAdvance()});
      x += g.GetAdvance();
    }
    return out;
  }

  FontHandle* handle_ = nullptr;
  TextView* view_ = nullptr;
};

TEST_F(ParagraphFormatterTest, TabsGoToTheStopsThenToTheDefaultInterval) {
  struct Case {
    float pixels;
    std::vector<uint32_t> stops;  // pixels
    std::u16string text;
    std::vector<int32_t> xs;  // x of each glyph
  } cases[] = {
      // Each tab uses up one stop; the third falls back to 32 px (640 twips) past the pen.
      {12, {50, 100}, u"\t\t\tx", {0, 1000, 2000, 2560}},
      // A stop behind the pen gives the tab no width.
      {12, {5}, u"aaaa\tx", {0, 120, 240, 360, 480, 480}},
      {12, {}, u"a\tb", {0, 120, 640}},
      {10, {}, u"a\tb", {0, 100, 480}},
      {10, {}, u"\tb", {0, 480}},
  };
  for (const Case& c : cases) {
    Make(10000, c.pixels);
    SetText(c.text);
    if (!c.stops.empty()) {
      ParagraphFormat format;
      ASSERT_TRUE(format.AllocTabStops(uint32_t(c.stops.size())));
      for (size_t i = 0; i < c.stops.size(); ++i) format.SetTabStop(uint32_t(i), c.stops[i]);
      format.SetFlagsWord(uint16_t(format.GetFlags() | ParagraphFormat::Present_TabStops));
      SetParagraph(format);
    }
    Format();
    std::vector<int32_t> xs;
    for (const Placed& p : Glyphs(0)) xs.push_back(p.x);
    EXPECT_EQ(xs, c.xs) << c.pixels << " px, " << c.stops.size() << " stops";
    TearDown();
    view_ = nullptr;
    handle_ = nullptr;
    KitTest::SetUp();
  }
}

TEST_F(ParagraphFormatterTest, AlignmentAndJustification) {
  // 12 px: letters 120 twips, blanks 60.
  struct Case {
    ParagraphFormat::Align align;
    float available;
    bool wrap;
    std::u16string text;
    std::vector<int32_t> x;      // per line
    std::vector<int32_t> width;  // per line
  } cases[] = {
      // "aa bb " wraps before "cc": 4 letters and an inner blank, the trailing blank not counted.
      {ParagraphFormat::Align_Left, 800, true, u"aa bb cc", {0, 0}, {540, 240}},
      {ParagraphFormat::Align_Right, 800, true, u"aa bb cc", {260, 560}, {540, 240}},
      {ParagraphFormat::Align_Center, 800, true, u"aa bb cc", {130, 280}, {540, 240}},
      // Justified: the inner blank takes 800 - 30 - 540 = 230 more; the last line stays.
      {ParagraphFormat::Align_Justify, 800, true, u"aa bb cc", {0, 0}, {770, 240}},
      // Two inner blanks share the extra by integer division; the line width takes it all.
      {ParagraphFormat::Align_Justify, 1000, true, u"a b c dddd", {0, 0}, {970, 480}},
      // Without word wrap nothing is stretched.
      {ParagraphFormat::Align_Justify, 800, false, u"aa bb", {0}, {540}},
      // A centred or right-aligned line wider than the field starts at 0.
      {ParagraphFormat::Align_Center, 300, false, u"aaaaaa", {0}, {720}},
      {ParagraphFormat::Align_Right, 300, false, u"aaaaaa", {0}, {720}},
  };
  for (const Case& c : cases) {
    Make(c.available);
    view_->SetWordWrap(c.wrap);
    SetText(c.text);
    ParagraphFormat format;
    format.SetAlignment(c.align);
    SetParagraph(format);
    const LineBuffer& lines = Format();
    std::vector<int32_t> x, width;
    for (uint32_t i = 0; i < lines.GetLineCount(); ++i) {
      x.push_back(lines.GetLine(i)->GetX());
      width.push_back(lines.GetLine(i)->GetWidth());
    }
    EXPECT_EQ(x, c.x) << int(c.align) << " " << c.available;
    EXPECT_EQ(width, c.width) << int(c.align) << " " << c.available;
    TearDown();
    view_ = nullptr;
    handle_ = nullptr;
    KitTest::SetUp();
  }
}

TEST_F(ParagraphFormatterTest, JustifiedBlanksGrowButTrailingOnesDoNot) {
  Make(1000);
  SetText(u"a b c dddd");
  ParagraphFormat format;
  format.SetAlignment(ParagraphFormat::Align_Justify);
  SetParagraph(format);
  Format();
  // "a b c " = 3 letters, 2 inner blanks and a trailing one: 480 wide, extra 1000 - 30 - 480 = 490.
  const std::vector<Placed> line = Glyphs(0);
  ASSERT_EQ(line.size(), 6u);
  EXPECT_EQ(line[1].advance, 60 + 245);
  EXPECT_EQ(line[3].advance, 60 + 245);
  EXPECT_EQ(line[5].advance, 60);
}

TEST_F(ParagraphFormatterTest, GlyphWidthsKerningSpacingAndMarks) {
  struct Case {
    std::u16string text;
    bool kerning;
    float spacing;  // twips
    int32_t width;
  } cases[] = {
      {u"AV", false, 0, 240},
      {u"AV", true, 0, 240 - 30},  // -128 units at 12 px
      {u"VA", true, 0, 240},       // the pair is ordered
      {u"a\u0301b", false, 0, 240},  // a combining accent adds no width
      {u"ab", false, 20, 240 + 40},
  };
  for (const Case& c : cases) {
    Make(10000);
    SetText(c.text);
    TextFormat format;
    format.SetKerning(c.kerning);
    if (c.spacing != 0) format.SetLetterSpacing(c.spacing);
    view_->GetDocument()->SetTextFormat(format, 0);
    const LineBuffer& lines = Format();
    EXPECT_EQ(lines.GetLine(0)->GetWidth(), c.width) << c.kerning << " " << c.spacing;
    TearDown();
    view_ = nullptr;
    handle_ = nullptr;
    KitTest::SetUp();
  }
}

TEST_F(ParagraphFormatterTest, NoBreakSpaceTakesTheBlankGlyphAndDoesNotBreak) {
  Make(5 * 120);
  SetText(u"aaa\u00A0bbb");
  const LineBuffer& lines = Format();
  // No break opportunity: the word breaks where it overflows.
  ASSERT_EQ(lines.GetLineCount(), 2u);
  const std::vector<Placed> first = Glyphs(0);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first[3].index, uint32_t(' '));
  EXPECT_EQ(first[3].advance, 60);
}

TEST_F(ParagraphFormatterTest, ATrailingBlankHangsPastTheMargin) {
  // 570 twips of text area (600 - 30): "aa bb" takes 540 and fits; with its blank it would take
  // 600. The blank hangs, so "bb" stays on the first line and "cc" starts the second.
  Make(600);
  SetText(u"aa bb cc");
  const LineBuffer& lines = Format();
  ASSERT_EQ(lines.GetLineCount(), 2u);
  EXPECT_EQ(lines.GetLine(0)->GetTextLength(), 6u);
  EXPECT_EQ(lines.GetLine(0)->GetWidth(), 540);
  EXPECT_EQ(lines.GetLine(1)->GetTextPosition(), 6);
  // Several blanks hang as one; a word that does not fit still goes to the next line.
  SetText(u"aa bb   cc");
  Format();
  ASSERT_EQ(lines.GetLineCount(), 2u);
  EXPECT_EQ(lines.GetLine(1)->GetTextPosition(), 8);
}

TEST_F(ParagraphFormatterTest, LinesBreakAfterHyphens) {
  Make(5 * 120);
  SetText(u"aaa-bbb");
  const LineBuffer& lines = Format();
  ASSERT_EQ(lines.GetLineCount(), 2u);
  EXPECT_EQ(lines.GetLine(0)->GetTextLength(), 4u);
  EXPECT_EQ(lines.GetLine(1)->GetTextPosition(), 4);
}

TEST_F(ParagraphFormatterTest, HeightsAndLeading) {
  struct Case {
    float ascent, descent, fontLeading;
    bool paragraphLeading;  // 5 px
    int32_t height, secondY;
  } cases[] = {
      // A font without metrics: (960 + 64) x 12 x 20 / 1024.
      {0, 0, 0, false, 240, 240},
      {800, 224, 0, false, 188 + 53, 241},
      {800, 224, 100, false, 241, 241 + 23},  // the font's leading when the paragraph gives none
      {800, 224, 100, true, 241, 241 + 100},
  };
  for (const Case& c : cases) {
    Make(10000, 12, c.ascent, c.descent, c.fontLeading);
    SetText(u"a\nb");
    if (c.paragraphLeading) {
      ParagraphFormat format;
      format.SetLeading(5);
      SetParagraph(format);
    } else {
      // The default paragraph format names a leading of 0; a format without one is what lets the font's through.
      ParagraphFormat none;
      view_->GetDocument()->SetDefaultParagraphFormat(none);
    }
    const LineBuffer& lines = Format();
    ASSERT_EQ(lines.GetLineCount(), 2u);
    EXPECT_EQ(lines.GetLine(0)->GetHeight(), uint32_t(c.height)) << c.ascent << " " << c.fontLeading;
    EXPECT_EQ(lines.GetLine(1)->GetY(), c.secondY) << c.ascent << " " << c.fontLeading;
    TearDown();
    view_ = nullptr;
    handle_ = nullptr;
    KitTest::SetUp();
  }
}

TEST_F(ParagraphFormatterTest, BulletsHangLeftOfTheText) {
  Make(5 * 120 + 700);
  SetText(u"aaa bbb");
  ParagraphFormat format;
  format.SetBullet(true);
  SetParagraph(format);
  const LineBuffer& lines = Format();
  ASSERT_EQ(lines.GetLineCount(), 2u);
  const std::vector<Placed> first = Glyphs(0);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], (Placed{0x2022, 400, 300}));
  EXPECT_EQ(first[1].x, 700);
  EXPECT_EQ(lines.GetLine(0)->GetTextPosition(), 0);
  EXPECT_EQ(lines.GetLine(1)->GetX(), 700);
  EXPECT_EQ(Glyphs(1)[0].index, uint32_t('b'));
}

TEST_F(ParagraphFormatterTest, InlineImagesTakeTheirWidthAndHeight) {
  Make(10000);
  SetText(u"a b");
  auto* image = new ImageDesc;
  image->Width = 400;
  image->Height = 600;
  image->Matrix.M[1][3] = -500;  // 500 twips above the baseline
  TextFormat withImage;
  withImage.SetImageDesc(image);
  view_->GetDocument()->SetTextFormat(withImage, 1, 2);
  const LineBuffer& lines = Format();
  ASSERT_EQ(lines.GetLineCount(), 1u);
  const std::vector<Placed> line = Glyphs(0);
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[1].index, 0xffffu);
  EXPECT_EQ(line[1].advance, 440);
  EXPECT_EQ(lines.GetLine(0)->GetWidth(), 120 + 440 + 120);
  EXPECT_EQ(lines.GetLine(0)->GetAscent(), 500u);
  EXPECT_EQ(lines.GetLine(0)->GetHeight(), 500u + 100u);
  GlyphIterator it(lines.GetLine(0), nullptr);
  it.Next();
  EXPECT_EQ(it.GetImage(), image);
  image->Release();
}

}  // namespace
}  // namespace Calyxa::Orl

namespace Calyxa::Orl {
namespace {

// A listener that breaks lines and reorders paragraphs as a test says, and records what it was
// asked.
class HookListener : public TextViewListener {
 public:
  uint8_t GetHostFlags() const override { return flags; }
  bool OnWordWrap(TextView*, WordWrapRequest* request) override {
    WordWrapRequest copy = *request;
    widths.push_back(std::vector<float>(request->Widths, request->Widths + request->LineLength + 1));
    text = std::u16string(request->Text, request->TextLength);
    requests.push_back(copy);
    if (answers.empty()) return false;
    const auto [position, hyphen] = answers.front();
    answers.erase(answers.begin());
    request->BreakPosition = position;
    request->ResultFlags = hyphen ? uint32_t(WordWrapRequest::Flag_Hyphen) : 0u;
    return true;
  }
  bool ReorderParagraph(const char16_t* source, size_t length, char16_t* visual, uint32_t* indexMap,
                        uint8_t* levels) override {
    ++reorders;
    if (!rightToLeft) return false;
    for (size_t i = 0; i < length; ++i) {
      visual[i] = source[i];
      indexMap[i] = badMap ? 0xFFFFFFFFu : uint32_t(i);
      levels[i] = 1;
    }
    return true;
  }

  uint8_t flags = 0;
  std::vector<std::pair<int64_t, bool>> answers;
  std::vector<WordWrapRequest> requests;
  std::vector<std::vector<float>> widths;
  std::u16string text;
  bool rightToLeft = false;
  bool badMap = false;
  int reorders = 0;
};

class FormatterHookTest : public ParagraphFormatterTest {
 protected:
  void Listen(uint8_t flags) {
    listener_ = new HookListener;
    listener_->flags = flags;
    view_->SetListener(listener_);
    listener_->Release();  // the view holds it
  }
  // The characters of line i in the order the line record holds them.
  std::u16string LineChars(uint32_t i) {
    std::u16string out;
    for (const Placed& p : Glyphs(i)) out += char16_t(p.index);
    return out;
  }
  HookListener* listener_ = nullptr;
};

// "aaaa bbbbbbbb" in 6 characters' room: the line overflows at its 7th character, with a break
// after the blank. The listener sees the line in twips and may choose another break; a hyphen
// it asks for ends the line at its own width (the box's right edge + 20 twips).
TEST_F(FormatterHookTest, TheListenerChoosesTheBreak) {
  Make(6 * 120);
  Listen(TextViewListener::Host_WordWrap);
  listener_->answers = {{3, true}};
  SetText(u"aaaa bbbbbbbb");
  const LineBuffer& lines = Format();
  ASSERT_FALSE(listener_->requests.empty());
  const WordWrapRequest& r = listener_->requests[0];
  EXPECT_EQ(r.LineStart, 0);
  EXPECT_EQ(r.LineLength, 6u);
  EXPECT_EQ(r.BreakPosition, 5) << "the formatter's own break: after the blank";
  EXPECT_EQ(r.AvailableWidth, 720.0f);
  EXPECT_EQ(r.LineWidth, 660.0f);
  EXPECT_EQ(r.WidthToBreak, 540.0f);
  EXPECT_EQ(r.HyphenWidth, 140.0f);
  EXPECT_EQ(listener_->widths[0], (std::vector<float>{0, 120, 240, 360, 480, 540, 660}));
  EXPECT_EQ(listener_->text, u"aaaa bbbbbbbb");
  ASSERT_GE(lines.GetLineCount(), 3u);
  EXPECT_EQ(lines.GetLine(0)->GetTextLength(), 3u);
  EXPECT_EQ(LineChars(0), u"aaa-");
  EXPECT_EQ(Glyphs(0).back().advance, 140);
  EXPECT_EQ(lines.GetLine(1)->GetTextPosition(), 3);
  // Later lines, which the listener leaves alone, break as usual.
  EXPECT_EQ(LineChars(1), u"a ");
  EXPECT_EQ(lines.GetLine(2)->GetTextPosition(), 5);
}

// Whatever the listener answers, a line keeps at least one character and no more than it had:
// the formatter always moves on.
TEST_F(FormatterHookTest, BreaksOutsideTheLineAreKeptInsideIt) {
  const struct {
    int64_t answer;
    bool hyphen;
    uint32_t firstLine;
  } cases[] = {
      {0, false, 1}, {-7, false, 1}, {1000, false, 6}, {5, false, 5}, {5, true, 5},
  };
  for (const auto& c : cases) {
    Make(6 * 120);
    Listen(TextViewListener::Host_WordWrap);
    listener_->answers = {{c.answer, c.hyphen}};
    SetText(u"aaaa bbbbbbbb");
    const LineBuffer& lines = Format();
    ASSERT_GE(lines.GetLineCount(), 2u) << c.answer;
    EXPECT_EQ(lines.GetLine(0)->GetTextLength(), c.firstLine) << c.answer;
    EXPECT_EQ(lines.GetLine(1)->GetTextPosition(), int64_t(c.firstLine)) << c.answer;
    uint32_t total = 0;
    for (uint32_t i = 0; i < lines.GetLineCount(); ++i) total += lines.GetLine(i)->GetTextLength();
    EXPECT_EQ(total, 14u) << "every character once, the terminator too";
    view_->Release();
    view_ = nullptr;
    handle_->Release();
    handle_ = nullptr;
  }
}

// Reordered paragraphs are laid out in the listener's order and each line is turned round; the
// terminator stays last. Off without the hook flag or with the view's bidirectional text off.
TEST_F(FormatterHookTest, ReorderedParagraphsAreShownRightToLeft) {
  Make(10000);
  Listen(TextViewListener::Host_Bidi);
  listener_->rightToLeft = true;
  SetText(u"abc\rxy");
  const LineBuffer& lines = Format();
  ASSERT_EQ(lines.GetLineCount(), 2u);
  EXPECT_EQ(LineChars(0), u"cba");
  EXPECT_EQ(LineChars(1), u"yx");
  const Line* first = lines.GetLine(0);
  EXPECT_TRUE(first->GetGlyphs()[first->GetGlyphCount() - 1].Flags & LineGlyph::Flag_LineEnd);
  EXPECT_TRUE(view_->GetModeD() & TextView::ModeD_BidiActive);
  EXPECT_EQ(listener_->reorders, 2);

  // Offsets outside the paragraph take the default format and break nothing.
  listener_->badMap = true;
  Format();
  EXPECT_EQ(LineChars(0), u"cba");

  view_->SetModeC(TextView::ModeC_BidiText, false);
  Format();
  EXPECT_EQ(LineChars(0), u"abc");
  EXPECT_FALSE(view_->GetModeD() & TextView::ModeD_BidiActive);
}

}  // namespace
}  // namespace Calyxa::Orl
