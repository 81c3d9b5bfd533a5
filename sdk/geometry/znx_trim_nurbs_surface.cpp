/*
 * Implements a trimmed NURBS surface as a geometry object whose root property holds a NURBS
 * surface source and a sequence of boundary sources. mRegionEnds groups the boundaries into trim
 * regions by storing, for each region, the source index of its last boundary. The first boundary
 * added to a region is flagged outer and the later ones holes. AddBoundary and RebuildRegions
 * build that array, GetBoundaryCount and GetBoundary read it, and the control-point accessors
 * forward to the connected surface, giving null or 0 when there is none.
 */
#include "sdk/geometry/znx_trim_nurbs_surface.h"

#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxTrimNurbsSurface)

void ZnxTrimNurbsSurface::Construct(const ZnxObject* source) {
  // The object starts with no regions, and the next added boundary opens one.
  ZnxGeometry::Construct(source);
  FlipNormals = false;
  mNewRegion = true;
  mRegionEnds.Clear();
}

ZnxObject& ZnxTrimNurbsSurface::Copy(const ZnxObject& source) {
  // A self-copy or a source of another class returns this object unchanged.
  if (&source == this || source.GetClassId() != GetClassId()) return *this;
  const ZnxTrimNurbsSurface& other = static_cast<const ZnxTrimNurbsSurface&>(source);
  // The own boundaries are destroyed while mRegionEnds can still locate them.
  ClearBoundaries();
  ZnxGeometry::Copy(source);
  FlipNormals = other.FlipNormals;
  mRegionEnds = other.mRegionEnds;
  // Setting this flag makes the next AddBoundary open a new region.
  mNewRegion = true;
  return *this;
}

// ---- control points -------------------------------------------------------------------------

void ZnxTrimNurbsSurface::SetControlPointAt(const ZnxVector4& point, const ZnxVector4& normal,
                                            int32_t index, bool searchNormal) {
  // With no surface connected, the call does nothing.
  if (ZnxNurbsSurface* surface = GetNurbsSurface()) {
    surface->SetControlPointAt(point, normal, index, searchNormal);
  }
}

int32_t ZnxTrimNurbsSurface::GetControlPointsCount() const {
  const ZnxNurbsSurface* surface = GetNurbsSurface();
  return surface ? surface->GetControlPointsCount() : 0;
}

ZnxVector4* ZnxTrimNurbsSurface::GetControlPoints() {
  ZnxNurbsSurface* surface = GetNurbsSurface();
  return surface ? surface->GetControlPoints() : nullptr;
}

ZnxVector4* ZnxTrimNurbsSurface::GetControlPoints(ZnxStatus* status) {
  if (status) status->Clear();
  ZnxNurbsSurface* surface = GetNurbsSurface();
  if (!surface) {
    // The status is cleared first and gets an error only when no surface is connected.
    if (status) status->SetCode(ZnxStatus::UnknownError);
    return nullptr;
  }
  return surface->GetControlPoints();
}

// ---- surface --------------------------------------------------------------------------------

void ZnxTrimNurbsSurface::SetNurbsSurface(ZnxNurbsSurface* surface) {
  // Every connected NURBS surface is disconnected first, so a null surface leaves none.
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxNurbsSurface::ClassId);
  GetRootProperty().DisconnectAllSourcesMatching(filter.Get());
  if (surface) GetRootProperty().ConnectSource(surface);
}

ZnxNurbsSurface* ZnxTrimNurbsSurface::GetNurbsSurface() const {
  return GetSourceObject<ZnxNurbsSurface>(0);
}

// ---- regions --------------------------------------------------------------------------------

bool ZnxTrimNurbsSurface::AddBoundary(ZnxBoundary* boundary) {
  // A null boundary, or one whose OuterBoundary property is not valid, is refused with nothing
  // changed.
  if (!boundary || !boundary->OuterBoundary.IsValid()) return false;
  if (!GetRootProperty().ConnectSource(boundary)) return false;
  boundary->OuterBoundary.Set(mNewRegion);
  if (mNewRegion) {
    const int32_t count = mRegionEnds.GetCount();
    // A new region starts from the previous end, or −1 for the first region, and the increment
    // below raises it. For example, two boundaries give −1 → 0 → 1, and a third boundary in a new
    // region gives 1 → 2.
    mRegionEnds.Add(count ? mRegionEnds[count - 1] : -1);
    mNewRegion = false;
  }
  ++mRegionEnds[mRegionEnds.GetCount() - 1];
  return true;
}

int32_t ZnxTrimNurbsSurface::GetBoundaryCount(int32_t region) const {
  // An out-of-range region gives −1, which callers treat as no boundaries.
  if (region < 0 || region >= mRegionEnds.GetCount()) return -1;
  return mRegionEnds[region] - GetRegionStart(region) + 1;
}

