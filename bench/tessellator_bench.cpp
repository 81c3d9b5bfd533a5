// The UI kit's tessellator against Clipper's union (libpolyclipping, the library under
// python3-pyclipper) on the same random polygon sets in the same run: small self-crossing
// polygons of 1-5 styles scattered with a constant density, so that crossings grow with the
// vertex count as in real shapes, under non-zero and even-odd. The tessellator is timed from its
// first vertex to its last triangle; Clipper from adding the paths to the union's result. The
// counter "heap_bytes" is how much the kit heap grew over the timed shapes: once the arenas have
// grown it stays 0.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/tessellator.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace Calyxa::Render;

struct Polygon {
  std::vector<float> xy;
  uint32_t style;
};

// n vertices in polygons of 10, each within a box of 3 around its centre; the centres spread
// over a square that holds about one polygon per 4 square units.
std::vector<Polygon> RandomSet(int64_t vertices) {
  std::mt19937 rng{static_cast<uint32_t>(vertices)};
  const int64_t polygons = vertices / 10;
  const float side = std::sqrt(float(polygons) * 4.0f);
  std::uniform_real_distribution<float> centre(0, side), offset(-1.5f, 1.5f);
  std::uniform_int_distribution<uint32_t> style(1, 5);
  std::vector<Polygon> set(static_cast<size_t>(polygons));
  for (Polygon& p : set) {
    const float cx = centre(rng), cy = centre(rng);
    for (int i = 0; i < 10; ++i) {
      p.xy.push_back(cx + offset(rng));
      p.xy.push_back(cy + offset(rng));
    }
    p.style = style(rng);
  }
  return set;
}

