/*
 * Tests StyledText through its public edits: how the break modes store line breaks, how inserting
 * and removing split and join paragraphs with their format runs, copying ranges out and back in,
 * paragraph formats over ranges, sharing of equal formats, and the position limit. The last test
 * runs random edits and compares the result after each step with a plain string and one font size
 * per unit. Each test gets a fresh text that makes its own allocator, and releases it afterwards.
 * The helpers read the text back paragraph by paragraph or whole, and check the shape rules that
 * every edit must keep.
 */
#include "uikit/orl/text/styled_text.h"

#include "uikit/kernel/test_support.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

class StyledTextTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // No allocator is passed, so the text makes one on the heap; texts copied from it share that
    // allocator.
    text_ = new StyledText();
  }
  void TearDown() override {
    // The destructor is protected, so Release is the only way to free the text.
    text_->Release();
    KitTest::TearDown();
  }
  // Each paragraph's units, the terminator shown as '$'.
  static std::vector<std::u16string> Paragraphs(const StyledText* t) {
    std::vector<std::u16string> out;
    for (size_t i = 0; i < t->GetParagraphCount(); ++i) {
      const Paragraph* p = t->GetParagraph(i);
      // GetLength counts the last paragraph's NUL, so it is part of s and shows as '$'.
      std::u16string s(p->GetText(), size_t(p->GetLength()));
      for (char16_t& c : s) {
        if (c == 0) c = u'$';
      }
      out.push_back(s);
    }
    return out;
  }
  static std::u16string Text(const StyledText* t) {
    // Starts empty; GetTextWide sizes the buffer itself and reports false when it cannot.
    WStringBuffer buffer(nullptr, 0);
    EXPECT_TRUE(t->GetTextWide(&buffer));
    return std::u16string(buffer.GetText(), buffer.GetLength());
  }
  // The document's invariants: starts follow lengths; breaks end all paragraphs but the last,
  // which ends with the terminator.
  static void CheckShape(const StyledText* t) {
    int64_t start = 0;
    for (size_t i = 0; i < t->GetParagraphCount(); ++i) {
      const Paragraph* p = t->GetParagraph(i);
      // An ASSERT here returns only from this helper, which is why the random test wraps the call
      // in ASSERT_NO_FATAL_FAILURE.
      ASSERT_EQ(p->GetStartPosition(), start) << "paragraph " << i;
      if (i + 1 < t->GetParagraphCount()) {
        ASSERT_TRUE(p->EndsWithBreak()) << "paragraph " << i;
      } else {
        ASSERT_TRUE(p->HasTerminator()) << "the last paragraph";
      }
      // k + 1 stops before the final unit, which is the break or the terminator; no unit before it
      // may be CR, LF or NUL.
      for (int64_t k = 0; k + 1 < p->GetLength(); ++k) {
        ASSERT_FALSE(p->GetText()[k] == 10 || p->GetText()[k] == 13 || p->GetText()[k] == 0) << "paragraph " << i;
      }
      // The terminator takes no position, so the next start is this start plus the units without
      // it.
      start += p->GetLengthWithoutTerminator();
    }
  }
  // The caller owns the returned reference. Sizes are set in pixels and read back in twips, 20 per
  // pixel: 20 px reads 400.
  static TextFormat* SizedFormat(float pixels) {
    TextFormat* f = new TextFormat(nullptr);
    f->SetFontSize(pixels);
    return f;
  }

  StyledText* text_ = nullptr;
};

TEST_F(StyledTextTest, BreakModesAndNewlineUnit) {
  // The default Break_Each turns CR and LF into two breaks, each stored as LF: a, LF, LF, b is 4
  // units in three paragraphs.
  EXPECT_EQ(text_->SetText("a\r\nb"), 4);
  EXPECT_EQ(Paragraphs(text_), (std::vector<std::u16string>{u"a\n", u"\n", u"b$"}));
  CheckShape(text_);

  text_->Clear();
  // The CR LF pair is read as one break, so the same input stores 3 units in two paragraphs.
  EXPECT_EQ(text_->AppendText("a\r\nb", -1, StyledText::Break_CrLfAsOne), 3);
  EXPECT_EQ(Paragraphs(text_), (std::vector<std::u16string>{u"a\n", u"b$"}));

  text_->Clear();
  text_->AppendWideText(u"x\n");
  EXPECT_EQ(Paragraphs(text_), (std::vector<std::u16string>{u"x\n", u"$"})) << "a final break leaves an empty paragraph";

  text_->Clear();
  // Break_None drops the LF, so only "ab" is stored and the count is 2.
  EXPECT_EQ(text_->InsertWideText(u"a\nb", 0, -1, StyledText::Break_None), 2);
  EXPECT_EQ(Paragraphs(text_), (std::vector<std::u16string>{u"ab$"}));

  text_->Clear();
  text_->SetNewlineIsCr(true);
  // The LF in the input is stored as the document's newline unit, here CR.
  text_->InsertWideText(u"a\nb", 0);
  EXPECT_EQ(Paragraphs(text_), (std::vector<std::u16string>{u"a\r", u"b$"}));
  text_->SetNewlineIsCr(false);

  // UTF-8 input: a NUL ends it, malformed bytes become U+FFFD, four-byte characters two units.
  text_->SetText("\xF0\x9F\x98\x80\xFFz\0tail", 9);
  EXPECT_EQ(Text(text_), std::u16string(u"\U0001F600\uFFFDz"));
}

