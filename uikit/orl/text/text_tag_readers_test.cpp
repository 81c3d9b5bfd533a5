// The text tag readers on writer-made movies: DefineEditText's field order and flags,
// DefineText/2 glyph runs with their carried style, rolled-over offsets and damage, and
// CSMTextSettings marking the definition it names.

#include "uikit/orl/text/text_tag_readers.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/font/font_test_support.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_swf_text_writer.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/text_character.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBytes;
using Testing::SwfEditText;
using Testing::SwfText;
using Testing::SwfTextRun;

class TextTagReadersTest : public Testing::FontLoaderTest {
 protected:
  // The definition registered under `id`, when it has the given type code.
  template <typename T>
  T* Def(uint32_t id, uint32_t typeCode) {
    ResourceHandle handle;
    if (!def_ || !def_->GetDataDef()->GetResourceHandle(id, &handle)) return nullptr;
    Resource* r = handle.GetResource();
    return r && r->GetResourceTypeCode() == typeCode ? static_cast<T*>(r) : nullptr;
  }
  EditTextChar* EditText(uint32_t id) { return Def<EditTextChar>(id, ResourceType_EditTextDef); }
  TextCharacter* Text(uint32_t id) { return Def<TextCharacter>(id, ResourceType_TextDef); }
  // A DefineFont3 with id 1, for the runs and fields to name.
  static SwfBytes FontTag() {
    Testing::SwfFont2 f;
    f.Codes = {'A'};
    Testing::SwfGlyphRecords g(75);
    g.Rect(0, -700, 600, 0);
    f.Glyphs = {g.Finish()};
    f.Advances = {600};
    return f.Tag();
  }
  uint32_t FontBindingIndex() {
    ResourceHandle handle;
    def_->GetDataDef()->GetResourceHandle(1, &handle);
    return handle.IsIndex() ? handle.GetBindingIndex() : ~0u;
  }
};

// A text field made from the writer's DefineEditText: its font comes through the movie's binding,
// its text is laid out in that font, centred.
TEST_F(TextTagReadersTest, TextFieldFromAWrittenDefinition) {
  SwfEditText e;
  e.id = 5;
  e.fontId = 1;
  e.fontHeight = 400;
  e.color = 0x336699FF;
  e.hasLayout = true;
  e.align = 2;  // centre
  e.readOnly = true;
  e.useOutlines = true;  // the embedded font, not a device font
  e.hasText = true;
  e.initialText = "AA";
  LoadTags({FontTag(), e.Tag()});
  EditTextChar* t = EditText(5);
  ASSERT_NE(t, nullptr);
  auto* field = new TextField(t, def_, nullptr, nullptr, 5);
  field->OnLoaded();
  EXPECT_STREQ(field->GetText(false).ToCStr(), "AA");
  const TextFormat* format = field->GetView()->GetDocument()->GetDefaultTextFormat();
  ASSERT_NE(format->GetFontHandle(), nullptr);
  EXPECT_EQ(format->GetFontHandle()->GetFont(), FontOf(1));
  EXPECT_EQ(format->GetFontSizeTwips(), 400);
  EXPECT_EQ(format->GetColor(), 0xFF336699u);
  const LineBuffer& lines = field->GetView()->GetLineBuffer();
  ASSERT_EQ(lines.GetLineCount(), 1u);
  const Line* line = lines.GetLine(0);
  // Two glyphs of the font's advance at 20 px, centred in the 2000-twip rectangle less its gutters.
  const int32_t advance = int32_t(FontOf(1)->GetAdvance(0) * 400 / 1024.0f + 0.5f);
  EXPECT_EQ(line->GetGlyphs()[0].GetAdvance(), advance);
  EXPECT_EQ(line->GetWidth(), 2 * advance);
  EXPECT_EQ(line->GetX(), int32_t((1920 - 2 * advance) / 2.0f));
  EXPECT_EQ(field->IsReadOnly(), true);
  field->Release();
  EXPECT_EQ(Messages(), "");
}

