/*
 * Measures a shape's bounds and tests points against its fills and strokes, all by walking its
 * paths with ReadPathInfo, ReadEdge and SkipPathData from a fresh ShapePathState. Points are
 * mapped by a PointTransformer before any measuring, so every result is in mapped space.
 * PathBoundsAccumulator keeps the last mapped point, so Start must come before the Edge calls of
 * each path. The exact stroke functions flatten the stroked paths into polylines, stroke each one
 * into OutlinePolygons with the workspace's stroker, and clear that stroker when they finish.
 */
#include "uikit/orl/shape/shape_bounds.h"

#include "uikit/orl/shape/shape_stroke_paths.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/hal/workspaces.h"
#include "uikit/render/mesh/path_hit_test.h"
#include "uikit/render/mesh/scale9_grid.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Orl {

void MatrixPointTransformer::Transform(float* x, float* y) const {
  // Both inputs are read before either is written, because *x changes before *y is computed;
  // column 3 holds the translation.
  const float ix = *x, iy = *y;
  *x = m_.M[0][0] * ix + m_.M[0][1] * iy + m_.M[0][3];
  *y = m_.M[1][0] * ix + m_.M[1][1] * iy + m_.M[1][3];
}

float MatrixPointTransformer::GetScale() const {
  // Maps the unit diagonal (each component 1/√2) through the linear part only. Under a uniform
  // scale of 2 both sums are 1.414, so the result is 2.
  const float s = 0.70710677f;
  const float x = m_.M[0][0] * s + m_.M[0][1] * s, y = m_.M[1][0] * s + m_.M[1][1] * s;
  return std::sqrt(x * x + y * y);
}

// The lengths of the mapped x and y axes (the matrix columns). For example, M00 = 3 and M10 = 4
// give an x scale of 5.
float MatrixPointTransformer::GetXScale() const { return std::sqrt(m_.M[0][0] * m_.M[0][0] + m_.M[1][0] * m_.M[1][0]); }
float MatrixPointTransformer::GetYScale() const { return std::sqrt(m_.M[0][1] * m_.M[0][1] + m_.M[1][1] * m_.M[1][1]); }

// Each call passes straight to the grid mapper, which may distort points non-uniformly.
void Scale9PointTransformer::Transform(float* x, float* y) const { grid_.Transform(x, y); }
float Scale9PointTransformer::GetScale() const { return grid_.GetScale(); }
float Scale9PointTransformer::GetXScale() const { return grid_.GetXScale(); }
float Scale9PointTransformer::GetYScale() const { return grid_.GetYScale(); }

void PathBoundsAccumulator::Include(double x, double y) {
  // Starting from kEmptyBounds, the first point sets all four sides. Doubles are narrowed to float
  // here.
  out_->x1 = std::min(out_->x1, float(x));
  out_->y1 = std::min(out_->y1, float(y));
  out_->x2 = std::max(out_->x2, float(x));
  out_->y2 = std::max(out_->y2, float(y));
}

void PathBoundsAccumulator::Start(float x, float y) {
  // Records the mapped point as the start of the next edge and includes it.
  map_.Transform(&x, &y);
  px_ = x, py_ = y;
  Include(x, y);
}

namespace {

// Roots in (0, 1) of a t^2 + b t + c.
int UnitRoots(double a, double b, double c, double t[2]) {
  // Returns 0 to 2 roots in t. Roots at exactly 0 or 1 are dropped because the edge's endpoints
  // are included separately. A double root (d == 0) is kept twice, which only includes the same
  // point twice.
  int n = 0;
  auto keep = [&](double r) {
    if (r > 0 && r < 1) t[n++] = r;
  };
  if (std::fabs(a) < 1e-12) {
    if (b != 0) keep(-c / b);
    return n;
  }
  const double d = b * b - 4 * a * c;
  if (d < 0) return 0;
  const double q = std::sqrt(d);
  keep((-b + q) / (2 * a));
  keep((-b - q) / (2 * a));
  return n;
}

}  // namespace

