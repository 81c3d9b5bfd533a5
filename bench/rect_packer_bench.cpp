// The glyph-texture rectangle packer on random glyph images of 8 to 64 px into 1024 x 1024 bins,
// at 1,000, 10,000 and 100,000 rectangles. The time per rectangle should stay flat as the count
// grows, and the "bins" counter should be no larger than "shelf_bins", the bins a plain shelf
// packer (rows of the rectangles sorted by height, written here) needs for the same set.

#include "uikit/kernel/system.h"
#include "uikit/orl/text/rect_packer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kBin = 1024;

struct Size {
  uint32_t w, h;
};

std::vector<Size> RandomSizes(size_t count) {
  std::mt19937 rng(128);
  std::vector<Size> sizes(count);
  for (Size& s : sizes) s = {8 + uint32_t(rng() % 57), 8 + uint32_t(rng() % 57)};
  return sizes;
}

// Shelves: tallest first, each row as high as its first rectangle, a new bin when no row fits.
size_t ShelfBins(std::vector<Size> sizes) {
  std::sort(sizes.begin(), sizes.end(), [](const Size& a, const Size& b) { return a.h > b.h; });
  size_t bins = 0;
  uint32_t x = kBin, y = 0, rowHeight = 0;
  for (const Size& s : sizes) {
    if (x + s.w > kBin) {
      y += rowHeight;
      x = 0;
      rowHeight = s.h;
      if (bins == 0 || y + s.h > kBin) {
        ++bins;
        y = 0;
      }
    }
    x += s.w;
  }
  return bins;
}

void BM_RectPacker(benchmark::State& state) {
  Calyxa::System kit;
  const std::vector<Size> sizes = RandomSizes(size_t(state.range(0)));
  size_t bins = 0;
  // One packer packs set after set, as a glyph cache's does.
  Calyxa::Orl::RectPacker packer;
  for (auto _ : state) {
    packer.Clear();
    for (uint32_t i = 0; i < sizes.size(); ++i) packer.AddRect(sizes[i].w, sizes[i].h, i);
    packer.Pack();
    bins = packer.GetBinCount();
    benchmark::DoNotOptimize(bins);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sizes.size()));
  state.counters["bins"] = double(bins);
  state.counters["shelf_bins"] = double(ShelfBins(sizes));
}
BENCHMARK(BM_RectPacker)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
