// Reading many small nested records of a binary native file: N "Model" records, each with a
// nested block of two values, inside one top-level field, read back field by field the way the
// scene reader walks objects. The figure of merit is records per second, and the read time
// against reading the same bytes straight from the page cache (`over_page_cache`).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

std::string RecordsFilePath(int64_t count) {
  return "/tmp/vistrel_field_stream_bench_" + std::to_string(getpid()) + "_" +
         std::to_string(count) + ".znx";
}

bool WriteRecordsFile(const std::string& path, int64_t count) {
  ZnxStatus status;
  ZnxFieldStream w(&status, true);
  w.SetVersion7Mode(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 7500;
  if (!w.CreateFileWithHeader(path.c_str(), nullptr, true, false, &info)) return false;
  w.BeginField("Objects");
  w.BeginBlock();
  for (int64_t i = 0; i < count; ++i) {
    w.BeginField("Model");
    w.WriteInt64(i);
    w.BeginBlock();
    w.WriteIntField("Version", 232);
    w.WriteDoubleField("Weight", double(i) * 0.5);
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
  return w.Close();
}

// The same bytes read straight through, 1 MiB at a time, from the page cache.
double PageCacheSeconds(const std::string& path) {
  std::vector<char> buffer(1 << 20);
  const auto start = std::chrono::steady_clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0.0;
  size_t total = 0;
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) total += n;
  std::fclose(f);
  benchmark::DoNotOptimize(total);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadSmallRecords(benchmark::State& state) {
  const int64_t count = state.range(0);
  const std::string path = RecordsFilePath(count);
  if (!WriteRecordsFile(path, count)) {
    state.SkipWithError("cannot write the records file");
    return;
  }
  PageCacheSeconds(path);  // warm the cache
  double readSeconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    if (!r.OpenFile(path.c_str(), nullptr, false, true, nullptr) || !r.OpenField("Objects") ||
        !r.EnterBlock()) {
      state.SkipWithError("cannot open the records file");
      break;
    }
    double sum = 0.0;
    int64_t read = 0;
    while (r.OpenField("Model")) {
      sum += double(r.ReadInt64());
      if (r.EnterBlock()) {
        sum += r.ReadIntField("Version") + r.ReadDoubleField("Weight");
        r.LeaveBlock();
      }
      r.CloseField();
      ++read;
    }
    r.LeaveBlock();
    r.CloseField();
    r.Close();
    benchmark::DoNotOptimize(sum);
    readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (read != count) state.SkipWithError("records lost");
  }
  const double cacheSeconds = PageCacheSeconds(path);
  std::remove(path.c_str());
  const double perRead = readSeconds / double(state.iterations());
  state.counters["records_per_s"] = perRead > 0 ? double(count) / perRead : 0.0;
  state.counters["over_page_cache"] = cacheSeconds > 0 ? perRead / cacheSeconds : 0.0;
}
BENCHMARK(BM_ReadSmallRecords)->RangeMultiplier(10)->Range(10000, 1000000)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
