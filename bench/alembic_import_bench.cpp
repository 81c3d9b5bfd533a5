// Alembic import against the project's OBJ import of the same grid, and the point-cache read.
// The grids are written at build time by the fixture writer (sdk/formats/alembic/testdata, Python
// with numpy) into the build folder; the OBJ grids by bench/obj_grid.h into the temporary folder.
//   BM_AlembicGridImport / BM_ObjGridImport: the grid of the argument's triangles with one normal
//     per point, imported through the importer (the same points and triangles in both files).
//   BM_ReadPointSample: the positions of a grid of 101,124 points (2 x 10^5 triangles), read at a
//     time into the caller's buffer as a position channel reads them; BM_PreadBaseline: pread of
//     the same number of bytes from the same file. The counters give the heap calls (operator
//     new, and the SDK's allocator) of 1,000 reads after the first.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/import_bench_support.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/znx_alembic_mesh_converter.h"

namespace {

#ifdef VISTREL_ALEMBIC_GRIDS
std::string Grid(int64_t triangles) {
  return std::string(VISTREL_ALEMBIC_GRIDS) + "/grid_" + std::to_string(triangles) + ".abc";
}
#else
std::string Grid(int64_t) { return ""; }
#endif

std::atomic<uint64_t> gSdkAllocations{0};
ZnxMallocProc gMalloc = nullptr;
ZnxReallocProc gRealloc = nullptr;
void* CountingMalloc(size_t size) {
  gSdkAllocations.fetch_add(1, std::memory_order_relaxed);
  return gMalloc(size);
}
void* CountingRealloc(void* block, size_t size) {
  gSdkAllocations.fetch_add(1, std::memory_order_relaxed);
  return gRealloc(block, size);
}

void BM_AlembicGridImport(benchmark::State& state) {
  ImportFileForBenchmark(state, Grid(state.range(0)), false);
}

void BM_ObjGridImport(benchmark::State& state) { ImportFileForBenchmark(state, WriteObjGrid(state.range(0))); }

constexpr int64_t kChannelGrid = 200000;

void BM_ReadPointSample(benchmark::State& state) {
  const Abc::IArchive archive = Abc::IArchive::Open(Grid(kChannelGrid).c_str());
  const Abc::IObject grid(archive.getTop(), "grid");
  ZnxAlembicMeshConverter converter;
  uint32_t count = 0;
  if (!grid.valid() || !converter.GetPointCount(grid, count)) {
    state.SkipWithError("no grid archive");
    return;
  }
  std::vector<float> buffer(size_t(count) * 3);
  // The first read may set things up; the ones after it are timed and counted.
  converter.ReadPointSample(grid, buffer.data(), count, 0.0);
  gMalloc = ZnxGetMallocHandler();
  gRealloc = ZnxGetReallocHandler();
  ZnxSetMallocHandler(CountingMalloc);
  ZnxSetReallocHandler(CountingRealloc);
  // Heap calls are counted over 1,000 reads outside the timing loop, whose own bookkeeping
  // allocates now and then.
  const uint64_t newBefore = Calyxa::BenchSupport::NewCalls();
  const uint64_t sdkBefore = gSdkAllocations.load();
  bool ok = true;
  for (int i = 0; i < 1000; ++i) ok = converter.ReadPointSample(grid, buffer.data(), count, 0.0) && ok;
  const uint64_t newCalls = Calyxa::BenchSupport::NewCalls() - newBefore;
  const uint64_t sdkCalls = gSdkAllocations.load() - sdkBefore;
  for (auto _ : state) {
    ok = converter.ReadPointSample(grid, buffer.data(), count, 0.0) && ok;
    benchmark::DoNotOptimize(buffer.data());
  }
  ZnxSetMallocHandler(gMalloc);
  ZnxSetReallocHandler(gRealloc);
  if (!ok) state.SkipWithError("read failed");
  state.counters["points"] = double(count);
  state.counters["new_calls_per_1000_reads"] = double(newCalls);
  state.counters["sdk_allocations_per_1000_reads"] = double(sdkCalls);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 12);
}

void BM_PreadBaseline(benchmark::State& state) {
  const int fd = open(Grid(kChannelGrid).c_str(), O_RDONLY | O_CLOEXEC);
  const Abc::IArchive archive = Abc::IArchive::Open(Grid(kChannelGrid).c_str());
  ZnxAlembicMeshConverter converter;
  uint32_t count = 0;
  if (fd < 0 || !converter.GetPointCount(Abc::IObject(archive.getTop(), "grid"), count)) {
    if (fd >= 0) close(fd);
    state.SkipWithError("no grid archive");
    return;
  }
  std::vector<float> buffer(size_t(count) * 3);
  const size_t bytes = size_t(count) * 12;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(fd, buffer.data(), bytes, 16));
  }
  close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_AlembicGridImport)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjGridImport)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPointSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreadBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
