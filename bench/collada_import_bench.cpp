// Imports a generated Collada grid through the importer, against assimp's raw import of the same
// file as the baseline. The grid of 708 × 708 quads is 1,002,528 triangles with positions and
// normals in one "triangles" element (about 37 MB); it is written once into the temporary
// folder and removed at the end, never committed.
//
//   BM_ColladaImport          the import in this process, without the scene's teardown
//   BM_ColladaImportProcess   the import and teardown in a child process: wall time and peak memory
//   BM_AssimpInfoProcess      "assimp info FILE -r" as a child process: wall time and peak memory
//                             (skipped when assimp is not installed)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

extern char** environ;

namespace {

constexpr int kQuads = 708;

// Positions on a gently varying surface, one normal per point, two triangles per quad.
std::string WriteGrid() {
  const std::string path = ZnxPathUtils::GetTempFolder().CStr() + std::string("collada_import_bench_") +
                           std::to_string(getpid()) + ".dae";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return "";
  const int side = kQuads + 1;
  const int points = side * side;
  std::fprintf(file,
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
               "<asset><created>2024-01-01T00:00:00Z</created><modified>2024-01-01T00:00:00Z</modified>"
               "</asset>\n<library_geometries><geometry id=\"grid\" name=\"grid\"><mesh>\n"
               "<source id=\"grid-positions\"><float_array id=\"grid-positions-array\" count=\"%d\">",
               points * 3);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      std::fprintf(file, "%.6f %.6f %.6f ", double(x) / kQuads, double(y) / kQuads,
                   double((x * y) % 7) / 7.0);
    }
  }
  std::fprintf(file,
               "</float_array><technique_common><accessor source=\"#grid-positions-array\" count=\"%d\" "
               "stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
               "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
               "<source id=\"grid-normals\"><float_array id=\"grid-normals-array\" count=\"%d\">",
               points, points * 3);
  for (int i = 0; i < points; ++i) std::fprintf(file, "0.000000 0.000000 1.000000 ");
  std::fprintf(file,
               "</float_array><technique_common><accessor source=\"#grid-normals-array\" count=\"%d\" "
               "stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
               "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
               "<vertices id=\"grid-vertices\"><input semantic=\"POSITION\" source=\"#grid-positions\"/>"
               "</vertices>\n<triangles count=\"%d\"><input semantic=\"VERTEX\" source=\"#grid-vertices\" "
               "offset=\"0\"/><input semantic=\"NORMAL\" source=\"#grid-normals\" offset=\"1\"/><p>",
               points, 2 * kQuads * kQuads);
  for (int y = 0; y < kQuads; ++y) {
    for (int x = 0; x < kQuads; ++x) {
      const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      std::fprintf(file, "%d %d %d %d %d %d %d %d %d %d %d %d ", a, a, b, b, d, d, a, a, d, d, c, c);
    }
  }
  std::fprintf(file,
               "</p></triangles>\n</mesh></geometry></library_geometries>\n"
               "<library_visual_scenes><visual_scene id=\"scene\"><node id=\"grid-node\" name=\"grid-node\">"
               "<instance_geometry url=\"#grid\"/></node></visual_scene></library_visual_scenes>\n"
               "<scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n");
  std::fclose(file);
  return path;
}

// Written on first use; removed when the process ends.
std::string gGrid;

const std::string& GridPath() {
  if (gGrid.empty()) gGrid = WriteGrid();
  return gGrid;
}

// The triangles of the imported grid, or -1 when the import failed. The manager is left for
// the caller to destroy.
int64_t Import(ZnxManager* manager, const std::string& path) {
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  if (!importer->Initialize(path.c_str()) || !importer->Import(scene)) return -1;
  ZnxNode* node = scene->GetRootNode()->GetChildCount() > 0 ? scene->GetRootNode()->GetChild(0) : nullptr;
  ZnxMesh* mesh = node ? node->GetMesh() : nullptr;
  return mesh ? mesh->GetPolygonCount() : 0;
}

// Wall seconds and peak resident MiB of a finished child; false when it failed.
bool WaitChild(pid_t pid, std::chrono::steady_clock::time_point start, double& seconds, double& mebibytes) {
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  mebibytes = double(usage.ru_maxrss) / 1024.0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Report(benchmark::State& state, double seconds, double mebibytes) {
  state.SetIterationTime(seconds);
  state.counters["peak_MiB"] = mebibytes;
}

void BM_ColladaImport(benchmark::State& state) {
  const std::string& path = GridPath();
  if (path.empty()) {
    state.SkipWithError("cannot write the grid");
    return;
  }
  int64_t triangles = 0;
  for (auto _ : state) {
    // Only the import is timed here; the child-process rows below include the teardown.
    state.PauseTiming();
    ZnxManager* manager = ZnxManager::Create();
    state.ResumeTiming();
    triangles = Import(manager, path);
    state.PauseTiming();
    manager->Destroy();
    state.ResumeTiming();
    if (triangles != 2 * kQuads * kQuads) state.SkipWithError("the import failed or lost triangles");
  }
  state.counters["triangles"] = double(triangles);
}

void BM_ColladaImportProcess(benchmark::State& state) {
  const std::string& path = GridPath();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      // The whole of what a viewer pays: the import and the scene's teardown.
      ZnxManager* manager = ZnxManager::Create();
      const bool ok = Import(manager, path) == 2 * kQuads * kQuads;
      manager->Destroy();
      _exit(ok ? 0 : 1);
    }
    double seconds = 0.0, mebibytes = 0.0;
    if (pid < 0 || !WaitChild(pid, start, seconds, mebibytes)) {
      state.SkipWithError("the import failed");
      return;
    }
    Report(state, seconds, mebibytes);
  }
}

void BM_AssimpInfoProcess(benchmark::State& state) {
  const std::string& path = GridPath();
  if (access("/usr/bin/assimp", X_OK) != 0) {
    state.SkipWithError("assimp (assimp-utils) is not installed");
    return;
  }
  for (auto _ : state) {
    const char* argv[] = {"/usr/bin/assimp", "info", path.c_str(), "-r", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    double seconds = 0.0, mebibytes = 0.0;
    if (spawned != 0 || !WaitChild(pid, start, seconds, mebibytes)) {
      state.SkipWithError("assimp failed");
      return;
    }
    Report(state, seconds, mebibytes);
  }
}

BENCHMARK(BM_ColladaImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColladaImportProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_AssimpInfoProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

struct RemoveGrid {
  ~RemoveGrid() {
    if (!gGrid.empty()) unlink(gGrid.c_str());
  }
} gRemoveGrid;

}  // namespace