void PathBoundsAccumulator::Edge(int kind, const float* c) {
  float p[6];
  // The edge carries 2n floats; the control points are mapped before their extremes are found, so
  // the extremes are those of the mapped control points.
  const int n = kind == ShapeData::Edge_Cubic ? 3 : kind == ShapeData::Edge_Curve ? 2 : 1;
  for (int i = 0; i < n; ++i) {
    p[2 * i] = c[2 * i], p[2 * i + 1] = c[2 * i + 1];
    map_.Transform(&p[2 * i], &p[2 * i + 1]);
  }
  // B'(t) = 0 at t = (p0 - p1) / (p0 - 2p1 + p2). For y values 0, 100, 0: d = -200, t = 0.5, and y
  // = 0.5 * 100 = 50.
  if (n == 2) {
    // Per axis, where the derivative vanishes strictly inside.
    for (int axis = 0; axis < 2; ++axis) {
      const double p0 = axis ? py_ : px_, p1 = p[axis], p2 = p[2 + axis];
      const double d = p0 - 2 * p1 + p2;
      if (d == 0) continue;
      const double t = (p0 - p1) / d;
      if (!(t > 0 && t < 1)) continue;
      const double u = 1 - t;
      const double x = u * u * px_ + 2 * u * t * p[0] + t * t * p[2];
      const double y = u * u * py_ + 2 * u * t * p[1] + t * t * p[3];
      Include(x, y);
    }
  } else if (n == 3) {
    for (int axis = 0; axis < 2; ++axis) {
      const double p0 = axis ? py_ : px_, p1 = p[axis], p2 = p[2 + axis], p3 = p[4 + axis];
      double t[2];
      // B'(t)/3 = a t² + b t + c. For y values 0, -30, -30, 0: a = 0, so the root is linear, t =
      // 30/60 = 0.5, and y = 0.75 * -30 = -22.5.
      const int roots = UnitRoots(p3 - 3 * p2 + 3 * p1 - p0, 2 * (p2 - 2 * p1 + p0), p1 - p0, t);
      for (int r = 0; r < roots; ++r) {
        const double u = 1 - t[r];
        const double w0 = u * u * u, w1 = 3 * u * u * t[r], w2 = 3 * u * t[r] * t[r], w3 = t[r] * t[r] * t[r];
        Include(w0 * px_ + w1 * p[0] + w2 * p[2] + w3 * p[4], w0 * py_ + w1 * p[1] + w2 * p[3] + w3 * p[5]);
      }
    }
  }
  // The end point becomes the current point and is always included, whatever the extremes were.
  px_ = p[2 * n - 2], py_ = p[2 * n - 1];
  Include(px_, py_);
}

float LineScale(uint32_t flags, const PointTransformer& map) {
  // Both flags set means the line is not scaled at all. For example, a width of 40 under scale 2
  // gives a half-width of 40 with no flags and 20 with both flags.
  switch (flags & (StrokeStyle::Flag_NoVScale | StrokeStyle::Flag_NoHScale)) {
    case 0:
      return map.GetScale();
    case StrokeStyle::Flag_NoVScale:
      return map.GetXScale();
    case StrokeStyle::Flag_NoHScale:
      return map.GetYScale();
    default:
      return 1.0f;
  }
}

RectF FillBounds(const ShapeData& shape, const Render::Matrix2x4& matrix) {
  // The transformer holds only a reference to matrix, which stays valid for the whole call.
  return FillBounds(shape, MatrixPointTransformer(matrix));
}

