#pragma once
// The NURBS surface in its newer representation: the grid, orders, forms, knots and steps of
// the older one without multiplicities, a flip-normals flag, and the curves lying on the
// surface (nodes connected as sources, each normally carrying a 2D NURBS curve in (u, v)).

#include <cstdint>

#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_nurbs_grid.h"

class ZnxNode;
class ZnxStatus;

class ZnxNurbsSurface : public ZnxGeometry, public ZnxNurbsGrid {
  ZNX_OBJECT_DECLARE(ZnxNurbsSurface);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  int32_t GetAttributeType() const override { return eNurbsSurface; }

  using ZnxGeometry::InitControlPoints;
  // Sizes the grid and the knot vectors (zero-filled, counts from the current orders and the
  // new forms). False, leaving an empty grid, for negative counts or sizes too large to hold.
  bool InitControlPoints(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType);

  void SetFlipNormals(bool flag) { mFlipNormals = flag; }
  bool GetFlipNormals() const { return mFlipNormals; }

  int32_t GetUSpanCount() const { return SpanCount(mU, *this); }
  int32_t GetVSpanCount() const { return SpanCount(mV, *this); }

  bool IsRational();
  // No knot smaller than an earlier one and no knot repeated more often than the order, U then
  // V; a direction with no more knots than its order passes.
  bool IsKnotVectorValid() const;
  // Whether the surface can be evaluated (see ZnxNurbs::IsValid).
  bool IsValid(ZnxStatus* status = nullptr) const { return CheckGrid(*this, status); }

  bool AddCurveOnSurface(ZnxNode* node);
  int32_t GetCurveOnSurfaceCount() const;
  ZnxNode* GetCurveOnSurface(int32_t index) const;
  bool RemoveCurveOnSurface(ZnxNode* node);

 protected:
  ZnxNurbsSurface(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxNurbsSurface() override;

 private:
  void Reset();

  bool mFlipNormals = false;
};
