// Making a property's curve node and a curve on each of its three channels, as the motion
// readers do for every joint's translation and rotation: the node asked for each channel's
// curve first (none yet), then a curve made and connected there. Argument: properties, each
// on its own object of one scene; the objects are made and the scene destroyed outside the
// timing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_scene.h"

namespace {

void BM_CurveNodeWithThreeCurves(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  const char* channels[3] = {"X", "Y", "Z"};
  int64_t curves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZnxManager* manager = ZnxManager::Create();
    ZnxScene* scene = ZnxScene::Create(manager, "scene");
    std::vector<ZnxProperty> rotations;
    for (int32_t i = 0; i < count; ++i) {
      rotations.push_back(ZnxProperty::Create(ZnxObject::Create(scene, "joint"), ZnxLclRotationDT, "Lcl Rotation"));
    }
    state.ResumeTiming();
    for (ZnxProperty& rotation : rotations) {
      ZnxAnimCurveNode* node = ZnxAnimCurveNode::CreateForProperty(rotation, scene);
      for (int32_t c = 0; c < 3; ++c) {
        if (!node->GetCurve(c) && node->CreateCurve(node->GetName(), channels[c])) ++curves;
      }
    }
    state.PauseTiming();
    manager->Destroy();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(curves);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CurveNodeWithThreeCurves)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
