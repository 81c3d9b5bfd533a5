/*
 * Turns a stroke's centre line into closed outline contours written to a sink. AddVertex gathers
 * points, dropping non-finite and repeated ones and storing on each point the length of the
 * segment that leaves it. ClosePath or CheckClosed decide whether the path wraps round.
 * GenerateStroke or GenerateSide then walk the points, emitting caps and joins (miter, bevel or
 * round, with the inside of each turn handled as a limited miter) and ending each contour with the
 * sink's ClosePath and FinalizePath(0, 1). The polygon collector is one such sink: it keeps each
 * finished path of more than two points as a range of its points.
 */
#include "uikit/render/mesh/outline_stroker.h"

#include "uikit/render/hal/hal_types.h"

#include <cmath>

namespace Calyxa::Render {

namespace {

constexpr float kStrokerPi = 3.14159265358979f;

// The offset of the segment a -> b: perpendicular, of length w.
void StrokerOffset(float ax, float ay, float bx, float by, float w, float* nx, float* ny) {
  const float len = std::hypot(bx - ax, by - ay);
  *nx = (by - ay) * w / len;
  *ny = (ax - bx) * w / len;
}

void StrokerEmit(TessBase* sink, float x, float y) { sink->AddVertex(x, y); }

}  // namespace

void OutlineStroker::Clear() {
  points_.Reset();
  closed_ = false;
  if (arena_) arena_->FreeAll();
}


void OutlineStroker::SetTolerances(const MeshTolerances& tolerances) {
  curveTolerance_ = tolerances.CurveTolerance;
  intersectionEpsilon_ = tolerances.IntersectionEpsilon;
}

void OutlineStroker::AddVertex(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!points_.IsEmpty()) {
    Point& last = points_.Back();
    const float d = std::hypot(x - last.x, y - last.y);
    // Written negated so a NaN distance is dropped as well as a zero one.
    if (!(d > 0.0f)) return;
    // The segment's length goes on its start point; the newest point's length stays 0 until
    // CheckClosed sets it.
    last.len = d;
  }
  points_.PushBack({x, y, 0.0f});
}

bool OutlineStroker::CheckClosed() {
  if (points_.Size() < 2) return false;
  const Point first = points_[0];
  Point& last = points_.Back();
  last.len = std::hypot(first.x - last.x, first.y - last.y);
  // A gap between last and first point means the path is open; otherwise the duplicate closing
  // point is removed, so a five-point square ending on its start keeps four points and returns
  // true.
  if (last.len > 0.0f) return false;
  points_.PopBack();
  return points_.Size() > 2;
}

// closed_ is set whatever CheckClosed returns, so a path whose ends differ is still joined across
// the gap by Contour.
void OutlineStroker::ClosePath() {
  CheckClosed();
  closed_ = true;
}

bool OutlineStroker::IntersectLines(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2,
                                    float by2, float* x, float* y, float epsilon) {
  const float m = (by2 - by1) * (ax2 - ax1) - (bx2 - bx1) * (ay2 - ay1);
  // Negated so a NaN cross product also counts as parallel; callers passing epsilon 0 accept any
  // nonzero value.
  if (!(std::fabs(m) >= epsilon)) return false;
  // t is the position along A; for A (0,0)-(1,0) and B (0.5,-1)-(0.5,1), m = 2 and t = 0.5, giving
  // (0.5, 0).
  const float t = ((ay1 - by1) * (bx2 - bx1) - (ax1 - bx1) * (by2 - by1)) / m;
  *x = ax1 + (ax2 - ax1) * t;
  *y = ay1 + (ay2 - ay1) * t;
  return true;
}

