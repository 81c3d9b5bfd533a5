// Imports a generated YZR file of 16 mesh objects of 62,500 triangles each (1,000,000 in all;
// the format counts vertices and faces in 16 bits) with smoothing groups in bands of rows and a
// texture coordinate per vertex, and, in the same run, the OBJ grid of the same number of
// triangles that obj_import_bench reads. Only Initialize and Import are timed; `peak_MiB` is the
// process's peak resident size after the benchmark (the YZR one runs first). Both files go to
// the temporary folder and are removed at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/import_bench_support.h"
#include "bench/yzr_grid.h"

namespace {

using yzr_bench::kYzrBenchColumns;
using yzr_bench::kYzrBenchMeshes;
using yzr_bench::kYzrBenchRows;
using yzr_bench::WriteYzrGrid;

void BM_YzrImport(benchmark::State& state) {
  ImportFileForBenchmark(state, WriteYzrGrid());
  state.counters["triangles"] = double(kYzrBenchMeshes) * 2 * kYzrBenchRows * kYzrBenchColumns;
}

void BM_ObjImportSameTriangles(benchmark::State& state) {
  const int64_t triangles = int64_t(kYzrBenchMeshes) * 2 * kYzrBenchRows * kYzrBenchColumns;
  ImportFileForBenchmark(state, WriteObjGrid(triangles));
  state.counters["triangles"] = double(triangles);
}

BENCHMARK(BM_YzrImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjImportSameTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
