#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/display/geom_data.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_replacement_state.h"
#include "uikit/orl/text/tree_text_data.h"
#include "uikit/render/context/tree_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// Replaces "hello" with a plain or an HTML translation, and records what it was offered.
class Translator : public TextReplacementState {
 public:
  uint32_t GetCapabilities() const override { return capabilities; }
  void Translate(TextReplacementOffer* offer) override {
    offered.push_back(std::u16string(offer->Text));
    offeredFlags.push_back(offer->Flags);
    offeredNames.push_back(offer->InstanceName);
    if (std::u16string(offer->Text) != u"hello") return;
    offer->Replacement = html ? u"<b>bonjour</b>" : u"bonjour";
    offer->Flags |= TextReplacementOffer::Out_Replaced | (html ? TextReplacementOffer::Out_ReplacementIsHtml : 0u);
  }
  bool WordWrap(WordWrapRequest* request) override {
    // The first line's request.
    if (wrapWidths.empty()) {
      wrapWidths.assign(request->Widths, request->Widths + request->LineLength + 1);
      wrapAvailable = request->AvailableWidth;
    }
    if (wrapAt < 0) return false;
    request->BreakPosition = wrapAt;
    return true;
  }
  bool SubstituteParagraphContent(const char16_t* text, size_t length, char16_t* visual, uint32_t* indexMap,
                                  uint8_t*) override {
    ++substitutions;
    for (size_t i = 0; i < length; ++i) visual[i] = text[i], indexMap[i] = uint32_t(i);
    return true;
  }
  uint32_t capabilities = 0;
  bool html = false;
  int64_t wrapAt = -1;
  std::vector<float> wrapWidths;
  float wrapAvailable = 0;
  int substitutions = 0;
  std::vector<std::u16string> offered;
  std::vector<uint32_t> offeredFlags;
  std::vector<std::string> offeredNames;
};

class TextFieldMovieTest : public Testing::ThreeFrameMovieTest {
 protected:
  void SetUp() override {
    ThreeFrameMovieTest::SetUp();
    if (HasFatalFailure()) return;
    translator_ = new Translator;
    movie_->SetState(State_TextReplacement, translator_);
    movie_->Advance(0.0f, 0, false);  // the font states are taken from the bag at an advance
  }
  void TearDown() override {
    translator_->Release();
    ThreeFrameMovieTest::TearDown();
  }
  TextField* Field(uint16_t flags) {
    auto* def = new EditTextChar;
    def->SetBuiltInDefaults();
    def->TextFlags = flags;
    def->TextRect = Render::RectF{0, 0, 4000, 2000};
    auto* field = new TextField(def, nullptr, movie_->GetScriptRoot(), nullptr, 3);
    def->Release();
    return field;
  }

  Translator* translator_ = nullptr;
};

TEST_F(TextFieldMovieTest, TheHostsReplacementIsShown) {
  struct Case {
    const char* text;
    bool asHtml;
    uint32_t capabilities;
    bool replacementHtml;
    const char* plain;
    const char16_t* offered;
    uint32_t offeredFlags;
  } cases[] = {
      {"hello", false, 0, false, "bonjour", u"hello", 0},
      {"hello", false, 0, true, "bonjour", u"hello", 0},
      {"<p>hello</p>", true, TextReplacementState::Cap_TrimBreaks, false, "bonjour", u"hello", 4},
      {"<p>hello</p>", true, TextReplacementState::Cap_OfferHtml, false, "hello", u"<p>hello</p>", 4},
      {"other", false, 0, false, "other", u"other", 0},
  };
  for (const Case& c : cases) {
    translator_->capabilities = c.capabilities;
    translator_->html = c.replacementHtml;
    translator_->offered.clear();
    translator_->offeredFlags.clear();
    TextField* f = Field(EditTextChar::ReadOnly);
    f->SetText(c.text, c.asHtml);
    EXPECT_EQ(std::string(f->GetText(false).ToCStr()), c.plain) << c.text;
    ASSERT_EQ(translator_->offered.size(), 1u) << c.text;
    EXPECT_EQ(translator_->offered[0], c.offered) << c.text;
    EXPECT_EQ(translator_->offeredFlags[0], c.offeredFlags) << c.text;
    if (c.replacementHtml) {
      EXPECT_NE(std::string(f->GetHtmlText().ToCStr()).find("<B>bonjour</B>"), std::string::npos);
    }
    f->Release();
  }
}

// The movie's fields take the allocator of the movie's memory context, the one its heap limit
// resets before a collection.
TEST_F(TextFieldMovieTest, FieldsOfAMovieShareTheMoviesTextAllocator) {
  AS3::MovieRoot* root = movie_->GetScriptRoot();
  ASSERT_NE(root, nullptr);
  TextField* a = Field(EditTextChar::ReadOnly);
  TextField* b = Field(EditTextChar::ReadOnly);
  TextAllocator* shared = movie_->GetTextAllocator();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(root->GetHeapLimit().GetTextCache(), shared);
  EXPECT_EQ(a->GetView()->GetDocument()->GetAllocator(), shared);
  EXPECT_EQ(b->GetView()->GetDocument()->GetAllocator(), shared);
  a->Release();
  b->Release();
  // A field without a movie has an allocator of its own.
  auto* def = new EditTextChar;
  def->SetBuiltInDefaults();
  auto* alone = new TextField(def, nullptr, nullptr, nullptr, 4);
  def->Release();
  EXPECT_NE(alone->GetView()->GetDocument()->GetAllocator(), shared);
  alone->Release();
}

