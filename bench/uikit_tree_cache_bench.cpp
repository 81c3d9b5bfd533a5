// The UI kit's tree cache and HAL frame on trees of 10^4 and 10^5 shapes (groups of 100 shapes
// under containers below the root), drawn on the tests' recording back end with its log off:
// - a frame without changes (Capture, BeginFrame, NextCapture, Display, EndFrame): it should run
//   no update pass and make no heap call, counted on the kit's global heap and in operator new;
// - a frame that moves 1 % of the shapes (spread over the tree, or together in a few
//   containers): its time per moved shape should hardly grow with the tree;
// - the matrix pool in a steady state of handles set and released: no new page after warm-up.

#include "bench/counting_new.h"
#include "bench/uikit_counting_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/render/context/capture.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/mesh/matrix_pool.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>


namespace {

using namespace Calyxa;
using namespace Calyxa::Render;

using BenchSupport::CountingHeap;
using BenchSupport::Kit;

class Provider : public RefCountBase {};

struct Scene {
  explicit Scene(size_t shapes) {
    hal = new Testing::RecordingHal();
    hal->logging = false;
    HalInitParams params;
    hal->InitHAL(params);
    context = Context::Create(GlobalHeap);
    auto* rootData = new (GlobalHeap) TreeRoot();
    rootData->View.BufferWidth = rootData->View.Width = 800;
    rootData->View.BufferHeight = rootData->View.Height = 600;
    root = context->CreateEntry(rootData);
    handle = context->CreateDisplayHandle(root);
    for (Provider*& p : providers) p = new Provider();
    TreeNode* group = nullptr;
    for (size_t i = 0; i < shapes; ++i) {
      if (i % 100 == 0) {
        group = context->CreateEntry(new (GlobalHeap) TreeContainer());
        TreeContainer::Add(root, group);
        group->Release();
      }
      auto* data = new (GlobalHeap) TreeShape();
      data->Shape = providers[i % 4];
      data->Shape->AddRef();
      data->Bounds = RectF{0, 0, 8, 8};
      TreeNode* shape = context->CreateEntry(data);
      TreeContainer::Add(group, shape);
      shape->Release();
      leaves.push_back(shape);
      Place(shape, float(i % 1000), float(i / 1000 % 1000));
    }
    for (int i = 0; i < 3; ++i) Frame();
  }
  ~Scene() {
    handle->Release();
    root->Release();
    context->Shutdown(false);
    context->Release();
    hal->ShutdownHAL();
    hal->Release();
    for (Provider* p : providers) p->Release();
  }
  // A shape's translation, with its bounds in its parent's space.
  static void Place(TreeNode* shape, float x, float y) {
    auto* w = static_cast<TreeNodeData*>(shape->GetWritableData(Change_Placement | Change_Bounds));
    w->Placement.M[0][3] = x, w->Placement.M[1][3] = y;
    w->GetMatrix2D().EncloseTransform(&w->ParentBounds, w->Bounds);
    shape->AddToUpdateList();
  }
  void Frame() {
    context->Capture();
    DrawFrame();
  }
  void DrawFrame() {
    if (!hal->BeginFrame()) return;
    if (Context::NextCapture(handle, hal->GetContextNotify())) hal->Display(handle->GetRoot());
    hal->EndFrame();
  }
  uint64_t Passes() const { return static_cast<TreeCacheRoot*>(CacheNodeOf(root))->PassCount; }

