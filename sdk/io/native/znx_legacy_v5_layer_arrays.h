#pragma once
// Filling layer-element arrays from the values of a version-5 field: one write lock per field
// and one growth of the array, never one per value. Only the version-5 reader's sources
// include this header.

#include <cstdint>

#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/io/native/znx_native_read_helpers.h"

// Appends count values, value i made by make(i); nothing when the array cannot grow so far.
template <typename T, typename Make>
void ZnxLegacyV5Append(ZnxLayerElementArrayTemplate<T>& array, int32_t count, Make make) {
  if (count <= 0) return;
  const int32_t first = array.GetCount();
  if (first < 0 || count > ZnxLayerElementArrayHolder::kMaxCount - first) return;
  array.Resize(first + count);
  if (array.GetCount() != first + count) return;
  T* data = array.GetLocked(ZnxLayerElementArray::eWriteLock);
  if (!data) return;
  for (int32_t i = 0; i < count; ++i) data[first + i] = make(i);
  array.Release(&data);
}

// The values of the runs, width of them an element, appended to the array (element made by
// make(pointer to its first value)); a last incomplete element is cut off. The field is never
// copied whole on the way.
template <typename T, typename V, typename Make>
void ZnxLegacyV5AppendRuns(ZnxNativeValueRuns<V>& runs, int32_t width, ZnxLayerElementArrayTemplate<T>& array,
                           Make make) {
  const int32_t count = runs.Count() / width;
  if (count <= 0) return;
  const int32_t first = array.GetCount();
  if (first < 0 || count > ZnxLayerElementArrayHolder::kMaxCount - first) return;
  array.Resize(first + count);
  if (array.GetCount() != first + count) return;
  T* data = array.GetLocked(ZnxLayerElementArray::eWriteLock);
  if (!data) return;
  runs.ForEach([&](const V* run, int32_t start, int32_t n) {
    for (int32_t k = 0; k + width <= n; k += width) {
      const int32_t element = (start + k) / width;
      if (element < count) data[first + element] = make(run + k);
    }
  });
  array.Release(&data);
}

// Every index outside [0, directCount) becomes 0; with nothing to point at, the indices go.
inline void ZnxLegacyV5BoundIndices(ZnxLayerElementArrayTemplate<int32_t>& indices, int32_t directCount) {
  const int32_t count = indices.GetCount();
  if (count <= 0) return;
  if (directCount <= 0) {
    indices.Clear();
    return;
  }
  int32_t* data = indices.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  if (!data) return;
  for (int32_t i = 0; i < count; ++i) {
    if (data[i] < 0 || data[i] >= directCount) data[i] = 0;
  }
  indices.Release(&data);
}
