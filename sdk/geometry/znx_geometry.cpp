#include "sdk/geometry/znx_geometry.h"

#include <cmath>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxGeometry)

namespace {

bool IsIdentity(const ZnxAffineMatrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(m.Get(r, c) - (r == c ? 1.0 : 0.0)) > 1e-6) return false;
  return true;
}

}  // namespace

ZnxGeometry::~ZnxGeometry() { FreePivot(); }

void ZnxGeometry::FreePivot() {
  if (!mPivot) return;
  mPivot->~ZnxAffineMatrix();
  ZnxFree(mPivot);
  mPivot = nullptr;
}

void ZnxGeometry::Construct(const ZnxObject* source) {
  ZnxGeometryBase::Construct(source);
  mPivot = nullptr;
}

void ZnxGeometry::Destruct(bool recursive) {
  FreePivot();
  ZnxGeometryBase::Destruct(recursive);
}

ZnxObject& ZnxGeometry::Copy(const ZnxObject& source) {
  if (&source == this || source.GetClassId() != GetClassId()) return *this;
  ZnxGeometryBase::Copy(source);
  const ZnxAffineMatrix pivot = static_cast<const ZnxGeometry&>(source).GetPivot();
  // A target without pivot gets one only when the source's actually moves something.
  if (mPivot || !IsIdentity(pivot)) SetPivot(pivot);
  return *this;
}

ZnxAffineMatrix ZnxGeometry::GetPivot() const {
  return mPivot ? *mPivot : ZnxAffineMatrix();
}

void ZnxGeometry::SetPivot(const ZnxAffineMatrix& pivot) {
  if (!mPivot) mPivot = new (ZnxMalloc(sizeof(ZnxAffineMatrix))) ZnxAffineMatrix();
  *mPivot = pivot;
}

void ZnxGeometry::ApplyPivot() {
  if (!mPivot) return;
  const int32_t count = GetControlPointsCount();
  ZnxVector4* points = GetControlPoints();
  for (int32_t i = 0; i < count; ++i) {
    const double w = points[i][3];
    points[i] = mPivot->MultiplyPoint(points[i]);
    points[i][3] = w;
  }
  ZnxLayer* layer = GetLayer(0);
  ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  if (!normals) return;
  ZnxAffineMatrix rotation;
  rotation.SetRotation(mPivot->GetRotation());
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
  const int32_t n = direct.GetCount();
  ZnxVector4* values = direct.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  if (!values) return;
  for (int32_t i = 0; i < n; ++i) {
    const double w = values[i][3];
    values[i] = rotation.MultiplyPoint(values[i]);
    values[i][3] = w;
  }
  direct.Release(&values);
}

ZnxGeometry* ZnxNode::GetGeometry() const {
  return static_cast<ZnxGeometry*>(GetGeometryAttribute(ZnxGeometry::ClassId));
}
