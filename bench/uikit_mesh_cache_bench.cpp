// The UI kit's GPU mesh cache, offscreen on the platform's GPU (Mesa's llvmpipe when headless):
// 10^4 meshes of 20 to 200 vertices in primitives of ten entries each, merged into batch items
// by the batch builder and drawn every frame, one pixel read back so that the GPU's work is in
// the loop.
// - BM_SteadyFrame: every mesh cached; counts calls on the kit's global heap, buffer maps and
//   items made per frame (the goal is none of each);
// - BM_RegeneratingFrame: before each frame 10 % of the batch items are evicted, so their
//   meshes are generated again and their vertices converted into the buffers; vertex bytes per
//   second against BM_MemcpyIntoMappedBuffer, memcpy of as many bytes into the same mapped
//   buffers (the goal is within 2x).
#include "bench/uikit_counting_heap.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/platform_window.h"
#include "uikit/render/d3d1x/d3d1x_mesh_cache.h"
#include "uikit/render/hal/batch_builder.h"
#include "uikit/render/hal/test_memory_mesh_cache.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/test_mesh_provider.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Render;

const char* const kBenchVertex = R"(#version 450 core
layout(location = 0) in vec2 inPosition;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(inPosition * (1.0 / 4096.0) - 1.0, 0.5, 1.0); }
)";

const char* const kBenchPixel = R"(#version 450 core
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(1.0, 0.0, 0.0, 1.0); }
)";

// Meshes of 5 to 50 quads (20 to 200 vertices), each with its own provider so that its size
// stays its own when it is generated again.
struct MeshScene {
  static constexpr size_t kMeshes = 10000;
  static constexpr size_t kPerPrimitive = 10;

  MeshScene() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ready = window.Create("mesh cache bench", 256, 256, 16, 16) && device.Create(window, 256, 256);
    if (!ready) return;
    // Room for every mesh: about 21 MB of vertices and indices.
    MeshCacheParams params;
    params.LimitBytes = 64u << 20;
    params.LruTailBytes = 48u << 20;
    cache = new D3D1x::MeshCache(GlobalHeap, params);
    ready = cache->Initialize(&device);
    hal = new Testing::MeshCacheHal;
    hal->Cache = cache;
    hal->Instancing = false;
    fills = new FillManager(GlobalHeap);
    fill = fills->MakeFill(FillData::ForColor(0xFFFF0000u), nullptr, nullptr, 0);
    std::mt19937 rng(42);
    Matrix2x4 identity;
    identity.SetIdentity();
    for (size_t i = 0; i < kMeshes; ++i) {
      providers.push_back(std::make_unique<Testing::TestMeshProvider>());
      providers[i]->Quads = 5 + rng() % 46;
      providers[i]->X = int16_t(rng() % 8000);
      providers[i]->Y = int16_t(rng() % 8000);
      meshes.push_back(Mesh::Create(providers[i].get(), identity, 0, 0, 0));
    }
    for (size_t p = 0; p < kMeshes / kPerPrimitive; ++p) {
      Primitive* primitive = Primitive::Create(fill);
      for (size_t e = 0; e < kPerPrimitive; ++e) primitive->Insert(hal, uint32_t(e), meshes[p * kPerPrimitive + e], MatrixHandle());
      primitives.push_back(primitive);
    }
    device.CreateProgram(GpuStage::kVertex, &kBenchVertex, 1, &vertexProgram);
    device.CreateProgram(GpuStage::kPixel, &kBenchPixel, 1, &pixelProgram);
    GpuVertexAttribute position;
    position.components = 2;
    device.CreateInputLayout(&position, 1, &layout);
  }
  ~MeshScene() {
    for (Primitive* p : primitives) p->Release();
    for (Mesh* m : meshes) m->Release();
    if (fill) fill->Release();
    if (fills) fills->Release();
    if (cache) {
      cache->Reset();
      delete cache;
    }
    if (hal) hal->Release();
    GpuRelease(layout);
    GpuRelease(pixelProgram);
    GpuRelease(vertexProgram);
    device.Destroy();
  }

  // Prepares every primitive, unlocks the buffers, draws every batch and ends the frame.
  bool Frame() {
    for (Primitive* p : primitives) {
      builder.Begin(hal, p, p, &cursor, cache);
      if (builder.Process(false) != 0) return false;
    }
    cache->UnlockBuffers();
    GpuContext& context = device.GetContext();
    context.SetViewport(GpuViewport{0, 0, 256, 256, 0, 1});
    context.SetProgram(GpuStage::kVertex, vertexProgram);
    context.SetProgram(GpuStage::kPixel, pixelProgram);
    context.SetInputLayout(layout);
    context.SetTopology(GpuTopology::kTriangleList);
    for (Primitive* p : primitives) {
      for (PrimitiveBatch* b = p->First(); b != p->End(); b = b->GetNext()) {
        auto* item = static_cast<D3D1x::MeshCacheItem*>(b->GetCacheItem());
        if (!item || !item->VertexBuffer || !item->IndexBuffer) continue;
        context.SetVertexBuffer(item->VertexBuffer->Buffer, b->Format->Size, uint32_t(item->VertexOffset));
        context.SetIndexBuffer(item->IndexBuffer->Buffer, GpuIndexFormat::kUInt16);
        context.DrawIndexed(item->GetIndexCount(), uint32_t(item->IndexOffset / 2), 0);
      }
    }
    cache->EndFrame();
    uint8_t pixel[4];
    device.ReadBack(pixel, 1, 1);
    return true;
  }

  PlatformWindow window;
  GpuDevice device;
  bool ready = false;
  D3D1x::MeshCache* cache = nullptr;
  Testing::MeshCacheHal* hal = nullptr;
  FillManager* fills = nullptr;
  PrimitiveFill* fill = nullptr;
  std::vector<std::unique_ptr<Testing::TestMeshProvider>> providers;
  std::vector<Mesh*> meshes;
  std::vector<Primitive*> primitives;
  BatchBuilder builder;
  BatchCursor cursor;
  GpuProgram* vertexProgram = nullptr;
  GpuProgram* pixelProgram = nullptr;
  GpuInputLayout* layout = nullptr;
};

