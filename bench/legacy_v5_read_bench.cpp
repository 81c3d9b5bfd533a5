// Reading a version-5 file against reading the same mesh as a 7.x file: the 1,002,528-triangle
// grid of native_write_read_bench (708 × 708 quads split in two, normals and UVs by control
// point) written as a binary 5800 file (32-bit record headers, each number a value of its own,
// as the layout stores them) with the field-stream writer, and as a binary 7500 file without
// array compression, which the version-5 layout lacks. Each import runs in a child process of
// its own, timed around the child's life, with its peak resident size. Reported: both times
// and peaks, and `v5_vs_7x`, the version-5 time over the 7.x time of the same run. The goal is
// a ratio of at most 1.2 with no more peak memory.
//
// The write benchmark writes that grid's scene both ways from one process (see below).
//
// The second benchmark reads animation the same way: 1,000 nulls whose translation has 100 keys
// on each axis, in one take of an old-layout 5800 file (each node's channels written by the
// channel storage, as the version-5 layout keeps them), against the 7.x file the current writer
// makes of what the version-5 reader read.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/child_process_run.h"
#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

constexpr int32_t kGrid = 708;
constexpr int32_t kTakeNodes = 1000;
constexpr int32_t kTakeKeys = 100;
constexpr int64_t kTicksPerFrame = 46186158000LL / 24;
constexpr int32_t kSide = kGrid + 1;

struct Grid {
  std::vector<double> mVertices;
  std::vector<int32_t> mIndices;
  std::vector<double> mNormals;
  std::vector<double> mUVs;
};

Grid BuildGrid() {
  Grid grid;
  for (int32_t i = 0; i < kSide; ++i) {
    for (int32_t j = 0; j < kSide; ++j) {
      grid.mVertices.insert(grid.mVertices.end(), {double(i), double(j), 0.01 * ((i * 7 + j * 3) % 11)});
      grid.mNormals.insert(grid.mNormals.end(), {0.0, 0.0, 1.0});
      grid.mUVs.insert(grid.mUVs.end(), {double(i) / kGrid, double(j) / kGrid});
    }
  }
  for (int32_t i = 0; i < kGrid; ++i) {
    for (int32_t j = 0; j < kGrid; ++j) {
      const int32_t a = i * kSide + j, b = a + 1, c = a + kSide + 1, d = a + kSide;
      grid.mIndices.insert(grid.mIndices.end(), {a, b, -c - 1, a, c, -d - 1});
    }
  }
  return grid;
}

// One value after another, as version-5 fields hold numbers.
template <typename T>
void WriteValues(ZnxFieldStream& w, const char* name, const std::vector<T>& values) {
  w.BeginField(name);
  for (T v : values) {
    if constexpr (sizeof(T) == 8) {
      w.WriteDouble(v);
    } else {
      w.WriteInt(v);
    }
  }
  w.EndField();
}

void WriteElement(ZnxFieldStream& w, const char* field, const char* data, const std::vector<double>& values) {
  w.BeginField(field);
  w.WriteInt(0);
  w.BeginBlock();
  w.WriteIntField("Version", 101);
  w.WriteStringField("MappingInformationType", "ByVertice");
  w.WriteStringField("ReferenceInformationType", "Direct");
  WriteValues(w, data, values);
  w.EndBlock();
  w.EndField();
}

