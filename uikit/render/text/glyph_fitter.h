#pragma once
// Auto-hinting of rasterized glyphs: the outline, in integer font units, is collected here; the
// fitter moves the rows where it has horizontal extremes or flat runs (baseline, stem ends,
// x-height and cap-height lines) onto whole pixels of the requested size and stretches the rows
// between linearly. The glyph cache reads every point back through FitX / FitY before it feeds
// the rasterizer. A horizontal pass works the same way on columns.

#include "uikit/render/mesh/tess_outline_base.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Calyxa::Render {

class GlyphFitter : public TessOutlineBase {
 public:
  explicit GlyphFitter(int32_t nominalSize = 1024) : nominalSize_(nominalSize) {}

  // Font units per em as the glyph cache sets them per glyph (pixel size x 64, at most 2048).
  void SetNominalSize(int32_t size) { nominalSize_ = size; }
  int32_t GetNominalSize() const { return nominalSize_; }

  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  // Builds the snap tables for the pixel sizes (0: no pass in that direction) and the font's
  // x-height and cap height in font units (0 when it has none).
  void FitGlyph(int32_t verticalSize, int32_t horizontalSize, int32_t xHeight, int32_t capHeight);
  // Coordinates outside a table read back unchanged.
  int32_t FitY(int32_t y) const { return Fit(vTable_, minY_, y); }
  int32_t FitX(int32_t x) const { return Fit(hTable_, minX_, x); }

  size_t GetContourCount() const { return contours_.size(); }
  size_t GetPointCount() const { return points_.size(); }
  int32_t GetPointX(size_t i) const { return int16_t(points_[i] & 0xFFFF); }
  int32_t GetPointY(size_t i) const { return int16_t(points_[i] >> 16); }
  uint32_t GetContourStart(size_t i) const { return contours_[i].Start; }
  uint32_t GetContourCount(size_t i) const { return contours_[i].Count; }
  int GetOrientation() const { return orientation_; }

  // TessBase: the outline input.
  void Clear() override;
  float GetLastX() const override { return lastX_; }
  float GetLastY() const override { return lastY_; }
  void AddVertex(float x, float y) override { LineTo(x, y); }
  void ClosePath() override;

 private:
  struct Contour {
    uint32_t Start, Count;
  };
  struct Pair {
    int32_t Key, Value;
  };
  static uint32_t Pack(float x, float y);
  static int32_t Fit(const std::vector<int16_t>& table, int32_t min, int32_t v) {
    const int64_t i = int64_t(v) - min;
    return i >= 0 && i < int64_t(table.size()) ? min + table[size_t(i)] : v;
  }
  // Direction 2 works on y; direction 1 on x, a point (x, y) taken as (-y, x).
  void Coords(uint32_t packed, int direction, int32_t* along, int32_t* across) const;
  void FlagExtrema(int direction);
  void BuildSnapTable(int direction, int32_t step, int32_t end, int32_t xHeight, int32_t capHeight);

  int32_t nominalSize_;
  std::vector<Contour> contours_;
  std::vector<uint32_t> points_;
  std::vector<uint8_t> flags_;
  std::vector<Pair> pairs_;
  std::vector<int16_t> hTable_, vTable_;
  int32_t minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  int orientation_ = 1;
  int32_t hStep_ = 1, vStep_ = 1, grid_ = 0;
  float startX_ = 0, startY_ = 0, lastX_ = 0, lastY_ = 0;
};

}  // namespace Calyxa::Render
