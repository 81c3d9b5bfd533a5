// libFuzzer target: the version-5 native reader over arbitrary bytes, binary or ASCII.

#include <cstddef>
#include <cstdint>

#include "fuzz/native_reader_fuzz.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzNativeReader<ZnxLegacyV5Reader>(data, size);
}