TEST_F(TextTagReadersTest, EditTextFieldOrder) {
  struct Case {
    const char* what;
    int32_t fontId;
    bool hasFontClass;
    float height;
    const char* fontClass;
  } cases[] = {
      {"HasFont with HasFontClass reads the id only", 1, true, 300, ""},
      {"HasFontClass alone reads the class, then the height", -1, true, 300, "Sans"},
      {"no font bit reads no height", -1, false, 1.0f, ""},
      {"an id naming nothing keeps its number", 9, false, 300, ""},
  };
  for (const Case& c : cases) {
    SwfEditText e;
    e.id = 5;
    e.fontId = c.fontId;
    e.hasFontClass = c.hasFontClass;
    e.fontClass = "Sans";
    e.fontHeight = 300;
    e.color = 0x11223344;
    e.maxLength = 77;
    e.variableName = "v";
    e.hasText = true;
    e.initialText = "hi";
    LoadTags({FontTag(), e.Tag()});
    EditTextChar* t = EditText(5);
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(t->FontId, c.fontId < 0 ? 0u : uint32_t(c.fontId)) << c.what;
    EXPECT_STREQ(t->FontClass.ToCStr(), c.fontClass) << c.what;
    EXPECT_EQ(t->TextHeight, c.height) << c.what;
    if (c.fontId == 1) {
      ASSERT_TRUE(t->Font.IsIndex()) << c.what;
      EXPECT_EQ(t->Font.GetBindingIndex(), FontBindingIndex());
    } else {
      EXPECT_FALSE(t->Font.IsIndex()) << c.what;
      EXPECT_EQ(t->Font.GetResource(), nullptr) << c.what;
    }
    // The fields after the font stay in step.
    EXPECT_EQ(t->Color, 0x44112233u) << c.what;
    EXPECT_EQ(t->MaxLength, 77) << c.what;
    EXPECT_STREQ(t->VariableName.ToCStr(), "v") << c.what;
    EXPECT_STREQ(t->InitialText.ToCStr(), "hi") << c.what;
    EXPECT_EQ(t->TextRect, (RectF{0, 0, 2000, 400})) << c.what;
    EXPECT_EQ(t->GetCharacterKind(), 4u);
  }
  EXPECT_EQ(Messages(), "");
}

TEST_F(TextTagReadersTest, EditTextFlagsLayoutAndTexts) {
  SwfEditText e;
  e.wordWrap = e.multiline = e.password = e.readOnly = e.autoSize = e.border = e.wasStatic = e.html = true;
  e.noSelect = e.useOutlines = true;
  e.hasLayout = true;
  e.align = 2;
  e.leftMargin = e.rightMargin = 0xFFFF;
  e.indent = e.leading = 0xFFFF;
  e.variableName = "name";
  SwfEditText plain;
  plain.id = 2;
  LoadTags({e.Tag(), plain.Tag()});
  EditTextChar* t = EditText(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->TextFlags, EditTextChar::WordWrap | EditTextChar::Multiline | EditTextChar::Password |
                              EditTextChar::ReadOnly | EditTextChar::AutoSize | EditTextChar::Border |
                              EditTextChar::Html | EditTextChar::HasLayout | EditTextChar::WasStatic)
      << "NoSelect and UseOutlines clear their flags";
  EXPECT_EQ(t->Alignment, 2u);
  EXPECT_EQ(t->LeftMargin, 65535.0f);
  EXPECT_EQ(t->RightMargin, 65535.0f);
  EXPECT_EQ(t->Indent, -1.0f);
  EXPECT_EQ(t->Leading, -1.0f);
  EXPECT_STREQ(t->VariableName.ToCStr(), "name") << "read without HasText";
  EXPECT_STREQ(t->InitialText.ToCStr(), "");
  EXPECT_EQ(t->Color, 0xFF000000u);
  EXPECT_EQ(t->TextHeight, 1.0f);
  EditTextChar* p = EditText(2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->TextFlags, EditTextChar::Selectable | EditTextChar::UseDeviceFont);
  EXPECT_EQ(p->MaxLength, 0);
}

TEST_F(TextTagReadersTest, EditTextHtmlWithoutItsNulAndInsideASprite) {
  SwfEditText e;
  e.html = e.hasText = e.textWithoutNul = true;
  e.initialText = "<p>cut</p>";
  SwfEditText inner;
  inner.id = 3;
  LoadTags({e.Tag(), Testing::SwfDefineSpriteTag(4, 1, {inner.Tag(), Testing::SwfShowFrameTag(), Testing::SwfEndTag()}),
            Testing::SwfCSMTextSettingsTag(3)});
  ASSERT_NE(EditText(1), nullptr);
  EXPECT_STREQ(EditText(1)->InitialText.ToCStr(), "<p>cut</p>") << "the text ends with its tag";
  EXPECT_EQ(EditText(3), nullptr) << "a sprite's definition is read and dropped";
  ResourceHandle sprite;
  EXPECT_TRUE(def_->GetDataDef()->GetResourceHandle(4, &sprite)) << "the sprite's stream stayed in step";
}

