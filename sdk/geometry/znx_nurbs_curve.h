#pragma once
// A NURBS curve: a space curve (dimension 3) or a trimming curve in a surface's (u, v)
// parameter space (dimension 2, x and y the parameters). Control points are the geometry's,
// w the weight. It can be sampled into points and turned into a polyline.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_knot_vector.h"

class ZnxLine;
class ZnxStatus;

class ZnxNurbsCurve : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxNurbsCurve);

 public:
  // Form codes, in the reverse order of the surfaces'.
  enum EType : int32_t { eOpen = 0, eClosed = 1, ePeriodic = 2 };
  // The sampling kernel is exact at any degree; orders above this are refused as corrupt.
  static constexpr int32_t kMaxOrder = 32;

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  int32_t GetAttributeType() const override { return eNurbsCurve; }

  using ZnxGeometry::InitControlPoints;
  // Stores the form, sizes the control points and the knot vector (zero-filled, its count from
  // the current order). False, leaving no points and no knots, for a negative count or sizes too
  // large to hold.
  bool InitControlPoints(int32_t count, int32_t type);

  int32_t GetOrder() const { return mOrder; }
  void SetOrder(int32_t order) { mOrder = order; }
  int32_t GetDimension() const { return mDimension; }
  void SetDimension(int32_t dimension) { mDimension = dimension; }
  bool GetRational() const { return mRational; }
  void SetRational(bool rational) { mRational = rational; }
  int32_t GetStep() const { return mStep; }
  void SetStep(int32_t step) { mStep = step; }
  int32_t GetType() const { return mType; }

  // The knots the vector holds: the rule's count at the last InitControlPoints.
  int32_t GetKnotCount() const { return mKnots.GetCount(); }
  double* GetKnotVector() const { return mKnots.GetData(); }
  int32_t GetSpanCount() const;

  bool IsRational();
  // Every knot but the first and the last in a run of order - 1 equal knots.
  bool IsBezier() const;
  // The first order knots equal, and the last order knots equal.
  bool IsClamped() const;
  // Whether the curve can be sampled: a known form, order 1 to kMaxOrder, at least order
  // control points, the knots of the rule, finite and non-decreasing, positive weights.
  bool IsValid(ZnxStatus* status = nullptr) const;

  // Appends `resolution` samples per knot interval of the curve's range and one at its last
  // knot; returns the number appended. An invalid curve appends nothing (reason in status).
  int32_t Tessellate(ZnxArray<ZnxVector4>& points, int32_t resolution,
                     ZnxStatus* status = nullptr);
  // The samples as one polyline named as the curve, created through the curve's manager; null
  // when there is no sample.
  ZnxLine* ConvertToLine(int32_t resolution, ZnxStatus* status = nullptr);

 protected:
  ZnxNurbsCurve(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxNurbsCurve() override;

 private:
  void Reset();
  int64_t KnotsNeeded(int32_t count) const {
    return ZnxNurbsKnotCount(count, mOrder, mType == ePeriodic, mType == eClosed);
  }

  bool mRational = true;
  ZnxKnotVector mKnots;
  int32_t mType = eOpen;
  int32_t mOrder = -1;
  int32_t mDimension = 3;
  int32_t mStep = 16;
};
