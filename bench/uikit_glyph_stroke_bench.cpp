// Stroking against Clipper's ClipperOffset (libpolyclipping) on the same 10^3 random polylines:
// ours from the first centre-line point to the last triangle (the stroke path collector, the
// outline stroker and the tessellator in strokes mode), Clipper's from adding the paths to its
// offset polygons (which it does not triangulate). Polylines of 2 to 9 points in a 400-pixel
// square, half width 4, for each of miter, round and bevel joins with the matching caps; no
// edge AA fringe, which Clipper does not make.
// The goal is 2x Clipper's time or less.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/outline_stroker.h"
#include "uikit/render/mesh/stroke_path_collector.h"
#include "uikit/render/mesh/tessellator.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace Calyxa::Render;

constexpr float kHalfWidth = 4.0f;
constexpr double kClipperScale = 100.0;

const std::vector<std::vector<std::pair<float, float>>>& Polylines() {
  static std::vector<std::vector<std::pair<float, float>>> lines;
  if (lines.empty()) {
    std::mt19937 rng(1000);
    std::uniform_real_distribution<float> coord(0.0f, 400.0f);
    for (int i = 0; i < 1000; ++i) {
      std::vector<std::pair<float, float>> line(2 + i % 8);
      for (auto& p : line) p = {coord(rng), coord(rng)};
      lines.push_back(line);
    }
  }
  return lines;
}

// Argument: 0 miter joins and butt caps, 1 round joins and caps, 2 bevel joins and square caps.
void BM_OutlineStroke(benchmark::State& state) {
  Calyxa::System kit;
  const int style = int(state.range(0));
  const int32_t joins[3] = {OutlineStroker::Join_Miter, OutlineStroker::Join_Round, OutlineStroker::Join_Bevel};
  const int32_t caps[3] = {OutlineStroker::Cap_Butt, OutlineStroker::Cap_Round, OutlineStroker::Cap_Square};
  LinearArena paths(Calyxa::GlobalHeap, 65536), strokes(Calyxa::GlobalHeap, 65536);
  LinearArena work(Calyxa::GlobalHeap, 65536), result(Calyxa::GlobalHeap, 65536);
  StrokePathCollector collector(&paths);
  OutlineStroker stroker(&strokes);
  Tessellator tess(&work, &result);
  stroker.SetHalfWidth(kHalfWidth);
  stroker.SetLineJoin(joins[style]);
  stroker.SetCaps(caps[style], caps[style]);
  size_t triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const auto& line : Polylines()) {
      collector.Clear();
      for (const auto& [x, y] : line) collector.AddVertex(x, y);
      collector.FinalizePath(0, 0, false, false);
      collector.ConnectPaths();
      tess.Clear();
      tess.SetFillRule(Tessellator::FillRule_Strokes);
      tess.SetEdgeAAWidth(0.0f);
      for (uint32_t k = 0; k < collector.GetOutputPathCount(); ++k) {
        const StrokePathRecord& rec = collector.GetOutputPath(k);
        for (uint32_t i = 0; i < rec.Count(); ++i) {
          stroker.AddVertex(collector.GetOutputPoint(rec.first + i).x, collector.GetOutputPoint(rec.first + i).y);
        }
        stroker.GenerateStroke(&tess);
      }
      tess.Tessellate();
      for (unsigned m = 0; m < tess.GetMeshCount(); ++m) triangles += tess.GetMeshTriCount(m);
    }
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = double(triangles);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Polylines().size()));
}
BENCHMARK(BM_OutlineStroke)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ClipperOffset(benchmark::State& state) {
  const int style = int(state.range(0));
  const ClipperLib::JoinType joins[3] = {ClipperLib::jtMiter, ClipperLib::jtRound, ClipperLib::jtSquare};
  const ClipperLib::EndType ends[3] = {ClipperLib::etOpenButt, ClipperLib::etOpenRound, ClipperLib::etOpenSquare};
  std::vector<ClipperLib::Path> input;
  for (const auto& line : Polylines()) {
    ClipperLib::Path path;
    for (const auto& [x, y] : line) path.push_back({ClipperLib::cInt(x * kClipperScale), ClipperLib::cInt(y * kClipperScale)});
    input.push_back(path);
  }
  size_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (const ClipperLib::Path& path : input) {
      // Miter limit 3 half widths; round joins within a quarter pixel, like the stroker's.
      ClipperLib::ClipperOffset offset(3.0, 0.25 * kClipperScale);
      offset.AddPath(path, joins[style], ends[style]);
      ClipperLib::Paths solution;
      offset.Execute(solution, kHalfWidth * kClipperScale);
      for (const auto& p : solution) points += p.size();
    }
    benchmark::DoNotOptimize(points);
  }
  state.counters["points"] = double(points);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Polylines().size()));
}
BENCHMARK(BM_ClipperOffset)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
