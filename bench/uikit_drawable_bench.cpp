// The drawable images' CPU bodies on 2048 x 2048 images of pixel words:
// - copyPixels of a whole image against memcpy of the same rows (goal: within 1.5x);
// - colorTransform and merge (goal: within 4x of memcpy);
// - floodFill of a maze-like area at 256^2 and 2048^2 (goal: time per filled pixel at 2048^2
//   within 1.3x of that at 256^2).

#include "uikit/kernel/render_matrix.h"
#include "uikit/render/drawable/pixel_ops.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace Calyxa::Render;

constexpr uint32_t kSide = 2048;

struct Pixels {
  explicit Pixels(uint32_t side, uint32_t seed) : Side(side), Words(size_t(side) * side) {
    std::mt19937 rng(seed);
    for (uint32_t& w : Words) w = rng() | 0x01000000u;  // some alpha everywhere
    Data.Format = Format_B8G8R8A8;
    Data.Levels = 1;
    Data.InlinePlane = ImagePlane{side, side, uint64_t(side) * 4, Words.size() * 4, reinterpret_cast<uint8_t*>(Words.data())};
  }
  uint32_t Side;
  std::vector<uint32_t> Words;
  ImageData Data;
};

SourceClip Whole() { return SourceClip{Rect{0, 0, int32_t(kSide), int32_t(kSide)}, 0, 0}; }

void BM_MemcpyRows(benchmark::State& state) {
  Pixels src(kSide, 1), dst(kSide, 2);
  for (auto _ : state) {
    for (uint32_t y = 0; y < kSide; ++y) std::memcpy(&dst.Words[size_t(y) * kSide], &src.Words[size_t(y) * kSide], kSide * 4);
    benchmark::DoNotOptimize(dst.Words.data());
  }
}
BENCHMARK(BM_MemcpyRows)->Unit(benchmark::kMillisecond);

void BM_CopyPixels(benchmark::State& state) {
  Pixels src(kSide, 1), dst(kSide, 2);
  PixelSurface t(dst.Data, true), s(src.Data, true);
  for (auto _ : state) {
    DrawableCopyPixels(t, s, Whole(), Rect{0, 0, int32_t(kSide), int32_t(kSide)}, nullptr, 0, 0, false);
    benchmark::DoNotOptimize(dst.Words.data());
  }
}
BENCHMARK(BM_CopyPixels)->Unit(benchmark::kMillisecond);

void BM_ColorTransform(benchmark::State& state) {
  Pixels img(kSide, 1);
  PixelSurface t(img.Data, true), s(img.Data, true);
  const Cxform cx{{{0.5f, 1.25f, 0.75f, 0.9f}, {0.1f, -0.2f, 0.3f, 0.0f}}};
  for (auto _ : state) {
    DrawableColorTransform(t, s, Whole(), cx);
    benchmark::DoNotOptimize(img.Words.data());
  }
}
BENCHMARK(BM_ColorTransform)->Unit(benchmark::kMillisecond);

void BM_Merge(benchmark::State& state) {
  Pixels src(kSide, 1), dst(kSide, 2);
  PixelSurface t(dst.Data, true), s(src.Data, true);
  const int32_t m[4] = {128, 64, 200, 256};
  for (auto _ : state) {
    DrawableMerge(t, s, Whole(), m);
    benchmark::DoNotOptimize(dst.Words.data());
  }
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

void BM_CopyChannel(benchmark::State& state) {
  Pixels src(kSide, 1), dst(kSide, 2);
  PixelSurface t(dst.Data, true), s(src.Data, true);
  for (auto _ : state) {
    DrawableCopyChannel(t, s, Whole(), 1, 8);
    benchmark::DoNotOptimize(dst.Words.data());
  }
}
BENCHMARK(BM_CopyChannel)->Unit(benchmark::kMillisecond);

// A serpentine: rows of walls with a gap alternately at the right and the left end, so the fill
// winds through the whole image, one corridor after the other.
void BM_FloodFill(benchmark::State& state) {
  const uint32_t side = uint32_t(state.range(0));
  Pixels img(side, 3);
  auto paint = [&] {
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x) {
        const bool wall = y % 2 == 1 && !(y % 4 == 1 ? x == side - 1 : x == 0);
        img.Words[size_t(y) * side + x] = wall ? 0xFF000000u : 0xFFFFFFFFu;
      }
  };
  size_t filled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    paint();
    state.ResumeTiming();
    PixelSurface t(img.Data, true);
    DrawableFloodFill(t, 0, 0, 0xFF00FF00u);
    benchmark::DoNotOptimize(img.Words.data());
  }
  for (uint32_t w : img.Words) filled += w == 0xFF00FF00u;
  // items_per_second: filled pixels per second.
  state.SetItemsProcessed(int64_t(filled) * int64_t(state.iterations()));
}
BENCHMARK(BM_FloodFill)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
