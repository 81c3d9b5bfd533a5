/*
 * Tests for TextFormat and ParagraphFormat. Each test wraps counted objects in Owned so they are
 * released at scope end. The tests cover pixel-to-twip sizes, the single-face bit, when the font
 * handle is dropped, merges, and a randomized check that MergeChanges agrees with a real merge.
 * They also cover the sharing of name and URL texts, intersections, equality and hashing, font
 * tags, and the paragraph format's merge, tab stops and alignment codes.
 */
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_format.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/image_desc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace Calyxa::Orl {
namespace {

// Counted objects made on the heap, released at the end of the test.
template <class T>
struct Owned {
  T* p;
  // Takes over one reference. Copying is deleted so that reference is released exactly once.
  explicit Owned(T* value) : p(value) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
};

class TextFormatTest : public Testing::KitTest {
 protected:
  static TextFormat* NewFormat() { return new TextFormat(nullptr); }
  static FontHandle* NewHandle(const char* name) { return new FontHandle(nullptr, nullptr, name, 0, nullptr); }
};

TEST_F(TextFormatTest, FontSizeIsTwipsTruncatedAndSaturated) {
  const struct {
    float pixels;
    uint16_t twips;
  } cases[] = {{12.0f, 240}, {3276.8f, 0xFFFF}, {3276.7f, 65534}, {0.07f, 1}, {-5.0f, 0}, {1e9f, 0xFFFF}};
  for (const auto& c : cases) {
    Owned<TextFormat> f(NewFormat());
    f->SetFontSize(c.pixels);
    EXPECT_EQ(f->GetFontSizeTwips(), c.twips) << c.pixels;
    EXPECT_TRUE(f->IsPresent(TextFormat::Present_FontSize));
  }
}

TEST_F(TextFormatTest, FontNameSetsSingleFaceOnlyWithoutComma) {
  Owned<TextFormat> f(NewFormat());
  f->SetFontName("Arial");
  EXPECT_TRUE(f->IsPresent(TextFormat::Present_FontName | TextFormat::Present_SingleFace));
  EXPECT_EQ(f->GetPresent() & TextFormat::Present_SingleFace, TextFormat::Present_SingleFace);
  f->SetFontName(u"Arial,_sans", -1);
  EXPECT_STREQ(f->GetFontName().ToCStr(), "Arial,_sans");
  EXPECT_EQ(f->GetPresent() & TextFormat::Present_SingleFace, 0);
  Owned<TextFormat> none(NewFormat());
  EXPECT_STREQ(none->GetFontName().ToCStr(), "");
}

TEST_F(TextFormatTest, StyleAndNameChangesDropTheFontHandleOnlyWhenTheyChange) {
  Owned<FontHandle> handle(NewHandle("Arial"));
  Owned<TextFormat> f(NewFormat());
  f->SetBold(true);
  f->SetFontName("Arial");
  f->SetFontHandle(handle.p);
  f->SetBold(true);
  EXPECT_EQ(f->GetFontHandle(), handle.p) << "the same bold keeps the handle";
  f->SetFontName("ARIAL");
  EXPECT_EQ(f->GetFontHandle(), handle.p) << "a name equal but for case keeps the handle";
  f->SetBold(false);
  EXPECT_EQ(f->GetFontHandle(), nullptr);
  EXPECT_FALSE(f->IsPresent(TextFormat::Present_FontHandle));
  f->SetFontHandle(handle.p);
  f->SetFontName("Verdana");
  EXPECT_EQ(f->GetFontHandle(), nullptr);
  // After the name change the format has released its reference, leaving only the one held by
  // Owned.
  EXPECT_EQ(handle->GetRefCount(), 1);
  f->SetFontHandle(nullptr);
  EXPECT_TRUE(f->IsPresent(TextFormat::Present_FontHandle)) << "a null handle is still present";
}

TEST_F(TextFormatTest, MergeLaysPresentAttributesOver) {
  Owned<TextFormat> base(NewFormat());
  base->InitByDefaultValues();
  base->SetUrl("http://a");
  EXPECT_STREQ(base->GetFontName().ToCStr(), "Times New Roman");
  EXPECT_EQ(base->GetFontSizeTwips(), 240);
  EXPECT_EQ(base->GetColor(), 0xFF000000u);

  Owned<TextFormat> over(NewFormat());
  over->SetUrl("");
  over->SetLetterSpacing(10.7f);
  over->SetAlpha(0x80);
  over->SetItalic(true);
  Owned<TextFormat> merged(base->Merge(*over));
  EXPECT_FALSE(merged->IsPresent(TextFormat::Present_Url)) << "a present empty URL clears it";
  EXPECT_TRUE(merged->GetUrl().IsEmpty());
  EXPECT_EQ(merged->GetLetterSpacing(), 10.0f);
  // The over format's alpha 0x80 lands on the base's black, giving 0x80000000.
  EXPECT_EQ(merged->GetColor(), 0x80000000u);
  EXPECT_TRUE(merged->IsItalic());
  EXPECT_STREQ(merged->GetFontName().ToCStr(), "Times New Roman");
  EXPECT_EQ(merged->GetAllocator(), nullptr);
  EXPECT_EQ(merged->GetRefCount(), 1);

  Owned<TextFormat> wide(NewFormat());
  wide->SetLetterSpacing(-1e9f);
  Owned<TextFormat> saturated(base->Merge(*wide));
  EXPECT_EQ(saturated->GetLetterSpacing(), -32768.0f);
}

// MergeChanges must answer false exactly when the merge comes out identical to the base, for
// every mix of attributes: a wrong "unchanged" would keep a stale format in a run.
TEST_F(TextFormatTest, MergeChangesTellsExactlyWhenTheMergeDiffers) {
  Owned<FontHandle> h1(NewHandle("Arial"));
  Owned<FontHandle> h2(NewHandle("Arial"));
  const char* const names[] = {"Arial", "arial", "Arial,Verdana", ""};
  const char* const urls[] = {"http://a", "http://A", ""};
  // A fixed seed keeps every run's 4000 cases the same.
  std::mt19937 rng(11);
  // Each attribute has one random bit that decides whether it is set and another that picks
  // between two values. Name, handle and URL each choose from a small list that includes case
  // variants and empty text, so equal and nearly equal values are common.
  const auto fill = [&](TextFormat* f) {
    const uint32_t bits = rng();
    if (bits & 1) f->SetBold((bits >> 1) & 1);
    if (bits & 4) f->SetItalic((bits >> 3) & 1);
    if (bits & 16) f->SetUnderline((bits >> 5) & 1);
    if (bits & 64) f->SetKerning((bits >> 7) & 1);
    if (bits & 256) f->SetColor((bits >> 9) & 1 ? 0xFF102030u : 0x80102030u);
    if (bits & 1024) f->SetAlpha((bits >> 11) & 1 ? 0xFF : 0x40);
    if (bits & 4096) f->SetLetterSpacing((bits >> 13) & 1 ? 20.0f : 20.5f);
    if (bits & 16384) f->SetFontSizeTwips((bits >> 15) & 1 ? 240 : 200);
    if (bits & 65536) f->SetFontName(names[(bits >> 17) % 4]);
    if (bits & (1u << 19)) f->SetFontHandle((bits >> 20) & 1 ? h1.p : h2.p);
    if (bits & (1u << 21)) f->SetUrl(urls[(bits >> 22) % 3]);
  };
  int unchanged = 0;
  for (int i = 0; i < 4000; ++i) {
    Owned<TextFormat> base(NewFormat()), over(NewFormat());
    fill(base.p);
    fill(over.p);
    // Half the time the base already says what the other names.
    if (i % 2) base->MergeInPlace(*over);
    Owned<TextFormat> merged(base->Merge(*over));
    // A plain copy on the stack, made with the copying constructor and destroyed at scope end,
    // checks that MergeInPlace and Merge agree.
    TextFormat inPlace(*base, nullptr);
    inPlace.MergeInPlace(*over);
    ASSERT_TRUE(inPlace.IsIdentical(*merged)) << i;
    const bool same = merged->IsIdentical(*base);
    ASSERT_EQ(base->MergeChanges(*over), !same) << i;
    unchanged += same ? 1 : 0;
  }
  // More than 1000 unchanged cases out of 4000 shows that both answers were reached.
  EXPECT_GT(unchanged, 1000) << "both answers were exercised";
}

TEST_F(TextFormatTest, CopiesAndMergesShareTheirNamesInsteadOfCopyingThem) {
  Owned<TextFormat> base(NewFormat());
  base->SetFontName("Verdana");
  base->SetUrl("http://x");
  Owned<TextFormat> over(NewFormat());
  over->SetFontName("Arial,Helvetica");
  over->SetBold(true);
  Owned<TextFormat> merged(base->Merge(*over));
  // Equal nodes mean the merged format holds the very text object of the source, not a copy.
  EXPECT_EQ(merged->GetFontName().GetNode(), over->GetFontName().GetNode());
  EXPECT_EQ(merged->GetUrl().GetNode(), base->GetUrl().GetNode());
  EXPECT_FALSE(merged->IsPresent(TextFormat::Present_SingleFace)) << "a list of names is no single face";
  // Changing a name afterwards leaves the format it was shared with alone.
  merged->SetFontName("Courier");
  EXPECT_STREQ(over->GetFontName().ToCStr(), "Arial,Helvetica");
  EXPECT_STREQ(merged->GetFontName().ToCStr(), "Courier");
}

TEST_F(TextFormatTest, IntersectionKeepsOnlyWhatBothShare) {
  Owned<TextFormat> red(NewFormat());
  Owned<TextFormat> blue(NewFormat());
  red->SetColor(0x40FF0000u);
  red->SetAlpha(0x40);
  blue->SetColor(0x400000FFu);
  blue->SetAlpha(0x40);
  red->SetFontName("Arial");
  blue->SetFontName("arial");
  red->SetUrl("x");
  blue->SetUrl("X");
  red->SetBold(true);
  blue->SetBold(false);
  Owned<TextFormat> common(red->Intersection(*blue));
  // Only the alpha is shared, so the RGB is left at zero.
  EXPECT_EQ(common->GetColor(), 0x40000000u) << "the alpha over black";
  EXPECT_FALSE(common->IsPresent(TextFormat::Present_Color));
  EXPECT_TRUE(common->IsPresent(TextFormat::Present_Alpha));
  EXPECT_TRUE(common->IsPresent(TextFormat::Present_FontName));
  EXPECT_TRUE(common->IsPresent(TextFormat::Present_Url));
  EXPECT_FALSE(common->IsPresent(TextFormat::Present_Bold));

  blue->SetColor(0x40FF0000u);
  Owned<TextFormat> same(red->Intersection(*blue));
  EXPECT_EQ(same->GetColor(), 0x40FF0000u);
  EXPECT_TRUE(same->IsPresent(TextFormat::Present_Color));
}

TEST_F(TextFormatTest, EqualityAndHashIgnoreImageSizeAndNameCase) {
  Owned<ImageDesc> small(new ImageDesc());
  Owned<ImageDesc> large(new ImageDesc());
  small->Source = "pic.png";
  large->Source = "pic.png";
  small->Width = 10;
  large->Width = 500;
  Owned<TextFormat> a(NewFormat());
  Owned<TextFormat> b(NewFormat());
  a->SetImageDesc(small.p);
  b->SetImageDesc(large.p);
  a->SetFontName("Arial");
  b->SetFontName("ARIAL");
  EXPECT_TRUE(*a == *b);
  EXPECT_EQ(a->GetHash(), b->GetHash());
  large->Id = "other";
  EXPECT_FALSE(*a == *b);

  Owned<TextFormat> nan(NewFormat());
  nan->SetLetterSpacing(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(*nan == *nan) << "a NaN spacing never compares equal";

  Owned<TextFormat> url1(NewFormat());
  Owned<TextFormat> url2(NewFormat());
  url1->SetUrl("");
  // A present empty URL differs from no URL in the present bits alone.
  EXPECT_NE(url1->GetPresent(), url2->GetPresent());
}

TEST_F(TextFormatTest, FontSameAndFontTag) {
  Owned<TextFormat> a(NewFormat());
  Owned<TextFormat> b(NewFormat());
  a->SetFontName("Arial");
  b->SetFontName("arial");
  a->SetFontSize(12);
  b->SetFontSize(12);
  EXPECT_TRUE(a->IsFontSame(*b));
  EXPECT_TRUE(a->IsSameFontTag(*b));
  b->SetBold(true);
  EXPECT_FALSE(a->IsFontSame(*b));
  EXPECT_TRUE(a->IsSameFontTag(*b)) << "bold needs no new FONT tag";
  b->SetColor(0xFF00FF00u);
  EXPECT_FALSE(a->IsSameFontTag(*b));
}

class ParagraphFormatTest : public Testing::KitTest {};

TEST_F(ParagraphFormatTest, MergeIntersectionAndTabStops) {
  Owned<ParagraphFormat> a(new ParagraphFormat());
  a->InitByDefaultValues();
  EXPECT_EQ(a->GetFlags(), ParagraphFormat::Present_Align);
  Owned<ParagraphFormat> b(new ParagraphFormat());
  b->SetAlignment(ParagraphFormat::Align_Center);
  b->SetIndent(-5);
  ASSERT_TRUE(b->AllocTabStops(3));
  // Only 3 stops were allocated, so the fourth write is expected to be ignored.
  for (uint32_t i = 0; i < 4; ++i) b->SetTabStop(i, 10 * (i + 1));  // index 3 is outside: ignored
  b->SetFlagsWord(b->GetFlags() | ParagraphFormat::Present_TabStops);

  Owned<ParagraphFormat> m(a->Merge(*b));
  EXPECT_EQ(m->GetAlignment(), ParagraphFormat::Align_Center);
  EXPECT_EQ(m->GetIndent(), -5);
  uint32_t count = 0;
  const uint32_t* stops = m->GetTabStops(&count);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(stops[2], 30u);
  EXPECT_TRUE(*m == *b);
  EXPECT_EQ(m->GetHash(), b->GetHash());

  Owned<ParagraphFormat> i(a->Intersection(*m));
  // The default format's left alignment and the centre of m share no attribute, so the flags are
  // 0.
  EXPECT_EQ(i->GetFlags(), 0) << "left and centre share nothing";
  Owned<ParagraphFormat> same(m->Intersection(*b));
  EXPECT_TRUE(*same == *b);

  // A present but empty tab list clears the stops of the result.
  Owned<ParagraphFormat> clear(new ParagraphFormat());
  clear->SetFlagsWord(ParagraphFormat::Present_TabStops);
  Owned<ParagraphFormat> cleared(m->Merge(*clear));
  EXPECT_EQ(cleared->GetTabStops(&count), nullptr);
  EXPECT_FALSE(cleared->IsPresent(ParagraphFormat::Present_TabStops));
}

TEST_F(ParagraphFormatTest, DefinitionAlignmentCodesMapToStoredOnes) {
  // Definitions number centre 2 and justify 3; stored formats the other way round.
  EXPECT_EQ(ParagraphFormat::FromDefinitionAlign(0), ParagraphFormat::Align_Left);
  EXPECT_EQ(ParagraphFormat::FromDefinitionAlign(1), ParagraphFormat::Align_Right);
  EXPECT_EQ(ParagraphFormat::FromDefinitionAlign(2), ParagraphFormat::Align_Center);
  EXPECT_EQ(ParagraphFormat::FromDefinitionAlign(3), ParagraphFormat::Align_Justify);
  ParagraphFormat f;
  f.SetAlignment(ParagraphFormat::FromDefinitionAlign(2));
  // The alignment field is read as the bits above 8 under AlignMask, and definition code 2 is
  // expected to be stored as 3.
  EXPECT_EQ((f.GetFlags() & ParagraphFormat::AlignMask) >> 9, 3);
}

}  // namespace
}  // namespace Calyxa::Orl
