// Writes 100 optical markers as marker trajectories (MCD, TRC, and C3D in both point layouts)
// through the exporter and the formats' writer plug-ins, and reads each file back through the
// importer; beside them, the BVH import of a generated 31-joint motion (motion_import_bench's)
// as the reference cost of a key. Each step runs in a child process, timed from outside, the
// best of three. Argument: frames (10,000 frames are 4 million marker keys: x, y, z and
// occlusion of each marker).
//
// Counters, per format: write_<f>_s (which includes building the scene, scene_s alone) and
// read_<f>_s (seconds), read_<f>_ns_per_key, read_<f>_vs_bvh (time per key over the BVH import's; goal: at most 1.5), read_c3d_float_vs_mcd
// (goal: at most 0.8), and write_ and read_allocs_per_sample (goal: far below 1: nothing is
// allocated per sample).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/child_process_run.h"
#include "bench/motion_generator.h"
#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_optical_reference.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr int kMarkers = 100;
constexpr double kRate = 30.0;

std::string TempPath(const std::string& name, int frames) {
  return ZnxPathUtils::GetTempFolder().CStr() + std::string("motion_marker_bench_") + std::to_string(getpid()) + "_" +
         std::to_string(frames) + name;
}

// A scene of 100 selected markers, each keyed at every frame.
ZnxScene* MarkerScene(ZnxManager* manager, int frames) {
  ZnxScene* scene = ZnxScene::Create(manager, "markers");
  scene->CreateAnimStack("take");
  ZnxAnimLayer* layer = scene->GetSourceObject<ZnxAnimStack>(0)->GetLayer(0);
  ZnxNode* reference = ZnxNode::Create(manager, "optical");
  reference->SetNodeAttribute(ZnxOpticalReference::Create(manager, ""));
  scene->GetRootNode()->AddChild(reference);
  ZnxTime period;
  period.SetSecondDouble(1.0 / kRate);
  for (int m = 0; m < kMarkers; ++m) {
    ZnxNode* node = ZnxNode::Create(manager, ("M" + std::to_string(m)).c_str());
    ZnxMarker* marker = ZnxMarker::Create(manager, "");
    marker->SetType(ZnxMarker::eOptical);
    node->SetNodeAttribute(marker);
    node->SetSelected(true);
    reference->AddChild(node);
    const char* channels[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 4; ++c) {
      ZnxProperty property = c < 3 ? node->LclTranslation : marker->GetOcclusionProperty();
      ZnxAnimCurve* curve = property.GetCurveInLayer(layer, property.GetName(), c < 3 ? channels[c] : nullptr, true);
      AnimCurveCore* core = curve->GetCurveCore();
      curve->KeyModifyBegin();
      for (int f = 0; f < frames; ++f) {
        const double value = c < 3 ? 50.0 * std::sin(0.01 * f + m + c) + 10.0 * c : ((f + m) % 97 == 0 ? 1.0 : 0.0);
        core->KeyAppendFast(ZnxTime(period.Get() * f), float(value));
      }
      curve->KeyModifyEnd();
    }
  }
  return scene;
}

std::atomic<int64_t> gAllocations{0};
void* CountingMalloc(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return ZnxGetDefaultMallocHandler()(size);
}
void* CountingRealloc(void* block, size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return ZnxGetDefaultReallocHandler()(block, size);
}

// Writes the count of allocations made since counting began to the count file.
void StoreAllocations(const std::string& countPath) {
  FILE* out = std::fopen(countPath.c_str(), "w");
  if (!out) return;
  std::fprintf(out, "%lld\n", static_cast<long long>(gAllocations.load()));
  std::fclose(out);
}

// Builds the scene a write's child writes, and nothing else.
int BuildSceneOnly(int frames) {
  return MarkerScene(ZnxManager::Create(), frames) ? 0 : 1;
}

// Writes the markers through the exporter and the format's writer plug-in, all frames from 0;
// with a count file, the write's allocations (not the scene's) go there.
int WriteMarkers(const std::string& path, int frames, bool realFormat, const std::string& countPath = "") {
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  ZnxScene* scene = MarkerScene(manager, frames);
  ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
  if (!exporter->Initialize(path.c_str(), -1, settings) || !exporter->GetExportOptions()) return 1;
  settings->SetIntProp(ZnxMotionOptions::kExportFrameCount, frames);
  settings->SetTimeProp(ZnxMotionOptions::kExportStart, ZnxTime(0));
  settings->SetBoolProp(ZnxMotionOptions::kExportFromGlobalPosition, false);
  settings->SetBoolProp(ZnxMotionOptions::kExportC3DRealFormat, realFormat);
  settings->GetExportTiming().SetTimeMode(0, kRate);
  if (!countPath.empty()) {
    ZnxSetMallocHandler(CountingMalloc);
    ZnxSetReallocHandler(CountingRealloc);
  }
  const bool ok = exporter->Export(scene);
  if (!countPath.empty()) StoreAllocations(countPath);
  return ok ? 0 : 1;
}

