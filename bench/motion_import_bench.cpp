// Imports a generated motion of 31 joints (a root and five chains of six) as BVH and, the same
// motion, as Acclaim ASF plus AMC, through the importer; as the baseline, assimp reads the BVH
// (`assimp info FILE -r`). Each runs in a child process, timed from outside, with its peak
// resident size from wait4. Argument: frames (10,000 frames make a BVH of about 8 MB). The
// files go to the temporary folder and are removed afterwards.
//
// Counters: bvh_s, acclaim_s and assimp_s (seconds, the best of three runs each), their peaks in
// MiB, and the ratios bvh_vs_assimp (goal: at most 0.5) and acclaim_vs_bvh (goal: at most 1.2).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/child_process_run.h"
#include "bench/motion_generator.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

using motion_bench::WriteAcclaim;
using motion_bench::WriteBvh;

std::string TempPath(const char* name, int frames) {
  return ZnxPathUtils::GetTempFolder().CStr() + std::string("motion_import_bench_") + std::to_string(getpid()) + "_" +
         std::to_string(frames) + name;
}

// Each file through its own importer, all with one IO settings object.
int ImportFiles(std::initializer_list<std::string> paths) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  for (const std::string& path : paths) {
    ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
    if (!importer->Initialize(path.c_str(), -1, settings) || !importer->Import(scene)) return 1;
  }
  return 0;
}

void BM_MotionImport(benchmark::State& state) {
  const int frames = int(state.range(0));
  const std::string bvh = TempPath(".bvh", frames), asf = TempPath(".asf", frames), amc = TempPath(".amc", frames);
  if (!WriteBvh(bvh, frames) || !WriteAcclaim(asf, amc, frames)) {
    state.SkipWithError("cannot write the motion files");
    return;
  }
  // The best of three runs each, taken in turns, so that neither side pays alone for a busy
  // moment of a shared machine.
  ChildRun ours, acclaim, assimp;
  auto keepBest = [](ChildRun& best, const ChildRun& run) {
    if (!best.ok || (run.ok && run.seconds < best.seconds)) best = run;
  };
  const bool haveAssimp = access("/usr/bin/assimp", X_OK) == 0;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      keepBest(ours, RunInChild([&] { return ImportFiles({bvh}); }));
      keepBest(acclaim, RunInChild([&] { return ImportFiles({asf, amc}); }));
      if (haveAssimp) keepBest(assimp, RunProgram({"/usr/bin/assimp", "info", bvh, "-r"}));
    }
    if (!ours.ok || !acclaim.ok) state.SkipWithError("import failed");
    state.SetIterationTime(ours.seconds);
  }
  state.counters["bvh_s"] = ours.seconds;
  state.counters["bvh_peak_MiB"] = ours.peakMiB;
  state.counters["acclaim_s"] = acclaim.seconds;
  state.counters["acclaim_peak_MiB"] = acclaim.peakMiB;
  state.counters["acclaim_vs_bvh"] = acclaim.seconds / ours.seconds;
  if (assimp.ok) {
    state.counters["assimp_s"] = assimp.seconds;
    state.counters["assimp_peak_MiB"] = assimp.peakMiB;
    state.counters["bvh_vs_assimp"] = ours.seconds / assimp.seconds;
  }
  FILE* file = std::fopen(bvh.c_str(), "r");
  if (file) {
    std::fseek(file, 0, SEEK_END);
    state.counters["bvh_MB"] = double(std::ftell(file)) / 1e6;
    std::fclose(file);
  }
  for (const std::string& path : {bvh, asf, amc}) unlink(path.c_str());
}

BENCHMARK(BM_MotionImport)
    ->ArgName("frames")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
