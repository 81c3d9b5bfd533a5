// Vector glyph shapes: the plain bypass, the table's limit, and the derived outlines (bold,
// italic, outline strokes) with their bounds.

#include "uikit/render/text/glyph_shape_cache.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/mesh/mesh_key.h"
#include "uikit/render/mesh/mesh_key_manager.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/packed_path_data.h"
#include "uikit/render/text/packed_path_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace Calyxa::Render {
namespace {

// Each rectangle becomes a closed path of relative edges. For {100, -700, 200, 0} the edges are
// (100, 0), (0, 700), (-100, 0), then the closing line. The caller owns the result and releases
// it.
ShapeData* ShapeOfRects(const std::vector<RectF>& rects, uint32_t fill1 = 0) {
  auto* s = new ShapeData;
  bool first = true;
  for (const RectF& r : rects) {
    PathWriteState st;
    // Kind 2 only on the first path, so every rectangle lies in one sub-shape. Fill0 is 1, so a
    // fill1 of 1 gives equal styles on both sides.
    s->StartPath(&st, first ? 2 : 1, 1, fill1, 0, r.x1, r.y1);
    first = false;
    s->WriteLine(&st, int32_t(r.x2 - r.x1), 0);
    s->WriteLine(&st, 0, int32_t(r.y2 - r.y1));
    s->WriteLine(&st, int32_t(r.x1 - r.x2), 0);
    s->WriteClosingLine(&st);
    s->EndPath();
  }
  s->EndShape();
  return s;
}

// A font of rectangles: glyph i is a stem, and sizes 12 have outlines of their own.
class RectFont final : public GlyphOutlineSource {
 public:
  // The stem spans x 100 to 200 and y -700 to 0, above the baseline with y growing down;
  // GetGlyphBounds reports the same rectangle.
  RectFont() { stem = ShapeOfRects({{100, -700, 200, 0}}); }
  ~RectFont() {
    stem->Release();
    for (auto& [k, v] : extra) v->Release();
  }
  float GetReferenceSize() const override { return 1024; }
  float GetDescent() const override { return descent; }
  const ShapeData* GetGlyphOutline(uint16_t index) const override {
    auto it = extra.find(index);
    if (it != extra.end()) return it->second;
    // Extras take precedence; glyph 0xFFFE alone has no outline.
    return index == 0xFFFE ? nullptr : stem;
  }
  RectF GetGlyphBounds(uint16_t) const override { return {100, -700, 200, 0}; }
  bool MakesSizedGlyphs() const override { return sized; }
  // Only size 12 has an outline of its own. The tests ask for 12.7 and 12.2 and expect hinted size
  // 12 both times.
  bool HasSizedOutline(uint16_t, uint32_t size) const override { return size == 12; }
  void WriteSizedOutline(uint16_t, uint32_t size, ShapeData* out) const override {
    PathWriteState st;
    // A triangle from (1, -9) through (4, -9) and (4, 0), giving the bounds 1, -9, 4, 0 the tests
    // check.
    out->StartPath(&st, 2, 1, 0, 0, 1, -9);
    out->WriteLine(&st, 3, 0);
    out->WriteLine(&st, 0, 9);
    out->WriteClosingLine(&st);
    out->EndPath();
    out->EndShape();
    out->NominalSize = size;
  }

  ShapeData* stem;
  std::map<uint16_t, ShapeData*> extra;
  // The italic test relies on this: points on y = 200, the negated descent, stay in place.
  float descent = -200;
  bool sized = false;
};

class GlyphShapeCacheTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    Calyxa::Testing::KitTest::SetUp();
    cache = new GlyphShapeCache(GlobalHeap, &params);
    fontPtr = new RectFont;
  }
  void TearDown() override {
    delete cache;
    delete fontPtr;
    Calyxa::Testing::KitTest::TearDown();
  }
  GlyphShape* Get(uint16_t glyph, bool bold, bool italic = false, uint16_t outline = 0, float size = 16) {
    // The font object serves as both the key's handle and the outline source.
    return cache->GetGlyphShape(&request, fontPtr, fontPtr, tolerances, glyph, size, bold, italic, outline);
  }
  // The outline's paths as point lists (curves' control points included).
  static std::vector<std::vector<std::pair<int32_t, int32_t>>> Paths(const ShapeData& s) {
    std::vector<std::vector<std::pair<int32_t, int32_t>>> out;
    // Edges are stored as their end points; the start point heads each list.
    PackedPathReader r(s);
    PackedPath p;
    while (r.NextPath(&p)) {
      out.push_back({{p.StartX, p.StartY}});
      PackedEdge e;
      while (r.NextEdge(&e)) out.back().push_back({e.AX, e.AY});
    }
    return out;
  }

  GlyphCacheParams params;
  RectFont* fontPtr = nullptr;
  MeshTolerances tolerances;
  GlyphRequest request;
  GlyphShapeCache* cache;
};

