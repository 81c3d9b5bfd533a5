/*
 * Implements the shared behaviour of deformable geometry. Deformers and weighted maps are reached
 * through the object's source and destination connections. The pivot lives in ZnxMalloc memory
 * built with placement new and is released by FreePivot from both the destructor and Destruct.
 * Copy replaces the target's deformers with clones unless the eCloning flag is set. Clone of type
 * 0 sets that flag around Copy and then clones the deformers itself, so it can pass the container
 * and the clone table.
 */
#include "sdk/geometry/znx_geometry.h"

#include <cmath>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_geometry_weighted_map.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

ZNX_OBJECT_IMPLEMENT(ZnxGeometry)

namespace {

bool IsIdentity(const ZnxAffineMatrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(m.Get(r, c) - (r == c ? 1.0 : 0.0)) > 1e-6) return false;
  return true;
}

void Succeed(ZnxStatus* status) {
  if (status) status->Clear();
}

void Fail(ZnxStatus* status, int32_t code) {
  if (status) status->SetCode(code);
}

// Points keep their w; only x, y and z move.
void TransformPoints(const ZnxAffineMatrix& m, ZnxVector4* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const double w = points[i][3];
    points[i] = m.MultiplyPoint(points[i]);
    points[i][3] = w;
  }
}

}  // namespace

ZnxGeometry::~ZnxGeometry() {
  FreePivot();
  ClearShapeNameLists();
}

void ZnxGeometry::FreePivot() {
  if (!mPivot) return;
  // The explicit destructor call pairs with the placement new in SetPivot.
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
  const ZnxGeometry& other = static_cast<const ZnxGeometry&>(source);
  // This is the identity when the source has no pivot.
  const ZnxAffineMatrix pivot = other.GetPivot();
  // A target without pivot gets one only when the source's actually moves something.
  if (mPivot || !IsIdentity(pivot)) SetPivot(pivot);
  // Set only by Clone, which attaches deformer clones itself, with its container and clone table.
  if (GetObjectFlag(eCloning)) return *this;
  while (GetDeformerCount() > 0) {
    ZnxDeformer* deformer = RemoveDeformer(GetDeformerCount() - 1);
    // A null removal ends the loop so that it cannot spin forever.
    if (!deformer) break;
    deformer->Destroy();
  }
  for (int32_t i = 0, n = other.GetDeformerCount(); i < n; ++i) {
    ZnxDeformer* deformer = other.GetDeformer(i);
    // Cloned without a container or a clone table; a clone that is not a deformer is not attached.
    ZnxObject* copy = deformer ? deformer->Clone(0, nullptr, nullptr) : nullptr;
    if (ZnxDeformer* clone = ZnxObjectCast<ZnxDeformer>(copy)) AddDeformer(clone);
  }
  return *this;
}

ZnxObject* ZnxGeometry::Clone(int32_t cloneType, ZnxObject* container, void* cloneTable) const {
  // Other clone types go to the base and bring no deformer clones.
  if (cloneType != 0) return ZnxGeometryBase::Clone(cloneType, container, cloneTable);
  ZnxManager* manager = GetManager();
  if (!manager) return nullptr;
  ZnxGeometry* copy = ZnxObjectCast<ZnxGeometry>(
      manager->CreateObjectOfClass(GetClassId(), GetName(), container, nullptr));
  if (!copy) return nullptr;
  // The deformers are cloned below, with the container and the clone table.
  copy->SetObjectFlag(eCloning, true);
  copy->Copy(*this);
  // Cleared so that later Copy calls on the copy replace its deformers again.
  copy->SetObjectFlag(eCloning, false);
  auto* table = static_cast<ZnxCloneTable*>(cloneTable);
  for (int32_t i = 0, n = GetDeformerCount(); i < n; ++i) {
    ZnxDeformer* deformer = GetDeformer(i);
    ZnxObject* object = deformer ? deformer->Clone(0, container, cloneTable) : nullptr;
    ZnxDeformer* clone = ZnxObjectCast<ZnxDeformer>(object);
    if (!clone) continue;
    copy->AddDeformer(clone);
    if (table) {
      // Records the original deformer against its clone in the table.
      ZnxCloneSetElement element(ZnxCloneSetElement::eSourceCopies,
                                 ZnxCloneSetElement::eDestinationsOutside, 0);
      element.mClone = clone;
      table->Insert(deformer, element);
    }
  }
  return copy;
}

// ---- deformers ------------------------------------------------------------------------------

int32_t ZnxGeometry::AddDeformer(ZnxDeformer* deformer) {
  if (!deformer) return -1;
  const int32_t index = GetDeformerCount();
  // Returns the deformer count before connecting, or -1 when the connection is refused.
  return GetRootProperty().ConnectSource(deformer) ? index : -1;
}

