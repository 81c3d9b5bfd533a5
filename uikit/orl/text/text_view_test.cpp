/*
 * Checks the text view's layout against a box font with fixed glyph widths, so every expected
 * line, offset and width can be worked out by hand. Most tests set the text and the view width,
 * force a format and then read the line buffer back glyph by glyph. Others drive FormatPosition
 * and LineFormatter directly, to see the character stream and the wrap decisions that layout is
 * built from. Compositions are checked both as a stream of shown characters and through an
 * attached editor, where they shift the lines and highlights after them. The last tests cover
 * FontHandleCache keys, growth and reference counts.
 */
#include "uikit/orl/text/test_box_font_view.h"
#include "uikit/orl/text/text_view.h"

#include "uikit/kernel/test_support.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/format_position.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/line_formatter.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// Fixture on the box-font view; each helper changes the shared view_, so later calls in a test see
// what an earlier helper left.
class TextViewTest : public Testing::BoxFontViewTest {
 protected:
  // The paragraphs "abc" and "de" on wide lines, with an editor (the caller releases it).
  TextEditor* EditTwoParagraphs() {
    SetWidth(4000);
    view_->SetMultiline(true);
    view_->GetDocument()->SetText("abc\nde");
    // The editor starts with the reference from new, and Attach and SetEditor tie it to the view.
    // The tests below clear it from the view before they release it.
    auto* editor = new TextEditor(false, true);
    editor->Attach(view_);
    view_->SetEditor(editor);
    return editor;
  }
  // The view is `width` twips wide: 80 less are available to the text.
  void SetWidth(float width) { view_->SetViewRect(Render::RectF{0, 0, width, 2000}); }
  // Each line's characters, '|' after a glyph that ends a wrapped line.
  std::vector<std::string> Lines() {
    // A format is forced even when nothing changed, so the buffer always matches the current text
    // and width.
    view_->SetFormatNeeded();
    view_->Format();
    std::vector<std::string> out;
    const LineBuffer& lines = view_->GetLineBuffer();
    for (uint32_t i = 0; i < lines.GetLineCount(); ++i) {
      const Line* line = lines.GetLine(i);
      std::string s;
      for (uint32_t k = 0; k < line->GetGlyphCount(); ++k) {
        const LineGlyph& g = line->GetGlyphs()[k];
        // The line-end glyph has no character of its own and is skipped, so an empty line reads as
        // an empty string.
        if (g.Flags & LineGlyph::Flag_LineEnd) continue;
        // The box font's glyph index is taken as the character code, so the expected strings read
        // as the text itself.
        s += char(g.Index);
        if (g.Flags & LineGlyph::Flag_WordWrapBreak) s += '|';
      }
      out.push_back(s);
    }
    return out;
  }
};

TEST_F(TextViewTest, WordWrapBreaksAtSpacesAndInsideLongWords) {
  // 12 px: 'W' is 240 twips, other letters 120, spaces 60.
  struct Case {
    const char* text;
    float width;
    bool wrap;
    std::vector<std::string> lines;
  } cases[] = {
      {"WWWWWWW", 1080, true, {"WWWW|", "WWW"}},
      {"aaa bbb ccc", 80 + 7 * 120 + 60, true, {"aaa bbb |", "ccc"}},
      {"aaa bbb ccc", 80 + 7 * 120 + 60, false, {"aaa bbb ccc"}},
      {"aa\nbb", 1000, true, {"aa", "bb"}},
      {"W", 10, true, {"W"}},
      {"aaaaaaaa bb", 80 + 3 * 120, true, {"aaa|", "aaa|", "aa |", "bb"}},
  };
  // Take the second case: 900 twips are free, "aaa bbb " takes 6×120+2×60 = 840, and the first 'c'
  // would reach 960. The break therefore falls after the last space, and with wrap off the same
  // text stays on one line. At width 10 nothing fits, yet the line still holds one 'W'. In the
  // last case 360 twips fit three letters, so the long word is cut inside and "aa " (300) ends at
  // its space.
  for (const Case& c : cases) {
    view_->GetDocument()->SetText(c.text);
    view_->SetWordWrap(c.wrap);
    SetWidth(c.width);
    EXPECT_EQ(Lines(), c.lines) << c.text;
  }
}