int OutlineStroker::RoundSteps(float angle) const {
  const float w = halfWidth_;
  // The largest angle whose chord strays from the arc by at most a quarter of the tolerance: w =
  // 1, tolerance 1 gives acos(0.8) * 2 ≈ 1.287, so a half turn gets 2 inner points.
  const float step = 2.0f * std::acos(w / (w + curveTolerance_ / 4.0f));
  // A zero step (no tolerance, or a width that swamps it) would never end.
  if (!(step > 0.0f)) return kMaxRoundSteps;
  const float k = std::trunc(angle / step);
  // A negative or NaN angle gives no inner points.
  if (!(k >= 0.0f)) return 0;
  return k > float(kMaxRoundSteps) ? kMaxRoundSteps : int(k);
}

void OutlineStroker::AddMiterJoin(TessBase* sink, const Point& p0, const Point& p1, const Point& p2, float n1x, float n1y,
                                  float n2x, float n2y, int mode, float limit, float h, float eps) {
  const float w = halfWidth_;
  const float c = (p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x);
  // The limit as a length; inner joins pass the shorter neighbouring segment over w, so k is that
  // segment's length.
  const float k = limit * w;
  float xx = p1.x, xy = p1.y, l = 1.0f;
  bool reversal = false;
  if (std::fabs(c) < eps) {
    // Parallel: straight on when the neighbours lie either side of the offset's line.
    const float ox = p1.x + n1x, oy = p1.y + n1y;
    const float s0 = n1x * (p0.y - oy) - n1y * (p0.x - ox);
    const float s2 = n1x * (p2.y - oy) - n1y * (p2.x - ox);
    // Neighbours on opposite sides mean the path runs straight on, so the shared offset point is
    // enough.
    if ((s0 < 0 && s2 > 0) || (s0 > 0 && s2 < 0)) {
      StrokerEmit(sink, ox, oy);
      return;
    }
    reversal = true;
  } else {
    if (!IntersectLines(p0.x + n1x, p0.y + n1y, p1.x + n1x, p1.y + n1y, p1.x + n2x, p1.y + n2y, p2.x + n2x, p2.y + n2y,
                        &xx, &xy, 0.0f)) {
      StrokerEmit(sink, p1.x + n1x, p1.y + n1y);
      return;
    }
    l = std::hypot(xx - p1.x, xy - p1.y);
    // The miter tip lies within the limit, so it is emitted alone.
    if (k >= l) {
      StrokerEmit(sink, xx, xy);
      return;
    }
  }
  // Mode 1 (inner joins and Join_MiterBevel) bevels instead of clipping.
  if (mode == 1) {
    StrokerEmit(sink, p1.x + n1x, p1.y + n1y);
    StrokerEmit(sink, p1.x + n2x, p1.y + n2y);
  } else if (reversal) {
    // A fold-back: both corners are pushed ahead of the offsets by limit half widths along the
    // rotated offsets.
    StrokerEmit(sink, p1.x + n1x - limit * n1y, p1.y + n1y + limit * n1x);
    StrokerEmit(sink, p1.x + n2x + limit * n2y, p1.y + n2y - limit * n2x);
  } else {
    // The clip points lie a fraction t along each offset point's line to the tip, with h the depth
    // already reached by the bevel.
    const float t = (k - h) / (l - h);
    StrokerEmit(sink, p1.x + n1x + (xx - p1.x - n1x) * t, p1.y + n1y + (xy - p1.y - n1y) * t);
    StrokerEmit(sink, p1.x + n2x + (xx - p1.x - n2x) * t, p1.y + n2y + (xy - p1.y - n2y) * t);
  }
}

void OutlineStroker::AddRoundJoin(TessBase* sink, const Point& p1, float n1x, float n1y, float n2x, float n2y) {
  const float w = halfWidth_;
  const float a1 = std::atan2(n1y, n1x);
  float a2 = std::atan2(n2y, n2x);
  // Makes the arc run with increasing angle from n1 to n2.
  if (a1 > a2) a2 += 2.0f * kStrokerPi;
  const int k = RoundSteps(a2 - a1);
  // Inner points split the span evenly; a quarter turn at w = 1, tolerance 1 gets one point at its
  // middle.
  const float delta = (a2 - a1) / float(k + 1);
  StrokerEmit(sink, p1.x + n1x, p1.y + n1y);
  for (int j = 1; j <= k; ++j) StrokerEmit(sink, p1.x + w * std::cos(a1 + float(j) * delta), p1.y + w * std::sin(a1 + float(j) * delta));
  StrokerEmit(sink, p1.x + n2x, p1.y + n2y);
}

