// The time of one frame of the viewer, drawn offscreen at 1024 x 768 on the platform's GPU
// (Mesa's llvmpipe when headless) in the default shading mode, for a torus of 10^4 to 10^6
// triangles: with the pixel programs specialised per draw (BM_ViewerFrame) and with the
// general programs alone (BM_ViewerFrameGeneral), in the same run. The baseline draws the
// viewer's own vertex and index buffers of the same torus, under the viewer's depth and cull
// states, with one plain program and no per-object work: what a minimal viewer on the same
// driver cannot beat. All read one pixel back per frame, so that the GPU's work is inside the
// timed loop.
//
// BM_InterfaceFrame draws the torus of 10^4 triangles with the HUD and the statistics shown
// (the screens advanced, captured and drawn every frame, nothing in them changing);
// BM_NoScreenFrame the same with every screen hidden.
//
// BM_StartUp times the viewer's start-up to its first frame (window, renderer, the UI movie
// manager with its six movies, the empty scene, one frame drawn and read back, then shut down);
// BM_StartUpWithoutInterface the same start-up without the movie manager.
//
// BM_CachedFrame plays a torus of 10^5 points from a PC2 cache, the time stepping a frame each
// drawn frame; BM_UndeformedFrame steps the same torus without the cache.
//
// Counters: allocs/frame counts the allocations made through the SDK's allocator (which every
// viewer object, vertex block and SDK object uses) while frames are drawn; the steady state
// should make none.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "platform/window/platform_window.h"
#include "sdk/cache/pc2_cache_file.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_cache.h"
#include "viewer/camera_display_object.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/graphics_startup_desc.h"
#include "viewer/mesh_drawable.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/viewer_app.h"

namespace {

std::atomic<int64_t> gFrameBenchAllocations{0};

void* FrameBenchMalloc(size_t size) {
  gFrameBenchAllocations.fetch_add(1, std::memory_order_relaxed);
  return ZnxSystemMalloc(size);
}

void* FrameBenchCalloc(size_t count, size_t size) {
  gFrameBenchAllocations.fetch_add(1, std::memory_order_relaxed);
  return ZnxSystemCalloc(count, size);
}

void* FrameBenchRealloc(void* block, size_t size) {
  gFrameBenchAllocations.fetch_add(1, std::memory_order_relaxed);
  return ZnxSystemRealloc(block, size);
}

// n x n quads on a torus around the origin, 60 units across: 2 n^2 triangles once triangulated.
ZnxMesh* FrameBenchAddTorus(ZnxScene* scene, int32_t n) {
  ZnxMesh* mesh = ZnxMesh::Create(scene, "torus");
  const double pi = std::acos(-1.0);
  auto id = [n](int32_t i, int32_t j) { return ((i + n) % n) * n + (j + n) % n; };
  mesh->InitControlPoints(n * n);
  ZnxVector4* points = mesh->GetControlPoints();
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      const double u = 2 * pi * i / n, v = 2 * pi * j / n;
      points[id(i, j)] = ZnxVector4(20 * (2 + 0.5 * std::cos(v)) * std::cos(u), 20 * 0.5 * std::sin(v),
                                    20 * (2 + 0.5 * std::cos(v)) * std::sin(u), 1);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      mesh->BeginPolygon();
      for (int32_t c : {id(i, j), id(i, j + 1), id(i + 1, j + 1), id(i + 1, j)}) mesh->AddPolygon(c);
    }
  }
  ZnxNode* node = ZnxNode::Create(scene, "Torus");
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);
  return mesh;
}

int32_t FrameBenchQuadsPerSide(int64_t triangles) {
  return static_cast<int32_t>(std::lround(std::sqrt(double(triangles) / 2.0)));
}

// The viewer with its window and renderer, headless unless a display is asked for; null
// (the benchmark skipped) without a GPU.
ViewerApp* FrameBenchStartViewer(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ViewerApp* app = ViewerApp::Create();
  if (!app || app->Initialize("") != 0) {
    state.SkipWithError("no window or GPU");
    ViewerApp::Destroy(app);
    return nullptr;
  }
  return app;
}

