// Raster glyphs of DejaVu Sans outlines, written as packed paths and made by the glyph cache,
// against FreeType's own rendering of the same glyphs.

#include "uikit/kernel/test_support.h"
#include "uikit/render/image/test_memory_textures.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/packed_path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#ifdef VISTREL_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "uikit/render/text/test_freetype_outline.h"

namespace Calyxa::Render {
namespace {


class GlyphCoverageTest : public Calyxa::Testing::KitTest {};

// Nine DejaVu Sans glyphs at 32 pixels are rasterized by the cache from unhinted font-unit
// outlines. Each is compared pixel by pixel with FreeType's unhinted rendering of the same glyph.
TEST_F(GlyphCoverageTest, DejaVuGlyphsAgainstFreeType) {
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  // The test is skipped, not failed, when the font file is absent.
  if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
    FT_Done_FreeType(lib);
    GTEST_SKIP() << "fonts-dejavu-core is needed";
  }
  auto* manager = new Render::Testing::MemoryTextureManager;
  auto* cache = new GlyphCache(nullptr);
  QueueLockHolders holders;
  MeshTolerances tol;
  // The outline's curves are flattened in pixels here: a tenth of a pixel keeps the polyline
  // within FreeType's own flattening.
  tol.CurveTolerance = tol.SecondCurveTolerance = 0.1f;
  cache->InitializeWith(manager, &holders, tol);
  const float size = 32;
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)), 0);
  double sum = 0;
  long count = 0;
  int largest = 0;
  for (const char ch : std::string("Hgae&@Q%8")) {
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(ch));
    // NO_SCALE gives the outline in font units, so NominalSize is units_per_EM and the cache does
    // the scaling to 32 pixels.
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    auto* shape = new ShapeData;
    ASSERT_TRUE(Testing::WriteFreeTypeOutline(face->glyph->outline, shape));
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);

    GlyphRequest req;
    req.NominalSize = float(face->units_per_EM);
    req.Shape = shape;
    // FreeType's y points up. Negating and swapping makes y1 the top edge in y-down coordinates.
    req.Bounds[0] = float(box.xMin), req.Bounds[1] = float(-box.yMax);
    req.Bounds[2] = float(box.xMax), req.Bounds[3] = float(-box.yMin);
    GlyphKey key;
    key.FontHandle = face;
    key.GlyphIndex = uint16_t(index);
    // In sixteenths of a pixel, as the origins divided by 16 below show: 32 pixels gives 512.
    key.RasterHeight = uint16_t(size * 16);
    GlyphNode* node = cache->CreateRasterGlyph(req, key);
    ASSERT_NE(node, nullptr) << ch << " failure " << cache->GetLastFailure();

    // Ours, read back from the texture, by pixel relative to the glyph origin (y down).
    std::map<std::pair<int, int>, int> ours;
    auto* texture = static_cast<Render::Testing::MemoryTexture*>(cache->GetTextureImage(0)->GetTexture(manager));
    for (int y = 0; y < node->Height; ++y)
      for (int x = 0; x < node->Width; ++x) {
        const int v = texture->levels[0][size_t(node->Y + y) * texture->GetWidth() + node->X + x];
        // OriginX/16 and OriginY/16 are the pixel offsets of the slot's first column and row from
        // the glyph origin.
        if (v) ours[{node->OriginX / 16 + x, node->OriginY / 16 + y}] = v;
      }
    // Reloaded with scaling, so FreeType renders at the pixel size set above. NO_BITMAP makes it
    // render the outline rather than an embedded bitmap.
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    std::map<std::pair<int, int>, int> theirs;
    for (unsigned y = 0; y < bm.rows; ++y)
      for (unsigned x = 0; x < bm.width; ++x) {
        const int v = bm.buffer[y * unsigned(bm.pitch) + x];
        // bitmap_top counts rows up from the baseline, so negating it puts FreeType's rows in the
        // same y-down frame.
        if (v) theirs[{face->glyph->bitmap_left + int(x), -face->glyph->bitmap_top + int(y)}] = v;
      }
    // The union of both pixel sets: a pixel only one side covers is compared against 0.
    std::map<std::pair<int, int>, std::pair<int, int>> both;
    for (auto& [k, v] : ours) both[k].first = v;
    for (auto& [k, v] : theirs) both[k].second = v;
    for (auto& [k, v] : both) {
      const int d = std::abs(v.first - v.second);
      sum += d;
      ++count;
      largest = std::max(largest, d);
    }
    // Keeps the comparison from passing because FreeType drew almost nothing.
    EXPECT_GT(theirs.size(), 20u) << ch;
    shape->Release();
  }
  ASSERT_GT(count, 0);
  // Averaged over every compared pixel of all nine glyphs, out of 255 coverage levels.
  EXPECT_LE(sum / double(count), 3.0) << "mean absolute difference";
  EXPECT_LE(largest, 64);
  cache->Release();
  manager->Release();
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

}  // namespace
}  // namespace Calyxa::Render
#endif