TEST_F(StyledTextTest, InsertSplitsAndCopiesTailRuns) {
  TextFormat* big = SizedFormat(20);
  text_->SetText("abcd");
  text_->SetTextFormat(*big, 2, 4);
  // "abcd" with 20 px on "cd". Inserting at 1 gives a X LF | Y b c d: positions 0 to 2, then 3 to
  // 6, so c and d are now at 5 and 6.
  EXPECT_EQ(text_->InsertWideText(u"X\nY", 1), 3);
  EXPECT_EQ(Paragraphs(text_), (std::vector<std::u16string>{u"aX\n", u"Ybcd$"}));
  CheckShape(text_);
  const TextFormat* at = nullptr;
  // The paragraph-format output may be null.
  ASSERT_TRUE(text_->GetTextAndParagraphFormatAt(6, &at, nullptr));  // 'd' kept its size
  EXPECT_EQ(at->GetFontSizeTwips(), 400);
  ASSERT_TRUE(text_->GetTextAndParagraphFormatAt(4, &at, nullptr));  // 'b' had none
  EXPECT_EQ(at->GetFontSizeTwips(), 0);
  big->Release();
}

TEST_F(StyledTextTest, RemoveOverABreakJoinsParagraphsAndRuns) {
  TextFormat* big = SizedFormat(20);
  text_->SetText("ab\ncd\nef");
  text_->SetTextFormat(*big, 3, 5);
  // Positions a0 b1 LF2 c3 d4 LF5 e6 f7, with 20 px on "cd". Removing the break at 2 joins "ab"
  // and "cd", and d moves to 3 with its size.
  text_->RemoveText(2, 1);
  EXPECT_EQ(Paragraphs(text_), (std::vector<std::u16string>{u"abcd\n", u"ef$"}));
  CheckShape(text_);
  const TextFormat* at = nullptr;
  ASSERT_TRUE(text_->GetTextAndParagraphFormatAt(3, &at, nullptr));
  EXPECT_EQ(at->GetFontSizeTwips(), 400);
  // In "abcd LF ef" this removes b, c, d, the break and e, which leaves "af" in one paragraph.
  text_->RemoveText(1, 5);  // over a whole break and into the last paragraph
  EXPECT_EQ(Paragraphs(text_), (std::vector<std::u16string>{u"af$"}));
  // A count of -1 removes up to the end, which leaves only the terminator.
  text_->RemoveText(0, -1);
  EXPECT_EQ(Paragraphs(text_), (std::vector<std::u16string>{u"$"}));
  text_->RemoveText(5, 3);  // past the end: nothing
  EXPECT_EQ(text_->GetLength(), 0);
  big->Release();
}

TEST_F(StyledTextTest, CopyAndInsertStyledText) {
  text_->SetText("hello\nworld\nagain");
  // h0 e1 l2 l3 o4 LF5 w6 o7 r8, so [3, 9) is "lo", a break, and "wor" in two paragraphs.
  StyledText* copy = text_->CopyStyledText(3, 9);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Paragraphs(copy), (std::vector<std::u16string>{u"lo\n", u"wor$"}));
  CheckShape(copy);
  EXPECT_EQ(copy->GetAllocator(), text_->GetAllocator());

  StyledText* target = new StyledText(text_->GetAllocator());
  target->SetText("AB");
  // Only the first 4 units of the copy, "lo", the break and "w", go between A and B.
  EXPECT_EQ(target->InsertStyledText(*copy, 1, 4), 4);
  EXPECT_EQ(Text(target), std::u16string(u"Alo\nwB"));
  CheckShape(target);
  // A count of -1 inserts the whole copy of 6 units at the start.
  EXPECT_EQ(target->InsertStyledText(*copy, 0), 6);
  EXPECT_EQ(Text(target), std::u16string(u"lo\nworAlo\nwB"));
  CheckShape(target);
  target->Release();
  copy->Release();
}

