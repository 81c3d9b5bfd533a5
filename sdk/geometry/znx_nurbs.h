#pragma once
// The NURBS surface in its older representation, with a multiplicity vector per direction: a
// U x V grid of homogeneous control points (index v * UCount + u, w the weight), an order, a
// form, knots and evaluation steps per direction, a display mode, and the requests to write or
// convert a copy with U and V swapped. The object evaluates nothing itself.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_knot_vector.h"

class ZnxStatus;

class ZnxNurbs : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxNurbs);

 public:
  // Form codes of a direction.
  enum EType : int32_t { ePeriodic = 0, eClosed = 1, eOpen = 2 };

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  int32_t GetAttributeType() const override { return eNurbs; }

  using ZnxGeometry::InitControlPoints;
  // Sizes the grid, the knot vectors (zero-filled, counts from the current orders and the new
  // forms) and the multiplicities (all 1). Orders are set first. False, leaving an empty grid,
  // for negative counts or a grid or knot vector too large to hold.
  bool InitControlPoints(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);

  // Stored as given; the knot vectors keep their size until the next InitControlPoints.
  void SetOrder(int32_t uOrder, int32_t vOrder);
  void SetStep(int32_t uStep, int32_t vStep);
  void SetSurfaceMode(int32_t mode) { mSurfaceMode = mode; }

  int32_t GetUOrder() const { return mU.mOrder; }
  int32_t GetVOrder() const { return mV.mOrder; }
  int32_t GetUCount() const { return mU.mCount; }
  int32_t GetVCount() const { return mV.mCount; }
  int32_t GetUStep() const { return mU.mStep; }
  int32_t GetVStep() const { return mV.mStep; }
  int32_t GetUType() const { return mU.mType; }
  int32_t GetVType() const { return mV.mType; }
  int32_t GetSurfaceMode() const { return mSurfaceMode; }

  // The knots each vector holds: the count of the rule at the last InitControlPoints, so
  // reading that many through the vector never runs past it.
  int32_t GetUKnotCount() const { return mU.mKnots.GetCount(); }
  int32_t GetVKnotCount() const { return mV.mKnots.GetCount(); }
  double* GetUKnotVector() const { return mU.mKnots.GetData(); }
  double* GetVKnotVector() const { return mV.mKnots.GetData(); }
  // UCount and VCount entries.
  int32_t* GetUMultiplicityVector() { return mUMultiplicity.GetData(); }
  int32_t* GetVMultiplicityVector() { return mVMultiplicity.GetData(); }
  int32_t GetUMultiplicityCount() const { return mUMultiplicity.GetCount(); }
  int32_t GetVMultiplicityCount() const { return mVMultiplicity.GetCount(); }

  int32_t GetUSpanCount() const;
  int32_t GetVSpanCount() const;

  void SetApplyFlipUV(bool flag) { mApplyFlipUV = flag; }
  bool GetApplyFlipUV() const { return mApplyFlipUV; }
  void SetApplyFlipLinks(bool flag) { mApplyFlipLinks = flag; }
  bool GetApplyFlipLinks() const { return mApplyFlipLinks; }

  // Whether the surface can be evaluated: orders 1 to 4, counts of at least the order, knot
  // vectors of the forms' counts (orders unchanged since the grid was sized), finite and
  // non-decreasing, UCount x VCount control points, positive weights. The reason goes to the
  // status.
  bool IsValid(ZnxStatus* status = nullptr) const;

 protected:
  ZnxNurbs(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxNurbs() override;

 private:
  void Reset();

  ZnxNurbsDirection mU;
  ZnxNurbsDirection mV;
  ZnxArray<int32_t> mUMultiplicity;
  ZnxArray<int32_t> mVMultiplicity;
  int32_t mSurfaceMode = 4;
  bool mApplyFlipUV = false;
  bool mApplyFlipLinks = false;
};
