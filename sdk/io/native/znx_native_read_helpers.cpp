#include "sdk/io/native/znx_native_read_helpers.h"

#include <cstring>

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
