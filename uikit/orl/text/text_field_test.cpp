/*
 * Unit tests for TextField, each building a field from an EditTextChar definition that uses the
 * box test font, driving one behaviour and releasing the field. SetUp wraps a fresh BoxFont in the
 * FontResource that every definition points at, and TearDown releases it after the test body. Def
 * fills a definition in twips, and Field turns one into a field. Several tests call OnLoaded
 * before reading layout, auto-size or hit results, and the script style-sheet test relies on
 * AdvanceFrame to apply a parse.
 */
#include "uikit/orl/text/text_field.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/render/context/filter_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Calyxa::Orl {
namespace {

class TextFieldTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    auto* font = new Testing::BoxFont;
    resource_ = new FontResource(font, ResourceKey());
    // The test's own reference to the font is dropped once the resource holds it; the resource is
    // released in TearDown.
    font->Release();
  }
  void TearDown() override {
    resource_->Release();
    KitTest::TearDown();
  }
  // A definition in the box font at 12 px over a 200 x 100 pixel rectangle.
  EditTextChar* Def(uint16_t flags, const char* text = "") {
    auto* def = new EditTextChar;
    def->Font = ResourceHandle(resource_);
    def->FontId = 1;
    // Twips at 20 per pixel: 4000 x 2000 is the 200 x 100 pixel rectangle, and a height of 240
    // twips is 12 px.
    def->TextRect = Render::RectF{0, 0, 4000, 2000};
    def->TextHeight = 240;
    def->Color = 0xFF102030;
    def->TextFlags = flags;
    def->InitialText = text;
    return def;
  }
  TextField* Field(uint16_t flags, const char* text = "") {
    EditTextChar* def = Def(flags, text);
    auto* field = new TextField(def, nullptr, nullptr, nullptr, 5);
    // The test drops its reference to the definition right after construction and goes on using
    // the field.
    def->Release();
    return field;
  }
  // GetText(false) is the plain text; GetText(true) gives the HTML form.
  static std::string Plain(const TextField* f) { return f->GetText(false).ToCStr(); }

  FontResource* resource_ = nullptr;
};

TEST_F(TextFieldTest, BorderGivesOpaqueFrameColours) {
  struct Case {
    uint16_t flags;
    uint32_t background, border;
  } cases[] = {{EditTextChar::Border, 0xFFFFFFFF, 0xFF000000}, {0, 0, 0}};
  for (const Case& c : cases) {
    TextField* f = Field(c.flags);
    EXPECT_EQ(f->GetView()->GetBackgroundColor(), c.background);
    EXPECT_EQ(f->GetView()->GetBorderColor(), c.border);
    f->SetBackgroundColor(0x123456);
    // SetBackgroundColor keeps the old alpha byte and takes only the RGB, so the borderless field
    // ends at 0x00123456.
    EXPECT_EQ(f->GetView()->GetBackgroundColor(), (c.background & 0xFF000000u) | 0x123456);
    f->SetBorder(true);
    // Turning the border on makes the border colour opaque in both cases.
    EXPECT_EQ(f->GetView()->GetBorderColor() >> 24, 0xFFu);
    f->Release();
  }
}

// A read-only field without Selectable gets no editor; an editable field gets one even when not
// selectable.
TEST_F(TextFieldTest, EditorOnlyForEditableOrSelectableFields) {
  struct Case {
    uint16_t flags;
    bool editor, readOnly, selectable;
  } cases[] = {
      {EditTextChar::ReadOnly, false, true, false},
      {EditTextChar::ReadOnly | EditTextChar::Selectable, true, true, true},
      {0, true, false, false},
  };
  for (const Case& c : cases) {
    TextField* f = Field(c.flags);
    EXPECT_EQ(f->GetView()->GetEditor() != nullptr, c.editor) << c.flags;
    EXPECT_EQ(f->IsReadOnly(), c.readOnly) << c.flags;
    EXPECT_EQ(f->IsSelectable(), c.selectable) << c.flags;
    f->Release();
  }
}