// The viewer showing the torus, after the first frames have made its display objects, buffers
// and programs; null (the benchmark skipped) without a GPU.
ViewerApp* FrameBenchShowTorus(benchmark::State& state, bool specialised) {
  ViewerApp* app = FrameBenchStartViewer(state);
  if (!app) return nullptr;
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  renderer->GetStartupDescRef().verticalSync = false;
  renderer->SetProgramSpecialisation(specialised);
  FrameBenchAddTorus(core.GetScene(), FrameBenchQuadsPerSide(state.range(0)));
  core.OnSceneLoaded();
  uint8_t pixel[4];
  for (int i = 0; i < 3; ++i) {
    core.Update();
    core.Render();
  }
  renderer->ReadBack(pixel, 1, 1);
  return app;
}

// With `screens` the set of screens shown; null leaves the start-up set.
void FrameBenchViewerFrames(benchmark::State& state, bool specialised, const UiScreenSet* screens = nullptr) {
  ViewerApp* app = FrameBenchShowTorus(state, specialised);
  if (!app) return;
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  if (screens && core.GetUiMovieManager()) {
    renderer->GetViewOptions().ShowStatistics = screens->visible[kScreenMessage];
    core.GetUiMovieManager()->SetScreensVisible(*screens);
    core.Update();
    core.Render();
  }
  uint8_t pixel[4];
  ZnxSetMallocHandler(&FrameBenchMalloc);
  ZnxSetCallocHandler(&FrameBenchCalloc);
  ZnxSetReallocHandler(&FrameBenchRealloc);
  gFrameBenchAllocations = 0;
  for (auto _ : state) {
    core.Update();
    core.Render();
    renderer->ReadBack(pixel, 1, 1);
  }
  int64_t allocations = gFrameBenchAllocations.load();
  ZnxSetMallocHandler(ZnxGetDefaultMallocHandler());
  ZnxSetCallocHandler(ZnxGetDefaultCallocHandler());
  ZnxSetReallocHandler(ZnxGetDefaultReallocHandler());
  state.counters["triangles"] = double(core.GetPolygonCount());
  state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
  state.counters["programs"] = double(renderer->GetSpecialisedPrograms().GetCount());
  ViewerApp::Destroy(app);
}

void BM_ViewerFrame(benchmark::State& state) { FrameBenchViewerFrames(state, true); }
void BM_ViewerFrameGeneral(benchmark::State& state) { FrameBenchViewerFrames(state, false); }

void BM_InterfaceFrame(benchmark::State& state) {
  FrameBenchViewerFrames(state, true, &kScreensNormal);
}

void BM_NoScreenFrame(benchmark::State& state) {
  const UiScreenSet none = {{false, false, false, false, false, false}};
  FrameBenchViewerFrames(state, true, &none);
}

// A viewer core that may go without its interface.
class FrameBenchCore : public ViewerCore {
 public:
  explicit FrameBenchCore(bool interface) : mInterface(interface) {}

 protected:
  UiMovieManager* CreateUiMovieManager(uint8_t uiFlag) override {
    return mInterface ? ViewerCore::CreateUiMovieManager(uiFlag) : nullptr;
  }

 private:
  bool mInterface;
};

// Start-up as the application does it, to the first frame read back, and shut-down.
void FrameBenchStartUp(benchmark::State& state, bool interface) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  uint8_t pixel[4];
  for (auto _ : state) {
    PlatformWindow window;
    if (!window.Create("frame_bench", kClientWidth, kClientHeight, kMinimumClientSize, kMinimumClientSize)) {
      state.SkipWithError("no window");
      return;
    }
    FrameBenchCore core(interface);
    GraphicsStartupDesc desc;
    desc.window = &window;
    desc.verticalSync = false;
    if (!core.InitGraphics(desc, 0) || !core.LoadScene("")) {
      state.SkipWithError("no GPU");
      return;
    }
    core.Update();
    core.Render();
    static_cast<D3D11SceneRenderer*>(core.GetRenderer())->ReadBack(pixel, 1, 1);
    core.Shutdown();
  }
}

void BM_StartUp(benchmark::State& state) { FrameBenchStartUp(state, true); }
void BM_StartUpWithoutInterface(benchmark::State& state) { FrameBenchStartUp(state, false); }

