// Imports generated Collada files through the importer, against assimp's raw import of the same
// file as the baseline. Each file is written once into the temporary folder and removed at the
// end, never committed:
//   0  grid: 708 × 708 quads, 1,002,528 triangles with positions and normals in one "triangles"
//      element (about 37 MB);
//   1  skin and animation: a mesh of 100,000 control points skinned to a chain of 60 joints, 4
//      influences a point, and 1,000 nodes whose X translation has 100 keys each (about 17 MB).
//
//   BM_ColladaImport/N          the import in this process, without the scene's teardown
//   BM_ColladaImportProcess/N   the import and teardown in a child process (this program started
//                               anew, as assimp is): wall time and peak memory
//   BM_AssimpInfoProcess/N      "assimp info FILE -r" as a child process: wall time and peak
//                               memory (skipped when assimp is not installed)

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/child_process_run.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_deformer.h"

namespace {

constexpr int kQuads = 708;
// The argument that makes this program a child of the process rows: the file and its kind follow.
constexpr const char* kChildFlag = "--import-child";
// The skinned mesh: a grid of 400 × 250 points on a chain of joints along X.
constexpr int kSkinColumns = 400;
constexpr int kSkinRows = 250;
constexpr int kJoints = 60;
constexpr int kInfluences = 4;
constexpr int kAnimatedNodes = 1000;
constexpr int kKeys = 100;

std::string TempPath(const char* kind) {
  return ZnxPathUtils::GetTempFolder().CStr() + std::string("collada_import_bench_") + kind + "_" +
         std::to_string(getpid()) + ".dae";
}

void WriteHeader(FILE* file) {
  std::fprintf(file,
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
               "<asset><created>2024-01-01T00:00:00Z</created><modified>2024-01-01T00:00:00Z</modified>"
               "</asset>\n");
}

// A "source" of `count` records of `stride` floats, the values written by `values`.
template <typename Values>
void WriteSource(FILE* file, const char* id, int count, int stride, const char* params, Values values) {
  std::fprintf(file, "<source id=\"%s\"><float_array id=\"%s-array\" count=\"%d\">", id, id, count * stride);
  values();
  std::fprintf(file,
               "</float_array><technique_common><accessor source=\"#%s-array\" count=\"%d\" stride=\"%d\">"
               "%s</accessor></technique_common></source>\n",
               id, count, stride, params);
}

// The skinned mesh and the animated nodes, as an exporter writes them.
std::string WriteSkinAndAnimation() {
  const std::string path = TempPath("skin");
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return "";
  const int points = kSkinColumns * kSkinRows;
  const char* xyz = "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
                    "<param name=\"Z\" type=\"float\"/>";
  WriteHeader(file);
  std::fprintf(file, "<library_geometries><geometry id=\"skin\" name=\"skin\"><mesh>\n");
  WriteSource(file, "skin-positions", points, 3, xyz, [&] {
    for (int i = 0; i < points; ++i) {
      std::fprintf(file, "%.6f %.6f 0.000000 ", double(i % kSkinColumns) * 0.1, double(i / kSkinColumns) * 0.1);
    }
  });
  std::fprintf(file,
               "<vertices id=\"skin-vertices\"><input semantic=\"POSITION\" source=\"#skin-positions\"/>"
               "</vertices>\n<triangles count=\"%d\"><input semantic=\"VERTEX\" source=\"#skin-vertices\" "
               "offset=\"0\"/><p>",
               2 * (kSkinColumns - 1) * (kSkinRows - 1));
  for (int y = 0; y + 1 < kSkinRows; ++y) {
    for (int x = 0; x + 1 < kSkinColumns; ++x) {
      const int a = y * kSkinColumns + x, b = a + 1, c = a + kSkinColumns, d = c + 1;
      std::fprintf(file, "%d %d %d %d %d %d ", a, b, d, a, d, c);
    }
  }
  std::fprintf(file, "</p></triangles>\n</mesh></geometry></library_geometries>\n");

  // Joint j stands at x = j × column span / joints; a point takes the four joints nearest it.
  const double span = double(kSkinColumns) * 0.1 / kJoints;
  std::fprintf(file, "<library_controllers><controller id=\"rig\" name=\"rig\"><skin source=\"#skin\">\n"
                     "<source id=\"rig-joints\"><Name_array id=\"rig-joints-array\" count=\"%d\">", kJoints);
  for (int j = 0; j < kJoints; ++j) std::fprintf(file, "j%d ", j);
  std::fprintf(file, "</Name_array><technique_common><accessor source=\"#rig-joints-array\" count=\"%d\">"
                     "<param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>\n", kJoints);
  WriteSource(file, "rig-bind", kJoints, 16, "<param name=\"TRANSFORM\" type=\"float4x4\"/>", [&] {
    for (int j = 0; j < kJoints; ++j) std::fprintf(file, "1 0 0 %.6f 0 1 0 0 0 0 1 0 0 0 0 1 ", -j * span);
  });
  WriteSource(file, "rig-weights", points * kInfluences, 1, "<param name=\"WEIGHT\" type=\"float\"/>", [&] {
    for (int i = 0; i < points; ++i) std::fprintf(file, "0.400000 0.300000 0.200000 0.100000 ");
  });
  std::fprintf(file,
               "<joints><input semantic=\"JOINT\" source=\"#rig-joints\"/><input semantic=\"INV_BIND_MATRIX\" "
               "source=\"#rig-bind\"/></joints>\n<vertex_weights count=\"%d\"><input semantic=\"JOINT\" "
               "source=\"#rig-joints\" offset=\"0\"/><input semantic=\"WEIGHT\" source=\"#rig-weights\" "
               "offset=\"1\"/><vcount>",
               points);
  for (int i = 0; i < points; ++i) std::fprintf(file, "%d ", kInfluences);
  std::fprintf(file, "</vcount><v>");
  for (int i = 0; i < points; ++i) {
    const int nearest = std::min(kJoints - kInfluences, int((i % kSkinColumns) * 0.1 / span));
    for (int k = 0; k < kInfluences; ++k) std::fprintf(file, "%d %d ", nearest + k, i * kInfluences + k);
  }
  std::fprintf(file, "</v></vertex_weights>\n</skin></controller></library_controllers>\n");

  std::fprintf(file, "<library_animations>\n");
  for (int n = 0; n < kAnimatedNodes; ++n) {
    std::fprintf(file, "<animation id=\"a%d\">", n);
    char in[32], out[32];
    std::snprintf(in, sizeof in, "a%d-in", n);
    std::snprintf(out, sizeof out, "a%d-out", n);
    WriteSource(file, in, kKeys, 1, "<param name=\"TIME\" type=\"float\"/>", [&] {
      for (int k = 0; k < kKeys; ++k) std::fprintf(file, "%.6f ", k / 24.0);
    });
    WriteSource(file, out, kKeys, 1, "<param name=\"X\" type=\"float\"/>", [&] {
      for (int k = 0; k < kKeys; ++k) std::fprintf(file, "%.6f ", double((k * 7 + n) % 50));
    });
    std::fprintf(file,
                 "<sampler id=\"a%d-sampler\"><input semantic=\"INPUT\" source=\"#%s\"/><input "
                 "semantic=\"OUTPUT\" source=\"#%s\"/></sampler><channel source=\"#a%d-sampler\" "
                 "target=\"n%d/translate.X\"/></animation>\n",
                 n, in, out, n, n);
  }
  std::fprintf(file, "</library_animations>\n<library_visual_scenes><visual_scene id=\"scene\">\n");
  // The joints as a chain, each at its place along X from the one before.
  for (int j = 0; j < kJoints; ++j) {
    std::fprintf(file, "<node id=\"j%d\" sid=\"j%d\" name=\"j%d\" type=\"JOINT\"><translate sid=\"translate\">"
                       "%.6f 0 0</translate>", j, j, j, j == 0 ? 0.0 : span);
  }
  for (int j = 0; j < kJoints; ++j) std::fprintf(file, "</node>");
  std::fprintf(file, "\n<node id=\"skinned\" name=\"skinned\"><instance_controller url=\"#rig\">"
                     "<skeleton>#j0</skeleton></instance_controller></node>\n");
  for (int n = 0; n < kAnimatedNodes; ++n) {
    std::fprintf(file, "<node id=\"n%d\" name=\"n%d\"><translate sid=\"translate\">0 0 0</translate></node>\n",
                 n, n);
  }
  std::fprintf(file, "</visual_scene></library_visual_scenes>\n"
                     "<scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n");
  std::fclose(file);
  return path;
}

// Positions on a gently varying surface, one normal per point, two triangles per quad.
std::string WriteGrid() {
  const std::string path = TempPath("grid");
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return "";
  const int side = kQuads + 1;
  const int points = side * side;
  WriteHeader(file);
  std::fprintf(file,
               "<library_geometries><geometry id=\"grid\" name=\"grid\"><mesh>\n"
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
std::string gFiles[2];

const std::string& FilePath(int64_t which) {
  std::string& path = gFiles[which == 0 ? 0 : 1];
  if (path.empty()) path = which == 0 ? WriteGrid() : WriteSkinAndAnimation();
  return path;
}

// What the import must have made: every triangle of the grid; the skin's clusters, influences
// and the keys of every animated node.
bool Complete(ZnxScene* scene, int64_t which) {
  if (which == 0) {
    ZnxNode* node = scene->GetRootNode()->GetChildCount() > 0 ? scene->GetRootNode()->GetChild(0) : nullptr;
    ZnxMesh* mesh = node ? node->GetMesh() : nullptr;
    return mesh && mesh->GetPolygonCount() == 2 * kQuads * kQuads;
  }
  ZnxObjectFilterRef skins = ZnxObjectFilter::OfClass(ZnxSkin::ClassId);
  auto* skin = scene->GetMemberCount(skins.Get()) == 1 ? static_cast<ZnxSkin*>(scene->GetMember(skins.Get(), 0)) : nullptr;
  if (!skin || skin->GetClusterCount() != kJoints) return false;
  int64_t influences = 0;
  for (int32_t c = 0; c < kJoints; ++c) influences += skin->GetCluster(c)->GetControlPointIndicesCount();
  ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
  auto* stack = static_cast<ZnxAnimStack*>(scene->GetMember(stacks.Get(), 0));
  ZnxAnimLayer* layer = stack && stack->GetLayerCount() > 0 ? stack->GetLayer(0) : nullptr;
  int64_t keys = 0;
  for (int32_t i = 0; layer && i < scene->GetRootNode()->GetChildCount(); ++i) {
    ZnxNode* node = scene->GetRootNode()->GetChild(i);
    ZnxAnimCurve* curve = node->LclTranslation.GetCurveInLayer(layer, "Lcl Translation", "X", false);
    keys += curve ? curve->KeyGetCount() : 0;
  }
  return influences == int64_t(kSkinColumns) * kSkinRows * kInfluences && keys == int64_t(kAnimatedNodes) * kKeys;
}

// Whether the import made everything. The manager is left for the caller to destroy.
bool Import(ZnxManager* manager, const std::string& path, int64_t which) {
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  if (!importer->Initialize(path.c_str()) || !importer->Import(scene)) return false;
  return Complete(scene, which);
}

void Report(benchmark::State& state, double seconds, double mebibytes) {
  state.SetIterationTime(seconds);
  state.counters["peak_MiB"] = mebibytes;
}

void BM_ColladaImport(benchmark::State& state) {
  const std::string& path = FilePath(state.range(0));
  if (path.empty()) {
    state.SkipWithError("cannot write the file");
    return;
  }
  for (auto _ : state) {
    // Only the import is timed here; the child-process rows below include the teardown.
    state.PauseTiming();
    ZnxManager* manager = ZnxManager::Create();
    state.ResumeTiming();
    const bool complete = Import(manager, path, state.range(0));
    state.PauseTiming();
    manager->Destroy();
    state.ResumeTiming();
    if (!complete) state.SkipWithError("the import failed or lost data");
  }
}

// Runs the program and reports its wall time and peak memory; false when it could not run or
// failed.
bool RunTimed(benchmark::State& state, const std::vector<std::string>& arguments) {
  const ChildRun run = RunProgram(arguments);
  if (run.ok) Report(state, run.seconds, run.peakMiB);
  return run.ok;
}

void BM_ColladaImportProcess(benchmark::State& state) {
  const std::string& path = FilePath(state.range(0));
  for (auto _ : state) {
    // This program started afresh, as assimp is: the import and the scene's teardown, the whole
    // of what a viewer pays.
    if (!RunTimed(state, {"/proc/self/exe", kChildFlag, path, std::to_string(state.range(0))})) {
      state.SkipWithError("the import failed");
      return;
    }
  }
}

void BM_AssimpInfoProcess(benchmark::State& state) {
  const std::string& path = FilePath(state.range(0));
  if (access("/usr/bin/assimp", X_OK) != 0) {
    state.SkipWithError("assimp (assimp-utils) is not installed");
    return;
  }
  for (auto _ : state) {
    if (!RunTimed(state, {"/usr/bin/assimp", "info", path, "-r"})) {
      state.SkipWithError("assimp failed");
      return;
    }
  }
}

// The child processes run first, while this process is small: a spawned child's peak memory
// counts the peak of the process that spawned it, up to the child's exec.
BENCHMARK(BM_ColladaImportProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(BM_AssimpInfoProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(BM_ColladaImport)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == kChildFlag) {
    ZnxManager* manager = ZnxManager::Create();
    const bool ok = Import(manager, argv[2], std::atoll(argv[3]));
    manager->Destroy();
    return ok ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

namespace {

struct RemoveFiles {
  ~RemoveFiles() {
    for (const std::string& path : gFiles) {
      if (!path.empty()) unlink(path.c_str());
    }
  }
} gRemoveFiles;

}  // namespace
