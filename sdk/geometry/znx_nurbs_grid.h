#pragma once
// What the two NURBS surface representations share: per direction an order, a control-point
// count, evaluation steps, a form and knots, plus the display mode and the requests to write
// or convert a copy with U and V swapped. The surfaces hold it beside their geometry base,
// whose control points form the U x V grid (index v * UCount + u, w the weight).

#include <cstdint>

#include "sdk/geometry/znx_knot_vector.h"

class ZnxGeometryBase;
class ZnxStatus;

// One parametric direction: form codes 0 periodic, 1 closed, any other code open.
struct ZnxNurbsDirection {
  // The evaluator behind the surfaces uses four basis functions per direction.
  static constexpr int32_t kMaxOrder = 4;

  int32_t mOrder = 0;
  int32_t mCount = 0;
  int32_t mStep = 0;
  int32_t mType = 2;
  ZnxKnotVector mKnots;

  void Reset();
  int64_t KnotsNeeded() const {
    return ZnxNurbsKnotCount(mCount, mOrder, mType == 0, mType == 1);
  }
  bool Check(const char* what, ZnxStatus* status) const {
    return ZnxCheckNurbsDirection(what, mOrder, kMaxOrder, mCount, KnotsNeeded(), mKnots, status);
  }
};

class ZnxNurbsGrid {
 public:
  // Form codes of a direction.
  enum EType : int32_t { ePeriodic = 0, eClosed = 1, eOpen = 2 };

  // Stored as given; the knot vectors keep their size until the grid is sized again.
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

  // The knots each vector holds: the rule's count at the last sizing, so reading that many
  // through the vector never runs past it, whatever order was set since.
  int32_t GetUKnotCount() const { return mU.mKnots.GetCount(); }
  int32_t GetVKnotCount() const { return mV.mKnots.GetCount(); }
  double* GetUKnotVector() const { return mU.mKnots.GetData(); }
  double* GetVKnotVector() const { return mV.mKnots.GetData(); }

  void SetApplyFlipUV(bool flag) { mApplyFlipUV = flag; }
  bool GetApplyFlipUV() const { return mApplyFlipUV; }
  void SetApplyFlipLinks(bool flag) { mApplyFlipLinks = flag; }
  bool GetApplyFlipLinks() const { return mApplyFlipLinks; }

 protected:
  // Orders, counts, steps 0; forms open; no knots; mode 4; both requests off.
  void ResetGrid();
  // Sizes the geometry to uCount x vCount control points (64-bit product, capped) and the knot
  // vectors (zero-filled) to the counts the current orders and the new forms ask for. On a
  // refusal (a negative count, a grid or knot vector too large) both directions are left
  // without points or knots.
  bool InitGrid(ZnxGeometryBase& geometry, int32_t uCount, int32_t uType, int32_t vCount,
                int32_t vType);
  // Requests, mode, orders and steps of the other, then the grid sized as the other's and its
  // knots copied.
  void CopyGrid(ZnxGeometryBase& geometry, const ZnxNurbsGrid& other);
  // -1 without control points; count when periodic, count - order + 2 when closed, count -
  // order + 1 otherwise.
  int32_t SpanCount(const ZnxNurbsDirection& direction, const ZnxGeometryBase& geometry) const;
  // Both directions pass their check, the geometry holds exactly UCount x VCount control
  // points and every weight is positive.
  bool CheckGrid(const ZnxGeometryBase& geometry, ZnxStatus* status) const;

  ZnxNurbsDirection mU;
  ZnxNurbsDirection mV;
  int32_t mSurfaceMode = 4;
  bool mApplyFlipUV = false;
  bool mApplyFlipLinks = false;
};
