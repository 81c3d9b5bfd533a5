/*
 * Reads an open field's numbers into a vector, whichever way they are stored. When the next value
 * is an array it is read in a single call; otherwise plain values are read one by one until the
 * field has none left. The type of the next value alone decides which path is taken.
 */
#include "sdk/io/native/znx_native_field_values.h"

#include <algorithm>

#include "sdk/io/native/znx_field_stream.h"

namespace {

// An array value: binary files tag it with the element's letter, text files with 'a'.
bool FieldValuesIsArray(ZnxFieldStream* stream, char letter) {
  // Only the next value's type is checked, so a field that starts with a plain value takes the
  // plain path.
  const char type = stream->GetValueType();
  return type == letter || type == 'a';
}

template <typename T, typename Read>
std::vector<T> FieldValuesPlain(ZnxFieldStream* stream, Read read) {
  std::vector<T> out;
  // The reserve is clamped at zero so that a negative remaining count cannot turn into a huge
  // size_t.
  out.reserve(static_cast<size_t>(std::max(0, stream->GetRemainingValueCount())));
  while (stream->GetRemainingValueCount() > 0) out.push_back(read());
  return out;
}

}  // namespace

std::vector<int32_t> ZnxNativeReadIntValues(ZnxFieldStream* stream) {
  if (!stream) return {};
  if (FieldValuesIsArray(stream, 'i')) {
    int32_t count = 0;
    const int32_t* values = stream->ReadIntArray(&count);
    return std::vector<int32_t>(values, values + count);
  }
  return FieldValuesPlain<int32_t>(stream, [stream] { return stream->ReadInt(); });
}

std::vector<double> ZnxNativeReadDoubleValues(ZnxFieldStream* stream) {
  if (!stream) return {};
  if (FieldValuesIsArray(stream, 'd')) {
    int32_t count = 0;
    const double* values = stream->ReadDoubleArray(&count);
    return std::vector<double>(values, values + count);
  }
  return FieldValuesPlain<double>(stream, [stream] { return stream->ReadDouble(); });
}
