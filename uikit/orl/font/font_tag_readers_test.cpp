// The font tag readers on writer-made movies: DefineFont2/3 layout, kerning and scaling, the
// offset and code tables with their damage, DefineFontInfo/2, and the font table's answers.

#include "uikit/orl/font/font_tag_readers.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_test_support.h"
#include "uikit/orl/shape/shape_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBytes;
using Testing::SwfFont2;
using Testing::SwfGlyphRecords;

// A square glyph in the tag's units.
SwfBytes Square(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t tagType = 75) {
  SwfGlyphRecords g(tagType);
  g.Rect(x1, y1, x2, y2);
  return g.Finish();
}

class FontTagReadersTest : public Testing::FontLoaderTest {};

TEST_F(FontTagReadersTest, DefineFont3ScalesLayoutAndKerningByOneTwentieth) {
  for (uint32_t tagType : {75u, 48u}) {
    SwfFont2 f;
    f.TagType = tagType;
    f.Codes = {'A', 'V'};
    f.Glyphs = {Square(0, -14000, 12000, 0, tagType), Square(0, -14000, 10000, 0, tagType)};
    f.Ascent = 18000;
    f.Descent = 4000;
    f.Leading = 200;
    f.Advances = {13000, 11000};
    f.Kerning = {{'A', 'V', -40}};
    LoadTags({f.Tag()});
    Font* font = FontOf(1);
    ASSERT_NE(font, nullptr) << tagType;
    const float s = tagType == 75 ? 0.05f : 1.0f;
    EXPECT_STREQ(font->GetName(), "TestFont");
    EXPECT_FLOAT_EQ(font->Ascent, 18000 * s);
    EXPECT_FLOAT_EQ(font->Descent, 4000 * s);
    EXPECT_FLOAT_EQ(font->Leading, 200 * s);
    EXPECT_FLOAT_EQ(font->GetKerningAdjustment('A', 'V'), tagType == 75 ? -2.0f : -40.0f);
    EXPECT_FLOAT_EQ(font->GetKerningAdjustment('V', 'A'), 0);
    EXPECT_EQ(font->GetGlyphIndex('V'), 1);
    EXPECT_EQ(font->GetGlyphIndex('B'), -1);
    EXPECT_FLOAT_EQ(font->GetAdvance(1), 11000 * s);
    EXPECT_EQ(font->GetCharCode(1), 'V');
    EXPECT_EQ(font->GetFontFlags() & (Font::Flag_HasLayout | Font::Flag_WideCodes),
              uint32_t(Font::Flag_HasLayout | Font::Flag_WideCodes));
    if (tagType == 75) {
      // Bounds from the outline: (0, -700)-(600, 0) em units.
      const RectF b = font->GetGlyphBounds(0);
      EXPECT_NEAR(b.x1, 0, 0.05);
      EXPECT_NEAR(b.y1, -700, 0.05);
      EXPECT_NEAR(b.x2, 600, 0.1);
      EXPECT_NEAR(b.y2, 0, 0.1);
      EXPECT_NEAR(font->GetGlyphWidth(0), 600, 0.05);
      EXPECT_NEAR(font->GetGlyphHeight(0), 700, 0.05);
    }
  }
  EXPECT_EQ(Messages(), "");
}

TEST_F(FontTagReadersTest, DefaultGlyphAndFontWithoutLayout) {
  SwfFont2 f;
  f.TagType = 48;
  f.HasLayout = false;
  f.Codes = {'a', 'b'};
  f.Glyphs = {Square(0, -100, 50, 0, 48), Square(0, -80, 40, 0, 48)};
  LoadTags({f.Tag()});
  Font* font = FontOf(1);
  ASSERT_NE(font, nullptr);
  // No advance table: every advance is the nominal width, every height the nominal height.
  for (uint32_t index : {0u, 1u, 7u, 0xFFFFu}) {
    EXPECT_FLOAT_EQ(font->GetAdvance(index), 512) << index;
    EXPECT_FLOAT_EQ(font->GetGlyphHeight(index), 1024) << index;
  }
  const RectF none = font->GetGlyphBounds(0xFFFF);
  EXPECT_EQ(none, (RectF{0, 0, 512, 1024}));
  // Without an advance table the bounds come from the outline.
  EXPECT_EQ(font->GetGlyphBounds(1), (RectF{0, -80, 40, 0}));
}

