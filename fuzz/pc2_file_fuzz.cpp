// libFuzzer target: arbitrary bytes as a PC2 point-cache file, opened for reading and read
// sample by sample into a buffer sized from its header, as the SDK's cache object reads one.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input_file.h"
#include "sdk/cache/pc2_cache_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return 0;
  Pc2CacheFile file;
  if (!file.Open(input.Path(), false)) return 0;
  // The header's counts have been checked against the file: the buffer fits in the input.
  int32_t points = 0;
  file.ReadSample(0, nullptr, points);
  std::vector<float> buffer(static_cast<size_t>(points) * 3);
  const int32_t samples = file.GetSampleCount() < 64 ? file.GetSampleCount() : 64;
  for (int32_t i = samples - 1; i >= -1; --i) file.ReadSample(i, buffer.data(), points);
  file.ReadSample(file.GetSampleCount(), buffer.data(), points);
  return 0;
}