ZnxDeformer* ZnxGeometry::RemoveDeformer(int32_t index, ZnxStatus* status) {
  ZnxDeformer* deformer = GetDeformer(index, status);
  if (!deformer) return nullptr;
  // The deformer is only disconnected; what happens to it is up to the caller, and Copy destroys
  // it.
  GetRootProperty().DisconnectSource(deformer);
  return deformer;
}

int32_t ZnxGeometry::GetDeformerCount() const { return GetSourceObjectCount<ZnxDeformer>(); }

int32_t ZnxGeometry::GetDeformerCount(int32_t type) const {
  const int32_t all = GetDeformerCount();
  if (type == 0) return all;
  int32_t count = 0;
  for (int32_t i = 0; i < all; ++i) {
    ZnxDeformer* deformer = GetSourceObject<ZnxDeformer>(i);
    if (deformer && deformer->GetDeformerType() == type) ++count;
  }
  return count;
}

ZnxDeformer* ZnxGeometry::GetDeformer(int32_t index, ZnxStatus* status) const {
  if (index < 0 || index >= GetDeformerCount()) {
    Fail(status, ZnxStatus::IndexOutOfRange);
    return nullptr;
  }
  Succeed(status);
  return GetSourceObject<ZnxDeformer>(index);
}

ZnxDeformer* ZnxGeometry::GetDeformer(int32_t index, int32_t type, ZnxStatus* status) const {
  if (type == 0) return GetDeformer(index, status);
  int32_t seen = 0;
  // A negative index ends the loop at once, so it falls through to the failure.
  for (int32_t i = 0, n = GetDeformerCount(); i < n && index >= 0; ++i) {
    ZnxDeformer* deformer = GetSourceObject<ZnxDeformer>(i);
    if (!deformer || deformer->GetDeformerType() != type) continue;
    // Counts only deformers of the given type. With index 1, the second deformer of that type is
    // returned.
    if (seen++ == index) {
      Succeed(status);
      return deformer;
    }
  }
  // The typed lookup reports UnknownError, whereas the untyped overload reports IndexOutOfRange.
  if (status) status->SetCodeFormatted(ZnxStatus::UnknownError, "Cannot retrieve deformer");
  return nullptr;
}

// ---- weighted maps --------------------------------------------------------------------------

ZnxGeometryWeightedMap* ZnxGeometry::GetSourceGeometryWeightedMap() const {
  // Only the first source weighted map is considered.
  return GetSourceObject<ZnxGeometryWeightedMap>(0);
}

int32_t ZnxGeometry::GetDestinationGeometryWeightedMapCount() const {
  return GetDestinationObjectCount<ZnxGeometryWeightedMap>();
}

ZnxGeometryWeightedMap* ZnxGeometry::GetDestinationGeometryWeightedMap(int32_t index) const {
  if (index < 0) return nullptr;
  return GetDestinationObject<ZnxGeometryWeightedMap>(index);
}

// ---- pivot ----------------------------------------------------------------------------------

ZnxAffineMatrix ZnxGeometry::GetPivot() const {
  return mPivot ? *mPivot : ZnxAffineMatrix();
}

void ZnxGeometry::SetPivot(const ZnxAffineMatrix& pivot) {
  // Allocated on first use; a later call overwrites the same matrix.
  if (!mPivot) mPivot = new (ZnxMalloc(sizeof(ZnxAffineMatrix))) ZnxAffineMatrix();
  *mPivot = pivot;
}

void ZnxGeometry::ApplyPivot() {
  if (!mPivot) return;
  const int32_t count = GetControlPointsCount();
  // The control points move in place by the full pivot, keeping w.
  TransformPoints(*mPivot, GetControlPoints(), count);
  // Targets of another size do not describe these points and are left alone.
  for (int32_t i = 0, n = GetShapeCount(); i < n; ++i) {
    // Shapes are visited through the running index over every blend shape, channel and target.
    ZnxShape* shape = GetShapeAt(i);
    if (shape && shape->GetControlPointsCount() == count)
      TransformPoints(*mPivot, shape->GetControlPoints(), count);
  }
  ZnxLayer* layer = GetLayer(0);
  ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  if (!normals) return;
  ZnxAffineMatrix rotation;
  // Normals take only the pivot's rotation, not its translation or scaling.
  rotation.SetRotation(mPivot->GetRotation());
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
  const int32_t n = direct.GetCount();
  // Normals are changed under a read-write lock and released afterwards; if the lock fails,
  // nothing is changed.
  ZnxVector4* values = direct.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  if (!values) return;
  TransformPoints(rotation, values, n);
  direct.Release(&values);
}

ZnxGeometry* ZnxNode::GetGeometry() const {
  // Finds the node's attribute of the geometry class.
  return static_cast<ZnxGeometry*>(GetGeometryAttribute(ZnxGeometry::ClassId));
}