TEST_F(TextViewTest, LineRecordsHoldPositionsMetricsAndSlots) {
  view_->GetDocument()->SetText("ab\ncd");
  SetWidth(2000);
  Lines();
  const LineBuffer& lines = view_->GetLineBuffer();
  ASSERT_EQ(lines.GetLineCount(), 2u);
  // The box font's ascent and descent are scaled by 240/1024 and rounded half away from zero:
  // 187.5 gives 188 and 52.5 gives 53.
  const int32_t ascent = int32_t(std::lround(800 * 240 / 1024.0));
  const int32_t descent = int32_t(std::lround(224 * 240 / 1024.0));
  const Line* second = lines.GetLine(1);
  // a, b and the newline take positions 0 to 2, so the second line starts at 3.
  EXPECT_EQ(second->GetTextPosition(), 3);
  EXPECT_EQ(second->GetTextLength(), 3u);  // c, d and the terminator
  // The second line starts where the first ends, so its Y is the first line's ascent plus descent.
  EXPECT_EQ(second->GetY(), ascent + descent);
  EXPECT_EQ(second->GetAscent(), uint32_t(ascent));
  // c and d are 120 each.
  EXPECT_EQ(second->GetWidth(), 240);
  // The 2000-twip square inset by 40 on each side.
  EXPECT_EQ(lines.GetViewRect(), (Render::RectF{40, 40, 1960, 1960}));
  // The widest line; both lines are 240.
  EXPECT_EQ(view_->GetTextWidth(), 240.0f);
  EXPECT_EQ(lines.GetFirstFontHandle(), handle_);
  // The iterator's first run reports the fixture's handle, the same one the buffer records as its
  // first.
  GlyphIterator it(second, nullptr);
  EXPECT_EQ(it.GetFontHandle(), handle_);
  EXPECT_EQ(it.GetColor(), 0xFF000000u);
  EXPECT_TRUE(lines.GetFlags() & LineBuffer::Flag_TextFits);
}

TEST_F(TextViewTest, AlignmentPlacesTheLine) {
  struct Case {
    ParagraphFormat::Align align;
    int32_t x;
  } cases[] = {{ParagraphFormat::Align_Left, 0}, {ParagraphFormat::Align_Right, 1000 - 240}, {ParagraphFormat::Align_Center, 380}};
  // 1000 twips are free. Right alignment leaves 1000−240 = 760, and center takes half of that,
  // 380.
  for (const Case& c : cases) {
    view_->GetDocument()->SetText("ab");
    ParagraphFormat format;
    format.SetAlignment(c.align);
    view_->GetDocument()->SetParagraphFormat(format, 0);
    SetWidth(1080);
    Lines();
    EXPECT_EQ(view_->GetLineBuffer().GetLine(0)->GetX(), c.x) << int(c.align);
  }
}

TEST_F(TextViewTest, PasswordMasksEveryNonZeroUnit) {
  view_->GetDocument()->SetText("a b\nc");
  view_->SetPassword(true);
  std::u16string seen;
  for (size_t p = 0; p < view_->GetDocument()->GetParagraphCount(); ++p) {
    FormatPosition position(view_, view_->GetDocument()->GetParagraph(p));
    for (; !position.IsAtEnd(); position.Advance(1)) seen += position.GetCurrentChar().Code;
  }
  // Each paragraph is walked on its own: "a b\n" gives four units, and "c" gives one plus the
  // terminator, six in all. The newline is masked like any other unit; only the terminator's 0
  // stays.
  EXPECT_EQ(seen, std::u16string(u"*****") + char16_t(0));
}

