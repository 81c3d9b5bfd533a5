// The kit's font texture information tag: glyph records of a texture file handed to the fonts
// it names, pair by pair.

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/texture_glyph_data.h"
#include "uikit/orl/image/image_test_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/test_swf_font_writer.h"

#include <gtest/gtest.h>

namespace Calyxa::Testing {
namespace {

class FontTextureInfoTest : public ImageLoaderTest {};

SwfBytes ThreeGlyphFont(uint16_t id) {
  std::vector<SwfBytes> glyphs;
  for (int i = 0; i < 3; ++i) {
    SwfGlyphRecords g(10);
    g.Rect(0, 0, 100 + 10 * i, 200);
    glyphs.push_back(g.Finish());
  }
  return SwfDefineFontTag(id, glyphs);
}

TEST_F(FontTextureInfoTest, UnknownFontsAndRecordsPastTheTextureAreSkipped) {
  const std::vector<std::vector<float>> records = {{0.0f, 0.0f, 0.25f, 0.5f, 0.1f, 0.4f}, {0.5f, 0.5f, 0.75f, 1.0f, 0.6f, 0.9f}};
  const SwfBytes tag = SwfFontTextureInfoTag(0x60007, 11, "glyphs.png", 128, 64, 2, 40, records,
                                             {{99, {{0, 0}, {1, 1}}},          // no such font
                                              {2, {{2, 1}, {0, 5}}},           // index 5 names no record
                                              {1, {{0, 1}, {1, 0}, {7, 0}}}});  // glyph 7 is past the font
  Orl::MovieDefImpl* def = FromBytes(SwfMovieOf({ThreeGlyphFont(1), ThreeGlyphFont(2), tag}),
                                     Orl::LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  Orl::Font* f1 = def->GetDataDef()->FindFont(1);
  Orl::Font* f2 = def->GetDataDef()->FindFont(2);
  ASSERT_TRUE(f1 && f2);
  Orl::TextureGlyphData* d1 = f1->GetTextureGlyphData();
  Orl::TextureGlyphData* d2 = f2->GetTextureGlyphData();
  ASSERT_TRUE(d1 && d2);
  EXPECT_EQ(d2->NominalGlyphSize, 40u);
  EXPECT_EQ(d2->PadPixels, 2u);
  EXPECT_EQ(d2->TextureWidth, 128u);
  EXPECT_EQ(d2->TextureHeight, 64u);
  EXPECT_TRUE(d2->IsReadFromTag());
  EXPECT_EQ(d1->GetGlyphCount(), 3u);

  EXPECT_FLOAT_EQ(d2->GetTextureGlyph(2)->UvBounds[0], 0.5f);
  EXPECT_FLOAT_EQ(d2->GetTextureGlyph(0)->UvBounds[2], 0.0f);  // pair (0, 5) skipped
  EXPECT_FLOAT_EQ(d1->GetTextureGlyph(0)->UvOrigin[1], 0.9f);
  EXPECT_FLOAT_EQ(d1->GetTextureGlyph(1)->UvBounds[3], 0.5f);
  EXPECT_FLOAT_EQ(d1->GetTextureGlyph(1)->UvOrigin[0], 0.1f);
  // The texture file is made per binding: the records name its binding entry.
  EXPECT_GE(d1->GetTextureGlyph(1)->ImageResourceIndex, 0);
  EXPECT_NE(d1->GetImage(0x60007), nullptr);
  def->Release();
}

}  // namespace
}  // namespace Calyxa::Testing