// Imports the file; with a count file, the import's allocations go there.
int ImportFile(const std::string& path, const std::string& countPath = "") {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  if (!countPath.empty()) {
    ZnxSetMallocHandler(CountingMalloc);
    ZnxSetReallocHandler(CountingRealloc);
  }
  const bool ok = importer->Initialize(path.c_str(), -1, settings) && importer->Import(scene);
  if (!countPath.empty()) StoreAllocations(countPath);
  return ok ? 0 : 1;
}

struct Format {
  const char* name;
  const char* extension;
  int (*write)(const std::string&, int, const std::string&);
};

void BM_MarkerFiles(benchmark::State& state) {
  const int frames = int(state.range(0));
  using S = const std::string&;
  const Format formats[] = {
      {"mcd", ".mcd", [](S p, int f, S c) { return WriteMarkers(p, f, false, c); }},
      {"trc", ".trc", [](S p, int f, S c) { return WriteMarkers(p, f, false, c); }},
      {"c3d_float", ".c3d", [](S p, int f, S c) { return WriteMarkers(p, f, true, c); }},
      {"c3d_integer", "_i.c3d", [](S p, int f, S c) { return WriteMarkers(p, f, false, c); }},
  };
  const std::string bvh = TempPath(".bvh", frames);
  if (!motion_bench::WriteBvh(bvh, frames)) {
    state.SkipWithError("cannot write the BVH file");
    return;
  }
  auto keepBest = [](ChildRun& best, const ChildRun& run) {
    if (!best.ok || (run.ok && run.seconds < best.seconds)) best = run;
  };
  ChildRun writes[4], reads[4], bvhRead, sceneOnly;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      keepBest(bvhRead, RunInChild([&] { return ImportFile(bvh); }));
      keepBest(sceneOnly, RunInChild([&] { return BuildSceneOnly(frames); }));
      for (int i = 0; i < 4; ++i) {
        const std::string path = TempPath(formats[i].extension, frames);
        keepBest(writes[i], RunInChild([&] { return formats[i].write(path, frames, ""); }));
        keepBest(reads[i], RunInChild([&] { return ImportFile(path); }));
      }
    }
    for (const ChildRun& run : reads) {
      if (!run.ok) state.SkipWithError("a read failed");
    }
    state.SetIterationTime(reads[0].seconds);
  }
  const double markerKeys = double(kMarkers) * 4 * frames, bvhKeys = 96.0 * frames;
  const double bvhPerKey = bvhRead.seconds / bvhKeys;
  state.counters["read_bvh_ns_per_key"] = bvhPerKey * 1e9;
  // A write's child builds the scene first; this is that part alone.
  state.counters["scene_s"] = sceneOnly.seconds;
  for (int i = 0; i < 4; ++i) {
    const std::string name = formats[i].name;
    state.counters["write_" + name + "_s"] = writes[i].seconds;
    state.counters["read_" + name + "_s"] = reads[i].seconds;
    state.counters["read_" + name + "_ns_per_key"] = reads[i].seconds / markerKeys * 1e9;
    state.counters["read_" + name + "_vs_bvh"] = reads[i].seconds / markerKeys / bvhPerKey;
  }
  state.counters["read_c3d_float_vs_mcd"] = reads[2].seconds / reads[0].seconds;
  // Allocations of one write and one read of the MCD and C3D files, per sample.
  auto perSample = [&](const std::string& counts) {
    FILE* in = std::fopen(counts.c_str(), "r");
    long long allocations = -1;
    const bool read = in && std::fscanf(in, "%lld", &allocations) == 1;
    if (in) std::fclose(in);
    unlink(counts.c_str());
    return read ? double(allocations) / (double(kMarkers) * frames) : -1.0;
  };
  for (int i : {0, 2}) {
    const std::string path = TempPath(formats[i].extension, frames), counts = TempPath(".count", frames);
    RunInChild([&] { return formats[i].write(path, frames, counts); });
    state.counters[std::string("write_allocs_per_sample_") + formats[i].name] = perSample(counts);
    RunInChild([&] { return ImportFile(path, counts); });
    state.counters[std::string("read_allocs_per_sample_") + formats[i].name] = perSample(counts);
  }
  for (const Format& format : formats) unlink(TempPath(format.extension, frames).c_str());
  unlink(bvh.c_str());
}

BENCHMARK(BM_MarkerFiles)
    ->ArgName("frames")
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
