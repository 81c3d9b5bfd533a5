// The glyph cache: texture sizes and update modes, snapped raster sizes, raster glyphs in their
// slots and textures, and the effect glyphs.

#include "uikit/render/text/glyph_cache.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/font/font.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_memory_textures.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/text/packed_path_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

class CapturingLog : public Log {
 public:
  void LogMessageVarg(const LogMessageId& id, const char* format, va_list args) override {
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    messages.push_back(std::to_string(id.Id) + " " + text);
  }
  std::vector<std::string> messages;
};

// A closed polygon of font units, fill styles 1 and 0 (or equal ones, which draw nothing).
void AddPolygon(ShapeData* s, const std::vector<std::pair<int32_t, int32_t>>& pts, bool first, uint32_t fill1 = 0) {
  PathWriteState st;
  s->StartPath(&st, first ? 2 : 1, 1, fill1, 0, float(pts[0].first), float(pts[0].second));
  for (size_t i = 1; i < pts.size(); ++i) s->WriteLine(&st, pts[i].first - st.X, pts[i].second - st.Y);
  s->WriteClosingLine(&st);
  s->EndPath();
}

ShapeData* Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto* s = new ShapeData;
  AddPolygon(s, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, true);
  s->EndShape();
  return s;
}

GlyphKey KeyOf(float pixelSize, uint16_t glyph = 1, uint16_t flags = 0) {
  static int font;
  GlyphKey k;
  k.FontHandle = &font;
  k.GlyphIndex = glyph;
  k.RasterHeight = uint16_t(pixelSize * 16);
  k.Flags = flags;
  return k;
}

class GlyphCacheTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    Calyxa::Testing::KitTest::SetUp();
    manager = new Render::Testing::MemoryTextureManager;
    cache = new GlyphCache(nullptr);
    cache->SetLog(&log);
  }
  void TearDown() override {
    cache->Release();
    if (fills) fills->Release();
    manager->Release();
    Calyxa::Testing::KitTest::TearDown();
  }
  void Init(const GlyphCacheParams& p) {
    cache->SetParams(p);
    cache->InitializeWith(manager, &holders, tolerances);
  }
  // Texture pixel of mode 0 (the memory texture's level 0).
  uint8_t TexturePixel(uint32_t texture, uint32_t x, uint32_t y) {
    Texture* t = cache->GetTextureImage(texture)->GetTexture(manager);
    auto* m = static_cast<Render::Testing::MemoryTexture*>(t);
    return m->levels[0][size_t(y) * m->GetWidth() + x];
  }

  Render::Testing::MemoryTextureManager* manager;
  GlyphCache* cache;
  FillManager* fills = nullptr;
  QueueLockHolders holders;
  MeshTolerances tolerances;
  CapturingLog log;
};

TEST_F(GlyphCacheTest, TextureSizesAndCounts) {
  struct Case {
    uint32_t width, count, textureWidth, active;
  } cases[] = {{1000, 1, 1024, 1}, {10, 2, 64, 2}, {64, 40, 64, 32}, {65, 0, 128, 0}};
  for (const Case& c : cases) {
    GlyphCacheParams p;
    p.CacheWidth = c.width;
    p.CacheHeight = 100;
    p.TextureCount = c.count;
    Init(p);
    EXPECT_EQ(cache->GetTextureWidth(), c.textureWidth) << c.width;
    EXPECT_EQ(cache->GetTextureHeight(), 128u);
    EXPECT_EQ(cache->GetActiveTextures(), c.active);
    for (uint32_t i = 0; i < c.active; ++i) EXPECT_TRUE(cache->IsTextureCreated(i));
    EXPECT_EQ(holders.Holders[1] != nullptr, true);
  }
  // No textures: every raster glyph fails with 4.
  ShapeData* s = Rectangle(0, 0, 10, 10);
  GlyphRequest req;
  req.Shape = s;
  EXPECT_EQ(cache->CreateRasterGlyph(req, KeyOf(16)), nullptr);
  EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_NoTextures);
  EXPECT_EQ(cache->CreateEffectGlyph(req, KeyOf(16), 16), nullptr);
  EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_NoTextures);
  s->Release();
  // The queue packs within the requested width, not the texture's.
  GlyphCacheParams p;
  p.CacheWidth = 10;
  Init(p);
  EXPECT_EQ(cache->GetPacker().Allocate(KeyOf(16, 7), 11, 5), nullptr);
  EXPECT_NE(cache->GetPacker().Allocate(KeyOf(16, 8), 10, 5), nullptr);
}

