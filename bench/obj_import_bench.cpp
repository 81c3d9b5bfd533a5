// Imports a generated OBJ file of positions, normals and triangles through the importer.
// Arguments: triangles. The file is written once per size into the temporary folder (about
// 77 bytes per triangle) and removed at the end; it is never committed.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

// A grid of quads split into triangles: (n+1)^2 positions and normals, 2 n^2 triangles.
std::string WriteObjGrid(int64_t triangles) {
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
