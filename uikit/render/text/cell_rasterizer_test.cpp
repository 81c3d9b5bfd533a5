// The cell rasterizer against exact geometry: hand-computed squares, random polygons against
// shapely's areas, DejaVu outlines against FreeType's gray rasterizer; fill rules and gamma.

#include "uikit/render/text/cell_rasterizer.h"

#include "uikit/kernel/test_child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef VISTREL_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace Calyxa::Render {
namespace {

// The rendered coverage as a map of (x, y) -> value for every pixel above 0.
std::map<std::pair<int, int>, int> Render(CellRasterizer& r) {
  // Returns an empty map when SortCells finds no cells. Each row is zeroed before RenderRow
  // because RenderRow adds into a destination the caller cleared.
  std::map<std::pair<int, int>, int> out;
  if (!r.SortCells()) return out;
  const int width = r.GetMaxX() - r.GetMinX() + 1;
  std::vector<uint8_t> row(size_t(width) + 1);
  // Rows and columns are indexed from the minimum bounds, but the map keys are absolute, (minX +
  // x, minY + y), so results can be compared with pixel coordinates from another rasterizer.
  for (int y = 0; y <= r.GetMaxY() - r.GetMinY(); ++y) {
    std::fill(row.begin(), row.end(), 0);
    r.RenderRow(y, row.data(), 1, 0);
    for (int x = 0; x < width; ++x) {
      if (row[size_t(x)]) out[{r.GetMinX() + x, r.GetMinY() + y}] = row[size_t(x)];
    }
  }
  return out;
}

// The first point goes to MoveTo and the rest to LineTo; ClosePath joins the last point back to
// the first. pts must not be empty.
void Polygon(CellRasterizer& r, const std::vector<std::pair<float, float>>& pts) {
  r.MoveTo(pts[0].first, pts[0].second);
  for (size_t i = 1; i < pts.size(); ++i) r.LineTo(pts[i].first, pts[i].second);
  r.ClosePath();
}

TEST(CellRasterizerTest, SquareCoverageIsExact) {
  CellRasterizer r;
  // The same 3x3 result is expected for both windings, clockwise and reversed.
  for (bool reversed : {false, true}) {
    r.Clear();
    // The square spans 0.5 to 2.5, so a corner pixel holds 0.5 x 0.5 = 0.25 of its area, which
    // gives 64; an edge pixel holds 0.5, which gives 128; the middle pixel is full at 255.
    std::vector<std::pair<float, float>> square = {{0.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 2.5f}, {0.5f, 2.5f}};
    if (reversed) std::reverse(square.begin(), square.end());
    Polygon(r, square);
    const auto px = Render(r);
    // Corners a quarter, edges a half, the middle whole.
    const int expected[3][3] = {{64, 128, 64}, {128, 255, 128}, {64, 128, 64}};
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(px.at({x, y}), expected[y][x]) << x << "," << y << " reversed " << reversed;
    }
    // Exactly nine pixels: nothing bleeds outside the square's 3x3 block.
    EXPECT_EQ(px.size(), 9u);
  }
}

// The two 4x4 squares overlap on [2,4]x[2,4] with the same winding. Pixel (3,3) has winding 2,
// which is full under nonzero and cancels to 0 under even-odd. A 0 pixel is absent from the map,
// hence the count check.
TEST(CellRasterizerTest, FillRulesOnOverlap) {
  CellRasterizer r;
  for (auto rule : {CellRasterizer::Fill_NonZero, CellRasterizer::Fill_EvenOdd}) {
    r.SetFillRule(rule);
    r.Clear();
    Polygon(r, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    Polygon(r, {{2, 2}, {6, 2}, {6, 6}, {2, 6}});
    const auto px = Render(r);
    EXPECT_EQ(px.count({3, 3}) ? px.at({3, 3}) : 0, rule == CellRasterizer::Fill_NonZero ? 255 : 0);
    EXPECT_EQ(px.at({1, 1}), 255);
    EXPECT_EQ(px.at({5, 5}), 255);
  }
}

TEST(CellRasterizerTest, EmptyInputAndSmallSegments) {
  CellRasterizer r;
  // A MoveTo followed at once by ClosePath adds no segment, so no cell exists and SortCells
  // reports false.
  r.MoveTo(1, 1);
  r.ClosePath();
  EXPECT_FALSE(r.SortCells());
  // A segment inside one pixel leaves its cover in that one cell.
  r.Clear();
  // A right triangle with legs of 0.5 px lies wholly inside pixel (0,0): its area is 0.125, and
  // 0.125 x 256 = 32.
  Polygon(r, {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}});
  const auto px = Render(r);
  ASSERT_EQ(px.size(), 1u);
  EXPECT_EQ(px.at({0, 0}), 32);
  // Fractions below 1/256 pixel vanish.
  r.Clear();
  Polygon(r, {{0.003f, 0}, {1.003f, 0}, {1.003f, 1}, {0.003f, 1}});
  EXPECT_EQ(Render(r).at({0, 0}), 255);
  // Far-away coordinates are clipped, not wrapped.
  r.Clear();
  // At 1e9 px a 1/256 subpixel value would far exceed 32 bits, so the bounds must end up clipped
  // to within kMaxCoordinate.
  Polygon(r, {{-1e9f, 0}, {1e9f, 0}, {1e9f, 1}, {-1e9f, 1}});
  ASSERT_TRUE(r.SortCells());
  EXPECT_GE(r.GetMinX(), -int32_t(CellRasterizer::kMaxCoordinate));
  EXPECT_LE(r.GetMaxX(), int32_t(CellRasterizer::kMaxCoordinate));
}

