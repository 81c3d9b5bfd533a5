// The text view's placement and scrolling: vertical alignment, rectangles that keep or rebuild
// the lines, the host's scroll notifications, scrolling a line to the bottom, exact glyph boxes
// and right or centred lines of a field whose width follows its text.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/test_box_font_view.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// 12 px box font: letters 120 twips wide, blanks 60, lines 241 twips high (ascent 188).
constexpr int32_t kRow = 188 + 53;

class Recorder : public TextViewListener {
 public:
  std::vector<std::string> Events;
  void OnHScrollChanged(TextView*, uint32_t value) override { Events.push_back("h" + std::to_string(value)); }
  void OnVScrollChanged(TextView*, uint32_t value) override { Events.push_back("v" + std::to_string(value)); }
  void OnScrollChanged(TextView*) override { Events.push_back("scroll"); }
  void OnLayoutChanged(TextView*) override { Events.push_back("formatted"); }
};

class TextViewScrollTest : public Testing::BoxFontViewTest {
 protected:
  void SetUp() override {
    BoxFontViewTest::SetUp();
    view_->SetMultiline(true);
  }
  // "L0\nL1\n..." : n lines of two letters each.
  void Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "\n" : "") + std::string("ab");
    view_->SetText(text.c_str());
  }
  float AreaTop() {
    view_->EnsureFormatted();
    return view_->GetLineBuffer().GetViewRect().y1;
  }
  void Align(ParagraphFormat::Align align) {
    ParagraphFormat p;
    p.InitByDefaultValues();
    p.SetAlignment(align);
    view_->SetParagraphFormat(p, 0, view_->GetTextLength());
  }
};

TEST_F(TextViewScrollTest, VerticalAlignmentPlacesTheTextArea) {
  struct Case {
    TextView::VAlign align;
    int lines;
    float top;  // of the text area
  } cases[] = {
      {TextView::VAlign_None, 1, 40},
      {TextView::VAlign_Top, 1, 40},
      {TextView::VAlign_Bottom, 1, 40 + 1000 - kRow},
      {TextView::VAlign_Center, 1, 40 + (1000 - kRow) / 2.0f},
      // Taller than the field: the lines that fit (four, 964 twips) stand at the bottom.
      {TextView::VAlign_Bottom, 10, 40 + 1000 - 4 * kRow},
      {TextView::VAlign_Center, 10, 40 + (1000 - 4 * kRow) / 2.0f},
  };
  for (const Case& c : cases) {
    Area(1000, 1000);
    Lines(c.lines);
    view_->SetVerticalAlignment(c.align);
    EXPECT_FLOAT_EQ(AreaTop(), c.top) << int(c.align) << " " << c.lines;
    // Points follow the text where it is drawn; boundaries stay in document space.
    EXPECT_EQ(view_->GetCharIndexAtPoint(50, c.top + 10), 0) << int(c.align);
    EXPECT_EQ(view_->GetCharIndexAtPoint(50, c.top - 10), -1) << int(c.align);
    Render::RectF box;
    ASSERT_TRUE(view_->GetCharBoundaries(0, &box));
    EXPECT_FLOAT_EQ(box.y1, 40);
  }
  // An auto-sized height keeps the edge the alignment names.
  Lines(1);
  view_->SetViewRect(Render::RectF{0, 1000, 500, 2000});
  view_->SetAutoSize(true, false);
  view_->SetVerticalAlignment(TextView::VAlign_Bottom);
  EXPECT_FLOAT_EQ(view_->GetFormattedViewRect().y2, 2000);
  EXPECT_FLOAT_EQ(view_->GetFormattedViewRect().y1, 2000 - kRow - 80);
  view_->SetVerticalAlignment(TextView::VAlign_Center);
  const Render::RectF centred = view_->GetFormattedViewRect();
  EXPECT_FLOAT_EQ((centred.y1 + centred.y2) / 2, 2000 - (kRow + 80) / 2.0f);
}

