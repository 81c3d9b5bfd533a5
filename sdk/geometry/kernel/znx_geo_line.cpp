/*
 * Line, plane and frame routines for the kernel. A ZnxGeoLine3 carries a ZnxGeoDirection3, so its
 * parameters measure distance, whereas ZnxGeoRawLine3 and ZnxGeoLine2 keep the raw vector and
 * their parameters are fractions of it; ParameterAlong serves both. LinePlaneIntersection
 * underlies the line-line, plane-plane, three-plane and line-box routines, and SolveQuadratic
 * underlies LineCylinder. Frames pair an origin and normal with in-plane vectors u and v that
 * OrthogonaliseFrameV makes perpendicular.
 */
#include "sdk/geometry/kernel/znx_geo_line.h"

#include <algorithm>
#include <cmath>

#include "sdk/geometry/kernel/znx_geo_tolerance.h"

namespace {

constexpr double kTol = ZnxGeoTolerance::kLinear;

double Clamp(double t, double lo, double hi) { return t < lo ? lo : (t > hi ? hi : t); }

template <class P, class D>
double ParameterAlong(const P& offset, const D& d) {
  // Returns offset.d / |d|^2, so the end of d is 1; a d shorter than kTol gives 0, which also
  // covers invalid, zeroed directions.
  double len = Length(d);
  if (len < kTol) return 0.0;
  return Dot(offset, d) / (len * len);
}

}  // namespace

ZnxGeoLine3 LineThrough(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b) {
  // Coincident points give an invalid direction.
  return {a, ZnxGeoDirection3(b - a)};
}

ZnxGeoRawLine3 RawLine(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b) { return {a, b - a}; }
ZnxGeoLine2 RawLine(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b) { return {a, b - a}; }

double ParameterOf(const ZnxGeoPoint2& p, const ZnxGeoLine2& l) { return ParameterAlong(p - l.origin, l.direction); }
double ParameterOf(const ZnxGeoPoint3& p, const ZnxGeoLine3& l) {
  return ParameterAlong(p - l.origin, l.direction.AsPoint());
}
double ParameterOf(const ZnxGeoPoint3& p, const ZnxGeoRawLine3& l) { return ParameterAlong(p - l.origin, l.direction); }

ZnxGeoPoint2 ClosestPoint(const ZnxGeoPoint2& p, const ZnxGeoLine2& l, double* t) {
  double s = ParameterOf(p, l);
  if (t) *t = s;
  return PointAt(l, s);
}
ZnxGeoPoint3 ClosestPoint(const ZnxGeoPoint3& p, const ZnxGeoLine3& l, double* t) {
  double s = ParameterOf(p, l);
  if (t) *t = s;
  return PointAt(l, s);
}
ZnxGeoPoint3 ClosestPoint(const ZnxGeoPoint3& p, const ZnxGeoRawLine3& l, double* t) {
  double s = ParameterOf(p, l);
  if (t) *t = s;
  return PointAt(l, s);
}
ZnxGeoPoint2 ClosestPointOnSegment(const ZnxGeoPoint2& p, const ZnxGeoLine2& l, double lo, double hi, double* t) {
  double s = Clamp(ParameterOf(p, l), lo, hi);
  if (t) *t = s;
  return PointAt(l, s);
}
ZnxGeoPoint3 ClosestPointOnSegment(const ZnxGeoPoint3& p, const ZnxGeoLine3& l, double lo, double hi, double* t) {
  double s = Clamp(ParameterOf(p, l), lo, hi);
  if (t) *t = s;
  return PointAt(l, s);
}
ZnxGeoPoint3 ClosestPointOnSegment(const ZnxGeoPoint3& p, const ZnxGeoRawLine3& l, double lo, double hi,
                                   double* t) {
  double s = Clamp(ParameterOf(p, l), lo, hi);
  if (t) *t = s;
  return PointAt(l, s);
}

double DistanceToLine(const ZnxGeoPoint2& p, const ZnxGeoLine2& l) { return Distance(p, ClosestPoint(p, l)); }
double DistanceToLine(const ZnxGeoPoint3& p, const ZnxGeoLine3& l) { return Distance(p, ClosestPoint(p, l)); }