TEST_F(FontTagReadersTest, CharRangesJoinAndTruncate) {
  struct Case {
    std::vector<uint16_t> codes;
    const char* text;
  };
  std::vector<uint16_t> three;
  for (uint16_t c = 0x20; c <= 0x7E; ++c) three.push_back(c);
  three.push_back(0xA0);
  for (uint16_t c = 0x400; c <= 0x45F; ++c) three.push_back(c);
  const Case cases[] = {
      {three, "0x20-0x7e, 0xa0, 0x400-0x45f"},
      {{1, 3, 5, 7, 9, 11}, "0x1, 0x3, 0x5, 0x7, 0x9 (truncated)"},
      {{1, 3, 5, 7, 9}, "0x1, 0x3, 0x5, 0x7, 0x9"},
      {{0x41, 0x42, 0x44}, "0x41-0x42, 0x44"},
  };
  for (const Case& c : cases) {
    SwfFont2 f;
    f.Codes = c.codes;
    f.HasLayout = false;
    LoadTags({f.Tag()});
    ASSERT_NE(FontOf(1), nullptr);
    EXPECT_EQ(std::string(FontOf(1)->GetCharRanges().ToCStr()), c.text);
  }
  SwfFont2 empty;
  LoadTags({empty.Tag()});
  EXPECT_EQ(std::string(FontOf(1)->GetCharRanges().ToCStr()), "");
}

