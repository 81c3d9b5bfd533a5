#pragma once
// What the import benchmarks share: the OBJ grid they read and the timed import loop.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

// (n+1)^2 positions and normals and the requested number of triangles (two per quad), written
// to the temporary folder (about 77 bytes per triangle). The caller removes the file.

inline std::string WriteObjGrid(int64_t triangles) {
  int64_t n = 1;
  while (2 * n * n < triangles) ++n;
  const std::string path = ZnxPathUtils::GetTempFolder().CStr() + std::string("obj_import_bench_") +
                           std::to_string(getpid()) + "_" + std::to_string(triangles) + ".obj";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return "";
  for (int64_t y = 0; y <= n; ++y) {
    for (int64_t x = 0; x <= n; ++x) {
      std::fprintf(file, "v %.6f %.6f %.6f\n", double(x) / n, double(y) / n, double((x * y) % 7) / 7);
    }
  }
  for (int64_t y = 0; y <= n; ++y) {
    for (int64_t x = 0; x <= n; ++x) std::fprintf(file, "vn 0.000000 0.000000 1.000000\n");
  }
  int64_t written = 0;
  for (int64_t y = 0; y < n && written < triangles; ++y) {
    for (int64_t x = 0; x < n && written < triangles; ++x) {
      const int64_t a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
      std::fprintf(file, "f %lld//%lld %lld//%lld %lld//%lld\n", (long long)a, (long long)a,
                   (long long)b, (long long)b, (long long)d, (long long)d);
      if (++written < triangles) {
        std::fprintf(file, "f %lld//%lld %lld//%lld %lld//%lld\n", (long long)a, (long long)a,
                     (long long)d, (long long)d, (long long)c, (long long)c);
        ++written;
      }
    }
  }
  std::fclose(file);
  return path;
}

// Imports the file into a fresh scene per iteration; only Initialize and Import are timed (the
// manager's teardown is not part of reading a file). `peak_MiB` is the process's peak resident
// size afterwards. Removes the file at the end.
inline void ImportFileForBenchmark(benchmark::State& state, const std::string& path) {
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
  unlink(path.c_str());
}
