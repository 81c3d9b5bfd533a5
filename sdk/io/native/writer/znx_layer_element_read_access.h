#pragma once
// A read access to a layer-element array in its stored type, for the writers: ended however
// the writer is left, and empty for a missing, empty or write-locked array (such an array is
// written as if it held nothing).

#include <cstdint>

#include "sdk/geometry/znx_layer_element_array.h"

template <typename T>
class ZnxLayerElementReadAccess {
 public:
  explicit ZnxLayerElementReadAccess(ZnxLayerElementArray* array) : mArray(array) {
    if (array && array->GetCount() > 0 && !array->IsWriteLocked())
      mData = array->GetLocked(ZnxLayerElementArray::eReadLock, ZnxLayerElementValueType<T>::kCode);
  }
  ~ZnxLayerElementReadAccess() {
    if (mData) mArray->Release(&mData, ZnxLayerElementValueType<T>::kCode);
  }
  ZnxLayerElementReadAccess(const ZnxLayerElementReadAccess&) = delete;
  ZnxLayerElementReadAccess& operator=(const ZnxLayerElementReadAccess&) = delete;

  int32_t Count() const { return mData ? mArray->GetCount() : 0; }
  const T* Data() const { return static_cast<const T*>(mData); }
  const T& operator[](int32_t i) const { return Data()[i]; }

 private:
  ZnxLayerElementArray* mArray;
  void* mData = nullptr;
};