TEST_F(TextViewScrollTest, RectangleChangesKeepLinesOnlyWhenBreaksCannotChange) {
  struct Case {
    const char* name;
    bool wrap;
    TextView::VAlign align;
    TextView::AutoFit fit;
    Render::RectF to;
    bool kept;
  } cases[] = {
      {"wider, no wrap", false, TextView::VAlign_None, TextView::AutoFit_None, {0, 0, 2080, 1080}, true},
      {"taller", true, TextView::VAlign_None, TextView::AutoFit_None, {0, 0, 1080, 2080}, true},
      {"moved", true, TextView::VAlign_Top, TextView::AutoFit_None, {100, 100, 1180, 2180}, true},
      {"wider, wrapped", true, TextView::VAlign_None, TextView::AutoFit_None, {0, 0, 2080, 1080}, false},
      {"shorter, all shown", false, TextView::VAlign_None, TextView::AutoFit_None, {0, 0, 1080, 900}, false},
      {"bottom aligned", false, TextView::VAlign_Bottom, TextView::AutoFit_None, {0, 0, 1080, 2080}, false},
      {"auto-fit", false, TextView::VAlign_None, TextView::AutoFit_Shrink, {0, 0, 2080, 2080}, false},
  };
  for (const Case& c : cases) {
    view_->SetViewRect(Render::RectF{0, 0, 1080, 1080});
    view_->SetWordWrap(c.wrap);
    view_->SetVerticalAlignment(c.align);
    view_->SetAutoFit(c.fit);
    view_->SetText("ab cd\nef");
    ASSERT_EQ(view_->GetNumLines(), 2u) << c.name;
    // A mark in the first line's first glyph survives only if the line is kept.
    view_->GetLineBuffer().GetLine(0)->GetGlyphs()[0].Index = 7777;
    view_->SetViewRect(c.to);
    EXPECT_TRUE(view_->NeedsFormat()) << c.name;
    EXPECT_EQ(view_->NeedsFullFormat(), !c.kept) << c.name;
    EXPECT_EQ(view_->GetNumLines(), 2u) << c.name;
    EXPECT_EQ(view_->GetLineBuffer().GetLine(0)->GetGlyphs()[0].Index == 7777, c.kept) << c.name;
    EXPECT_FLOAT_EQ(view_->GetLineBuffer().GetViewRect().x1, c.to.x1 + 40) << c.name;
  }
  // The same rectangle again changes nothing.
  view_->EnsureFormatted();
  view_->SetViewRect(view_->GetViewRect());
  EXPECT_FALSE(view_->NeedsFormat());
}

TEST_F(TextViewScrollTest, TheHostHearsOfScrolls) {
  auto* recorder = new Recorder;
  view_->SetListener(recorder);
  Area(1000, 3 * kRow);
  Lines(10);
  view_->EnsureFormatted();
  // A new maximum counts as a scroll change.
  EXPECT_EQ(recorder->Events, (std::vector<std::string>{"scroll", "formatted"}));
  recorder->Events.clear();
  EXPECT_TRUE(view_->SetVScroll(99));
  EXPECT_FALSE(view_->SetVScroll(7));
  EXPECT_EQ(recorder->Events, (std::vector<std::string>{"v7"}));
  recorder->Events.clear();
  // Text taken away pulls the scroll back in the pass, once.
  view_->EditCommand(TextView::Edit_DeleteRange, TextView::EditArgs{0, 9 * 3});
  view_->EnsureFormatted();
  EXPECT_EQ(recorder->Events, (std::vector<std::string>{"v0", "scroll", "formatted"}));
  recorder->Events.clear();
  // A pass that moves nothing says only that it formatted.
  view_->SetPartialFormatNeeded();
  view_->EnsureFormatted();
  EXPECT_EQ(recorder->Events, (std::vector<std::string>{"formatted"}));
  recorder->Events.clear();
  view_->SetText("abcdefghijklmnopqrstuvwxyz");
  EXPECT_TRUE(view_->SetHScroll(600));
  EXPECT_EQ(recorder->Events.back(), "h600");
  view_->SetListener(nullptr);
  recorder->Release();
}

