#pragma once
// One trimming loop of a trimmed NURBS surface: an ordered chain of 2D NURBS curves, drawn in
// the surface's (u, v) parameter space and connected to the boundary as sources, with the
// "OuterBoundary" property telling whether the loop is its region's outer boundary (the
// others are holes). Curve i is followed by curve i + 1, the last by the first.

#include <cstdint>

#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/object/znx_property.h"

class ZnxNurbsCurve;

class ZnxBoundary : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxBoundary);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void ConstructProperties(bool force) override;
  int32_t GetAttributeType() const override { return eBoundary; }

  // Connects the curve as a source; false for null or a refused connection.
  bool AddCurve(ZnxNurbsCurve* curve);
  int32_t GetCurveCount() const;
  ZnxNurbsCurve* GetCurve(int32_t index) const;
  // Destroys every curve, the last first.
  void ClearCurves();
  // Connects a copy of each of the other boundary's curves, in order.
  void CopyCurves(const ZnxBoundary& other);
  void ResetOuterBoundary();

  // At least one 2D curve with control points: one closed or periodic curve, or several open
  // ones; with checkEndPoints, each clamped curve must end where the next clamped one starts.
  bool IsValid(bool checkEndPoints = true) const;
  // On the control polygon of all curves in order, in the (u, v) plane.
  bool IsCounterClockwise() const;
  // A crossing count of a vertical ray from the point against the control polygons.
  bool IsPointInControlHull(const ZnxVector4& point) const;
  // A point just inside the loop next to its first control point; the point is left as it
  // was when the loop has too few control points to give a direction.
  ZnxVector4 ComputePointInBoundary(ZnxVector4& point) const;

  // Whether segments a-b and p-q meet in the x-y plane, ends included; parallel segments
  // never do.
  static bool SegmentsIntersect(const ZnxVector4& a, const ZnxVector4& b, const ZnxVector4& p,
                                const ZnxVector4& q);

  ZnxPropertyT<bool> OuterBoundary;

 protected:
  ZnxBoundary(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxBoundary() override = default;
};
