// Render items on their way to the HAL, on the tests' recording back end with its log off, over
// trees of 10^3, 10^4 and 10^5 shapes (groups of 10 under containers below the root; every group
// multiplies its colours with a blend mode, every fourth is blurred as well; every shape draws a
// complex mesh, one of four):
// - a frame without changes: the items are emitted through their owner lists; it should make no
//   heap call and cost the same per shape at every size;
// - a frame that moves every group: the blend and blur layers follow the move, so no filter
//   layer is rebuilt.

#include "bench/uikit_counting_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/mesh/mesh.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Render;

using BenchSupport::Kit;

ComplexMesh* g_meshes[4] = {};

// A shape leaf that draws one of the shared meshes.
class Leaf : public TreeCacheMeshNode {
 public:
  Leaf(TreeNode* node, uint16_t flags, uintptr_t which) : TreeCacheMeshNode(node, flags, &RenderItemHandler::ComplexShape, 0), which_(which) {}
  ComplexMesh* GetComplexMesh() const override { return g_meshes[which_ % 4]; }

 private:
  uintptr_t which_;
};

class Provider : public RefCountBase {
 public:
  explicit Provider(uintptr_t which) : Which(which) {}
  uintptr_t Which;
};

TreeCacheNode* MakeLeaf(const TreeShape* data, TreeCacheNode* parent, TreeNode* node, uint16_t flags) {
  return NewTreeCacheObject<Leaf>(parent, node, flags, static_cast<const Provider*>(data->Shape)->Which);
}

struct Scene {
  explicit Scene(size_t shapes) {
    Matrix2x4 identity;
    identity.SetIdentity();
    for (ComplexMesh*& m : g_meshes) m = ComplexMesh::Create(nullptr, nullptr, identity, 0, 0, 0);
    TreeShape::SetCacheMaker(&MakeLeaf);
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
    auto* blur = new Filter(Filter::Type_Blur);
    blur->BlurX = blur->BlurY = 80;
    filters = new FilterSet(blur);
    blur->Release();
    for (uintptr_t i = 0; i < 4; ++i) providers[i] = new Provider(i);
    TreeNode* group = nullptr;
    for (size_t i = 0; i < shapes; ++i) {
      if (i % 10 == 0) {
        auto* groupData = new (GlobalHeap) TreeContainer();
        groupData->States.Set(State_BlendMode, 3);
        if (groups.size() % 4 == 0) {
          groupData->States.Set(State_Filters, reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(filters)));
          groupData->Flags = uint16_t(groupData->Flags | TreeNodeData::Flag_HasFilters);
        }
        group = context->CreateEntry(groupData);
        TreeContainer::Add(root, group);
        group->Release();
        groups.push_back(group);
        Place(group, float(groups.size() % 80 * 10), float(groups.size() / 80 % 60 * 10));
      }
      auto* data = new (GlobalHeap) TreeShape();
      data->Shape = providers[i % 4];
      data->Shape->AddRef();
      data->Bounds = RectF{0, 0, 8, 8};
      TreeNode* shape = context->CreateEntry(data);
      TreeContainer::Add(group, shape);
      shape->Release();
      Place(shape, float(i % 10), 0);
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
    filters->Release();
    for (ComplexMesh*& m : g_meshes) m->Release();
  }
  static void Place(TreeNode* node, float x, float y) {
    auto* w = static_cast<TreeNodeData*>(node->GetWritableData(Change_Placement | Change_Bounds));
    w->Placement.M[0][3] = x, w->Placement.M[1][3] = y;
    w->GetMatrix2D().EncloseTransform(&w->ParentBounds, w->Bounds);
    node->AddToUpdateList();
  }
  void Frame() {
    context->Capture();
    if (!hal->BeginFrame()) return;
    if (Context::NextCapture(handle, hal->GetContextNotify())) hal->Display(handle->GetRoot());
    hal->EndFrame();
  }
  // Each frame's own draw chain, emitted again with nothing captured.
  void Redraw() {
    if (!hal->BeginFrame()) return;
    hal->Display(handle->GetRoot());
    hal->EndFrame();
  }

  Testing::RecordingHal* hal;
  Context* context;
  TreeNode* root;
  DisplayHandle* handle;
  FilterSet* filters;
  Provider* providers[4];
  std::vector<TreeNode*> groups;
};

void BM_ItemsWithoutChange(benchmark::State& state) {
  Kit kit;
  Scene scene(size_t(state.range(0)));
  uint64_t heap = 0;
  for (auto _ : state) {
    const uint64_t before = kit.counting.calls;
    scene.Redraw();
    heap += kit.counting.calls - before;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  state.counters["heap_calls"] = double(heap) / double(state.iterations());
}

void BM_ItemsMovingEveryGroup(benchmark::State& state) {
  Kit kit;
  Scene scene(size_t(state.range(0)));
  float dx = 0;
  for (auto _ : state) {
    dx = dx > 50 ? 0 : dx + 1;
    for (size_t g = 0; g < scene.groups.size(); ++g) Scene::Place(scene.groups[g], float((g + 1) % 80 * 10) + dx, float((g + 1) / 80 % 60 * 10));
    scene.Frame();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1000, 10000, 100000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ItemsWithoutChange)->Apply(Sizes);
BENCHMARK(BM_ItemsMovingEveryGroup)->Apply(Sizes);

}  // namespace

