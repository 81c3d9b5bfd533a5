/*
 * Implements the NURBS surface object on its geometry base and the shared grid helpers, which hold
 * the control points, orders, forms and knot vectors. Construct and Destruct both go through
 * Reset, so a surface starts and ends with an empty grid and unflipped normals. Curves on the
 * surface are node sources connected to the root property. Copy replaces this surface's curves
 * with clones of the source's, then hands over to the geometry base.
 */
#include "sdk/geometry/znx_nurbs_surface.h"

#include <cmath>

#include "sdk/foundation/znx_array.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxNurbsSurface)

namespace {

// Knots 0..n-1 against the order p: each knot is followed by no smaller one within the next p,
// and no value is repeated more than p times (within 1e-6).
bool IsDirectionValid(const double* t, int32_t n, int32_t p) {
  // An order below 1 is accepted only with no knots at all.
  if (p < 1) return n == 0;
  // Too few knots to fill any window, or no array, counts as valid.
  if (n <= p || !t) return true;
  for (int32_t i = 0; i + p < n; ++i) {
    int32_t near = 0;
    for (int32_t k = i + 1; k <= i + p && k < n; ++k) {
      if (t[k] < t[i]) return false;
      if (std::fabs(t[k] - t[i]) <= 1e-6) ++near;
    }
    // near counts the followers equal to t[i]. With p = 3 and knots {0, 0, 0, 0}, i = 0 finds near
    // = 3, a multiplicity of 4 > 3, and fails.
    if (near + 1 > p) return false;
  }
  return true;
}

}  // namespace

ZnxNurbsSurface::~ZnxNurbsSurface() = default;

void ZnxNurbsSurface::Reset() {
  ResetGrid();
  mFlipNormals = false;
}

void ZnxNurbsSurface::Construct(const ZnxObject* source) {
  ZnxGeometry::Construct(source);
  Reset();
}

void ZnxNurbsSurface::Destruct(bool recursive) {
  Reset();
  ZnxGeometry::Destruct(recursive);
}

bool ZnxNurbsSurface::InitControlPoints(int32_t uCount, int32_t uType, int32_t vCount,
                                        int32_t vType) {
  return InitGrid(*this, uCount, uType, vCount, vType);
}

bool ZnxNurbsSurface::IsRational() {
  return ZnxHasRationalWeights(GetControlPoints(), GetControlPointsCount());
}

bool ZnxNurbsSurface::IsKnotVectorValid() const {
  return IsDirectionValid(mU.mKnots.GetData(), mU.mKnots.GetCount(), mU.mOrder) &&
         IsDirectionValid(mV.mKnots.GetData(), mV.mKnots.GetCount(), mV.mOrder);
}

bool ZnxNurbsSurface::AddCurveOnSurface(ZnxNode* node) {
  if (!node) return false;
  ZnxProperty& root = GetRootProperty();
  // A node that is already connected counts as success, with no second connection.
  if (root.IsConnectedSource(node)) return true;
  return root.ConnectSource(node);
}

int32_t ZnxNurbsSurface::GetCurveOnSurfaceCount() const {
  return GetSourceObjectCount<ZnxNode>();
}

ZnxNode* ZnxNurbsSurface::GetCurveOnSurface(int32_t index) const {
  if (index < 0) return nullptr;
  return GetSourceObject<ZnxNode>(index);
}

bool ZnxNurbsSurface::RemoveCurveOnSurface(ZnxNode* node) {
  return node && GetRootProperty().DisconnectSource(node);
}

ZnxObject& ZnxNurbsSurface::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const ZnxNurbsSurface& other = static_cast<const ZnxNurbsSurface&>(source);
  // Reset first, so nothing of this surface's own grid survives the copy.
  Reset();
  CopyGrid(*this, other);
  mFlipNormals = other.mFlipNormals;

  ZnxArray<ZnxNode*> mine;
  // The curves are collected before any is removed, so disconnecting does not shift the indices
  // still to be read.
  for (int32_t i = GetCurveOnSurfaceCount() - 1; i >= 0; --i) mine.Add(GetCurveOnSurface(i));
  for (ZnxNode* node : mine) RemoveCurveOnSurface(node);
  for (int32_t i = 0; i < other.GetCurveOnSurfaceCount(); ++i) {
    ZnxNode* node = other.GetCurveOnSurface(i);
    ZnxObject* clone = node ? node->Clone(0) : nullptr;
    // A clone that is missing, or is not a node, is not connected.
    if (clone && clone->GetClassId().Is(ZnxNode::ClassId)) {
      ZnxNode* copy = static_cast<ZnxNode*>(clone);
      if (!GetRootProperty().IsConnectedSource(copy)) GetRootProperty().ConnectSource(copy);
    }
  }
  // The geometry base copy runs last, after the grid, flag and curves are in place.
  ZnxGeometry::Copy(source);
  return *this;
}

ZnxNurbsSurface* ZnxNode::GetNurbsSurface() const {
  return static_cast<ZnxNurbsSurface*>(
      SearchAttributeOfType(ZnxNodeAttribute::eNurbsSurface, ZnxNurbsSurface::ClassId, ZnxGeometry::ClassId));
}