void OutlineStroker::AddJoin(TessBase* sink, const Point& p0, const Point& p1, const Point& p2) {
  const float w = halfWidth_;
  // A zero-width stroke follows the centre line itself.
  if (w == 0.0f) {
    StrokerEmit(sink, p1.x, p1.y);
    return;
  }
  float n1x, n1y, n2x, n2y;
  StrokerOffset(p0.x, p0.y, p1.x, p1.y, w, &n1x, &n1y);
  StrokerOffset(p1.x, p1.y, p2.x, p2.y, w, &n2x, &n2y);
  const float l01 = std::hypot(p1.x - p0.x, p1.y - p0.y), l12 = std::hypot(p2.x - p1.x, p2.y - p1.y);
  // The parallel test scales with the neighbouring segments' lengths.
  const float eps = (l01 + l12) * intersectionEpsilon_;
  // A positive cross product marks the inside of the turn, which is never rounded or beveled.
  if ((p2.x - p1.x) * (p1.y - p0.y) - (p1.x - p0.x) * (p2.y - p1.y) > 0.0f) {
    // The inside of the turn.
    AddMiterJoin(sink, p0, p1, p2, n1x, n1y, n2x, n2y, 1, (l01 < l12 ? l01 : l12) / w, 0.0f, eps);
    return;
  }
  // The distance from p1 to the midpoint of the two offset points; w - a is how far the bevel
  // chord falls short of the arc.
  const float a = std::hypot((n1x + n2x) / 2.0f, (n1y + n2y) / 2.0f);
  if ((join_ == Join_Round || join_ == Join_Bevel) && curveTolerance_ * 0.125f > w - a) {
    // So shallow a corner needs one point.
    const float c = (p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x);
    float x = p1.x + n1x, y = p1.y + n1y;
    if (!(std::fabs(c) < eps)) {
      IntersectLines(p0.x + n1x, p0.y + n1y, p1.x + n1x, p1.y + n1y, p1.x + n2x, p1.y + n2y, p2.x + n2x, p2.y + n2y, &x,
                     &y, 0.0f);
    }
    StrokerEmit(sink, x, y);
    return;
  }
  if (join_ == Join_Miter || join_ == Join_MiterBevel) {
    // join_ doubles as the mode: Join_Miter (0) clips past the limit, Join_MiterBevel (1) bevels.
    AddMiterJoin(sink, p0, p1, p2, n1x, n1y, n2x, n2y, join_, miterLimit_, a, eps);
  } else if (join_ == Join_Round) {
    AddRoundJoin(sink, p1, n1x, n1y, n2x, n2y);
  } else {
    StrokerEmit(sink, p1.x + n1x, p1.y + n1y);
    StrokerEmit(sink, p1.x + n2x, p1.y + n2y);
  }
}

