#pragma once
// Reads the packed glyph path bytes that ShapeData's writers produce: paths with their kind,
// styles and start point, then their edges. Reading never runs past the end of the bytes: a
// truncated stream reads as the end of the shape (or of the path).

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

class ShapeData;

struct PackedPath {
  uint32_t Kind = 0;  // 1: a path of the current sub-shape, 2: a new sub-shape
  uint32_t Fill0 = 0, Fill1 = 0, Stroke = 0;
  int32_t StartX = 0, StartY = 0;
};

struct PackedEdge {
  enum Type : uint8_t { Line = 0, Curve = 1 };
  Type EdgeType = Line;
  // Absolute points: the control point (curves only) and the end point.
  int32_t CX = 0, CY = 0, AX = 0, AY = 0;
};

class PackedPathReader {
 public:
  PackedPathReader(const uint8_t* bytes, size_t size) : p_(bytes), end_(bytes + size) {}
  explicit PackedPathReader(const ShapeData& shape);

  // The next path's header; false at the end of the shape. Edges left unread in the previous
  // path are skipped first.
  bool NextPath(PackedPath* path);
  // The next edge of the current path; false at its end.
  bool NextEdge(PackedEdge* edge);
  // Reads the current path's edges until there are none.
  void SkipPath();
  // The next path of the first sub-shape with a fill on one side only (the glyph's outline);
  // false once the paths of the first sub-shape are done.
  bool NextFilledPath(PackedPath* path);

  // Decoders of the single values, for tests and the writers' checks.
  bool ReadPathKind(uint32_t* v);
  bool ReadUnsigned(uint32_t* v);
  bool ReadSigned(int32_t* v);

 private:
  bool Bits(uint64_t* word0, uint64_t* word1, unsigned extraBytes);

  const uint8_t* p_;
  const uint8_t* end_;
  bool inPath_ = false;
  uint32_t pathsRead_ = 0;
  int32_t x_ = 0, y_ = 0;
};

// The parameters where a one-dimensional cubic Bézier with control values a, b, c, d has a
// zero derivative; -1 for none. Not limited to 0..1.
void CubicExtrema(float a, float b, float c, float d, float* t1, float* t2);

}  // namespace Calyxa::Render