  Testing::RecordingHal* hal;
  Context* context;
  TreeNode* root;
  DisplayHandle* handle;
  Provider* providers[4];
  std::vector<TreeNode*> leaves;
};

void BM_FrameWithoutChange(benchmark::State& state) {
  Kit kit;
  Scene scene(size_t(state.range(0)));
  const uint64_t passes = scene.Passes();
  uint64_t halHeap = 0, halNew = 0, frameHeap = 0, frameNew = 0;
  for (auto _ : state) {
    const uint64_t heap0 = kit.counting.calls, new0 = BenchSupport::NewCalls();
    scene.context->Capture();
    const uint64_t heap1 = kit.counting.calls, new1 = BenchSupport::NewCalls();
    scene.DrawFrame();
    halHeap += kit.counting.calls - heap1;
    halNew += BenchSupport::NewCalls() - new1;
    frameHeap += kit.counting.calls - heap0;
    frameNew += BenchSupport::NewCalls() - new0;
  }
  const double n = double(state.iterations());
  state.counters["passes"] = double(scene.Passes() - passes) / n;
  state.counters["hal_heap_calls"] = double(halHeap) / n;
  state.counters["hal_news"] = double(halNew) / n;
  state.counters["frame_heap_calls"] = double(frameHeap) / n;
  state.counters["frame_news"] = double(frameNew) / n;
}

// Moves 1 % of the shapes each frame: picked at random over the tree (spread), or one run of
// shapes made one after the other, so that they share their containers (together).
void MovingFrames(benchmark::State& state, bool spread) {
  Kit kit;
  Scene scene(size_t(state.range(0)));
  std::mt19937 rng(23);
  const size_t moved = scene.leaves.size() / 100;
  const size_t first = rng() % (scene.leaves.size() - moved);
  std::vector<TreeNode*> picked;
  for (size_t i = 0; i < moved; ++i) picked.push_back(scene.leaves[spread ? rng() % scene.leaves.size() : first + i]);
  for (auto _ : state) {
    for (TreeNode* n : picked) {
      const auto* data = static_cast<const TreeNodeData*>(n->GetData());
      Scene::Place(n, std::fmod(data->Placement.M[0][3] + 7, 1000.0f), data->Placement.M[1][3]);
    }
    scene.Frame();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(moved));
}

void BM_FrameMovingOnePercentSpread(benchmark::State& state) { MovingFrames(state, true); }
void BM_FrameMovingOnePercentTogether(benchmark::State& state) { MovingFrames(state, false); }

void BM_MatrixPoolSteadyState(benchmark::State& state) {
  Kit kit;
  MatrixPool pool(GlobalHeap);
  std::mt19937 rng(5);
  // A steady set of 4096 handles, a quarter with colour transforms: each step replaces a handle
  // by a new one of the same kind (the old record turns to garbage) or sets its matrix and
  // colours in place.
  std::vector<MatrixHandle> live(4096);
  Matrix2x4 m;
  m.SetIdentity();
  Cxform cx;
  cx.M[0][0] = 0.5f;
  auto make = [&](size_t i) { return pool.CreateMatrix2D(m, cx, i % 4 == 0 ? MatrixElement::Has_Cxform : 0); };
  for (size_t i = 0; i < live.size(); ++i) live[i] = make(i);
  auto step = [&] {
    const size_t i = rng() % live.size();
    m.M[0][3] = float(rng() % 1000);
    if (rng() % 2) {
      live[i] = make(i);
    } else {
      live[i].SetMatrix2D(m);
      live[i].SetCxform(cx);
    }
  };
  for (int i = 0; i < 2000000; ++i) step();
  const uint64_t pages = pool.GetPagesAllocated();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) step();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
  state.counters["pages_after_warmup"] = double(pool.GetPagesAllocated() - pages);
  state.counters["pages"] = double(pool.GetPageCount());
  state.counters["compaction_moves"] = double(pool.GetCompactionMoves());
  live.clear();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10000, 100000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_FrameWithoutChange)->Apply(Sizes);
BENCHMARK(BM_FrameMovingOnePercentSpread)->Apply(Sizes);
BENCHMARK(BM_FrameMovingOnePercentTogether)->Apply(Sizes);
BENCHMARK(BM_MatrixPoolSteadyState)->Unit(benchmark::kMicrosecond);

}  // namespace