RectF FillBounds(const ShapeData& shape, const PointTransformer& map, bool strokes) {
  RectF out = kEmptyBounds;
  PathBoundsAccumulator acc(map, &out);
  ShapePathState state;
  float start[2], c[6];
  uint32_t styles[3];
  while (shape.ReadPathInfo(&state, start, styles) != ShapeData::Path_End) {
    // Only paths with exactly one fill side count. Paths filled on both sides or on neither
    // (stroke-only ones included) are skipped.
    if ((styles[0] != 0) == (styles[1] != 0)) {
      shape.SkipPathData(&state);
      continue;
    }
    acc.Start(start[0], start[1]);
    for (int kind; (kind = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) acc.Edge(kind, c);
  }
  // Stroke bounds are added into the same rectangle, so widened lines can extend the fill bounds.
  if (strokes && shape.GetStrokeStyleCount() != 0) {
    shape.Rewind();
    StrokeBoundsSimple(shape, map, &out);
  }
  return out;
}

RectF EdgeBounds(const ShapeData& shape, const PointTransformer& map) {
  RectF out = kEmptyBounds;
  PathBoundsAccumulator acc(map, &out);
  ShapePathState state;
  float start[2], c[6];
  uint32_t styles[3];
  while (shape.ReadPathInfo(&state, start, styles) != ShapeData::Path_End) {
    // A path is kept when it has exactly one fill side or has any line style; lines are measured
    // by their centre, with no widening.
    if ((styles[0] != 0) == (styles[1] != 0) && styles[2] == 0) {
      shape.SkipPathData(&state);
      continue;
    }
    acc.Start(start[0], start[1]);
    for (int kind; (kind = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) acc.Edge(kind, c);
  }
  return out;
}

void StrokeBoundsSimple(const ShapeData& shape, const PointTransformer& map, RectF* out) {
  ShapePathState state;
  float start[2], c[6];
  uint32_t styles[3];
  while (shape.ReadPathInfo(&state, start, styles) != ShapeData::Path_End) {
    StrokeStyle line;
    // Style index 0 means no line. An index GetStrokeStyle cannot resolve is skipped as well.
    if (styles[2] == 0 || !shape.GetStrokeStyle(styles[2], &line)) {
      shape.SkipPathData(&state);
      continue;
    }
    // Each path gets its own rectangle, so it is widened by its own line's half-width before being
    // merged into out.
    RectF path = kEmptyBounds;
    PathBoundsAccumulator acc(map, &path);
    acc.Start(start[0], start[1]);
    for (int kind; (kind = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) acc.Edge(kind, c);
    if (IsEmptyBounds(path)) continue;
    // For example, width 40 with a scale of 2 gives a half-width of 40 on each side.
    const float half = line.Width * LineScale(line.Flags, map) * 0.5f;
    out->x1 = std::min(out->x1, path.x1 - half);
    out->y1 = std::min(out->y1, path.y1 - half);
    out->x2 = std::max(out->x2, path.x2 + half);
    out->y2 = std::max(out->y2, path.y2 + half);
  }
}

bool FillHitTest(const ShapeData& shape, const Render::Matrix2x4& matrix, float x, float y) {
  return FillHitTest(shape, MatrixPointTransformer(matrix), x, y);
}

bool FillHitTest(const ShapeData& shape, const PointTransformer& map, float x, float y) {
  using Render::OutlinePoint;
  const OutlinePoint at{x, y};
  // Parity is carried across every path of one layer. At a new style record, odd parity means the
  // point is already inside, so the function returns; otherwise parity is still false and counting
  // simply continues.
  bool parity = false;
  ShapePathState state;
  float start[2], c[6];
  uint32_t styles[3];
  for (int r; (r = shape.ReadPathInfo(&state, start, styles)) != ShapeData::Path_End;) {
    if (r == ShapeData::Path_NewStyles && parity) return true;
    if ((styles[0] != 0) == (styles[1] != 0)) {
      shape.SkipPathData(&state);
      continue;
    }
    OutlinePoint p{start[0], start[1]};
    map.Transform(&p.x, &p.y);
    for (int kind; (kind = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) {
      OutlinePoint q[3];
      const int n = kind == ShapeData::Edge_Cubic ? 3 : kind == ShapeData::Edge_Curve ? 2 : 1;
      for (int i = 0; i < n; ++i) {
        q[i] = {c[2 * i], c[2 * i + 1]};
        map.Transform(&q[i].x, &q[i].y);
      }
      if (n == 1) {
        // Edges are ordered by y and tested over the half-open span [a.y, b.y). A vertex shared by
        // two edges toggles only once, and horizontal edges never toggle. The cross product is
        // positive when the edge passes left of the point. For the point (-10, 0), only the edge
        // at x = -1000 counts, so it is a hit.
        const OutlinePoint& a = p.y <= q[0].y ? p : q[0];
        const OutlinePoint& b = p.y <= q[0].y ? q[0] : p;
        if (a.y <= y && y < b.y && (x - b.x) * (b.y - a.y) - (y - b.y) * (b.x - a.x) > 0) parity = !parity;
      } else if (n == 2) {
        // Curves are delegated to the Render helpers, which take the current parity and return the
        // updated one, in mapped space.
        parity = Render::QuadCrossing(parity, p, q[0], q[1], at);
      } else {
        parity = Render::CubicCrossing(parity, p, q[0], q[1], q[2], at);
      }
      // This edge's end point becomes the next edge's start.
      p = q[n - 1];
    }
  }
  return parity;
}

namespace {

bool NearSegment(double ax, double ay, double bx, double by, double x, double y, double half) {
  // Projects the point onto the segment with t clamped to [0, 1], so past either end the distance
  // is to that endpoint. A zero-length segment uses its start point. The test is inclusive of
  // exactly half.
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = ax + dx * t - x, ey = ay + dy * t - y;
  return ex * ex + ey * ey <= half * half;
}

// Pieces a curve is cut into for the distance test.
constexpr int kCurveSteps = 16;

}  // namespace

bool StrokeHitTest(const ShapeData& shape, const PointTransformer& map, float x, float y) {
  ShapePathState state;
  float start[2], c[6];
  uint32_t styles[3];
  while (shape.ReadPathInfo(&state, start, styles) != ShapeData::Path_End) {
    StrokeStyle line;
    if (styles[2] == 0 || !shape.GetStrokeStyle(styles[2], &line)) {
      shape.SkipPathData(&state);
      continue;
    }
    // Width 20 gives a half-width of 10, so (50, 9.9) hits the line from (0, 0) to (100, 0) and
    // (50, 10.5) does not.
    const double half = line.Width * LineScale(line.Flags, map) * 0.5;
    float px = start[0], py = start[1];
    map.Transform(&px, &py);
    for (int kind; (kind = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) {
      const int n = kind == ShapeData::Edge_Cubic ? 3 : kind == ShapeData::Edge_Curve ? 2 : 1;
      float q[6];
      for (int i = 0; i < n; ++i) {
        q[2 * i] = c[2 * i], q[2 * i + 1] = c[2 * i + 1];
        map.Transform(&q[2 * i], &q[2 * i + 1]);
      }
      // A line is tested as one chord. A curve is cut at 16 evenly spaced t values, and each chord
      // is tested.
      const int steps = n == 1 ? 1 : kCurveSteps;
      double ax = px, ay = py;
      for (int s = 1; s <= steps; ++s) {
        const double t = double(s) / steps, u = 1 - t;
        double bx, by;
        if (n == 1) {
          bx = q[0], by = q[1];
        } else if (n == 2) {
          bx = u * u * px + 2 * u * t * q[0] + t * t * q[2];
          by = u * u * py + 2 * u * t * q[1] + t * t * q[3];
        } else {
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          bx = w0 * px + w1 * q[0] + w2 * q[2] + w3 * q[4];
          by = w0 * py + w1 * q[1] + w2 * q[3] + w3 * q[5];
        }
        if (NearSegment(ax, ay, bx, by, x, y, half)) return true;
        ax = bx, ay = by;
      }
      // The mapped end point starts the next edge, as in the fill test.
      px = q[2 * n - 2], py = q[2 * n - 1];
    }
  }
  return false;
}

namespace {

// The stroker's polygons as the winding test reads them.
struct PolygonOutline {
  const Render::PolygonCollector& polygons;
  // Gives Render::FillHitTest each polygon as a path of (first, count) and its points by index.
  uint32_t GetPathCount() const { return polygons.GetPolygonCount(); }
  Render::OutlinePath GetPath(uint32_t i) const { return {polygons.GetPolygon(i).first, polygons.GetPolygon(i).count}; }
  Render::OutlinePoint GetPoint(uint32_t i) const { return {polygons.GetPoint(i).x, polygons.GetPoint(i).y}; }
};

// The outline polygons of stroked paths. The workspace's stroker frees its arena when it is
// reset, so the polygons live in an arena of their own.
class OutlinePolygons {
 public:
  OutlinePolygons() : arena_(GlobalHeap, Render::kWorkspaceBlockBytes), polygons_(&arena_) {}
  // Polygons are cleared before the arena that backs them is freed.
  ~OutlinePolygons() {
    polygons_.Clear();
    arena_.FreeAll();
  }
  // Strokes the polyline; the polygons of an earlier one are dropped.
  void Stroke(const StrokePolyline& p, const StrokeStyle& line, float halfWidth, Render::OutlineStroker* stroker,
              const Render::MeshTolerances& tolerances) {
    // Clearing first leaves only this polyline's polygons for Get.
    polygons_.Clear();
    ConfigureStroker(stroker, line, halfWidth, tolerances);
    // Points are flat x, y pairs; the i + 1 bound ignores an odd trailing value.
    for (size_t i = 0; i + 1 < p.Points.size(); i += 2) stroker->AddVertex(p.Points[i], p.Points[i + 1]);
    if (p.Closed) stroker->ClosePath();
    stroker->GenerateStroke(&polygons_);
  }
  const Render::PolygonCollector& Get() const { return polygons_; }

 private:
  Render::LinearArena arena_;
  Render::PolygonCollector polygons_;
};

}  // namespace

void StrokeBoundsExact(const ShapeData& shape, const PointTransformer& map, Render::StrokeWorkspace* ws,
                       const Render::MeshTolerances& tolerances, RectF* out) {
  // Polylines are collected from the start of the shape, mapped by map and flattened by the curve
  // tolerance.
  const std::vector<StrokePolyline> paths =
      CollectStrokePolylines(shape, ShapePathState(), 0, false, map, tolerances.CurveTolerance);
  OutlinePolygons outline;
  for (const StrokePolyline& p : paths) {
    StrokeStyle line;
    if (!shape.GetStrokeStyle(p.LineStyle, &line)) continue;
    const float half = line.Width * LineScale(line.Flags, map) * 0.5f;
    auto include = [out](float x, float y, float widen) {
      out->x1 = std::min(out->x1, x - widen);
      out->y1 = std::min(out->y1, y - widen);
      out->x2 = std::max(out->x2, x + widen);
      out->y2 = std::max(out->y2, y + widen);
    };
    // Without caps or joins, or without a workspace, each vertex is widened by the half-width in
    // both axes. Otherwise the stroker's outline points are taken as they are, with no widening,
    // which can reach past that margin at sharp mitre corners.
    if (!HasCapsOrJoins(line) || !ws) {
      for (size_t i = 0; i + 1 < p.Points.size(); i += 2) include(p.Points[i], p.Points[i + 1], half);
      continue;
    }
    outline.Stroke(p, line, half, &ws->Stroker, tolerances);
    const Render::PolygonCollector& polygons = outline.Get();
    for (uint32_t k = 0; k < polygons.GetPolygonCount(); ++k) {
      const auto& polygon = polygons.GetPolygon(k);
      for (uint32_t i = 0; i < polygon.count; ++i) {
        const auto& v = polygons.GetPoint(polygon.first + i);
        include(v.x, v.y, 0);
      }
    }
  }
  // The stroker is cleared only when a workspace was given, because only then could it have been
  // used.
  if (ws) ws->Stroker.Clear();
}

bool StrokeHitTestExact(const ShapeData& shape, const PointTransformer& map, float x, float y,
                        Render::StrokeWorkspace* ws, const Render::MeshTolerances& tolerances) {
  const std::vector<StrokePolyline> paths =
      CollectStrokePolylines(shape, ShapePathState(), 0, false, map, tolerances.CurveTolerance);
  bool hit = false;
  OutlinePolygons outline;
  for (const StrokePolyline& p : paths) {
    StrokeStyle line;
    if (!shape.GetStrokeStyle(p.LineStyle, &line)) continue;
    const double half = line.Width * LineScale(line.Flags, map) * 0.5;
    if (!HasCapsOrJoins(line) || !ws) {
      // The i + 3 bound needs two whole points per chord. With three points (six floats), the
      // chords are 0–1 and 1–2.
      for (size_t i = 0; i + 3 < p.Points.size() && !hit; i += 2) {
        hit = NearSegment(p.Points[i], p.Points[i + 1], p.Points[i + 2], p.Points[i + 3], x, y, half);
      }
      // A closed polyline also tests the chord from its last point back to its first.
      if (p.Closed && !hit && p.Points.size() >= 4) {
        const size_t n = p.Points.size();
        hit = NearSegment(p.Points[n - 2], p.Points[n - 1], p.Points[0], p.Points[1], x, y, half);
      }
    } else {
      outline.Stroke(p, line, float(half), &ws->Stroker, tolerances);
      // The point is tested against the stroked outline polygons of this path only. The loop stops
      // at the first path that is hit.
      hit = Render::FillHitTest(PolygonOutline{outline.Get()}, x, y);
    }
    if (hit) break;
  }
  if (ws) ws->Stroker.Clear();
  return hit;
}

}  // namespace Calyxa::Orl