bool WriteVersion5(const std::string& path, const Grid& grid) {
  ZnxStatus status;
  ZnxFieldStream w(&status, false);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 5800;
  if (!w.CreateFileWithHeader(path.c_str(), nullptr, true, false, &info)) return false;
  w.BeginField("Definitions");
  w.BeginBlock();
  w.WriteStringField("ObjectType", "Model");
  w.EndBlock();
  w.EndField();
  w.BeginField("Objects");
  w.BeginBlock();
  w.BeginField("Model");
  w.WriteString("Model::GridNode");
  w.WriteString("Mesh");
  w.BeginBlock();
  w.WriteIntField("Version", 232);
  WriteValues(w, "Vertices", grid.mVertices);
  WriteValues(w, "PolygonVertexIndex", grid.mIndices);
  WriteElement(w, "LayerElementNormal", "Normals", grid.mNormals);
  WriteElement(w, "LayerElementUV", "UV", grid.mUVs);
  w.BeginField("Layer");
  w.WriteInt(0);
  w.BeginBlock();
  w.WriteIntField("Version", 100);
  for (const char* type : {"LayerElementNormal", "LayerElementUV"}) {
    w.BeginField("LayerElement");
    w.BeginBlock();
    w.WriteStringField("Type", type);
    w.WriteIntField("TypedIndex", 0);
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
  w.BeginField("Connections");
  w.BeginBlock();
  w.BeginField("Connect");
  w.WriteString("OO");
  w.WriteString("Model::GridNode");
  w.WriteString("Model::Scene");
  w.EndField();
  w.EndBlock();
  w.EndField();
  return w.Close() && !status.Error();
}

// The grid as a scene: one mesh with normals and UVs by control point.
ZnxScene* BuildGridScene(ZnxManager* manager, const Grid& grid) {
  ZnxScene* scene = ZnxScene::Create(manager, "Bench");
  ZnxMesh* mesh = ZnxMesh::Create(scene, "Grid");
  mesh->InitControlPoints(kSide * kSide);
  ZnxVector4* points = mesh->GetControlPoints();
  for (int32_t i = 0; i < kSide * kSide; ++i) {
    points[i] = ZnxVector4(grid.mVertices[i * 3], grid.mVertices[i * 3 + 1], grid.mVertices[i * 3 + 2], 1.0);
  }
  mesh->BeginPolygon();
  for (size_t i = 0; i < grid.mIndices.size(); ++i) {
    const int32_t v = grid.mIndices[i];
    mesh->AddPolygon(v < 0 ? -v - 1 : v);
    if (v < 0 && i + 1 < grid.mIndices.size()) mesh->BeginPolygon();
  }
  mesh->InitNormals(kSide * kSide);
  ZnxLayerElementNormal* normals = mesh->GetLayer(0)->GetNormals();
  for (int32_t i = 0; i < kSide * kSide; ++i) normals->GetDirectArray().SetAt(i, ZnxVector4(0, 0, 1, 0));
  ZnxLayerElementUV* uvs = mesh->CreateElementUV("map");
  uvs->SetMappingMode(ZnxLayerElement::eByVertice);
  uvs->SetReferenceMode(ZnxLayerElement::eDirect);
  for (int32_t i = 0; i < kSide * kSide; ++i) uvs->GetDirectArray().Add(ZnxVector2(grid.mUVs[i * 2], grid.mUVs[i * 2 + 1]));
  ZnxNode* node = ZnxNode::Create(scene, "GridNode");
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);
  return scene;
}

// The current writer's binary 7.x form without array compression, which version 5 lacks.
ZnxIOSettings* UncompressedSettings(ZnxManager* manager) {
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  FillNativeFormatWriterIOSettings(settings, nullptr);
  settings->SetBoolProp("Export|AdvOptGrp|Znx|Compress_Arrays", false);
  return settings;
}

bool ExportVersion7(ZnxManager* manager, ZnxScene* scene, ZnxIOSettings* settings, const std::string& path) {
  ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
  const bool written = exporter->Initialize(path.c_str(), 0, settings) && exporter->SetExportVersion("ZNX201600", 0) &&
                       exporter->Export(scene);
  exporter->Destroy();
  return written;
}

bool WriteVersion7(const std::string& path, const Grid& grid) {
  ZnxManager* manager = ZnxManager::Create();
  const bool written = ExportVersion7(manager, BuildGridScene(manager, grid), UncompressedSettings(manager), path);
  manager->Destroy();
  return written;
}

// The import of one file in a child: exits 0 when the grid came back whole.
int ImportInChild(const std::string& path) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "Read");
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  if (!importer->Initialize(path.c_str(), -1, importer->GetIOSettings()) || !importer->Import(scene)) return 1;
  int64_t triangles = 0;
  for (int32_t g = 0; g < scene->GetGeometryCount(); ++g) {
    if (ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(scene->GetGeometry(g))) triangles += mesh->GetPolygonCount();
  }
  return triangles == int64_t(2) * kGrid * kGrid ? 0 : 2;
}

// Each iteration imports the version-5 and the 7.x file in children of their own, beside an idle
// child whose peak is the baseline; the counters give both times, their ratio and the peaks.
void TimePairedImports(benchmark::State& state, const std::string& v5, const std::string& v7,
                       int (*import)(const std::string&)) {
  double v5Seconds = 0, v7Seconds = 0, v5Peak = 0, v7Peak = 0, basePeak = 0;
  for (auto _ : state) {
    const ChildRun idle = RunInChild([] { return 0; });
    const ChildRun five = RunInChild([&] { return import(v5); });
    const ChildRun seven = RunInChild([&] { return import(v7); });
    if (!five.ok || !seven.ok) {
      state.SkipWithError("an import failed");
      break;
    }
    v5Seconds += five.seconds;
    v7Seconds += seven.seconds;
    basePeak = std::max(basePeak, idle.peakMiB);
    v5Peak = std::max(v5Peak, five.peakMiB);
    v7Peak = std::max(v7Peak, seven.peakMiB);
  }
  const double runs = double(state.iterations());
  state.counters["v5_ms"] = v5Seconds / runs * 1e3;
  state.counters["v7_ms"] = v7Seconds / runs * 1e3;
  state.counters["v5_vs_7x"] = v7Seconds > 0 ? v5Seconds / v7Seconds : 0;
  state.counters["v5_peak_MiB"] = v5Peak - basePeak;
  state.counters["v7_peak_MiB"] = v7Peak - basePeak;
  std::remove(v5.c_str());
  std::remove(v7.c_str());
}

