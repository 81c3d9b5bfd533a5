// Imports a generated DXF grid through the importer and, as the baseline, has assimp read the
// same file (`assimp info FILE -r`). Both run in a child process, timed from outside, with the
// peak resident size from wait4. The grid is the OBJ benchmark's (n+1)^2 points and 2 n^2
// triangles on four layers (bands of rows), once as 3DFACEs (about 160 bytes per triangle,
// 160 MB at 1,002,528) and once as polyface POLYLINEs, one per row of quads. Arguments: kind
// (0 3DFACE, 1 polyface) and triangles. The file is written to the temporary folder and removed
// afterwards; it is never committed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/child_process_run.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

struct Grid {
  int64_t n;
  int64_t triangles;
  double X(int64_t x) const { return double(x) / double(n); }
  double Z(int64_t x, int64_t y) const { return double((x * y) % 7) / 7; }
  int Layer(int64_t y) const { return int(4 * y / n); }
};

void WriteFaces(FILE* file, const Grid& g) {
  int64_t written = 0;
  auto face = [&](int layer, int64_t (&xy)[3][2]) {
    std::fprintf(file, "  0\n3DFACE\n  8\nL%d\n", layer);
    for (int c = 0; c < 4; ++c) {
      const int k = c < 3 ? c : 2;
      std::fprintf(file, " 1%d\n%.6f\n 2%d\n%.6f\n 3%d\n%.6f\n", c, g.X(xy[k][0]), c, g.X(xy[k][1]), c,
                   g.Z(xy[k][0], xy[k][1]));
    }
    ++written;
  };
  for (int64_t y = 0; y < g.n && written < g.triangles; ++y) {
    for (int64_t x = 0; x < g.n && written < g.triangles; ++x) {
      int64_t first[3][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}};
      face(g.Layer(y), first);
      if (written == g.triangles) break;
      int64_t second[3][2] = {{x, y}, {x + 1, y + 1}, {x, y + 1}};
      face(g.Layer(y), second);
    }
  }
}

void WritePolyfaces(FILE* file, const Grid& g) {
  int64_t written = 0;
  for (int64_t y = 0; y < g.n && written < g.triangles; ++y) {
    const int64_t faces = std::min<int64_t>(2 * g.n, g.triangles - written);
    const int layer = g.Layer(y);
    std::fprintf(file, "  0\nPOLYLINE\n  8\nL%d\n 66\n1\n 70\n64\n 71\n%lld\n 72\n%lld\n", layer,
                 (long long)(2 * (g.n + 1)), (long long)faces);
    for (int64_t row = y; row <= y + 1; ++row) {
      for (int64_t x = 0; x <= g.n; ++x) {
        std::fprintf(file, "  0\nVERTEX\n  8\nL%d\n 10\n%.6f\n 20\n%.6f\n 30\n%.6f\n 70\n192\n", layer, g.X(x),
                     g.X(row), g.Z(x, row));
      }
    }
    for (int64_t f = 0; f < faces; ++f) {
      const int64_t x = f / 2, a = x + 1, b = x + 2, c = g.n + 1 + x + 1, d = c + 1;
      const int64_t corner[3] = {a, f % 2 == 0 ? b : d, f % 2 == 0 ? d : c};
      std::fprintf(file, "  0\nVERTEX\n  8\nL%d\n 10\n0\n 20\n0\n 30\n0\n 70\n128\n 71\n%lld\n 72\n%lld\n 73\n%lld\n",
                   layer, (long long)corner[0], (long long)corner[1], (long long)corner[2]);
    }
    std::fprintf(file, "  0\nSEQEND\n  8\nL%d\n", layer);
    written += faces;
  }
}

std::string WriteDxfGrid(int kind, int64_t triangles) {
  Grid grid{1, triangles};
  while (2 * grid.n * grid.n < triangles) ++grid.n;
  const std::string path = ZnxPathUtils::GetTempFolder().CStr() + std::string("dxf_import_bench_") +
                           std::to_string(getpid()) + "_" + std::to_string(kind) + "_" + std::to_string(triangles) +
                           ".dxf";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return "";
  std::fprintf(file, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n");
  for (int layer = 0; layer < 4; ++layer) std::fprintf(file, "  0\nLAYER\n  2\nL%d\n 62\n%d\n", layer, layer + 1);
  std::fprintf(file, "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
  if (kind == 0) {
    WriteFaces(file, grid);
  } else {
    WritePolyfaces(file, grid);
  }
  std::fprintf(file, "  0\nENDSEC\n  0\nEOF\n");
  return std::fclose(file) == 0 ? path : "";
}

void BM_DxfImport(benchmark::State& state) {
  const std::string path = WriteDxfGrid(int(state.range(0)), state.range(1));
  if (path.empty()) {
    state.SkipWithError("cannot write the DXF file");
    return;
  }
  double peak = 0.0;
  for (auto _ : state) {
    const ChildRun run = RunInChild([&] {
      ZnxManager* manager = ZnxManager::Create();
      ZnxScene* scene = ZnxScene::Create(manager, "scene");
      ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
      return importer->Initialize(path.c_str()) && importer->Import(scene) ? 0 : 1;
    });
    if (!run.ok) state.SkipWithError("import failed");
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMiB);
  }
  state.counters["peak_MiB"] = peak;
  if (access("/usr/bin/assimp", X_OK) == 0) {
    const ChildRun assimp = RunProgram({"/usr/bin/assimp", "info", path, "-r"});
    if (assimp.ok) {
      state.counters["assimp_s"] = assimp.seconds;
      state.counters["assimp_peak_MiB"] = assimp.peakMiB;
    }
  }
  unlink(path.c_str());
}

BENCHMARK(BM_DxfImport)
    ->ArgNames({"kind", "triangles"})
    ->Args({0, 10000})
    ->Args({0, 100000})
    ->Args({0, 1002528})
    ->Args({1, 10000})
    ->Args({1, 100000})
    ->Args({1, 1002528})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