TEST(CellRasterizerTest, GammaTables) {
  CellRasterizer r;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(r.GetGammaTable(0)[i], i);
  r.SetGamma(1, 2.0f);
  EXPECT_EQ(r.GetGammaTable(1)[128], 64);
  EXPECT_EQ(r.GetGammaTable(1)[255], 255);
  EXPECT_EQ(r.GetGammaTable(0)[128], 128);
  // The tables survive Clear.
  r.Clear();
  EXPECT_EQ(r.GetGammaTable(1)[128], 64);
}

// The script's output is read as a stream of words. "poly" is followed by a point count and the
// coordinates, "pix x y v" gives one reference pixel, and "end" closes the record. The test is
// skipped when the script cannot run.
TEST(CellRasterizerTest, RandomPolygonsAgainstShapely) {
  const Calyxa::Testing::ChildResult made = Calyxa::Testing::RunChildProcess(
      {Calyxa::Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/polygon_coverage.py", "200", "20261214"});
  if (made.ExitCode != 0) GTEST_SKIP() << "python3 with shapely is needed";
  std::istringstream in(made.Output);
  std::string word;
  CellRasterizer r;
  int polygons = 0, checked = 0, beyondTwo = 0;
  std::map<std::pair<int, int>, int> ours;
  std::map<std::pair<int, int>, int> theirs;
  while (in >> word) {
    if (word == "poly") {
      int n;
      in >> n;
      std::vector<std::pair<float, float>> pts(static_cast<size_t>(n));
      for (auto& p : pts) in >> p.first >> p.second;
      r.Clear();
      // The polygon is rendered as soon as it is read; its result waits in `ours` until the
      // record's "end" arrives.
      Polygon(r, pts);
      ours = Render(r);
      theirs.clear();
    } else if (word == "pix") {
      int x, y, v;
      in >> x >> y >> v;
      theirs[{x, y}] = v;
    } else if (word == "end") {
      ++polygons;
      // Every reference pixel must match within 3 levels; a pixel missing from our output counts
      // as 0.
      for (const auto& [key, v] : theirs) {
        const int got = ours.count(key) ? ours.at(key) : 0;
        // Each edge's integer cover steps may be off by one level; a pixel that two edges cross
        // (a thin spike) can add both to the floor of the exact area.
        EXPECT_NEAR(got, v, 3) << "polygon " << polygons << " pixel " << key.first << "," << key.second;
        // Pixels off by exactly 3 are counted, and the final check allows at most one of them per
        // thousand pixels checked.
        if (std::abs(got - v) > 2) ++beyondTwo;
        ++checked;
      }
      // A pixel that we cover and the reference omits must be faint (at most 2), which lets
      // rounding specks at edges pass.
      for (const auto& [key, v] : ours) {
        if (!theirs.count(key)) {
          EXPECT_LE(v, 2) << "polygon " << polygons << " pixel " << key.first << "," << key.second;
        }
      }
    }
  }
  // The minimum counts make sure the script really produced data, so an empty stream cannot pass.
  EXPECT_GT(polygons, 150);
  EXPECT_GT(checked, 5000);
  EXPECT_LE(beyondTwo * 1000, checked) << "at most one pixel in a thousand beyond 2";
}

#ifdef VISTREL_HAVE_FREETYPE
// A glyph outline flattened to 26.6 points, shared by both rasterizers.
struct Flattened {
  std::vector<FT_Vector> points;
  std::vector<short> ends;
};

// A move starts a new contour, so the index of the previous contour's last point is recorded as
// its end. The last contour's end is pushed after decomposition. Points stay in 26.6 units because
// the shift and delta in the funcs are 0.
int FtMove(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattened*>(user);
  if (!f->points.empty()) f->ends.push_back(short(f->points.size() - 1));
  f->points.push_back(*to);
  return 0;
}
int FtLine(const FT_Vector* to, void* user) {
  static_cast<Flattened*>(user)->points.push_back(*to);
  return 0;
}
// The quadratic Bezier from the last stored point through c to `to` is sampled at 16 even steps of
// t. t = 0 is skipped because that point is already stored, and each sample is rounded to whole
// 26.6 units. Both rasterizers get this same polyline, so any difference between them comes from
// rasterizing, not from flattening.
int FtConic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattened*>(user);
  const FT_Vector p0 = f->points.back();
  for (int i = 1; i <= 16; ++i) {
    const double t = i / 16.0, u = 1 - t;
    f->points.push_back({FT_Pos(std::lround(u * u * p0.x + 2 * u * t * c->x + t * t * to->x)),
                         FT_Pos(std::lround(u * u * p0.y + 2 * u * t * c->y + t * t * to->y))});
  }
  return 0;
}
// The cubic uses the same 16 steps with the weights u^3, 3u^2t, 3ut^2 and t^3.
int FtCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattened*>(user);
  const FT_Vector p0 = f->points.back();
  for (int i = 1; i <= 16; ++i) {
    const double t = i / 16.0, u = 1 - t;
    f->points.push_back({FT_Pos(std::lround(u * u * u * p0.x + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x)),
                         FT_Pos(std::lround(u * u * u * p0.y + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y))});
  }
  return 0;
}

