// Property access on many nodes: one read of every node's local translation (a value each node
// wrote, so the page holds it) and of its visibility (never written, so read through the class
// template), then one write of the translation. Each access finds the node's page through its
// property handle first, so this shows what a handle costs as scenes grow.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property_handle.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

struct PropertyScene {
  explicit PropertyScene(int64_t count) {
    manager = ZnxManager::Create();
    scene = ZnxScene::Create(manager, "scene");
    nodes.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      ZnxNode* node = ZnxNode::Create(scene, "node");
      node->LclTranslation.Set(ZnxVector3(double(i), 0.0, 0.0));
      nodes.push_back(node);
    }
  }
  ~PropertyScene() { manager->Destroy(); }

  ZnxManager* manager = nullptr;
  ZnxScene* scene = nullptr;
  std::vector<ZnxNode*> nodes;
};

void BM_PropertyReadWrite(benchmark::State& state) {
  PropertyScene built(state.range(0));
  for (auto _ : state) {
    double sum = 0.0;
    for (ZnxNode* node : built.nodes) {
      sum += node->LclTranslation.Get<ZnxVector3>()[0];
      sum += node->Visibility.Get<double>();
    }
    for (ZnxNode* node : built.nodes) {
      node->LclTranslation.Set(ZnxVector3(sum, 1.0, 2.0));
    }
    benchmark::DoNotOptimize(sum);
  }
  // Three accesses per node and pass.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_PropertyReadWrite)->RangeMultiplier(10)->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond);

// A depth-first walk by first child and next sibling over a page of N properties (every eighth
// one a compound of three): on the page itself (argument 0), or on a page that inherits all of
// them from its template (1). Reported per property; the goal is a cost per property that
// stays within 1.5 times from 10^3 to 10^5 properties.
void BM_WalkPage(benchmark::State& state) {
  const int64_t count = state.range(0);
  ZnxManager* manager = ZnxManager::Create();
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage("Root", 0);
  for (int64_t i = 0; i < count;) {
    ZnxPropertyHandle made = root.Add(("p" + std::to_string(i)).c_str(), i % 8 ? ZnxNumberDT : ZnxCompoundDT);
    ++i;
    for (int k = 0; k < 3 && i % 8 == 1 && i < count; ++k, ++i) made.Add(("c" + std::to_string(k)).c_str(), ZnxNumberDT);
  }
  ZnxPropertyHandle heir = ZnxPropertyHandle::CreatePage(root);
  const ZnxPropertyHandle walked = state.range(1) ? heir : root;
  int64_t visited = 0;
  std::vector<ZnxPropertyHandle> pending;
  for (auto _ : state) {
    visited = 0;
    pending.assign(1, walked);
    while (!pending.empty()) {
      ZnxPropertyHandle at = pending.back();
      pending.pop_back();
      ++visited;
      ZnxPropertyHandle sibling = at.GetSibling();
      if (sibling.IsValid()) pending.push_back(sibling);
      ZnxPropertyHandle child = at.GetChild();
      if (child.IsValid()) pending.push_back(child);
    }
    benchmark::DoNotOptimize(visited);
  }
  state.counters["properties"] = double(visited);
  state.counters["ns_per_property"] =
      benchmark::Counter(double(visited), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  heir.Destroy();
  root.Destroy();
  manager->Destroy();
}
BENCHMARK(BM_WalkPage)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