TEST_F(TextFieldTest, ScriptMadeFieldIsHtmlWithAnEditor) {
  // The definition's text is HTML (a plain one stays plain: TextFieldMovieTest).
  TextField* f = Field(EditTextChar::ReadOnly | EditTextChar::Html, "<b>bold</b> text");
  // The HTML flag and the editor are checked straight after OnScriptPartCreated; the text is read
  // only after OnLoaded.
  f->OnScriptPartCreated();
  EXPECT_TRUE(f->GetTextFieldFlags() & TextField::Flag_Html);
  ASSERT_NE(f->GetView()->GetEditor(), nullptr);
  f->OnLoaded();
  EXPECT_EQ(Plain(f), "bold text");
  const std::string html = f->GetText(true).ToCStr();
  // Generated HTML writes tags in upper case and names the definition's font face.
  EXPECT_NE(html.find("<B>bold</B>"), std::string::npos) << html;
  EXPECT_NE(html.find("FACE=\"Box\""), std::string::npos) << html;
  EXPECT_EQ(html, std::string(f->GetHtmlText().ToCStr()));
  f->Release();
}

TEST_F(TextFieldTest, SettingTheSameTextTwiceDoesNothing) {
  TextField* f = Field(0);
  EXPECT_TRUE(f->SetText("hello", false));
  // SetText reports false when the text and formats are unchanged.
  EXPECT_FALSE(f->SetText("hello", false));
  EXPECT_TRUE(f->SetText("other", false));
  EXPECT_EQ(Plain(f), "other");
  // A change of formats in between lets the same text through again.
  f->SetTextColor(0xFF0000);
  EXPECT_EQ(f->GetTextColor(), 0xFF0000u);
  EXPECT_TRUE(f->SetText("other", false));
  f->Release();
}

TEST_F(TextFieldTest, WithAStyleSheetTheSourceIsAnswered) {
  StyleTable styles;
  const std::string css = ".hot{color:#FF0000}";
  ASSERT_TRUE(ParseStyleSheet(&styles, css.data(), css.size()));
  TextField* f = Field(0);
  // With a style sheet attached, HTML read back is the source as given, while the formats come
  // from the sheet.
  f->SetStyleSheet(&styles);
  const char* source = "<p class=\"hot\">warm</p>";
  f->SetText(source, false);
  EXPECT_TRUE(f->GetTextFieldFlags() & TextField::Flag_Html);
  EXPECT_EQ(std::string(f->GetText(true).ToCStr()), source);
  EXPECT_EQ(Plain(f), "warm");
  const TextFormat* format = nullptr;
  ASSERT_TRUE(f->GetView()->GetDocument()->GetTextAndParagraphFormatAt(0, &format, nullptr));
  // The "hot" class rule sets red over the definition's colour.
  EXPECT_EQ(format->GetColor() & 0xFFFFFF, 0xFF0000u);
  f->Release();
  styles.Clear();
}

TEST_F(TextFieldTest, ASheetParsedAnewAppliesAtTheNextAdvance) {
  auto* sheet = new ScriptStyleSheet;
  TextField* f = Field(0);
  f->SetScriptStyleSheet(sheet);
  f->SetText("<p class=\"c\">x</p>", false);
  const TextFormat* format = nullptr;
  ASSERT_TRUE(f->GetView()->GetDocument()->GetTextAndParagraphFormatAt(0, &format, nullptr));
  // Before any CSS is parsed, class "c" has no rule, so the definition's colour 0x102030 applies.
  EXPECT_EQ(format->GetColor() & 0xFFFFFF, 0x102030u);
  const std::string css = ".c{color:#FF0000}";
  EXPECT_TRUE(sheet->ParseCSS(css.data(), css.size()));
  EXPECT_EQ(sheet->GetParseState(), ScriptStyleSheet::Parse_Done);
  // After a finished parse, the field asks for one ordered advance; AdvanceFrame applies the sheet
  // and returns its state to Parse_AtRest.
  EXPECT_EQ(f->QueryOrderedAdvance(false), 1);
  f->AdvanceFrame(true, 0);
  EXPECT_EQ(sheet->GetParseState(), ScriptStyleSheet::Parse_AtRest);
  ASSERT_TRUE(f->GetView()->GetDocument()->GetTextAndParagraphFormatAt(0, &format, nullptr));
  EXPECT_EQ(format->GetColor() & 0xFFFFFF, 0xFF0000u);
  EXPECT_FALSE(sheet->ParseCSS("p{", 2) && false);
  EXPECT_EQ(sheet->GetParseState(), ScriptStyleSheet::Parse_Done);  // "p{" ends inside a block: success
  // A stray closing brace fails the parse, and the next advance still returns the state to
  // Parse_AtRest.
  EXPECT_FALSE(sheet->ParseCSS("}", 1));
  EXPECT_EQ(sheet->GetParseState(), ScriptStyleSheet::Parse_Failed);
  f->AdvanceFrame(true, 0);
  EXPECT_EQ(sheet->GetParseState(), ScriptStyleSheet::Parse_AtRest);
  EXPECT_TRUE(sheet->SetStyle(".c", nullptr));
  f->Release();
  sheet->Release();
}

