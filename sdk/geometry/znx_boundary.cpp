/*
 * Keeps a trimming loop's curves as source objects of the root property and checks and queries
 * them. Validity looks at each curve's dimension, type and clamped end points. Orientation and
 * inside tests work on the control points only: orientation uses the turn at the vertex of
 * greatest u, and the inside test counts crossings of a vertical ray against each curve's control
 * polygon. ComputePointInBoundary uses the inside test to choose which side of the first control
 * point to step to.
 */
#include "sdk/geometry/znx_boundary.h"

#include <cfloat>
#include <cmath>

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxBoundary)

namespace {

// Absolute tolerance for telling a segment is vertical.
constexpr double kEpsilon = DBL_EPSILON;

ZnxVector4 UnitDirection(const ZnxVector4& from, const ZnxVector4& to) {
  ZnxVector4 direction = to - from;
  // w is zeroed so the direction is normalized over x, y and z only.
  direction[3] = 0.0;
  direction.Normalize();
  return direction;
}

// Equal or opposite within the vector comparison's tolerance.
bool Parallel(const ZnxVector4& a, const ZnxVector4& b) { return a == b || a == -b; }

bool Within(double value, double a, double b) {
  // The order of the two ends does not matter, and both ends count as inside.
  return value >= std::fmin(a, b) && value <= std::fmax(a, b);
}

// y of the line through p and q at x (q.x != p.x).
double LineY(const ZnxVector4& p, const ZnxVector4& q, double x) {
  return p[1] + (q[1] - p[1]) * (x - p[0]) / (q[0] - p[0]);
}

}  // namespace

void ZnxBoundary::ConstructProperties(bool force) {
  ZnxGeometry::ConstructProperties(force);
  const bool outer = false;
  OuterBoundary =
      ZnxConstructProperty(this, ZnxBoolDT, "OuterBoundary", ZnxDefaultBool(outer), force);
}

ZnxObject& ZnxBoundary::Copy(const ZnxObject& source) {
  if (&source == this || source.GetClassId() != GetClassId()) return *this;
  // The current curves are destroyed before the base copy runs.
  ClearCurves();
  ZnxGeometry::Copy(source);
  return *this;
}

// ---- curves ---------------------------------------------------------------------------------

bool ZnxBoundary::AddCurve(ZnxNurbsCurve* curve) {
  return curve && GetRootProperty().ConnectSource(curve);
}

int32_t ZnxBoundary::GetCurveCount() const { return GetSourceObjectCount<ZnxNurbsCurve>(); }

ZnxNurbsCurve* ZnxBoundary::GetCurve(int32_t index) const {
  if (index < 0 || index >= GetCurveCount()) return nullptr;
  return GetSourceObject<ZnxNurbsCurve>(index);
}

void ZnxBoundary::ClearCurves() {
  for (int32_t i = GetCurveCount() - 1; i >= 0; --i) {
    if (ZnxNurbsCurve* curve = GetCurve(i)) curve->Destroy();
  }
}

void ZnxBoundary::CopyCurves(const ZnxBoundary& other) {
  for (int32_t i = 0; i < other.GetCurveCount(); ++i) {
    const ZnxNurbsCurve* curve = other.GetCurve(i);
    ZnxObject* copy = curve ? curve->Clone(0) : nullptr;
    if (!copy) continue;
    // A copy that is not a NURBS curve, or whose connection is refused, is destroyed so that no
    // unconnected copy is left behind.
    if (!copy->GetClassId().Is(ZnxNurbsCurve::ClassId) ||
        !AddCurve(static_cast<ZnxNurbsCurve*>(copy))) {
      copy->Destroy();
    }
  }
}

void ZnxBoundary::ResetOuterBoundary() { OuterBoundary.Set(false); }

// ---- checks ---------------------------------------------------------------------------------

