// Mesh assembly of one shape of N edges (N = 10^3, 10^4, 10^5): N / 1000 drawing layers, each a
// filled 1000-corner star ring (no two layers share an edge), every layer meshed through the fill
// pass (paths fed, tessellated, converted into shape vertices) into an output that only counts.
// Goal: the cost per edge stays flat within 1.5x from 10^3 to 10^5 (per_edge).

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/shape/shape_mesh_passes.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/orl/shape/test_shape_mesh_outputs.h"
#include "uikit/render/hal/workspaces.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl;

using CountingOutput = Calyxa::Orl::Testing::CountingMeshOutput;

void BM_ShapeMeshAssembly(benchmark::State& state) {
  Calyxa::System system;
  const int edges = int(state.range(0));
  constexpr int kCorners = 1000;
  auto* shape = new ShapePathData();
  shape->AddFillStyle(0xFF3060C0);
  for (int layer = 0; layer < edges / kCorners; ++layer) {
    const float cx = float(layer % 10) * 30000, cy = float(layer / 10) * 30000;
    shape->BeginLayer();
    shape->StartPath(1, 0, 0);
    for (int i = 0; i < kCorners; ++i) {
      const double a = 2 * 3.14159265358979 * i / kCorners;
      const double r = (i % 2) ? 10000 : 12000;
      const float x = float(cx + r * std::cos(a)), y = float(cy + r * std::sin(a));
      if (i == 0) {
        shape->MoveTo(x, y);
      } else {
        shape->LineTo(x, y);
      }
    }
    shape->CloseFigure();
  }
  shape->EndShape();
  auto* provider = new ShapeMeshProvider(shape);
  Render::MeshWorkspace workspace(GlobalHeap);
  ShapeMeshKey key;
  key.Matrix.SetIdentity();
  key.Matrix.M[0][0] = key.Matrix.M[1][1] = 0.05f;
  CountingOutput out;
  for (auto _ : state) {
    for (uint32_t layer = 0; layer < provider->LayerCount(); ++layer) {
      key.Layer = layer;
      CreateShapeMeshData(*provider, &workspace, ShapeMeshSettings(), key, &out, MeshFlag_EdgeAA);
    }
  }
  state.counters["per_edge"] = benchmark::Counter(double(edges) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["vertices"] = double(out.vertices) / double(state.iterations());
  provider->Release();
  shape->Release();
}
BENCHMARK(BM_ShapeMeshAssembly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