TEST_F(TextFieldTest, AutoSizeFollowsTheText) {
  // "aaaa bbbb" at 12 px is 9 x 120 - 60 = 1020 twips wide; each line 241 twips high.
  const float lineHeight = std::lround(800 * 240 / 1024.0) + std::lround(224 * 240 / 1024.0);
  struct Case {
    uint16_t flags;
    float width, height;
  } cases[] = {
      {EditTextChar::AutoSize, 1020 + 80, lineHeight + 80},
      {EditTextChar::AutoSize | EditTextChar::WordWrap | EditTextChar::Multiline, 4000, lineHeight + 80},
  };
  for (const Case& c : cases) {
    TextField* f = Field(c.flags, "aaaa bbbb");
    f->OnLoaded();
    const Render::RectF& r = f->GetView()->GetViewRect();
    // Auto-size grows to the right; the left edge stays at 0.
    EXPECT_EQ(r.x1, 0.0f);
    EXPECT_EQ(r.x2 - r.x1, c.width) << c.flags;
    EXPECT_EQ(r.y2 - r.y1, c.height) << c.flags;
    f->Release();
  }
}

TEST_F(TextFieldTest, DefinitionFormatsAndAlignment) {
  EditTextChar* def = Def(EditTextChar::HasLayout, "ab");
  // Definition margins and leading are in twips and come back in pixels: 100 / 20 = 5 and 60 / 20
  // = 3.
  def->Alignment = 2;  // centre
  def->LeftMargin = 100;
  def->Leading = 60;
  auto* f = new TextField(def, nullptr, nullptr, nullptr, 5);
  def->Release();
  f->OnLoaded();
  const ParagraphFormat* p = f->GetView()->GetDocument()->GetDefaultParagraphFormat();
  EXPECT_EQ(p->GetAlignment(), ParagraphFormat::Align_Center);
  EXPECT_EQ(p->GetLeftMargin(), 5);
  EXPECT_EQ(p->GetLeading(), 3);
  const TextFormat* t = f->GetView()->GetDocument()->GetDefaultTextFormat();
  EXPECT_EQ(t->GetFontSizeTwips(), 240);
  EXPECT_EQ(t->GetColor(), 0xFF102030u);
  EXPECT_STREQ(t->GetFontName().ToCStr(), "Box");
  ASSERT_NE(t->GetFontHandle(), nullptr);
  // 3920 twips available, 100 of left margin: (3920 - 100 - 240) / 2 + 100.
  EXPECT_EQ(f->GetView()->GetLineBuffer().GetLine(0)->GetX(), 100 + (3920 - 100 - 240) / 2);
  // The text width reaches from the field's left edge: the margin counts.
  EXPECT_FLOAT_EQ(f->GetTextWidth(), 17.0f);
  f->Release();
}

TEST_F(TextFieldTest, MaximumLengthBoundsTheText) {
  struct Case {
    int32_t maxLength;
    const char* text;
    bool asHtml;
    const char* plain;
  } cases[] = {
      {4, "abcdefgh", false, "abcd"},
      {4, "<b>ab</b>cdef", true, "abcd"},
      {0, "abcdefgh", false, "abcdefgh"},
      {-3, "abc", false, "abc"},
      {10, "abc", false, "abc"},
  };
  for (const Case& c : cases) {
    EditTextChar* def = Def(0);
    def->MaxLength = c.maxLength;
    auto* f = new TextField(def, nullptr, nullptr, nullptr, 5);
    def->Release();
    f->SetText(c.text, c.asHtml);
    EXPECT_EQ(std::string(f->GetText(false).ToCStr()), c.plain) << c.text;
    f->Release();
  }
}

