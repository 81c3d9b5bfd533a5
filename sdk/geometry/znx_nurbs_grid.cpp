/*
 * Implements the per-direction state shared by both NURBS surface representations: reset, sizing
 * of the U x V grid and its knot vectors, copying, span counts and validity. The control points
 * live in the geometry base passed to each call, not in the grid. InitGrid takes the knot counts
 * from the orders already stored, so CopyGrid sets the orders before sizing.
 */
#include "sdk/geometry/znx_nurbs_grid.h"

#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_geometry_base.h"

void ZnxNurbsDirection::Reset() {
  mKnots.Free();
  mOrder = 0;
  mCount = 0;
  mStep = 0;
  // Form 2 is open.
  mType = 2;
}

void ZnxNurbsGrid::SetOrder(int32_t uOrder, int32_t vOrder) {
  mU.mOrder = uOrder;
  mV.mOrder = vOrder;
}

void ZnxNurbsGrid::SetStep(int32_t uStep, int32_t vStep) {
  mU.mStep = uStep;
  mV.mStep = vStep;
}

void ZnxNurbsGrid::ResetGrid() {
  mU.Reset();
  mV.Reset();
  mSurfaceMode = 4;
  mApplyFlipUV = false;
  mApplyFlipLinks = false;
}

bool ZnxNurbsGrid::InitGrid(ZnxGeometryBase& geometry, int32_t uCount, int32_t uType,
                            int32_t vCount, int32_t vType) {
  // The product is taken in 64 bits, so two large counts cannot overflow before the cap is
  // checked.
  const int64_t points = int64_t(uCount) * vCount;
  bool ok = uCount >= 0 && vCount >= 0 && points <= ZnxGeometryBase::kMaxControlPoints;
  geometry.InitControlPoints(ok ? int32_t(points) : 0);
  ok = ok && geometry.GetControlPointsCount() == points;
  // Counts and forms are stored before allocating because KnotsNeeded reads them.
  mU.mCount = uCount;
  mU.mType = uType;
  mV.mCount = vCount;
  mV.mType = vType;
  ok = ok && mU.mKnots.Allocate(mU.KnotsNeeded()) && mV.mKnots.Allocate(mV.KnotsNeeded());
  // Zeroing the counts leaves a 0 x 0 grid that matches the emptied points.
  if (!ok) {
    geometry.InitControlPoints(0);
    mU.mKnots.Free();
    mV.mKnots.Free();
    mU.mCount = 0;
    mV.mCount = 0;
  }
  return ok;
}

void ZnxNurbsGrid::CopyGrid(ZnxGeometryBase& geometry, const ZnxNurbsGrid& other) {
  // This frees this grid's knots first; the orders set next decide the counts that InitGrid
  // allocates.
  ResetGrid();
  mApplyFlipUV = other.mApplyFlipUV;
  mApplyFlipLinks = other.mApplyFlipLinks;
  mSurfaceMode = other.mSurfaceMode;
  SetOrder(other.mU.mOrder, other.mV.mOrder);
  SetStep(other.mU.mStep, other.mV.mStep);
  InitGrid(geometry, other.mU.mCount, other.mU.mType, other.mV.mCount, other.mV.mType);
  mU.mKnots.CopyFrom(other.mU.mKnots);
  mV.mKnots.CopyFrom(other.mV.mKnots);
}

int32_t ZnxNurbsGrid::SpanCount(const ZnxNurbsDirection& direction,
                                const ZnxGeometryBase& geometry) const {
  return ZnxNurbsSpanCount(geometry.GetControlPointsCount() > 0, direction.mCount,
                           direction.mOrder, direction.mType == ePeriodic,
                           direction.mType == eClosed);
}

bool ZnxNurbsGrid::CheckGrid(const ZnxGeometryBase& geometry, ZnxStatus* status) const {
  if (!mU.Check("U", status) || !mV.Check("V", status)) return false;
  const int32_t count = geometry.GetControlPointsCount();
  // Both sides are widened to 64 bits, as in InitGrid.
  if (int64_t(count) != int64_t(mU.mCount) * mV.mCount) {
    if (status) status->SetCodeFormatted(ZnxStatus::InvalidParameter,
                                         "%d control points for a grid of %d x %d", int(count),
                                         int(mU.mCount), int(mV.mCount));
    return false;
  }
  // Reading the points changes nothing; the base offers them through a non-const accessor.
  ZnxGeometryBase& base = const_cast<ZnxGeometryBase&>(geometry);
  return ZnxCheckNurbsWeights(base.GetControlPoints(), count, status);
}
