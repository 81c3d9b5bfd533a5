// Stroking against Clipper's ClipperOffset (libpolyclipping) on the same 10^3 random polylines:
// ours from the first centre-line point to the last triangle (the stroke path collector, the
// outline stroker and the tessellator in strokes mode), Clipper's from adding the paths to its
// offset polygons (which it does not triangulate). Polylines of 2 to 9 points in a 400-pixel
// square, half width 4, for each of miter, round and bevel joins with the matching caps; no
// edge AA fringe, which Clipper does not make.
// The goal is 2x Clipper's time or less.
//
// Raster glyphs against FreeType: the 95 printable ASCII characters of DejaVu Sans at 12, 32
// and 64 pixels, made by the glyph cache (outline walk, rasterizer, slot, texture copy) from
// outlines decoded beforehand, the cache cleared between rounds; FreeType's FT_Load_Glyph and
// FT_Render_Glyph (normal mode, no hinting) on the same glyphs. The goal is 2x FreeType's time.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/outline_stroker.h"
#include "uikit/render/mesh/stroke_path_collector.h"
#include "uikit/render/mesh/tessellator.h"
#include "uikit/render/image/test_memory_textures.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/packed_path_data.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace Calyxa::Render;

constexpr float kHalfWidth = 4.0f;
constexpr double kClipperScale = 100.0;

const std::vector<std::vector<std::pair<float, float>>>& Polylines() {
  static std::vector<std::vector<std::pair<float, float>>> lines;
  if (lines.empty()) {
    std::mt19937 rng(1000);
    std::uniform_real_distribution<float> coord(0.0f, 400.0f);
    for (int i = 0; i < 1000; ++i) {
      std::vector<std::pair<float, float>> line(2 + i % 8);
      for (auto& p : line) p = {coord(rng), coord(rng)};
      lines.push_back(line);
    }
  }
  return lines;
}

// Argument: 0 miter joins and butt caps, 1 round joins and caps, 2 bevel joins and square caps.
void BM_OutlineStroke(benchmark::State& state) {
  Calyxa::System kit;
  const int style = int(state.range(0));
  const int32_t joins[3] = {OutlineStroker::Join_Miter, OutlineStroker::Join_Round, OutlineStroker::Join_Bevel};
  const int32_t caps[3] = {OutlineStroker::Cap_Butt, OutlineStroker::Cap_Round, OutlineStroker::Cap_Square};
  LinearArena paths(Calyxa::GlobalHeap, 65536), strokes(Calyxa::GlobalHeap, 65536);
  LinearArena work(Calyxa::GlobalHeap, 65536), result(Calyxa::GlobalHeap, 65536);
  StrokePathCollector collector(&paths);
  OutlineStroker stroker(&strokes);
  Tessellator tess(&work, &result);
  stroker.SetHalfWidth(kHalfWidth);
  stroker.SetLineJoin(joins[style]);
  stroker.SetCaps(caps[style], caps[style]);
  size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const auto& line : Polylines()) {
      collector.Clear();
      for (const auto& [x, y] : line) collector.AddVertex(x, y);
      collector.FinalizePath(0, 0, false, false);
      collector.ConnectPaths();
      tess.Clear();
      tess.SetFillRule(Tessellator::FillRule_Strokes);
      tess.SetEdgeAAWidth(0.0f);
      for (uint32_t k = 0; k < collector.GetOutputPathCount(); ++k) {
        const StrokePathRecord& rec = collector.GetOutputPath(k);
        for (uint32_t i = 0; i < rec.Count(); ++i) {
          stroker.AddVertex(collector.GetOutputPoint(rec.first + i).x, collector.GetOutputPoint(rec.first + i).y);
        }
        stroker.GenerateStroke(&tess);
      }
      tess.Tessellate();
      for (unsigned m = 0; m < tess.GetMeshCount(); ++m) triangles += tess.GetMeshTriCount(m);
    }
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = double(triangles);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Polylines().size()));
}
BENCHMARK(BM_OutlineStroke)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ClipperOffset(benchmark::State& state) {
  const int style = int(state.range(0));
  const ClipperLib::JoinType joins[3] = {ClipperLib::jtMiter, ClipperLib::jtRound, ClipperLib::jtSquare};
  const ClipperLib::EndType ends[3] = {ClipperLib::etOpenButt, ClipperLib::etOpenRound, ClipperLib::etOpenSquare};
  std::vector<ClipperLib::Path> input;
  for (const auto& line : Polylines()) {
    ClipperLib::Path path;
    for (const auto& [x, y] : line) path.push_back({ClipperLib::cInt(x * kClipperScale), ClipperLib::cInt(y * kClipperScale)});
    input.push_back(path);
  }
  size_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (const ClipperLib::Path& path : input) {
      // Miter limit 3 half widths; round joins within a quarter pixel, like the stroker's.
      ClipperLib::ClipperOffset offset(3.0, 0.25 * kClipperScale);
      offset.AddPath(path, joins[style], ends[style]);
      ClipperLib::Paths solution;
      offset.Execute(solution, kHalfWidth * kClipperScale);
      for (const auto& p : solution) points += p.size();
    }
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = double(points);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Polylines().size()));
}
BENCHMARK(BM_ClipperOffset)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct OutlineWriter {
  ShapeData* shape;
  PathWriteState state;
  bool open = false, first = true;
  void Close() {
    if (!open) return;
    shape->WriteClosingLine(&state);
    shape->EndPath();
    open = false;
  }
};

