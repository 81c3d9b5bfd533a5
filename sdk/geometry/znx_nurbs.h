#pragma once
// The NURBS surface in its older representation, with a multiplicity vector per direction: a
// U x V grid of homogeneous control points (index v * UCount + u, w the weight), an order, a
// form, knots and evaluation steps per direction, a display mode, and the requests to write or
// convert a copy with U and V swapped. The object evaluates nothing itself.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_nurbs_grid.h"

class ZnxStatus;

class ZnxNurbs : public ZnxGeometry, public ZnxNurbsGrid {
  ZNX_OBJECT_DECLARE(ZnxNurbs);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  int32_t GetAttributeType() const override { return eNurbs; }

  using ZnxGeometry::InitControlPoints;
  // Sizes the grid, the knot vectors (zero-filled, counts from the current orders and the new
  // forms) and the multiplicities (all 1). Orders are set first. False, leaving an empty grid,
  // for negative counts or a grid or knot vector too large to hold.
  bool InitControlPoints(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);

  // UCount and VCount entries.
  int32_t* GetUMultiplicityVector() { return mUMultiplicity.GetData(); }
  int32_t* GetVMultiplicityVector() { return mVMultiplicity.GetData(); }
  int32_t GetUMultiplicityCount() const { return mUMultiplicity.GetCount(); }
  int32_t GetVMultiplicityCount() const { return mVMultiplicity.GetCount(); }

  int32_t GetUSpanCount() const { return SpanCount(mU, *this); }
  int32_t GetVSpanCount() const { return SpanCount(mV, *this); }

  // Whether the surface can be evaluated: orders 1 to 4, counts of at least the order, knot
  // vectors of the forms' counts (orders unchanged since the grid was sized), finite and
  // non-decreasing, UCount x VCount control points, positive weights. The reason goes to the
  // status.
  bool IsValid(ZnxStatus* status = nullptr) const { return CheckGrid(*this, status); }

 protected:
  ZnxNurbs(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxNurbs() override;

 private:
  void Reset();

  ZnxArray<int32_t> mUMultiplicity;
  ZnxArray<int32_t> mVMultiplicity;
};
