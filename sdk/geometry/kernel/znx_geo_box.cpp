/*
 * Implements closed intervals and axis-aligned 2D and 3D boxes whose empty state is lower > upper
 * on the first axis, which the default constructors produce. Nearly every member checks emptiness
 * first: Extend and Unite on an empty receiver change nothing, uniting with an empty argument
 * empties the receiver, Contains and Overlaps report true when either side is empty, distances
 * report 0, and Size, Area and Volume report -1. Per-axis work goes through Gap and RangeGap, and
 * the 2D segment test combines outcodes with a clip of the segment's parameter against each slab.
 */
#include "sdk/geometry/kernel/znx_geo_box.h"

#include <algorithm>
#include <cmath>

namespace {

// Gap between a value and [lo, hi]; 0 inside.
double Gap(double v, double lo, double hi) {
  // For v = 5 and [1, 3] this gives 5 - 3 = 2; for v = 0 it gives 1 - 0 = 1.
  if (v < lo) return lo - v;
  if (v > hi) return v - hi;
  return 0.0;
}

// One-axis distance between [alo, ahi] and [blo, bhi], 0 when they share any value: [0,1] and
// [3,4] give 3 - 1 = 2.
double RangeGap(double alo, double ahi, double blo, double bhi) {
  if (bhi < alo) return alo - bhi;
  if (blo > ahi) return blo - ahi;
  return 0.0;
}

// Strict, so a tolerance of 0 counts no two values as close, not even equal ones.
bool Close(double a, double b, double t) { return std::fabs(a - b) < t; }

}  // namespace

// Intervals.

void ZnxGeoInterval::Extend(double v) {
  // An empty interval stays empty, so a range over values has to start from FromValue of the
  // first.
  if (IsEmpty()) return;
  lower = std::min(lower, v);
  upper = std::max(upper, v);
}

void ZnxGeoInterval::Unite(const ZnxGeoInterval& other) {
  if (other.IsEmpty()) {
    *this = ZnxGeoInterval();
    return;
  }
  if (IsEmpty()) return;
  lower = std::min(lower, other.lower);
  upper = std::max(upper, other.upper);
}

bool ZnxGeoInterval::Contains(double v, double t) const {
  if (IsEmpty()) return true;
  // The tolerance widens both ends: [0, 1] with t = 0.1 accepts -0.1 through 1.1.
  return v >= lower - t && v <= upper + t;
}

bool ZnxGeoInterval::Contains(const ZnxGeoInterval& other, double t) const {
  if (IsEmpty() || other.IsEmpty()) return true;
  return other.lower >= lower - t && other.upper <= upper + t;
}

bool ZnxGeoInterval::Overlaps(const ZnxGeoInterval& other, double t) const {
  if (IsEmpty() || other.IsEmpty()) return true;
  // Strict on both sides: [0,1] and [1,2] with t = 0 do not overlap, since 1 < 1 fails; any t > 0
  // makes them overlap.
  return other.lower < upper + t && other.upper > lower - t;
}

double ZnxGeoInterval::DistanceToPoint(double v) const {
  return IsEmpty() ? 0.0 : Gap(v, lower, upper);
}

double ZnxGeoInterval::DistanceBetween(const ZnxGeoInterval& other) const {
  if (IsEmpty() || other.IsEmpty()) return 0.0;
  return RangeGap(lower, upper, other.lower, other.upper);
}

ZnxGeoInterval IntersectWithTolerance(const ZnxGeoInterval& a, const ZnxGeoInterval& b, double t) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  // Example: a = [0, 1] and b = [1.05, 2] give r = (1.05, 1); with t = 0.1 the inversion 0.05 is
  // below t and the result is [1, 1.05], with t = 0.01 it is (0, 0).
  ZnxGeoInterval r(std::max(a.lower, b.lower), std::min(a.upper, b.upper));
  if (r.lower <= r.upper) return r;
  // Ranges that miss each other by less than the tolerance still touch.
  if (r.lower - r.upper < t) return ZnxGeoInterval(r.upper, r.lower);
  return ZnxGeoInterval(0.0, 0.0);
}

bool NearlyEqual(const ZnxGeoInterval& a, const ZnxGeoInterval& b, double t) {
  return Close(a.lower, b.lower, t) && Close(a.upper, b.upper, t);
}

bool Equal(const ZnxGeoInterval& a, const ZnxGeoInterval& b) {
  return a.lower == b.lower && a.upper == b.upper;
}

// 2D boxes.

ZnxGeoBox2::ZnxGeoBox2(const ZnxGeoPoint2& a, const ZnxGeoPoint2& b)
    : lowerX(std::min(a.x, b.x)), lowerY(std::min(a.y, b.y)), upperX(std::max(a.x, b.x)),
      upperY(std::max(a.y, b.y)) {}

void ZnxGeoBox2::Extend(double x, double y) {
  if (IsEmpty()) return;
  lowerX = std::min(lowerX, x);
  lowerY = std::min(lowerY, y);
  upperX = std::max(upperX, x);
  upperY = std::max(upperY, y);
}