TEST_F(GlyphCacheTest, FillsByLayerKind) {
  fills = new FillManager(nullptr);
  GlyphCacheParams p;
  p.TextureCount = 2;
  cache->SetParams(p);
  cache->InitializeWith(manager, &holders, tolerances, fills);
  PrimitiveFill* solid = cache->GetFill(0, 0);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->GetType(), 4u);
  for (uint32_t kind : {1u, 8u, 9u, 10u, 12u, 13u}) EXPECT_EQ(cache->GetFill(kind, 0), solid) << kind;
  ASSERT_NE(cache->GetFill(11, 0), nullptr);
  EXPECT_EQ(cache->GetFill(11, 0)->GetType(), 1u);
  for (uint32_t kind : {5u, 6u, 7u, 14u, 200u}) EXPECT_EQ(cache->GetFill(kind, 0), nullptr) << kind;
  for (uint32_t kind : {2u, 3u, 4u}) {
    PrimitiveFill* f = cache->GetFill(kind, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetType(), 12u);
    EXPECT_EQ(f->GetTexture(0), cache->GetTextureImage(1)->GetTexture(manager));
    EXPECT_EQ(f->GetSamplerFlags(0), 3);
  }
  EXPECT_NE(cache->GetFill(2, 0), cache->GetFill(2, 1));
  EXPECT_EQ(cache->GetFill(2, 40), nullptr);
  // A lost texture's fill goes with it.
  cache->GetTextureImage(1)->TextureLost(0);
  EXPECT_EQ(cache->GetFill(2, 1), nullptr);
}

TEST_F(GlyphCacheTest, DeadFontsLoseTheirGlyphsAtTheNextFrame) {
  EXPECT_EQ(cache->GetFontHandle(nullptr), nullptr);
  Init(GlyphCacheParams());
  auto* font = new Orl::FontData("A", 0);
  auto* other = new Orl::FontData("B", 0);
  FontRegistryNode* handle = cache->GetFontHandle(font);
  FontRegistryNode* otherHandle = cache->GetFontHandle(other);
  ASSERT_TRUE(handle && otherHandle);
  EXPECT_EQ(cache->GetFontHandle(font), handle);
  ShapeData* s = Rectangle(0, -10, 10, 0);
  GlyphRequest req;
  req.NominalSize = 16;
  req.Shape = s;
  req.Bounds[1] = -10;
  GlyphKey a = KeyOf(16, 1), b = KeyOf(16, 1);
  a.FontHandle = handle;
  b.FontHandle = otherHandle;
  ASSERT_NE(cache->CreateRasterGlyph(req, a), nullptr);
  // Slots are dropped whole: the other font's glyph is too tall to share the first one's.
  ShapeData* tall = Rectangle(0, -40, 10, 0);
  req.Shape = tall;
  req.Bounds[1] = -40;
  ASSERT_NE(cache->CreateRasterGlyph(req, b), nullptr);
  tall->Release();
  font->Release();  // dies: its handle waits for the next frame
  EXPECT_NE(cache->FindRasterGlyph(a), nullptr);
  cache->OnBeginFrame();
  EXPECT_EQ(cache->FindRasterGlyph(a), nullptr);
  EXPECT_NE(cache->FindRasterGlyph(b), nullptr);
  // Reset lets go of the live fonts too; they can register again afterwards.
  cache->Reset();
  EXPECT_EQ(cache->GetFontHandles(), nullptr);
  Init(GlyphCacheParams());
  EXPECT_NE(cache->GetFontHandle(other), nullptr);
  other->Release();
  s->Release();
}