TEST_F(GlyphShapeCacheTest, PlainGlyphsBypassTheCache) {
  // Without sized glyphs a plain glyph returns no shape: the request points at the font's stem,
  // with nominal size 1024, the reference size, and nothing is cached. Glyph 0xFFFF gives no shape
  // and clears Shape even when bold.
  EXPECT_EQ(Get(1, false), nullptr);
  EXPECT_EQ(request.Shape, fontPtr->stem);
  EXPECT_FLOAT_EQ(request.Bounds[1], -700);
  EXPECT_FLOAT_EQ(request.NominalSize, 1024);
  EXPECT_EQ(cache->GetCount(), 0u);
  EXPECT_EQ(Get(0xFFFF, true), nullptr);
  EXPECT_EQ(request.Shape, nullptr);

  // A font-made outline for size 12 is cached with its own size and bounds.
  fontPtr->sized = true;
  // With sized glyphs enabled, size 12.7 reaches the size-12 font outline, which is kept as a
  // shape with the triangle's bounds.
  GlyphShape* s = Get(1, false, false, 0, 12.7f);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(request.HintedShapeSize, 12u);
  EXPECT_EQ(request.ShapeNominalSize, 12u);
  EXPECT_EQ(request.Shape, s->Outline);
  EXPECT_FLOAT_EQ(request.Bounds[0], 1);
  EXPECT_FLOAT_EQ(request.Bounds[1], -9);
  EXPECT_FLOAT_EQ(request.Bounds[2], 4);
  EXPECT_FLOAT_EQ(request.Bounds[3], 0);
  // Found again: the same shape, one more reference.
  GlyphShape* again = Get(1, false, false, 0, 12.2f);
  EXPECT_EQ(again, s);
  s->Release();
  again->Release();
  // Once both references are released, removing the font empties the table.
  cache->RemoveFont(fontPtr);
  EXPECT_EQ(cache->GetCount(), 0u);
}

TEST_F(GlyphShapeCacheTest, LimitKeepsShapesInUse) {
  auto* manager = new MeshKeyManager(GlobalHeap);
  for (uint16_t g = 0; g < 501; ++g) {
    // Italic makes each glyph a derived, cached shape; after Release the table holds the only
    // reference.
    GlyphShape* s = Get(g, false, true);
    ASSERT_NE(s, nullptr);
    s->Release();
  }
  ASSERT_EQ(cache->GetCount(), 501u);
  GlyphShape* oldest = cache->GetOldest();
  const float values[4] = {1, 1, 1, 1};
  // A mesh key on the oldest shape makes it in use, so trimming must pass over it.
  MeshKey* key = manager->CreateMatchingKey(oldest, 0, MeshKey::Kind_Fill, values, tolerances);
  ASSERT_NE(key, nullptr);
  // One visit, to the oldest, which a mesh uses: nothing dropped.
  GlyphShape* s = Get(501, false, true);
  s->Release();
  EXPECT_EQ(cache->GetCount(), 502u);
  EXPECT_EQ(cache->GetOldest(), oldest);
  // Two visits now: the oldest stays, the next one goes.
  s = Get(502, false, true);
  s->Release();
  EXPECT_EQ(cache->GetCount(), 502u);
  EXPECT_EQ(cache->GetOldest(), oldest);
  // Glyph 0 is the oldest and glyph 1 was next, so glyph 1 is the one dropped.
  EXPECT_NE(oldest->Next->Key.GlyphIndex, 1) << "the second oldest was dropped";
  // The key is released before Clear, and the manager is destroyed only after.
  key->Release();
  cache->Clear();
  manager->DestroyAll();
  manager->Release();
}

