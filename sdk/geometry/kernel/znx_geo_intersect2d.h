#pragma once
// Planar intersection tests: segments, rays, triangles against boxes, and the near-collinear
// test of three points.

#include "sdk/geometry/kernel/znx_geo_box.h"
#include "sdk/geometry/kernel/znx_geo_line.h"

struct ZnxGeoSegmentHit {
  bool hit = false;
  // Parameter along the first segment; -1 when not set.
  double parameter = -1.0;
  ZnxGeoPoint2 point;
  // Set when the segments meet in one point rather than along an overlap.
  bool singlePoint = false;
};

// Ends within t of each other count as meeting; crossings just beyond an end are accepted
// when they lie within t of that end.
ZnxGeoSegmentHit SegmentIntersection2D(const ZnxGeoPoint2& p0, const ZnxGeoPoint2& p1, const ZnxGeoPoint2& q0,
                                       const ZnxGeoPoint2& q1, double t);

// True when one point lies within t * |longest side| of the longest side's line, or two
// points coincide within t.
bool NearlyCollinear(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b, const ZnxGeoPoint2& c, double t);

struct ZnxGeoLineLineResult {
  bool parallel = false;
  double ta = 0.0, tb = 0.0;
  // Both parameters lie in [0, 1].
  bool withinBoth = false;
};
ZnxGeoLineLineResult LineLine2D(const ZnxGeoLine2& a, const ZnxGeoLine2& b);

// Ray origin + t * direction (t >= 0) against the segment s0-s1. On a hit gives the ray's
// parameter and the segment's parameter of the nearest meeting point.
bool RaySegment2D(const ZnxGeoPoint2& origin, const ZnxGeoPoint2& direction, const ZnxGeoPoint2& s0,
                  const ZnxGeoPoint2& s1, double* rayT, double* segmentT);

// Separating-axis test of a triangle against the box centre +- halfSize.
bool TriangleBoxOverlap(const ZnxGeoPoint2f& centre, const ZnxGeoPoint2f& halfSize, const ZnxGeoPoint2f& p0,
                        const ZnxGeoPoint2f& p1, const ZnxGeoPoint2f& p2);

// Narrows [tmin, tmax] of the ray to the box's slabs; false when nothing is left.
bool SlabTest(const ZnxGeoPoint2& origin, const ZnxGeoPoint2& direction, const ZnxGeoBox2& box, double* tmin,
              double* tmax);