const char* const kFrameBenchVertex = R"(#version 450 core
layout(std140, binding = 0) uniform cbView { mat4 gViewProj; };
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec3 vNormal;
void main() { gl_Position = vec4(inPosition, 1.0) * gViewProj; vNormal = inNormal; }
)";

const char* const kFrameBenchPixel = R"(#version 450 core
layout(location = 0) in vec3 vNormal;
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(vec3(0.4) * (0.25 + 0.75 * abs(normalize(vNormal).z)), 1.0); }
)";

// The viewer's own buffers of the same torus, drawn under the viewer's target, depth and cull
// states with one plain program and one draw call. Every timed frame sets the same state and
// draws the same buffers, after three untimed frames (the first draws build the driver's
// programs and touch the buffers).
void BM_PlainFrame(benchmark::State& state) {
  ViewerApp* app = FrameBenchShowTorus(state, true);
  if (!app) return;
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  auto* camera = dynamic_cast<CameraDisplayObject*>(FindDisplayObject(core.GetSelectedCamera()));
  ZnxNode* torus = core.GetScene()->FindNodeByName("Torus");
  auto* mesh = dynamic_cast<MeshDrawable*>(torus ? FindDisplayObject(torus->GetNodeAttribute()) : nullptr);
  if (!camera || !mesh || !mesh->GetVertexBuffer()) {
    state.SkipWithError("no camera or no mesh buffers");
    ViewerApp::Destroy(app);
    return;
  }
  float viewProj[16];
  ZnxMatrix composed = camera->GetProjection() * camera->GetView();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) viewProj[c * 4 + r] = float(composed[r][c]);
  }
  GpuDevice& device = renderer->GetDevice();
  GpuContext& context = device.GetContext();
  GpuBuffer* constants = nullptr;
  GpuProgram* vertex = nullptr;
  GpuProgram* pixel = nullptr;
  device.CreateBuffer(GpuBufferKind::kConstant, GpuUsage::kDynamic, 64, nullptr, &constants);
  device.CreateProgram(GpuStage::kVertex, &kFrameBenchVertex, 1, &vertex);
  device.CreateProgram(GpuStage::kPixel, &kFrameBenchPixel, 1, &pixel);
  uint8_t readBack[4];
  auto frame = [&] {
    context.ClearState();
    context.ClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    context.ClearDepthStencil(true, 1.0f, false, 0);
    renderer->BindMainTarget();
    renderer->SetDepthState(0);
    renderer->SetRasterizerState(0);
    void* mapped = context.Map(constants, true);
    if (mapped) std::memcpy(mapped, viewProj, sizeof viewProj);
    context.Unmap(constants);
    context.SetConstantBuffer(GpuStage::kVertex, 0, constants);
    context.SetProgram(GpuStage::kVertex, vertex);
    context.SetProgram(GpuStage::kPixel, pixel);
    context.SetInputLayout(mesh->GetInputLayout());
    context.SetVertexBuffer(mesh->GetVertexBuffer(), mesh->GetStride(), 0);
    context.SetTopology(GpuTopology::kTriangleList);
    if (mesh->GetIndexBuffer()) {
      context.SetIndexBuffer(mesh->GetIndexBuffer());
      context.DrawIndexed(mesh->GetIndexCount(), 0, 0);
    } else {
      context.SetIndexBuffer(nullptr);
      context.Draw(mesh->GetVertexCount(), 0);
    }
    device.Present(false);
    device.ReadBack(readBack, 1, 1);
  };
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) frame();
  state.counters["triangles"] = double(core.GetPolygonCount());
  GpuRelease(pixel);
  GpuRelease(vertex);
  GpuRelease(constants);
  ViewerApp::Destroy(app);
}

constexpr int32_t kFrameBenchCacheSamples = 30;