void BM_LegacyV5Read(benchmark::State& state) {
  const std::string base = "/tmp/vistrel_legacy_v5_read_bench_" + std::to_string(getpid());
  const std::string v5 = base + "_5800.znx", v7 = base + "_7500.znx";
  {
    const Grid grid = BuildGrid();
    if (!WriteVersion5(v5, grid) || !WriteVersion7(v7, grid)) {
      state.SkipWithError("writing the files failed");
      return;
    }
  }
  TimePairedImports(state, v5, v7, ImportInChild);
}
BENCHMARK(BM_LegacyV5Read)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writing the same grid: the version-5 writer's file of its own (5800, old layout, with its
// Summary) against the current writer's binary 7.x file without array compression, both from
// one scene in this process, one after the other in each iteration. `v5_vs_7x` is the
// version-5 time over the 7.x time; the goal is at most 1.2.
void BM_LegacyV5Write(benchmark::State& state) {
  const std::string base = "/tmp/vistrel_legacy_v5_write_bench_" + std::to_string(getpid());
  const std::string v5 = base + "_5800.znx", v7 = base + "_7500.znx";
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOSettings* settings = UncompressedSettings(manager);
  ZnxScene* scene = nullptr;
  {
    const Grid grid = BuildGrid();
    scene = BuildGridScene(manager, grid);
  }
  double v5Seconds = 0, v7Seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ZnxStatus status;
    bool written = false;
    {
      ZnxLegacyV5Writer writer(manager, nullptr, 0, &status);
      writer.SetIOSettings(settings);
      written = writer.FileCreate(v5.c_str()) && writer.Write(scene);
      written = writer.FileClose() && written;
    }
    const auto middle = std::chrono::steady_clock::now();
    written = ExportVersion7(manager, scene, settings, v7) && written;
    const auto end = std::chrono::steady_clock::now();
    if (!written) {
      state.SkipWithError("a write failed");
      break;
    }
    v5Seconds += std::chrono::duration<double>(middle - start).count();
    v7Seconds += std::chrono::duration<double>(end - middle).count();
  }
  const double runs = double(state.iterations());
  state.counters["v5_ms"] = v5Seconds / runs * 1e3;
  state.counters["v7_ms"] = v7Seconds / runs * 1e3;
  state.counters["v5_vs_7x"] = v7Seconds > 0 ? v5Seconds / v7Seconds : 0;
  manager->Destroy();
  std::remove(v5.c_str());
  std::remove(v7.c_str());
}
BENCHMARK(BM_LegacyV5Write)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Old layout: the nulls at the top level and the take in section 0, each node's "T" channel
// with its keys (values differ per node and key).
bool WriteVersion5Takes(const std::string& path) {
  CurveCorePools::Init();
  ZnxStatus status;
  ZnxFieldStream w(&status, false);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 5800;
  if (!w.CreateFileWithHeader(path.c_str(), nullptr, true, false, &info)) return false;
  for (int32_t n = 0; n < kTakeNodes; ++n) {
    w.BeginField("Model");
    w.WriteString(("Model::N" + std::to_string(n)).c_str());
    w.BeginBlock();
    w.WriteIntField("Version", 232);
    w.WriteStringField("Type", "Null");
    w.EndBlock();
    w.EndField();
  }
  CurveChannelNode* t = CurveChannelNode::CreateForDataType(CurveChannelDataType::FindDataType("Lcl Translation"), "T");
  t->CreateMissingCurves();
  w.BeginField("Takes");
  w.BeginBlock();
  w.WriteIntField("Version", 101);
  w.WriteStringField("Current", "Take 001");
  w.BeginField("Take");
  w.WriteString("Take 001");
  w.BeginBlock();
  w.WriteTimeSpanField("LocalTime", ZnxTime(0), ZnxTime((kTakeKeys - 1) * kTicksPerFrame));
  for (int32_t n = 0; n < kTakeNodes; ++n) {
    for (int32_t axis = 0; axis < t->GetCount(); ++axis) {
      AnimCurveCore* curve = t->Get(axis)->GetCurve();
      curve->KeyClear();
      for (int32_t k = 0; k < kTakeKeys; ++k) {
        curve->KeyAppendFast(ZnxTime(k * kTicksPerFrame), float((k * 7 + n + axis) % 50));
      }
    }
    w.BeginField("Model");
    w.WriteString(("Model::N" + std::to_string(n)).c_str());
    w.BeginBlock();
    CurveChannelStorage::Store(*t, &w, false, true, false, "Channel", true, 4005);
    w.EndBlock();
    w.EndField();
  }
  CurveChannelNode::Destroy(t);
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
  return w.Close() && !status.Error();
}