TEST_F(FontTagReadersTest, OffsetAndCodeTableDamage) {
  // A first offset of 0 with a code table inside the tag: codes and layout, no outlines.
  SwfFont2 noShapes;
  noShapes.Codes = {'x', 'y'};
  noShapes.ZeroFirstOffset = true;
  noShapes.Advances = {300, 400};
  LoadTags({noShapes.Tag()});
  Font* font = FontOf(1);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->GetFontFlags() & Font::Flag_NoGlyphShapes);
  EXPECT_EQ(font->GetGlyphIndex('y'), 1);
  EXPECT_FLOAT_EQ(font->GetAdvance(1), 20);
  EXPECT_EQ(font->GetGlyphShape(0), nullptr);

  // Duplicate codes: the later glyph is found.
  SwfFont2 dup;
  dup.Codes = {'q', 'r', 'q'};
  dup.HasLayout = false;
  LoadTags({dup.Tag()});
  EXPECT_EQ(FontOf(1)->GetGlyphIndex('q'), 2);

  // Offsets that run backwards: no outlines, and nothing is read out of order.
  SwfFont2 backwards;
  backwards.Codes = {'a', 'b', 'c'};
  backwards.Glyphs = {Square(0, 0, 10, 10), Square(0, 0, 20, 20), Square(0, 0, 30, 30)};
  backwards.ReplaceOffsetIndex = 2;
  backwards.ReplaceOffsetValue = 1;
  LoadTags({backwards.Tag()});
  font = FontOf(1);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetGlyphShape(0), nullptr);

  // A kerning count past the tag: the pairs read stay, and the error names the font.
  SwfFont2 kern;
  kern.Codes = {'A', 'B'};
  kern.Kerning = {{'A', 'B', -20}};
  SwfBytes body = kern.Body();
  // The kerning count claims 3 records where one follows.
  body[body.size() - 8] = 3;
  LoadTags({Testing::SwfTag(75, body, true)});
  EXPECT_FLOAT_EQ(FontOf(1)->GetKerningAdjustment('A', 'B'), -1.0f);
  EXPECT_NE(Messages().find("kerning table of the font 'TestFont' is longer than tagLength"), std::string::npos)
      << Messages();

  // A glyph count far past what the tag holds: the tables run on as zeros past the tag's end,
  // so the glyphs are kept without outlines, every one left without a code but the last, which
  // takes code 0, and the advances past the end are 0.
  for (uint32_t tagType : {48u, 75u}) {
    SwfFont2 many;
    many.TagType = tagType;
    many.Codes = {'A', 'B'};
    many.Glyphs = {Square(0, 0, 10, 10, tagType), Square(0, 0, 20, 20, tagType)};
    many.Advances = {300, 400};
    SwfBytes manyBody = many.Body();
    ASSERT_EQ(manyBody[4], 8) << "the name's length";
    manyBody[13] = 40000 & 0xFF;
    manyBody[14] = 40000 >> 8;
    LoadTags({Testing::SwfTag(tagType, manyBody, true)});
    font = FontOf(1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphShapeCount(), 40000u);
    EXPECT_TRUE(font->GetFontFlags() & Font::Flag_NoGlyphShapes);
    EXPECT_EQ(font->GetGlyphIndex(0), 39999);
    EXPECT_EQ(font->GetCharCode(39999), 0);
    EXPECT_EQ(font->GetCharCode(39998), -1);
    EXPECT_FLOAT_EQ(font->GetAdvance(39999), 0);
    // Every declared glyph has its (zero) layout record; past the count there is none.
    EXPECT_EQ(font->GetGlyphShape(39999), nullptr);
    EXPECT_EQ(font->GetGlyphBounds(39999), (RectF{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(font->GetGlyphWidth(39999), 0);
    EXPECT_FLOAT_EQ(font->GetGlyphHeight(40000), 0);
  }
}

TEST_F(FontTagReadersTest, DefineFontWithFontInfo) {
  const std::vector<SwfBytes> glyphs = {Square(0, -500, 400, 0, 2), Square(0, -300, 200, 0, 2)};
  for (uint32_t infoType : {13u, 62u}) {
    // Bold, italic, ANSI, wide codes.
    LoadTags({Testing::SwfDefineFontTag(4, glyphs),
              Testing::SwfDefineFontInfoTag(infoType, 4, "Info Font", 0x08 | 0x04 | 0x02 | 0x01, {'M', 'n'})});
    Font* font = FontOf(4);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "Info Font");
    EXPECT_EQ(font->GetGlyphIndex('n'), 1) << infoType;
    EXPECT_EQ(font->GetFontFlags() & 0x4303u, uint32_t(Font::Flag_Bold | Font::Flag_Italic | Font::Flag_CodePageAnsi |
                                                         Font::Flag_WideCodes));
    EXPECT_EQ(font->GetGlyphShapeCount(), 2u);
    EXPECT_EQ(font->GetGlyphBounds(0), (RectF{0, -500, 400, 0}));
  }
  // DefineFontInfo2 reads its language byte: read as DefineFontInfo, the codes shift by one.
  SwfBytes info2 = Testing::SwfDefineFontInfoTag(62, 4, "F", 0x00, {'M', 'n'});
  info2[1] = uint8_t((13 << 6) >> 8);
  info2[0] = uint8_t((13 << 6) | 0x3F);
  LoadTags({Testing::SwfDefineFontTag(4, glyphs), info2});
  EXPECT_EQ(FontOf(4)->GetGlyphIndex('M'), 1);
  // An unknown id is logged.
  LoadTags({Testing::SwfDefineFontInfoTag(13, 9, "F", 0, {'a'})});
  EXPECT_NE(Messages().find("Orl_DefineFontInfoLoader - can't find FontResource w/ id 9"), std::string::npos);
}

TEST_F(FontTagReadersTest, DejaVuSansFromFonttools) {
  const std::string movie = folder_.PathOf("dejavu.swf");
  const Testing::ChildResult made = Testing::RunChildProcess(
      {Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/font_to_swf.py",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", movie});
  if (made.ExitCode != 0) GTEST_SKIP() << "python3 with fonttools and fonts-dejavu-core are needed";
  if (def_) def_->Release();
  def_ = loader_->CreateMovie(movie.c_str(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def_, nullptr) << Messages();
  Font* font = FontOf(1);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(std::string(font->GetCharRanges().ToCStr()), "0x20-0x7e");
  std::istringstream expected(made.Output);
  std::string line;
  int glyphs = 0;
  while (std::getline(expected, line)) {
    int code;
    double adv, b[4];
    char none[8];
    if (std::sscanf(line.c_str(), "glyph %d %lf %lf %lf %lf %lf", &code, &adv, &b[0], &b[1], &b[2], &b[3]) == 6) {
      const int32_t index = font->GetGlyphIndex(uint16_t(code));
      ASSERT_GE(index, 0) << code;
      EXPECT_NEAR(font->GetAdvance(uint32_t(index)), adv, 0.05) << code;
      const RectF r = font->GetGlyphBounds(uint32_t(index));
      // Left and top are stored once truncated to 1/20 unit; right and bottom add a truncated size.
      EXPECT_NEAR(r.x1, b[0], 0.05) << code;
      EXPECT_NEAR(r.y1, b[1], 0.05) << code;
      EXPECT_NEAR(r.x2, b[2], 0.1) << code;
      EXPECT_NEAR(r.y2, b[3], 0.1) << code;
      ++glyphs;
    } else if (std::sscanf(line.c_str(), "glyph %d %lf %7s", &code, &adv, none) == 3) {
      EXPECT_NEAR(font->GetAdvance(uint32_t(font->GetGlyphIndex(uint16_t(code)))), adv, 0.05) << code;
      ++glyphs;
    }
  }
  EXPECT_EQ(glyphs, 95);
  EXPECT_EQ(Messages(), "");
}

}  // namespace
}  // namespace Calyxa::Orl
