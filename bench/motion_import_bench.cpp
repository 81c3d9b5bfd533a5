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
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr int kChains = 5;
constexpr int kChainLength = 6;

// A smooth angle of joint j, channel c, frame f.
double Angle(int j, int c, int f) { return 40.0 * std::sin(0.013 * f * (c + 1) + 0.37 * j) + 5.0 * c; }

std::string TempPath(const char* name, int frames) {
  return ZnxPathUtils::GetTempFolder().CStr() + std::string("motion_import_bench_") + std::to_string(getpid()) + "_" +
         std::to_string(frames) + name;
}

bool WriteBvh(const std::string& path, int frames) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fprintf(file, "HIERARCHY\nROOT root\n{\n  OFFSET 0 0 0\n"
                     "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n");
  for (int chain = 0; chain < kChains; ++chain) {
    for (int j = 0; j < kChainLength; ++j) {
      const std::string pad(size_t(2 * (j + 1)), ' ');
      std::fprintf(file, "%sJOINT c%dj%d\n%s{\n%s  OFFSET %d %d 0\n%s  CHANNELS 3 Zrotation Xrotation Yrotation\n",
                   pad.c_str(), chain, j, pad.c_str(), pad.c_str(), j == 0 ? chain - 2 : 0, j == 0 ? 0 : 10,
                   pad.c_str());
    }
    std::fprintf(file, "%s  End Site\n%s  {\n%s    OFFSET 0 10 0\n%s  }\n", std::string(12, ' ').c_str(),
                 std::string(12, ' ').c_str(), std::string(12, ' ').c_str(), std::string(12, ' ').c_str());
    for (int j = kChainLength - 1; j >= 0; --j) std::fprintf(file, "%s}\n", std::string(size_t(2 * (j + 1)), ' ').c_str());
  }
  std::fprintf(file, "}\nMOTION\nFrames: %d\nFrame Time: 0.0333333\n", frames);
  for (int f = 0; f < frames; ++f) {
    std::fprintf(file, "%.4f 90.0000 %.4f", 0.5 * f, -0.25 * f);
    for (int c = 0; c < 3; ++c) std::fprintf(file, " %.4f", Angle(0, c, f));
    for (int j = 1; j <= kChains * kChainLength; ++j) {
      for (int c = 0; c < 3; ++c) std::fprintf(file, " %.4f", Angle(j, c, f));
    }
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0;
}

bool WriteAcclaim(const std::string& asfPath, const std::string& amcPath, int frames) {
  FILE* asf = std::fopen(asfPath.c_str(), "w");
  if (!asf) return false;
  std::fprintf(asf, ":version 1.10\n:name bench\n:units\n  mass 1.0\n  length 0.45\n  angle deg\n"
                    ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n");
  for (int chain = 0; chain < kChains; ++chain) {
    for (int j = 0; j < kChainLength; ++j) {
      std::fprintf(asf, "  begin\n    id %d\n    name c%dj%d\n    direction 0 1 0\n    length 1.77\n"
                        "    axis 0 0 0 XYZ\n    dof rx ry rz\n    limits (-180 180)\n           (-180 180)\n"
                        "           (-180 180)\n  end\n",
                   chain * kChainLength + j + 1, chain, j);
    }
  }
  std::fprintf(asf, ":hierarchy\n  begin\n    root");
  for (int chain = 0; chain < kChains; ++chain) std::fprintf(asf, " c%dj0", chain);
  std::fprintf(asf, "\n");
  for (int chain = 0; chain < kChains; ++chain) {
    for (int j = 0; j + 1 < kChainLength; ++j) std::fprintf(asf, "    c%dj%d c%dj%d\n", chain, j, chain, j + 1);
  }
  std::fprintf(asf, "  end\n");
  const bool asfOk = std::fclose(asf) == 0;
  FILE* amc = std::fopen(amcPath.c_str(), "w");
  if (!amc) return false;
  std::fprintf(amc, ":FULLY-SPECIFIED\n:DEGREES\n");
  for (int f = 0; f < frames; ++f) {
    std::fprintf(amc, "%d\nroot %.4f 90.0000 %.4f %.4f %.4f %.4f\n", f + 1, 0.5 * f, -0.25 * f, Angle(0, 0, f),
                 Angle(0, 1, f), Angle(0, 2, f));
    for (int j = 1; j <= kChains * kChainLength; ++j) {
      std::fprintf(amc, "c%dj%d %.4f %.4f %.4f\n", (j - 1) / kChainLength, (j - 1) % kChainLength, Angle(j, 0, f),
                   Angle(j, 1, f), Angle(j, 2, f));
    }
  }
  return std::fclose(amc) == 0 && asfOk;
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
