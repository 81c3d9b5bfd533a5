#pragma once
// What script drawing records: paths in the kit's packed path format (integer twips, a header
// per path, edges of 2 to 16 bytes by their size; the writer is the render core's) with the
// fill and line style tables they name, read back through the ShapeData walk so that the mesh
// provider, bounds and hit tests treat a drawing like any shape.
//
// Reading checks every byte against the buffer: a damaged or truncated stream ends the walk,
// and style indices outside the tables read as no style.

#include "uikit/orl/shape/shape_data.h"
#include "uikit/render/text/packed_path_data.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Orl {

// The walk's reader over a packed stream: header type (0 at the end), styles and start point;
// then edges (0 at the path end, 1 a line, 2 a quadratic curve), absolute and times `scale`.
// The position and the current point live in `state` (Packed, X, Y).
int ReadPackedPathHeader(const uint8_t* data, uint32_t size, ShapePathState* state, float scale, float start[2],
                         uint32_t styles[3]);
int ReadPackedEdge(const uint8_t* data, uint32_t size, ShapePathState* state, float scale, float* coords);

class DrawingShape : public ShapeData {
 public:
  // A drawing never grows past this many bytes of paths.
  static constexpr uint32_t kMaxBytes = 16u << 20;

  DrawingShape();

  // No path written yet.
  bool IsEmpty() const;
  // Set once a write was refused (the size cap, or memory): later writes are dropped.
  bool Overflowed() const { return overflow_; }

  // Styles, 1-based; each answers the new style's index.
  uint32_t AddFillStyle(const FillStyle& style);
  uint32_t AddLineStyle(const StrokeStyle& style);
  FillStyle* FillStyleAt(uint32_t index) { return index >= 1 && index <= fills_.size() ? &fills_[index - 1] : nullptr; }
  StrokeStyle* LineStyleAt(uint32_t index) { return index >= 1 && index <= lines_.size() ? &lines_[index - 1] : nullptr; }

  // Writer: type 1 a path, 2 a path starting a new drawing layer. Coordinates in twips.
  void WritePathHeader(Render::PathWriteState* position, uint32_t type, uint32_t fill0, uint32_t fill1, uint32_t line,
                       float x, float y);
  void WriteLine(Render::PathWriteState* position, float x, float y);
  void WriteCurve(Render::PathWriteState* position, float cx, float cy, float ax, float ay);
  void WriteEndOfPath();
  void WriteEndOfShape();
  // Replaces the stream with bytes as they are (stored drawings, fuzzing); false when memory or
  // the size cap refuses them.
  bool SetBytes(const uint8_t* data, uint32_t size);
  const uint8_t* GetBytes() const { return writer_ ? writer_->GetBytes() : nullptr; }
  uint32_t GetSize() const { return writer_ ? uint32_t(writer_->GetSize()) : 0; }

  // ShapeData.
  uint32_t GetFillStyleCount() const override { return uint32_t(fills_.size()); }
  uint32_t GetStrokeStyleCount() const override { return uint32_t(lines_.size()); }
  bool GetFillStyle(uint32_t index, FillStyle* out) const override;
  bool GetStrokeStyle(uint32_t index, StrokeStyle* out) const override;
  int ReadPathInfo(ShapePathState* state, float start[2], uint32_t styles[3]) const override;
  int ReadEdge(ShapePathState* state, float* coords) const override;
  void SkipPathData(ShapePathState* state) const override;
  bool Read(MovieLoadTask*, uint32_t, uint32_t, bool) override { return false; }
  // A snapshot: the bytes so far and the style tables.
  ShapeData* Clone() const override;

 protected:
  ~DrawingShape() override;

 private:
  // Whether `bytes` more may be written.
  bool Room(uint32_t bytes);

  Render::ShapeData* writer_;
  std::vector<FillStyle> fills_;
  std::vector<StrokeStyle> lines_;
  bool overflow_ = false;
};

}  // namespace Calyxa::Orl