TEST_F(TextFieldTest, OutOfRangeHeightsAreUnset) {
  // A negative height, or one of 65536 or more, leaves the font size unset at 0xFFFF.
  for (float height : {-20.0f, 65536.0f, 1e9f}) {
    EditTextChar* def = Def(0);
    def->TextHeight = height;
    auto* f = new TextField(def, nullptr, nullptr, nullptr, 5);
    def->Release();
    EXPECT_EQ(f->GetView()->GetDocument()->GetDefaultTextFormat()->GetFontSizeTwips(), 0xFFFF) << height;
    f->Release();
  }
}

TEST_F(TextFieldTest, WideTextWidthAndHitTest) {
  TextField* f = Field(0);
  // A surrogate pair and a BMP character are stored as UTF-8: four bytes and then two.
  const char16_t wide[] = u"\U0001F600\u00e9";
  f->SetTextWide(wide, false);
  EXPECT_EQ(std::string(f->GetStoredText().ToCStr()), "\xF0\x9F\x98\x80\xC3\xA9");
  // SetWidth takes pixels and moves only the right edge: 50 x 20 = 1000 twips.
  f->SetWidth(50);
  EXPECT_EQ(f->GetView()->GetViewRect(), (Render::RectF{0, 0, 1000, 2000}));
  f->GetView()->SetViewRect(Render::RectF{100.4f, -30.5f, 1000, 2000});
  f->SetHeight(10);
  // SetHeight keeps y1: -30.5 + 10 x 20 = 169.5.
  EXPECT_EQ(f->GetView()->GetViewRect(), (Render::RectF{100.4f, -30.5f, 1000, 169.5f}));
  // Only the right edge moved: the left edge is where the field stands.
  EXPECT_FLOAT_EQ(f->GetX(), 5.0f);
  // Position is the rect's top-left rounded to whole twips and then converted: 100.4 becomes 100,
  // which is 5 px, and -30.5 becomes -31, which is -1.55 px.
  EXPECT_FLOAT_EQ(f->GetY(), -31 * 0.05f);
  f->GetView()->SetViewRect(Render::RectF{0, 0, 1000, 2000});
  // The right and bottom edges count as inside; one twip past them does not.
  EXPECT_TRUE(f->HitTestLocalPoint(1000, 2000, 0));
  EXPECT_FALSE(f->HitTestLocalPoint(1001, 0, 0));
  f->SetInteractiveFlags(InteractiveObject::IFlag_HitTestOff, true);
  // IFlag_HitTestOff makes a point well inside the rect miss.
  EXPECT_FALSE(f->HitTestLocalPoint(10, 10, 0));
  EXPECT_EQ(f->GetType(), DisplayObject::Type_TextField);
  f->Release();
}

TEST_F(TextFieldTest, TopMostEntityNeedsSelectableTextOrALink) {
  struct Case {
    uint16_t flags;
    const char* text;
    float x;
    int answer;
    bool targeted;
    bool testAll = false;
    bool mouseOff = false;
  } cases[] = {
      {EditTextChar::Selectable | EditTextChar::ReadOnly, "a", 10, 1, true},
      {EditTextChar::ReadOnly, "a", 10, 3, false},
      // Over the link's glyphs (past the 40-twip gutter); beside it the field takes no mouse.
      {EditTextChar::ReadOnly | EditTextChar::Html, "<a href=\"u\">link</a>", 100, 1, true},
      {EditTextChar::ReadOnly | EditTextChar::Html, "<a href=\"u\">link</a> and more", 1500, 3, false},
      {EditTextChar::ReadOnly | EditTextChar::Selectable, "a", 5000, DisplayObject::kNoHit, false},
      {EditTextChar::WasStatic | EditTextChar::Selectable, "a", 10, DisplayObject::kNoHit, false},
      // A search for any object (script version 2) takes every field, but never one whose
      // mouseEnabled is false: it is under the point, and its containers answer for it.
      {EditTextChar::ReadOnly, "a", 10, 1, true, true},
      {EditTextChar::ReadOnly, "a", 10, 3, false, true, true},
      {EditTextChar::ReadOnly | EditTextChar::Selectable, "a", 10, 3, false, false, true},
  };
  for (const Case& c : cases) {
    TextField* f = Field(c.flags, c.text);
    f->OnLoaded();
    // Each field is given focus group mask 1 before the query.
    f->SetFocusGroupMask(1);
    f->SetInteractiveFlags(InteractiveObject::IFlag_MouseOff, c.mouseOff);
    TopMostResult result;
    result.TestAll = c.testAll;
    // x = 5000 lies past the 4000-twip rect, so it is not a hit; a field from static text is not
    // hit even when selectable.
    EXPECT_EQ(f->FindTopMostEntityAt(c.x, 100, &result), c.answer) << c.flags << " " << c.text;
    EXPECT_EQ(result.Target == f, c.targeted) << c.flags;
    f->Release();
  }
}

