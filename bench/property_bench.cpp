// Property access on many nodes: one read of every node's local translation (a value each node
// wrote, so the page holds it) and of its visibility (never written, so read through the class
// template), then one write of the translation. Each access finds the node's page through its
// property handle first, so this shows what a handle costs as scenes grow.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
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

}  // namespace
