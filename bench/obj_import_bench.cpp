// Imports a generated OBJ file of positions, normals and triangles through the importer.
// Arguments: triangles. The file is written once per size into the temporary folder (about
// 77 bytes per triangle) and removed at the end; it is never committed.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "bench/obj_grid.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

void BM_ObjImport(benchmark::State& state) {
  const std::string path = WriteObjGrid(state.range(0));
  if (path.empty()) {
    state.SkipWithError("cannot write the OBJ file");
    return;
  }
  for (auto _ : state) {
    // Only the import is timed: the manager's teardown is not part of reading a file.
    state.PauseTiming();
    ZnxManager* manager = ZnxManager::Create();
    ZnxScene* scene = ZnxScene::Create(manager, "scene");
    ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
    state.ResumeTiming();
    const bool ok = importer->Initialize(path.c_str()) && importer->Import(scene);
    benchmark::DoNotOptimize(ok);
    state.PauseTiming();
    if (!ok) state.SkipWithError("import failed");
    manager->Destroy();
    state.ResumeTiming();
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
  unlink(path.c_str());
}

BENCHMARK(BM_ObjImport)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
