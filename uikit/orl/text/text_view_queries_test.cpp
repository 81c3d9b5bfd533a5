/*
 * Tests the text view's queries and edits on a multiline view built with the box font fixture. It
 * covers edit commands under a length limit, backspace over list formatting, scroll maxima, and
 * line and character lookups by index and by point. It also covers auto-size and auto-fit, partial
 * formatting passes that must agree with full ones, and selection, links and typing formats. Each
 * test sets text through the view's document, sizes the area with Area, and checks results against
 * numbers worked from the font's fixed advances and line height.
 */
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/test_box_font_view.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl {
namespace {

// 12 px box font: letters 120 twips wide ('W' 240, 'i' and blanks 60), lines 241 twips high.
constexpr int32_t kLine = 188 + 53;

// Turns multiline on before each test, so newlines in the text start new paragraphs and lines.
class TextViewQueriesTest : public Testing::BoxFontViewTest {
 protected:
  void SetUp() override {
    BoxFontViewTest::SetUp();
    view_->SetMultiline(true);
  }
  // Hands a new editor to the view and releases the creating reference right after; tests use this
  // to see how an editor changes scroll limits and text height.
  void Editable() {
    auto* editor = new TextEditor(false, true);
    view_->SetEditor(editor);
    editor->Release();
  }
  // Reads the document's wide text into a buffer and strips trailing zero characters, so
  // comparisons with u"..." literals do not depend on any terminator the buffer keeps.
  std::u16string Text() {
    WStringBuffer buffer(nullptr, 0);
    view_->GetDocument()->GetTextWide(&buffer);
    std::u16string s(buffer.GetText(), buffer.GetLength());
    while (!s.empty() && s.back() == 0) s.pop_back();
    return s;
  }
};

TEST_F(TextViewQueriesTest, EditsKeepWithinTheLimit) {
  using Args = TextView::EditArgs;
  // Each case starts from its start text, runs one edit and expects the returned count and the
  // resulting text.
  struct Case {
    const char* start;
    TextView::EditKind kind;
    Args args;
    int64_t result;
    std::u16string after;
  } cases[] = {
      {"abcd", TextView::Edit_InsertChar, Args{4, 4, u'e'}, 1, u"abcde"},
      {"abcde", TextView::Edit_InsertChar, Args{5, 5, u'f'}, 0, u"abcde"},
      {"abcd", TextView::Edit_InsertText, Args{4, 4, 0, u"xyz"}, 1, u"abcdx"},
      {"abcd", TextView::Edit_InsertText, Args{0, 0, 0, u"xyz"}, 1, u"xabcd"},
      {"abcde", TextView::Edit_InsertText, Args{5, 5, 0, u"xyz"}, 0, u"abcde"},
      // A replacement counts the room its range leaves.
      {"abcde", TextView::Edit_ReplaceWithText, Args{1, 3, 0, u"xyz"}, 2, u"axyde"},
      {"abcde", TextView::Edit_ReplaceWithChar, Args{4, 2, u'q'}, 1, u"abqe"},
      {"abcde", TextView::Edit_DeleteRange, Args{4, 1}, 3, u"ae"},
      {"abcde", TextView::Edit_DeleteChar, Args{0}, 1, u"bcde"},
      {"abcde", TextView::Edit_DeleteChar, Args{5}, 0, u"abcde"},
      {"abcde", TextView::Edit_Backspace, Args{0}, 0, u"abcde"},
      {"abcde", TextView::Edit_Backspace, Args{2}, 1, u"acde"},
  };
  // With a limit of 5, an insert keeps only what fits: "xyz" into "abcd" keeps just "x"; a
  // replacement from 1 to 3 frees two characters, so "xy" goes in and the result is 2; deleting
  // from 1 to 4 reports the 3 removed.
  view_->SetMaxLength(5);
  for (const Case& c : cases) {
    view_->GetDocument()->SetText(c.start);
    EXPECT_EQ(view_->EditCommand(c.kind, c.args), c.result) << c.start << " kind " << int(c.kind);
    EXPECT_EQ(Text(), c.after) << c.start << " kind " << int(c.kind);
  }
  // A limit of zero lifts the bound: all three characters of "xyz" go in after "abcde".
  view_->SetMaxLength(0);
  view_->GetDocument()->SetText("abcde");
  EXPECT_EQ(view_->EditCommand(TextView::Edit_InsertText, Args{5, 5, 0, u"xyz"}), 3);
}

TEST_F(TextViewQueriesTest, BackspaceTakesBulletThenIndentThenBreak) {
  view_->GetDocument()->SetText("ab\ncd");
  ParagraphFormat listed;
  listed.SetBullet(true);
  listed.SetIndent(10);
  // Position 3 is the start of "cd" ("ab\n" takes 0 to 2), so the range 3 to 4 gives only the
  // second paragraph a bullet and an indent of 10.
  view_->GetDocument()->SetParagraphFormat(listed, 3, 4);
  const TextView::EditArgs at{3};
  // Backspace at a paragraph's start removes list formatting before any text: the first press
  // drops the bullet, keeps the indent and deletes nothing.
  EXPECT_EQ(view_->EditCommand(TextView::Edit_Backspace, at), 0);
  EXPECT_FALSE(view_->GetDocument()->GetParagraph(1)->GetFormat()->IsBullet());
  EXPECT_EQ(view_->GetDocument()->GetParagraph(1)->GetFormat()->GetIndent(), 10);
  EXPECT_EQ(view_->EditCommand(TextView::Edit_Backspace, at), 0);
  EXPECT_EQ(view_->GetDocument()->GetParagraph(1)->GetFormat()->GetIndent(), 0);
  EXPECT_EQ(Text(), u"ab\ncd");
  // Only once bullet and indent are gone does backspace delete the break, returning 1 and joining
  // the paragraphs.
  EXPECT_EQ(view_->EditCommand(TextView::Edit_Backspace, at), 1);
  EXPECT_EQ(Text(), u"abcd");
}

TEST_F(TextViewQueriesTest, MaximumScrolls) {
  // 20 letters: 2400 twips of text in a 1000-twip area without word wrap.
  view_->GetDocument()->SetText("aaaaaaaaaaaaaaaaaaaa");
  Area(1000, 1000);
  // The horizontal maximum is text width less visible width, 2400 - 1000 = 1400; a larger request
  // is clamped to it yet still reports a change.
  EXPECT_EQ(view_->GetMaxHScroll(), 1400u);
  EXPECT_TRUE(view_->SetHScroll(5000));
  EXPECT_EQ(view_->GetHScroll(), 1400u);
  Editable();
  // With an editor attached the maximum rises to 2600; with word wrap on nothing overflows, so it
  // is 0.
  EXPECT_EQ(view_->GetMaxHScroll(), 2600u);
  view_->SetWordWrap(true);
  EXPECT_EQ(view_->GetMaxHScroll(), 0u);
  view_->SetEditor(nullptr);

  // Four lines, the last one empty, two lines high.
  view_->GetDocument()->SetText("a\nb\nc\n");
  // Ten twips more than two lines, so two full lines fit.
  Area(1000, 2 * kLine + 10);
  ASSERT_EQ(view_->GetNumLines(), 4u);
  EXPECT_EQ(view_->GetMaxVScroll(), 1u);  // read-only: the empty line need not show
  EXPECT_TRUE(view_->SetVScroll(9));
  EXPECT_EQ(view_->GetVScroll(), 1u);
  EXPECT_EQ(view_->GetBottomVScroll(), 2u);
  // Text that shrinks brings the scroll back within its end.
  view_->GetDocument()->SetText("a");
  EXPECT_EQ(view_->GetVScroll(), 0u);
  view_->GetDocument()->SetText("a\nb\nc\n");
  Editable();
  // With an editor the empty fourth line counts, so the maximum grows from 1 to 2.
  EXPECT_EQ(view_->GetMaxVScroll(), 2u);
  // The final empty line adds height only where a caret can go to it.
  view_->SetFormatNeeded();
  view_->EnsureFormatted();
  EXPECT_EQ(view_->GetTextHeight(), 4.0f * kLine);
  view_->SetEditor(nullptr);
  view_->SetFormatNeeded();
  view_->EnsureFormatted();
  EXPECT_EQ(view_->GetTextHeight(), 3.0f * kLine);
}

TEST_F(TextViewQueriesTest, LinesAndCharacters) {
  view_->GetDocument()->SetText("ab cd\nef");
  // 420 twips wide: "ab " takes 300, and "cd" would need 240 more, so the line breaks after the
  // blank.
  Area(3 * 120 + 60, 2000);
  view_->SetWordWrap(true);
  // "ab |cd\n|ef": the last line does not count the document's final terminator
  ASSERT_EQ(view_->GetNumLines(), 3u);
  struct Row {
    int64_t line, offset, length;
    bool endsParagraph;
  } rows[] = {{0, 0, 3, false}, {1, 3, 3, true}, {2, 6, 2, true}, {3, -1, -1, false}, {-1, -1, -1, false}};
  for (const Row& r : rows) {
    bool ends = false;
    EXPECT_EQ(view_->GetLineOffset(r.line), r.offset) << r.line;
    EXPECT_EQ(view_->GetLineLength(r.line, &ends), r.length) << r.line;
    if (r.length >= 0) {
      EXPECT_EQ(ends, r.endsParagraph) << r.line;
    }
  }
  struct Char {
    int64_t position, line;
  } chars[] = {{0, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {7, 2}, {99, -1}, {-1, -1}};
  for (const Char& c : chars) EXPECT_EQ(view_->GetLineIndexOfChar(c.position), c.line) << c.position;
  // Each line's text keeps its trailing blank or newline; the last line has none.
  const std::u16string texts[] = {u"ab ", u"cd\n", u"ef"};
  for (int64_t i = 0; i < 3; ++i) {
    int64_t n = 0;
    const char16_t* text = view_->GetLineText(i, &n);
    ASSERT_TRUE(text) << i;
    EXPECT_EQ(std::u16string(text, size_t(n)), texts[i]) << i;
  }
  int64_t none = 0;
  EXPECT_EQ(view_->GetLineText(3, &none), nullptr);
  // Position 4 lies in "ab cd\n", which starts at 0; position 7 lies in "ef", which starts at 6.
  EXPECT_EQ(view_->GetFirstCharInParagraph(4), 0);
  EXPECT_EQ(view_->GetFirstCharInParagraph(7), 6);
  // GetParagraphLength(1) covers "ab cd\n", six characters counting the newline.
  EXPECT_EQ(view_->GetParagraphLength(1), 6);

  Render::RectF box;
  ASSERT_TRUE(view_->GetCharBoundaries(4, &box));
  EXPECT_EQ(box, (Render::RectF{40 + 120, 40 + kLine, 40 + 240, 40 + 2 * kLine}));
  EXPECT_FALSE(view_->GetCharBoundaries(5, &box));  // the paragraph's end
  // Position 8 lies past the last character.
  EXPECT_FALSE(view_->GetCharBoundaries(8, &box));

  TextView::LineMetrics m{};
  ASSERT_TRUE(view_->GetLineMetrics(2, &m));
  EXPECT_EQ(m.Width, 240);
  EXPECT_EQ(m.Height, kLine);
  EXPECT_EQ(m.Ascent, 188);
  EXPECT_EQ(m.Descent, 53);
  EXPECT_FALSE(view_->GetLineMetrics(3, &m));

  // Points in the field's space: the gutter first.
  struct Point {
    float x, y;
    int64_t index;
  } points[] = {{40, 40, 0},       {40 + 119, 40 + 10, 0}, {40 + 120, 40, 1},       {40 + 239, 40, 1},
                {40 + 250, 40, -1},  // the trailing blank lies past the line's width
               
                {39, 40, -1},      {40 + 300, 40, -1},     {40 + 130, 40 + kLine, 4}, {40 + 10, 40 + 2 * kLine + 5, 6},
                {40, 40 + 3 * kLine, -1}};
  for (const Point& p : points) EXPECT_EQ(view_->GetCharIndexAtPoint(p.x, p.y), p.index) << p.x << ", " << p.y;
  EXPECT_EQ(view_->GetLineIndexAtPoint(0, 40 + kLine + 1), 1);

  // Carets: past a glyph beyond half its advance, never past the paragraph's end.
  struct Caret {
    float x, y;
    int64_t position;
  } carets[] = {{0, 0, 0},         {40 + 59, 40, 0},          {40 + 61, 40, 1},     {40 + 5000, 40, 3},
                {40 + 5000, 40 + kLine, 5}, {40 + 5000, -500, 3}, {40 + 200, 99999, 8}, {40 + 130, 40 + kLine, 4}};
  for (const Caret& c : carets) EXPECT_EQ(view_->GetCursorPosAtPoint(c.x, c.y), c.position) << c.x << ", " << c.y;
  EXPECT_EQ(view_->GetCursorPosInLine(7, 0), -1);
}

TEST_F(TextViewQueriesTest, AutoSizeKeepsTheEdgeItsAlignmentNames) {
  // The 2000-wide rect from 1000 to 3000 shrinks to "ab" (240) plus 80 of gutters: left keeps x
  // 1000, right keeps 3000, and centre keeps the midpoint 2000, giving 1840 to 2160.
  struct Case {
    TextView::AutoSizeAlign align;
    Render::RectF rect;
  } cases[] = {
      {TextView::AutoSizeAlign_Left, {1000, 0, 1000 + 240 + 80, kLine + 80}},
      {TextView::AutoSizeAlign_Right, {3000 - 240 - 80, 0, 3000, kLine + 80}},
      {TextView::AutoSizeAlign_Center, {2000 - 160, 0, 2000 + 160, kLine + 80}},
  };
  for (const Case& c : cases) {
    // Auto-size is switched off and the rect reset each round, so every alignment starts from the
    // same 2000-wide rect.
    view_->SetAutoSize(false, false);
    view_->SetViewRect(Render::RectF{1000, 0, 3000, 500});
    view_->GetDocument()->SetText("ab");
    view_->SetAutoSizeAlignment(c.align);
    view_->SetAutoSize(true, true);
    view_->EnsureFormatted();
    EXPECT_EQ(view_->GetViewRect(), c.rect) << int(c.align);
  }
}

TEST_F(TextViewQueriesTest, AutoFitShrinksButKeepsLinesReadable) {
  // Twenty letters make 2400 twips; a fit-by-shrinking scale that would bring lines below 120
  // twips is held at 120 / 241.
  struct Case {
    TextView::AutoFit mode;
    float areaWidth;
    float textWidth;  // after the pass
    uint32_t lineHeight;
  } cases[] = {
      {TextView::AutoFit_Shrink, 1200, 1200, uint32_t(kLine * 0.5f)},  // twice too wide: halved
      {TextView::AutoFit_Shrink, 600, 2400 * (120.0f / kLine), 120},    // a quarter would pass 120 twips
      {TextView::AutoFit_Shrink, 3000, 2400, kLine},                    // fits: untouched
      {TextView::AutoFit_None, 1200, 2400, kLine},
  };
  for (const Case& c : cases) {
    view_->GetDocument()->SetText("aaaaaaaaaaaaaaaaaaaa");
    Area(c.areaWidth, 2000);
    view_->SetAutoFit(c.mode);
    view_->EnsureFormatted();
    EXPECT_FLOAT_EQ(view_->GetTextWidth(), c.textWidth) << c.areaWidth;
    EXPECT_EQ(view_->GetLineBuffer().GetLine(0)->GetHeight(), c.lineHeight) << c.areaWidth;
    // Only the shrink mode sets a minimum line height of at least 120.
    EXPECT_GE(view_->GetLineBuffer().GetMinLineHeight(), c.mode == TextView::AutoFit_None ? 0u : 120u);
  }
}

// A pass after edits rebuilds only the changed paragraphs' lines, and gives the lines a full pass
// gives.
TEST_F(TextViewQueriesTest, PartialPassesMatchFullPasses) {
  // Records each line's position, length, x, y and width, plus the total text size, as one string,
  // so a partial pass can be compared with a full pass.
  auto dump = [&]() {
    std::string out;
    const LineBuffer& lines = view_->GetLineBuffer();
    for (uint32_t i = 0; i < lines.GetLineCount(); ++i) {
      const Line* l = lines.GetLine(i);
      out += std::to_string(l->GetTextPosition()) + ' ' + std::to_string(l->GetTextLength()) + ' ' +
             std::to_string(l->GetX()) + ' ' + std::to_string(l->GetY()) + ' ' + std::to_string(l->GetWidth()) + '\n';
    }
    return out + std::to_string(view_->GetTextWidth()) + ' ' + std::to_string(view_->GetTextHeight());
  };
  view_->GetDocument()->SetText("one two three\nfour five six seven\neight\nnine ten eleven twelve\n");
  ParagraphFormat centred;
  centred.SetAlignment(ParagraphFormat::Align_Center);
  centred.SetLeftMargin(3);
  // Position 14 starts "four five six seven" ("one two three\n" is 14 characters), so only that
  // paragraph gets centred with a left margin of 3.
  view_->GetDocument()->SetParagraphFormat(centred, 14, 15);
  // Eight 120-twip letters wide, so most paragraphs wrap.
  Area(8 * 120, 5000);
  view_->SetWordWrap(true);
  view_->EnsureFormatted();
  using Args = TextView::EditArgs;
  const struct {
    TextView::EditKind kind;
    Args args;
  } edits[] = {
      {TextView::Edit_InsertText, Args{20, 20, 0, u"xx yy zz "}},  // the second paragraph grows
      {TextView::Edit_DeleteRange, Args{0, 4}},                    // the first shrinks
      {TextView::Edit_InsertText, Args{5, 5, 0, u"\nnew\n"}},      // paragraphs come
      {TextView::Edit_DeleteRange, Args{2, 30}},                   // and go
      {TextView::Edit_Backspace, Args{3}},
  };
  for (const auto& e : edits) {
    // Holds the last line's address before the edit, to check afterwards that the partial pass
    // reused that object instead of rebuilding it.
    const Line* last = view_->GetLineBuffer().GetLine(view_->GetLineBuffer().GetLineCount() - 1);
    view_->EditCommand(e.kind, e.args);
    // An edit asks only for a partial pass, never a full one.
    EXPECT_FALSE(view_->NeedsFullFormat());
    view_->EnsureFormatted();
    // The last paragraph did not change: its line is the one kept from before.
    EXPECT_EQ(view_->GetLineBuffer().GetLine(view_->GetLineBuffer().GetLineCount() - 1), last) << int(e.kind);
    const std::string partial = dump();
    // A forced full pass on the same text must give identical lines and totals.
    view_->SetFormatNeeded();
    view_->EnsureFormatted();
    EXPECT_EQ(partial, dump()) << int(e.kind);
  }
}

// Paragraph ids spread far wider than the paragraphs (most of many paragraphs deleted): kept
// lines are still told from lost ones.
TEST_F(TextViewQueriesTest, PartialPassesWithSpreadParagraphIds) {
  std::string text = "first words here\n";
  // 20000 one-letter paragraphs between the first and last, so paragraph ids run far past the
  // three left after the deletion.
  for (int i = 0; i < 20000; ++i) text += "x\n";
  text += "last words here\n";
  view_->GetDocument()->SetText(text.c_str());
  Area(8 * 120, 5000);
  view_->SetWordWrap(true);
  view_->EnsureFormatted();
  // Deletes every "x\n" after "first words here\n" (17 characters), 2 * 20000 characters in all.
  view_->EditCommand(TextView::Edit_DeleteRange, TextView::EditArgs{17, 17 + 2 * 20000});
  view_->EnsureFormatted();
  ASSERT_EQ(view_->GetDocument()->GetParagraphCount(), 3u);
  // Position 3 edits the first paragraph; 20 edits the last one with words, just after its first
  // three letters.
  for (const int64_t at : {int64_t(3), int64_t(20)}) {
    SCOPED_TRACE(at);
    const Line* last = view_->GetLineBuffer().GetLine(view_->GetLineBuffer().GetLineCount() - 1);
    view_->EditCommand(TextView::Edit_InsertText, TextView::EditArgs{at, at, 0, u"ab\ncd "});
    view_->EnsureFormatted();
    EXPECT_EQ(view_->GetLineBuffer().GetLine(view_->GetLineBuffer().GetLineCount() - 1), last);
    std::vector<std::pair<int64_t, int32_t>> partial;
    for (uint32_t i = 0; i < view_->GetLineBuffer().GetLineCount(); ++i) {
      const Line* l = view_->GetLineBuffer().GetLine(i);
      partial.emplace_back(l->GetTextPosition(), l->GetY());
    }
    view_->SetFormatNeeded();
    view_->EnsureFormatted();
    // A partial pass must produce the same number of lines, at the same text positions and y
    // values, as a full pass.
    ASSERT_EQ(partial.size(), view_->GetLineBuffer().GetLineCount());
    for (uint32_t i = 0; i < partial.size(); ++i) {
      EXPECT_EQ(partial[i].first, view_->GetLineBuffer().GetLine(i)->GetTextPosition()) << i;
      EXPECT_EQ(partial[i].second, view_->GetLineBuffer().GetLine(i)->GetY()) << i;
    }
  }
}

TEST_F(TextViewQueriesTest, SelectionLinksAndTypingFormats) {
  view_->GetDocument()->SetText("see here now\nnext");
  Area(5000, 2000);
  TextFormat link;
  link.SetUrl("http://a/");
  // Positions 4 to 8 cover "here"; the bold setting on 6 to 8 leaves the URL in place, splitting
  // the link into two runs.
  view_->GetDocument()->SetTextFormat(link, 4, 8);
  TextFormat boldLink;
  boldLink.SetBold(true);
  view_->GetDocument()->SetTextFormat(boldLink, 6, 8);  // the same URL in a second run
  int64_t start = -1, length = -1;
  // "see " spans 420 twips, so x 40+490 lands on 'h'; the link found spans both runs, from 4 for 4
  // characters.
  ASSERT_TRUE(view_->GetLinkAtPoint(40 + 4 * 120 + 10, 50, &start, &length));
  EXPECT_EQ(start, 4);
  EXPECT_EQ(length, 4);
  EXPECT_FALSE(view_->GetLinkAtPoint(40 + 10, 50, &start, &length));

  // Anchor 7 and end 2 are stored as given, while the highlight is ordered: start 2, length 5.
  view_->SetSelection(7, 2);
  const HighlightDesc* selection = view_->GetHighlighter()->Find(TextView::kSelectionHighlightId);
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->Start, 2u);
  EXPECT_EQ(selection->Length, 5u);
  view_->SetSelectionBackground(0xFF00FF00u);
  EXPECT_EQ(view_->GetHighlighter()->Find(TextView::kSelectionHighlightId)->BackgroundColor, 0xFF00FF00u);

  // Every paragraph is left-aligned so far; right-aligning "next", which starts at 13, changes
  // that.
  EXPECT_FALSE(view_->HasAlignedParagraphs());
  ParagraphFormat right;
  right.SetAlignment(ParagraphFormat::Align_Right);
  view_->GetDocument()->SetParagraphFormat(right, 13, 14);
  EXPECT_TRUE(view_->HasAlignedParagraphs());

  // Typing after the link continues it; at the next paragraph's start it takes that paragraph's.
  view_->UpdateTypingFormat(8);
  EXPECT_TRUE(view_->GetDocument()->GetDefaultTextFormat()->IsBold());
  // Position 13 starts "next", so that character's own formats are taken: not bold, right-aligned.
  view_->UpdateTypingFormat(13);
  EXPECT_FALSE(view_->GetDocument()->GetDefaultTextFormat()->IsBold());
  EXPECT_EQ(view_->GetDocument()->GetDefaultParagraphFormat()->GetAlignment(), ParagraphFormat::Align_Right);
}

}  // namespace
}  // namespace Calyxa::Orl