TEST_F(GlyphCacheTest, SetParamsBeforeTheHalOnlyStores) {
  GlyphCacheParams p;
  p.CacheWidth = 300;
  p.TextureCount = 3;
  EXPECT_TRUE(cache->SetParams(p));
  EXPECT_FALSE(cache->IsInitialized());
  EXPECT_EQ(cache->GetActiveTextures(), 0u);
  EXPECT_EQ(cache->GetParams().CacheWidth, 300u);
  cache->InitializeWith(manager, &holders, tolerances);
  EXPECT_EQ(cache->GetTextureWidth(), 512u);
  EXPECT_EQ(cache->GetActiveTextures(), 3u);
  cache->Reset();
  EXPECT_EQ(holders.Holders[1], nullptr);
  // Between a reset and the next initialisation no glyph can be made.
  auto* s = new ShapeData;
  s->EndShape();
  GlyphRequest req;
  req.Shape = s;
  EXPECT_EQ(cache->CreateRasterGlyph(req, KeyOf(16)), nullptr);
  EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_NoTextures);
  s->Release();
}

// Negative, undefined and endless embolden and outline ratios come in as none: the shape cache
// strokes with what the glyph cache keeps, and a negative half width made the stroker take the
// most steps at every round join.
TEST_F(GlyphCacheTest, SetParamsTakesNoNegativeOrUndefinedRatios) {
  const float cases[][3] = {{-1.0f, 0.0f, 0.0f},
                            {-0.01f, 0.0f, 0.0f},
                            {NAN, 0.0f, 0.0f},
                            {INFINITY, 0.0f, 0.0f},
                            {0.0f, 0.0f, 0.0f},
                            {0.3f, 0.3f, 0.3f}};
  for (const auto& c : cases) {
    GlyphCacheParams p;
    p.EmboldenRatio = c[0];
    p.OutlineWidthRatio = c[0];
    EXPECT_TRUE(cache->SetParams(p));
    EXPECT_EQ(cache->GetParams().EmboldenRatio, c[1]) << c[0];
    EXPECT_EQ(cache->GetParams().OutlineWidthRatio, c[2]) << c[0];
  }
}

TEST_F(GlyphCacheTest, RasterSizes) {
  Init(GlyphCacheParams());
  struct Case {
    float size;
    uint16_t flags;
    bool bitmap;
    float want;
  } cases[] = {
      {12, 0, false, 16},    {24, 0, false, 32},   {48, 0, false, 64},  {30, 0, false, 40},
      {205, 0, false, 255},  {1000, 0, false, 255}, {0, 0, false, 2},   {12.3f, 1, false, 12.25f},
      {12.3f, 0, true, 12.3f}, {-5, 0, false, 2},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(cache->GetRasterSize(KeyOf(1, 1, c.flags), c.size, c.bitmap), c.want) << c.size;
  }
  // Within the scale limit above the largest raster size, the largest is taken.
  GlyphCacheParams p;
  p.RasterScaleLimit = 2;
  Init(p);
  EXPECT_FLOAT_EQ(cache->GetRasterSize(KeyOf(1), 48, false), 44);
  EXPECT_FLOAT_EQ(cache->GetRasterSize(KeyOf(1), 100, false), 128);
  EXPECT_FLOAT_EQ(cache->GetEffectRasterSize(30, nullptr), 32);
  EXPECT_FLOAT_EQ(cache->GetEffectRasterSize(60, nullptr), 44);
  GlyphBitmap bm;
  bm.Size = 70;
  EXPECT_FLOAT_EQ(cache->GetEffectRasterSize(60, &bm), 70);
}

TEST_F(GlyphCacheTest, RasterGlyphPixelsSlotAndTexture) {
  Init(GlyphCacheParams());
  // Font units at reference size 16 and 16 pixels: one unit a pixel. The rectangle covers
  // columns 3..12 and rows -10..-1 (y grows downwards).
  ShapeData* s = Rectangle(3, -10, 13, 0);
  GlyphRequest req;
  req.NominalSize = 16;
  req.Shape = s;
  req.Bounds[0] = 3, req.Bounds[1] = -10, req.Bounds[2] = 13, req.Bounds[3] = 0;
  GlyphNode* node = cache->CreateRasterGlyph(req, KeyOf(16));
  ASSERT_NE(node, nullptr);
  // The cells on the far edges (x = 13, y = 0) count in the bounds, with no coverage.
  EXPECT_EQ(node->Width, 11 + 4);
  EXPECT_EQ(node->Height, 11 + 4);
  EXPECT_EQ(node->OriginX, 16 * (3 - 2));
  EXPECT_EQ(node->OriginY, 16 * (-10 - 2));
  EXPECT_FLOAT_EQ(node->Scale, 1);
  EXPECT_EQ(holders.Mask & 2, 2u);
  for (uint32_t y = 0; y < node->Height; ++y) {
    for (uint32_t x = 0; x < node->Width; ++x) {
      const bool inside = x >= 2 && x < 12 && y >= 2 && y < 12;
      ASSERT_EQ(TexturePixel(0, node->X + x, node->Y + y), inside ? 255 : 0) << x << "," << y;
    }
  }
  cache->CommitTextures();
  EXPECT_EQ(holders.Mask & 2, 0u);
  EXPECT_EQ(cache->FindRasterGlyph(KeyOf(16)), node);
  s->Release();
}

