#include "sdk/io/native/znx_native_read_helpers.h"

#include <cstring>

#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/io/native/znx_field_stream.h"

int32_t ReadByteArrayInto(ZnxFieldStream* stream, void* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (!stream) return 0;
  int32_t count = 0;
  const uint8_t* bytes = stream->ReadUnsignedCharArray(&count);
  if (!bytes || count <= 0) return 0;
  const int32_t copied = count < size ? count : size;
  std::memcpy(buffer, bytes, static_cast<size_t>(copied));
  return copied;
}

int32_t ReadDoubleArrayInto(ZnxFieldStream* stream, double* buffer, int32_t count) {
  if (!buffer || count <= 0) return 0;
  for (int32_t i = 0; i < count; ++i) buffer[i] = 0.0;
  if (!stream) return 0;
  int32_t available = 0;
  const double* values = stream->ReadDoubleArray(&available);
  if (!values || available <= 0) return 0;
  const int32_t copied = available < count ? available : count;
  for (int32_t i = 0; i < copied; ++i) buffer[i] = values[i];
  return copied;
}

void ReadIntArrayInto(ZnxFieldStream* stream, ZnxLayerElementArray& array) {
  int32_t count = 0;
  const int32_t* values = stream ? stream->ReadIntArray(&count) : nullptr;
  if (!values || count < 0) count = 0;
  array.Resize(count);
  for (int32_t i = 0; i < count; ++i) array.SetAt(i, &values[i], 10);
}
