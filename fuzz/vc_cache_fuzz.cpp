// libFuzzer target: one input split into a point cache's XML description and a data file (two
// bytes, little-endian, give the description's length; the rest is the data file), opened with
// the SDK's VC adapter and read at every listed time and between them. The data file is put
// under the names of both formats, for a one-file cache and for two frames of a per-frame one,
// so the description's own layout and format pick what is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/side_file.h"
#include "fuzz/type_check_cache.h"
#include "sdk/cache/vc_cache_file.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// Elements a read may ask for: enough for the seeds, small enough for the fuzzer's memory limit.
constexpr int32_t kMaxElements = 1 << 16;

void ReadAt(VcCacheFile& cache, int32_t channel, int32_t ticks, std::vector<double>& buffer) {
  int32_t count = 0;
  if (!cache.GetSampleCount(channel, ticks, count) || count <= 0 || count > kMaxElements) count = 1;
  buffer.assign(static_cast<size_t>(count) * 3, 0.0);
  void* data = buffer.data();
  cache.ReadSamples(channel, ticks, &data, count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size < 2) return 0;
  const size_t length = size_t(data[0]) | (size_t(data[1]) << 8);
  if (length > size - 2) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  static const std::string folder = FuzzSideFolder();
  if (folder.empty()) return 0;
  static SideFile description(folder + "cache.xml", false);
  static SideFile files[] = {SideFile(folder + "cache.vc", false), SideFile(folder + "cache.vcx", false),
                             SideFile(folder + "cacheFrame0.vc", false), SideFile(folder + "cacheFrame1.vcx", false)};
  if (!description.Write(bytes.substr(0, length))) return 0;
  for (SideFile& file : files)
    if (!file.Write(bytes.substr(length))) return 0;

  VcCacheFile cache;
  if (!cache.OpenRead("cache", folder.c_str())) return 0;
  std::vector<double> buffer;
  for (int32_t channel = 0; channel < cache.GetChannelCount() && channel < 8; ++channel) {
    const int32_t samples = cache.GetChannelSampleCount(channel);
    int32_t previous = 0;
    for (int32_t i = 0; i < samples && i < 16; ++i) {
      int32_t ticks = 0;
      if (!cache.GetChannelSampleTime(channel, i, ticks)) continue;
      ReadAt(cache, channel, ticks, buffer);
      if (i > 0) ReadAt(cache, channel, static_cast<int32_t>((int64_t(previous) + ticks) / 2), buffer);
      previous = ticks;
    }
    int32_t next = 0;
    cache.GetChannelNextSampleTime(channel, previous, next);
  }
  const int32_t listed = cache.GetDataFileCount();
  for (int32_t i = 0; i < listed && i < 4; ++i) {
    char* name = nullptr;
    if (cache.GetDataFileName(i, name)) ZnxFree(name);
  }
  return 0;
}
