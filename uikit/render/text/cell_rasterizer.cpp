/*
 * Scan-converts outlines into per-pixel coverage, with coordinates in fixed point at 1/256 pixel.
 * Each segment is split at pixel rows and then at columns into cells, and each cell accumulates a
 * signed cover (the height crossed) and an area term. Paths are built with MoveTo, LineTo and
 * ClosePath. SortCells must run before any row is rendered: it buckets cells by row and orders
 * each row by column. RenderRow then sweeps a running cover total left to right, maps each alpha
 * through one of two gamma tables and writes it into every byte of a pixel. Clear resets
 * everything.
 */
#include "uikit/render/text/cell_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Calyxa::Render {

namespace {

// Marks "no current cell", and an empty bounding box with min at kNone and max at -kNone.
constexpr int32_t kNone = 2147483647;

// Floor division with a non-negative remainder.
void FloorDiv(int64_t p, int64_t d, int64_t* q, int64_t* r) {
  // C++ division truncates toward zero: -5 / 4 gives -1 with remainder -1, which is adjusted below
  // to -2 with remainder 3.
  int64_t a = p / d, b = p % d;
  if (b < 0) {
    --a;
    b += d;
  }
  *q = a;
  *r = b;
}

}  // namespace

CellRasterizer::CellRasterizer() {
  // Exponent 1 makes both tables the identity, so alpha passes through unchanged until SetGamma is
  // called.
  SetGamma(0, 1.0f);
  SetGamma(1, 1.0f);
  Clear();
}

void CellRasterizer::SetGamma(unsigned table, float exponent) {
  // Only tables 0 and 1 exist; any other number is mapped onto them by its low bit.
  table &= 1;
  gammaExponent_[table] = exponent;
  for (int i = 0; i < 256; ++i) {
    // Rounds to nearest. With exponent 2, entry 128 is trunc((128/255)^2 * 255 + 0.5) = 64.
    gamma_[table][i] = uint8_t(std::trunc(std::pow(double(i) / 255.0, double(exponent)) * 255.0 + 0.5));
  }
}

void CellRasterizer::Clear() {
  cells_.clear();
  sorted_.clear();
  rows_.clear();
  sortedValid_ = false;
  current_ = Cell{kNone, kNone, 0, 0};
  minX_ = minY_ = kNone;
  maxX_ = maxY_ = -kNone;
  startX_ = startY_ = curX_ = curY_ = 0;
  lastX_ = lastY_ = 0;
}

int32_t CellRasterizer::ToSubpixel(float v) {
  // The negated comparison also catches NaN, which becomes 0. Values are clamped before being
  // scaled by 256; for example, 1.5 becomes 384.
  if (!(v >= -kMaxCoordinate)) v = std::isnan(v) ? 0.0f : -kMaxCoordinate;
  if (v > kMaxCoordinate) v = kMaxCoordinate;
  return int32_t(std::trunc(v * 256.0f));
}

void CellRasterizer::MoveTo(float x, float y) {
  lastX_ = x;
  lastY_ = y;
  startX_ = curX_ = ToSubpixel(x);
  startY_ = curY_ = ToSubpixel(y);
}

void CellRasterizer::LineTo(float x, float y) {
  const int32_t sx = ToSubpixel(x), sy = ToSubpixel(y);
  Segment(curX_, curY_, sx, sy);
  curX_ = sx;
  curY_ = sy;
  lastX_ = x;
  lastY_ = y;
}

void CellRasterizer::ClosePath() {
  // A path already back at its start adds no closing segment.
  if (curX_ == startX_ && curY_ == startY_) return;
  Segment(curX_, curY_, startX_, startY_);
  curX_ = startX_;
  curY_ = startY_;
}

void CellRasterizer::Widen(int32_t x, int32_t y) {
  minX_ = std::min(minX_, x);
  minY_ = std::min(minY_, y);
  maxX_ = std::max(maxX_, x);
  maxY_ = std::max(maxY_, y);
}

void CellRasterizer::SetCurrentCell(int32_t x, int32_t y) {
  // Cells are stored only when the current one moves, and only if it holds nonzero cover or area,
  // so empty cells never reach the list.
  if (x == current_.X && y == current_.Y) return;
  if (current_.Cover | current_.Area) cells_.push_back(current_);
  current_ = Cell{x, y, 0, 0};
}