bool LinesCoincide(const ZnxGeoLine3& a, const ZnxGeoLine3& b) {
  // Parallel accepts opposite directions, so reversed lines still coincide.
  return Parallel(a.direction, b.direction, ZnxGeoTolerance::kCosAngle) && DistanceToLine(a.origin, b) < kTol;
}

ZnxGeoPoint3 LinePlaneIntersection(const ZnxGeoLine3& line, const ZnxGeoPlane3& plane, double t, bool* hit) {
  double c = Dot(line.direction, plane.normal);
  // t bounds |direction . normal|, which is the cosine of the angle between them when both are
  // unit. Below t the line counts as parallel and its origin is returned.
  if (std::fabs(c) < t) {
    *hit = false;
    return line.origin;
  }
  *hit = true;
  // k is the origin's signed height over the plane divided by c. Origin (1,1,7) with direction
  // (0,0,-1) against z = 2 gives k = 5 / -1, and origin - d k = (1,1,2).
  double k = (Dot(plane.normal, line.origin) - Dot(plane.normal, plane.origin)) / c;
  return line.origin - line.direction.AsPoint() * k;
}

ZnxGeoPoint3 LineLineClosestPoint(const ZnxGeoLine3& l1, const ZnxGeoLine3& l2, bool* hit) {
  ZnxGeoPoint3 n = Cross(l1.direction, l2.direction);
  // With unit directions, |n|^2 is the squared sine of the angle between the lines.
  if (LengthSquared(n) < ZnxGeoTolerance::kSinSquaredAngle) {
    *hit = false;
    return l2.origin;
  }
  // The plane holding l1 and the common perpendicular meets l2 at its nearest point.
  ZnxGeoPlane3 plane{l1.origin, ZnxGeoDirection3(Cross(n, l1.direction))};
  // The zero threshold reports no hit only in an exactly parallel case, and the returned point
  // lies on l2. For l1 along x at y 1 and l2 through (2,-3,5) along y, the plane is y = 1 and the
  // result is (2,1,5).
  return LinePlaneIntersection(l2, plane, 0.0, hit);
}

bool PlanePlaneLine(const ZnxGeoPlane3& a, const ZnxGeoPlane3& b, ZnxGeoLine3* line) {
  ZnxGeoDirection3 dir(Cross(a.normal, b.normal));
  // Parallel planes give a zero cross product and no line.
  if (!dir.IsValid()) return false;
  // A line inside plane a, across the intersection, finds a common point on plane b.
  ZnxGeoLine3 inA{a.origin, ZnxGeoDirection3(Cross(dir, a.normal))};
  bool hit = false;
  ZnxGeoPoint3 p = LinePlaneIntersection(inA, b, 0.0, &hit);
  if (!hit) return false;
  *line = {p, dir};
  return true;
}

bool ThreePlanePoint(const ZnxGeoPlane3& a, const ZnxGeoPlane3& b, const ZnxGeoPlane3& c, ZnxGeoPoint3* point) {
  ZnxGeoLine3 line;
  if (!PlanePlaneLine(a, b, &line)) return false;
  bool hit = false;
  // Plane c is accepted only when the meeting line is at least kLinear away from parallel to it.
  ZnxGeoPoint3 p = LinePlaneIntersection(line, c, ZnxGeoTolerance::kLinear, &hit);
  if (!hit) return false;
  *point = p;
  return true;
}

double SignedDistance(const ZnxGeoPlane3& plane, const ZnxGeoPoint3& p) { return Dot(p - plane.origin, plane.normal); }

bool PlanesCoincide(const ZnxGeoPlane3& a, const ZnxGeoPlane3& b) {
  return Parallel(a.normal, b.normal, ZnxGeoTolerance::kCosAngle) && std::fabs(SignedDistance(b, a.origin)) < kTol;
}

ZnxGeoPlane3 PlaneThrough(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b, const ZnxGeoPoint3& c) {
  return {a, ZnxGeoDirection3(Cross(b - a, c - a))};
}

