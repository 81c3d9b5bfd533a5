// Reading many small nested records of a binary native file: N "Model" records, each with a
// nested block of two values, inside one top-level field, read back field by field the way the
// scene reader walks objects. The figure of merit is records per second, and the read time
// against reading the same bytes straight from the page cache (`over_page_cache`), both in
// process CPU time. The page-cache read is the best of three.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <time.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

// Process CPU time: the machine is shared, and wall time swings with its load.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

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

// The same bytes read straight through, 1 MiB at a time, from the page cache (CPU time).
// Opens a file the benchmarks wrote for reading and enters its "Objects" block.
bool EnterObjectsBlock(ZnxFieldStream& r, const std::string& path) {
  r.SetVersion7Mode(true);
  return r.OpenFile(path.c_str(), nullptr, false, true, nullptr) && r.OpenField("Objects") &&
         r.EnterBlock();
}

double PageCacheSeconds(const std::string& path) {
  std::vector<char> buffer(1 << 20);
  const double start = CpuSeconds();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0.0;
  size_t total = 0;
  for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) total += n;
  std::fclose(f);
  benchmark::DoNotOptimize(total);
  return CpuSeconds() - start;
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
    const double start = CpuSeconds();
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    if (!EnterObjectsBlock(r, path)) {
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
    readSeconds += CpuSeconds() - start;
    if (read != count) state.SkipWithError("records lost");
  }
  double cacheSeconds = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double t = PageCacheSeconds(path);
    cacheSeconds = i == 0 || t < cacheSeconds ? t : cacheSeconds;
  }
  std::remove(path.c_str());
  const double perRead = readSeconds / double(state.iterations());
  state.counters["records_per_s"] = perRead > 0 ? double(count) / perRead : 0.0;
  state.counters["over_page_cache"] = cacheSeconds > 0 ? perRead / cacheSeconds : 0.0;
}
BENCHMARK(BM_ReadSmallRecords)->RangeMultiplier(10)->Range(10000, 1000000)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Reading compressed arrays: blocks of one "Vertices" array of N doubles each (a smooth
// surface with noise in the low bits, about 2:1 under zlib), 2^23 doubles in all and at least
// four arrays (10^7: 80 MB each, above glibc's largest mmap threshold), read back
// array by array. `over_limit` is the read time over the limit: zlib inflating the same
// stored bytes into a buffer that is kept, plus one copy of the result; `over_fresh_limit`
// the same with the destination new for every file, as a reader's is. All are timed in
// process CPU time (page faults included), as the machine is shared.
constexpr int64_t kCompressedTotal = int64_t{1} << 23;

// At least four arrays per file.
int64_t ArrayCount(int64_t perArray) {
  return kCompressedTotal / perArray > 4 ? kCompressedTotal / perArray : 4;
}

void FillArray(std::vector<double>& values, int64_t block) {
  for (size_t i = 0; i < values.size(); ++i) {
    double t = double(i) * 1e-3 + double(block);
    double v = std::sin(t) * 100.0;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= ~uint64_t{0xFFFFFF};  // keep the values partly compressible, as real meshes are
    std::memcpy(&v, &bits, sizeof v);
    values[i] = v;
  }
}

bool WriteArraysFile(const std::string& path, int64_t perArray) {
  ZnxStatus status;
  ZnxFieldStream w(&status, true);
  w.SetVersion7Mode(true);
  w.SetCompression(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 7500;
  if (!w.CreateFileWithHeader(path.c_str(), nullptr, true, false, &info)) return false;
  std::vector<double> values(static_cast<size_t>(perArray));
  w.BeginField("Objects");
  w.BeginBlock();
  for (int64_t b = 0; b < ArrayCount(perArray); ++b) {
    FillArray(values, b);
    w.BeginField("Geometry");
    w.WriteInt64(b);
    w.BeginBlock();
    w.BeginField("Vertices");
    w.WriteDoubleArray(perArray, values.data());
    w.EndField();
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
  return w.Close();
}

// The limit: inflate each block's stored bytes (compressed again here with the writer's level)
// into a destination and copy the result out, as a reader must hand the values over. With
// `fresh`, the destination is new memory for every file, as it is for a reader that opens one
// (malloc'd, default glibc settings, its pages faulted in by the inflate); otherwise it is one
// kept, already touched buffer, the strictest limit.
double InflateLimitSeconds(int64_t perArray, bool fresh) {
  std::vector<double> values(static_cast<size_t>(perArray)), kept(values.size()), copy(values.size());
  const uLong raw = static_cast<uLong>(perArray * sizeof(double));
  std::vector<std::vector<Bytef>> stored;
  for (int64_t b = 0; b < ArrayCount(perArray); ++b) {
    FillArray(values, b);
    uLongf size = compressBound(raw);
    std::vector<Bytef> bytes(size);
    compress2(bytes.data(), &size, reinterpret_cast<const Bytef*>(values.data()), raw, 3);
    bytes.resize(size);
    stored.push_back(std::move(bytes));
  }
  const double start = CpuSeconds();
  void* destination = fresh ? std::malloc(raw) : kept.data();
  for (const std::vector<Bytef>& bytes : stored) {
    uLongf size = raw;
    uncompress(static_cast<Bytef*>(destination), &size, bytes.data(), static_cast<uLong>(bytes.size()));
    std::memcpy(copy.data(), destination, raw);
    benchmark::DoNotOptimize(copy.data());
  }
  if (fresh) std::free(destination);
  return CpuSeconds() - start;
}

void BM_ReadCompressedArrays(benchmark::State& state) {
  const int64_t perArray = state.range(0);
  const std::string path = RecordsFilePath(-perArray);
  if (!WriteArraysFile(path, perArray)) {
    state.SkipWithError("cannot write the arrays file");
    return;
  }
  PageCacheSeconds(path);
  double readSeconds = 0.0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    if (!EnterObjectsBlock(r, path)) {
      state.SkipWithError("cannot open the arrays file");
      break;
    }
    double sum = 0.0;
    int64_t values = 0;
    while (r.OpenField("Geometry")) {
      if (r.EnterBlock()) {
        if (r.OpenField("Vertices")) {
          int32_t n = 0;
          const double* a = r.ReadDoubleArray(&n);
          values += n;
          if (n > 0) sum += a[n - 1];
          r.CloseField();
        }
        r.LeaveBlock();
      }
      r.CloseField();
    }
    r.LeaveBlock();
    r.CloseField();
    r.Close();
    benchmark::DoNotOptimize(sum);
    readSeconds += CpuSeconds() - start;
    if (values != ArrayCount(perArray) * perArray) state.SkipWithError("values lost");
  }
  std::remove(path.c_str());
  const double perRead = readSeconds / double(state.iterations());
  double limit = 0.0, freshLimit = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double t = InflateLimitSeconds(perArray, false);
    limit = i == 0 || t < limit ? t : limit;
    const double f = InflateLimitSeconds(perArray, true);
    freshLimit = i == 0 || f < freshLimit ? f : freshLimit;
  }
  state.counters["over_limit"] = limit > 0 ? perRead / limit : 0.0;
  state.counters["limit_ms"] = limit * 1e3;
  state.counters["over_fresh_limit"] = freshLimit > 0 ? perRead / freshLimit : 0.0;
}
BENCHMARK(BM_ReadCompressedArrays)->RangeMultiplier(10)->Range(10000, 10000000)->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
