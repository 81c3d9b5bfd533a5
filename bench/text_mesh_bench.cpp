// The mesh cache fill's vertex conversion and index rebasing over 10^4 to 10^6 vertices, against
// memcpy of the destination bytes:
// - each converter of the table, in a conversion of the shape format (12 bytes: 16-bit position,
//   packed colour, two factors) into 16-byte vertices (goal: within 2x of memcpy);
// - RebaseIndices with equal alignment (SSE2) and the plain loop (goal: within 1.5x).
// And the text mesh build of a paragraph of 10^2 to 10^4 glyphs whose rasters are all cached:
// the cost per glyph should stay flat, with no heap call once the provider's arrays have grown.

#include "bench/uikit_counting_heap.h"
#include "uikit/render/hal/render_queue.h"
#include "uikit/render/image/test_memory_textures.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/matrix_pool.h"
#include "uikit/render/mesh/vertex_convert.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/glyph_shape_cache.h"
#include "uikit/render/text/packed_path_data.h"
#include "uikit/render/text/text_mesh_provider.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace Calyxa::Render;

// Filled from a fixed seed of 7, so every run and every size converts the same bytes, and
// arbitrary values reach each converter instead of a regular pattern.
std::vector<uint8_t> RandomBytes(size_t n) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(7);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// 16-byte destinations: each exercises the named converter, the rest of the vertex copied.
const VertexElement kToShort3[] = {{0, 0x133}, {6, 0x214}, {10, 0x1211}, {11, 0x2211}, {12, 0x10411}, {0, 0}};
const VertexElement kToFloat2[] = {{0, 0x162}, {8, 0x251}, {12, 0x1211}, {13, 0x2211}, {0, 0}};
// Both destinations are 16 bytes wide, so their baseline is BM_MemcpyVertices with a second
// argument of 16.
const VertexFormat kShort3{16, kToShort3};
const VertexFormat kFloat2{16, kToFloat2};
// From byte colours back to the packed form.
const VertexElement kByteColor[] = {{0, 0x132}, {4, 0x214}, {8, 0x1211}, {9, 0x2211}, {0, 0}};
// This conversion writes into the default format, so its baseline is BM_MemcpyVertices with a
// second argument of 12.
const VertexFormat kByteColorFormat{12, kByteColor};

