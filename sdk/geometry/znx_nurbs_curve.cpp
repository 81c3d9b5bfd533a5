/*
 * Implements the NURBS curve: knot storage sized from form and order, shape queries on the knots,
 * a validity check, and sampling with conversion into a polyline. InitControlPoints takes the knot
 * count from the order already stored, so the order must be set first, and IsValid recomputes that
 * count from the current order to compare with the stored knots. Tessellate validates, then walks
 * runs of equal knots and evaluates the B-spline kernel per sample; ConvertToLine builds its
 * polyline from those samples.
 */
#include "sdk/geometry/znx_nurbs_curve.h"

#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/kernel/znx_bspline.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxNurbsCurve)

ZnxNurbsCurve::~ZnxNurbsCurve() = default;

void ZnxNurbsCurve::Reset() {
  mKnots.Free();
  mRational = true;
  mType = eOpen;
  mOrder = -1;
  mDimension = 3;
  mStep = 16;
}

void ZnxNurbsCurve::Construct(const ZnxObject* source) {
  ZnxGeometry::Construct(source);
  Reset();
}

void ZnxNurbsCurve::Destruct(bool recursive) {
  Reset();
  ZnxGeometry::Destruct(recursive);
}

bool ZnxNurbsCurve::InitControlPoints(int32_t count, int32_t type) {
  // The form is stored first because KnotsNeeded reads it; with order 3 and 6 points, the open,
  // closed and periodic forms ask for 9, 10 and 11 knots.
  mType = type;
  bool ok = count >= 0 && count <= kMaxControlPoints;
  InitControlPoints(ok ? count : 0);
  // Comparing the point count catches a base that did not reach the requested size; the knots are
  // allocated only after that.
  ok = ok && GetControlPointsCount() == count && mKnots.Allocate(KnotsNeeded(count));
  if (!ok) {
    InitControlPoints(0);
    mKnots.Free();
  }
  return ok;
}

int32_t ZnxNurbsCurve::GetSpanCount() const {
  const int32_t count = GetControlPointsCount();
  return ZnxNurbsSpanCount(count > 0, count, mOrder, mType == ePeriodic, mType == eClosed);
}

bool ZnxNurbsCurve::IsRational() {
  return ZnxHasRationalWeights(GetControlPoints(), GetControlPointsCount());
}

bool ZnxNurbsCurve::IsBezier() const {
  const int32_t p = mOrder;
  const int32_t n = mKnots.GetCount();
  const double* t = mKnots.GetData();
  if (p < 2 || n < 2) return false;
  const int32_t d = p - 1;
  // Knots 1 to n - 2 must form runs of order - 1 equal values: order 3 with 0 0 0 1 1 2 2 2 has
  // runs at 1, 3 and 5, while order 4 with one simple interior knot has 7 such knots, not a
  // multiple of 3.
  if ((n - 2) % d != 0) return false;
  for (int32_t o = 1; o < n - 1; o += d) {
    // A NaN compares unequal: such a run is no Bezier joint.
    for (int32_t k = o + 1; k < o + d; ++k)
      if (!(t[k] == t[o])) return false;
  }
  return true;
}

bool ZnxNurbsCurve::IsClamped() const {
  const int32_t n = mKnots.GetCount();
  const int32_t p = mOrder;
  // p > n returns before the loop, which reads up to t[p - 1] and down to t[n - p], so no index
  // runs past the vector.
  if (n <= 0 || p <= 0 || p > n) return false;
  const double* t = mKnots.GetData();
  for (int32_t i = 1; i < p; ++i) {
    if (!(t[i] == t[0]) || !(t[n - 1 - i] == t[n - 1])) return false;
  }
  return true;
}

