// Imports generated OBJ files through the importer. The files are written once per size into the
// temporary folder and removed at the end; they are never committed.
//   BM_ObjImport: positions, normals and triangles (argument: triangles, about 77 bytes each).
//   BM_ObjSwitchingMaterials: one triangle per "usemtl", five rounds over a library of the
//   argument's number of materials.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/import_bench_support.h"
#include "sdk/foundation/znx_path_utils.h"

namespace {

void BM_ObjImport(benchmark::State& state) { ImportFileForBenchmark(state, WriteObjGrid(state.range(0))); }

// The OBJ's path, beside its library; empty when a file could not be written.
std::string WriteMaterialSwitches(int64_t materials) {
  const std::string stem = ZnxPathUtils::GetTempFolder().CStr() + std::string("obj_materials_bench_") +
                           std::to_string(getpid()) + "_" + std::to_string(materials);
  FILE* library = std::fopen((stem + ".mtl").c_str(), "w");
  FILE* model = std::fopen((stem + ".obj").c_str(), "w");
  if (!library || !model) {
    if (library) std::fclose(library);
    if (model) std::fclose(model);
    unlink((stem + ".mtl").c_str());
    unlink((stem + ".obj").c_str());
    return "";
  }
  for (int64_t m = 0; m < materials; ++m) std::fprintf(library, "newmtl m%lld\nKd 0.5 0.5 0.5\n", (long long)m);
  std::fclose(library);
  std::fprintf(model, "mtllib %s.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", stem.substr(stem.rfind('/') + 1).c_str());
  for (int round = 0; round < 5; ++round) {
    for (int64_t m = 0; m < materials; ++m) std::fprintf(model, "usemtl m%lld\nf 1 2 3\n", (long long)m);
  }
  std::fclose(model);
  return stem + ".obj";
}

void BM_ObjSwitchingMaterials(benchmark::State& state) {
  const std::string path = WriteMaterialSwitches(state.range(0));
  ImportFileForBenchmark(state, path);
  if (!path.empty()) unlink((path.substr(0, path.size() - 4) + ".mtl").c_str());
}

BENCHMARK(BM_ObjImport)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjSwitchingMaterials)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