void BM_SteadyFrame(benchmark::State& state) {
  BenchSupport::Kit kit;
  MeshScene scene;
  if (!scene.ready || !scene.Frame() || !scene.Frame()) {
    state.SkipWithError("no GPU device or the cache ran out of room");
    return;
  }
  const uint64_t calls = kit.counting.calls;
  const uint32_t maps = scene.cache->MapCount;
  uint64_t frames = 0;
  for (auto _ : state) {
    scene.Frame();
    ++frames;
  }
  state.counters["heap_calls/frame"] = double(kit.counting.calls - calls) / double(frames);
  state.counters["maps/frame"] = double(scene.cache->MapCount - maps) / double(frames);
  state.counters["items"] = double(scene.cache->GetLists().GetCount(MeshCacheLists::List_LRU) +
                                   scene.cache->GetLists().GetCount(MeshCacheLists::List_PreviousFrame));
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMillisecond);

// Evicts every tenth primitive's items, a different tenth each frame.
uint64_t EvictTenth(MeshScene& scene, size_t round) {
  uint64_t vertexBytes = 0;
  for (size_t p = round % 10; p < scene.primitives.size(); p += 10) {
    for (PrimitiveBatch* b = scene.primitives[p]->First(); b != scene.primitives[p]->End(); b = b->GetNext()) {
      if (auto* item = static_cast<D3D1x::MeshCacheItem*>(b->GetCacheItem())) {
        vertexBytes += item->VertexSize;
        scene.cache->Evict(item, nullptr, nullptr);
      }
    }
  }
  return vertexBytes;
}

void BM_RegeneratingFrame(benchmark::State& state) {
  BenchSupport::Kit kit;
  MeshScene scene;
  if (!scene.ready || !scene.Frame()) {
    state.SkipWithError("no GPU device or the cache ran out of room");
    return;
  }
  uint64_t bytes = 0;
  size_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bytes += EvictTenth(scene, round++);
    state.ResumeTiming();
    scene.Frame();
  }
  state.SetBytesProcessed(int64_t(bytes));
  state.counters["vertex_bytes/frame"] = double(bytes) / double(round);
}
BENCHMARK(BM_RegeneratingFrame)->Unit(benchmark::kMillisecond);

// The same number of vertex bytes as a regenerating frame, copied into the mapped buffers of
// the cache's vertex set.
void BM_MemcpyIntoMappedBuffer(benchmark::State& state) {
  BenchSupport::Kit kit;
  MeshScene scene;
  if (!scene.ready || !scene.Frame()) {
    state.SkipWithError("no GPU device");
    return;
  }
  uint64_t perFrame = 0;
  for (size_t r = 0; r < 10; ++r) {
    for (size_t p = r; p < scene.primitives.size(); p += 10) {
      for (PrimitiveBatch* b = scene.primitives[p]->First(); b != scene.primitives[p]->End(); b = b->GetNext()) {
        if (auto* item = static_cast<D3D1x::MeshCacheItem*>(b->GetCacheItem())) perFrame += item->VertexSize;
      }
    }
  }
  perFrame /= 10;
  D3D1x::MeshBuffer* buffer = scene.cache->GetVertexSet().GetSlot(0);
  std::vector<uint8_t> source(perFrame, 0x5A);
  uint64_t bytes = 0;
  for (auto _ : state) {
    buffer->Map(&scene.device.GetContext());
    const uint64_t room = buffer->Size;
    for (uint64_t done = 0; done < perFrame;) {
      const uint64_t n = std::min<uint64_t>(perFrame - done, std::min<uint64_t>(room, 16384));
      std::memcpy(buffer->Mapped + (done % (room - n + 1)), source.data() + done, n);
      done += n;
    }
    buffer->Unmap(&scene.device.GetContext());
    bytes += perFrame;
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_MemcpyIntoMappedBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
