// The script drawing API against the tessellator: 10^2 to 10^4 small triangles (in eight colours,
// scattered over a square) drawn through a script Sprite's Graphics as the interpreter
// calls it (beginFill, moveTo, two lineTo and endFill through the members' thunks), then
// meshed as the renderer takes a drawing (the shape's snapshot, its mesh provider, one mesh
// pass of its layer) — BM_GraphicsNativesMeshed — against the same triangles in pixels given to
// the tessellator directly, one style a colour, from the first vertex to the last index read —
// BM_TessellatorDirect. Goal: within 1.5x, and the time per shape flat from 10^2 to 10^4
// (items_per_second counts shapes).

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/test_script_scene.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/shape/drawing_context.h"
#include "uikit/orl/shape/drawing_shape.h"
#include "uikit/orl/shape/shape_mesh_passes.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/test_shape_mesh_outputs.h"
#include "uikit/render/context/linear_arena.h"
#include "uikit/render/hal/workspaces.h"
#include "uikit/render/mesh/tessellator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Orl;
using Calyxa::Orl::AS3::Value;

struct Triangle {
  float xy[6];  // pixels
  uint32_t color;
  uint32_t style;  // 1 to 8, one a colour
};

// n triangles of radius 6 px whose centres spread over a square holding about one per 400 px^2 (few overlap).
std::vector<Triangle> Triangles(int64_t n) {
  std::mt19937 rng{uint32_t(n)};
  const float side = std::sqrt(float(n) * 400.0f);
  std::uniform_real_distribution<float> centre(0, side);
  std::vector<Triangle> set(static_cast<size_t>(n));
  for (Triangle& h : set) {
    const float cx = centre(rng), cy = centre(rng);
    for (int i = 0; i < 3; ++i) {
      h.xy[2 * i] = cx + 6.0f * std::cos(float(i) * 2.0943951f);
      h.xy[2 * i + 1] = cy + 6.0f * std::sin(float(i) * 2.0943951f);
    }
    h.style = 1 + rng() % 8;
    h.color = 0x203040u * h.style;
  }
  return set;
}

// Mesh records and indices only counted: the renderer's copy into vertex buffers is not the
// drawing API's work, and the direct side reads its meshes the same way.
using CountingOutput = Calyxa::Orl::Testing::CountingMeshOutput;

void BM_GraphicsNativesMeshed(benchmark::State& state) {
  static Calyxa::System kit;
  auto* zlib = new ZlibSupport;
  auto* loader = new Loader(nullptr, zlib);
  auto* as3 = new AS3::AS3Support;
  loader->SetState(State_AS3Support, as3);
  const std::vector<Triangle> set = Triangles(state.range(0));
  {
    AS3::Testing::ScriptScene scene(loader);
    AS3::VM& vm = *scene.Machine();
    Value sprite = scene.New("flash.display.Sprite");
    Value g;
    sprite.GetObject()->GetProperty(AS3::Multiname(vm.GetPublicNamespace(), scene.Text("graphics")), g);
    auto* shown = static_cast<Sprite*>(AS3::AsDisplayObjectInstance(sprite)->GetDisplayObject());
    const AS3::Multiname beginFill(vm.GetPublicNamespace(), scene.Text("beginFill")), moveTo(vm.GetPublicNamespace(), scene.Text("moveTo")),
        lineTo(vm.GetPublicNamespace(), scene.Text("lineTo")), endFill(vm.GetPublicNamespace(), scene.Text("endFill")),
        clear(vm.GetPublicNamespace(), scene.Text("clear"));
    Render::MeshWorkspace workspace(GlobalHeap);
    uint64_t indices = 0;
    for (auto _ : state) {
      Value out;
      AS3::Object* graphics = g.GetObject();
      graphics->CallProperty(clear, out, 0, nullptr);
      for (const Triangle& h : set) {
        Value fill[2] = {Value(h.color), Value(1.0)};
        graphics->CallProperty(beginFill, out, 2, fill);
        Value at[2] = {Value(double(h.xy[0])), Value(double(h.xy[1]))};
        graphics->CallProperty(moveTo, out, 2, at);
        for (int i = 1; i < 3; ++i) {
          Value to[2] = {Value(double(h.xy[2 * i])), Value(double(h.xy[2 * i + 1]))};
          graphics->CallProperty(lineTo, out, 2, to);
        }
        graphics->CallProperty(endFill, out, 0, nullptr);
      }
      DrawingContext* drawing = shown->PeekDrawingContext();
      auto* snapshot = static_cast<DrawingShape*>(drawing->GetShape()->Clone());
      snapshot->WriteEndOfShape();
      auto* provider = new ShapeMeshProvider(snapshot);
      ShapeMeshKey key;
      key.Matrix.SetIdentity();
      key.Matrix.M[0][0] = key.Matrix.M[1][1] = 0.05f;  // twips to pixels
      CountingOutput counted;
      for (uint32_t layer = 0; layer < provider->LayerCount(); ++layer) {
        key.Layer = layer;
        CreateShapeMeshData(*provider, &workspace, ShapeMeshSettings(), key, &counted, 0);
      }
      indices = counted.indices;
      provider->Release();
      snapshot->Release();
    }
    state.counters["indices"] = double(indices);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  as3->Release();
  loader->Release();
  zlib->Release();
}
BENCHMARK(BM_GraphicsNativesMeshed)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TessellatorDirect(benchmark::State& state) {
  static Calyxa::System kit;
  const std::vector<Triangle> set = Triangles(state.range(0));
  Render::LinearArena work(GlobalHeap, 8192), result(GlobalHeap, 8192);
  uint64_t indices = 0;
  {
    Render::Tessellator tess(&work, &result);
    tess.SetEdgeAAWidth(0);
    std::vector<uint16_t> read;
    for (auto _ : state) {
      tess.Clear();
      for (const Triangle& h : set) {
        for (int i = 0; i < 3; ++i) tess.AddVertex(h.xy[2 * i], h.xy[2 * i + 1]);
        tess.ClosePath();
        tess.FinalizePath(h.style, 0, false, false);
      }
      tess.Tessellate();
      indices = 0;
      for (unsigned m = 0; m < tess.GetMeshCount(); ++m) {
        const unsigned triangles = tess.GetMeshTriCount(m);
        read.resize(size_t(triangles) * 3);
        if (triangles) tess.GetTrianglesI16(m, read.data(), 0, triangles);
        indices += read.size();
      }
      benchmark::DoNotOptimize(read.data());
    }
  }
  work.FreeAll();
  result.FreeAll();
  state.counters["indices"] = double(indices);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TessellatorDirect)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