// Adds the part of a segment lying in pixel row ey, with y1 and y2 as heights within that row (0
// to 256), splitting it at column boundaries.
void CellRasterizer::HLine(int32_t ey, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t ex1 = x1 >> 8;
  const int32_t ex2 = x2 >> 8;
  const int32_t fx1 = x1 & 255, fx2 = x2 & 255;
  // A horizontal piece crosses no height, so it only moves the current cell to the end column.
  if (y1 == y2) {
    SetCurrentCell(ex2, ey);
    return;
  }
  if (ex1 == ex2) {
    const int32_t delta = y2 - y1;
    current_.Cover += delta;
    // Area gets twice the mean x fraction times the height; RenderRow's cover * 512 matches that
    // doubling.
    current_.Area += (fx1 + fx2) * delta;
    return;
  }
  // Height gained up to the first column boundary, in proportion to the x distance to that
  // boundary: 256 - fx1 going right, fx1 going left.
  int64_t p = int64_t(256 - fx1) * (y2 - y1);
  int32_t first = 256, incr = 1;
  int64_t dx = int64_t(x2) - x1;
  if (dx < 0) {
    p = int64_t(fx1) * (y2 - y1);
    first = 0;
    incr = -1;
    dx = -dx;
  }
  int64_t delta, mod;
  FloorDiv(p, dx, &delta, &mod);
  current_.Cover += int32_t(delta);
  current_.Area += int32_t((fx1 + first) * delta);
  ex1 += incr;
  SetCurrentCell(ex1, ey);
  y1 += int32_t(delta);
  if (ex1 != ex2) {
    int64_t lift, rem;
    // y1 has already moved by delta, so this is the whole height of the piece. The remainder kept
    // in mod makes the per-column steps sum exactly to it.
    FloorDiv(int64_t(256) * (y2 - y1 + delta), dx, &lift, &rem);
    mod -= dx;
    while (ex1 != ex2) {
      delta = lift;
      mod += rem;
      if (mod >= 0) {
        mod -= dx;
        ++delta;
      }
      current_.Cover += int32_t(delta);
      current_.Area += int32_t(256 * delta);
      y1 += int32_t(delta);
      ex1 += incr;
      SetCurrentCell(ex1, ey);
    }
  }
  // What is left of the height lands in the end column, whose x runs from the entered edge to fx2.
  const int32_t rest = y2 - y1;
  current_.Cover += rest;
  current_.Area += (fx2 + 256 - first) * rest;
}

void CellRasterizer::Segment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t ex1 = x1 >> 8, ex2 = x2 >> 8;
  int32_t ey1 = y1 >> 8;
  const int32_t ey2 = y2 >> 8;
  const int32_t fy1 = y1 & 255, fy2 = y2 & 255;
  Widen(ex1, ey1);
  Widen(ex2, ey2);
  // sorted_ points into cells_, which this segment may grow, so the order must be rebuilt.
  sortedValid_ = false;
  SetCurrentCell(ex1, ey1);
  if (ey1 == ey2) {
    HLine(ey1, x1, fy1, x2, fy2);
    return;
  }
  int32_t first = 256, incr = 1;
  if (y2 < y1) {
    first = 0;
    incr = -1;
  }
  // A vertical segment stays in one column. Each whole row it crosses adds a cover of plus or
  // minus 256 and an area of twice the x fraction times that.
  if (x1 == x2) {
    const int32_t twoFx = 2 * (x1 & 255);
    int32_t delta = first - fy1;
    current_.Cover += delta;
    current_.Area += twoFx * delta;
    ey1 += incr;
    SetCurrentCell(ex1, ey1);
    // +256 going down, -256 going up.
    delta = 2 * first - 256;
    while (ey1 != ey2) {
      current_.Cover = delta;
      current_.Area = twoFx * delta;
      ey1 += incr;
      SetCurrentCell(ex1, ey1);
    }
    delta = fy2 - 256 + first;
    current_.Cover += delta;
    current_.Area += twoFx * delta;
    return;
  }
  const int64_t dx = int64_t(x2) - x1;
  const int64_t dy = std::llabs(int64_t(y2) - y1);
  // Distance to the row boundary times dx; divided by dy, this gives the x travelled within the
  // first row.
  const int64_t p = incr > 0 ? int64_t(256 - fy1) * dx : int64_t(fy1) * dx;
  int64_t delta, mod;
  FloorDiv(p, dy, &delta, &mod);
  int32_t xFrom = x1 + int32_t(delta);
  HLine(ey1, x1, fy1, xFrom, first);
  ey1 += incr;
  SetCurrentCell(xFrom >> 8, ey1);
  if (ey1 != ey2) {
    int64_t lift, rem;
    // x step per whole row, with the remainder carried in mod the same way as in HLine.
    FloorDiv(256 * dx, dy, &lift, &rem);
    mod -= dy;
    while (ey1 != ey2) {
      delta = lift;
      mod += rem;
      if (mod >= 0) {
        mod -= dy;
        ++delta;
      }
      const int32_t xTo = xFrom + int32_t(delta);
      HLine(ey1, xFrom, 256 - first, xTo, first);
      xFrom = xTo;
      ey1 += incr;
      SetCurrentCell(xFrom >> 8, ey1);
    }
  }
  HLine(ey1, xFrom, 256 - first, x2, fy2);
}