TEST_F(GlyphCacheTest, HeightLimitAndEmptyOutline) {
  Init(GlyphCacheParams());
  // 44 rows plus padding reach the slot height of 48: refused; 43 rows fit.
  for (int rows : {44, 43}) {
    ShapeData* s = Rectangle(0, -rows, 5, 0);
    GlyphRequest req;
    req.NominalSize = 16;
    req.Shape = s;
    req.Bounds[1] = float(-rows);
    req.Bounds[3] = 0;
    GlyphNode* node = cache->CreateRasterGlyph(req, KeyOf(16, uint16_t(rows)));
    if (rows == 44) {
      EXPECT_EQ(node, nullptr);
      EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_TooTall);
    } else {
      ASSERT_NE(node, nullptr);
      EXPECT_LE(node->Height, 48);
    }
    s->Release();
  }
  // Paths with equal fill styles draw nothing: a 1 x 1 slot with origin 0 and one zero pixel.
  auto* s = new ShapeData;
  AddPolygon(s, {{0, 0}, {10, 0}, {10, -10}}, true, 1);
  s->EndShape();
  GlyphRequest req;
  req.NominalSize = 16;
  req.Shape = s;
  GlyphNode* node = cache->CreateRasterGlyph(req, KeyOf(16, 99));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Width, 1);
  EXPECT_EQ(node->Height, 1);
  EXPECT_EQ(node->OriginX, 0);
  EXPECT_EQ(node->OriginY, 0);
  EXPECT_EQ(TexturePixel(0, node->X, node->Y), 0);
  // An outline far from its origin: the 16-bit origin stops at its range instead of wrapping.
  ShapeData* far = Rectangle(3000, -5, 3005, 0);
  req.Shape = far;
  GlyphNode* farNode = cache->CreateRasterGlyph(req, KeyOf(16, 97));
  ASSERT_NE(farNode, nullptr);
  EXPECT_EQ(farNode->OriginX, 32767);
  far->Release();
  req.Shape = s;
  // No outline at all: failure 2.
  req.Shape = nullptr;
  EXPECT_EQ(cache->CreateRasterGlyph(req, KeyOf(16, 98)), nullptr);
  EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_NoOutline);
  s->Release();
}

TEST_F(GlyphCacheTest, FullCacheWarnsOnce) {
  GlyphCacheParams p;
  p.CacheWidth = 64;
  p.CacheHeight = 48;
  Init(p);
  ShapeData* s = Rectangle(0, -30, 50, 0);
  GlyphRequest req;
  req.NominalSize = 16;
  req.Shape = s;
  req.Bounds[1] = -30;
  // Glyphs in use by a text cannot be evicted: the slot pins them.
  GlyphNode* first = cache->CreateRasterGlyph(req, KeyOf(16, 1));
  ASSERT_NE(first, nullptr);
  first->Slot->UseCount = 1;
  for (uint16_t g = 2; g < 5; ++g) {
    EXPECT_EQ(cache->CreateRasterGlyph(req, KeyOf(16, g)), nullptr);
    EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_CacheFull);
  }
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0], std::to_string(0x23000) + " Warning: Increase raster glyph cache capacity - see GlyphCacheParams");
  first->Slot->UseCount = 0;
  s->Release();
}

