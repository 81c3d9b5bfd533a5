// Triangulation speed: one large polygon with holes, and the geometry converter's everyday
// load of many small polygons.

#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "sdk/geometry/kernel/znx_generic_array.h"
#include "sdk/geometry/kernel/znx_geo_point.h"
#include "sdk/geometry/kernel/znx_polygon_triangulator.h"

namespace {

struct Input {
  ZnxGenericArray points{&kZnxElementOpsPoint2};
  ZnxGenericArray indices{&kZnxElementOpsInt32};
  ZnxGenericArray lengths{&kZnxElementOpsInt32};
};

// A closed star-shaped loop around centre; clockwise loops make holes.
void AddLoop(Input& in, std::mt19937& rng, ZnxGeoPoint2 centre, double rMin, double rMax, int32_t count,
             bool clockwise) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int32_t first = in.points.Count();
  for (int32_t i = 0; i < count; ++i) {
    double a = 2.0 * M_PI * (i + 0.8 * unit(rng)) / count;
    if (clockwise) a = -a;
    double r = rMin + (rMax - rMin) * unit(rng);
    ZnxGeoPoint2 p{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
    in.points.Push(&p);
    int32_t index = first + i;
    in.indices.Push(&index);
  }
  in.indices.Push(&first);
  int32_t len = count + 1;
  in.lengths.Push(&len);
}

void BM_PolygonWithHoles(benchmark::State& state) {
  // 9,000 outer corners and 40 holes of 25 corners: 10,000 vertices.
  std::mt19937 rng(11);
  Input in;
  AddLoop(in, rng, {0, 0}, 0.9, 1.0, 9000, false);
  for (int32_t h = 0; h < 40; ++h) {
    ZnxGeoPoint2 c{-0.45 + 0.15 * (h % 8), -0.3 + 0.15 * (h / 8)};
    AddLoop(in, rng, c, 0.03, 0.05, 25, true);
  }
  ZnxPolygonTriangulator triangulator;
  ZnxGenericArray out(&kZnxElementOpsInt32);
  for (auto _ : state) {
    bool ok = triangulator.Triangulate(in.points, in.points.Count(), in.indices, in.lengths, 1, out);
    if (!ok) state.SkipWithError("triangulation failed");
    benchmark::DoNotOptimize(out.Data());
  }
  state.counters["triangles"] = out.Count() / 3;
}
BENCHMARK(BM_PolygonWithHoles)->Unit(benchmark::kMillisecond);

void BM_QuadsAndPentagons(benchmark::State& state) {
  // 100,000 small polygons, half quads and half pentagons, some of them concave.
  constexpr int32_t kPolygons = 100000;
  std::mt19937 rng(5);
  std::vector<Input> shapes(64);
  for (size_t s = 0; s < shapes.size(); ++s) AddLoop(shapes[s], rng, {0, 0}, 0.3, 1.0, s % 2 ? 5 : 4, false);
  ZnxPolygonTriangulator triangulator;
  ZnxGenericArray out(&kZnxElementOpsInt32);
  for (auto _ : state) {
    int64_t triangles = 0;
    for (int32_t i = 0; i < kPolygons; ++i) {
      Input& in = shapes[static_cast<size_t>(i) % shapes.size()];
      // The converter's call: start index n, one closed loop, counter-clockwise.
      triangulator.Triangulate(in.points, in.points.Count(), in.indices, in.lengths, 1, out);
      triangles += out.Count() / 3;
    }
    benchmark::DoNotOptimize(triangles);
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
}
BENCHMARK(BM_QuadsAndPentagons)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One star-shaped polygon of N corners whose points array holds the corners either in loop
// order or shuffled (the loop then visits them through a permutation): the one-large-polygon
// case whose corners are not in spatial order.
void StarPolygon(Input& in, int32_t n, bool shuffled) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<int32_t> slot(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) slot[static_cast<size_t>(i)] = i;
  if (shuffled) std::shuffle(slot.begin(), slot.end(), rng);
  std::vector<ZnxGeoPoint2> points(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    double a = 2.0 * M_PI * (i + 0.8 * unit(rng)) / n;
    double r = 0.9 + 0.1 * unit(rng);
    points[static_cast<size_t>(slot[static_cast<size_t>(i)])] = {r * std::cos(a), r * std::sin(a)};
  }
  in.points.Reserve(n);
  for (const ZnxGeoPoint2& p : points) in.points.Push(&p);
  for (int32_t i = 0; i <= n; ++i) in.indices.Push(&slot[static_cast<size_t>(i % n)]);
  int32_t len = n + 1;
  in.lengths.Push(&len);
}

void TriangulateStar(benchmark::State& state, bool shuffled) {
  const auto n = static_cast<int32_t>(state.range(0));
  Input in;
  StarPolygon(in, n, shuffled);
  ZnxPolygonTriangulator triangulator;
  ZnxGenericArray out(&kZnxElementOpsInt32);
  for (auto _ : state) {
    bool ok = triangulator.Triangulate(in.points, in.points.Count(), in.indices, in.lengths, 1, out);
    if (!ok || out.Count() != 3 * (n - 2)) state.SkipWithError("triangulation failed");
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_StarPolygonInOrder(benchmark::State& state) { TriangulateStar(state, false); }
void BM_StarPolygonShuffled(benchmark::State& state) { TriangulateStar(state, true); }
BENCHMARK(BM_StarPolygonInOrder)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_StarPolygonShuffled)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