int WriteMove(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  w->Close();
  w->shape->StartPath(&w->state, w->first ? 2 : 1, 1, 0, 0, float(to->x), float(-to->y));
  w->first = false;
  w->open = true;
  return 0;
}
int WriteLineTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  w->shape->WriteLine(&w->state, int32_t(to->x) - w->state.X, int32_t(-to->y) - w->state.Y);
  return 0;
}
int WriteConic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWriter*>(user);
  w->shape->WriteCurve(&w->state, int32_t(c->x) - w->state.X, int32_t(-c->y) - w->state.Y, int32_t(to->x) - w->state.X,
                       int32_t(-to->y) - w->state.Y);
  return 0;
}
int WriteCubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; }

void BM_GlyphCacheRaster(benchmark::State& state) {
  Calyxa::System kit;
  const float size = float(state.range(0));
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kDejaVu, 0, &face)) {
    state.SkipWithError("DejaVu Sans (fonts-dejavu-core) is needed");
    return;
  }
  std::vector<ShapeData*> shapes;
  std::vector<GlyphRequest> requests;
  for (FT_ULong code = 0x20; code < 0x7F; ++code) {
    FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    auto* shape = new ShapeData;
    OutlineWriter w{shape, {}};
    FT_Outline_Funcs funcs = {WriteMove, WriteLineTo, WriteConic, WriteCubic, 0, 0};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &w);
    w.Close();
    shape->EndShape();
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    GlyphRequest r;
    r.NominalSize = float(face->units_per_EM);
    r.Shape = shape;
    r.Bounds[1] = float(-box.yMax);
    r.Bounds[3] = float(-box.yMin);
    shapes.push_back(shape);
    requests.push_back(r);
  }
  auto* manager = new Testing::MemoryTextureManager;
  auto* cache = new GlyphCache(Calyxa::GlobalHeap);
  GlyphCacheParams params;
  params.MaxSlotHeight = 96;  // 64-pixel glyphs fit a slot
  cache->SetParams(params);
  QueueLockHolders holders;
  cache->InitializeWith(manager, &holders, MeshTolerances());
  size_t made = 0;
  for (auto _ : state) {
    cache->ClearCache();
    made = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
      GlyphKey key;
      key.FontHandle = face;
      key.GlyphIndex = uint16_t(i);
      key.RasterHeight = uint16_t(size * 16);
      made += cache->CreateRasterGlyph(requests[i], key) != nullptr;
    }
    cache->CommitTextures();
    benchmark::DoNotOptimize(made);
  }
  state.counters["glyphs"] = double(made);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(requests.size()));
  cache->Release();
  manager->Release();
  for (ShapeData* s : shapes) s->Release();
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_GlyphCacheRaster)->Arg(12)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeRender(benchmark::State& state) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kDejaVu, 0, &face)) {
    state.SkipWithError("DejaVu Sans (fonts-dejavu-core) is needed");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(state.range(0)));
  std::vector<FT_UInt> indices;
  for (FT_ULong code = 0x20; code < 0x7F; ++code) indices.push_back(FT_Get_Char_Index(face, code));
  size_t pixels = 0;
  for (auto _ : state) {
    pixels = 0;
    for (FT_UInt index : indices) {
      FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      pixels += face->glyph->bitmap.rows * face->glyph->bitmap.width;
    }
    benchmark::DoNotOptimize(pixels);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(indices.size()));
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeRender)->Arg(12)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
