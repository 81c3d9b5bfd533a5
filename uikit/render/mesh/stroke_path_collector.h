#pragma once
// Gathers the centre lines of one line style's strokes, joins paths that meet, dashes and snaps
// them, before the outline stroker outlines them. Its points live in pages of a workspace arena.
//
// Only the object and its arena stand so far: collection, dashing and snapping are not built yet.
// StrokePath, the polyline the strokers walk, is whole.

#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/array_paged.h"

#include <cmath>
#include <cstdint>

namespace Calyxa::Render {

// A polyline whose points each keep the length of the segment to the next point. Points that
// repeat their predecessor, or are not finite, are dropped as they come.
class StrokePath {
 public:
  struct Point {
    float x, y;
    // Length of the segment to the next point (of the closing segment for the last point of a
    // closed path); 0 until known.
    float len;
  };

  explicit StrokePath(LinearArena* arena = nullptr) : points_(arena) {}

  void SetArena(LinearArena* arena) { points_.SetArena(arena); }
  uint32_t GetCount() const { return uint32_t(points_.Size()); }
  Point& operator[](uint32_t i) { return points_[i]; }
  const Point& operator[](uint32_t i) const { return points_[i]; }

  // False when the point was dropped (or memory ran out).
  bool AddVertex(float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (!points_.IsEmpty()) {
      Point& last = points_.Back();
      const float d = std::hypot(x - last.x, y - last.y);
      if (!(d > 0.0f)) return false;
      last.len = d;
    }
    return points_.PushBack(Point{x, y, 0.0f});
  }
  // Stores the closing length in the last point; a last point on the first is dropped first.
  // True when the path then has more than two points.
  bool CheckClosed() {
    if (points_.Size() < 2) return false;
    const Point& first = points_[0];
    Point& last = points_.Back();
    const float d = std::hypot(first.x - last.x, first.y - last.y);
    last.len = d;
    if (d == 0.0f) {
      points_.PopBack();
      Point& newLast = points_.Back();
      newLast.len = std::hypot(first.x - newLast.x, first.y - newLast.y);
      return points_.Size() > 2;
    }
    return false;
  }
  void Clear() { points_.Clear(); }
  // After the arena was released or rewound.
  void Reset() { points_.Reset(); }

 private:
  ArrayPaged<Point, 16, 16> points_;
};

class StrokePathCollector {
 public:
  explicit StrokePathCollector(LinearArena* arena) : arena_(arena) {}
  StrokePathCollector(const StrokePathCollector&) = delete;
  StrokePathCollector& operator=(const StrokePathCollector&) = delete;

  LinearArena* GetArena() const { return arena_; }

 private:
  LinearArena* arena_;
};

}  // namespace Calyxa::Render