TEST_F(GlyphCacheTest, StagingFlushesMidFrameAndRefusesOversizedGlyphs) {
  manager->support = 0x20;
  GlyphCacheParams p;
  p.StagingWidth = 32;
  p.StagingHeight = 32;
  Init(p);
  ASSERT_EQ(cache->GetUpdateMode(), 1u);
  ShapeData* s = Rectangle(0, -10, 10, 0);  // 14 x 14 with padding
  GlyphRequest req;
  req.NominalSize = 16;
  req.Shape = s;
  req.Bounds[1] = -10;
  // Two shelves of two fit 28 x 28; the fifth glyph flushes and starts again at (0, 0).
  for (uint16_t g = 1; g <= 4; ++g) ASSERT_NE(cache->CreateRasterGlyph(req, KeyOf(16, g)), nullptr);
  EXPECT_EQ(cache->GetStagedCount(), 4u);
  EXPECT_EQ(cache->GetPendingUpdates(0), 4u);
  ASSERT_NE(cache->CreateRasterGlyph(req, KeyOf(16, 5)), nullptr);
  EXPECT_EQ(cache->GetStagedCount(), 1u);
  EXPECT_EQ(cache->GetPendingUpdates(0), 1u);
  cache->CommitTextures();
  EXPECT_EQ(cache->GetStagedCount(), 0u);
  s->Release();

  // Wider than the staging image: not uploaded, and the glyph is not kept on a stale slot.
  ShapeData* wide = Rectangle(0, -10, 40, 0);
  req.Shape = wide;
  EXPECT_EQ(cache->CreateRasterGlyph(req, KeyOf(16, 6)), nullptr);
  EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_UpdateFailed);
  EXPECT_EQ(cache->FindRasterGlyph(KeyOf(16, 6)), nullptr);
  wide->Release();
}

TEST_F(GlyphCacheTest, LostTextureDropsOnlyItsGlyphs) {
  manager->support = 0x20;
  GlyphCacheParams p;
  p.CacheWidth = 64;
  p.CacheHeight = 48;
  p.TextureCount = 2;
  Init(p);
  ShapeData* s = Rectangle(0, -40, 50, 0);  // 55 x 45 with padding: one per texture
  GlyphRequest req;
  req.NominalSize = 16;
  req.Shape = s;
  req.Bounds[1] = -40;
  GlyphNode* a = cache->CreateRasterGlyph(req, KeyOf(16, 1));
  GlyphNode* b = cache->CreateRasterGlyph(req, KeyOf(16, 2));
  ASSERT_TRUE(a && b);
  const uint32_t ta = a->Slot->GetTextureIndex(), tb = b->Slot->GetTextureIndex();
  ASSERT_NE(ta, tb);
  EXPECT_EQ(cache->GetStagedCount(), 2u);
  cache->GetTextureImage(ta)->TextureLost(0);
  EXPECT_FALSE(cache->IsTextureCreated(ta));
  EXPECT_TRUE(cache->IsTextureCreated(tb));
  EXPECT_EQ(cache->GetStagedCount(), 1u);
  EXPECT_EQ(cache->GetPendingUpdates(ta), 0u);
  EXPECT_EQ(cache->GetPendingUpdates(tb), 1u);
  EXPECT_EQ(cache->FindRasterGlyph(KeyOf(16, 1)), nullptr);
  EXPECT_NE(cache->FindRasterGlyph(KeyOf(16, 2)), nullptr);
  // The next glyph for the lost texture creates it anew.
  ASSERT_NE(cache->CreateRasterGlyph(req, KeyOf(16, 3)), nullptr);
  EXPECT_TRUE(cache->IsTextureCreated(ta));
  s->Release();
}

TEST_F(GlyphCacheTest, TextureThatFailsIsTriedAgainAtTheNextGlyph) {
  manager->failNextInitialize = true;
  Init(GlyphCacheParams());
  EXPECT_FALSE(cache->IsTextureCreated(0));
  ShapeData* s = Rectangle(0, -4, 4, 0);
  GlyphRequest req;
  req.NominalSize = 16;
  req.Shape = s;
  req.Bounds[1] = -4;
  // Still failing: the glyph fails rather than sit in a slot no texture backs.
  EXPECT_EQ(cache->CreateRasterGlyph(req, KeyOf(16, 1)), nullptr);
  EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_UpdateFailed);
  EXPECT_EQ(cache->FindRasterGlyph(KeyOf(16, 1)), nullptr);
  manager->failNextInitialize = false;
  GlyphNode* node = cache->CreateRasterGlyph(req, KeyOf(16, 1));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(cache->IsTextureCreated(0));
  EXPECT_EQ(TexturePixel(0, node->X + 3, node->Y + 3), 255);
  s->Release();
}