TEST_F(TextViewScrollTest, ScrollLineToBottom) {
  Area(1000, 3 * kRow);
  Lines(10);
  EXPECT_EQ(view_->GetMaxVScroll(), 7u);
  EXPECT_TRUE(view_->ScrollLineToBottom(6));
  EXPECT_EQ(view_->GetVScroll(), 4u);
  EXPECT_EQ(view_->GetBottomVScroll(), 6u);
  // A line already near the top scrolls back to the start; one past the end is refused.
  EXPECT_TRUE(view_->ScrollLineToBottom(1));
  EXPECT_EQ(view_->GetVScroll(), 0u);
  EXPECT_FALSE(view_->ScrollLineToBottom(10));
  EXPECT_EQ(view_->GetVScroll(), 0u);
}

TEST_F(TextViewScrollTest, ExactCharBoundaries) {
  Area(2000, 1000);
  view_->SetText("aW\nb");
  // 'a': its box is its advance wide (512 units at 12 px); from the baseline (188 below the
  // line's top) up by the font's ascent, down by its descent, in unrounded twips.
  Render::RectF box;
  ASSERT_TRUE(view_->GetExactCharBoundaries(0, &box));
  EXPECT_FLOAT_EQ(box.x1, 40);
  EXPECT_FLOAT_EQ(box.x2, 160);
  EXPECT_FLOAT_EQ(box.y1, 40 + 188 - 187.5f);
  EXPECT_FLOAT_EQ(box.y2, 40 + 188 + 52.5f);
  ASSERT_TRUE(view_->GetExactCharBoundaries(1, &box));
  EXPECT_FLOAT_EQ(box.x1, 160);
  EXPECT_FLOAT_EQ(box.x2, 400);
  // The paragraph's end, which GetCharBoundaries refuses, is a third of its half-blank advance.
  Render::RectF plain;
  EXPECT_FALSE(view_->GetCharBoundaries(2, &plain));
  ASSERT_TRUE(view_->GetExactCharBoundaries(2, &box));
  EXPECT_FLOAT_EQ(box.x1, 400);
  EXPECT_FLOAT_EQ(box.x2, 410);
  // The second line.
  ASSERT_TRUE(view_->GetExactCharBoundaries(3, &box));
  EXPECT_FLOAT_EQ(box.y1, 40 + kRow + 0.5f);
  EXPECT_FALSE(view_->GetExactCharBoundaries(5, &box));
  EXPECT_FALSE(view_->GetExactCharBoundaries(-1, &box));
  // An image: its own rectangle standing on the baseline.
  ArrayBuf<ImageDesc*> images;
  view_->SetHtmlText("x<img src=\"i\" width=\"10\" height=\"20\">", -1, false, &images);
  ASSERT_EQ(images.GetSize(), 1u);
  ASSERT_TRUE(view_->GetExactCharBoundaries(1, &box));
  EXPECT_FLOAT_EQ(box.x1, 160);
  EXPECT_FLOAT_EQ(box.x2, 360);
  EXPECT_FLOAT_EQ(box.y2 - box.y1, 400);
  images[0]->Release();
}

TEST_F(TextViewScrollTest, AlignedLinesOfAWidthThatFollowsTheText) {
  view_->SetViewRect(Render::RectF{0, 0, 2000, 1000});
  view_->SetAutoSize(true, true);
  view_->SetText("ab\nabcd");
  struct Case {
    ParagraphFormat::Align align;
    int32_t x0;  // of the short line; the long one sets the width
  } cases[] = {{ParagraphFormat::Align_Left, 0}, {ParagraphFormat::Align_Right, 240}, {ParagraphFormat::Align_Center, 120}};
  for (const Case& c : cases) {
    Align(c.align);
    TextView::LineMetrics m;
    ASSERT_TRUE(view_->GetLineMetrics(0, &m));
    EXPECT_EQ(m.X, c.x0) << int(c.align);
    ASSERT_TRUE(view_->GetLineMetrics(1, &m));
    EXPECT_EQ(m.X, 0) << int(c.align);
    EXPECT_FLOAT_EQ(view_->GetTextWidth(), 480);
    EXPECT_FLOAT_EQ(view_->GetViewRect().x2 - view_->GetViewRect().x1, 480 + 80);
  }
}