TEST_F(StyledTextTest, ParagraphFormatsChangeOnlyWhereTheRangeMeets) {
  text_->SetText("one\ntwo\nthree");
  ParagraphFormat centred;
  centred.SetAlignment(ParagraphFormat::FromDefinitionAlign(2));
  // The range [0, 2) lies inside "one", so only paragraph 0 takes the format.
  text_->SetParagraphFormat(centred, 0, 2);
  const auto align = [&](size_t i) { return text_->GetParagraph(i)->GetFormat()->GetAlignment(); };
  EXPECT_EQ(align(0), ParagraphFormat::Align_Center);
  EXPECT_NE(align(1), ParagraphFormat::Align_Center) << "the paragraph after the range stays";
  // "one" spans 0 to 3 with its break, "two" 4 to 7 and "three" from 8, so [5, 9) meets paragraphs
  // 1 and 2.
  text_->SetParagraphFormat(centred, 5, 9);  // from inside "two" into "three"
  EXPECT_EQ(align(1), ParagraphFormat::Align_Center);
  EXPECT_EQ(align(2), ParagraphFormat::Align_Center);

  TextFormat chars(nullptr);
  ParagraphFormat para;
  text_->GetTextAndParagraphFormat(1, 2, &chars, &para);
  EXPECT_EQ(para.GetFlags(), 0) << "a range inside one paragraph shares no paragraph format";
  // [4, 10) meets "two" and "three", and both were centred above, so the alignment they share is
  // centre.
  text_->GetTextAndParagraphFormat(4, 10, &chars, &para);
  EXPECT_EQ(para.GetAlignment(), ParagraphFormat::Align_Center);
}

// Formatting ranges leaves equal runs sharing one format (a long text does not keep a format
// per run), but only formats that are the same byte for byte: a name spelled in another case
// stays its own.
TEST_F(StyledTextTest, EqualRunsShareOneFormatAfterSetTextFormat) {
  // Four blocks of 10 units: a at 0 to 9, b at 10 to 19, c at 20 to 29, d at 30 to 39.
  text_->SetText("aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd");
  TextFormat* arial = new TextFormat(nullptr);
  arial->SetFontName("Arial");
  TextFormat* lower = new TextFormat(nullptr);
  lower->SetFontName("arial");
  TextFormat* bold = new TextFormat(nullptr);
  bold->SetBold(true);
  text_->SetTextFormat(*arial, 0, 10);
  text_->SetTextFormat(*arial, 20, 30);
  // Bold over all makes a and c Arial bold, and b and d bold only.
  text_->SetTextFormat(*bold, 0, 40);
  const Paragraph* p = text_->GetParagraph(0);
  const TextFormat* first = p->GetTextFormatAt(0);
  // Blocks a and c got the same merge, so both end up with one format object.
  EXPECT_EQ(first, p->GetTextFormatAt(25)) << "the same merge twice is one format";
  EXPECT_NE(first, p->GetTextFormatAt(15));
  EXPECT_TRUE(first->IsBold());
  // Bold again over bold runs: nothing to copy, the runs keep their formats.
  text_->SetTextFormat(*bold, 0, 40);
  EXPECT_EQ(p->GetTextFormatAt(5), first);
  EXPECT_EQ(p->GetTextFormatAt(25), first);
  // Equal but for the case of the name: the run keeps its own spelling.
  text_->SetTextFormat(*lower, 10, 20);
  text_->SetTextFormat(*bold, 10, 20);
  EXPECT_STREQ(p->GetTextFormatAt(15)->GetFontName().ToCStr(), "arial");
  EXPECT_STREQ(p->GetTextFormatAt(5)->GetFontName().ToCStr(), "Arial");
  EXPECT_TRUE(p->GetTextFormatAt(15)->IsBold());
  arial->Release();
  lower->Release();
  bold->Release();
}

TEST_F(StyledTextTest, TextPastThePositionLimitIsRefused) {
  // Stored units are counted against the limit before anything is allocated.
  text_->SetText("ab");
  // A count of kMaxTextLength is cut at the NUL after "x", so only 1 unit is stored.
  EXPECT_EQ(text_->InsertWideText(u"x", 1, kMaxTextLength), 1) << "the count stops at the text's NUL";
  std::vector<char16_t> many(1000, u'y');
  many.push_back(0);
  Paragraph* last = text_->GetLastParagraph();
  // Asking the last paragraph for room that would take the text past the limit returns null and
  // leaves the text as it was.
  EXPECT_EQ(last->MakeRoom(0, kMaxTextLength - 2), nullptr);
  EXPECT_EQ(Text(text_), std::u16string(u"axb"));
}