bool ZnxNurbsCurve::IsValid(ZnxStatus* status) const {
  // The form is checked first because the knot count that the next check needs depends on it.
  if (mType != eOpen && mType != eClosed && mType != ePeriodic) {
    if (status) status->SetCodeFormatted(ZnxStatus::InvalidParameter,
                                         "curve form %d is none of open, closed and periodic",
                                         int(mType));
    return false;
  }
  const int32_t count = GetControlPointsCount();
  if (!ZnxCheckNurbsDirection("curve", mOrder, kMaxOrder, count, KnotsNeeded(count), mKnots,
                              status))
    return false;
  return ZnxCheckNurbsWeights(const_cast<ZnxNurbsCurve*>(this)->GetControlPoints(), count,
                              status);
}

int32_t ZnxNurbsCurve::Tessellate(ZnxArray<ZnxVector4>& points, int32_t resolution,
                                  ZnxStatus* status) {
  if (!IsValid(status)) return 0;
  const int32_t count = GetControlPointsCount();
  int32_t effective = count;
  if (mType == eClosed) effective = count + 1;
  if (mType == ePeriodic) effective = count + mOrder - 1;
  const int32_t knotCount = mKnots.GetCount();
  // This caps the walk at one knot past the effective count: an open cubic Bezier with 4 points
  // and 8 knots gives e = 5, knots 0 to 4.
  const int32_t e = effective + 1 < knotCount ? effective + 1 : knotCount;
  const double* t = mKnots.GetData();
  const double* control = GetControlPoints()->Data();
  const int32_t r = resolution > 0 ? resolution : 0;
  // Every knot of the walk may start a run of r samples.
  if (int64_t(e) * r + 1 > kMaxControlPoints) {
    if (status) status->SetCodeFormatted(ZnxStatus::InvalidParameter,
                                         "%d samples per knot interval are too many", int(r));
    return 0;
  }
  int32_t appended = 0;
  for (int32_t o = 0; o < e;) {
    int32_t next = o + 1;
    while (next < knotCount && t[next] == t[o]) ++next;
    // The last knot of the walk, or a run ending the vector, gives one sample at its knot.
    const bool last = o == e - 1 || next >= knotCount;
    // For that Bezier at resolution 5, the run of zeros ends at index 4 and gives samples at 0,
    // 0.2, 0.4, 0.6 and 0.8; knot 4 is then the last and gives one at 1, six in all.
    const int32_t m = last ? 1 : r;
    const double span = last ? 0.0 : t[next] - t[o];
    for (int32_t j = 0; j < m; ++j) {
      const double x = j * span / m + t[o];
      if (!(x >= 0.0)) continue;
      double point[4];
      ZnxBSpline::EvaluateCurvePoint(effective, count, mType, mOrder - 1, x, t, control, point);
      if (point[3] < 0.0) continue;
      if (points.Add(ZnxVector4(point)) < 0) return appended;
      ++appended;
    }
    o = next;
  }
  return appended;
}

ZnxLine* ZnxNurbsCurve::ConvertToLine(int32_t resolution, ZnxStatus* status) {
  ZnxArray<ZnxVector4> points;
  const int32_t count = Tessellate(points, resolution, status);
  if (count == 0 || !GetManager()) return nullptr;
  ZnxLine* line = ZnxLine::Create(GetManager(), GetName());
  if (!line) return nullptr;
  line->InitControlPoints(count);
  line->SetIndexArraySize(count);
  for (int32_t i = 0; i < count; ++i) {
    line->SetControlPointAt(points[i], i);
    line->SetPointIndexAt(i, i, false);
  }
  line->AddEndPoint(count - 1);
  return line;
}

ZnxObject& ZnxNurbsCurve::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const ZnxNurbsCurve& other = static_cast<const ZnxNurbsCurve&>(source);
  Reset();
  mOrder = other.mOrder;
  mStep = other.mStep;
  mDimension = other.mDimension;
  InitControlPoints(other.GetControlPointsCount(), other.mType);
  mKnots.CopyFrom(other.mKnots);
  ZnxGeometry::Copy(source);
  return *this;
}

ZnxNurbsCurve* ZnxNode::GetNurbsCurve() const {
  return static_cast<ZnxNurbsCurve*>(
      SearchAttributeOfType(ZnxNodeAttribute::eNurbsCurve, ZnxNurbsCurve::ClassId, ZnxGeometry::ClassId));
}
