// libFuzzer target: the 6.x native reader over arbitrary bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz/native_reader_fuzz.h"
#include "sdk/io/native/znx_native_reader_a.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzNativeReader<ZnxNativeReaderA>(data, size);
}
