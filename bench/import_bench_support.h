#pragma once
// What the import benchmarks share: the OBJ grid they read (bench/obj_grid.h) and the timed
// import loop.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "bench/obj_grid.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

// Imports the file into a fresh scene per iteration; only Initialize and Import are timed (the
// manager's teardown is not part of reading a file). `peak_MiB` is the process's peak resident
// size afterwards. Removes the file at the end unless told to keep it (a file the build wrote).
inline void ImportFileForBenchmark(benchmark::State& state, const std::string& path, bool remove = true) {
  if (path.empty()) {
    state.SkipWithError("cannot write the file");
    return;
  }
  for (auto _ : state) {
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
  if (remove) unlink(path.c_str());
}
