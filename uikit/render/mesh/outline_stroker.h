#pragma once
// The outline stroker turns a stroke's centre line into the closed outline of the stroke, with
// joins and caps, written as contours into a TessBase sink (the tessellator in strokes mode,
// which fills them); the polygon collector gathers closed polygons for the stroke code. Both
// keep their points in pages of a workspace arena of the HAL.

#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/array_paged.h"
#include "uikit/render/mesh/tess_outline_base.h"

#include <cstdint>

namespace Calyxa::Render {

struct MeshTolerances;

class OutlineStroker : public TessOutlineBase {
 public:
  enum Join : int32_t { Join_Miter = 0, Join_MiterBevel = 1, Join_Round = 2, Join_Bevel = 3 };
  enum Cap : int32_t { Cap_Butt = 0, Cap_Square = 1, Cap_Round = 2 };
  // Round joins and caps have at most this many points between their ends, whatever the width
  // and the tolerance.
  static constexpr int kMaxRoundSteps = 256;

  explicit OutlineStroker(LinearArena* arena) : arena_(arena), points_(arena) {}
  OutlineStroker(const OutlineStroker&) = delete;
  OutlineStroker& operator=(const OutlineStroker&) = delete;

  LinearArena* GetArena() const { return arena_; }

  // Empties the points and frees the arena's blocks.
  void Clear() override;
  float GetLastX() const override { return points_.IsEmpty() ? 0.0f : points_.Back().x; }
  float GetLastY() const override { return points_.IsEmpty() ? 0.0f : points_.Back().y; }
  // A point on the last one (or not finite) is dropped.
  void AddVertex(float x, float y) override;
  // The path is closed from here, joined across its closing segment.
  void ClosePath() override;

  void SetHalfWidth(float w) { halfWidth_ = w; }
  void SetLineJoin(int32_t join) { join_ = join; }
  void SetCaps(int32_t start, int32_t end) {
    startCap_ = start;
    endCap_ = end;
  }
  // In half widths.
  void SetMiterLimit(float limit) { miterLimit_ = limit; }
  void SetTolerances(const MeshTolerances& tolerances);
  uint32_t GetPointCount() const { return uint32_t(points_.Size()); }

  // The outline of the path: a closed path gives an outer and an inner contour, an open one a
  // single contour round both sides and caps. Each contour ends with the sink's ClosePath and
  // FinalizePath(0, 1). The points are emptied afterwards.
  void GenerateStroke(TessBase* sink);
  // One side of a closed path of more than two points: the first contour, or with `reverse` the
  // second. The points are emptied afterwards.
  void GenerateSide(TessBase* sink, bool reverse);

  // The crossing of line A (a1, a2) with line B (b1, b2); false when they are parallel within
  // epsilon.
  static bool IntersectLines(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2,
                             float* x, float* y, float epsilon);

 private:
  struct Point {
    float x, y, len;
  };
  // The closing segment's length on the last point; a last point on the first is dropped. True
  // when the path closes on itself with more than two points left.
  bool CheckClosed();
  void Contour(TessBase* sink, bool backwards);
  void AddJoin(TessBase* sink, const Point& p0, const Point& p1, const Point& p2);
  void AddMiterJoin(TessBase* sink, const Point& p0, const Point& p1, const Point& p2, float n1x, float n1y, float n2x,
                    float n2y, int mode, float limit, float h, float eps);
  void AddRoundJoin(TessBase* sink, const Point& p1, float n1x, float n1y, float n2x, float n2y);
  void AddCap(TessBase* sink, int32_t cap, const Point& p, const Point& q);
  // Points between the ends of a round join or cap spanning `angle`.
  int RoundSteps(float angle) const;
  void Finish(TessBase* sink);

  LinearArena* arena_;
  ArrayPaged<Point, 16, 16> points_;
  float halfWidth_ = 1.0f;
  int32_t join_ = Join_Round;
  int32_t startCap_ = Cap_Round;
  int32_t endCap_ = Cap_Round;
  float miterLimit_ = 3.0f;
  float curveTolerance_ = 1.0f;
  float intersectionEpsilon_ = 0.01f;
  bool closed_ = false;
};

// Gathers closed polygons: ClosePath repeats a polygon's first point at its end, FinalizePath
// keeps polygons of more than two points.
class PolygonCollector : public TessOutlineBase {
 public:
  struct Point {
    float x, y;
  };
  struct Polygon {
    uint32_t first, count;
  };

  explicit PolygonCollector(LinearArena* arena) : arena_(arena), points_(arena), polygons_(arena) {}
  PolygonCollector(const PolygonCollector&) = delete;
  PolygonCollector& operator=(const PolygonCollector&) = delete;

  LinearArena* GetArena() const { return arena_; }

  void Clear() override;
  float GetLastX() const override { return points_.IsEmpty() ? 0.0f : points_.Back().x; }
  float GetLastY() const override { return points_.IsEmpty() ? 0.0f : points_.Back().y; }
  void AddVertex(float x, float y) override { points_.PushBack({x, y}); }
  void ClosePath() override;
  void FinalizePath(uint32_t, uint32_t, bool, bool) override;

  uint32_t GetPolygonCount() const { return uint32_t(polygons_.Size()); }
  const Polygon& GetPolygon(uint32_t i) const { return polygons_[i]; }
  const Point& GetPoint(uint32_t i) const { return points_[i]; }

 private:
  LinearArena* arena_;
  ArrayPaged<Point, 16, 16> points_;
  ArrayPaged<Polygon, 4, 16> polygons_;
  uint32_t start_ = 0;
};

}  // namespace Calyxa::Render