TEST_F(TextFieldMovieTest, TheViewSearchesFontsWithTheMoviesFontManager) {
  ASSERT_NE(movie_->FindFontManager(nullptr), nullptr);
  TextField* f = Field(EditTextChar::ReadOnly);
  EXPECT_EQ(f->GetView()->GetFontManager(), movie_->FindFontManager(nullptr));
  f->Release();
}

// A field made with its script part is an HTML field from the start; the text its definition
// gives is still read the way the definition says, so a plain "a < b" is not taken for markup.
TEST_F(TextFieldMovieTest, AScriptFieldKeepsItsDefinitionsPlainText) {
  struct Case {
    uint16_t flags;
    const char* initial;
    const char* plain;
  } cases[] = {
      {EditTextChar::ReadOnly, "a < b & c", "a < b & c"},
      {EditTextChar::ReadOnly | EditTextChar::Html, "<b>a</b> &amp; b", "a & b"},
  };
  for (const Case& c : cases) {
    auto* def = new EditTextChar;
    def->SetBuiltInDefaults();
    def->TextFlags = c.flags;
    def->TextRect = Render::RectF{0, 0, 4000, 2000};
    def->InitialText = c.initial;
    auto* field = new TextField(def, nullptr, movie_->GetScriptRoot(), nullptr, 3);
    def->Release();
    field->OnScriptPartCreated();
    field->OnLoaded();
    EXPECT_EQ(std::string(field->GetText(false).ToCStr()), c.plain) << c.initial;
    EXPECT_NE(field->GetTextFieldFlags() & TextField::Flag_Html, 0u) << c.initial;
    field->Release();
  }
}

// The state's word wrap sees pixels and its break is taken; its paragraph substitution is asked
// only while it offers one.
TEST_F(TextFieldMovieTest, TheStatesWrapAndParagraphHooksReachTheFormatter) {
  FontHandle* box = Testing::MakeBoxFontHandle();
  const auto format = [&](TextField* f) {
    TextFormat boxed;
    boxed.InitByDefaultValues();
    boxed.SetFontName("Box");
    boxed.SetFontHandle(box);
    f->GetView()->GetDocument()->SetDefaultTextFormat(boxed);
    f->GetView()->SetViewRect(Render::RectF{0, 0, 6 * 120 + 80, 2000});
    f->SetWordWrap(true);
    f->SetText("aaaa bbbbbbbb", false);
    f->GetView()->SetFormatNeeded();
    f->GetView()->Format();
  };
  translator_->WantsWordWrap = true;
  translator_->wrapAt = 2;
  TextField* f = Field(EditTextChar::ReadOnly);
  format(f);
  EXPECT_EQ(translator_->wrapWidths, (std::vector<float>{0, 6, 12, 18, 24, 27, 33}));
  EXPECT_EQ(translator_->wrapAvailable, 36.0f);
  EXPECT_EQ(f->GetView()->GetLineBuffer().GetLine(0)->GetTextLength(), 2u);
  EXPECT_EQ(translator_->substitutions, 0) << "not offered without the capability";
  f->Release();

  // The capability is read when the field is made (and again when the state changes).
  translator_->WantsWordWrap = false;
  translator_->wrapWidths.clear();
  translator_->capabilities = TextReplacementState::Cap_SubstituteParagraphs;
  f = Field(EditTextChar::ReadOnly);
  format(f);
  EXPECT_TRUE(translator_->wrapWidths.empty()) << "no word wrap asked for";
  EXPECT_EQ(translator_->substitutions, 1);
  EXPECT_TRUE(f->GetView()->GetModeD() & TextView::ModeD_BidiActive);
  f->Release();
  box->Release();
}

// A text set after the field's first refresh is laid out again at the next capture. Fields that
// format as they refresh list themselves again during the capture's update pass; the host's
// writes that came after (the viewer's settings panel filling its lists once shown) must still
// reach the drawn layout. Two fields: one alone in the list would not show it.
TEST_F(TextFieldMovieTest, ATextSetAfterTheFirstRefreshIsLaidOutAgain) {
  TextField* fields[] = {Field(EditTextChar::ReadOnly), Field(EditTextChar::ReadOnly)};
  auto shown = [](TextField* f) { return static_cast<const TreeTextData*>(f->GetRenderNode()->GetData()); };
  for (TextField* f : fields) {
    ASSERT_NE(f->GetRenderNode(), nullptr);
    f->SetText("", false);
  }
  movie_->Capture(false);
  const TextLayout* first = shown(fields[0])->GetLayout();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(shown(fields[0])->Flags8 & TreeTextData::Flag_RebuildLayout);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    fields[0]->SetText(pass == 0 ? "Models Only" : "All", false);
    movie_->Capture(false);
    const TreeTextData* data = shown(fields[0]);
    EXPECT_FALSE(data->Flags8 & TreeTextData::Flag_RebuildLayout) << "the capture laid the new text out";
    EXPECT_NE(data->GetLayout(), first) << "a new layout";
    first = data->GetLayout();
  }
  for (TextField* f : fields) f->Release();
}