ZnxBoundary* ZnxTrimNurbsSurface::GetBoundary(int32_t index, int32_t region) const {
  // The index stays inside its region: past it lie the next region's boundaries.
  if (index < 0 || index >= GetBoundaryCount(region)) return nullptr;
  const int32_t source = GetRegionStart(region) + index;
  // A region end can point past the connected boundaries, so the source index is checked as well.
  if (source >= GetSourceObjectCount<ZnxBoundary>()) return nullptr;
  return GetSourceObject<ZnxBoundary>(source);
}

void ZnxTrimNurbsSurface::ClearBoundaries() {
  // Boundaries are located through mRegionEnds, so the array is cleared only after every one of
  // them is destroyed.
  for (int32_t region = GetTrimRegionCount() - 1; region >= 0; --region) {
    for (int32_t i = GetBoundaryCount(region) - 1; i >= 0; --i) {
      if (ZnxBoundary* boundary = GetBoundary(i, region)) boundary->Destroy();
    }
  }
  mRegionEnds.Clear();
}

void ZnxTrimNurbsSurface::CopyBoundaries(const ZnxTrimNurbsSurface& other) {
  for (int32_t region = 0; region < other.GetTrimRegionCount(); ++region) {
    BeginTrimRegion();
    for (int32_t i = 0; i < other.GetBoundaryCount(region); ++i) {
      const ZnxBoundary* boundary = other.GetBoundary(i, region);
      ZnxObject* copy = boundary ? boundary->Clone(0) : nullptr;
      if (!copy) continue;
      // A clone that is not a boundary, or that AddBoundary refuses, is destroyed here rather than
      // left unconnected.
      if (!copy->GetClassId().Is(ZnxBoundary::ClassId) ||
          !AddBoundary(static_cast<ZnxBoundary*>(copy))) {
        copy->Destroy();
      }
    }
    EndTrimRegion();
  }
}

void ZnxTrimNurbsSurface::RebuildRegions() {
  // For example, sources flagged hole, outer, hole give ends [0] (index 0 forced outer), then [0,
  // 1], then [0, 2].
  mRegionEnds.Clear();
  const int32_t count = GetSourceObjectCount<ZnxBoundary>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxBoundary* boundary = GetSourceObject<ZnxBoundary>(i);
    if (!boundary || !boundary->OuterBoundary.IsValid()) continue;
    // The first boundary read always opens a region, even when earlier ones were skipped:
    // a hole needs a region to join. Ends are boundary indices, so a skipped boundary stays
    // inside the region before it.
    if (mRegionEnds.IsEmpty()) {
      if (!boundary->OuterBoundary.Get()) boundary->OuterBoundary.Set(true);
      mRegionEnds.Add(i);
    } else if (boundary->OuterBoundary.Get()) {
      mRegionEnds.Add(i);
    } else {
      mRegionEnds[mRegionEnds.GetCount() - 1] = i;
    }
  }
}

// ---- validity -------------------------------------------------------------------------------

bool ZnxTrimNurbsSurface::IsRegionValid(int32_t region, bool checkEndPoints) const {
  const int32_t count = GetBoundaryCount(region);
  // This covers both an empty region and an out-of-range one (count −1).
  if (count < 1) return false;
  const ZnxBoundary* first = GetBoundary(0, region);
  // The first boundary of a region, its outer one, must run counterclockwise.
  if (!first || !first->IsCounterClockwise()) return false;
  for (int32_t i = 0; i < count; ++i) {
    const ZnxBoundary* boundary = GetBoundary(i, region);
    if (!boundary || !boundary->IsValid(checkEndPoints)) return false;
  }
  // Valid boundaries are not enough on their own; a connected surface is also required.
  return GetNurbsSurface() != nullptr;
}

bool ZnxTrimNurbsSurface::IsValid(bool checkEndPoints) const {
  // With no regions the loop never runs, and the surface counts as valid.
  for (int32_t region = 0; region < GetTrimRegionCount(); ++region) {
    if (!IsRegionValid(region, checkEndPoints)) return false;
  }
  return true;
}

bool ZnxTrimNurbsSurface::IsValid(int32_t region, bool checkEndPoints) const {
  return IsRegionValid(region, checkEndPoints);
}

// The attribute search is given the trim NURBS class, and its result is cast to that type.
ZnxTrimNurbsSurface* ZnxNode::GetTrimNurbsSurface() const {
  return static_cast<ZnxTrimNurbsSurface*>(
      SearchAttributeOfType(ZnxNodeAttribute::eTrimNurbsSurface, ZnxTrimNurbsSurface::ClassId, ZnxGeometry::ClassId));
}
