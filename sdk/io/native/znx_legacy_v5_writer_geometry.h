#pragma once
// What the version-5 writer's geometry sections share: layer arrays copied out under their
// read lock, and normals carried through a geometry pivot.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"

// The array's values; empty when it cannot be read.
template <typename T>
std::vector<T> ZnxV5CopyArray(ZnxLayerElementArrayTemplate<T>& array) {
  std::vector<T> values;
  const int32_t count = array.GetCount();
  if (count <= 0) return values;
  T* data = array.GetLocked(ZnxLayerElementArray::eReadLock);
  if (!data) return values;
  values.assign(data, data + count);
  array.Release(&data);
  return values;
}

template <typename T>
std::vector<T> ZnxV5CopyArray(ZnxLayerElementArrayTemplate<T>* array) {
  return array ? ZnxV5CopyArray(*array) : std::vector<T>();
}

// A control point through the geometry's pivot; an identity pivot gives it back as stored, so a
// bad coordinate spoils only itself.
inline ZnxVector4 ZnxV5TransformPoint(const ZnxAffineMatrix& pivot, const ZnxVector4& p) {
  if (pivot.IsIdentity(0.0)) return ZnxVector4(p[0], p[1], p[2], 1.0);
  return pivot.MultiplyPoint(ZnxVector4(p[0], p[1], p[2], 1.0));
}

// The stored normal for an identity pivot; otherwise the inverse transpose of the pivot's
// 3 x 3 part applied and the result brought back to unit length.
ZnxVector4 ZnxV5TransformNormal(const ZnxAffineMatrix& pivot, const ZnxVector4& normal);
