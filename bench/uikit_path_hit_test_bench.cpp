// The drawn-path fill hit test over one closed path of N points (a star of N points around a
// circle), against a plain crossing-number loop over the same points: both should grow linearly
// with N, the hit test within twice the plain loop.

#include "uikit/render/mesh/path_hit_test.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace Calyxa::Render;

struct Star {
  explicit Star(size_t n) {
    for (size_t i = 0; i <= n; ++i) {
      const float a = float(i % n) * 6.2831853f / float(n);
      const float r = i % 2 ? 40.0f : 100.0f;
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
  }
  uint32_t GetPathCount() const { return 1; }
  OutlinePath GetPath(uint32_t) const { return {0, uint32_t(points.size())}; }
  OutlinePoint GetPoint(uint32_t i) const { return points[i]; }
  std::vector<OutlinePoint> points;
};

bool Crossings(const std::vector<OutlinePoint>& p, float x, float y) {
  bool inside = false;
  for (size_t i = 1; i < p.size(); ++i) {
    const OutlinePoint& a = p[i - 1];
    const OutlinePoint& b = p[i];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

void BM_FillHitTest(benchmark::State& state) {
  const Star star(size_t(state.range(0)));
  float x = 0;
  for (auto _ : state) {
    x = x > 30 ? -30 : x + 0.37f;
    benchmark::DoNotOptimize(FillHitTest(star, x, 1.5f));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_PlainCrossingLoop(benchmark::State& state) {
  const Star star(size_t(state.range(0)));
  float x = 0;
  for (auto _ : state) {
    x = x > 30 ? -30 : x + 0.37f;
    benchmark::DoNotOptimize(Crossings(star.points, x, 1.5f));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {100, 10000, 1000000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_FillHitTest)->Apply(Sizes);
BENCHMARK(BM_PlainCrossingLoop)->Apply(Sizes);

}  // namespace