// Both buffers are count times each format's Size and are allocated before the timed loop, so only
// the conversion is timed; for example, a million 16-byte vertices write 16,000,000 bytes per
// iteration. chunked picks ConvertVerticesChunked; both paths get the same arguments.
void Convert(benchmark::State& state, const VertexFormat& from, const VertexFormat& to, bool chunked) {
  const uint32_t count = uint32_t(state.range(0));
  const std::vector<uint8_t> src = RandomBytes(size_t(count) * from.Size);
  std::vector<uint8_t> dst(size_t(count) * to.Size);
  for (auto _ : state) {
    if (chunked) {
      ConvertVerticesChunked(from, src.data(), to, dst.data(), count, 3);
    } else {
      ConvertVertices(from, src.data(), to, dst.data(), count, 3);
    }
    // Without these two calls the compiler could treat the writes into dst as unused and drop the
    // conversion.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  // Items are vertices, not bytes, so the rate compares directly with BM_MemcpyVertices at the
  // same count.
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_ConvertShortTriple(benchmark::State& s) { Convert(s, *GetDefaultVertexFormat(), kShort3, false); }
void BM_ConvertShortTripleChunked(benchmark::State& s) { Convert(s, *GetDefaultVertexFormat(), kShort3, true); }
void BM_ConvertFloatPair(benchmark::State& s) { Convert(s, *GetDefaultVertexFormat(), kFloat2, false); }
void BM_ConvertByteColorToPacked(benchmark::State& s) {
  Convert(s, kByteColorFormat, *GetDefaultVertexFormat(), false);
}

// The baseline: memcpy of the destination's bytes.
void BM_MemcpyVertices(benchmark::State& state) {
  // range(0) is the vertex count and range(1) the vertex size. For example, 100000 vertices of 16
  // bytes copy 1,600,000 bytes, while items are still counted in vertices.
  const size_t bytes = size_t(state.range(0)) * size_t(state.range(1));
  const std::vector<uint8_t> src = RandomBytes(bytes);
  std::vector<uint8_t> dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void Rebase(benchmark::State& state, bool scalar) {
  const uint32_t count = uint32_t(state.range(0));
  // Both vectors are 8 elements longer than count. Only the first count source values are filled,
  // and the calls below pass count.
  std::vector<uint16_t> src(count + 8), dst(count + 8);
  // The uint16_t cast wraps i * 7 modulo 65536. For example, i = 10000 gives 70000 and so stores
  // 4464, which spreads the larger sizes over the whole 16-bit range.
  for (uint32_t i = 0; i < count; ++i) src[i] = uint16_t(i * 7);
  for (auto _ : state) {
    if (scalar) {
      // Both variants get the same buffers, count and argument 1234, so the two timings differ
      // only in the routine.
      RebaseIndicesScalar(dst.data(), src.data(), count, 1234);
    } else {
      RebaseIndices(dst.data(), src.data(), count, 1234);
    }
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
void BM_RebaseIndices(benchmark::State& s) { Rebase(s, false); }
void BM_RebaseIndicesScalar(benchmark::State& s) { Rebase(s, true); }
void BM_MemcpyIndices(benchmark::State& state) {
  const size_t count = size_t(state.range(0));
  std::vector<uint16_t> src(count), dst(count);
  for (auto _ : state) {
    // count * 2 is the byte size of count 16-bit indices, the same data the rebasing routines
    // write.
    std::memcpy(dst.data(), src.data(), count * 2);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

// 26 rectangle glyphs of a font of 1024 units.
class BlockFont final : public TextMeshFont, public GlyphOutlineSource {
 public:
  // The WriteLine steps trace w across, 700 down, w back and a closing line, the same box
  // GetGlyphBounds reports. Widths run from 300 for glyph 0 to 800 for glyph 25.
  BlockFont() {
    for (uint16_t g = 0; g < 26; ++g) {
      auto* shape = new ShapeData;
      PathWriteState st;
      const int32_t w = 300 + 20 * g;
      shape->StartPath(&st, 2, 1, 0, 0, 50, -700);
      shape->WriteLine(&st, w, 0);
      shape->WriteLine(&st, 0, 700);
      shape->WriteLine(&st, -w, 0);
      shape->WriteClosingLine(&st);
      shape->EndPath();
      shape->EndShape();
      shapes_[g] = shape;
    }
  }
  // Each shape is created once in the constructor, and all 26 are released here.
  ~BlockFont() override {
    for (ShapeData* s : shapes_) s->Release();
  }
  uint32_t GetFlags() const override { return 0; }
  // The modulo keeps the width in step with GetGlyphOutline for any glyph index, not just 0 to 25.
  float GetGlyphWidth(uint16_t g) const override { return float(300 + 20 * (g % 26)); }
  RectF GetGlyphBounds(uint16_t g) const override { return RectF{50, -700, 50 + GetGlyphWidth(g), 0}; }
  const GlyphOutlineSource* GetOutlineSource() const override { return this; }
  const void* GetHandle(GlyphCache*) override { return this; }
  float GetReferenceSize() const override { return 1024; }
  float GetDescent() const override { return 200; }
  const ShapeData* GetGlyphOutline(uint16_t g) const override { return shapes_[g % 26]; }

 private:
  ShapeData* shapes_[26];
};

class Paragraph final : public TextMeshLayout {
 public:
  Paragraph(TextMeshFont* font, uint32_t glyphs) {
    TextMeshRecord r;
    r.Type = TextMeshRecord::Kind_Font, r.Font = font, r.Size = 14;
    records_.push_back(r);
    for (uint32_t i = 0; i < glyphs; ++i) {
      if (i % 80 == 0) {
        r = TextMeshRecord();
        r.Type = TextMeshRecord::Kind_Position, r.X = 0, r.Y = 16.0f * float(i / 80 + 1);
        records_.push_back(r);
      }
      r = TextMeshRecord();
      r.Type = TextMeshRecord::Kind_Glyph, r.GlyphIndex = uint16_t(i * 7 % 26), r.Advance = 9;
      records_.push_back(r);
    }
  }
  // Reading advances the caller's position, and false marks the end. Each walk is therefore
  // independent and may start at any position the caller holds.
  bool ReadRecord(size_t* position, TextMeshRecord* out) const override {
    if (*position >= records_.size()) return false;
    *out = records_[(*position)++];
    return true;
  }
  const TextMeshParams& GetParams() const override { return params_; }
  RectF GetRect() const override { return RectF{0, 0, 800, 2000}; }
  RectF GetClipRect() const override { return RectF(); }

 private:
  std::vector<TextMeshRecord> records_;
  TextMeshParams params_;
};

void BM_TextMeshBuild(benchmark::State& state) {
  Calyxa::BenchSupport::Kit kit;
  {
    auto* textures = new Calyxa::Render::Testing::MemoryTextureManager;
    auto* fills = new FillManager(nullptr);
    auto* cache = new GlyphCache(nullptr);
    auto* pool = new MatrixPool(Calyxa::GlobalHeap);
    auto* font = new BlockFont;
    QueueLockHolders holders;
    MeshTolerances tolerances;
    // The cache is given its textures, lock holders, tolerances and fill manager before any
    // provider builds against it.
    cache->InitializeWith(textures, &holders, tolerances, fills);
    Paragraph paragraph(font, uint32_t(state.range(0)));
    Matrix2x4 m;
    m.SetIdentity();
    MatrixHandle placed = pool->CreateMatrix2D(m);
    {
      TextMeshProvider text(cache);
      // The first build caches the glyphs and grows the arrays.
      text.Build(nullptr, paragraph, placed, TextMeshProvider::Build_EdgeAA);
      // Clear runs before the heap counter is read, so neither the warm-up build nor its clearing
      // is charged to the timed builds.
      text.Clear();
      // Heap calls are counted from here, so glyph caching and array growth during the warm-up do
      // not count. Once the arrays have grown, the counter should read 0.
      const uint64_t before = kit.counting.calls;
      uint64_t builds = 0;
      for (auto _ : state) {
        text.Build(nullptr, paragraph, placed, TextMeshProvider::Build_EdgeAA);
        text.Clear();
        ++builds;
      }
      // The guard avoids dividing by zero when no iteration ran. For example, 30 calls over 10
      // builds read 3.
      state.counters["heap_calls_per_build"] = double(kit.counting.calls - before) / double(builds ? builds : 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    // Objects are released in reverse order of creation, after the provider's scope has closed, so
    // the provider is gone before the cache it built against.
    placed.Release();
    font->Release();
    pool->Release();
    cache->Release();
    fills->Release();
    textures->Release();
  }
}

}  // namespace

// With a multiplier of 10 this runs 100, 1000 and 10000 glyphs.
BENCHMARK(BM_TextMeshBuild)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK(BM_ConvertShortTriple)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_ConvertShortTripleChunked)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_ConvertFloatPair)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_ConvertByteColorToPacked)->RangeMultiplier(10)->Range(10000, 1000000);
// Each count runs with both vertex sizes, 12 and 16, giving six runs.
BENCHMARK(BM_MemcpyVertices)->ArgsProduct({{10000, 100000, 1000000}, {12, 16}});
BENCHMARK(BM_RebaseIndices)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_RebaseIndicesScalar)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_MemcpyIndices)->RangeMultiplier(10)->Range(10000, 1000000);
