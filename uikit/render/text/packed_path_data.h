#pragma once
// Glyph outlines as the glyph cache keeps them: a compact byte stream of paths and edges with
// integer coordinates, with the fill and stroke styles its paths name (1-based). This holds the
// writing side that font outlines are decoded into; the reader is PackedPathReader.
//
// Format: paths, then a 0 byte. A path is its kind (1 or 2 bytes), fill style 0, fill style 1 and
// stroke style (unsigned values), the absolute start point (signed values), edges, then 0x0F.
// An edge's first byte holds its type in the low 4 bits and the low 4 bits of its first value in
// the high ones; lines are offsets from the current point, both points of a curve offsets from
// where the curve starts.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/text/path_styles.h"

#include <cstdint>

namespace Calyxa::Render {

// The writer's position in the path being written, in written (scaled, truncated) units.
struct PathWriteState {
  int32_t StartX = 0, StartY = 0;
  int32_t X = 0, Y = 0;
};

class ShapeData : public RefCountBase {
 public:
  enum : uint8_t { kEndOfPath = 0x0F, kEndOfShape = 0 };

  // Start coordinates are multiplied by it and truncated toward zero.
  float WriteScale = 1.0f;
  // The pixel size a font made this outline for; 0 for the font's reference units.
  uint32_t NominalSize = 0;

  bool IsEmpty() const { return bytes_.GetSize() == 0; }
  const uint8_t* GetBytes() const { return bytes_.GetData(); }
  size_t GetSize() const { return bytes_.GetSize(); }
  // Forgets the bytes written and a failure.
  void ClearBytes() {
    bytes_.Clear();
    failed_ = false;
  }
  // A write found no memory: the bytes are incomplete.
  bool HasFailed() const { return failed_; }

  // The styles the paths name, from 1. False, with nothing added, for want of memory.
  bool AddFillStyle(const FillStyle& style) { return fillStyles_.PushBack(style); }
  bool AddStrokeStyle(const StrokeStyle& style) { return strokeStyles_.PushBack(style); }
  uint32_t GetFillStyleCount() const { return uint32_t(fillStyles_.GetSize()); }
  uint32_t GetStrokeStyleCount() const { return uint32_t(strokeStyles_.GetSize()); }
  // Copies style `index` (from 1) into `out`, counting its members; an index past the count
  // (or 0, which no path names) gives the all-zero style.
  void GetFillStyle(uint32_t index, FillStyle* out) const;
  void GetStrokeStyle(uint32_t index, StrokeStyle* out) const;
  // Handed back to readers as it is.
  uint32_t Reserved = 0;

  void WritePathKind(uint32_t kind);
  void WriteUnsigned(uint32_t v);
  void WriteSigned(int32_t v);

  // The path header; (x, y) scaled by WriteScale and truncated become start and current point.
  void StartPath(PathWriteState* state, uint32_t kind, uint32_t fill0, uint32_t fill1, uint32_t stroke, float x,
                 float y);
  // Edges from the current point, in written units; each moves the current point.
  void WriteHLine(PathWriteState* state, int32_t dx);
  void WriteVLine(PathWriteState* state, int32_t dy);
  // Horizontal when dy is 0, vertical when dx is 0, else a general line.
  void WriteLine(PathWriteState* state, int32_t dx, int32_t dy);
  // Control point (cx, cy) and end point (ax, ay), both from the current point.
  void WriteCurve(PathWriteState* state, int32_t cx, int32_t cy, int32_t ax, int32_t ay);
  // The line back to the start point when the current point is elsewhere.
  void WriteClosingLine(PathWriteState* state);
  // Bytes of another stream of this format, as they are (copies of a recorded shape).
  void AppendBytes(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size && !failed_; ++i) Put(data[i]);
  }
  void EndPath() { Put(kEndOfPath); }
  void EndShape() { Put(kEndOfShape); }

 private:
  void Put(uint8_t b) {
    if (!bytes_.PushBack(b)) failed_ = true;
  }
  // The low `bits` bits of each value, least significant first, after the 4-bit type.
  void PutPacked(uint32_t type, const int32_t* values, unsigned count, unsigned bits, unsigned extraBytes);

  ArrayBuf<uint8_t> bytes_;
  ArrayBuf<FillStyle> fillStyles_;
  ArrayBuf<StrokeStyle> strokeStyles_;
  bool failed_ = false;
};

}  // namespace Calyxa::Render