// A two-character composition, X then Y, starting at document position start_. Every offset and
// the base share the one format given, which the class does not own.
class TwoUnitComposition : public CompositionSource {
 public:
  explicit TwoUnitComposition(const TextFormat* format, uint64_t start = 1) : format_(format), start_(start) {}
  uint64_t GetStart() const override { return start_; }
  uint64_t GetLength() const override { return 2; }
  char16_t GetChar(uint64_t offset) const override { return offset == 0 ? u'X' : u'Y'; }
  const TextFormat* GetFormatAt(uint64_t) const override { return format_; }
  const TextFormat* GetBaseFormat() const override { return format_; }
  TextAllocator* GetAllocator() const override { return nullptr; }

 private:
  const TextFormat* format_;
  uint64_t start_;
};

TEST_F(TextViewTest, CompositionIsLaidOutInPlace) {
  view_->GetDocument()->SetText("abc");
  TextFormat underline;
  underline.SetUnderline(true);
  // The test holds the creation reference and drops it with Release once the positions are gone.
  auto* composition = new TwoUnitComposition(&underline);
  std::u16string codes;
  std::vector<int64_t> positions;
  std::vector<bool> underlined;
  {
    // The braces end both positions before the composition's Release below.
    FormatPosition position(view_, view_->GetDocument()->GetParagraph(0), composition);
    FormatPosition copy;
    for (; !position.IsAtEnd(); position.Advance(1)) {
      const FormatPosition::Char& ch = position.GetCurrentChar();
      codes += ch.Code;
      positions.push_back(ch.Position);
      underlined.push_back(ch.Format && ch.Format->IsUnderline());
      // The last copy taken is of the terminator, and it keeps that character after the loop moves
      // the original to its end.
      copy = position;
    }
    EXPECT_EQ(copy.GetCurrentChar().Code, 0);
  }
  composition->Release();
  EXPECT_EQ(codes, std::u16string(u"aXYbc") + char16_t(0));
  // X and Y report 1 and 2, counted from the composition's start of 1. The document then resumes
  // with b at 1, so positions repeat rather than shift.
  EXPECT_EQ(positions, (std::vector<int64_t>{0, 1, 2, 1, 2, 3}));
  // Only the composition's characters carry the underline format.
  EXPECT_EQ(underlined, (std::vector<bool>{false, true, true, false, false, false}));
}

TEST_F(TextViewTest, ReorderedTextComesInDisplayOrder) {
  view_->GetDocument()->SetText("abc");
  const Paragraph* paragraph = view_->GetDocument()->GetParagraph(0);
  const char16_t chars[] = {u'c', u'b', u'a'};
  const int64_t sources[] = {2, 1, 0};
  FormatPosition position(view_, paragraph);
  // Display order is c, b, a, and each character reports its source position from sources.
  position.SetReorderedText(ReorderedText(paragraph, chars, sources, 3));
  std::u16string codes;
  std::vector<int64_t> positions;
  for (; !position.IsAtEnd(); position.Advance(1)) {
    codes += position.GetCurrentChar().Code;
    positions.push_back(position.GetCurrentChar().Position);
  }
  EXPECT_EQ(codes, std::u16string(u"cba") + char16_t(0));
  // The terminator follows the reordered characters at position 3, the paragraph's length.
  EXPECT_EQ(positions, (std::vector<int64_t>{2, 1, 0, 3}));
  // A default ReorderedText answers the terminator code 0.
  EXPECT_EQ(ReorderedText().GetCurrentChar().Code, 0);
}

