#pragma once
// Polylines: the control points of the geometry, an ordered list of point indices walking
// through them, and the positions in that list at which each polyline ends (strictly
// increasing). Polyline k runs from just after end point k - 1 (or the start) to end point k.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_geometry.h"

class ZnxLine : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxLine);

 public:
  // Index arrays longer than this are refused.
  static constexpr int32_t kMaxIndices = 1 << 28;

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;
  int32_t GetAttributeType() const override { return eLine; }

  // New entries are 0.
  bool SetIndexArraySize(int32_t count);
  int32_t GetIndexArraySize() const { return mPointIndices.GetCount(); }
  // False for a position outside the array or a point index outside the control points;
  // otherwise stores it, and with asEndPoint appends the position to the end points, which
  // fails (the index staying stored) unless it is above the last one.
  bool SetPointIndexAt(int32_t pointIndex, int32_t position, bool asEndPoint = false);
  // -1 outside the array.
  int32_t GetPointIndexAt(int32_t position) const;
  bool AddPointIndex(int32_t pointIndex, bool asEndPoint = false);
  // False for a position outside the index array or not above the last end point.
  bool AddEndPoint(int32_t position);
  // -1 outside the list.
  int32_t GetEndPointAt(int32_t index) const;
  int32_t GetEndPointCount() const { return mEndPoints.GetCount(); }

  ZnxProperty Renderable;

 protected:
  ZnxLine(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxLine() override;

 private:
  void Reset();
  bool IsPointIndex(int32_t pointIndex) const {
    return pointIndex >= 0 && pointIndex < GetControlPointsCount();
  }

  ZnxArray<int32_t> mPointIndices;
  ZnxArray<int32_t> mEndPoints;
};
