// Imports a generated OBJ file of positions, normals and triangles through the importer.
// Arguments: triangles. The file is written once per size into the temporary folder (about
// 77 bytes per triangle) and removed at the end; it is never committed.

#include <benchmark/benchmark.h>

#include "bench/import_bench_support.h"

namespace {

void BM_ObjImport(benchmark::State& state) { ImportFileForBenchmark(state, WriteObjGrid(state.range(0))); }

BENCHMARK(BM_ObjImport)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