ZnxGeoPlane3 PlaneFromVectors(const ZnxGeoPoint3& o, const ZnxGeoPoint3& u, const ZnxGeoPoint3& v) {
  return {o, ZnxGeoDirection3(Cross(u, v))};
}

ZnxGeoLine3 Translate(const ZnxGeoLine3& l, const ZnxGeoPoint3& v) { return {l.origin + v, l.direction}; }
ZnxGeoPlane3 Translate(const ZnxGeoPlane3& p, const ZnxGeoPoint3& v) { return {p.origin + v, p.normal}; }
ZnxGeoPlaneFrame3 Translate(const ZnxGeoPlaneFrame3& f, const ZnxGeoPoint3& v) {
  ZnxGeoPlaneFrame3 r = f;
  r.origin = f.origin + v;
  return r;
}
ZnxGeoLine3 Reverse(const ZnxGeoLine3& l) { return {l.origin, -l.direction}; }
ZnxGeoPlaneFrame3 Reverse(const ZnxGeoPlaneFrame3& f) {
  ZnxGeoPlaneFrame3 r = f;
  r.normal = -f.normal;
  return r;
}

ZnxGeoInterval LineBoxInterval(const ZnxGeoLine3& line, const ZnxGeoBox3& box) {
  if (box.IsEmpty()) return ZnxGeoInterval();
  const double lower[3] = {box.lowerX, box.lowerY, box.lowerZ};
  const double upper[3] = {box.upperX, box.upperY, box.upperZ};
  int hits = 0;
  double lo = 0.0, hi = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      // The face plane needs only the face's bound on its own axis, so the other coordinates of
      // the origin are 0.
      ZnxGeoPoint3 o{0.0, 0.0, 0.0};
      double n[3] = {0.0, 0.0, 0.0};
      n[axis] = 1.0;
      double v = side == 0 ? lower[axis] : upper[axis];
      (axis == 0 ? o.x : axis == 1 ? o.y : o.z) = v;
      ZnxGeoPlane3 face{o, ZnxGeoDirection3(n[0], n[1], n[2])};
      bool hit = false;
      ZnxGeoPoint3 p = LinePlaneIntersection(line, face, ZnxGeoTolerance::kSinSquaredAngle, &hit);
      // Faces parallel to the line are skipped, as are points on a face's plane that fall outside
      // the box widened by kTol.
      if (!hit || !box.Contains(p, kTol)) continue;
      double t = ParameterOf(p, line);
      // A line from (-1,1,1) along x meets x = 0 at t 1 and x = 2 at t 3, giving [1, 3]. A line
      // through an edge or corner hits several faces at one point, and each of those hits is
      // counted.
      if (hits == 0) lo = hi = t;
      lo = std::min(lo, t);
      hi = std::max(hi, t);
      ++hits;
    }
  }
  if (hits < 2) return ZnxGeoInterval();
  return ZnxGeoInterval(lo, hi);
}

int SolveQuadratic(double a, double b, double c, double roots[2]) {
  // Both thresholds are absolute: a leading coefficient below kTol drops to the linear case, and a
  // b below kTol as well means no roots.
  if (std::fabs(a) < kTol) {
    if (std::fabs(b) < kTol) return 0;
    roots[0] = -c / b;
    return 1;
  }
  double h = b / (2.0 * a);
  double ah2 = a * h * h;
  // a h^2 = b^2 / (4a); when it is negligible, the equation is taken as a x^2 + c = 0.
  if (std::fabs(ah2) < kTol) {
    if (std::fabs(c) < kTol) {
      roots[0] = roots[1] = 0.0;
      return 2;
    }
    if (c > 0.0) return 0;
    double r = -c / a;
    if (r < 0.0) return 0;
    r = std::sqrt(r);
    roots[0] = -r;
    roots[1] = r;
    return 2;
  }
  // Written in terms of q = c / (a h^2) so that neither root loses precision to cancellation.
  double q = c / ah2;
  // q = 4ac / b^2, so 1 - q < 0 is a negative discriminant.
  if (1.0 - q < 0.0) return 0;
  double s = -1.0 - std::sqrt(1.0 - q);
  // r0 is the larger-magnitude root, and r1 follows from r0 r1 = c/a = q h^2. For 1, -3, 2: h is
  // -1.5, q 8/9, s -4/3, r0 2 and r1 1.
  double r0 = s * h, r1 = q * h / s;
  roots[0] = std::min(r0, r1);
  roots[1] = std::max(r0, r1);
  return 2;
}

