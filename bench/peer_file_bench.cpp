// The viewer's side of the peer comparisons in bench/peers/: the file named by
// VISTREL_PEER_FILE imported and shown by the viewer core offscreen at 1024 x 768, so that a
// script can time the whole process against another tool's run on the same file. Skipped
// without the variable. The import alone is peer_import_bench.
//   BM_PeerFirstFrame  the viewer started, the file loaded and framed, one frame drawn and read
//                      back, once.
//   BM_PeerFrame       the steady frame of the loaded file, framed as the A key frames it (the
//                      peer frames what it opens), Update, Render, one-pixel read-back;
//                      BM_PeerFrameGeneral the same with the general pixel programs alone.
//   ...OneDraw         BM_PeerFirstFrame and BM_PeerFrame with each mesh drawn in one call
//                      instead of in slices (viewer/sliced_draw.h), for comparing the two.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>

#include "bench/peer_file.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/viewer_app.h"

namespace {

// The process's peak resident size so far, MiB.
double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// The viewer offscreen with vertical sync off; null (the benchmark skipped) without a GPU.
ViewerApp* PeerStartViewer(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ViewerApp* app = ViewerApp::Create();
  if (!app || app->Initialize("") != 0) {
    state.SkipWithError("no window or GPU");
    ViewerApp::Destroy(app);
    return nullptr;
  }
  static_cast<D3D11SceneRenderer*>(app->GetCore().GetRenderer())->GetStartupDescRef().verticalSync = false;
  return app;
}

void PeerFirstFrame(benchmark::State& state, bool sliced) {
  const char* file = PeerFile(state);
  if (!file) return;
  uint8_t pixel[4];
  for (auto _ : state) {
    ViewerApp* app = PeerStartViewer(state);
    if (!app) return;
    // Where the peak resident size was reached: started, loaded (import and display data), drawn.
    state.counters["started_peak_MiB"] = PeakMiB();
    ViewerCore& core = app->GetCore();
    if (!sliced) static_cast<D3D11SceneRenderer*>(core.GetRenderer())->SetDrawSliceTriangles(0);
    if (!core.LoadScene(file)) state.SkipWithError("the file was not loaded");
    state.counters["loaded_peak_MiB"] = PeakMiB();
    core.FrameScene();
    core.Update();
    core.Render();
    static_cast<D3D11SceneRenderer*>(core.GetRenderer())->ReadBack(pixel, 1, 1);
    state.counters["drawn_peak_MiB"] = PeakMiB();
    state.counters["polygons"] = double(core.GetPolygonCount());
    ViewerApp::Destroy(app);
  }
}

void BM_PeerFirstFrame(benchmark::State& state) { PeerFirstFrame(state, true); }
void BM_PeerFirstFrameOneDraw(benchmark::State& state) { PeerFirstFrame(state, false); }

void PeerSteadyFrames(benchmark::State& state, bool specialised, bool sliced = true) {
  const char* file = PeerFile(state);
  if (!file) return;
  ViewerApp* app = PeerStartViewer(state);
  if (!app) return;
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  renderer->SetProgramSpecialisation(specialised);
  if (!sliced) renderer->SetDrawSliceTriangles(0);
  if (!core.LoadScene(file)) state.SkipWithError("the file was not loaded");
  core.FrameScene();
  uint8_t pixel[4];
  for (int i = 0; i < 3; ++i) {  // the display objects and their buffers come with the first frames
    core.Update();
    core.Render();
  }
  renderer->ReadBack(pixel, 1, 1);
  for (auto _ : state) {
    core.Update();
    core.Render();
    renderer->ReadBack(pixel, 1, 1);
  }
  state.counters["polygons"] = double(core.GetPolygonCount());
  ViewerApp::Destroy(app);
}

void BM_PeerFrame(benchmark::State& state) { PeerSteadyFrames(state, true); }
void BM_PeerFrameGeneral(benchmark::State& state) { PeerSteadyFrames(state, false); }
void BM_PeerFrameOneDraw(benchmark::State& state) { PeerSteadyFrames(state, true, false); }

}  // namespace

BENCHMARK(BM_PeerFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerFirstFrameOneDraw)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// CPU time of the whole process: the rasteriser's threads do much of a frame's work.
BENCHMARK(BM_PeerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_PeerFrameGeneral)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
BENCHMARK(BM_PeerFrameOneDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