// The translation keys of the first take, over all nodes.
int64_t CountTakeKeys(ZnxScene* scene) {
  ZnxAnimStack* stack = scene->GetSourceObjectCount<ZnxAnimStack>() > 0 ? scene->GetSourceObject<ZnxAnimStack>(0) : nullptr;
  ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
  int64_t keys = 0;
  for (int32_t i = 0; layer && i < scene->GetNodeCount(); ++i) {
    ZnxAnimCurveNode* node = scene->GetNode(i)->LclTranslation.GetCurveNodeInLayer(layer, false);
    for (int32_t c = 0; node && c < 3; ++c) keys += node->GetCurve(c) ? node->GetCurve(c)->KeyGetCount() : 0;
  }
  return keys;
}

// The version-5 file read and written again as 7.x, uncompressed like the version-5 layout.
bool WriteVersion7Takes(const std::string& from, const std::string& path) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "Takes");
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  bool ok = importer->Initialize(from.c_str(), -1, importer->GetIOSettings()) && importer->Import(scene) &&
            CountTakeKeys(scene) == int64_t(3) * kTakeNodes * kTakeKeys;
  importer->Destroy();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  FillNativeFormatWriterIOSettings(settings, nullptr);
  settings->SetBoolProp("Export|AdvOptGrp|Znx|Compress_Arrays", false);
  ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
  ok = ok && exporter->Initialize(path.c_str(), 0, settings) && exporter->SetExportVersion("ZNX201600", 0) &&
       exporter->Export(scene);
  exporter->Destroy();
  manager->Destroy();
  return ok;
}

int ImportTakesInChild(const std::string& path) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "Read");
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  if (!importer->Initialize(path.c_str(), -1, importer->GetIOSettings()) || !importer->Import(scene)) return 1;
  return CountTakeKeys(scene) == int64_t(3) * kTakeNodes * kTakeKeys ? 0 : 2;
}

void BM_LegacyV5TakeRead(benchmark::State& state) {
  const std::string base = "/tmp/vistrel_legacy_v5_take_bench_" + std::to_string(getpid());
  const std::string v5 = base + "_5800.znx", v7 = base + "_7500.znx";
  if (!WriteVersion5Takes(v5) || !WriteVersion7Takes(v5, v7)) {
    state.SkipWithError("writing the files failed");
    return;
  }
  TimePairedImports(state, v5, v7, ImportTakesInChild);
}
BENCHMARK(BM_LegacyV5TakeRead)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The merge of duplicate textures and materials after a version-5 read: n file textures and n
// Phong materials, every second one equal to the one before it, merged by the reader's fix-ups.
// Only the two merges are timed; `per_item_us` is the time per texture and material. Goal: flat
// from 10^3 to 10^5 (the merge grows linearly with the count).
void BM_LegacyV5MergeDuplicates(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ZnxManager* manager = ZnxManager::Create();
    ZnxScene* scene = ZnxScene::Create(manager, "scene");
    for (int32_t i = 0; i < n; ++i) {
      ZnxFileTexture::Create(scene, "Tex")->SetFileName(("t" + std::to_string(i / 2) + ".png").c_str());
      ZnxSurfacePhong::Create(scene, "Mat")->ShininessExponent.Set<double>(i / 2);
    }
    ZnxStatus status;
    ZnxLegacyV5Reader reader(manager, nullptr, 0, &status);
    state.ResumeTiming();
    reader.MergeDuplicateTextures(scene);
    reader.MergeDuplicateMaterials(scene);
    state.PauseTiming();
    if (scene->GetMaterialCount() != (n + 1) / 2 || scene->GetSourceObjectCount<ZnxFileTexture>() != (n + 1) / 2) {
      state.SkipWithError("the merge kept the wrong count");
    }
    manager->Destroy();
    state.ResumeTiming();
  }
  // Seconds per item over the timed part, shown in microseconds.
  state.counters["per_item_us"] =
      benchmark::Counter(2.0 * n * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LegacyV5MergeDuplicates)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