int LineCylinder(const ZnxGeoLine3& line, const ZnxGeoLine3& axis, double r, double roots[2]) {
  if (!axis.direction.IsValid()) return 0;
  // Coordinates across the axis: two unit vectors perpendicular to it.
  ZnxGeoDirection3 y(AnyPerpendicular(axis.direction));
  ZnxGeoDirection3 z(Cross(axis.direction, y));
  ZnxGeoPoint3 off = line.origin - axis.origin;
  double py = Dot(off, y), pz = Dot(off, z);
  double dy = Dot(line.direction, y), dz = Dot(line.direction, z);
  double a = dy * dy + dz * dz;
  // A line parallel to the axis does not move across the cross-section and gets no roots.
  if (std::fabs(a) < kTol) return 0;
  // Solves |p + t d|^2 = r^2 in the cross-section. A line from (-5,0,3) along x, around the z axis
  // with r 2, gives 3 and 7.
  int n = SolveQuadratic(a, 2.0 * (py * dy + pz * dz), py * py + pz * pz - r * r, roots);
  // A tangent's two roots closer than kTol count once.
  if (n == 2 && std::fabs(roots[1] - roots[0]) < kTol) n = 1;
  return n;
}

ZnxGeoPoint3 OrthogonaliseFrameV(const ZnxGeoDirection3& normal, const ZnxGeoPoint3& u, const ZnxGeoPoint3& v,
                                 bool equalLength) {
  ZnxGeoDirection3 w(Cross(normal, u));
  // w lies in the plane, perpendicular to u. For u (2,0,0), v (1,1,0) and normal z, w is (0,1,0)
  // and r is (0,1,0), which equalLength turns into (0,2,0).
  ZnxGeoPoint3 r = ProjectOnto(v, w);
  if (equalLength) {
    double len = Length(r);
    // r is scaled to |u| unless it is shorter than kTol, in which case it is left as is.
    if (len >= kTol) r = r * (Length(u) / len);
  }
  return r;
}

ZnxGeoPlaneFrame3 FrameFromAxes(const ZnxGeoPoint3& origin, const ZnxGeoDirection3& normal, const ZnxGeoPoint3& u,
                                const ZnxGeoPoint3& v, bool equalLength) {
  return {origin, normal, u, OrthogonaliseFrameV(normal, u, v, equalLength)};
}

ZnxGeoPlaneFrame3 FrameFromVectors(const ZnxGeoPoint3& origin, const ZnxGeoPoint3& u, const ZnxGeoPoint3& v,
                                   bool equalLength) {
  return FrameFromAxes(origin, ZnxGeoDirection3(Cross(u, v)), u, v, equalLength);
}

ZnxGeoPlaneFrame3 FrameThrough(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b, const ZnxGeoPoint3& c) {
  return FrameFromVectors(a, b - a, c - a, true);
}

ZnxGeoPoint3 FramePoint(const ZnxGeoPlaneFrame3& f, double u, double v) { return f.origin + f.u * u + f.v * v; }

ZnxGeoPoint2 FrameCoordinates(const ZnxGeoPlaneFrame3& f, const ZnxGeoPoint3& p) {
  ZnxGeoPoint3 d = p - f.origin;
  // Each coordinate is a separate projection, exact when u and v are perpendicular as
  // OrthogonaliseFrameV makes them. u (2,0,0), v (0,2,0) and p (1,3,4) give (0.5, 1.5).
  return {ParameterAlong(d, f.u), ParameterAlong(d, f.v)};
}

ZnxGeoPoint2 ProjectOnFrame(const ZnxGeoPlaneFrame3& f, const ZnxGeoPoint3& p, ZnxGeoPoint3* onPlane) {
  ZnxGeoPoint2 uv = FrameCoordinates(f, p);
  if (onPlane) *onPlane = FramePoint(f, uv.x, uv.y);
  return uv;
}