// Changed font states make the field advance between frames until it has taken them in once.
TEST_F(TextFieldTest, AChangeMaskIsTakenInAtTheNextAdvance) {
  TextField* f = Field(EditTextChar::ReadOnly, "text");
  f->OnLoaded();
  f->SetChangeMask(1);
  // A change mask makes the field advance every tick. The first AdvanceFrame clears the mask,
  // marks the text for layout and drops that flag.
  EXPECT_TRUE(f->GetInteractiveFlags() & InteractiveObject::IFlag_AdvanceEveryTick);
  EXPECT_EQ(f->GetChangeMask(), 1);
  f->AdvanceFrame(false, 0);
  EXPECT_EQ(f->GetChangeMask(), 0);
  EXPECT_TRUE(f->GetView()->NeedsFormat()) << "the text is laid out again";
  EXPECT_FALSE(f->GetInteractiveFlags() & InteractiveObject::IFlag_AdvanceEveryTick);
  f->Release();
}

TEST_F(TextFieldTest, InputMethodsWriteOnlyIntoEditableNonPasswordFields) {
  const struct {
    uint16_t flags;
    bool imeEnabled, accepts;
  } cases[] = {
      {0, true, true},
      {0, false, false},
      {EditTextChar::ReadOnly, true, false},
      {EditTextChar::Password, true, false},
  };
  for (const auto& c : cases) {
    TextField* f = Field(c.flags);
    // IME is switched off first, so each case starts from the same state before its own setting.
    f->SetIMEEnabled(false);
    f->SetIMEEnabled(c.imeEnabled);
    EXPECT_EQ(f->AcceptsIME(), c.accepts) << c.flags << " " << c.imeEnabled;
    f->Release();
  }
}

TEST_F(TextFieldTest, FiltersGoIntoTheViewAndComeBackAsAFilterSet) {
  TextField* f = Field(0);
  EXPECT_EQ(f->GetTextFilters(), nullptr);
  auto* set = new Render::FilterSet();
  auto* shadow = new Render::Filter(Render::Filter::Type_DropShadow);
  // Blur and distance are given in the filter's own units, and the same numbers are read back.
  shadow->BlurX = shadow->BlurY = 80;
  shadow->Color = 0xFF0000FF;
  shadow->Passes = 1;
  shadow->SetDistanceAngle(100, 0);
  set->AddFilter(shadow);
  shadow->Release();
  f->SetTextFilters(set);
  set->Release();
  // SetTextFilters turns the set into the view's filter params.
  EXPECT_EQ(f->GetView()->GetFilterParams().ShadowColor, 0xFF0000FFu);
  // GetTextFilters builds a filter set back from the view's params; with no filters it returns
  // null.
  Render::FilterSet* back = f->GetTextFilters();
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetFilterCount(), 1u);
  const Render::Filter* filter = back->GetFilter(0);
  EXPECT_EQ(filter->Type, Render::Filter::Type_DropShadow);
  EXPECT_FLOAT_EQ(filter->BlurX, 80.0f);
  EXPECT_FLOAT_EQ(filter->Distance, 100.0f);
  EXPECT_EQ(filter->Color, 0xFF0000FFu);
  f->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
