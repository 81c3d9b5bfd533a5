// The UI kit's render tree store on trees of 10^4, 10^5 and 10^6 nodes (a root over groups of
// 100 containers):
// - a frame with no change (Capture, then NextCapture on the drawing side), against the memcpy
//   of one page version per page (72 pointers, 576 bytes) that a capture makes by design;
// - a frame that changes the 2D matrix of 1000 nodes, then Capture and NextCapture with a notify
//   that counts the records: its time per changed node should hardly grow with the tree. The
//   nodes are either spread over the whole tree at random, or 1000 made one after the other (an
//   animated part of a movie), which share their pages.

#include "uikit/kernel/system.h"
#include "uikit/render/context/capture.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Calyxa::Render;

constexpr int kChanges = 1000;

class CountingNotify : public ContextNotify {
 public:
  void EntryChanges(Context*, const ChangeBlock* first, bool) override {
    for (const ChangeBlock* b = first; b; b = b->next) records += b->count;
  }
  size_t records = 0;
};

struct Tree {
  explicit Tree(size_t nodes) {
    context = Context::Create(Calyxa::GlobalHeap);
    root = context->CreateEntry(new (Calyxa::GlobalHeap) TreeRoot());
    handle = context->CreateDisplayHandle(root);
    TreeNode* group = nullptr;
    for (size_t i = 1; i < nodes; ++i) {
      TreeNode* n = context->CreateEntry(new (Calyxa::GlobalHeap) TreeContainer());
      if (i % 101 == 1) {
        TreeContainer::Add(root, n);
        group = n;
      } else {
        TreeContainer::Add(group, n);
        leaves.push_back(n);
      }
      n->Release();
    }
    for (int i = 0; i < 3; ++i) Frame();
  }
  ~Tree() {
    handle->Release();
    root->Release();
    context->Release();
  }
  void Frame() {
    context->Capture();
    Context::NextCapture(handle, &notify);
    notify.ClearCaptureHolds();
  }
  size_t Pages() const { return (leaves.size() * 101 / 100 + 1 + TreeNode::kEntriesPerPage - 1) / TreeNode::kEntriesPerPage; }

  Context* context;
  TreeNode* root;
  DisplayHandle* handle;
  std::vector<TreeNode*> leaves;
  CountingNotify notify;
};

void BM_FrameWithoutChange(benchmark::State& state) {
  Calyxa::System kit;
  Tree tree(size_t(state.range(0)));
  for (auto _ : state) tree.Frame();
  state.counters["pages"] = double(tree.Pages());
}

void BM_VersionCopyBaseline(benchmark::State& state) {
  const size_t pages = (size_t(state.range(0)) + TreeNode::kEntriesPerPage - 1) / TreeNode::kEntriesPerPage;
  const size_t bytes = pages * TreeNode::kEntriesPerPage * sizeof(uintptr_t);
  std::vector<char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["pages"] = double(pages);
}

void ChangeFrames(benchmark::State& state, bool spread) {
  Calyxa::System kit;
  Tree tree(size_t(state.range(0)));
  std::mt19937 rng(17);
  std::vector<TreeNode*> changed;
  const size_t first = rng() % (tree.leaves.size() - kChanges);
  for (int i = 0; i < kChanges; ++i) changed.push_back(spread ? tree.leaves[rng() % tree.leaves.size()] : tree.leaves[first + i]);
  Matrix2x4 m;
  m.SetIdentity();
  float x = 0;
  tree.notify.records = 0;
  for (auto _ : state) {
    x += 1;
    m.M[0][3] = x;
    for (TreeNode* n : changed) n->SetMatrix2D(m);
    tree.Frame();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kChanges);
  state.counters["records"] = double(tree.notify.records) / double(state.iterations());
}

void BM_FrameChanging1000Spread(benchmark::State& state) { ChangeFrames(state, true); }
void BM_FrameChanging1000Together(benchmark::State& state) { ChangeFrames(state, false); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10000, 100000, 1000000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_FrameWithoutChange)->Apply(Sizes);
BENCHMARK(BM_VersionCopyBaseline)->Apply(Sizes);
BENCHMARK(BM_FrameChanging1000Spread)->Apply(Sizes);
BENCHMARK(BM_FrameChanging1000Together)->Apply(Sizes);

}  // namespace
