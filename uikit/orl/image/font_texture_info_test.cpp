// The kit's font texture information tag: glyph records of a texture file handed to the fonts
// it names, pair by pair.

#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/font/texture_glyph_data.h"
#include "uikit/orl/image/image_test_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/render/image/test_image_writers.h"

#include <gtest/gtest.h>

#include <fstream>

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

// With the texture file beside the movie, each binding's font takes the bound texture's image.
TEST_F(FontTextureInfoTest, BoundFontsTakeTheTextureOfTheirBinding) {
  const std::string png = Render::Testing::WritePng({}, 16, 16, std::vector<uint8_t>(16 * 16 * 4, 0x7F));
  std::ofstream(folder_.PathOf("glyphs.png"), std::ios::binary).write(png.data(), std::streamsize(png.size()));
  const SwfBytes tag = SwfFontTextureInfoTag(0x60007, 11, "glyphs.png", 16, 16, 2, 40, {{0, 0, 0.5f, 0.5f, 0, 0.5f}},
                                             {{1, {{1, 0}}}});
  const std::string path = Write("textured.swf", SwfMovieOf({ThreeGlyphFont(1), tag}));
  Orl::MovieDefImpl* def = loader_->CreateMovie(path.c_str(), Orl::LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  {
    Orl::CharacterLookup found;
    ASSERT_TRUE(def->LookupCharacter(1, &found));
    Orl::Resource* r = found.Entry.GetResource();
    ASSERT_TRUE(r && r->GetResourceTypeCode() == Orl::ResourceType_Font);
    Orl::Font* bound = static_cast<Orl::FontResource*>(r)->GetFont();
    ASSERT_NE(bound, nullptr);
    Orl::TextureGlyph* glyph = bound->GetTextureGlyph(1);
    ASSERT_NE(glyph, nullptr);
    ASSERT_NE(glyph->GetImage(), nullptr) << Messages();
    EXPECT_EQ(glyph->GetImage()->GetSize().Width, 16u);
    EXPECT_EQ(glyph->ImageResourceIndex, -1);
    // The movie's own font keeps the binding index: another binding binds its own texture.
    EXPECT_GE(def->GetDataDef()->FindFont(1)->GetTextureGlyphData()->GetTextureGlyph(1)->ImageResourceIndex, 0);
  }
  def->Release();
}

}  // namespace
}  // namespace Calyxa::Testing