TEST_F(GlyphCacheTest, RawImageModeUploadsAtCommit) {
  manager->support = 0;
  Init(GlyphCacheParams());
  ASSERT_EQ(cache->GetUpdateMode(), 2u);
  ShapeData* s = Rectangle(0, -4, 4, 0);
  GlyphRequest req;
  req.NominalSize = 16;
  req.Shape = s;
  req.Bounds[1] = -4;
  GlyphNode* node = cache->CreateRasterGlyph(req, KeyOf(16));
  ASSERT_NE(node, nullptr);
  auto* raw = static_cast<RawImage*>(cache->GetTextureImage(0));
  const ImagePlane& plane = raw->GetData().Planes[0];
  EXPECT_EQ(plane.Data[size_t(node->Y + 2) * plane.Pitch + node->X + 2], 255);
  EXPECT_EQ(plane.Data[size_t(node->Y) * plane.Pitch + node->X], 0);
  cache->CommitTextures();
  auto* texture = static_cast<Render::Testing::MemoryTexture*>(raw->GetTexture(manager));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->updates, 1);
  s->Release();
}


TEST_F(GlyphCacheTest, EffectGlyphs) {
  Init(GlyphCacheParams());
  ShapeData* s = Rectangle(0, -20, 20, 0);
  GlyphRequest req;
  req.NominalSize = 16;
  req.Shape = s;
  req.Bounds[1] = -20;
  req.Bounds[2] = 20;
  auto pixels = [&](GlyphNode* n) {
    std::vector<uint8_t> v;
    for (uint32_t y = 0; y < n->Height; ++y)
      for (uint32_t x = 0; x < n->Width; ++x) v.push_back(TexturePixel(0, n->X + x, n->Y + y));
    return v;
  };
  // Strength 1.0 (16) without blur is the plain glyph; strength 0 clears it.
  GlyphNode* plain = cache->CreateRasterGlyph(req, KeyOf(16, 1));
  ASSERT_NE(plain, nullptr);
  GlyphKey k = KeyOf(16, 2);
  k.FilterValue = 16;
  GlyphNode* same = cache->CreateEffectGlyph(req, k, 16);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(pixels(same), pixels(plain));
  k = KeyOf(16, 3);
  k.FilterValue = 0;
  GlyphNode* cleared = cache->CreateEffectGlyph(req, k, 16);
  ASSERT_NE(cleared, nullptr);
  const std::vector<uint8_t> none = pixels(cleared);
  EXPECT_EQ(none, std::vector<uint8_t>(none.size(), 0));

  // Knockout with blur: inside the glyph nothing, around it the blur.
  k = KeyOf(16, 4, GlyphKey_Knockout);
  k.BlurX = k.BlurY = 3 * 16;
  k.FilterValue = 16;
  GlyphNode* ko = cache->CreateEffectGlyph(req, k, 16);
  ASSERT_NE(ko, nullptr);
  // Blur 3 widens by ceil(3) + padding 2 on every side of the covered cells.
  EXPECT_EQ(ko->OriginX, 16 * -5);
  EXPECT_EQ(ko->OriginY, 16 * (-20 - 5));
  const uint32_t cx = 5 + 10, cy = 5 + 10;
  EXPECT_EQ(TexturePixel(0, ko->X + cx, ko->Y + cy), 0);
  EXPECT_GT(TexturePixel(0, ko->X + 4, ko->Y + cy), 0) << "the blur just outside the left edge";
  EXPECT_FLOAT_EQ(ko->Scale, 1);

  // Too tall for the effect limit (48 - 4): drawn smaller, the quad enlarged back.
  ShapeData* tall = Rectangle(0, -60, 10, 0);
  req.Shape = tall;
  req.Bounds[1] = -60;
  k = KeyOf(16, 5);
  k.BlurY = 2 * 16;
  k.FilterValue = 16;
  GlyphNode* shrunk = cache->CreateEffectGlyph(req, k, 16);
  ASSERT_NE(shrunk, nullptr);
  const float r = 44.0f / 64.0f;
  EXPECT_FLOAT_EQ(shrunk->Scale, 1 / r);
  EXPECT_LE(shrunk->Height, 48);
  // Without effects the same glyph is refused as too tall.
  EXPECT_EQ(cache->CreateRasterGlyph(req, KeyOf(16, 6)), nullptr);
  EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_TooTall);
  tall->Release();

  // Blur factors from a broken text scale blur nothing or are bounded; the glyph is still made.
  req.Shape = s;
  req.Bounds[1] = -20;
  uint16_t g = 10;
  for (float factor : {std::nanf(""), -3.0f, 1e30f, 0.0f}) {
    req.ScaleFactor = factor;
    k = KeyOf(16, g++);
    k.BlurX = k.BlurY = 4 * 16;
    k.FilterValue = 16;
    EXPECT_NE(cache->CreateEffectGlyph(req, k, 16), nullptr) << factor;
  }
  s->Release();
}