void Tessellate(benchmark::State& state, unsigned rule) {
  Calyxa::System kit;
  const std::vector<Polygon> set = RandomSet(state.range(0));
  LinearArena work(Calyxa::GlobalHeap, 8192), result(Calyxa::GlobalHeap, 8192);
  {
    Tessellator tess(&work, &result);
    tess.SetEdgeAAWidth(0);
    // A second argument of 1: every chain walked at every crossing line, as before.
    tess.SetWalkEveryCrossingLine(state.range(1) != 0);
    auto run = [&] {
      tess.Clear();
      tess.SetFillRule(rule);
      for (const Polygon& p : set) {
        for (size_t i = 0; i < p.xy.size(); i += 2) tess.AddVertex(p.xy[i], p.xy[i + 1]);
        tess.ClosePath();
        tess.FinalizePath(0, p.style, false, false);
      }
      tess.Tessellate();
    };
    // The arenas grow over the first shapes, until their blocks hold every request.
    for (int i = 0; i < 4; ++i) run();
    const size_t before = Calyxa::GlobalHeap->GetUsedSpace();
    for (auto _ : state) {
      run();
      benchmark::DoNotOptimize(tess.GetVertexCount());
    }
    state.counters["heap_bytes"] = double(Calyxa::GlobalHeap->GetUsedSpace() - before);
    double triangles = 0;
    for (unsigned m = 0; m < tess.GetMeshCount(); ++m) triangles += tess.GetMeshTriCount(m);
    state.counters["triangles"] = triangles;
    state.counters["ns_per_vertex"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  work.FreeAll();
  result.FreeAll();
}

void ClipperUnion(benchmark::State& state, ClipperLib::PolyFillType fill) {
  const std::vector<Polygon> set = RandomSet(state.range(0));
  ClipperLib::Paths paths;
  for (const Polygon& p : set) {
    ClipperLib::Path path;
    for (size_t i = 0; i < p.xy.size(); i += 2) path.emplace_back(llround(p.xy[i] * 1000), llround(p.xy[i + 1] * 1000));
    paths.push_back(path);
  }
  for (auto _ : state) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths solution;
    clipper.Execute(ClipperLib::ctUnion, solution, fill, fill);
    benchmark::DoNotOptimize(solution.size());
  }
  state.counters["ns_per_vertex"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One closed outline through N random points of a square, as a stroke outline that folds back
// over itself many times: its segments cross about N^2 / 10 times, nearly all of them inside a
// few beams. Strokes mode, as the kit fills stroke outlines. The counter "crossings" is the
// number of crossings counted pairwise. A second argument of 1 walks every chain at every
// crossing line, as the sweep did before it followed only what the crossings move.
void BM_TessellateSelfCrossing(benchmark::State& state) {
  Calyxa::System kit;
  const int64_t n = state.range(0);
  std::mt19937 rng{static_cast<uint32_t>(n)};
  std::uniform_real_distribution<float> coord(0, 100);
  std::vector<float> xy;
  for (int64_t i = 0; i < n; ++i) {
    xy.push_back(coord(rng));
    xy.push_back(coord(rng));
  }
  double crossings = 0;
  auto point = [&](int64_t i) { return std::pair<double, double>{xy[size_t(i % n) * 2], xy[size_t(i % n) * 2 + 1]}; };
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t k = i + 2; k < n; ++k) {
      if (i == 0 && k == n - 1) continue;
      auto [ax, ay] = point(i);
      auto [bx, by] = point(i + 1);
      auto [cx, cy] = point(k);
      auto [dx, dy] = point(k + 1);
      auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
        return (qx - px) * (ry - py) - (qy - py) * (rx - px);
      };
      if ((side(ax, ay, bx, by, cx, cy) > 0) != (side(ax, ay, bx, by, dx, dy) > 0) &&
          (side(cx, cy, dx, dy, ax, ay) > 0) != (side(cx, cy, dx, dy, bx, by) > 0)) {
        crossings += 1;
      }
    }
  }
  LinearArena work(Calyxa::GlobalHeap, 8192), result(Calyxa::GlobalHeap, 8192);
  {
    Tessellator tess(&work, &result);
    tess.SetEdgeAAWidth(0);
    tess.SetWalkEveryCrossingLine(state.range(1) != 0);
    for (auto _ : state) {
      tess.Clear();
      tess.SetFillRule(Tessellator::FillRule_Strokes);
      for (int64_t i = 0; i < n; ++i) tess.AddVertex(xy[size_t(i) * 2], xy[size_t(i) * 2 + 1]);
      tess.ClosePath();
      tess.FinalizePath(0, 1, false, false);
      tess.Tessellate();
      benchmark::DoNotOptimize(tess.GetVertexCount());
    }
    double triangles = 0;
    for (unsigned m = 0; m < tess.GetMeshCount(); ++m) triangles += tess.GetMeshTriCount(m);
    state.counters["triangles"] = triangles;
    state.counters["crossings"] = crossings;
  }
  work.FreeAll();
  result.FreeAll();
}

void BM_TessellateNonZero(benchmark::State& state) { Tessellate(state, Tessellator::FillRule_NonZero); }
void BM_TessellateEvenOdd(benchmark::State& state) { Tessellate(state, Tessellator::FillRule_EvenOdd); }
void BM_ClipperUnionNonZero(benchmark::State& state) { ClipperUnion(state, ClipperLib::pftNonZero); }
void BM_ClipperUnionEvenOdd(benchmark::State& state) { ClipperUnion(state, ClipperLib::pftEvenOdd); }

// The walk of every chain at n = 4000 takes about half a minute; it is left out.
BENCHMARK(BM_TessellateSelfCrossing)
    ->ArgNames({"n", "walk_all"})
    ->Args({500, 0})->Args({1000, 0})->Args({2000, 0})->Args({4000, 0})
    ->Args({500, 1})->Args({1000, 1})->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TessellateNonZero)
    ->ArgNames({"n", "walk_all"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperUnionNonZero)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TessellateEvenOdd)
    ->ArgNames({"n", "walk_all"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperUnionEvenOdd)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