// A PC2 cache of the mesh's points breathing in and out over kFrameBenchCacheSamples frames,
// written once beside the benchmark and removed with it.
std::string FrameBenchWriteCache(ZnxMesh* mesh) {
  char folder[] = "/tmp/frame-bench-XXXXXX";
  if (!mkdtemp(folder)) return "";
  const std::string path = std::string(folder) + "/torus.pc2";
  const int32_t count = mesh->GetControlPointsCount();
  Pc2CacheFile pc2;
  if (!pc2.Open(path.c_str(), true) || !pc2.WriteHeader(count, kFrameBenchCacheSamples, 0.0f, 1.0f)) return "";
  std::vector<float> sample(size_t(count) * 3);
  for (int32_t s = 0; s < kFrameBenchCacheSamples; ++s) {
    const double scale = 1.0 + 0.2 * std::sin(2 * std::acos(-1.0) * s / kFrameBenchCacheSamples);
    for (int32_t i = 0; i < count; ++i) {
      const ZnxVector4 p = mesh->GetControlPointAt(i);
      for (int k = 0; k < 3; ++k) sample[size_t(i) * 3 + k] = float(p[k] * scale);
    }
    pc2.WriteSample(s, sample.data());
  }
  return pc2.Close() ? path : "";
}

void FrameBenchRemoveCache(const std::string& path) {
  if (path.empty()) return;
  unlink(path.c_str());
  rmdir(path.substr(0, path.rfind('/')).c_str());
}

// The torus of state.range(0) points played frame by frame (the time steps one frame each
// drawn frame, so the mesh is evaluated every time), moved by a PC2 cache or not.
void FrameBenchPlayedFrames(benchmark::State& state, bool cached) {
  ViewerApp* app = FrameBenchStartViewer(state);
  if (!app) return;
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  renderer->GetStartupDescRef().verticalSync = false;
  ZnxScene* scene = core.GetScene();
  ZnxMesh* mesh = FrameBenchAddTorus(scene, static_cast<int32_t>(std::lround(std::sqrt(double(state.range(0))))));
  // The scene's preparation replaces the mesh by its triangulated form: counted before.
  const int32_t points = mesh->GetControlPointsCount();
  std::string path;
  if (cached) {
    path = FrameBenchWriteCache(mesh);
    if (path.empty()) {
      state.SkipWithError("cannot write the cache");
      ViewerApp::Destroy(app);
      return;
    }
    ZnxCache* cache = ZnxCache::Create(scene, "TorusCache");
    cache->SetCacheFileFormat(ZnxCache::ePC2);
    cache->SetCacheFileName(path.c_str(), path.c_str());
    ZnxVertexCacheDeformer* deformer = ZnxVertexCacheDeformer::Create(scene, "TorusDeformer");
    deformer->SetCache(cache);
    mesh->AddDeformer(deformer);
  }
  core.OnSceneLoaded();
  uint8_t pixel[4];
  int32_t frame = 0;
  const auto draw = [&] {
    ZnxTime time;
    time.SetFrame(frame);
    frame = (frame + 1) % kFrameBenchCacheSamples;
    core.SetTime(time);
    core.Update();
    core.Render();
    renderer->ReadBack(pixel, 1, 1);
  };
  for (int i = 0; i < 3; ++i) draw();
  ZnxSetMallocHandler(&FrameBenchMalloc);
  ZnxSetCallocHandler(&FrameBenchCalloc);
  ZnxSetReallocHandler(&FrameBenchRealloc);
  gFrameBenchAllocations = 0;
  for (auto _ : state) draw();
  const int64_t allocations = gFrameBenchAllocations.load();
  ZnxSetMallocHandler(ZnxGetDefaultMallocHandler());
  ZnxSetCallocHandler(ZnxGetDefaultCallocHandler());
  ZnxSetReallocHandler(ZnxGetDefaultReallocHandler());
  state.counters["points"] = double(points);
  state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
  ViewerApp::Destroy(app);
  FrameBenchRemoveCache(path);
}

void BM_CachedFrame(benchmark::State& state) { FrameBenchPlayedFrames(state, true); }
void BM_UndeformedFrame(benchmark::State& state) { FrameBenchPlayedFrames(state, false); }

}  // namespace

BENCHMARK(BM_ViewerFrame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewerFrameGeneral)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InterfaceFrame)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoScreenFrame)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpWithoutInterface)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainFrame)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CachedFrame)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndeformedFrame)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
