#pragma once
// Shapes built at run time (focus rectangles, script drawing, the two halves of a morph) kept as
// a compact stream of command bytes with their operands, plus the fill and line style tables
// the paths name. The same object writes the stream and reads it back through the ShapeData
// walk, so meshing, bounds and hit tests treat it like a loaded shape.
//
// Stream: 0 new layer, 1 path start (fill 0, fill 1, line as packed integers), 2 move, 3 line,
// 4 quadratic curve, 5 cubic curve (float32 operands, little-endian), 6 path end, 7 shape end.
// Packed integers take 1 to 4 bytes; the low two bits of the first byte count the bytes that
// follow. Every read is checked against the stream's length: a damaged stream ends the walk,
// and style indices outside the tables read as no style.

#include "uikit/orl/shape/shape_data.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Orl {

enum PathCommand : uint8_t {
  PathCmd_NewLayer = 0,
  PathCmd_PathStart = 1,
  PathCmd_MoveTo = 2,
  PathCmd_LineTo = 3,
  PathCmd_QuadTo = 4,
  PathCmd_CubicTo = 5,
  PathCmd_PathEnd = 6,
  PathCmd_ShapeEnd = 7,
};

// Values of 2^30 and above do not survive: they keep their low 30 bits.
uint32_t PackUInt(uint32_t value, uint8_t out[4]);
// False, with `pos` unchanged, when the value runs past `size`.
bool UnpackUInt(const uint8_t* data, uint32_t size, uint32_t* pos, uint32_t* value);

// A growable byte array: appending to a full one grows its capacity to (n + 1) + (n + 1) / 4,
// raised to a multiple of 4, from the global heap.
class PathBytes {
 public:
  // A stream never grows past this: larger drawings stop with the writer's overflow flag.
  static constexpr uint32_t kMaxSize = 64u << 20;

  PathBytes() = default;
  PathBytes(const PathBytes&) = delete;
  PathBytes& operator=(const PathBytes&) = delete;
  ~PathBytes() { Free(); }

  // False, with nothing appended, when the cap or the heap refuses.
  bool Append(const void* bytes, uint32_t count);
  bool Assign(const PathBytes& other);
  void Clear() { size_ = 0; }
  void Free();
  const uint8_t* Data() const { return data_; }
  uint32_t Size() const { return size_; }
  uint32_t Capacity() const { return capacity_; }

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

class ShapePathData : public ShapeData {
 public:
  enum WriterState : int32_t {
    Writer_Empty = 0,
    Writer_ShapeOpen = 1,
    Writer_PathStarted = 2,
    Writer_AfterMove = 3,
    Writer_AfterEdge = 4,
    Writer_PathEnded = 5,
    Writer_ShapeEnded = 6,
  };

  ShapePathData() = default;

  // Style tables; indices count from 1. Each answers the new style's index.
  uint32_t AddFillStyle(uint32_t color, Render::PaintFill* fill = nullptr);
  uint32_t AddLineStyle(const StrokeStyle& style);
  // The style itself, or null outside the table.
  const FillStyle* FillStyleAt(uint32_t index) const;
  const StrokeStyle* LineStyleAt(uint32_t index) const;
  // Gives the tables of `other` (both halves of a morph share their start shape's indices).
  void CopyStyles(const ShapeData& other);

  // Writer. StartPath answers the byte count of the last packed integer (the line style).
  void BeginLayer();
  uint32_t StartPath(uint32_t fill0, uint32_t fill1, uint32_t line);
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void CurveTo(float cx, float cy, float ax, float ay);
  void CubicTo(float c1x, float c1y, float c2x, float c2y, float ax, float ay);
  void ClosePath();
  // Closes the figure with a line back to the start point when the pen is elsewhere.
  void CloseFigure();
  void EndShape();
  // Empties the stream and the style tables; the storage stays.
  void Clear();

  int32_t GetWriterState() const { return state_; }
  float GetStartX() const { return startX_; }
  float GetStartY() const { return startY_; }
  float GetCurrentX() const { return curX_; }
  float GetCurrentY() const { return curY_; }
  // Set once an append was refused; the stream then stops growing.
  bool Overflowed() const { return overflow_; }
  const PathBytes& GetBytes() const { return bytes_; }
  // The stream as given (test input, packed paths): replaces the stream, keeps the styles.
  bool SetBytes(const uint8_t* data, uint32_t size);

  // ShapeData: the walk. ReadEdge's `coords` holds six floats (a cubic's).
  uint32_t GetFillStyleCount() const override { return uint32_t(fills_.size()); }
  uint32_t GetStrokeStyleCount() const override { return uint32_t(lines_.size()); }
  bool GetFillStyle(uint32_t index, FillStyle* out) const override;
  bool GetStrokeStyle(uint32_t index, StrokeStyle* out) const override;
  int ReadPathInfo(ShapePathState* state, float start[2], uint32_t styles[3]) const override;
  int ReadEdge(ShapePathState* state, float* coords) const override;
  void SkipPathData(ShapePathState* state) const override;
  bool Read(MovieLoadTask*, uint32_t, uint32_t, bool) override { return false; }
  ShapeData* Clone() const override;

 protected:
  ~ShapePathData() override;

 private:
  void Put(const void* bytes, uint32_t count);
  void PutByte(uint8_t b) { Put(&b, 1); }
  void PutPoint(float x, float y);

  int32_t state_ = Writer_Empty;
  std::vector<FillStyle> fills_;
  std::vector<StrokeStyle> lines_;
  PathBytes bytes_;
  float startX_ = 0, startY_ = 0;
  float curX_ = 0, curY_ = 0;
  bool overflow_ = false;
};

}  // namespace Calyxa::Orl
