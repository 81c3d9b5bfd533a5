#pragma once
// What both layouts' layer-element writers share: reading an element's arrays and walking the
// elements of a kind.

#include <cstdint>

#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"

// A read access to a layer-element array in its stored type: ended however the writer is left,
// and empty for a missing, empty or write-locked array (such an array is written as if it held
// nothing).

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

// Every element of a kind in layer order; the number is the position in the walk, so a skipped
// element leaves a gap in the numbering.
template <typename Write>
void ZnxLayerElementWalk(ZnxLayerContainer* geometry, int32_t kind, Write write) {
  const int32_t layers = geometry->GetLayerCount(kind);
  for (int32_t i = 0; i < layers; ++i) {
    ZnxLayer* layer = geometry->GetLayer(i, kind, false);
    ZnxLayerElement* element = layer ? layer->GetLayerElementOfType(kind) : nullptr;
    if (element) write(element, i);
  }
}
