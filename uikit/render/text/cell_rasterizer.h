#pragma once
// Turns closed polygonal outlines into 8-bit coverage by exact cell area accumulation: each
// segment adds to every pixel cell it crosses a signed cover (its vertical extent in the cell)
// and an area term (cover weighted by horizontal position); a left-to-right sweep of a row
// accumulates the covers and turns each cell into a coverage value. Coordinates are kept in
// 1/256 pixel. Nonzero or even-odd fill; two gamma tables for the copy out.
//
// Calling order: Clear; per contour MoveTo, LineTo..., ClosePath; SortCells; RenderRow per row
// into a destination the caller cleared. Storage is kept between glyphs, so a warmed-up
// rasterizer makes no heap call per glyph.

#include "uikit/render/mesh/tess_outline_base.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render {

class CellRasterizer : public TessOutlineBase {
 public:
  enum FillRule : uint32_t { Fill_NonZero = 0, Fill_EvenOdd = 1 };
  // Input beyond this many pixels from the origin is clipped to it, so that subpixel arithmetic
  // stays in 32 bits and the row table stays bounded.
  static constexpr float kMaxCoordinate = 16384.0f;

  CellRasterizer();

  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void SetFillRule(FillRule rule) { fillRule_ = rule; }
  FillRule GetFillRule() const { return fillRule_; }
  void SetGamma(unsigned table, float exponent);
  const uint8_t* GetGammaTable(unsigned table) const { return gamma_[table & 1]; }
  // False when no cell exists; the first call orders the cells, later ones return at once.
  bool SortCells();
  // Coverage of row minimum y + row into dst (bytes per pixel each, from minimum x).
  void RenderRow(int32_t row, uint8_t* dst, unsigned bytesPerPixel, unsigned gammaTable) const;

  // Pixel bounds of the cells, inclusive.
  int32_t GetMinX() const { return minX_; }
  int32_t GetMinY() const { return minY_; }
  int32_t GetMaxX() const { return maxX_; }
  int32_t GetMaxY() const { return maxY_; }

  // TessBase: the outline input.
  void Clear() override;
  float GetLastX() const override { return lastX_; }
  float GetLastY() const override { return lastY_; }
  void AddVertex(float x, float y) override { LineTo(x, y); }
  void ClosePath() override;

 private:
  struct Cell {
    int32_t X, Y, Cover, Area;
  };
  struct Row {
    uint32_t Start, Count;
  };
  static int32_t ToSubpixel(float v);
  void SetCurrentCell(int32_t x, int32_t y);
  void Segment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void HLine(int32_t ey, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Widen(int32_t x, int32_t y);
  int32_t Alpha(int64_t value) const;

  FillRule fillRule_ = Fill_NonZero;
  float gammaExponent_[2] = {1.0f, 1.0f};
  uint8_t gamma_[2][256];
  std::vector<Cell> cells_;
  std::vector<const Cell*> sorted_;
  std::vector<Row> rows_;
  bool sortedValid_ = false;
  Cell current_;
  int32_t minX_, minY_, maxX_, maxY_;
  int32_t startX_ = 0, startY_ = 0, curX_ = 0, curY_ = 0;
  float lastX_ = 0, lastY_ = 0;
};

}  // namespace Calyxa::Render
