/*
 * Planar intersection tests over the kernel's point, line and box types. SegmentIntersection2D
 * lifts its points into the z = 0 plane and reuses the 3D line routines, so its parameter is a
 * fraction of the first segment. The other tests solve directly in 2D with cross products,
 * per-axis divisions or separating axes. No state is kept between calls.
 */
#include "sdk/geometry/kernel/znx_geo_intersect2d.h"

#include <algorithm>
#include <cmath>

#include "sdk/geometry/kernel/znx_geo_tolerance.h"

namespace {

ZnxGeoPoint3 Lift(const ZnxGeoPoint2& p) { return {p.x, p.y, 0.0}; }

// Each axis is checked separately with a strict bound, so a square of side 2t around b passes, not
// a disc.
bool WithinXY(const ZnxGeoPoint3& a, const ZnxGeoPoint2& b, double t) {
  return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t;
}

}  // namespace

ZnxGeoSegmentHit SegmentIntersection2D(const ZnxGeoPoint2& p0, const ZnxGeoPoint2& p1, const ZnxGeoPoint2& q0,
                                       const ZnxGeoPoint2& q1, double t) {
  ZnxGeoSegmentHit r;
  ZnxGeoRawLine3 l1 = RawLine(Lift(p0), Lift(p1));
  ZnxGeoRawLine3 l2 = RawLine(Lift(q0), Lift(q1));
  ZnxGeoDirection3 d1(l1.direction), d2(l2.direction);
  // A zero-length segment has an invalid direction and gets the default result: no hit, parameter
  // -1.
  if (!d1.IsValid() || !d2.IsValid()) return r;

  double s0 = 0.0, s1 = 0.0;
  ZnxGeoPoint3 f0 = ClosestPoint(Lift(q0), l1, &s0);
  ZnxGeoPoint3 f1 = ClosestPoint(Lift(q1), l1, &s1);
  // s0 and s1 are q's ends in units of p's length; when both ends lie within t of p's line, the
  // segments are treated as collinear.
  if (DistanceSquared(Lift(q0), f0) < t * t && DistanceSquared(Lift(q1), f1) < t * t) {
    // Collinear: overlap of the parameter ranges. Ranges that only touch at an end still
    // meet, in that single point.
    double lo = std::min(s0, s1), hi = std::max(s0, s1);
    if (hi < 0.0 || lo > 1.0) return r;
    lo = std::max(lo, 0.0);
    hi = std::min(hi, 1.0);
    ZnxGeoPoint3 a = PointAt(l1, lo), b = PointAt(l1, hi);
    // The 0.001 bound is in those parameter units. p (0,0)-(1,0) and q (1,0)-(2,0) give s0 1 and
    // s1 2, so lo = hi = 1 and one point. q (1,0)-(3,0) against p (0,0)-(2,0) gives [0.5, 1], an
    // overlap.
    if (hi - lo < 0.001 && NearlyEqual(a, b, t)) {
      r.singlePoint = true;
      r.point = {a.x, b.y};
    }
    r.parameter = lo;
    r.hit = true;
    return r;
  }

  bool crossing = false;
  ZnxGeoPoint3 x = LineLineClosestPoint({l1.origin, d1}, {l2.origin, d2}, &crossing);
  if (!crossing) return r;
  // These are set before the end checks, so a crossing rejected below still reports singlePoint
  // with hit false.
  r.singlePoint = true;
  r.point = {x.x, x.y};
  double l = ParameterOf(x, l1), o = ParameterOf(x, l2);
  // For p (0,0)-(1,0) and a crossing at x = 1 + 5e-7, l exceeds 1 but the point is 5e-7 from p1,
  // so it passes for t = 1e-6.
  auto accepted = [&](double s, const ZnxGeoPoint2& start, const ZnxGeoPoint2& end) {
    if (s < 0.0) return WithinXY(x, start, t);
    if (s > 1.0) return WithinXY(x, end, t);
    return true;
  };
  if (!accepted(l, p0, p1) || !accepted(o, q0, q1)) return r;
  r.hit = true;
  r.parameter = l;
  return r;
}

bool NearlyCollinear(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b, const ZnxGeoPoint2& c, double t) {
  if (NearlyEqual(a, b, t) || NearlyEqual(b, c, t) || NearlyEqual(a, c, t)) return true;
  // The longest side and the corner opposite it.
  double ab = DistanceSquared(a, b), bc = DistanceSquared(b, c), ca = DistanceSquared(c, a);
  ZnxGeoPoint2 s0 = a, s1 = b, p = c;
  double m = ab;
  if (bc > m) {
    m = bc;
    s0 = b;
    s1 = c;
    p = a;
  }
  if (ca > m) {
    m = ca;
    s0 = c;
    s1 = a;
    p = b;
  }
  ZnxGeoPoint2 d = s1 - s0;
  ZnxGeoPoint2 r = p - Midpoint(s0, s1);
  double rd = Dot(r, d);
  // |r x d|^2 = |r|^2 m - (r.d)^2 <= t^2 m^2 means p lies within t |d| of the line.
  return t * t * m * m + rd * rd >= LengthSquared(r) * m;
}