// The cursor records a render gets: {x1, y1, x2, y2} each.
std::vector<Render::RectF> Cursors(TextView* view) {
  TextLayout::Builder builder(GlobalHeap);
  view->PrepareRender(&builder);
  auto* layout = new (GlobalHeap) TextLayout(builder);
  std::vector<Render::RectF> out;
  uint8_t r[64];
  for (const uint8_t* p = layout->GetRecords(); p;) {
    const uint8_t* next = layout->ReadRecord(p, r);
    if (!next) break;
    if (r[0] == TextLayout::Record_Cursor) {
      Render::RectF box;
      std::memcpy(&box, r + 8, sizeof box);
      out.push_back(box);
    }
    p = next;
  }
  layout->Release();
  return out;
}

TEST_F(TextViewScrollTest, AFocusedEditorShowsItsCaret) {
  Area(1000, 2 * kRow);
  view_->SetText("abc\nde\nf");
  auto* editor = new TextEditor(false, true);
  editor->Attach(view_);
  view_->SetEditor(editor);
  EXPECT_TRUE(Cursors(view_).empty());  // not focused
  editor->SetFocused(true);
  EXPECT_TRUE(Cursors(view_).empty());  // focused, the cursor not shown yet
  editor->SetCursorVisible(true);
  struct Case {
    uint64_t caret;
    uint32_t scroll;
    bool shown;
    float x, y;
  } cases[] = {
      {2, 0, true, 40 + 240, 40},
      {6, 0, true, 40 + 240, 40 + kRow},  // the end of the second paragraph
      {8, 0, false, 0, 0},                // below the area
      {8, 1, true, 40 + 120, 40 + kRow},
      {0, 1, false, 0, 0},                // scrolled away above
  };
  for (const Case& c : cases) {
    editor->SetCaret(c.caret);
    view_->SetVScroll(c.scroll);
    const std::vector<Render::RectF> boxes = Cursors(view_);
    ASSERT_EQ(boxes.size(), c.shown ? 1u : 0u) << c.caret << " " << c.scroll;
    if (!c.shown) continue;
    EXPECT_FLOAT_EQ(boxes[0].x1, c.x) << c.caret;
    EXPECT_FLOAT_EQ(boxes[0].x2, c.x + 20) << c.caret;
    EXPECT_FLOAT_EQ(boxes[0].y1, c.y) << c.caret;
    EXPECT_FLOAT_EQ(boxes[0].y2, c.y + kRow) << c.caret;
  }
  editor->SetReadOnly(true);
  EXPECT_TRUE(Cursors(view_).empty());
  view_->SetEditor(nullptr);
  editor->Release();
}

TEST_F(TextViewScrollTest, WholeTextOperations) {
  Area(2000, 1000);
  view_->SetHtmlText("<p align=\"center\">one</p><p>two</p>");
  EXPECT_EQ(std::string(view_->GetText().ToCStr()), "one\ntwo");
  EXPECT_TRUE(view_->HasAlignedParagraphs());
  EXPECT_TRUE(view_->NeedsFullFormat());
  EXPECT_NE(std::string(view_->GetHtmlText().ToCStr()).find("ALIGN=\"CENTER\""), std::string::npos);
  // Single-line: the tags make no breaks.
  view_->SetMultiline(false);
  view_->SetHtmlText("<p>one</p><p>two</p>");
  EXPECT_EQ(std::string(view_->GetText().ToCStr()), "onetwo");
  view_->ReplaceText(u"XY", 5, 2);
  EXPECT_EQ(std::string(view_->GetText().ToCStr()), "onXYo");
  String out("> ");
  view_->GetText(&out);
  EXPECT_EQ(std::string(out.ToCStr()), "> onXYo");
  view_->SetText(u"plain");
  // Sizes are queries too: they format first.
  EXPECT_FLOAT_EQ(view_->GetTextWidth(), 4 * 120 + 60);
  EXPECT_FLOAT_EQ(view_->GetTextHeight(), kRow);
  EXPECT_EQ(view_->GetNumLines(), 1u);
  EXPECT_EQ(std::string(view_->GetText().ToCStr()), "plain");
}

}  // namespace
}  // namespace Calyxa::Orl
