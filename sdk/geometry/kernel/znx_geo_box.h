#pragma once
// Axis-aligned boxes and intervals. A box is empty when its lower x exceeds its upper x;
// an empty box ignores Extend, so a box over points starts from the first point.

#include "sdk/geometry/kernel/znx_geo_point.h"

struct ZnxGeoInterval {
  double lower = 1.0, upper = 0.0;

  ZnxGeoInterval() = default;
  ZnxGeoInterval(double lo, double hi) : lower(lo), upper(hi) {}
  static ZnxGeoInterval FromValue(double v) { return {v, v}; }
  static ZnxGeoInterval FromValues(double a, double b) { return a < b ? ZnxGeoInterval{a, b} : ZnxGeoInterval{b, a}; }

  bool IsEmpty() const { return lower > upper; }
  void Extend(double v);
  void Unite(const ZnxGeoInterval& other);
  double Centre() const { return (lower + upper) * 0.5; }
  // upper - lower, or -1 when empty.
  double Length() const { return IsEmpty() ? -1.0 : upper - lower; }
  bool Contains(double v, double t) const;
  bool Contains(const ZnxGeoInterval& other, double t) const;
  bool Overlaps(const ZnxGeoInterval& other, double t) const;
  double DistanceToPoint(double v) const;
  double DistanceBetween(const ZnxGeoInterval& other) const;
};

// The overlap of a and b; an overlap inverted by less than t comes back with its ends
// exchanged, a larger inversion gives (0, 0); an empty input gives the other input.
ZnxGeoInterval IntersectWithTolerance(const ZnxGeoInterval& a, const ZnxGeoInterval& b, double t);
bool NearlyEqual(const ZnxGeoInterval& a, const ZnxGeoInterval& b, double t);
bool Equal(const ZnxGeoInterval& a, const ZnxGeoInterval& b);
inline bool NotEqual(const ZnxGeoInterval& a, const ZnxGeoInterval& b) { return !Equal(a, b); }

struct ZnxGeoBox2 {
  double lowerX = 1.0, lowerY = 1.0, upperX = 0.0, upperY = 0.0;

  ZnxGeoBox2() = default;
  ZnxGeoBox2(double lx, double ly, double ux, double uy) : lowerX(lx), lowerY(ly), upperX(ux), upperY(uy) {}
  explicit ZnxGeoBox2(const ZnxGeoPoint2& p) : lowerX(p.x), lowerY(p.y), upperX(p.x), upperY(p.y) {}
  ZnxGeoBox2(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b);

  bool IsEmpty() const { return lowerX > upperX; }
  ZnxGeoPoint2 Lower() const { return {lowerX, lowerY}; }
  ZnxGeoPoint2 Upper() const { return {upperX, upperY}; }
  void Extend(const ZnxGeoPoint2& p) { Extend(p.x, p.y); }
  void Extend(double x, double y);
  void Unite(const ZnxGeoBox2& other);
  void Intersect(const ZnxGeoBox2& other);
  ZnxGeoPoint2 Centre() const { return {(lowerX + upperX) * 0.5, (lowerY + upperY) * 0.5}; }
  ZnxGeoPoint2 Size() const;
  double Area() const;
  bool Contains(const ZnxGeoPoint2& p, double t) const;
  bool Contains(const ZnxGeoBox2& other, double t) const;
  bool Overlaps(const ZnxGeoBox2& other, double t) const;
  double DistanceToPoint(const ZnxGeoPoint2& p) const;
  double DistanceBetween(const ZnxGeoBox2& other) const;
};

bool NearlyEqual(const ZnxGeoBox2& a, const ZnxGeoBox2& b, double t);
bool Equal(const ZnxGeoBox2& a, const ZnxGeoBox2& b);
inline bool NotEqual(const ZnxGeoBox2& a, const ZnxGeoBox2& b) { return !Equal(a, b); }

// Bit 1 left of the box, 2 right, 4 below, 8 above.
int Outcode(const ZnxGeoBox2& box, const ZnxGeoPoint2& p);
// 0: both ends outside on one side; 1: both inside; 2: exactly one inside; 3: both outside
// on different sides and the segment passes through the box; 4: likewise, but it misses.
int ClassifySegment(const ZnxGeoBox2& box, const ZnxGeoPoint2& a, const ZnxGeoPoint2& b);
// Starts from the first point; an empty list gives the empty box.
ZnxGeoBox2 BoundingBox(int n, const ZnxGeoPoint2* points);

struct ZnxGeoBox3 {
  double lowerX = 1.0, lowerY = 1.0, lowerZ = 1.0, upperX = 0.0, upperY = 0.0, upperZ = 0.0;

  ZnxGeoBox3() = default;
  ZnxGeoBox3(double lx, double ly, double lz, double ux, double uy, double uz)
      : lowerX(lx), lowerY(ly), lowerZ(lz), upperX(ux), upperY(uy), upperZ(uz) {}
  explicit ZnxGeoBox3(const ZnxGeoPoint3& p)
      : lowerX(p.x), lowerY(p.y), lowerZ(p.z), upperX(p.x), upperY(p.y), upperZ(p.z) {}
  ZnxGeoBox3(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b);

  bool IsEmpty() const { return lowerX > upperX; }
  ZnxGeoPoint3 Lower() const { return {lowerX, lowerY, lowerZ}; }
  ZnxGeoPoint3 Upper() const { return {upperX, upperY, upperZ}; }
  void Extend(const ZnxGeoPoint3& p) { Extend(p.x, p.y, p.z); }
  void Extend(double x, double y, double z);
  void Unite(const ZnxGeoBox3& other);
  ZnxGeoPoint3 Centre() const {
    return {(lowerX + upperX) * 0.5, (lowerY + upperY) * 0.5, (lowerZ + upperZ) * 0.5};
  }
  ZnxGeoPoint3 Size() const;
  double Volume() const;
  bool Contains(const ZnxGeoPoint3& p, double t) const;
  bool Contains(const ZnxGeoBox3& other, double t) const;
  bool Overlaps(const ZnxGeoBox3& other, double t) const;
  double DistanceToPoint(const ZnxGeoPoint3& p) const;
  double DistanceBetween(const ZnxGeoBox3& other) const;
};

bool NearlyEqual(const ZnxGeoBox3& a, const ZnxGeoBox3& b, double t);
bool Equal(const ZnxGeoBox3& a, const ZnxGeoBox3& b);
inline bool NotEqual(const ZnxGeoBox3& a, const ZnxGeoBox3& b) { return !Equal(a, b); }