ZnxGeoLineLineResult LineLine2D(const ZnxGeoLine2& a, const ZnxGeoLine2& b) {
  ZnxGeoLineLineResult r;
  double cross = Cross(a.direction, b.direction);
  // The bound is absolute on an unnormalised cross product, so it depends on the direction
  // lengths; ta and tb stay 0 when parallel.
  if (std::fabs(cross) < ZnxGeoTolerance::kLinear) {
    r.parallel = true;
    return r;
  }
  ZnxGeoPoint2 w = b.origin - a.origin;
  // For a (0,0)+(2,0)ta and b (1,-1)+(0,2)tb, cross = 4 and w = (1,-1), so ta = 2/4 and tb = 2/4.
  r.ta = Cross(w, b.direction) / cross;
  r.tb = Cross(w, a.direction) / cross;
  r.withinBoth = r.ta >= 0.0 && r.ta <= 1.0 && r.tb >= 0.0 && r.tb <= 1.0;
  return r;
}

bool RaySegment2D(const ZnxGeoPoint2& origin, const ZnxGeoPoint2& direction, const ZnxGeoPoint2& s0,
                  const ZnxGeoPoint2& s1, double* rayT, double* segmentT) {
  ZnxGeoPoint2 e = s1 - s0;
  double cross = Cross(direction, e);
  ZnxGeoPoint2 w = s0 - origin;
  if (std::fabs(cross) < ZnxGeoTolerance::kLinear) {
    // Parallel: only a ray running along the segment's line can meet it.
    double dl = Length(direction);
    if (dl < ZnxGeoTolerance::kLinear) return false;
    if (std::fabs(Cross(w, direction)) / dl >= ZnxGeoTolerance::kLinear) return false;
    double t0 = ProjectionParameter(s0 - origin, direction), t1 = ProjectionParameter(s1 - origin, direction);
    if (std::max(t0, t1) < 0.0) return false;
    // Ray (0,0)+(1,0)t and segment (5,0)-(2,0) give t0 5 and t1 2, so t = 2 and segmentT = 1. A
    // segment straddling the origin clamps t to 0.
    double t = std::max(0.0, std::min(t0, t1));
    if (rayT) *rayT = t;
    if (segmentT) *segmentT = ProjectionParameter(origin + direction * t - s0, e);
    return true;
  }
  double t = Cross(w, e) / cross;
  double u = Cross(w, direction) / cross;
  if (t < 0.0 || u < 0.0 || u > 1.0) return false;
  if (rayT) *rayT = t;
  if (segmentT) *segmentT = u;
  return true;
}

bool TriangleBoxOverlap(const ZnxGeoPoint2f& centre, const ZnxGeoPoint2f& halfSize, const ZnxGeoPoint2f& p0,
                        const ZnxGeoPoint2f& p1, const ZnxGeoPoint2f& p2) {
  const ZnxGeoPoint2f v[3] = {p0 - centre, p1 - centre, p2 - centre};
  // Box axes.
  if (std::min({v[0].x, v[1].x, v[2].x}) > halfSize.x || std::max({v[0].x, v[1].x, v[2].x}) < -halfSize.x)
    return false;
  if (std::min({v[0].y, v[1].y, v[2].y}) > halfSize.y || std::max({v[0].y, v[1].y, v[2].y}) < -halfSize.y)
    return false;
  // Edge normals.
  for (int i = 0; i < 3; ++i) {
    ZnxGeoPoint2f e = v[(i + 1) % 3] - v[i];
    // Both the projections and the box radius scale with |n|, so n needs no normalising.
    ZnxGeoPoint2f n{-e.y, e.x};
    float a = Dot(n, v[0]), b = Dot(n, v[1]), c = Dot(n, v[2]);
    float r = halfSize.x * std::fabs(n.x) + halfSize.y * std::fabs(n.y);
    // For v (1.8,0.5), (0.5,1.8), (3,3) and the unit box, the first edge gives n (-1.3,-1.3),
    // projections -2.99, -2.99, -7.8 and r 2.6, so the triangle is separated. Equal values do not
    // separate, so touching counts as overlap.
    if (std::min({a, b, c}) > r || std::max({a, b, c}) < -r) return false;
  }
  return true;
}

bool SlabTest(const ZnxGeoPoint2& origin, const ZnxGeoPoint2& direction, const ZnxGeoBox2& box, double* tmin,
              double* tmax) {
  // *tmin and *tmax must be set by the caller; each slab only narrows them.
  if (box.IsEmpty()) return false;
  const double o[2] = {origin.x, origin.y}, d[2] = {direction.x, direction.y};
  const double lo[2] = {box.lowerX, box.lowerY}, hi[2] = {box.upperX, box.upperY};
  for (int axis = 0; axis < 2; ++axis) {
    if (d[axis] == 0.0) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis]) return false;
      continue;
    }
    double inv = 1.0 / d[axis];
    double ta = (lo[axis] - o[axis]) * inv, tb = (hi[axis] - o[axis]) * inv;
    // For origin (-2,0.5), direction (1,0) and box (0,0)-(1,1), x gives [2, 3] and y is parallel
    // with 0.5 inside, leaving [2, 3].
    if (ta > tb) std::swap(ta, tb);
    *tmin = std::max(*tmin, ta);
    *tmax = std::min(*tmax, tb);
    if (*tmin > *tmax) return false;
  }
  return true;
}