TEST_F(TextViewTest, CheckWrapAnswers) {
  view_->GetDocument()->SetText("ab cdef");
  view_->SetWordWrap(true);
  const Paragraph* paragraph = view_->GetDocument()->GetParagraph(0);
  LineFormatter formatter(view_, nullptr);
  formatter.BeginParagraph(paragraph, 0, 500, 0, 0, 0, 0, 0);
  LineFormatter::ScratchGlyph glyph{};
  // Every glyph below is 100 wide and one character long, so five fill the 500-wide line exactly.
  glyph.Entry.SetAdvance(100);
  glyph.Entry.SetCharCount(1);
  // "ab " fits, with a break point after the space.
  for (int i = 0; i < 3; ++i) {
    // SetExtent gives the width of the glyph about to be added; at 100, 200 and 300 the line still
    // has room.
    formatter.SetExtent(100);
    EXPECT_FALSE(formatter.CheckWrap());
    formatter.AddGlyph(glyph);
    formatter.GetCurrent().Advance(1);
  }
  // The break point is saved after the third glyph, the space, at offset 3.
  formatter.SaveBreakPoint();
  formatter.AddGlyph(glyph);
  formatter.GetCurrent().Advance(1);
  formatter.AddGlyph(glyph);
  formatter.GetCurrent().Advance(1);
  // The sixth glyph would pass 500: back to the break point.
  formatter.SetExtent(100);
  EXPECT_TRUE(formatter.CheckWrap());
  EXPECT_EQ(formatter.GetCurrent().GetOffset(), 3);
  EXPECT_EQ(formatter.GetGlyphCount(), 0u);
  EXPECT_EQ(view_->GetLineBuffer().GetLine(0)->GetGlyphCount(), 3u);
  // No break point on the new line: the line ends before the overflowing glyph.
  for (int i = 0; i < 5; ++i) formatter.AddGlyph(glyph);
  formatter.SetExtent(100);
  EXPECT_FALSE(formatter.CheckWrap());
  EXPECT_EQ(formatter.GetGlyphCount(), 0u);
  const Line* second = view_->GetLineBuffer().GetLine(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetGlyphCount(), 5u);
  EXPECT_TRUE(second->GetGlyphs()[4].Flags & LineGlyph::Flag_WordWrapBreak);
}

TEST_F(TextViewTest, AppendContinuesTheLastFormats) {
  view_->AppendText("plain");
  const TextFormat* first = nullptr;
  ASSERT_TRUE(view_->GetDocument()->GetTextAndParagraphFormatAt(0, &first, nullptr));
  EXPECT_FALSE(first->IsBold());
  TextFormat bold;
  bold.SetBold(true);
  // Bold on 2 to 5 covers "ain", up to the end of the text.
  view_->GetDocument()->SetTextFormat(bold, 2, 5);
  view_->AppendText(" more");
  const TextFormat* appended = nullptr;
  // Position 8 is the 'r' of " more", which starts at 5. It takes the bold of the text's last
  // character, not the plain format of its first.
  ASSERT_TRUE(view_->GetDocument()->GetTextAndParagraphFormatAt(8, &appended, nullptr));
  EXPECT_TRUE(appended->IsBold());
  EXPECT_TRUE(view_->NeedsFormat());
}

TEST_F(TextViewTest, ImageSubstitutionsAndDocumentRelease) {
  auto* image = new ImageDesc;
  ImageSubstitution entry;
  entry.Text[0] = u':', entry.Text[1] = u')';
  entry.Length = 2;
  entry.Image = image;
  EXPECT_TRUE(view_->AddImageSubstitution(entry));
  // The same text and length a second time is refused.
  EXPECT_FALSE(view_->AddImageSubstitution(entry));
  ImageSubstitution shorter = entry;
  shorter.Length = 1;
  // The same image with length 1 is a different key, ':' alone.
  EXPECT_TRUE(view_->AddImageSubstitution(shorter));
  ASSERT_EQ(view_->GetImageSubstitutionCount(), 2u);
  EXPECT_EQ(view_->GetImageSubstitution(0).Length, 1);  // a prefix sorts first
  // One reference from new, plus one for each stored entry.
  EXPECT_EQ(image->GetRefCount(), 3);
  view_->ReleaseDocument();
  EXPECT_EQ(view_->GetDocument(), nullptr);
  // Both calls happen with no document left, and the test expects them to pass without effect.
  view_->ReleaseDocument();
  view_->AppendText("ignored");
  view_->ClearImageSubstitutions();
  // Clearing drops both entries' references, leaving the one from new.
  EXPECT_EQ(image->GetRefCount(), 1);
  image->Release();
}

