// Writing and reading back a scene through the current native layout: a 1,002,528-triangle
// mesh (a 708 × 708 grid of quads split in two) with normals and UVs by control point, and
// 1,000 animated nodes (100 keys each on X translation), as a binary 7500 file with
// compressed arrays. Reported: MB/s of the write and the read (file size over time), and
// `read_vs_limit`, the time of the limit (zlib inflate of the same arrays, compressed at level
// 1, plus a copy of each into place) over the read time, measured in the same run. The goal
// for the read is a ratio of at least 0.5.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr int32_t kGrid = 708;
constexpr int32_t kAnimatedNodes = 1000;
constexpr int32_t kKeys = 100;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The arrays the file holds for the mesh, as the writer lays them out.
struct MeshArrays {
  std::vector<double> mVertices;
  std::vector<int32_t> mIndices;
  std::vector<double> mNormals;
  std::vector<double> mUVs;
};

void BuildScene(ZnxScene* scene, MeshArrays& arrays) {
  const int32_t side = kGrid + 1;
  ZnxMesh* mesh = ZnxMesh::Create(scene, "Grid");
  mesh->InitControlPoints(side * side);
  ZnxVector4* points = mesh->GetControlPoints();
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) {
      points[i * side + j] = ZnxVector4(i, j, 0.01 * ((i * 7 + j * 3) % 11), 1);
      arrays.mVertices.insert(arrays.mVertices.end(), {double(i), double(j), 0.01 * ((i * 7 + j * 3) % 11)});
    }
  for (int32_t i = 0; i < kGrid; ++i)
    for (int32_t j = 0; j < kGrid; ++j) {
      const int32_t a = i * side + j, b = a + 1, c = a + side + 1, d = a + side;
      mesh->BeginPolygon();
      mesh->AddPolygon(a);
      mesh->AddPolygon(b);
      mesh->AddPolygon(c);
      mesh->BeginPolygon();
      mesh->AddPolygon(a);
      mesh->AddPolygon(c);
      mesh->AddPolygon(d);
      arrays.mIndices.insert(arrays.mIndices.end(), {a, b, -c - 1, a, c, -d - 1});
    }
  mesh->GenerateNormals(true, true, false);
  arrays.mNormals.assign(static_cast<size_t>(side) * side * 3, 0.0);
  ZnxLayerElementUV* uvs = mesh->CreateElementUV("map");
  uvs->SetMappingMode(ZnxLayerElement::eByVertice);
  uvs->SetReferenceMode(ZnxLayerElement::eDirect);
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) {
      uvs->GetDirectArray().Add(ZnxVector2(double(i) / kGrid, double(j) / kGrid));
      arrays.mUVs.insert(arrays.mUVs.end(), {double(i) / kGrid, double(j) / kGrid});
    }
  ZnxNode* node = ZnxNode::Create(scene, "GridNode");
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);

  ZnxAnimStack* stack = ZnxAnimStack::Create(scene, "Take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(scene, "Base");
  stack->AddMember(layer);
  for (int32_t n = 0; n < kAnimatedNodes; ++n) {
    ZnxNode* animated = ZnxNode::Create(scene, ("Animated" + std::to_string(n)).c_str());
    scene->GetRootNode()->AddChild(animated);
    ZnxAnimCurveNode* curveNode = animated->LclTranslation.GetCurveNodeInLayer(layer, true);
    ZnxAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    curve->KeyModifyBegin();
    for (int32_t k = 0; k < kKeys; ++k)
      curve->KeySetValue(curve->KeyAdd(ZnxTime(k * ZnxTime::kOneSecond / 30)), float(n + k));
    curve->KeyModifyEnd();
  }
}

// Level-1 compressed copies of the arrays, inflated and copied into place: the limit.
struct Compressed {
  std::vector<uint8_t> mBytes;
  size_t mRawSize;
};

template <typename T>
Compressed Deflate(const std::vector<T>& values) {
  Compressed out;
  out.mRawSize = values.size() * sizeof(T);
  uLongf size = compressBound(out.mRawSize);
  out.mBytes.resize(size);
  compress2(out.mBytes.data(), &size, reinterpret_cast<const Bytef*>(values.data()), out.mRawSize, 1);
  out.mBytes.resize(size);
  return out;
}

double LimitSeconds(const std::vector<Compressed>& arrays) {
  const auto start = std::chrono::steady_clock::now();
  for (const Compressed& array : arrays) {
    std::vector<uint8_t> inflated(array.mRawSize), placed(array.mRawSize);
    uLongf size = array.mRawSize;
    uncompress(inflated.data(), &size, array.mBytes.data(), array.mBytes.size());
    std::memcpy(placed.data(), inflated.data(), size);
    benchmark::DoNotOptimize(placed.data());
  }
  return Seconds(start);
}