// Scripts place a text field by its text rectangle's corner: x and y read and write the corner,
// the origin moves to put it there, and the 3D composition keeps the corner at the position.
TEST_F(TextFieldMovieTest, ScriptPositionsAreTheTextRectanglesCorner) {
  auto* def = new EditTextChar;
  def->SetBuiltInDefaults();
  def->TextRect = Render::RectF{200, 100, 4200, 2100};
  auto* f = new TextField(def, nullptr, movie_->GetScriptRoot(), nullptr, 5);
  def->Release();
  ASSERT_NE(f->GetRenderNode(), nullptr);
  f->EnsureGeomData();
  EXPECT_DOUBLE_EQ(f->GetX(), 10.0);
  EXPECT_DOUBLE_EQ(f->GetY(), 5.0);
  DisplayObject* object = f;  // as the script side sees it
  object->SetX(30);
  object->SetY(40);
  EXPECT_DOUBLE_EQ(object->GetX(), 30.0);
  EXPECT_DOUBLE_EQ(object->GetY(), 40.0);
  EXPECT_FLOAT_EQ(f->GetMatrix().M[0][3], 600 - 200);
  EXPECT_FLOAT_EQ(f->GetMatrix().M[1][3], 800 - 100);
  object->SetX(std::nan(""));
  EXPECT_DOUBLE_EQ(object->GetX(), 30.0) << "NaN is ignored";
  object->SetX(INFINITY);
  EXPECT_DOUBLE_EQ(object->GetX(), 0.0) << "infinity counts as 0";
  // Moved by something else: the corner follows the matrix.
  Render::Matrix2x4 m = f->GetMatrix();
  m.M[0][3] = 1000;
  f->SetMatrix(m);
  EXPECT_DOUBLE_EQ(object->GetX(), 60.0);
  // A width moves only the right edge.
  object->SetWidth(100);
  EXPECT_FLOAT_EQ(f->GetView()->GetViewRect().x2, 200 + 2000);
  EXPECT_DOUBLE_EQ(object->GetX(), 60.0);
  // The 3D composition places the origin, not the corner, at the script position.
  object->SetX(30);
  object->SetZ(5);
  EXPECT_FLOAT_EQ(f->GetMatrix3D().M[0][3], 600 - 200);
  EXPECT_FLOAT_EQ(f->GetMatrix3D().M[1][3], 800 - 100);
  EXPECT_EQ(f->PeekGeomData()->X, 600) << "the record keeps the script's value";
  f->Release();
}

// The state learns which field it translates: by its given name; a made-up name is not offered.
TEST_F(TextFieldMovieTest, TheOfferNamesTheFieldOnlyByAGivenName) {
  ASStringManager* strings = movie_->GetScriptRoot()->GetStringManager();
  TextField* named = Field(EditTextChar::ReadOnly);
  named->SetName(ASString(strings->CreateString("score")));
  named->SetText("hello", false);
  TextField* unnamed = Field(EditTextChar::ReadOnly);
  unnamed->SetText("hello", false);
  ASSERT_EQ(translator_->offeredNames.size(), 2u);
  EXPECT_EQ(translator_->offeredNames[0], "score");
  EXPECT_EQ(translator_->offeredNames[1], "");
  named->Release();
  unnamed->Release();
}

// A masked field is under the point only where its mask is.
TEST_F(TextFieldMovieTest, TopMostEntityStaysInsideTheMask) {
  TextField* f = Field(EditTextChar::Selectable | EditTextChar::ReadOnly);
  f->OnLoaded();
  f->SetFocusGroupMask(1);
  auto* def = new EditTextChar;
  def->SetBuiltInDefaults();
  def->TextRect = Render::RectF{0, 0, 1000, 1000};
  auto* mask = new TextField(def, nullptr, movie_->GetScriptRoot(), nullptr, 6);
  def->Release();
  f->SetMask(mask, false);
  ASSERT_EQ(f->GetMask(), mask);
  TopMostResult inside, outside;
  EXPECT_EQ(f->FindTopMostEntityAt(500, 500, &inside), TopMost_Found);
  EXPECT_EQ(f->FindTopMostEntityAt(2000, 500, &outside), DisplayObject::kNoHit);
  EXPECT_EQ(outside.Target, nullptr);
  f->SetMask(nullptr, false);
  mask->Release();
  f->Release();
}

TEST_F(TextFieldMovieTest, NoTranslateFieldsAreNotOffered) {
  TextField* f = Field(EditTextChar::ReadOnly);
  // "setNoTranslate" of the text-field extension class.
  f->SetNoTranslate(true);
  f->SetText("hello", false);
  EXPECT_TRUE(translator_->offered.empty());
  EXPECT_EQ(std::string(f->GetText(false).ToCStr()), "hello");
  f->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
