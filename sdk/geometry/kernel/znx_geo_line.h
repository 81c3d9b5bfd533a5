#pragma once
// Lines, planes and plane frames of the geometry kernel, with the queries between them.
// Degenerate input never fails: a no-hit flag, an invalid direction or a stated fallback
// value carries it.

#include "sdk/geometry/kernel/znx_geo_box.h"
#include "sdk/geometry/kernel/znx_geo_point.h"

// Direction not normalised.
struct ZnxGeoLine2 {
  ZnxGeoPoint2 origin;
  ZnxGeoPoint2 direction;
};

struct ZnxGeoLine3 {
  ZnxGeoPoint3 origin;
  ZnxGeoDirection3 direction;
};

// A 3D line whose direction keeps its length, so that parameters 0 and 1 are the ends of a
// segment.
struct ZnxGeoRawLine3 {
  ZnxGeoPoint3 origin;
  ZnxGeoPoint3 direction;
};

struct ZnxGeoPlane3 {
  ZnxGeoPoint3 origin;
  ZnxGeoDirection3 normal;
};

struct ZnxGeoPlaneFrame3 {
  ZnxGeoPoint3 origin;
  ZnxGeoDirection3 normal;
  ZnxGeoPoint3 u;
  ZnxGeoPoint3 v;
};

ZnxGeoLine3 LineThrough(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b);
ZnxGeoRawLine3 RawLine(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b);
ZnxGeoLine2 RawLine(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b);

inline ZnxGeoPoint2 PointAt(const ZnxGeoLine2& l, double t) { return l.origin + l.direction * t; }
inline ZnxGeoPoint3 PointAt(const ZnxGeoLine3& l, double t) { return l.origin + l.direction.AsPoint() * t; }
inline ZnxGeoPoint3 PointAt(const ZnxGeoRawLine3& l, double t) { return l.origin + l.direction * t; }

// (p - origin).d / |d|^2, or 0 for a direction shorter than the linear tolerance.
double ParameterOf(const ZnxGeoPoint2& p, const ZnxGeoLine2& l);
double ParameterOf(const ZnxGeoPoint3& p, const ZnxGeoLine3& l);
double ParameterOf(const ZnxGeoPoint3& p, const ZnxGeoRawLine3& l);

// The foot of p on the line; the segment forms clamp the parameter to [lo, hi] first.
ZnxGeoPoint2 ClosestPoint(const ZnxGeoPoint2& p, const ZnxGeoLine2& l, double* t = nullptr);
ZnxGeoPoint3 ClosestPoint(const ZnxGeoPoint3& p, const ZnxGeoLine3& l, double* t = nullptr);
ZnxGeoPoint3 ClosestPoint(const ZnxGeoPoint3& p, const ZnxGeoRawLine3& l, double* t = nullptr);
ZnxGeoPoint2 ClosestPointOnSegment(const ZnxGeoPoint2& p, const ZnxGeoLine2& l, double lo, double hi,
                                   double* t = nullptr);
ZnxGeoPoint3 ClosestPointOnSegment(const ZnxGeoPoint3& p, const ZnxGeoLine3& l, double lo, double hi,
                                   double* t = nullptr);
ZnxGeoPoint3 ClosestPointOnSegment(const ZnxGeoPoint3& p, const ZnxGeoRawLine3& l, double lo, double hi,
                                   double* t = nullptr);

double DistanceToLine(const ZnxGeoPoint2& p, const ZnxGeoLine2& l);
double DistanceToLine(const ZnxGeoPoint3& p, const ZnxGeoLine3& l);
bool LinesCoincide(const ZnxGeoLine3& a, const ZnxGeoLine3& b);

// The line's origin and hit = false when the line runs parallel to the plane (|d.n| < t).
ZnxGeoPoint3 LinePlaneIntersection(const ZnxGeoLine3& line, const ZnxGeoPlane3& plane, double t, bool* hit);
// The point of l2 nearest to l1; hit = false for parallel lines.
ZnxGeoPoint3 LineLineClosestPoint(const ZnxGeoLine3& l1, const ZnxGeoLine3& l2, bool* hit);
// False for parallel planes.
bool PlanePlaneLine(const ZnxGeoPlane3& a, const ZnxGeoPlane3& b, ZnxGeoLine3* line);
bool ThreePlanePoint(const ZnxGeoPlane3& a, const ZnxGeoPlane3& b, const ZnxGeoPlane3& c, ZnxGeoPoint3* point);

double SignedDistance(const ZnxGeoPlane3& plane, const ZnxGeoPoint3& p);
inline bool AbovePlane(const ZnxGeoPoint3& p, const ZnxGeoPlane3& plane, double t) {
  return SignedDistance(plane, p) >= -t;
}
bool PlanesCoincide(const ZnxGeoPlane3& a, const ZnxGeoPlane3& b);
ZnxGeoPlane3 PlaneThrough(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b, const ZnxGeoPoint3& c);
ZnxGeoPlane3 PlaneFromVectors(const ZnxGeoPoint3& o, const ZnxGeoPoint3& u, const ZnxGeoPoint3& v);

ZnxGeoLine3 Translate(const ZnxGeoLine3& l, const ZnxGeoPoint3& v);
ZnxGeoPlane3 Translate(const ZnxGeoPlane3& p, const ZnxGeoPoint3& v);
ZnxGeoPlaneFrame3 Translate(const ZnxGeoPlaneFrame3& f, const ZnxGeoPoint3& v);
ZnxGeoLine3 Reverse(const ZnxGeoLine3& l);
ZnxGeoPlaneFrame3 Reverse(const ZnxGeoPlaneFrame3& f);

// Parameters of the line inside the box; empty when it meets fewer than two faces.
ZnxGeoInterval LineBoxInterval(const ZnxGeoLine3& line, const ZnxGeoBox3& box);
// Parameters where the line meets the infinite cylinder of radius r around the axis line;
// returns how many (0, 1 or 2), the smaller first.
int LineCylinder(const ZnxGeoLine3& line, const ZnxGeoLine3& axis, double r, double roots[2]);
// Real roots of a t^2 + b t + c = 0, the smaller first; returns their count.
int SolveQuadratic(double a, double b, double c, double roots[2]);

ZnxGeoPlaneFrame3 FrameFromVectors(const ZnxGeoPoint3& origin, const ZnxGeoPoint3& u, const ZnxGeoPoint3& v,
                                   bool equalLength);
ZnxGeoPlaneFrame3 FrameThrough(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b, const ZnxGeoPoint3& c);
ZnxGeoPlaneFrame3 FrameFromAxes(const ZnxGeoPoint3& origin, const ZnxGeoDirection3& normal,
                                const ZnxGeoPoint3& u, const ZnxGeoPoint3& v, bool equalLength);
// V's component along normal x U, rescaled to U's length when asked.
ZnxGeoPoint3 OrthogonaliseFrameV(const ZnxGeoDirection3& normal, const ZnxGeoPoint3& u, const ZnxGeoPoint3& v,
                                 bool equalLength);
ZnxGeoPoint3 FramePoint(const ZnxGeoPlaneFrame3& f, double u, double v);
ZnxGeoPoint2 FrameCoordinates(const ZnxGeoPlaneFrame3& f, const ZnxGeoPoint3& p);
ZnxGeoPoint2 ProjectOnFrame(const ZnxGeoPlaneFrame3& f, const ZnxGeoPoint3& p, ZnxGeoPoint3* onPlane);
