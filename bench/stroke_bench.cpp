// The edge AA stroker against the road it replaces for opaque strokes, on the same random
// polylines in the same run: each segment outlined as a quad (the plain stroker's output for a
// bevel-joined line) and the quads tessellated in strokes mode with an edge AA fringe. The
// polylines are random walks of 10^3, 10^4 and 10^5 points with steps of about 4 pixels and a
// 3-pixel stroke. And the hairliner on N short random segments in cells of their own plus a
// fixed handful of crossing lines, so that the crossings stay constant while N grows.
//
// The counter "heap_bytes" is how much the kit heap grew over the timed runs: once the arenas
// have grown it stays 0. "ns_per_point" is the cost per input point.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/anti_aliased_stroker.h"
#include "uikit/render/mesh/hairline_tessellator.h"
#include "uikit/render/mesh/tessellator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace Calyxa::Render;

constexpr float kHalfWidth = 1.5f;

std::vector<float> RandomWalk(int64_t points) {
  std::mt19937 rng{static_cast<uint32_t>(points)};
  std::uniform_real_distribution<float> turn(-1.2f, 1.2f), step(2.0f, 6.0f);
  std::vector<float> xy;
  float x = 0, y = 0, heading = 0;
  for (int64_t i = 0; i < points; ++i) {
    xy.push_back(x);
    xy.push_back(y);
    heading += turn(rng);
    const float s = step(rng);
    x += std::cos(heading) * s;
    y += std::sin(heading) * s;
  }
  return xy;
}

void Counters(benchmark::State& state, size_t heapBefore) {
  state.counters["heap_bytes"] = double(Calyxa::GlobalHeap->GetUsedSpace() - heapBefore);
  state.counters["ns_per_point"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AntiAliasedStroker(benchmark::State& state) {
  Calyxa::System kit;
  const std::vector<float> line = RandomWalk(state.range(0));
  LinearArena arena(Calyxa::GlobalHeap, 8192);
  {
    AntiAliasedStroker stroker(&arena);
    auto run = [&] {
      stroker.Clear();
      stroker.JoinKind = AntiAliasedStroker::Join_Round;
      stroker.StartCap = stroker.EndCap = AntiAliasedStroker::Cap_Round;
      stroker.SolidWidth1 = stroker.SolidWidth2 = kHalfWidth;
      stroker.AAWidth1 = stroker.AAWidth2 = 1.0f;
      for (size_t i = 0; i < line.size(); i += 2) stroker.AddVertex(line[i], line[i + 1]);
      stroker.FinalizePath(0, 0, false, false);
    };
    for (int i = 0; i < 3; ++i) run();
    const size_t before = Calyxa::GlobalHeap->GetUsedSpace();
    for (auto _ : state) {
      run();
      benchmark::DoNotOptimize(stroker.GetVertexCount());
    }
    Counters(state, before);
    state.counters["triangles"] = stroker.GetMeshTriCount(0);
  }
  arena.FreeAll();
}

void BM_QuadsThroughTessellator(benchmark::State& state) {
  Calyxa::System kit;
  const std::vector<float> line = RandomWalk(state.range(0));
  LinearArena work(Calyxa::GlobalHeap, 8192), result(Calyxa::GlobalHeap, 8192);
  {
    Tessellator tess(&work, &result);
    auto run = [&] {
      tess.Clear();
      tess.SetFillRule(Tessellator::FillRule_Strokes);
      tess.SetEdgeAAWidth(0.5f);
      for (size_t i = 0; i + 3 < line.size(); i += 2) {
        const float x0 = line[i], y0 = line[i + 1], x1 = line[i + 2], y1 = line[i + 3];
        const float len = std::hypot(x1 - x0, y1 - y0);
        const float nx = (y1 - y0) / len * kHalfWidth, ny = (x0 - x1) / len * kHalfWidth;
        tess.AddVertex(x0 - nx, y0 - ny);
        tess.AddVertex(x1 - nx, y1 - ny);
        tess.AddVertex(x1 + nx, y1 + ny);
        tess.AddVertex(x0 + nx, y0 + ny);
        tess.ClosePath();
        tess.FinalizePath(0, 1, false, false);
      }
      tess.Tessellate();
    };
    for (int i = 0; i < 3; ++i) run();
    const size_t before = Calyxa::GlobalHeap->GetUsedSpace();
    for (auto _ : state) {
      run();
      benchmark::DoNotOptimize(tess.GetVertexCount());
    }
    Counters(state, before);
  }
  work.FreeAll();
  result.FreeAll();
}

void BM_Hairliner(benchmark::State& state) {
  Calyxa::System kit;
  const int64_t n = state.range(0);
  std::mt19937 rng{static_cast<uint32_t>(n)};
  std::uniform_real_distribution<float> inCell(0.1f, 0.9f);
  const int64_t side = int64_t(std::ceil(std::sqrt(double(n))));
  std::vector<float> segments;
  for (int64_t i = 0; i < n; ++i) {
    const float cx = float(i % side) * 4.0f, cy = float(i / side) * 4.0f;
    segments.insert(segments.end(), {cx + inCell(rng) * 3, cy + inCell(rng) * 3, cx + inCell(rng) * 3, cy + inCell(rng) * 3});
  }
  LinearArena arena(Calyxa::GlobalHeap, 8192);
  {
    HairlineTessellator hair(&arena);
    auto run = [&] {
      hair.Clear();
      hair.FringeWidth = 1.0f;
      for (size_t i = 0; i < segments.size(); i += 4) {
        hair.AddVertex(segments[i], segments[i + 1]);
        hair.AddVertex(segments[i + 2], segments[i + 3]);
        hair.FinalizePath(0, 0, false, false);
      }
      // A fixed set of crossings, away from the cells.
      for (int k = 0; k < 4; ++k) {
        hair.AddVertex(-40.0f + float(k) * 5.0f, -40.0f);
        hair.AddVertex(-20.0f - float(k) * 5.0f, -10.0f);
        hair.FinalizePath(0, 0, false, false);
      }
      hair.Tessellate();
    };
    for (int i = 0; i < 3; ++i) run();
    const size_t before = Calyxa::GlobalHeap->GetUsedSpace();
    for (auto _ : state) {
      run();
      benchmark::DoNotOptimize(hair.GetVertexCount());
    }
    Counters(state, before);
  }
  arena.FreeAll();
}

BENCHMARK(BM_AntiAliasedStroker)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadsThroughTessellator)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hairliner)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