void BM_NativeWriteRead(benchmark::State& state) {
  const std::string path = "/tmp/vistrel_native_write_read_bench_" + std::to_string(getpid()) + ".znx";
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  FillNativeFormatWriterIOSettings(settings, nullptr);
  ZnxScene* scene = ZnxScene::Create(manager, "Bench");
  MeshArrays arrays;
  BuildScene(scene, arrays);
  const std::vector<Compressed> compressed = {Deflate(arrays.mVertices), Deflate(arrays.mIndices),
                                              Deflate(arrays.mNormals), Deflate(arrays.mUVs)};
  double writeSeconds = 0, readSeconds = 0, limitSeconds = 0;
  double fileBytes = 0;
  int64_t readTriangles = 0;
  for (auto _ : state) {
    ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
    exporter->Initialize(path.c_str(), 0, settings);
    exporter->SetExportVersion("ZNX201600", 0);
    auto start = std::chrono::steady_clock::now();
    const bool written = exporter->Export(scene);
    writeSeconds += Seconds(start);
    exporter->Destroy();
    if (!written) {
      state.SkipWithError("export failed");
      break;
    }
    struct stat info {};
    stat(path.c_str(), &info);
    fileBytes = double(info.st_size);

    ZnxScene* read = ZnxScene::Create(manager, "Read");
    ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
    start = std::chrono::steady_clock::now();
    const bool imported = importer->Initialize(path.c_str(), -1, importer->GetIOSettings()) && importer->Import(read);
    readSeconds += Seconds(start);
    readTriangles = 0;
    for (int32_t g = 0; g < read->GetGeometryCount(); ++g)
      if (ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(read->GetGeometry(g))) readTriangles += mesh->GetPolygonCount();
    importer->Destroy();
    read->Destroy();
    if (!imported) {
      state.SkipWithError("import failed");
      break;
    }
    limitSeconds += LimitSeconds(compressed);
  }
  const double runs = double(state.iterations());
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["read_triangles"] = double(readTriangles);
  state.counters["write_MBps"] = writeSeconds > 0 ? fileBytes * runs / writeSeconds / 1e6 : 0;
  state.counters["read_MBps"] = readSeconds > 0 ? fileBytes * runs / readSeconds / 1e6 : 0;
  state.counters["limit_ms"] = limitSeconds / runs * 1e3;
  state.counters["read_vs_limit"] = readSeconds > 0 ? limitSeconds / readSeconds : 0;
  std::remove(path.c_str());
  manager->Destroy();
}
BENCHMARK(BM_NativeWriteRead)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 6.x file of small objects (nulls under the root, each with a translation) opened by the 6.x
// reader with both open-time looks (the settings in "Objects", the statistics in
// "Definitions"), then read into a fresh scene, as the 6.x fuzz target does with every input.
// Arguments: the form (0 binary, 1 ASCII) and the number of objects; small files show what
// each open and read costs beyond the objects themselves.
void BM_Native6OpenAndRead(benchmark::State& state) {
  const bool ascii = state.range(0) != 0;
  const int32_t objects = int32_t(state.range(1));
  const std::string path = "/tmp/vistrel_native6_open_read_bench_" + std::to_string(getpid()) + ".znx";
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "Bench");
  for (int32_t n = 0; n < objects; ++n) {
    ZnxNode* node = ZnxNode::Create(scene, ("Node" + std::to_string(n)).c_str());
    node->SetNodeAttribute(ZnxNull::Create(scene, ("Null" + std::to_string(n)).c_str()));
    node->LclTranslation.Set(ZnxVector3{double(n), 1.0, 2.0});
    scene->GetRootNode()->AddChild(node);
  }
  ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
  const bool written = exporter->Initialize(path.c_str(), ascii ? 4 : 3) &&
                       exporter->SetExportVersion("ZNX201000", 0) && exporter->Export(scene);
  exporter->Destroy();
  scene->Destroy();
  if (!written) {
    state.SkipWithError("export failed");
    manager->Destroy();
    return;
  }
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  FillNativeFormatReaderIOSettings(settings, nullptr);
  int64_t readNodes = 0;
  for (auto _ : state) {
    ZnxStatus status;
    ZnxNativeReaderA reader(manager, nullptr, 0, &status);
    reader.SetIOSettings(settings);
    ZnxScene* read = ZnxScene::Create(manager, "Read");
    const bool ok = reader.FileOpen(path.c_str(), ZnxFormatReader::eReadGlobalSettings |
                                                       ZnxFormatReader::eReadStatistics) &&
                    reader.GetReadOptions(true) && reader.Read(read);
    reader.FileClose();
    readNodes = read->GetRootNode()->GetChildCount();
    read->Destroy();
    if (!ok) {
      state.SkipWithError("read failed");
      break;
    }
  }
  state.counters["read_nodes"] = double(readNodes);
  std::remove(path.c_str());
  manager->Destroy();
}
BENCHMARK(BM_Native6OpenAndRead)->Args({0, 20})->Args({1, 20})->Args({0, 2000})->Args({1, 2000})->Unit(benchmark::kMicrosecond);

}  // namespace
