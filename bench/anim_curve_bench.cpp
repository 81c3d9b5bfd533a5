// Evaluation speed of a long cubic key-frame curve: playback order (increasing times, where
// the search hint makes each lookup a step or two) and random order (a walk from the last
// position each time).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"

namespace {

constexpr int32_t kKeys = 10000;
constexpr int32_t kTimes = 1000000;

void BuildCurve(AnimCurveCore& core) {
  core.ReserveKeys(kKeys);
  for (int32_t i = 0; i < kKeys; ++i) {
    core.KeyAppendFast(ZnxTime(int64_t(i) * ZnxTime::kOneSecond / 30),
                       float(std::sin(i * 0.05) * 10.0));
  }
}

int64_t CurveEnd() { return int64_t(kKeys - 1) * ZnxTime::kOneSecond / 30; }

void BM_EvaluateIncreasingTimes(benchmark::State& state) {
  AnimCurveCore core;
  BuildCurve(core);
  const int64_t step = CurveEnd() / kTimes;
  for (auto _ : state) {
    int32_t hint = 0;
    float sum = 0.0f;
    for (int32_t i = 0; i < kTimes; ++i) sum += core.Evaluate(ZnxTime(i * step), &hint);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_EvaluateIncreasingTimes)->Unit(benchmark::kMillisecond);

void BM_EvaluateRandomTimes(benchmark::State& state) {
  AnimCurveCore core;
  BuildCurve(core);
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<int64_t> pick(0, CurveEnd());
  std::vector<ZnxTime> times(kTimes);
  for (ZnxTime& t : times) t = ZnxTime(pick(rng));
  for (auto _ : state) {
    int32_t hint = 0;
    float sum = 0.0f;
    for (const ZnxTime& t : times) sum += core.Evaluate(t, &hint);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kTimes);
}
BENCHMARK(BM_EvaluateRandomTimes)->Unit(benchmark::kMillisecond);

}  // namespace
