#pragma once
// The NURBS surface in its newer representation: the grid, orders, forms, knots and steps of
// the older one without multiplicities, a flip-normals flag, and the curves lying on the
// surface (nodes connected as sources, each normally carrying a 2D NURBS curve in (u, v)).

#include <cstdint>

#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_knot_vector.h"

class ZnxNode;
class ZnxStatus;

class ZnxNurbsSurface : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxNurbsSurface);

 public:
  // Form codes of a direction, as the older surface's.
  enum EType : int32_t { ePeriodic = 0, eClosed = 1, eOpen = 2 };

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  int32_t GetAttributeType() const override { return eNurbsSurface; }

  using ZnxGeometry::InitControlPoints;
  // Sizes the grid and the knot vectors (zero-filled, counts from the current orders and the
  // new forms). False, leaving an empty grid, for negative counts or sizes too large to hold.
  bool InitControlPoints(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);

  void SetOrder(int32_t uOrder, int32_t vOrder);
  void SetStep(int32_t uStep, int32_t vStep);
  void SetSurfaceMode(int32_t mode) { mSurfaceMode = mode; }
  void SetFlipNormals(bool flag) { mFlipNormals = flag; }
  bool GetFlipNormals() const { return mFlipNormals; }

  int32_t GetUOrder() const { return mU.mOrder; }
  int32_t GetVOrder() const { return mV.mOrder; }
  int32_t GetUCount() const { return mU.mCount; }
  int32_t GetVCount() const { return mV.mCount; }
  int32_t GetUStep() const { return mU.mStep; }
  int32_t GetVStep() const { return mV.mStep; }
  int32_t GetUType() const { return mU.mType; }
  int32_t GetVType() const { return mV.mType; }
  int32_t GetSurfaceMode() const { return mSurfaceMode; }

  // What the vectors hold (see ZnxNurbs).
  int32_t GetUKnotCount() const { return mU.mKnots.GetCount(); }
  int32_t GetVKnotCount() const { return mV.mKnots.GetCount(); }
  double* GetUKnotVector() const { return mU.mKnots.GetData(); }
  double* GetVKnotVector() const { return mV.mKnots.GetData(); }
  int32_t GetUSpanCount() const;
  int32_t GetVSpanCount() const;

  void SetApplyFlipUV(bool flag) { mApplyFlipUV = flag; }
  bool GetApplyFlipUV() const { return mApplyFlipUV; }
  void SetApplyFlipLinks(bool flag) { mApplyFlipLinks = flag; }
  bool GetApplyFlipLinks() const { return mApplyFlipLinks; }

  bool IsRational();
  // No knot smaller than an earlier one and no knot repeated more often than the order, U then
  // V; a direction with no more knots than its order passes.
  bool IsKnotVectorValid() const;
  // Whether the surface can be evaluated (see ZnxNurbs::IsValid).
  bool IsValid(ZnxStatus* status = nullptr) const;

  bool AddCurveOnSurface(ZnxNode* node);
  int32_t GetCurveOnSurfaceCount() const;
  ZnxNode* GetCurveOnSurface(int32_t index) const;
  bool RemoveCurveOnSurface(ZnxNode* node);

 protected:
  ZnxNurbsSurface(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxNurbsSurface() override;

 private:
  void Reset();

  ZnxNurbsDirection mU;
  ZnxNurbsDirection mV;
  int32_t mSurfaceMode = 4;
  bool mApplyFlipUV = false;
  bool mApplyFlipLinks = false;
  bool mFlipNormals = false;
};
