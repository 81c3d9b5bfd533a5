// Mesh processing on large meshes: normal generation, edge building, duplicate search and
// welding on a torus of n x n quads (n = 1024 gives about a million points). The edge and
// smoothed-normal benchmarks also sweep n = 512 and report the time per quad (`per_quad`), which
// should stay flat as n grows.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"

namespace {

ZnxMesh* Torus(ZnxManager* manager, int32_t n) {
  ZnxMesh* mesh = ZnxMesh::Create(manager, "torus");
  const double pi = std::acos(-1.0);
  auto id = [n](int32_t i, int32_t j) { return ((i + n) % n) * n + (j + n) % n; };
  mesh->InitControlPoints(n * n);
  ZnxVector4* points = mesh->GetControlPoints();
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const double u = 2 * pi * i / n;
      const double v = 2 * pi * j / n;
      points[id(i, j)] = ZnxVector4((2 + 0.5 * std::cos(v)) * std::cos(u),
                                    (2 + 0.5 * std::cos(v)) * std::sin(u), 0.5 * std::sin(v), 1);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      mesh->BeginPolygon();
      for (int32_t c : {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)}) mesh->AddPolygon(c);
    }
  }
  return mesh;
}

// Seconds per quad of one iteration, shown by the benchmark library in its own units.
void SetPerQuad(benchmark::State& state) {
  const double quads = double(state.range(0)) * double(state.range(0));
  state.counters["per_quad"] = benchmark::Counter(
      quads, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

class MeshFixture : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State& state) override {
    mManager = ZnxManager::Create();
    mMesh = Torus(mManager, int32_t(state.range(0)));
  }
  void TearDown(const benchmark::State&) override { mManager->Destroy(); }

 protected:
  ZnxManager* mManager = nullptr;
  ZnxMesh* mMesh = nullptr;
};

BENCHMARK_DEFINE_F(MeshFixture, NormalsByPoint)(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mMesh->GenerateNormals(true, true, false));
}
BENCHMARK_REGISTER_F(MeshFixture, NormalsByPoint)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(MeshFixture, NormalsByCornerWithSmoothEdges)(benchmark::State& state) {
  mMesh->BuildMeshEdges();
  ZnxLayerElementSmoothing* smoothing = mMesh->CreateElementSmoothing();
  smoothing->SetMappingMode(ZnxLayerElement::eByEdge);
  smoothing->GetDirectArray().SetCount(mMesh->GetMeshEdgeCount());
  for (int32_t e = 0; e < mMesh->GetMeshEdgeCount(); e += 2) smoothing->GetDirectArray().SetAt(e, 1);
  for (auto _ : state) benchmark::DoNotOptimize(mMesh->GenerateNormals(true, false, false));
  SetPerQuad(state);
}
BENCHMARK_REGISTER_F(MeshFixture, NormalsByCornerWithSmoothEdges)
    ->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// The share of the smoothed-normal time that any normal algorithm pays: clearing the previous
// normals and making the zeroed normal element of one value per corner, as GenerateNormals
// does. Above glibc's mmap threshold (32 MiB) that element is fresh memory on every call.
BENCHMARK_DEFINE_F(MeshFixture, NormalElementAlone)(benchmark::State& state) {
  mMesh->InitNormals(mMesh->GetPolygonVertexCount());
  for (auto _ : state) {
    mMesh->GetLayer(0)->GetNormals()->Clear();
    mMesh->InitNormals(mMesh->GetPolygonVertexCount());
  }
  SetPerQuad(state);
}
BENCHMARK_REGISTER_F(MeshFixture, NormalElementAlone)
    ->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(MeshFixture, BuildEdges)(benchmark::State& state) {
  for (auto _ : state) mMesh->BuildMeshEdges();
  SetPerQuad(state);
}
BENCHMARK_REGISTER_F(MeshFixture, BuildEdges)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// A fan of n triangles around one point: 2n sides share that point, the worst case for
// grouping sides by point. Should stay linear like the torus.
void BM_BuildEdgesFan(benchmark::State& state) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxMesh* mesh = ZnxMesh::Create(manager, "fan");
  const auto n = int32_t(state.range(0));
  mesh->InitControlPoints(n + 1);
  for (int32_t i = 1; i <= n; ++i) {
    mesh->BeginPolygon();
    for (int32_t c : {0, i, i % n + 1}) mesh->AddPolygon(c);
  }
  for (auto _ : state) mesh->BuildMeshEdges();
  state.counters["per_triangle"] = benchmark::Counter(
      double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  manager->Destroy();
}
BENCHMARK(BM_BuildEdgesFan)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(MeshFixture, FindDuplicates)(benchmark::State& state) {
  ZnxArray<int32_t> map;
  for (auto _ : state) benchmark::DoNotOptimize(mMesh->FindDuplicatePoints(map));
}
BENCHMARK_REGISTER_F(MeshFixture, FindDuplicates)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// Split every corner onto its own point, then find the twins and weld them back.
BENCHMARK_DEFINE_F(MeshFixture, SplitAndWeld)(benchmark::State& state) {
  mMesh->BuildMeshEdges();
  mMesh->GenerateNormals(true, false, false);
  ZnxArray<int32_t> map;
  for (auto _ : state) {
    mMesh->SplitPoints(14);
    mMesh->FindDuplicatePoints(map);
    mMesh->MergePoints(map);
  }
}
BENCHMARK_REGISTER_F(MeshFixture, SplitAndWeld)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