void OutlineStroker::AddCap(TessBase* sink, int32_t cap, const Point& p, const Point& q) {
  const float w = halfWidth_;
  if (w == 0.0f) {
    StrokerEmit(sink, p.x, p.y);
    return;
  }
  const float len = std::hypot(p.x - q.x, p.y - q.y);
  // u points out of the path end, from q to p; n is its perpendicular.
  const float ux = (p.x - q.x) / len, uy = (p.y - q.y) / len;
  const float nx = uy, ny = -ux;
  if (cap == Cap_Round) {
    const float a = std::atan2(ny, nx);
    const int k = RoundSteps(kStrokerPi);
    const float delta = kStrokerPi / float(k + 1);
    StrokerEmit(sink, p.x + w * nx, p.y + w * ny);
    for (int j = 1; j <= k; ++j) StrokerEmit(sink, p.x + w * std::cos(a + float(j) * delta), p.y + w * std::sin(a + float(j) * delta));
    StrokerEmit(sink, p.x - w * nx, p.y - w * ny);
    return;
  }
  // A square cap moves both corners w further along u; a butt cap leaves them at p.
  const float sx = cap == Cap_Square ? w * ux : 0.0f, sy = cap == Cap_Square ? w * uy : 0.0f;
  StrokerEmit(sink, p.x + w * nx + sx, p.y + w * ny + sy);
  StrokerEmit(sink, p.x - w * nx + sx, p.y - w * ny + sy);
}

void OutlineStroker::Contour(TessBase* sink, bool backwards) {
  const uint32_t n = uint32_t(points_.Size());
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t i = backwards ? n - 1 - k : k;
    // Neighbours wrap, so the first and last points join across the closing segment; backwards
    // swaps them, e.g. n = 4, k = 0 gives i = 3 between points 0 and 2, putting offsets on the
    // other side.
    const uint32_t before = (i + n - 1) % n, after = (i + 1) % n;
    AddJoin(sink, points_[backwards ? after : before], points_[i], points_[backwards ? before : after]);
  }
  sink->ClosePath();
  sink->FinalizePath(0, 1, false, false);
}

void OutlineStroker::Finish(TessBase*) {
  // The pages stay for the next path; Clear gives them back with the arena.
  points_.Clear();
  closed_ = false;
}

void OutlineStroker::GenerateStroke(TessBase* sink) {
  const bool closed = closed_ ? true : CheckClosed();
  const uint32_t n = uint32_t(points_.Size());
  if (n >= 2) {
    // A closed path of two points is stroked as an open one.
    if (closed && n > 2) {
      Contour(sink, false);
      Contour(sink, true);
    } else {
      AddCap(sink, startCap_, points_[0], points_[1]);
      for (uint32_t i = 1; i + 1 < n; ++i) AddJoin(sink, points_[i - 1], points_[i], points_[i + 1]);
      AddCap(sink, endCap_, points_[n - 1], points_[n - 2]);
      // Walks back along the other side so caps and joins form one contour; with n = 2 the loop
      // does not run.
      for (uint32_t i = n - 2; i >= 1; --i) AddJoin(sink, points_[i + 1], points_[i], points_[i - 1]);
      sink->ClosePath();
      sink->FinalizePath(0, 1, false, false);
    }
  }
  Finish(sink);
}

void OutlineStroker::GenerateSide(TessBase* sink, bool reverse) {
  if (!closed_) CheckClosed();
  // Fewer than three points emit nothing, but the points are still emptied.
  if (points_.Size() > 2) Contour(sink, reverse);
  Finish(sink);
}

void PolygonCollector::Clear() {
  points_.Clear();
  polygons_.Clear();
  start_ = 0;
}

void PolygonCollector::ClosePath() {
  const uint32_t count = uint32_t(points_.Size()) - start_;
  // Fewer than three points since the path began stay unclosed.
  if (count < 3) return;
  const Point first = points_[start_];
  const Point& last = points_.Back();
  if (first.x != last.x || first.y != last.y) points_.PushBack(first);
}

void PolygonCollector::FinalizePath(uint32_t, uint32_t, bool, bool) {
  const uint32_t count = uint32_t(points_.Size()) - start_;
  // The count includes any repeated closing point; shorter paths are cut back to start_, which
  // then moves past the last kept point.
  if (count > 2) {
    polygons_.PushBack({start_, count});
  } else {
    points_.Shrink(start_);
  }
  start_ = uint32_t(points_.Size());
}


}  // namespace Calyxa::Render