TEST_F(GlyphCacheTest, BitmapGlyphs) {
  Init(GlyphCacheParams());
  std::vector<uint8_t> rows(6 * 60);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(1 + i % 250);
  GlyphBitmap bm;
  bm.Data = rows.data();
  bm.Width = 6;
  bm.Height = 8;
  bm.OriginX = -1;
  bm.OriginY = 7;
  bm.Size = 12;
  GlyphRequest req;
  req.BitmapSize = 12;
  req.Bitmap = &bm;
  GlyphNode* n = cache->CreateRasterGlyph(req, KeyOf(12, 1));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Width, 6 + 4 + 1);
  EXPECT_EQ(n->Height, 8 + 4 + 1);
  EXPECT_EQ(n->OriginX, -16 * (-1 + 2));
  EXPECT_EQ(n->OriginY, -16 * (7 + 2));
  EXPECT_EQ(TexturePixel(0, n->X + 2, n->Y + 2), rows[0]);
  EXPECT_EQ(TexturePixel(0, n->X + 7, n->Y + 9), rows[7 * 6 + 5]);
  EXPECT_EQ(TexturePixel(0, n->X + 1, n->Y + 2), 0);

  // Taller than a slot: refused while the outline can stand in, else cut with one warning.
  bm.Height = 60;
  ShapeData* outline = Rectangle(0, -10, 5, 0);
  req.Shape = outline;
  EXPECT_EQ(cache->CreateRasterGlyph(req, KeyOf(12, 2)), nullptr);
  EXPECT_EQ(cache->GetLastFailure(), GlyphFailure_TooTall);
  auto* empty = new ShapeData;  // no bytes at all
  req.Shape = empty;
  for (uint16_t g = 3; g < 5; ++g) {
    GlyphNode* cut = cache->CreateRasterGlyph(req, KeyOf(12, g));
    ASSERT_NE(cut, nullptr) << g << " failure " << cache->GetLastFailure();
    EXPECT_EQ(cut->Height, 48);
  }
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_NE(log.messages[0].find("Warning: Raster glyph is too big - increase GlyphCacheParams.MaxSlotHeight"), std::string::npos);

  // With a blur the bitmap is shrunk to the effect limit and the quad enlarged back.
  GlyphKey k = KeyOf(12, 5);
  k.BlurX = k.BlurY = 16;
  k.FilterValue = 16;
  GlyphNode* scaled = cache->CreateEffectGlyph(req, k, 12);
  ASSERT_NE(scaled, nullptr);
  const float r = 44.0f / 62.0f;
  const uint32_t w0 = 6 + 2 * 3 + 1, h0 = 60 + 2 * 3 + 1;
  EXPECT_EQ(scaled->Width, uint32_t(std::ceil(float(w0) * r)));
  EXPECT_EQ(scaled->Height, std::min(uint32_t(std::ceil(float(h0) * r)), 48u));
  EXPECT_NEAR(scaled->Scale, (float(w0) / scaled->Width + float(h0) / scaled->Height) / 2, 1e-5);
  outline->Release();
  empty->Release();
}