TEST_F(TextViewTest, CompositionIsMarkedAndShiftsTheLinesAfterIt) {
  TextEditor* editor = EditTwoParagraphs();
  TextFormat underline;
  underline.SetUnderline(true);
  auto* composition = new TwoUnitComposition(&underline);
  editor->SetComposition(composition);
  // Setting a composition asks for a full format, so the first check sees every line laid out
  // again.
  EXPECT_TRUE(view_->NeedsFullFormat());
  // Shown positions: after the composition's start they move by its length.
  EXPECT_EQ(editor->MapPastComposition(1, false), 1u);
  // At the start itself, the flag picks the side: false keeps 1 before the composition, and true
  // puts it after, 1 + 2 = 3.
  EXPECT_EQ(editor->MapPastComposition(1, true), 3u);
  // Position 2 is past the start, so it moves by the length 2, to 4.
  EXPECT_EQ(editor->MapPastComposition(2, false), 4u);
  // Shown 2 and 3 lie inside the composition and both map back to its start, 1; shown 4 is
  // document 2.
  EXPECT_EQ(editor->MapToDocument(2), 1u);
  EXPECT_EQ(editor->MapToDocument(3), 1u);
  EXPECT_EQ(editor->MapToDocument(4), 2u);
  auto check = [&](const char* when) {
    ASSERT_EQ(view_->GetNumLines(), 2u) << when;
    const Line* first = view_->GetLineBuffer().GetLine(0);
    std::string shown, marked;
    for (uint32_t k = 0; k < first->GetGlyphCount(); ++k) {
      const LineGlyph& g = first->GetGlyphs()[k];
      if (g.Flags & LineGlyph::Flag_LineEnd) continue;
      shown += char(g.Index);
      marked += (g.Flags & LineGlyph::Flag_Composition) ? '^' : '.';
    }
    EXPECT_EQ(shown, "aXYbc") << when;
    EXPECT_EQ(marked, ".^^..") << when;
    // a, X, Y, b, c and the newline give six shown units.
    EXPECT_EQ(first->GetTextLength(), 6u) << when;
    // The second paragraph's line starts at shown position 6, not at the document's 4.
    EXPECT_EQ(view_->GetLineBuffer().GetLine(1)->GetTextPosition(), 6) << when;
  };
  check("full pass");
  // A pass that keeps the second paragraph's lines keeps them where they are shown.
  view_->GetLineBuffer().GetLine(1)->SetTextPosition(0);
  view_->SetPartialFormatNeeded();
  check("kept lines");
  editor->SetComposition(nullptr);
  ASSERT_EQ(view_->GetNumLines(), 2u);
  // Without the composition the first line is "abc\n" again, 4 units, and the second starts at 4.
  EXPECT_EQ(view_->GetLineBuffer().GetLine(0)->GetTextLength(), 4u);
  EXPECT_EQ(view_->GetLineBuffer().GetLine(1)->GetTextPosition(), 4);
  EXPECT_EQ(editor->MapPastComposition(2, false), 2u);
  // A render brings the selection highlight to where its text is shown.
  view_->SetSelection(2, 4);
  editor->SetComposition(composition);
  TextLayout::Builder builder(GlobalHeap);
  view_->PrepareRender(&builder);
  const HighlightDesc* selection = view_->FindHighlighter()->Find(TextView::kSelectionHighlightId);
  ASSERT_NE(selection, nullptr);
  // Document range 2 to 4 lies past the composition's start of 1, so PrepareRender moves the
  // highlight to shown 4 to 6.
  EXPECT_EQ(selection->EffectiveStart, 4u);
  EXPECT_EQ(selection->EffectiveLength, 2u);
  // The composition is taken from the editor before the test's reference is released, and the
  // editor from the view before its own.
  editor->SetComposition(nullptr);
  composition->Release();
  view_->SetEditor(nullptr);
  editor->Release();
}

