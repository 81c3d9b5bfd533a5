#pragma once
// A NURBS surface cut by closed loops in its parameter space: one connected surface and its
// connected boundaries, grouped into trim regions of one outer boundary followed by its holes.
// Region r holds the boundaries from the end of region r - 1, plus one, to its own end.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_geometry.h"

class ZnxBoundary;
class ZnxNurbsSurface;
class ZnxStatus;

class ZnxTrimNurbsSurface : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxTrimNurbsSurface);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  int32_t GetAttributeType() const override { return eTrimNurbsSurface; }

  // The control points are the surface's; without a surface there are none and setting one
  // does nothing. The other control-point operations keep the geometry's own points.
  using ZnxGeometry::SetControlPointAt;
  void SetControlPointAt(const ZnxVector4& point, const ZnxVector4& normal, int32_t index,
                         bool searchNormal = false) override;
  int32_t GetControlPointsCount() const override;
  ZnxVector4* GetControlPoints() override;
  // Clears the status; without a surface, status code 1 and null.
  ZnxVector4* GetControlPoints(ZnxStatus* status);

  // Replaces every connected surface by this one (none for null).
  void SetNurbsSurface(ZnxNurbsSurface* surface);
  ZnxNurbsSurface* GetNurbsSurface() const;

  // Both make the next boundary added open a new region.
  void BeginTrimRegion() { mNewRegion = true; }
  void EndTrimRegion() { mNewRegion = true; }
  // Connects the boundary, marks it outer when it opens a region, a hole otherwise.
  bool AddBoundary(ZnxBoundary* boundary);
  int32_t GetTrimRegionCount() const { return mRegionEnds.GetCount(); }
  // -1 for a region out of range.
  int32_t GetBoundaryCount(int32_t region) const;
  // Null for a region or an index out of range.
  ZnxBoundary* GetBoundary(int32_t index, int32_t region) const;
  // Destroys every boundary of every region, last first, and empties the regions.
  void ClearBoundaries();
  // Adds a copy of each of the other's boundaries, region by region.
  void CopyBoundaries(const ZnxTrimNurbsSurface& other);
  // The regions again from the boundaries' "OuterBoundary" values, after reading.
  void RebuildRegions();

  // Every region has boundaries, a counter-clockwise first one and only valid ones, and a
  // surface is connected; true without regions.
  bool IsValid(bool checkEndPoints = true) const;
  // The same for one region; false for a region out of range or empty.
  bool IsValid(int32_t region, bool checkEndPoints) const;

  bool FlipNormals = false;

 protected:
  ZnxTrimNurbsSurface(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxTrimNurbsSurface() override = default;

 private:
  int32_t GetRegionStart(int32_t region) const {
    return region == 0 ? 0 : mRegionEnds[region - 1] + 1;
  }
  bool IsRegionValid(int32_t region, bool checkEndPoints) const;

  ZnxArray<int32_t> mRegionEnds;
  bool mNewRegion = true;
};