TEST_F(GlyphCacheTest, FittingSnapsFlatTopsAndSkipsBelowAPixel) {
  Init(GlyphCacheParams());
  // Reference size 1024 at 16 px: 64 units a pixel. A top at -700 units lies at -10.9 px.
  ShapeData* s = Rectangle(64, -700, 640, 0);
  GlyphRequest req;
  req.NominalSize = 1024;
  req.Shape = s;
  req.Bounds[0] = 64, req.Bounds[1] = -700, req.Bounds[2] = 640, req.Bounds[3] = 0;
  req.FitHeight1 = 700;
  req.FitHeight2 = 500;
  auto topRow = [&](GlyphNode* n, uint32_t row) { return TexturePixel(0, n->X + n->Width / 2, n->Y + row); };
  GlyphNode* soft = cache->CreateRasterGlyph(req, KeyOf(16, 1));
  ASSERT_NE(soft, nullptr);
  const uint8_t partial = topRow(soft, 2);
  EXPECT_GT(partial, 0);
  EXPECT_LT(partial, 255);
  GlyphNode* fitted = cache->CreateRasterGlyph(req, KeyOf(16, 2, GlyphKey_Fit));
  ASSERT_NE(fitted, nullptr);
  // Every row of the fitted glyph is fully covered or empty in the middle column.
  for (uint32_t y = 0; y < fitted->Height; ++y) {
    const uint8_t v = topRow(fitted, y);
    EXPECT_TRUE(v == 0 || v == 255) << "row " << y << ": " << int(v);
  }
  // Below one pixel fitting has no grid to snap to: the glyph is made unfitted.
  EXPECT_NE(cache->CreateRasterGlyph(req, KeyOf(0.5f, 3, GlyphKey_Fit)), nullptr);
  // Oversampled: the glyph is 2.5 times as wide.
  GlyphNode* wide = cache->CreateRasterGlyph(req, KeyOf(16, 4, GlyphKey_Oversample));
  ASSERT_NE(wide, nullptr);
  EXPECT_NEAR(float(wide->Width - 4), 2.5f * float(soft->Width - 4), 2);
  s->Release();
}

// A font that knows its fitting heights and counts how often it is asked.
class FitFont final : public GlyphOutlineSource {
 public:
  FitFont(int32_t capitals, int32_t lowerCase) : capitals_(capitals), lowerCase_(lowerCase) {}
  float GetReferenceSize() const override { return 1024; }
  float GetDescent() const override { return 0; }
  const ShapeData* GetGlyphOutline(uint16_t) const override { return nullptr; }
  RectF GetGlyphBounds(uint16_t) const override { return RectF(); }
  void GetFitHeights(int32_t* capitals, int32_t* lowerCase) const override {
    ++Asked;
    *capitals = capitals_, *lowerCase = lowerCase_;
  }
  mutable int Asked = 0;

 private:
  int32_t capitals_, lowerCase_;
};

TEST_F(GlyphCacheTest, FittingHeightsComeFromTheFontOnlyWhenAGlyphIsFitted) {
  Init(GlyphCacheParams());
  ShapeData* s = Rectangle(64, -700, 640, 0);
  auto middleColumn = [&](GlyphNode* n) {
    std::vector<uint8_t> column;
    for (uint32_t y = 0; y < n->Height; ++y) column.push_back(TexturePixel(0, n->X + n->Width / 2, n->Y + y));
    return column;
  };
  GlyphRequest given;
  given.Shape = s;
  given.Bounds[0] = 64, given.Bounds[1] = -700, given.Bounds[2] = 640, given.Bounds[3] = 0;
  given.FitHeight1 = 700, given.FitHeight2 = 500;
  GlyphNode* byRequest = cache->CreateRasterGlyph(given, KeyOf(16, 1, GlyphKey_Fit));
  ASSERT_NE(byRequest, nullptr);

  FitFont font(700, 500);
  GlyphRequest asked = given;
  asked.FitHeight1 = asked.FitHeight2 = 0;
  asked.Source = &font;
  GlyphNode* plain = cache->CreateRasterGlyph(asked, KeyOf(16, 2));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(font.Asked, 0);
  GlyphNode* byFont = cache->CreateRasterGlyph(asked, KeyOf(16, 3, GlyphKey_Fit));
  ASSERT_NE(byFont, nullptr);
  EXPECT_EQ(font.Asked, 1);
  EXPECT_EQ(middleColumn(byFont), middleColumn(byRequest));
  EXPECT_NE(middleColumn(byFont), middleColumn(plain));

  // A font without heights: the glyph is made unfitted.
  FitFont none(0, 500);
  asked.Source = &none;
  GlyphNode* unfitted = cache->CreateRasterGlyph(asked, KeyOf(16, 4, GlyphKey_Fit));
  ASSERT_NE(unfitted, nullptr);
  EXPECT_EQ(middleColumn(unfitted), middleColumn(plain));
  s->Release();
}

}  // namespace
}  // namespace Calyxa::Render