bool ZnxBoundary::IsValid(bool checkEndPoints) const {
  const int32_t count = GetCurveCount();
  if (count == 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    const ZnxNurbsCurve* curve = GetCurve(i);
    // A curve without control points has no ends to join: nothing to trim with.
    if (!curve || curve->GetDimension() != 2 || curve->GetControlPointsCount() == 0) {
      return false;
    }
  }
  // A single curve must be of any type other than eOpen.
  if (count == 1) return GetCurve(0)->GetType() != ZnxNurbsCurve::eOpen;
  for (int32_t i = 0; i < count; ++i) {
    // With several curves, every one must be eOpen, so that together they form the loop.
    if (GetCurve(i)->GetType() != ZnxNurbsCurve::eOpen) return false;
  }
  if (!checkEndPoints) return true;
  for (int32_t j = 0; j < count; ++j) {
    const ZnxNurbsCurve* curve = GetCurve(j);
    const ZnxNurbsCurve* next = GetCurve((j + 1) % count);
    // Only clamped curves pass through their end control points, so pairs with an unclamped curve
    // are not compared.
    if (!curve->IsClamped() || !next->IsClamped()) continue;
    const ZnxVector4 end = curve->GetControlPointAt(curve->GetControlPointsCount() - 1);
    if (end != next->GetControlPointAt(0)) return false;
  }
  return true;
}

namespace {

// The control points of every curve of the boundary, curve by curve.
ZnxArray<ZnxVector4> CollectPoints(const ZnxBoundary& boundary) {
  ZnxArray<ZnxVector4> points;
  for (int32_t i = 0; i < boundary.GetCurveCount(); ++i) {
    ZnxNurbsCurve* curve = boundary.GetCurve(i);
    if (!curve) continue;
    const ZnxVector4* data = curve->GetControlPoints();
    for (int32_t k = 0; k < curve->GetControlPointsCount(); ++k) points.Add(data[k]);
  }
  return points;
}

}  // namespace

bool ZnxBoundary::IsCounterClockwise() const {
  const ZnxArray<ZnxVector4> points = CollectPoints(*this);
  const int32_t n = points.GetCount();
  if (n == 0) return false;
  // e becomes the first point of greatest u; g and h then walk back and forth past any neighbours
  // with the same u.
  int32_t e = 0;
  for (int32_t i = 1; i < n; ++i) {
    if (points[i][0] > points[e][0]) e = i;
  }
  const double greatest = points[e][0];
  int32_t g = (e - 1 + n) % n;
  int32_t h = (e + 1) % n;
  // The step bound stops the walk when every point shares the greatest u.
  for (int32_t steps = 0; steps < n && points[g][0] == greatest; ++steps) g = (g - 1 + n) % n;
  for (int32_t steps = 0; steps < n && points[h][0] == greatest; ++steps) h = (h + 1) % n;
  if (points[g][0] == greatest && points[h][0] == greatest) return false;
  const ZnxVector4 toG = points[g] - points[e];
  const ZnxVector4 toH = points[h] - points[e];
  // Cross product of the edges to the previous and the next point; zero or negative counts as
  // counterclockwise. For (0,0),(2,1),(0,2): e = 1, toG = (-2,-1), toH = (-2,1), so the product is
  // -4 and the result is true.
  return toG[0] * toH[1] - toG[1] * toH[0] <= 0.0;
}

bool ZnxBoundary::SegmentsIntersect(const ZnxVector4& a, const ZnxVector4& b,
                                    const ZnxVector4& p, const ZnxVector4& q) {
  // Parallel and collinear segments report no meeting, even when they overlap.
  if (Parallel(UnitDirection(a, b), UnitDirection(p, q))) return false;
  const bool abVertical = std::fabs(b[0] - a[0]) <= kEpsilon;
  const bool pqVertical = std::fabs(q[0] - p[0]) <= kEpsilon;
  double x = 0.0;
  double y = 0.0;
  if (abVertical && pqVertical) {
    return false;  // a point-like segment against a vertical one: no crossing to place
  } else if (abVertical) {
    // The crossing lies at the vertical segment's x, on the other segment's line.
    x = b[0];
    y = LineY(p, q, x);
  } else if (pqVertical) {
    x = q[0];
    y = LineY(a, b, x);
  } else {
    const double m1 = (b[1] - a[1]) / (b[0] - a[0]);
    const double m2 = (q[1] - p[1]) / (q[0] - p[0]);
    if (m1 == m2) return false;
    const double c1 = a[1] - m1 * a[0];
    const double c2 = p[1] - m2 * p[0];
    x = (c2 - c1) / (m1 - m2);
    y = m1 * x + c1;
  }
  // The line crossing must lie in both segments' x and y ranges. For a(0,0) b(2,2) p(0,2) q(2,0):
  // m1 = 1, m2 = -1, c1 = 0, c2 = 2, x = 1, y = 1, so the result is true.
  return Within(x, a[0], b[0]) && Within(x, p[0], q[0]) && Within(y, a[1], b[1]) &&
         Within(y, p[1], q[1]);
}

