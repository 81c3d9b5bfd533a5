// Large arrays of the 7.x geometry content, each written as one typed array value.

#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/io/native/writer/znx_native_geometry_writer.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"

// Forwards to GeometryWriter().Points; as the tests expect, a count of 0 writes no field and W
// goes out only with withW.
void ZnxNativeWriterB::WriteControlPoints(const char* fieldName, int32_t count, const ZnxVector4* points,
                                          const ZnxAffineMatrix& matrix, bool withW) {
  GeometryWriter().Points(fieldName, count, points, matrix, withW);
}

void ZnxNativeWriterB::WriteDoubleArrayField(const char* fieldName, int32_t count, const double* values) {
  // A zero or negative count or a null array writes nothing, not even an empty field: for example
  // "Ramp" with count 0 leaves no trace.
  if (count <= 0 || !values) return;
  ZnxFieldStream* s = mCore->mStream;
  s->BeginField(fieldName);
  s->WriteDoubleArray(count, values);
  s->EndField();
}

namespace {

// Holds a read access to a layer-element array and ends it however the writer is left.
class ZnxLayerElementArrayLock {
 public:
  // GetLocked can give null, for instance on a write-locked array; Data and the destructor both
  // allow for that, and nothing is released then.
  ZnxLayerElementArrayLock(ZnxLayerElementArray* array, int32_t dataType) : mArray(array), mDataType(dataType) {
    mData = array->GetLocked(ZnxLayerElementArray::eReadLock, dataType);
  }
  ~ZnxLayerElementArrayLock() {
    if (mData) mArray->Release(&mData, mDataType);
  }
  // Copying is deleted because two copies would release the same lock twice.
  ZnxLayerElementArrayLock(const ZnxLayerElementArrayLock&) = delete;
  ZnxLayerElementArrayLock& operator=(const ZnxLayerElementArrayLock&) = delete;
  void* Data() const { return mData; }

 private:
  ZnxLayerElementArray* mArray;
  int32_t mDataType;
  void* mData = nullptr;
};

// Writes the values of the array as its type's array; false (nothing written) for an empty,
// write-locked or refused array.
template <typename T, typename Write>
bool ArrayFieldsWriteValues(ZnxLayerElementArray* array, Write write) {
  // Missing or empty arrays are rejected before any lock is taken.
  if (!array || array->GetCount() <= 0) return false;
  ZnxLayerElementArrayLock lock(array, ZnxLayerElementValueType<T>::kCode);
  // A refused lock counts as zero values, so the caller gets false and writes nothing.
  const int32_t count = lock.Data() ? array->GetCount() : 0;
  if (count <= 0) return false;
  // The read lock stays held while write runs and is released when lock goes out of scope on
  // return.
  write(count, static_cast<const T*>(lock.Data()));
  return true;
}

}  // namespace

void ZnxNativeWriterB::WriteLayerElementIntArrayField(const char* fieldName, ZnxLayerElementArray* array) {
  ZnxFieldStream* s = mCore->mStream;
  // The field is begun only inside the callback, so an empty, missing or locked array leaves no
  // field at all.
  ArrayFieldsWriteValues<int32_t>(array, [&](int32_t count, const int32_t* data) {
    s->BeginField(fieldName);
    s->WriteIntArray(count, data);
    s->EndField();
  });
}

void ZnxNativeWriterB::WriteLayerElementIntArray(ZnxLayerElementArray* array) {
  ZnxFieldStream* s = mCore->mStream;
  // Writes only the value into a field the caller has opened; with nothing readable, that field
  // stays without a value.
  ArrayFieldsWriteValues<int32_t>(array, [&](int32_t count, const int32_t* data) { s->WriteIntArray(count, data); });
}

void ZnxNativeWriterB::WriteLayerElementFloatArray(ZnxLayerElementArray* array) {
  ZnxFieldStream* s = mCore->mStream;
  ArrayFieldsWriteValues<float>(array, [&](int32_t count, const float* data) { s->WriteFloatArray(count, data); });
}

void ZnxNativeWriterB::WriteLayerElementDoubleArray(ZnxLayerElementArray* array) {
  ZnxFieldStream* s = mCore->mStream;
  ArrayFieldsWriteValues<double>(array, [&](int32_t count, const double* data) { s->WriteDoubleArray(count, data); });
}

void ZnxNativeWriterB::WriteLayerElementBoolArray(ZnxLayerElementArray* array) {
  ZnxFieldStream* s = mCore->mStream;
  ArrayFieldsWriteValues<bool>(array, [&](int32_t count, const bool* data) { s->WriteBoolArray(count, data); });
}