void ZnxGeoBox2::Unite(const ZnxGeoBox2& other) {
  if (other.IsEmpty()) {
    *this = ZnxGeoBox2();
    return;
  }
  if (IsEmpty()) return;
  lowerX = std::min(lowerX, other.lowerX);
  lowerY = std::min(lowerY, other.lowerY);
  upperX = std::max(upperX, other.upperX);
  upperY = std::max(upperY, other.upperY);
}

void ZnxGeoBox2::Intersect(const ZnxGeoBox2& other) {
  // Unlike Unite, an empty argument leaves the receiver alone and an empty receiver takes the
  // argument; bounds are not re-sorted, so boxes apart in x end with lowerX > upperX, which reads
  // as empty.
  if (other.IsEmpty()) return;
  if (IsEmpty()) {
    *this = other;
    return;
  }
  lowerX = std::max(lowerX, other.lowerX);
  lowerY = std::max(lowerY, other.lowerY);
  upperX = std::min(upperX, other.upperX);
  upperY = std::min(upperY, other.upperY);
}

ZnxGeoPoint2 ZnxGeoBox2::Size() const {
  if (IsEmpty()) return {-1.0, -1.0};
  return {upperX - lowerX, upperY - lowerY};
}

double ZnxGeoBox2::Area() const {
  if (IsEmpty()) return -1.0;
  return (upperX - lowerX) * (upperY - lowerY);
}

bool ZnxGeoBox2::Contains(const ZnxGeoPoint2& p, double t) const {
  if (IsEmpty()) return true;
  return p.x >= lowerX - t && p.x <= upperX + t && p.y >= lowerY - t && p.y <= upperY + t;
}

bool ZnxGeoBox2::Contains(const ZnxGeoBox2& other, double t) const {
  if (IsEmpty() || other.IsEmpty()) return true;
  return Contains(other.Lower(), t) && Contains(other.Upper(), t);
}

bool ZnxGeoBox2::Overlaps(const ZnxGeoBox2& other, double t) const {
  if (IsEmpty() || other.IsEmpty()) return true;
  return other.lowerX < upperX + t && other.upperX > lowerX - t && other.lowerY < upperY + t &&
         other.upperY > lowerY - t;
}

double ZnxGeoBox2::DistanceToPoint(const ZnxGeoPoint2& p) const {
  if (IsEmpty()) return 0.0;
  // Per-axis gaps combine as a Euclidean length: (4, 5) against [0,1] x [0,1] gives gaps 3 and 4
  // and distance 5.
  double gx = Gap(p.x, lowerX, upperX), gy = Gap(p.y, lowerY, upperY);
  return std::sqrt(gx * gx + gy * gy);
}

double ZnxGeoBox2::DistanceBetween(const ZnxGeoBox2& other) const {
  if (IsEmpty() || other.IsEmpty()) return 0.0;
  double gx = RangeGap(lowerX, upperX, other.lowerX, other.upperX);
  double gy = RangeGap(lowerY, upperY, other.lowerY, other.upperY);
  return std::sqrt(gx * gx + gy * gy);
}

bool NearlyEqual(const ZnxGeoBox2& a, const ZnxGeoBox2& b, double t) {
  return Close(a.lowerX, b.lowerX, t) && Close(a.lowerY, b.lowerY, t) && Close(a.upperX, b.upperX, t) &&
         Close(a.upperY, b.upperY, t);
}

bool Equal(const ZnxGeoBox2& a, const ZnxGeoBox2& b) {
  return a.lowerX == b.lowerX && a.lowerY == b.lowerY && a.upperX == b.upperX && a.upperY == b.upperY;
}

int Outcode(const ZnxGeoBox2& box, const ZnxGeoPoint2& p) {
  // The else-if keeps left and right, and below and above, exclusive; a point on an edge counts as
  // inside because the tests are strict.
  int code = 0;
  if (p.x < box.lowerX) code |= 1;
  else if (p.x > box.upperX) code |= 2;
  if (p.y < box.lowerY) code |= 4;
  else if (p.y > box.upperY) code |= 8;
  return code;
}

int ClassifySegment(const ZnxGeoBox2& box, const ZnxGeoPoint2& a, const ZnxGeoPoint2& b) {
  int ca = Outcode(box, a), cb = Outcode(box, b);
  // A shared bit means both ends lie beyond the same edge, so the segment cannot reach the box.
  if (ca & cb) return 0;
  if (ca == 0 && cb == 0) return 1;
  if (ca == 0 || cb == 0) return 2;
  // Both ends outside on different sides: clip the segment's parameter range to the slabs.
  double t0 = 0.0, t1 = 1.0;
  double d[2] = {b.x - a.x, b.y - a.y};
  double o[2] = {a.x, a.y};
  double lo[2] = {box.lowerX, box.lowerY}, hi[2] = {box.upperX, box.upperY};
  for (int axis = 0; axis < 2; ++axis) {
    if (d[axis] == 0.0) {
      if (o[axis] < lo[axis] || o[axis] > hi[axis]) return 4;
      continue;
    }
    // Box [0,1] x [0,1], a = (-1, 0.5), b = (2, 0.5): x gives t in [1/3, 2/3] and y has d = 0 with
    // 0.5 inside, so 3. With b = (0.5, 2) instead, x clips to [2/3, 1] and y gives [-1/3, 1/3], so
    // t0 = 2/3 > t1 = 1/3 and the result is 4.
    double ta = (lo[axis] - o[axis]) / d[axis], tb = (hi[axis] - o[axis]) / d[axis];
    // With a negative direction the upper bound is reached first, so the pair is ordered before
    // clipping.
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return 4;
  }
  return 3;
}

