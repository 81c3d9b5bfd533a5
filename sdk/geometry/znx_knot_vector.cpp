/*
 * Stores knot values in a counted buffer and supplies the size rules and validity checks for one
 * NURBS direction. ZnxNurbsKnotCount gives the length a direction needs. ZnxCheckNurbsDirection
 * compares the vector's count against that length before it checks each knot. Weights are checked
 * on their own.
 */
#include "sdk/geometry/znx_knot_vector.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector4.h"

bool ZnxKnotVector::Allocate(int64_t count) {
  Free();
  // Free runs first, so a refused count leaves the vector empty. The cap keeps the count well
  // inside the int32 range for the cast below.
  if (count < 0 || count > kMaxKnots) return false;
  if (count == 0) return true;
  mData = static_cast<double*>(ZnxCalloc(size_t(count), sizeof(double)));
  mCount = int32_t(count);
  return true;
}

void ZnxKnotVector::Free() {
  if (mData) ZnxFree(mData);
  mData = nullptr;
  mCount = 0;
}

void ZnxKnotVector::CopyFrom(const ZnxKnotVector& other) {
  // Does nothing when either vector is empty. Otherwise it copies the smaller of the two counts,
  // so a shorter target is not overrun.
  if (&other == this || !mData || !other.mData) return;
  const int32_t n = mCount < other.mCount ? mCount : other.mCount;
  std::memcpy(mData, other.mData, sizeof(double) * size_t(n));
}

int64_t ZnxNurbsKnotCount(int32_t count, int32_t order, bool periodic, bool closed) {
  int64_t extra = 0;
  if (periodic) {
    // Example with 5 control points of order 4: periodic needs 5 + 4 + 3 = 12 knots, closed needs
    // 10 and open needs 9.
    extra = int64_t(order) - 1;
  } else if (closed) {
    extra = 1;
  }
  return int64_t(count) + order + extra;
}

int32_t ZnxNurbsSpanCount(bool hasPoints, int32_t count, int32_t order, bool periodic,
                          bool closed) {
  if (!hasPoints) return -1;
  int64_t spans = count;
  // Example: an open direction of 5 points of order 4 gives 5 - 4 + 1 = 2 spans, a closed one
  // gives 3, and a periodic one keeps 5.
  if (!periodic) spans = int64_t(count) - order + (closed ? 2 : 1);
  if (spans > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (spans < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(spans);
}

bool ZnxCheckNurbsDirection(const char* what, int32_t order, int32_t maxOrder, int32_t count,
                            int64_t knotsNeeded, const ZnxKnotVector& knots, ZnxStatus* status) {
  auto fail = [&](const char* format, int64_t a, int64_t b) {
    if (status) status->SetCodeFormatted(ZnxStatus::InvalidParameter, format, what, (long long)a,
                                         (long long)b);
    return false;
  };
  if (order < 1 || order > maxOrder)
    return fail("%s order %lld is outside 1 to %lld", order, maxOrder);
  if (count < order) return fail("%s has %lld control points, fewer than its order %lld", count,
                                 order);
  if (knots.GetCount() != knotsNeeded)
    return fail("%s holds %lld knots where %lld are needed", knots.GetCount(), knotsNeeded);
  const double* t = knots.GetData();
  // Knot 0 is only checked for being finite. Each later knot must also be at least its
  // predecessor, and the first failure stops the scan.
  for (int32_t i = 0; i < knots.GetCount(); ++i) {
    if (!std::isfinite(t[i])) {
      if (status) status->SetCodeFormatted(ZnxStatus::InvalidParameter,
                                           "%s knot %d is not a finite number", what, int(i));
      return false;
    }
    if (i > 0 && t[i] < t[i - 1]) return fail("%s knot %lld is below knot %lld", i, i - 1);
  }
  return true;
}

bool ZnxCheckNurbsWeights(const ZnxVector4* points, int32_t count, ZnxStatus* status) {
  for (int32_t i = 0; i < count; ++i) {
    const double w = points[i][3];
    // Written as !(w > 0.0) so that a NaN weight, for which every comparison is false, is refused
    // too.
    if (!(w > 0.0) || !std::isfinite(w)) {
      if (status) status->SetCodeFormatted(ZnxStatus::InvalidParameter,
                                           "control point %d has the weight %g, not above zero",
                                           int(i), w);
      return false;
    }
  }
  return true;
}

bool ZnxHasRationalWeights(const ZnxVector4* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (!(std::fabs(points[i][3] - 1.0) <= 1e-6)) return true;
  }
  return false;
}
