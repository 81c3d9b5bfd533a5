// One UI frame of the kit's GPU back end: N shapes (10^3, 10^4) drawn by the HAL at 1024 x 768
// offscreen on llvmpipe, as primitives of solid-colour rectangles in merged batches of 24 and
// vertex-colour rectangles with colour transforms in instanced batches of 24, each batch one
// draw with its uniforms uploaded. BM_PlainHalFrame is the baseline: the same triangles in the
// same number of draw calls straight through platform/gpu from prebuilt buffers, one trivial
// program pair (BM_PlainHalFrameTwoPrograms: two pixel programs in turn, as the kit's scene
// switches programs every draw). `allocs/frame` counts the kit's heap calls and operator new
// during the frames.
//
//   SDL_VIDEODRIVER=offscreen ./build/bench/bench/uikit_hal_frame_bench

#include "bench/counting_new.h"
#include "bench/uikit_counting_heap.h"
#include "platform/gpu/gpu_device.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/test_mesh_provider.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>


namespace {

using namespace Calyxa;
using namespace Calyxa::Render;

constexpr int kWidth = 1024, kHeight = 768;
constexpr uint32_t kPerBatch = 24;

// A square of 8 x 8 in the format: colour (when the format has one) and position, and the batch
// index when the format carries it.
void WriteSquares(uint8_t* v, uint8_t* ix, const VertexFormat* f, uint32_t squares, bool color) {
  const float corners[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  const uint32_t position = color ? 4 : 0;
  for (uint32_t s = 0; s < squares; ++s) {
    for (uint32_t c = 0; c < 4; ++c) {
      uint8_t* vertex = v + (s * 4 + c) * f->Size;
      std::memset(vertex, 0, f->Size);
      if (color) std::memset(vertex, 0xC0, 4);
      std::memcpy(vertex + position, corners[c], 8);
      if (f->Size > position + 8) vertex[position + 8] = uint8_t(s);
    }
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t k = 0; k < 6; ++k) {
      const uint16_t index = uint16_t(quad[k] + s * 4);
      std::memcpy(ix + (s * 6 + k) * 2, &index, 2);
    }
  }
}

struct Scene {
  PlatformWindow window;
  GpuDevice device;
  D3D1x::HAL* hal = nullptr;
  FillManager* fills = nullptr;
  PrimitiveFill* solid = nullptr;
  PrimitiveFill* colored = nullptr;
  Testing::TestMeshProvider provider;
  std::vector<Mesh*> meshes;
  std::vector<Primitive*> primitives;
  bool ok = false;

