// Exports through the exporter, each against a floor that formats the same numbers with
// std::to_chars into a file of the same size, in the same run:
//
//   BM_GridExport/obj, /dxf   the OBJ grid of the import benchmarks (bench/obj_grid.h), read
//                             in, written as OBJ or DXF; argument: triangles (10^4 to
//                             1,002,528). The floor formats the world positions ("%f"), the
//                             normals (OBJ) and the corner numbers.
//   BM_MotionExport/bvh, /asf_amc   motion_import_bench's 31-joint motion, read in, written as
//                             BVH or as an ASF and AMC pair; argument: frames (10^3 and 10^4).
//                             The floor formats 96 channel values a frame ("%.10g"), the ASF's
//                             and BVH's few lines aside.
//
// Counters: export_s and floor_s (seconds, the best of three), vs_floor (goal: at most 2),
// ns_per_element (per triangle or per channel value; goal: flat within 1.5x over the sizes) and
// bytes (the written size). Files go to the temporary folder and are removed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/motion_generator.h"
#include "bench/obj_grid.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

std::string TempPath(const std::string& name) {
  return ZnxPathUtils::GetTempFolder().CStr() + std::string("format_export_bench_") + std::to_string(getpid()) + "_" +
         name;
}

long FileBytes(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  std::fseek(file, 0, SEEK_END);
  const long bytes = std::ftell(file);
  std::fclose(file);
  return bytes;
}

double Seconds(const std::function<bool()>& run, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = run() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Import(ZnxManager* manager, ZnxScene* scene, ZnxIOSettings* settings, const std::string& path) {
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  const bool ok = importer->Initialize(path.c_str(), -1, settings) && importer->Import(scene);
  importer->Destroy();
  return ok;
}

bool Export(ZnxManager* manager, ZnxScene* scene, ZnxIOSettings* settings, const std::string& path,
            const std::function<void()>& choose = nullptr) {
  ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
  bool ok = exporter->Initialize(path.c_str(), -1, settings) && exporter->GetExportOptions();
  if (choose) choose();
  ok = ok && exporter->Export(scene);
  exporter->Destroy();
  return ok;
}

// A text built with std::to_chars, padded to a size and written to a file.
class FloorText {
 public:
  explicit FloorText(size_t bytes) { mText.reserve(bytes); }
  void Fixed(double value) {
    const auto result = std::to_chars(mBuffer, mBuffer + sizeof mBuffer, value, std::chars_format::fixed, 6);
    mText.append(mBuffer, result.ptr);
    mText += ' ';
  }
  void General(double value) {
    const auto result = std::to_chars(mBuffer, mBuffer + sizeof mBuffer, value, std::chars_format::general, 10);
    mText.append(mBuffer, result.ptr);
    mText += ' ';
  }
  void Int(int64_t value) {
    const auto result = std::to_chars(mBuffer, mBuffer + sizeof mBuffer, value);
    mText.append(mBuffer, result.ptr);
    mText += ' ';
  }
  bool WriteTo(const std::string& path, long bytes) {
    if (long(mText.size()) < bytes) mText.append(size_t(bytes - long(mText.size())), '\n');
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file && std::fwrite(mText.data(), 1, mText.size(), file) == mText.size();
    return file && std::fclose(file) == 0 && ok;
  }

 private:
  std::string mText;
  char mBuffer[64];
};

// The numbers a geometry export formats: world positions, normals and corner numbers.
struct GridNumbers {
  std::vector<ZnxVector4> positions, normals;
  std::vector<int32_t> corners;
};

GridNumbers NumbersOf(ZnxScene* scene) {
  GridNumbers numbers;
  std::vector<ZnxNode*> pending{scene->GetRootNode()};
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    for (int32_t i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
    ZnxMesh* mesh = node->GetMesh();
    if (!mesh) continue;
    const ZnxAffineMatrix g = node->EvaluateGlobalTransform();
    for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i) {
      numbers.positions.push_back(g.MultiplyPoint(mesh->GetControlPointAt(i)));
    }
    ZnxLayerElementNormal* normals = mesh->GetLayer(0) ? mesh->GetLayer(0)->GetNormals() : nullptr;
    for (int32_t i = 0; normals && i < normals->GetDirectArray().GetCount(); ++i) {
      numbers.normals.push_back(normals->GetDirectArray().GetAt(i));
    }
    numbers.corners.insert(numbers.corners.end(), mesh->GetPolygonVertices(),
                           mesh->GetPolygonVertices() + mesh->GetPolygonVertexCount());
  }
  return numbers;
}

// The floor of a geometry export: the positions, the normals (OBJ) and the corner numbers (a
// corner's point and normal in OBJ, its point in DXF).
bool GridFloor(const GridNumbers& numbers, bool obj, long bytes, const std::string& path) {
  FloorText text{size_t(bytes)};
  for (const ZnxVector4& p : numbers.positions) {
    for (int k = 0; k < 3; ++k) text.Fixed(p[k]);
  }
  for (const ZnxVector4& n : numbers.normals) {
    for (int k = 0; obj && k < 3; ++k) text.Fixed(n[k]);
  }
  for (int32_t c : numbers.corners) {
    text.Int(c + 1);
    if (obj) text.Int(c + 1);
  }
  return text.WriteTo(path, bytes);
}