bool ZnxBoundary::IsPointInControlHull(const ZnxVector4& point) const {
  int32_t crossings = 0;
  for (int32_t i = 0; i < GetCurveCount(); ++i) {
    ZnxNurbsCurve* curve = GetCurve(i);
    if (!curve) continue;
    const ZnxVector4* cps = curve->GetControlPoints();
    for (int32_t k = 1; k < curve->GetControlPointsCount(); ++k) {
      const ZnxVector4& q = cps[k - 1];
      const ZnxVector4& p = cps[k];
      ZnxVector4 top = point;
      // The ray runs straight up from the point to 1 above the edge's highest end, so it spans
      // every part of the edge above the point.
      top[1] = std::fmax(std::fmax(p[1], q[1]), point[1]) + 1.0;
      // A vertical edge through the point is parallel to the ray, so SegmentsIntersect never
      // counts it; it is counted here instead.
      const bool onVerticalEdge = std::fabs(p[0] - q[0]) <= kEpsilon &&
                                  std::fabs(p[0] - point[0]) <= kEpsilon &&
                                  Within(point[1], p[1], q[1]);
      // Edges join consecutive control points inside one curve; no edge is formed between the end
      // of one curve and the start of the next.
      if (SegmentsIntersect(point, top, p, q) || onVerticalEdge) ++crossings;
    }
  }
  return crossings % 2 == 1;
}

ZnxVector4 ZnxBoundary::ComputePointInBoundary(ZnxVector4& point) const {
  const int32_t count = GetCurveCount();
  ZnxNurbsCurve* first = count > 0 ? GetCurve(0) : nullptr;
  ZnxNurbsCurve* last = count > 0 ? GetCurve(count - 1) : nullptr;
  if (!first || !last || first->GetControlPointsCount() < 2 ||
      last->GetControlPointsCount() < 2) {
    return point;
  }
  const ZnxVector4* start = first->GetControlPoints();
  const ZnxVector4* end = last->GetControlPoints() + last->GetControlPointsCount() - 1;
  const ZnxVector4 d1 = UnitDirection(start[0], start[1]);
  // d2 runs from the last point back to the one before it, so d1 and d2 both leave the loop's end
  // point and their mean bisects the corner there.
  const ZnxVector4 d2 = UnitDirection(end[0], end[-1]);
  ZnxVector4 bisector = (d1 + d2) / 2.0;
  bisector[3] = 0.0;
  bisector.Normalize();
  // When d1 and d2 are equal or opposite their mean does not give a usable direction, so d1 turned
  // by a quarter turn, (-y, x), is used instead. A vertical d1 gives (1, 0).
  if (Parallel(d1, d2)) {
    if (std::fabs(d1[0]) <= kEpsilon) {
      bisector = ZnxVector4(1, 0, 0, 0);
    } else {
      bisector[0] = -d1[1];
      bisector[1] = d1[0];
    }
  }
  // A step of 0.01 in (u, v) units along the bisector.
  const ZnxVector4 offset = bisector * 0.01;
  point = start[0] + offset;
  // If the first side falls outside, the opposite side is returned without a further test.
  if (!IsPointInControlHull(point)) point = start[0] - offset;
  return point;
}
