/*
 * Maps each control point to the polygon-vertex indices of its corners: Init clears, then
 * allocates one heap list per point, Build fills them in corner order, and Clear frees them, so
 * Build can be called again.
 */
#include "sdk/geometry/znx_mesh_corner_map.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_mesh.h"

bool ZnxControlPointCornerMap::Init(int32_t count) {
  // Frees any earlier lists first, so a failed Init still leaves the map empty.
  Clear();
  if (count <= 0) return false;
  if (!mLists.Resize(count)) return false;
  for (int32_t i = 0; i < count; ++i) mLists[i] = ZnxNew<ZnxArray<int32_t>>();
  return true;
}

void ZnxControlPointCornerMap::Build(const ZnxMesh* mesh) {
  if (!mesh) return;
  if (!Init(mesh->GetControlPointsCount())) return;
  const int32_t* corners = mesh->GetPolygonVertices();
  const int32_t count = GetCount();
  for (int32_t i = 0, n = mesh->GetPolygonVertexCount(); i < n; ++i) {
    const int32_t point = corners[i];
    // Corners naming -1 or a point past the end are skipped.
    if (point >= 0 && point < count) mLists[point]->Add(i);
  }
  for (ZnxArray<int32_t>* list : mLists) list->Resize(list->GetCount());
}

const ZnxArray<int32_t>* ZnxControlPointCornerMap::GetList(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return mLists[index];
}

void ZnxControlPointCornerMap::Clear() {
  for (ZnxArray<int32_t>* list : mLists) ZnxDelete(list);
  mLists.Clear();
}