  explicit Scene(uint32_t shapes) {
    if (!window.Create("hal frame bench", kWidth, kHeight, 0, 0) || !device.Create(window, kWidth, kHeight)) return;
    hal = new D3D1x::HAL();
    D3D1x::InitParams params;
    params.Device = &device;
    if (!hal->InitHAL(params)) return;
    fills = new FillManager(GlobalHeap);
    solid = fills->MakeFill(FillData::ForColor(0xFF3366CC), nullptr, nullptr, 0);
    FillData data(FillData::Kind_FillType);
    data.FillType = 3;
    colored = fills->MakeFill(data, nullptr, nullptr, 0);
    Matrix2x4 identity;
    identity.SetIdentity();
    for (uint32_t i = 0; i < kPerBatch; ++i) meshes.push_back(Mesh::Create(&provider, identity, 0, 0, 0));
    // Half the shapes in merged solid batches, half instanced repeats.
    for (uint32_t done = 0, n = 0; done < shapes; done += kPerBatch, ++n) {
      const bool instanced = (n & 1) != 0;
      PrimitiveFill* fill = instanced ? colored : solid;
      const VertexFormat *single = nullptr, *batch = nullptr, *inst = nullptr;
      hal->MapVertexFormat(fill->GetType(), fill->GetFormat(), &single, &batch, &inst, 0);
      const VertexFormat* format = instanced ? inst : batch;
      Primitive* p = Primitive::Create(fill);
      for (uint32_t i = 0; i < kPerBatch; ++i) {
        Matrix2x4 m;
        m.SetIdentity();
        const uint32_t k = done + i;
        m.M[0][3] = float((k * 9) % (kWidth - 8)), m.M[1][3] = float((k * 9 / (kWidth - 8) * 9) % (kHeight - 8));
        Cxform cx;
        cx.M[Cxform::Mult][0] = 0.5f;
        p->Insert(nullptr, i, meshes[i], hal->GetMatrixPool()->CreateMatrix2D(m, cx, MatrixElement::Has_Cxform));
      }
      while (p->First() != p->End()) p->First()->Destroy();
      PrimitiveBatch* b = PrimitiveBatch::Create(p, instanced ? PrimitiveBatch::Type_Instanced : PrimitiveBatch::Type_Merged, 0, kPerBatch);
      b->Format = format;
      p->LinkBefore(b, p->End());
      const uint32_t squares = instanced ? 1 : kPerBatch;
      Render::MeshCacheItem* item = nullptr;
      hal->GetMeshCache()->AllocCacheItem(&item, 0, MeshListView{}, uint64_t(format->Size) * 4 * squares, 4 * squares, 6 * squares, false);
      uint8_t *v = nullptr, *ix = nullptr;
      if (!item || !hal->GetMeshCache()->LockItemBuffers(item, &v, &ix)) return;
      WriteSquares(v, ix, format, squares, instanced);
      hal->GetMeshCache()->UnlockBuffers();
      b->SetCacheItem(item);
      primitives.push_back(p);
    }
    ok = true;
  }
  ~Scene() {
    for (Primitive* p : primitives) p->Release();
    for (Mesh* m : meshes) m->Release();
    if (solid) solid->Release();
    if (colored) colored->Release();
    if (fills) fills->Release();
    if (hal) {
      hal->ShutdownHAL();
      hal->Release();
    }
    device.Destroy();
  }
  void Frame() {
    device.BeginFrame(0, 0, 0, 1);
    hal->BeginFrame();
    Viewport view;
    view.BufferWidth = view.Width = kWidth;
    view.BufferHeight = view.Height = kHeight;
    Matrix2x4 identity;
    identity.SetIdentity();
    hal->BeginDisplay(0xFF000000, view, false, identity);
    for (Primitive* p : primitives) hal->DrawProcessedPrimitive(p, nullptr, nullptr);
    hal->EndDisplay();
    hal->EndFrame();
    uint8_t pixel[4];
    device.ReadBack(pixel, 1, 1);
  }
};

void BM_HalFrame(benchmark::State& state) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  BenchSupport::Kit kit;
  {
    Scene scene(uint32_t(state.range(0)));
    if (!scene.ok) {
      state.SkipWithError("no GL 4.5 context or the scene could not be made");
      return;
    }
    scene.Frame();
    const uint64_t heapCalls = kit.counting.calls, news = BenchSupport::NewCalls();
    uint64_t frames = 0;
    for (auto _ : state) {
      scene.Frame();
      ++frames;
    }
    state.counters["allocs/frame"] = double(kit.counting.calls - heapCalls + (BenchSupport::NewCalls() - news)) / double(frames ? frames : 1);
    state.counters["draws"] = double(scene.primitives.size());
  }
}

