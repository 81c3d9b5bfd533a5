// Playback cost of node transforms: the global transforms of a 1,000-node animated hierarchy
// (a tree four children wide, every node keyed in translation and rotation) at 1,000 times,
// as a viewer asks for them frame after frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr int32_t kNodes = 1000;
constexpr int32_t kTimes = 1000;
constexpr int32_t kKeys = 30;

// Adds kKeys cubic keys one second apart on the given channel, valued sin(k * 0.3 + phase) * 10,
// so every node and channel gets a differently shifted wave; a null curve leaves the channel
// unkeyed.
void Key(ZnxAnimCurveNode* curveNode, const char* nodeName, int32_t channel, double phase) {
  ZnxAnimCurve* curve = curveNode->CreateCurve(nodeName, channel);
  if (!curve) return;
  for (int32_t k = 0; k < kKeys; ++k) {
    const int32_t index = curve->KeyAdd(ZnxTime(int64_t(k) * ZnxTime::kOneSecond));
    curve->KeySetValue(index, static_cast<float>(std::sin(k * 0.3 + phase) * 10.0));
    curve->KeySetInterpolation(index, CurveKeyFlag::kCubic);
  }
}

// The tree is built so that node i hangs under nodes[(i - 1) / 4], each node keyed on three
// translation and three rotation channels.
struct Hierarchy {
  Hierarchy() {
    manager = ZnxManager::Create();
    scene = ZnxScene::Create(manager, "scene");
    ZnxAnimStack* stack = ZnxAnimStack::Create(scene, "take");
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(stack, "base");
    scene->GetRootProperty().ConnectSource(layer);
    scene->SetCurrentAnimationStack(stack);
    for (int32_t i = 0; i < kNodes; ++i) {
      ZnxNode* node = ZnxNode::Create(scene, "node");
      (i == 0 ? scene->GetRootNode() : nodes[(i - 1) / 4])->AddChild(node);
      ZnxAnimCurveNode* t = layer->CreateCurveNode(node->LclTranslation);
      ZnxAnimCurveNode* r = layer->CreateCurveNode(node->LclRotation);
      for (int32_t c = 0; c < 3; ++c) {
        Key(t, "T", c, i * 0.1 + c);
        Key(r, "R", c, i * 0.2 + c);
      }
      nodes.push_back(node);
    }
  }
  ~Hierarchy() { manager->Destroy(); }

  ZnxManager* manager = nullptr;
  ZnxScene* scene = nullptr;
  std::vector<ZnxNode*> nodes;
};

void BM_GlobalTransformsOfAnimatedHierarchy(benchmark::State& state) {
  Hierarchy hierarchy;
  // For 29 keyed seconds over 1,000 samples, step is 29 * kOneSecond / 1000, truncated, so the
  // last sample, 999 * step, falls just before the last key.
  const int64_t step = int64_t(kKeys - 1) * ZnxTime::kOneSecond / kTimes;
  for (auto _ : state) {
    double sum = 0.0;
    for (int32_t t = 0; t < kTimes; ++t) {
      const ZnxTime time(t * step);
      // Summing one matrix entry per node gives DoNotOptimize a value that depends on every
      // evaluation.
      for (ZnxNode* node : hierarchy.nodes) sum += node->EvaluateGlobalTransform(time).Get(3, 0);
    }
    benchmark::DoNotOptimize(sum);
  }
  // Each iteration counts kNodes * kTimes, one million global transforms.
  state.SetItemsProcessed(state.iterations() * int64_t(kNodes) * kTimes);
}
BENCHMARK(BM_GlobalTransformsOfAnimatedHierarchy)->Unit(benchmark::kMillisecond);

}  // namespace