// Random edits against a plain model: the text and one font size per unit.
TEST_F(StyledTextTest, RandomEditsAgreeWithAPlainModel) {
  // A fixed seed makes every run do the same edits.
  std::mt19937 rng(5);
  std::u16string model;
  std::vector<uint16_t> sizes;
  TextFormat* formats[4];
  // Sizes of 10 to 13 px, which read back as 200 to 260 twips.
  for (int i = 0; i < 4; ++i) formats[i] = SizedFormat(float(10 + i));
  const auto randomText = [&](bool breaks) {
    std::u16string s;
    const int n = 1 + int(rng() % 6);
    // Letters a to c. With breaks allowed, one unit in four on average is a CR or an LF.
    for (int i = 0; i < n; ++i) s += (breaks && rng() % 4 == 0) ? (rng() % 2 ? u'\r' : u'\n') : char16_t(u'a' + rng() % 3);
    return s;
  };
  // Stores each CR and each LF as one LF, as Break_Each does, or drops it when the insert uses
  // Break_None.
  const auto stored = [](std::u16string s, bool dropBreaks) {
    std::u16string out;
    for (char16_t c : s) {
      if (c == u'\r' || c == u'\n') {
        if (!dropBreaks) out += u'\n';
      } else {
        out += c;
      }
    }
    return out;
  };
  for (int step = 0; step < 1500; ++step) {
    const int op = int(rng() % 6);
    const int f = int(rng() % 4);
    const uint16_t size = formats[f]->GetFontSizeTwips();
    const int64_t length = int64_t(model.size());
    // A full reset happens on about one step in sixty. Its units get size 0, the default format's
    // size.
    if (op == 0 && rng() % 10 == 0) {
      const std::u16string s = randomText(true);
      text_->SetTextWide(s.c_str());
      model = stored(s, false);
      sizes.assign(model.size(), 0);
    } else if (op == 1) {
      const std::u16string s = randomText(true);
      text_->AppendWideText(s.c_str(), -1, StyledText::Break_Each, formats[f]);
      const std::u16string add = stored(s, false);
      model += add;
      sizes.insert(sizes.end(), add.size(), size);
    } else if (op == 2) {
      const bool drop = rng() % 4 == 0;
      const std::u16string s = randomText(true);
      // Any position from 0 to length, so inserting at the very end is tested too.
      const int64_t at = int64_t(rng() % (length + 1));
      text_->InsertWideText(s.c_str(), at, -1, drop ? StyledText::Break_None : StyledText::Break_Each, formats[f]);
      const std::u16string add = stored(s, drop);
      model.insert(size_t(at), add);
      sizes.insert(sizes.begin() + at, add.size(), size);
    } else if (op == 3 && length > 0) {
      const int64_t at = int64_t(rng() % length);
      // at is in [0, length) and n in [1, length - at], so the range is never empty and never
      // passes the end.
      const int64_t n = 1 + int64_t(rng() % (length - at));
      text_->RemoveText(at, n);
      model.erase(size_t(at), size_t(n));
      sizes.erase(sizes.begin() + at, sizes.begin() + at + n);
    } else if (op == 4 && length > 0) {
      const int64_t a = int64_t(rng() % length);
      // b is in (a, length], so the range covers at least one unit.
      const int64_t b = a + 1 + int64_t(rng() % (length - a));
      text_->SetTextFormat(*formats[f], a, b);
      std::fill(sizes.begin() + a, sizes.begin() + b, size);
    } else if (op == 5 && length > 0) {
      // Copy a range out and back in at another place.
      const int64_t a = int64_t(rng() % length);
      const int64_t b = a + 1 + int64_t(rng() % (length - a));
      StyledText* piece = text_->CopyStyledText(a, b);
      ASSERT_NE(piece, nullptr);
      const int64_t at = int64_t(rng() % (length + 1));
      // The piece keeps its runs, so the inserted units keep the sizes they had when copied.
      EXPECT_EQ(text_->InsertStyledText(*piece, at), b - a);
      piece->Release();
      // The copy is taken from the model before the insert, matching the piece, which was copied
      // before InsertStyledText.
      const std::u16string add = model.substr(size_t(a), size_t(b - a));
      const std::vector<uint16_t> addSizes(sizes.begin() + a, sizes.begin() + b);
      model.insert(size_t(at), add);
      sizes.insert(sizes.begin() + at, addSizes.begin(), addSizes.end());
    }
    ASSERT_EQ(Text(text_), model) << "step " << step << " op " << op;
    ASSERT_NO_FATAL_FAILURE(CheckShape(text_)) << "step " << step << " op " << op;
    // Every unit's run must match the model's size.
    for (size_t i = 0; i < model.size(); ++i) {
      const TextFormat* at = nullptr;
      ASSERT_TRUE(text_->GetTextAndParagraphFormatAt(int64_t(i), &at, nullptr));
      ASSERT_EQ(at->GetFontSizeTwips(), sizes[i]) << "unit " << i << " at step " << step << " op " << op;
    }
  }
  for (TextFormat* f : formats) f->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
