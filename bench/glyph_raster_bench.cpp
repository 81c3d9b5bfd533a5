// Fitting and rasterizing glyphs: every DejaVu Sans glyph (the printable ASCII range) at 12, 24,
// 48 and 96 px, unhinted, through the GlyphFitter (vertical pass at the pixel size) and the
// CellRasterizer with curve flattening, rows swept into a buffer; against FreeType's gray
// rasterizer rendering the same outlines in the same run. Outlines are taken from FreeType once,
// outside the timing. Goal: within 1.5x FreeType's time, with no heap call per glyph (the fitter
// and rasterizer keep their storage between glyphs).

#include "uikit/render/hal/hal_types.h"
#include "uikit/render/mesh/curve_flattening.h"
#include "uikit/render/text/cell_rasterizer.h"
#include "uikit/render/text/glyph_fitter.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <map>
#include <vector>

namespace {

// A fixed system path; if the font can't be opened, no size gets glyphs and both benchmarks skip
// with an error.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One glyph: FreeType's outline (copied) and the same as commands in 26.6 units.
struct BenchGlyph {
  // A view over the three vectors below, which own the copied points, tags and contour ends; ops
  // holds the decomposed outline.
  FT_Outline outline{};
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> contours;
  struct Op {
    int kind;  // 0 move, 1 line, 2 conic
    // x, y is the end point; cx, cy is the conic control point and stays 0 for moves and lines.
    float x, y, cx, cy;
  };
  std::vector<Op> ops;
};

// Decompose callbacks append one Op to the BenchGlyph given as user data and return 0 so
// decomposition goes on.
int OpMove(const FT_Vector* to, void* u) {
  static_cast<BenchGlyph*>(u)->ops.push_back({0, float(to->x), float(to->y), 0, 0});
  return 0;
}
int OpLine(const FT_Vector* to, void* u) {
  static_cast<BenchGlyph*>(u)->ops.push_back({1, float(to->x), float(to->y), 0, 0});
  return 0;
}
int OpConic(const FT_Vector* c, const FT_Vector* to, void* u) {
  static_cast<BenchGlyph*>(u)->ops.push_back({2, float(to->x), float(to->y), float(c->x), float(c->y)});
  return 0;
}
// A cubic is recorded as a line to its end point, keeping neither control point.
int OpCubic(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* u) { return OpLine(to, u); }

struct BenchFont {
  FT_Library lib = nullptr;
  std::map<int, std::vector<BenchGlyph>> bySize;
};

BenchFont& Font() {
  static BenchFont font;
  // lib is set before the face is opened, so later calls return here even when the font was
  // missing, leaving bySize empty.
  if (font.lib) return font;
  FT_Init_FreeType(&font.lib);
  FT_Face face;
  if (FT_New_Face(font.lib, kFont, 0, &face) != 0) return font;
  for (int size : {12, 24, 48, 96}) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    std::vector<BenchGlyph>& glyphs = font.bySize[size];
    glyphs.reserve(95);
    for (FT_ULong code = 0x21; code < 0x7F; ++code) {
      // A character that fails to load is skipped, so a size may hold fewer glyphs than codes.
      if (FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
      const FT_Outline& o = face->glyph->outline;
      glyphs.emplace_back();
      BenchGlyph& g = glyphs.back();
      g.points.assign(o.points, o.points + o.n_points);
      g.tags.assign(o.tags, o.tags + o.n_points);
      g.contours.assign(o.contours, o.contours + o.n_contours);
      FT_Outline_Funcs funcs = {OpMove, OpLine, OpConic, OpCubic, 0, 0};
      FT_Outline_Decompose(const_cast<FT_Outline*>(&o), &funcs, &g);
    }
    // The pointers are set after every glyph of this size is in the vector, aiming FreeType at
    // each glyph's own copy rather than the face's slot, which the next load overwrites.
    for (BenchGlyph& g : glyphs) {
      g.outline.n_points = short(g.points.size());
      g.outline.n_contours = short(g.contours.size());
      g.outline.points = g.points.data();
      g.outline.tags = g.tags.data();
      g.outline.contours = g.contours.data();
    }
  }
  FT_Done_Face(face);
  return font;
}

// The FreeType baseline: each outline rendered to an 8-bit bitmap of its bounds.
void BM_FreeTypeGray(benchmark::State& state) {
  BenchFont& font = Font();
  const int size = int(state.range(0));
  std::vector<BenchGlyph>& glyphs = font.bySize[size];
  if (glyphs.empty()) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  // One square buffer of 4 × size pixels on a side is reused; each glyph clears only width × rows
  // of it.
  std::vector<unsigned char> buffer(size_t(4 * size) * size_t(4 * size));
  for (auto _ : state) {
    for (BenchGlyph& g : glyphs) {
      FT_BBox box;
      FT_Outline_Get_CBox(&g.outline, &box);
      FT_Bitmap bitmap{};
      // The box is in 26.6, so dividing by 64 gives pixels, and 2 more cover partial pixels at
      // both ends: xMin 70 and xMax 600 give a width of 530 / 64 + 2 = 10.
      bitmap.width = unsigned((box.xMax - box.xMin) / 64 + 2);
      bitmap.rows = unsigned((box.yMax - box.yMin) / 64 + 2);
      bitmap.pitch = int(bitmap.width);
      bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
      bitmap.num_grays = 256;
      bitmap.buffer = buffer.data();
      std::fill(buffer.begin(), buffer.begin() + long(bitmap.width * bitmap.rows), 0);
      // & ~63 floors to a whole pixel, so xMin 70 shifts by −64; translating back afterwards
      // leaves the shared outline unchanged for the next pass.
      FT_Outline_Translate(&g.outline, -(box.xMin & ~63), -(box.yMin & ~63));
      FT_Outline_Get_Bitmap(font.lib, &g.outline, &bitmap);
      FT_Outline_Translate(&g.outline, box.xMin & ~63, box.yMin & ~63);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  // kIsRate divides by the run time and kInvert flips the result, so the counter shows seconds per
  // glyph.
  state.counters["per_glyph"] = benchmark::Counter(double(state.iterations()) * double(glyphs.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The kit: fit in 26.6 units (nominal size = pixel size x 64), then rasterize the fitted outline.
void BM_FitAndRasterize(benchmark::State& state) {
  BenchFont& font = Font();
  const int size = int(state.range(0));
  std::vector<BenchGlyph>& glyphs = font.bySize[size];
  if (glyphs.empty()) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  Calyxa::Render::GlyphFitter fitter(size * 64);
  Calyxa::Render::CellRasterizer raster;
  Calyxa::Render::MeshTolerances tol;
  tol.CurveTolerance = 0.25f;
  tol.SecondCurveTolerance = 0.25f;
  // One row buffer, eight pixels wide per pixel of size, is reused for every row of every glyph.
  std::vector<uint8_t> row(size_t(8 * size));
  const float s = 1.0f / 64.0f;
  for (auto _ : state) {
    for (const BenchGlyph& g : glyphs) {
      fitter.Clear();
      // The fitter gets y negated; a conic's control point goes in as one more line point, so
      // every point looked up below was seen by the fitter.
      for (const BenchGlyph::Op& op : g.ops) {
        if (op.kind == 0) {
          fitter.MoveTo(op.x, -op.y);
        } else {
          if (op.kind == 2) fitter.LineTo(op.cx, -op.cy);
          fitter.LineTo(op.x, -op.y);
        }
      }
      fitter.FitGlyph(size, 0, 0, 0);
      raster.Clear();
      for (const BenchGlyph::Op& op : g.ops) {
        // FitX and FitY take the truncated 26.6 coordinate, with y negated as it was when fed in,
        // and s scales the result to pixels.
        const float x = float(fitter.FitX(int32_t(op.x))) * s, y = float(fitter.FitY(int32_t(-op.y))) * s;
        if (op.kind == 0) {
          // ClosePath ends the previous contour before each new one; the call after the loop ends
          // the last contour.
          raster.ClosePath();
          raster.MoveTo(x, y);
        } else if (op.kind == 1) {
          raster.LineTo(x, y);
        } else {
          Calyxa::Render::QuadTo(&raster, tol, float(fitter.FitX(int32_t(op.cx))) * s,
                                 float(fitter.FitY(int32_t(-op.cy))) * s, x, y);
        }
      }
      raster.ClosePath();
      // A glyph whose cells don't sort is skipped without rendering.
      if (!raster.SortCells()) continue;
      // Rows run from 0 over the inclusive span between GetMinY and GetMaxY, and each is cleared
      // before rendering.
      for (int32_t y = 0; y <= raster.GetMaxY() - raster.GetMinY(); ++y) {
        std::fill(row.begin(), row.end(), 0);
        raster.RenderRow(y, row.data(), 1, 0);
      }
      benchmark::DoNotOptimize(row.data());
    }
  }
  state.counters["per_glyph"] = benchmark::Counter(double(state.iterations()) * double(glyphs.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_FitAndRasterize)->Arg(12)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeGray)->Arg(12)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMicrosecond);
