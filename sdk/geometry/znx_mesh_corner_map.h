#pragma once
// For every control point of a mesh, the polygon-vertex indices of the corners that use it.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxMesh;

class ZnxControlPointCornerMap {
 public:
  ZnxControlPointCornerMap() = default;
  ~ZnxControlPointCornerMap() { Clear(); }
  ZnxControlPointCornerMap(const ZnxControlPointCornerMap&) = delete;
  ZnxControlPointCornerMap& operator=(const ZnxControlPointCornerMap&) = delete;

  // False for a count of 0 or less.
  bool Init(int32_t count);
  // Corners naming no control point of the mesh are left out.
  void Build(const ZnxMesh* mesh);
  int32_t GetCount() const { return mLists.GetCount(); }
  // Null outside the control points.
  const ZnxArray<int32_t>* GetList(int32_t index) const;
  bool HasEntries() const { return GetCount() > 0; }
  void Clear();

 private:
  ZnxArray<ZnxArray<int32_t>*> mLists;
};