// Glyphs as {index, advance} pairs of a record.
std::vector<std::pair<uint32_t, float>> Glyphs(const TextRecord& r) {
  std::vector<std::pair<uint32_t, float>> out;
  for (size_t i = 0; i < r.Glyphs.GetSize(); ++i) out.push_back({r.Glyphs[i].Index, r.Glyphs[i].Advance});
  return out;
}

TEST_F(TextTagReadersTest, TextRunsCarryTheirStyle) {
  for (uint32_t tagType : {11u, 33u}) {
    SwfText t;
    t.tagType = tagType;
    t.translateX = 20;
    SwfTextRun a;
    a.fontId = 1;
    a.height = 480;
    a.color = 0x10203040;
    a.x = 100;
    a.y = 300;
    a.glyphs = {{0, 250}, {0, -120}};
    SwfTextRun b;  // no style: X continues after a's advances, Y stays
    b.styleBits = 0x80;
    b.glyphs = {{5, 7}};
    SwfTextRun c;  // a new colour alone
    c.color = 0xAABBCCDD;
    c.glyphs = {{1000, 1}};
    t.runs = {a, b, c};
    LoadTags({FontTag(), t.Tag()});
    TextCharacter* def = Text(2);
    ASSERT_NE(def, nullptr) << tagType;
    ASSERT_EQ(def->Records.GetSize(), 3u) << tagType;
    const uint32_t aColor = tagType == 11 ? 0xFF102030u : 0x40102030u;
    const uint32_t cColor = tagType == 11 ? 0xFFAABBCCu : 0xDDAABBCCu;
    struct Want {
      float x, y, height;
      uint32_t color;
      uint16_t fontId;
      std::vector<std::pair<uint32_t, float>> glyphs;
    } want[] = {{100, 300, 480, aColor, 1, {{0, 250}, {0, -120}}},
                {230, 300, 480, aColor, 1, {{5, 7}}},
                {237, 300, 480, cColor, 1, {{1000, 1}}}};
    for (size_t i = 0; i < 3; ++i) {
      const TextRecord& r = *def->Records[i];
      EXPECT_EQ(r.X, want[i].x) << tagType << " run " << i;
      EXPECT_EQ(r.Y, want[i].y) << tagType << " run " << i;
      EXPECT_EQ(r.TextHeight, want[i].height) << tagType << " run " << i;
      EXPECT_EQ(r.Color, want[i].color) << tagType << " run " << i;
      EXPECT_EQ(r.FontId, want[i].fontId) << tagType << " run " << i;
      EXPECT_EQ(Glyphs(r), want[i].glyphs) << tagType << " run " << i;
      ASSERT_TRUE(r.RunFont.IsIndex());
      EXPECT_EQ(r.RunFont.GetBindingIndex(), FontBindingIndex());
    }
    EXPECT_EQ(def->Matrix.M[0][3], 20.0f);
    EXPECT_EQ(def->TextRect, (RectF{0, -400, 4000, 200}));
    EXPECT_EQ(def->TextFlags, 0u);
  }
  EXPECT_EQ(Messages(), "");
}

TEST_F(TextTagReadersTest, RolledOverYOffsetsAndDamage) {
  struct Case {
    const char* what;
    std::vector<int32_t> ys;  // one run each, 3 glyphs of index 1..3
    int32_t glyphBits;
    bool cutLastRun;
    std::vector<float> stored;  // Y of the stored runs
  } cases[] = {
      {"Y -1 after Y 100 is skipped, its bits consumed", {100, -1, 200}, -1, false, {100, 200}},
      {"a first negative Y is stored", {-50, 40}, -1, false, {-50, 40}},
      {"GlyphBits 33 reads no run", {10}, 33, false, {}},
      {"a run past the tag end is dropped", {10, 20}, -1, true, {10}},
  };
  for (const Case& c : cases) {
    SwfText t;
    t.tagType = 33;
    if (c.glyphBits >= 0) t.glyphBits = c.glyphBits;
    for (int32_t y : c.ys) {
      SwfTextRun r;
      r.y = y;
      r.glyphs = {{1, 10}, {2, 20}, {3, 30}};
      t.runs.push_back(r);
    }
    SwfBytes body = t.Body();
    if (c.cutLastRun) {
      // One byte a glyph here: without its last glyph and the end byte, the last run claims
      // three glyphs where two remain.
      body.resize(body.size() - 2);
    }
    LoadTags({Testing::SwfTag(33, body)});
    TextCharacter* def = Text(2);
    ASSERT_NE(def, nullptr) << c.what;
    std::vector<float> ys;
    for (size_t i = 0; i < def->Records.GetSize(); ++i) {
      ys.push_back(def->Records[i]->Y);
      EXPECT_EQ(Glyphs(*def->Records[i]), (std::vector<std::pair<uint32_t, float>>{{1, 10}, {2, 20}, {3, 30}}))
          << c.what;
    }
    EXPECT_EQ(ys, c.stored) << c.what;
  }
}