bool CellRasterizer::SortCells() {
  // Flushes the pending cell, which no later move would otherwise store.
  if (current_.Cover | current_.Area) cells_.push_back(current_);
  current_ = Cell{kNone, kNone, 0, 0};
  if (cells_.empty()) return false;
  if (sortedValid_) return true;
  sorted_.assign(cells_.size(), nullptr);
  // Counting sort by row: count the cells of each row, turn the counts into start offsets, then
  // place pointers. Each row is then sorted by x.
  rows_.assign(size_t(maxY_ - minY_ + 1), Row{0, 0});
  for (const Cell& c : cells_) ++rows_[size_t(c.Y - minY_)].Count;
  uint32_t start = 0;
  for (Row& r : rows_) {
    r.Start = start;
    start += r.Count;
    r.Count = 0;
  }
  for (const Cell& c : cells_) {
    Row& r = rows_[size_t(c.Y - minY_)];
    sorted_[r.Start + r.Count++] = &c;
  }
  for (const Row& r : rows_) {
    const Cell** begin = sorted_.data() + r.Start;
    std::sort(begin, begin + r.Count, [](const Cell* a, const Cell* b) { return a->X < b->X; });
  }
  sortedValid_ = true;
  return true;
}

int32_t CellRasterizer::Alpha(int64_t value) const {
  // The value is in doubled-area units, so a fully covered pixel gives 256 * 512 and shifting by 9
  // gives 0 to 256. The sign only gives the winding direction.
  int64_t alpha = value >> 9;
  if (alpha < 0) alpha = -alpha;
  if (fillRule_ == Fill_EvenOdd) {
    // Even-odd folds the winding: 300 becomes 212, and 600 becomes 88 because 600 & 511 is 88.
    alpha &= 511;
    if (alpha > 256) alpha = 512 - alpha;
  }
  return alpha > 255 ? 255 : int32_t(alpha);
}

void CellRasterizer::RenderRow(int32_t row, uint8_t* dst, unsigned bytesPerPixel, unsigned gammaTable) const {
  // row counts from minY_, and dst starts at column minX_. Nothing is drawn before SortCells or
  // outside the box.
  if (!sortedValid_ || row < 0 || row > maxY_ - minY_) return;
  const uint8_t* table = gamma_[gammaTable & 1];
  const Row& r = rows_[size_t(row)];
  const Cell* const* cells = sorted_.data() + r.Start;
  int64_t cover = 0;
  for (uint32_t i = 0; i < r.Count;) {
    int32_t x = cells[i]->X;
    int64_t area = cells[i]->Area;
    cover += cells[i]->Cover;
    // Cells at the same column, coming from different segments, are merged.
    for (++i; i < r.Count && cells[i]->X == x; ++i) {
      area += cells[i]->Area;
      cover += cells[i]->Cover;
    }
    // A cell with area is only partly covered; its pixel takes the running cover minus its own
    // area.
    if (area != 0) {
      const uint8_t v = table[Alpha(cover * 512 - area)];
      uint8_t* p = dst + size_t(x - minX_) * bytesPerPixel;
      for (unsigned b = 0; b < bytesPerPixel; ++b) p[b] = v;
      ++x;
    }
    // Pixels before the next cell all share the running cover and are filled as one span. A zero
    // alpha leaves them as they were.
    if (i < r.Count && cells[i]->X > x) {
      const uint8_t v = table[Alpha(cover * 512)];
      if (v != 0) {
        uint8_t* p = dst + size_t(x - minX_) * bytesPerPixel;
        const size_t n = size_t(cells[i]->X - x) * bytesPerPixel;
        for (size_t b = 0; b < n; ++b) p[b] = v;
      }
    }
  }
}

}  // namespace Calyxa::Render