struct SpanTarget {
  std::map<std::pair<int, int>, int>* out;
};
// FreeType hands over the spans of scanline y. Each pixel in a span gets the span's coverage, and
// zero-coverage spans are skipped, just as Render leaves out zero pixels.
void FtSpans(int y, int count, const FT_Span* spans, void* user) {
  auto* target = static_cast<SpanTarget*>(user);
  for (int i = 0; i < count; ++i) {
    for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x) {
      if (spans[i].coverage) (*target->out)[{x, y}] = spans[i].coverage;
    }
  }
}

// Each printable ASCII glyph from 0x21 to 0x7E is rendered at 12, 24 and 48 px from one flattened
// outline, once by FreeType's anti-aliased direct rasterizer and once by CellRasterizer. Pixels
// must agree within 2.
TEST(CellRasterizerTest, DejaVuGlyphsAgainstFreeType) {
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  if (FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
    FT_Done_FreeType(lib);
    GTEST_SKIP() << "fonts-dejavu-core is needed";
  }
  CellRasterizer r;
  int compared = 0;
  for (int size : {12, 24, 48}) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    for (FT_ULong code = 0x21; code < 0x7F; ++code) {
      // NO_HINTING keeps the plain scaled outline, and NO_BITMAP forces an outline even where an
      // embedded bitmap exists.
      ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
      Flattened f;
      FT_Outline_Funcs funcs = {FtMove, FtLine, FtConic, FtCubic, 0, 0};
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &f);
      if (f.points.empty()) continue;
      f.ends.push_back(short(f.points.size() - 1));
      // Every point is tagged on-curve, so FreeType draws exactly the flattened polyline and not a
      // curve through the samples.
      std::vector<char> tags(f.points.size(), FT_CURVE_TAG_ON);
      FT_Outline outline{};
      outline.n_points = short(f.points.size());
      outline.n_contours = short(f.ends.size());
      outline.points = f.points.data();
      outline.tags = tags.data();
      outline.contours = f.ends.data();
      std::map<std::pair<int, int>, int> theirs;
      SpanTarget target{&theirs};
      FT_Raster_Params params{};
      params.source = &outline;
      params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
      params.gray_spans = FtSpans;
      params.user = &target;
      ASSERT_EQ(FT_Outline_Render(lib, &outline, &params), 0);
      r.Clear();
      size_t first = 0;
      for (short end : f.ends) {
        // Dividing by 64 turns 26.6 fixed-point units into pixels.
        r.MoveTo(float(f.points[first].x) / 64.0f, float(f.points[first].y) / 64.0f);
        for (size_t i = first + 1; i <= size_t(end); ++i) r.LineTo(float(f.points[i].x) / 64.0f, float(f.points[i].y) / 64.0f);
        r.ClosePath();
        first = size_t(end) + 1;
      }
      const auto ours = Render(r);
      for (const auto& [key, v] : theirs) {
        const int got = ours.count(key) ? ours.at(key) : 0;
        EXPECT_NEAR(got, v, 2) << "U+" << code << " at " << size << " px, pixel " << key.first << "," << key.second;
        ++compared;
      }
      for (const auto& [key, v] : ours) {
        if (!theirs.count(key)) {
          EXPECT_LE(v, 2) << "U+" << code << " at " << size << " px";
        }
      }
    }
  }
  // Confirms that a real comparison took place, not a run where every glyph was skipped.
  EXPECT_GT(compared, 10000);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
#endif

}  // namespace
}  // namespace Calyxa::Render
