// Writes 100 optical markers as marker trajectories (MCD, TRC, and C3D in both point layouts)
// through the motion writer base, and reads each file back through the importer; beside them,
// the BVH import of a generated 31-joint motion (motion_import_bench's) as the reference cost of
// a key. Each step runs in a child process, timed from outside, the best of three. Argument:
// frames (10,000 frames are 4 million marker keys: x, y, z and occlusion of each marker).
//
// Counters, per format: write_<f>_s (with building the scene, scene_s) and read_<f>_s (seconds), read_<f>_ns_per_key,
// read_<f>_vs_bvh (time per key over the BVH import's; goal: at most 1.5), read_c3d_float_vs_mcd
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
#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_c3d_motion_file.h"
#include "sdk/formats/motion/znx_marker_text_file.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_writer.h"
#include "sdk/formats/motion/znx_trc_file.h"
#include "sdk/io/znx_builtin_plugin_options.h"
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

// A writer of one motion file type on the motion writer base.
template <typename File>
class BenchWriter : public ZnxMotionWriter {
 public:
  BenchWriter(ZnxManager* manager, ZnxStatus* status, const char* mode)
      : ZnxMotionWriter(manager, 0, status), mMode(mode) {}
  ZnxMotionFile* CreateMotionFile(const char* path) override {
    File* file = nullptr;
    if constexpr (std::is_constructible_v<File, ZnxIOSettings*>) {
      file = ZnxNew<File>(nullptr);
    } else {
      file = ZnxNew<File>();
    }
    if (file && file->Open(path, mMode)) return file;
    ZnxDelete(file);
    return nullptr;
  }
  void AdjustWriteOptions() override {}

 private:
  const char* mMode;
};

// A scene of 100 selected markers, each keyed at every frame, and the export options of all of
// its frames.
ZnxScene* MarkerScene(ZnxManager* manager, ZnxIOSettings* settings, int frames) {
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
  FillMotionBaseWriterIOSettings(settings, nullptr);
  settings->SetIntProp(ZnxMotionOptions::kExportFrameCount, frames);
  settings->SetBoolProp(ZnxMotionOptions::kExportFromGlobalPosition, false);
  settings->GetExportTiming().SetTimeMode(0, kRate);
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
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  return MarkerScene(manager, settings, frames) ? 0 : 1;
}

// Writes the markers; with a count file, the write's allocations (not the scene's) go there.
template <typename File>
int WriteMarkers(const std::string& path, int frames, const char* mode, bool realFormat,
                 const std::string& countPath = "") {
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  ZnxScene* scene = MarkerScene(manager, settings, frames);
  settings->SetBoolProp(ZnxMotionOptions::kExportC3DRealFormat, realFormat);
  ZnxStatus status;
  BenchWriter<File> writer(manager, &status, mode);
  writer.SetIOSettings(settings);
  if (!countPath.empty()) {
    ZnxSetMallocHandler(CountingMalloc);
    ZnxSetReallocHandler(CountingRealloc);
  }
  const bool ok = writer.FileCreate(path.c_str()) && writer.Write(scene);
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

// motion_import_bench's BVH: 31 joints, 96 channels a frame.
bool WriteBvh(const std::string& path, int frames) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fprintf(file, "HIERARCHY\nROOT root\n{\n  OFFSET 0 0 0\n"
                     "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n");
  for (int chain = 0; chain < 5; ++chain) {
    for (int j = 0; j < 6; ++j) {
      const std::string pad(size_t(2 * (j + 1)), ' ');
      std::fprintf(file, "%sJOINT c%dj%d\n%s{\n%s  OFFSET %d %d 0\n%s  CHANNELS 3 Zrotation Xrotation Yrotation\n",
                   pad.c_str(), chain, j, pad.c_str(), pad.c_str(), j == 0 ? chain - 2 : 0, j == 0 ? 0 : 10,
                   pad.c_str());
    }
    std::fprintf(file, "              End Site\n              {\n                OFFSET 0 10 0\n              }\n");
    for (int j = 5; j >= 0; --j) std::fprintf(file, "%s}\n", std::string(size_t(2 * (j + 1)), ' ').c_str());
  }
  std::fprintf(file, "}\nMOTION\nFrames: %d\nFrame Time: 0.0333333\n", frames);
  for (int f = 0; f < frames; ++f) {
    std::fprintf(file, "%.4f 90.0000 %.4f", 0.5 * f, -0.25 * f);
    for (int j = 0; j <= 30; ++j) {
      for (int c = 0; c < 3; ++c) {
        std::fprintf(file, " %.4f", 40.0 * std::sin(0.013 * f * (c + 1) + 0.37 * j) + 5.0 * c);
      }
    }
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0;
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
      {"mcd", ".mcd", [](S p, int f, S c) { return WriteMarkers<ZnxMarkerTextFile>(p, f, "w", false, c); }},
      {"trc", ".trc", [](S p, int f, S c) { return WriteMarkers<ZnxTrcFile>(p, f, "w", false, c); }},
      {"c3d_float", ".c3d", [](S p, int f, S c) { return WriteMarkers<ZnxC3dMotionFile>(p, f, "wb", true, c); }},
      {"c3d_integer", "_i.c3d", [](S p, int f, S c) { return WriteMarkers<ZnxC3dMotionFile>(p, f, "wb", false, c); }},
  };
  const std::string bvh = TempPath(".bvh", frames);
  if (!WriteBvh(bvh, frames)) {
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