TEST_F(TextTagReadersTest, StaticTextAnswersAsItsDefinition) {
  SwfText t;
  t.xMin = 10, t.xMax = 20, t.yMin = 30, t.yMax = 40;
  LoadTags({t.Tag()});
  TextCharacter* def = Text(2);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetCharacterKind(), 5u);
  EXPECT_EQ(def->Records.GetSize(), 0u);
  EXPECT_EQ(def->GetBoundsLocal(), (RectF{10, 30, 20, 40}));
  EXPECT_TRUE(def->GetRectBoundsLocal().IsEmpty());
  for (auto [x, y, in] : {std::tuple{10.f, 30.f, true}, {20.f, 40.f, true}, {15.f, 35.f, true}, {9.9f, 35.f, false},
                          {15.f, 40.1f, false}}) {
    EXPECT_EQ(def->DefPointTestLocal(x, y, true), in) << x << "," << y;
  }
}

TEST_F(TextTagReadersTest, TextSettingsFlagTheNamedDefinition) {
  SwfEditText e;
  e.id = 3;
  SwfText t;
  t.id = 4;
  LoadTags({Testing::SwfCSMTextSettingsTag(3),  // before its definition: finds nothing
            e.Tag(), t.Tag(), FontTag(),
            Testing::SwfCSMTextSettingsTag(4, 0, 2), Testing::SwfCSMTextSettingsTag(4, 1, 7),
            Testing::SwfCSMTextSettingsTag(1), Testing::SwfCSMTextSettingsTag(99)});
  ASSERT_NE(EditText(3), nullptr);
  ASSERT_NE(Text(4), nullptr);
  EXPECT_EQ(EditText(3)->TextFlags & EditTextChar::AdvancedAA, 0) << "the tag came before the definition";
  EXPECT_EQ(Text(4)->TextFlags, TextCharacter::AdvancedAA) << "UseFlashType 0 flags too; twice is one flag";
  EXPECT_EQ(Messages(), "");

  LoadTags({e.Tag(), Testing::SwfCSMTextSettingsTag(3)});
  EXPECT_EQ(EditText(3)->TextFlags, EditTextChar::Selectable | EditTextChar::UseDeviceFont | EditTextChar::AdvancedAA);
}

// "Hello, World" in DejaVu Sans with fonttools' advances, written and read back by a Python
// script that parses the tag by the published layout on its own.
TEST_F(TextTagReadersTest, DejaVuRunsMatchAnIndependentReader) {
  const std::string movie = folder_.PathOf("hello.swf");
  const Testing::ChildResult made = Testing::RunChildProcess(
      {Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/text_to_swf.py",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", movie});
  if (made.ExitCode != 0) GTEST_SKIP() << "python3 with fonttools and fonts-dejavu-core are needed";
  if (def_) def_->Release();
  def_ = loader_->CreateMovie(movie.c_str(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def_, nullptr) << Messages();
  TextCharacter* def = Text(2);
  ASSERT_NE(def, nullptr);
  std::ostringstream ours;
  for (size_t i = 0; i < def->Records.GetSize(); ++i) {
    const TextRecord& r = *def->Records[i];
    char head[96];
    std::snprintf(head, sizeof(head), "run %d %d %d %d %u %zu:", int(r.X), int(r.Y), int(r.TextHeight), int(r.FontId),
                  r.Color, r.Glyphs.GetSize());
    ours << head;
    for (size_t g = 0; g < r.Glyphs.GetSize(); ++g) ours << ' ' << r.Glyphs[g].Index << ' ' << int(r.Glyphs[g].Advance);
    ours << '\n';
  }
  EXPECT_EQ(ours.str(), made.Output);
  EXPECT_EQ(def->Records.GetSize(), 3u) << "the rolled-over run is dropped";
}

}  // namespace
}  // namespace Calyxa::Orl
