// libFuzzer target of the UI kit's strokes: centre lines from the input are collected, connected,
// optionally dashed and snapped, outlined by the outline stroker with the input's width, joins,
// caps and miter limit, and tessellated in strokes mode; every index read back must lie within
// its mesh. Input:
//   byte 0: bits 0-1 the join, 2-3 the start cap, 4-5 the end cap, bit 6 dashes on, bit 7 snapping;
//   then little-endian floats: the half width, the miter limit, the curve tolerance;
//   a dash count byte (at most 16 are read), that many dash lengths and the phase (floats);
//   then paths, each: a point count byte, a flag byte (bit 0 closed, bit 1 the points after the
//   first are quadratic control and end pairs), then the points as float pairs.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/render/context/linear_arena.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/mesh/outline_stroker.h"
#include "uikit/render/mesh/stroke_path_collector.h"
#include "uikit/render/mesh/tessellator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Calyxa;
using namespace Calyxa::Render;

namespace {

struct StrokerInput {
  const uint8_t* data;
  size_t size, at;
  bool Has(size_t n) const { return at + n <= size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  float Float() {
    float v = 0;
    if (Has(4)) std::memcpy(&v, data + at, 4);
    at += 4;
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  StrokerInput in{data, size, 0};
  const uint8_t mode = in.Byte();
  const float halfWidth = in.Float(), miterLimit = in.Float(), tolerance = in.Float();
  DashPattern pattern{};
  pattern.count = in.Byte() % (DashPattern::kMaxLengths + 1);
  for (uint32_t i = 0; i < pattern.count; ++i) pattern.lengths[i] = in.Float();
  pattern.phase = in.Float();
  MeshTolerances tol;
  // Widths and tolerances as a movie's line styles give them: a stroke much wider than the
  // picture, drawn at a tiny tolerance, makes outlines whose crossings the tessellator sorts in
  // quadratic time, which is its cost to bound, not the stroker's.
  tol.CurveTolerance = tolerance > 0.05f && tolerance < 16.0f ? tolerance : 1.0f;

  LinearArena paths(GlobalHeap, 8192), strokes(GlobalHeap, 8192), work(GlobalHeap, 8192), result(GlobalHeap, 8192);
  {
    StrokePathCollector collector(&paths);
    OutlineStroker stroker(&strokes);
    Tessellator tess(&work, &result);
    while (in.Has(2)) {
      const unsigned count = in.Byte();
      const uint8_t flags = in.Byte();
      for (unsigned i = 0; i < count && in.Has(8); ++i) {
        const float x = in.Float(), y = in.Float();
        if (i > 0 && (flags & 2) && in.Has(8)) {
          const float ax = in.Float(), ay = in.Float();
          collector.QuadTo(x, y, ax, ay);
        } else {
          collector.AddVertex(x, y);
        }
      }
      collector.FinalizePath(flags & 1, 0, false, false);
    }
    collector.ConnectPaths();
    if (mode & 0x40) collector.ApplyDashes(pattern, tol, 1.0f);
    if (mode & 0x80) collector.SnapToPixels(0.5f, 0.5f);
    stroker.SetHalfWidth(halfWidth > -64.0f && halfWidth < 64.0f ? (halfWidth > 0.0f ? halfWidth : 0.0f) : 8.0f);
    stroker.SetLineJoin(mode & 3);
    stroker.SetCaps((mode >> 2) & 3, (mode >> 4) & 3);
    stroker.SetMiterLimit(miterLimit);
    stroker.SetTolerances(tol);
    tess.SetFillRule(Tessellator::FillRule_Strokes);
    tess.Clear();
    // At most 256 paths and 512 centre-line points go to the stroker. Dashes along flattened
    // curves give up to a million points from a few bytes, and an outline of ten thousand
    // points that crosses itself millions of times costs the tessellator's sweep seconds in a
    // release build and minutes in this one: that cost is the sweep's, timed by its benchmark,
    // not the stroker's to find.
    uint32_t fed = 0;
    for (uint32_t k = 0; k < collector.GetOutputPathCount() && k < 256 && fed < 512; ++k) {
      const StrokePathRecord& rec = collector.GetOutputPath(k);
      for (uint32_t i = 0; i < rec.Count() && fed < 512; ++i, ++fed) {
        stroker.AddVertex(collector.GetOutputPoint(rec.first + i).x, collector.GetOutputPoint(rec.first + i).y);
      }
      if (rec.Closed()) stroker.ClosePath();
      stroker.GenerateStroke(&tess);
    }
    if (tess.Tessellate()) {
      for (unsigned m = 0; m < tess.GetMeshCount(); ++m) {
        const unsigned vertices = tess.GetMeshVertexCount(m);
        std::vector<uint16_t> indices(size_t(tess.GetMeshTriCount(m)) * 3);
        if (!indices.empty()) tess.GetTrianglesI16(m, indices.data(), 0, tess.GetMeshTriCount(m));
        for (uint16_t i : indices) {
          if (i >= vertices) abort();
        }
      }
    }
  }
  return 0;
}