ZnxGeoBox2 BoundingBox(int n, const ZnxGeoPoint2* points) {
  // Seeds the box from the first point, because Extend ignores an empty box.
  if (n <= 0) return ZnxGeoBox2();
  ZnxGeoBox2 box(points[0]);
  for (int i = 1; i < n; ++i) box.Extend(points[i]);
  return box;
}

// 3D boxes.

ZnxGeoBox3::ZnxGeoBox3(const ZnxGeoPoint3& a, const ZnxGeoPoint3& b)
    : lowerX(std::min(a.x, b.x)), lowerY(std::min(a.y, b.y)), lowerZ(std::min(a.z, b.z)),
      upperX(std::max(a.x, b.x)), upperY(std::max(a.y, b.y)), upperZ(std::max(a.z, b.z)) {}

void ZnxGeoBox3::Extend(double x, double y, double z) {
  if (IsEmpty()) return;
  lowerX = std::min(lowerX, x);
  lowerY = std::min(lowerY, y);
  lowerZ = std::min(lowerZ, z);
  upperX = std::max(upperX, x);
  upperY = std::max(upperY, y);
  upperZ = std::max(upperZ, z);
}

void ZnxGeoBox3::Unite(const ZnxGeoBox3& other) {
  if (other.IsEmpty()) {
    *this = ZnxGeoBox3();
    return;
  }
  if (IsEmpty()) return;
  // The two corners bound the other box, so extending by them covers all of it.
  Extend(other.Lower());
  Extend(other.Upper());
}

ZnxGeoPoint3 ZnxGeoBox3::Size() const {
  if (IsEmpty()) return {-1.0, -1.0, -1.0};
  return {upperX - lowerX, upperY - lowerY, upperZ - lowerZ};
}

double ZnxGeoBox3::Volume() const {
  if (IsEmpty()) return -1.0;
  return (upperX - lowerX) * (upperY - lowerY) * (upperZ - lowerZ);
}

bool ZnxGeoBox3::Contains(const ZnxGeoPoint3& p, double t) const {
  if (IsEmpty()) return true;
  return p.x >= lowerX - t && p.x <= upperX + t && p.y >= lowerY - t && p.y <= upperY + t &&
         p.z >= lowerZ - t && p.z <= upperZ + t;
}

bool ZnxGeoBox3::Contains(const ZnxGeoBox3& other, double t) const {
  if (IsEmpty() || other.IsEmpty()) return true;
  return Contains(other.Lower(), t) && Contains(other.Upper(), t);
}

bool ZnxGeoBox3::Overlaps(const ZnxGeoBox3& other, double t) const {
  if (IsEmpty() || other.IsEmpty()) return true;
  return other.lowerX < upperX + t && other.upperX > lowerX - t && other.lowerY < upperY + t &&
         other.upperY > lowerY - t && other.lowerZ < upperZ + t && other.upperZ > lowerZ - t;
}

double ZnxGeoBox3::DistanceToPoint(const ZnxGeoPoint3& p) const {
  if (IsEmpty()) return 0.0;
  double gx = Gap(p.x, lowerX, upperX), gy = Gap(p.y, lowerY, upperY), gz = Gap(p.z, lowerZ, upperZ);
  return std::sqrt(gx * gx + gy * gy + gz * gz);
}

double ZnxGeoBox3::DistanceBetween(const ZnxGeoBox3& other) const {
  if (IsEmpty() || other.IsEmpty()) return 0.0;
  // Example: [0,1]^3 against [2,3] x [3,4] x [0,1] gives gaps 1, 2 and 0 and distance sqrt 5.
  double gx = RangeGap(lowerX, upperX, other.lowerX, other.upperX);
  double gy = RangeGap(lowerY, upperY, other.lowerY, other.upperY);
  double gz = RangeGap(lowerZ, upperZ, other.lowerZ, other.upperZ);
  return std::sqrt(gx * gx + gy * gy + gz * gz);
}

bool NearlyEqual(const ZnxGeoBox3& a, const ZnxGeoBox3& b, double t) {
  return NearlyEqual(a.Lower(), b.Lower(), t) && NearlyEqual(a.Upper(), b.Upper(), t);
}

bool Equal(const ZnxGeoBox3& a, const ZnxGeoBox3& b) {
  return Equal(a.Lower(), b.Lower()) && Equal(a.Upper(), b.Upper());
}