// An edit before the composition moves the paragraph it falls in: the paragraph that showed it
// is laid out again though its own text did not change.
TEST_F(TextViewTest, TheParagraphThatShowedTheCompositionIsLaidOutAgain) {
  TextEditor* editor = EditTwoParagraphs();
  auto* composition = new TwoUnitComposition(nullptr, 4);  // at "de"
  editor->SetComposition(composition);
  auto lines = [&]() {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < view_->GetNumLines(); ++i) {
      const Line* l = view_->GetLineBuffer().GetLine(i);
      out.push_back(std::to_string(l->GetTextPosition()) + " " + std::to_string(l->GetTextLength()) + " " +
                    std::to_string(l->GetWidth()));
    }
    return out;
  };
  // Before the edit, "abc\n" is 4 units and 3 letters wide (360). The second line shows X, Y, d, e
  // and the terminator: 5 units, 4 letters (480).
  EXPECT_EQ(lines(), (std::vector<std::string>{"0 4 360", "4 5 480"}));
  // Inserting 'q' at 0 leaves the composition at document position 4, now the newline of "qabc\n".
  // The first line becomes "qabcXY\n", 7 units and 6 letters (720), and "de" plus the terminator
  // is 3 units (240).
  view_->EditCommand(TextView::Edit_InsertChar, TextView::EditArgs{0, 0, u'q'});
  const std::vector<std::string> partial = lines();
  // A full format afterwards must give the same lines as the partial pass.
  view_->SetFormatNeeded();
  EXPECT_EQ(partial, lines());
  EXPECT_EQ(partial, (std::vector<std::string>{"0 7 720", "7 3 240"}));
  editor->SetComposition(nullptr);
  composition->Release();
  view_->SetEditor(nullptr);
  editor->Release();
}

TEST_F(TextViewTest, ImageSubstitutionsAreLaidOutAsOneEntry) {
  SetWidth(4000);
  auto* smile = new ImageDesc;
  smile->Width = 200;
  auto* colon = new ImageDesc;
  colon->Width = 100;
  ImageSubstitution entry;
  entry.Text[0] = u':', entry.Text[1] = u')';
  entry.Length = 2;
  entry.Image = smile;
  ASSERT_TRUE(view_->AddImageSubstitution(entry));
  entry.Length = 1;
  entry.Image = colon;
  ASSERT_TRUE(view_->AddImageSubstitution(entry));
  // The view keeps its own references, so the test's can go right after adding.
  smile->Release();
  colon->Release();
  // The longest text that matches wins; a lone ':' takes the shorter one. The terminator
  // cannot start a substitution.
  view_->GetDocument()->SetText("a:)b:");
  view_->SetFormatNeeded();
  ASSERT_EQ(view_->GetNumLines(), 1u);
  const Line* line = view_->GetLineBuffer().GetLine(0);
  std::vector<std::pair<int32_t, unsigned>> seen;  // advance, characters
  for (uint32_t k = 0; k < line->GetGlyphCount(); ++k) {
    seen.emplace_back(line->GetGlyphs()[k].GetAdvance(), line->GetGlyphs()[k].GetCharCount());
  }
  // a, the ":)" image, b, the ':' image and the terminator.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1], (std::pair<int32_t, unsigned>{240, 2}));
  EXPECT_EQ(seen[2], (std::pair<int32_t, unsigned>{120, 1}));
  // Each image advances 40 more than its Width here: 200 gives 240 and 100 gives 140.
  EXPECT_EQ(seen[3], (std::pair<int32_t, unsigned>{140, 1}));
  // Five shown entries hold six units, because the smile covers two.
  EXPECT_EQ(line->GetTextLength(), 6u);
  // An image entry has glyph index -1.
  EXPECT_EQ(line->GetGlyphs()[1].GetIndex(), -1);
  // Both characters of the substitution stand in its box.
  Render::RectF a, b;
  ASSERT_TRUE(view_->GetCharBoundaries(1, &a));
  ASSERT_TRUE(view_->GetCharBoundaries(2, &b));
  EXPECT_EQ(a, b);
  EXPECT_FLOAT_EQ(a.x2 - a.x1, 240);
  // Password fields show no images.
  view_->SetPassword(true);
  ASSERT_EQ(view_->GetNumLines(), 1u);
  // With images off, each of the five characters and the terminator gets its own glyph.
  EXPECT_EQ(view_->GetLineBuffer().GetLine(0)->GetGlyphCount(), 6u);
}

