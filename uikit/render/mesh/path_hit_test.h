#pragma once
// Hit tests of shapes drawn by script, without tessellating them: the non-zero winding test of a
// flattened outline, the stroke test (within half the line width of a segment or a point), and
// the even-odd crossing tests of single quadratic and cubic edges, a cubic being approximated by
// quadratics first.
//
// A flattened outline is any type with
//   uint32_t GetPathCount() const;  OutlinePath GetPath(uint32_t i) const;
//   OutlinePoint GetPoint(uint32_t i) const;
// (the drawn shape keeps its points and paths in pages). A path's segments join consecutive
// points; no closing segment is added.

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/mesh/tessellator.h"

#include <cmath>
#include <cstdint>

namespace Calyxa::Render {

struct OutlinePoint {
  float x, y;
};
struct OutlinePath {
  uint32_t First, Count;
};

struct QuadCurve {
  OutlinePoint Control, End;
};

// Quadratics, the first 32 inside the list; more move to a block of twice the capacity from the
// list's heap (the global heap without one), and each later growth doubles the block.
class QuadList {
 public:
  static constexpr uint32_t kInline = 32;

  explicit QuadList(MemoryHeap* heap = nullptr) : heap_(heap) {}
  ~QuadList();
  QuadList(const QuadList&) = delete;
  QuadList& operator=(const QuadList&) = delete;

  // False, with the list unchanged, when the heap refuses.
  bool PushBack(const QuadCurve& q);
  uint32_t GetSize() const { return size_; }
  const QuadCurve& operator[](uint32_t i) const { return data_[i]; }
  void Clear() { size_ = 0; }

 private:
  MemoryHeap* heap_;
  QuadCurve* data_ = inline_;
  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
  QuadCurve inline_[kInline];
};

inline float PointLineDistance(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& p) {
  return Tessellator::PointLineDistance(a.x, a.y, b.x, b.y, p.x, p.y);
}

// Non-zero winding of the point against every path. A segment counts on [lower y, upper y):
// a point level with its lower end counts, one level with its upper end does not.
template <typename Outline>
bool FillHitTest(const Outline& outline, float x, float y) {
  int32_t sum = 0;
  for (uint32_t i = 0; i < outline.GetPathCount(); ++i) {
    const OutlinePath path = outline.GetPath(i);
    if (path.Count < 2) continue;
    OutlinePoint p = outline.GetPoint(path.First);
    for (uint32_t k = 1; k < path.Count; ++k) {
      const OutlinePoint q = outline.GetPoint(path.First + k);
      if (p.y != q.y) {
        const bool up = p.y <= q.y;
        const OutlinePoint& lo = up ? p : q;
        const OutlinePoint& hi = up ? q : p;
        if (lo.y <= y && y < hi.y && (hi.y - lo.y) * (x - lo.x) - (hi.x - lo.x) * (y - lo.y) > 0) sum += up ? 1 : -1;
      }
      p = q;
    }
  }
  return sum != 0;
}

// Within half the line width of a segment (between the perpendiculars through its ends) or of
// any point of the outline (round ends and joins).
template <typename Outline>
bool StrokeHitTest(const Outline& outline, float lineWidth, float x, float y) {
  const float h = lineWidth * 0.5f;
  const OutlinePoint at{x, y};
  for (uint32_t i = 0; i < outline.GetPathCount(); ++i) {
    const OutlinePath path = outline.GetPath(i);
    if (path.Count < 2) continue;
    for (uint32_t k = 1; k < path.Count; ++k) {
      const OutlinePoint a = outline.GetPoint(path.First + k - 1), b = outline.GetPoint(path.First + k);
      const float dx = b.x - a.x, dy = b.y - a.y;
      const bool between = (x - a.x) * dx + (y - a.y) * dy >= 0 && (x - b.x) * -dx + (y - b.y) * -dy >= 0;
      if (between && std::fabs(PointLineDistance(a, b, at)) <= h) return true;
    }
  }
  for (uint32_t i = 0; i < outline.GetPathCount(); ++i) {
    const OutlinePath path = outline.GetPath(i);
    for (uint32_t k = 0; k < path.Count; ++k) {
      const OutlinePoint v = outline.GetPoint(path.First + k);
      const float ex = x - v.x, ey = y - v.y;
      if (std::sqrt(ex * ex + ey * ey) <= h) return true;
    }
  }
  return false;
}

// The parity toggled when the curve crosses the point's ray towards -x.
bool QuadCrossing(bool parity, OutlinePoint start, OutlinePoint control, OutlinePoint end, OutlinePoint point);
bool CubicCrossing(bool parity, OutlinePoint p0, OutlinePoint p1, OutlinePoint p2, OutlinePoint p3, OutlinePoint point);
// Appends quadratics approximating the cubic, the first from p0, each next from the previous
// end. Degenerate pieces (every point the same, or coordinates that give no finite error) are
// taken as they are, and splitting stops at a depth of 16, so any input ends. False when the
// list could not take a quadratic.
bool CubicToQuads(OutlinePoint p0, OutlinePoint p1, OutlinePoint p2, OutlinePoint p3, QuadList* out);
// De Casteljau split at t.
void SplitCubic(const OutlinePoint cubic[4], float t, OutlinePoint first[4], OutlinePoint second[4]);

}  // namespace Calyxa::Render