void BM_GridExport(benchmark::State& state, const char* extension) {
  const int64_t triangles = state.range(0);
  const std::string grid = WriteObjGrid(triangles, "format_export_bench_grid_");
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "grid");
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  bool ok = !grid.empty() && Import(manager, scene, settings, grid);
  std::remove(grid.c_str());
  const GridNumbers numbers = NumbersOf(scene);
  const bool obj = std::string(extension) == "obj";
  const std::string path = TempPath(std::string("grid.") + extension), floorPath = TempPath("floor.txt");
  double exportBest = 1e300, floorBest = 1e300;
  long bytes = 0;
  for (auto _ : state) {
    for (int round = 0; round < 3 && ok; ++round) {
      exportBest = std::min(exportBest, Seconds([&] { return Export(manager, scene, settings, path); }, ok));
      bytes = FileBytes(path);
      floorBest = std::min(floorBest, Seconds([&] { return GridFloor(numbers, obj, bytes, floorPath); }, ok));
    }
    if (!ok) state.SkipWithError("a read or a write failed");
    state.SetIterationTime(exportBest);
  }
  state.counters["export_s"] = exportBest;
  state.counters["floor_s"] = floorBest;
  state.counters["vs_floor"] = exportBest / floorBest;
  state.counters["ns_per_element"] = exportBest / double(numbers.corners.size() / 3) * 1e9;
  state.counters["bytes"] = double(bytes);
  std::remove(path.c_str());
  std::remove(floorPath.c_str());
  manager->Destroy();
}
BENCHMARK_CAPTURE(BM_GridExport, obj, "obj")
    ->ArgName("triangles")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1002528)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GridExport, dxf, "dxf")
    ->ArgName("triangles")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1002528)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The floor of a motion export: the motion's 96 channel values a frame.
bool MotionFloor(int frames, long bytes, const std::string& path) {
  FloorText text{size_t(bytes)};
  for (int f = 0; f < frames; ++f) {
    text.General(0.5 * f);
    text.General(90.0);
    text.General(-0.25 * f);
    for (int j = 0; j <= 30; ++j) {
      for (int c = 0; c < 3; ++c) text.General(motion_bench::Angle(j, c, f));
    }
  }
  return text.WriteTo(path, bytes);
}

void BM_MotionExport(benchmark::State& state, bool acclaim) {
  const int frames = int(state.range(0));
  const std::string bvh = TempPath("motion.bvh"), asf = TempPath("motion.asf"), amc = TempPath("motion.amc");
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "motion");
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  bool ok = acclaim ? motion_bench::WriteAcclaim(asf, amc, frames) && Import(manager, scene, settings, asf) &&
                          Import(manager, scene, settings, amc)
                    : motion_bench::WriteBvh(bvh, frames) && Import(manager, scene, settings, bvh);
  ZnxNode* root = scene->GetRootNode()->FindChild("root", true);
  ok = ok && root;
  if (root) root->SetSelected(true);
  auto range = [&] {
    settings->SetIntProp(ZnxMotionOptions::kExportFrameCount, frames);
    settings->SetTimeProp(ZnxMotionOptions::kExportStart, ZnxTime(0));
    settings->GetExportTiming().SetTimeMode(0, 30.0);
  };
  const std::string outBvh = TempPath("written.bvh"), outAsf = TempPath("written.asf"), outAmc = TempPath("written.amc");
  const std::string floorPath = TempPath("floor.txt");
  double exportBest = 1e300, floorBest = 1e300;
  long bytes = 0;
  for (auto _ : state) {
    for (int round = 0; round < 3 && ok; ++round) {
      auto write = [&] {
        if (!acclaim) return Export(manager, scene, settings, outBvh, range);
        return Export(manager, scene, settings, outAsf, range) && Export(manager, scene, settings, outAmc, range);
      };
      exportBest = std::min(exportBest, Seconds(write, ok));
      bytes = acclaim ? FileBytes(outAsf) + FileBytes(outAmc) : FileBytes(outBvh);
      floorBest = std::min(floorBest, Seconds([&] { return MotionFloor(frames, bytes, floorPath); }, ok));
    }
    if (!ok) state.SkipWithError("a read or a write failed");
    state.SetIterationTime(exportBest);
  }
  state.counters["export_s"] = exportBest;
  state.counters["floor_s"] = floorBest;
  state.counters["vs_floor"] = exportBest / floorBest;
  state.counters["ns_per_element"] = exportBest / (96.0 * frames) * 1e9;
  state.counters["bytes"] = double(bytes);
  for (const std::string& path : {bvh, asf, amc, outBvh, outAsf, outAmc, floorPath}) std::remove(path.c_str());
  manager->Destroy();
}
BENCHMARK_CAPTURE(BM_MotionExport, bvh, false)
    ->ArgName("frames")
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MotionExport, asf_amc, true)
    ->ArgName("frames")
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