// A format that dies during a pass may give its address to the next one made; the cache names
// formats by their stamps, so the new format is never answered with the dead one's handle.
TEST_F(TextViewTest, FontHandleCacheNeverAnswersANewFormatAtADeadOnesAddress) {
  FontHandleCache cache;
  TextFormat* gone = new TextFormat(nullptr);
  const void* address = gone;
  ASSERT_TRUE(cache.Set(gone, handle_));
  gone->Release();
  std::vector<TextFormat*> made;
  TextFormat* again = nullptr;
  // Formats are made until the heap gives back the freed address, up to 1000 tries. All of them
  // stay alive in made, so none frees that address again meanwhile.
  for (int i = 0; i < 1000 && !again; ++i) {
    TextFormat* f = new TextFormat(nullptr);
    if (static_cast<const void*>(f) == address) again = f;
    made.push_back(f);
  }
  ASSERT_NE(again, nullptr) << "the heap never gave the freed address again";
  // The stale entry is not answered, yet it stays counted until Clear.
  EXPECT_EQ(cache.Find(again), -1);
  EXPECT_EQ(cache.GetCount(), 1u);
  // Clear runs before the formats made here are released.
  cache.Clear();
  for (TextFormat* f : made) f->Release();
}

TEST_F(TextViewTest, FontHandleCacheGrowsBeforeItIsFourFifthsFull) {
  FontHandleCache cache;
  // Nine keys on the stack; the ninth is never set.
  TextFormat keys[9];
  const int32_t before = handle_->GetRefCount();
  // Each Set takes a reference to the handle.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(cache.Set(&keys[i], handle_));
  EXPECT_EQ(cache.GetCapacity(), 8u);
  ASSERT_TRUE(cache.Set(&keys[7], handle_));  // seven present: 35 > 32
  EXPECT_EQ(cache.GetCapacity(), 16u);
  for (int i = 0; i < 8; ++i) {
    const int64_t found = cache.Find(&keys[i]);
    ASSERT_GE(found, 0) << i;
    EXPECT_EQ(cache.GetValue(found), handle_);
  }
  EXPECT_EQ(cache.Find(&keys[8]), -1);
  // Eight entries hold eight references.
  EXPECT_EQ(handle_->GetRefCount(), before + 8);
  // Setting a key again replaces its handle, counted once.
  FontHandle* other = Testing::MakeBoxFontHandle();
  ASSERT_TRUE(cache.Set(&keys[3], other));
  EXPECT_EQ(cache.GetCount(), 8u);
  EXPECT_EQ(cache.GetValue(cache.Find(&keys[3])), other);
  // keys[3] gave up its reference to handle_, and other holds two: its own and the cache's.
  EXPECT_EQ(handle_->GetRefCount(), before + 7);
  EXPECT_EQ(other->GetRefCount(), 2);
  // A resize keeps every entry; below the count it keeps room for them; 0 empties.
  ASSERT_TRUE(cache.Resize(100));
  // 100 is rounded up to the next power of two, 128.
  EXPECT_EQ(cache.GetCapacity(), 128u);
  ASSERT_TRUE(cache.Resize(1));
  // Asked for 1, it keeps 16, room for the eight entries under the growth rule above.
  EXPECT_EQ(cache.GetCapacity(), 16u);
  for (int i = 0; i < 8; ++i) EXPECT_GE(cache.Find(&keys[i]), 0) << i;
  ASSERT_TRUE(cache.Resize(0));
  EXPECT_EQ(cache.GetCount(), 0u);
  // Emptying releases the cache's reference to other.
  EXPECT_EQ(other->GetRefCount(), 1);
  other->Release();
  cache.Clear();
  EXPECT_EQ(handle_->GetRefCount(), before);
}

}  // namespace
}  // namespace Calyxa::Orl