// The same triangles in as many draws, from prebuilt buffers, through the GPU layer alone. With
// `alternate`, every other draw takes a second trivial program pair, as the kit's scene switches
// between its solid and its vertex-colour programs: the baseline's cost for that switch alone.
// With `instanced` as well, those draws are one square drawn 24 times, placed by a vertex
// program from offsets in a prebuilt constant buffer, as the kit draws its repeats: what the
// driver alone costs for the kit's scene as it is made.
void PlainFrame(benchmark::State& state, bool alternate, bool instanced = false) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  PlatformWindow window;
  GpuDevice device;
  if (!window.Create("plain frame bench", kWidth, kHeight, 0, 0) || !device.Create(window, kWidth, kHeight)) {
    state.SkipWithError("no GL 4.5 context");
    return;
  }
  const uint32_t shapes = uint32_t(state.range(0));
  const uint32_t draws = (shapes + kPerBatch - 1) / kPerBatch;
  std::vector<float> vertices;
  std::vector<uint32_t> indices;
  for (uint32_t k = 0; k < draws * kPerBatch; ++k) {
    const float x = float((k * 9) % (kWidth - 8)), y = float((k * 9 / (kWidth - 8) * 9) % (kHeight - 8));
    const float corners[4][2] = {{x, y}, {x + 8, y}, {x + 8, y + 8}, {x, y + 8}};
    const uint32_t base = uint32_t(vertices.size() / 2);
    for (const auto& c : corners) vertices.push_back(c[0] * 2 / kWidth - 1), vertices.push_back(1 - c[1] * 2 / kHeight);
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  }
  const char* vs = "#version 450 core\nlayout(location = 0) in vec2 pos;\nout gl_PerVertex { vec4 gl_Position; };\n"
                   "void main() { gl_Position = vec4(pos, 0.0, 1.0); }\n";
  const char* ps = "#version 450 core\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(0.2, 0.4, 0.8, 1.0); }\n";
  const char* ps2 = "#version 450 core\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(0.4, 0.2, 0.8, 1.0); }\n";
  const char* vsi = "#version 450 core\nlayout(std140, binding = 0) uniform Offsets { vec4 offs[24]; };\n"
                    "layout(location = 0) in vec2 pos;\nout gl_PerVertex { vec4 gl_Position; };\n"
                    "void main() { gl_Position = vec4(pos + offs[gl_InstanceID].xy, 0.0, 1.0); }\n";
  GpuProgram *vertex = nullptr, *pixel = nullptr, *pixel2 = nullptr, *vertexInstanced = nullptr;
  std::vector<GpuBuffer*> offsets(draws, nullptr);
  for (uint32_t d = 1; d < draws && instanced; d += 2) {
    float o[kPerBatch * 4] = {};
    const uint32_t first = d * kPerBatch * 8;
    for (uint32_t i = 0; i < kPerBatch; ++i) {
      o[i * 4] = vertices[first + i * 8] - vertices[first];
      o[i * 4 + 1] = vertices[first + i * 8 + 1] - vertices[first + 1];
    }
    if (!device.CreateBuffer(GpuBufferKind::kConstant, GpuUsage::kDefault, sizeof o, o, &offsets[d])) {
      state.SkipWithError("plain offsets");
      return;
    }
  }
  GpuBuffer *vb = nullptr, *ib = nullptr;
  GpuInputLayout* layout = nullptr;
  GpuVertexAttribute attribute;
  attribute.components = 2;
  if (!device.CreateProgram(GpuStage::kVertex, &vs, 1, &vertex) || !device.CreateProgram(GpuStage::kPixel, &ps, 1, &pixel) ||
      !device.CreateProgram(GpuStage::kPixel, &ps2, 1, &pixel2) || !device.CreateProgram(GpuStage::kVertex, &vsi, 1, &vertexInstanced) ||
      !device.CreateBuffer(GpuBufferKind::kVertex, GpuUsage::kDefault, uint32_t(vertices.size() * 4), vertices.data(), &vb) ||
      !device.CreateBuffer(GpuBufferKind::kIndex, GpuUsage::kDefault, uint32_t(indices.size() * 4), indices.data(), &ib) ||
      !device.CreateInputLayout(&attribute, 1, &layout)) {
    state.SkipWithError("plain resources");
    return;
  }
  GpuContext& context = device.GetContext();
  for (auto _ : state) {
    device.BeginFrame(0, 0, 0, 1);
    context.SetViewport(GpuViewport{0, 0, float(kWidth), float(kHeight), 0, 1});
    context.SetProgram(GpuStage::kVertex, vertex);
    context.SetProgram(GpuStage::kPixel, pixel);
    context.SetInputLayout(layout);
    context.SetVertexBuffer(vb, 8, 0);
    context.SetIndexBuffer(ib);
    for (uint32_t d = 0; d < draws; ++d) {
      if (alternate) context.SetProgram(GpuStage::kPixel, (d & 1) ? pixel2 : pixel);
      if (instanced) {
        context.SetProgram(GpuStage::kVertex, (d & 1) ? vertexInstanced : vertex);
        if (d & 1) {
          context.SetConstantBuffer(GpuStage::kVertex, 0, offsets[d]);
          context.DrawIndexedInstanced(6, kPerBatch, d * kPerBatch * 6, 0);
          continue;
        }
      }
      context.DrawIndexed(kPerBatch * 6, d * kPerBatch * 6, 0);
    }
    uint8_t p[4];
    device.ReadBack(p, 1, 1);
  }
  state.counters["draws"] = double(draws);
  GpuRelease(layout);
  GpuRelease(ib);
  GpuRelease(vb);
  for (GpuBuffer* b : offsets) GpuRelease(b);
  GpuRelease(vertexInstanced);
  GpuRelease(pixel2);
  GpuRelease(pixel);
  GpuRelease(vertex);
  device.Destroy();
}

void BM_PlainHalFrame(benchmark::State& state) { PlainFrame(state, false); }
void BM_PlainHalFrameTwoPrograms(benchmark::State& state) { PlainFrame(state, true); }
void BM_PlainHalFrameInstanced(benchmark::State& state) { PlainFrame(state, true, true); }

BENCHMARK(BM_HalFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHalFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHalFrameTwoPrograms)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHalFrameInstanced)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