TEST_F(GlyphShapeCacheTest, BoldWidensStemsHorizontally) {
  GlyphShape* s = Get(1, true);
  ASSERT_NE(s, nullptr);
  const RectF b = GlyphShapeCache::ComputeOutlineBounds(*s->Outline);
  // 1024 * 0.045 = 46.08 units in all, half per side: x runs from about 76.96 to 223.04, while y
  // stays within about 1.05 of the stem.
  const float widen = 1024 * 0.045f;
  EXPECT_NEAR(b.x1, 100 - widen / 2, 1.0);
  EXPECT_NEAR(b.x2, 200 + widen / 2, 1.0);
  EXPECT_NEAR(b.y1, -700, widen / 1000 + 1);
  EXPECT_NEAR(b.y2, 0, widen / 1000 + 1);
  // One closed path, filled.
  PackedPathReader r(*s->Outline);
  PackedPath p;
  ASSERT_TRUE(r.NextPath(&p));
  EXPECT_EQ(p.Kind, 2u);
  EXPECT_NE(p.Fill0, p.Fill1);
  s->Release();

  // Outline level 1 strokes the (bold) outline: an outer and an inner contour.
  GlyphShape* o = Get(1, true, false, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(Paths(*o->Outline).size(), 2u);
  const RectF ob = GlyphShapeCache::ComputeOutlineBounds(*o->Outline);
  EXPECT_NEAR(ob.x1, b.x1 - 1024 * 0.01f * 0.5f, 1.5);
  o->Release();
}

TEST_F(GlyphShapeCacheTest, ItalicShearsAboutTheDescentLine) {
  ShapeData* tall = ShapeOfRects({{100, -700, 200, 200}});
  fontPtr->extra[5] = tall;
  GlyphShape* s = Get(5, false, true);
  ASSERT_NE(s, nullptr);
  const auto paths = Paths(*s->Outline);
  ASSERT_EQ(paths.size(), 1u);
  // tan(-0.25) * (-900) is about +229.8. The top corners at y = -700 move from 100 and 200 to
  // about 329.8 and 429.8, and x < 379.8 picks which corner a point is.
  const float shift = std::tan(-0.25f) * (-700 - 200);
  for (const auto& [x, y] : paths[0]) {
    if (y == 200) {
      EXPECT_TRUE(x == 100 || x == 200) << x;  // on y = -descent: unmoved
    } else {
      ASSERT_EQ(y, -700);
      EXPECT_NEAR(float(x), (float(x) < 150 + shift ? 100 : 200) + shift, 1.0f);
    }
  }
  s->Release();

  // Paths with equal fill styles are skipped: only the end mark is left.
  fontPtr->extra[6] = ShapeOfRects({{0, 0, 10, 10}, {20, 0, 30, 10}}, 1);
  s = Get(6, false, true);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Outline->GetSize(), 1u);
  // The single remaining byte is the end mark, 0.
  EXPECT_EQ(s->Outline->GetBytes()[0], 0);
  s->Release();
}

TEST_F(GlyphShapeCacheTest, OutlineOrientation) {
  // cw runs right, then down; ccw runs down, then right, so the two turn opposite ways.
  ShapeData* cw = ShapeOfRects({{0, 0, 10, 10}});
  auto* ccw = new ShapeData;
  PathWriteState st;
  ccw->StartPath(&st, 2, 1, 0, 0, 0, 0);
  ccw->WriteLine(&st, 0, 10);
  ccw->WriteLine(&st, 10, 0);
  ccw->WriteLine(&st, 0, -10);
  ccw->WriteClosingLine(&st);
  ccw->EndPath();
  ccw->EndShape();
  EXPECT_NE(GlyphShapeCache::GetOutlineOrientation(*cw), GlyphShapeCache::GetOutlineOrientation(*ccw));
  // A hole inside a larger outer path does not decide: the outer one does.
  ShapeData* withHole = ShapeOfRects({{0, 0, 100, 100}, {10, 10, 20, 20}});
  EXPECT_EQ(GlyphShapeCache::GetOutlineOrientation(*withHole), GlyphShapeCache::GetOutlineOrientation(*cw));
  cw->Release();
  ccw->Release();
  withHole->Release();
}

}  // namespace
}  // namespace Calyxa::Render
