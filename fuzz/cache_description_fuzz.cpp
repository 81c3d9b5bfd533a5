// libFuzzer target: arbitrary bytes as a point cache's XML description, read by a cache file
// object, then every channel query on what it read. The description sits in a folder of this
// process's own, in memory where the system has a memory file system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/side_file.h"
#include "fuzz/type_check_cache.h"
#include "sdk/cache/qv/qv_cache_channel.h"
#include "sdk/cache/qv/qv_cache_file.h"

namespace {

// The channel is walked by index for at most its first 32 samples, then at the last index and one
// past the end. After that, HasTime, GetPreviousTime and GetNextTime are each probed at and beside
// the first and last times, at their midpoint, at zero and at both int32 limits.
void QueryTimes(const qvCacheChannel& channel) {
  const int32_t count = channel.GetSampleCount();
  int32_t t = 0;
  for (int32_t i = 0; i < count && i < 32; ++i) channel.GetSampleTime(i, t);
  // For an empty channel these indices are -1 and 0.
  channel.GetSampleTime(count - 1, t);
  channel.GetSampleTime(count, t);
  int32_t first = 0;
  int32_t last = 0;
  // With no samples, first and last stay 0, so the probes cluster around zero.
  if (count > 0) {
    channel.GetSampleTime(0, first);
    channel.GetSampleTime(count - 1, last);
  }
  // The probes are computed in 64 bits so that first - 1 at INT32_MIN or last + 1 at INT32_MAX
  // cannot overflow. Such probes are dropped below. For example, first 0 and last 500 give a
  // midpoint of 250.
  const int64_t probes[] = {int64_t(first) - 1, first, (int64_t(first) + last) / 2, last, int64_t(last) + 1,
                            INT32_MIN, INT32_MAX, 0};
  for (int64_t p : probes) {
    if (p < INT32_MIN || p > INT32_MAX) continue;
    const int32_t probe = static_cast<int32_t>(p);
    int32_t neighbour = 0;
    channel.HasTime(probe);
    channel.GetPreviousTime(probe, neighbour);
    channel.GetNextTime(probe, neighbour);
  }
  channel.IsEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  // The folder is fixed once per process; if it is empty, every input is ignored.
  static const std::string folder = FuzzSideFolder();
  if (folder.empty()) return 0;
  static SideFile description(folder + "cache.xml", false);
  // Each input replaces the whole of cache.xml in that folder before the read.
  if (!description.Write(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  static const qvWString directory(folder.c_str(), qvTextModeUtf8);
  qvCacheFile* cache = qvCacheFile::Create();
  // The description is looked up by the base name "cache" in the folder where cache.xml was just
  // written.
  if (cache->ReadDescription(qvWString(u"cache"), directory)) {
    qvWString text;
    for (int32_t i = 0; i < cache->GetExtraCount(); ++i) cache->GetExtra(i, text);
    for (int32_t i = 0; i < cache->GetChannelCount(); ++i) {
      int32_t value = 0;
      cache->GetChannelName(i, text);
      cache->GetChannelInterpretation(i, text);
      cache->GetChannelDataType(i, value);
      cache->HasArrayData(i);
      cache->IsChannelRegular(i);
      cache->GetSamplingType(i, value);
      cache->GetSamplingRate(i, value);
      cache->GetInterpolation(i, value);
      cache->GetStartTime(i, value);
      cache->GetEndTime(i, value);
      QueryTimes(*cache->GetChannel(i));
    }
    int32_t start = 0;
    int32_t end = 0;
    cache->GetTimeRange(start, end);
    // This converts the last string the queries left in text, whichever query set it.
    text.utf8Text();
  }
  // The cache object comes from Create and is given back through Release on every path, read or
  // not.
  cache->Release();
  return 0;
}
