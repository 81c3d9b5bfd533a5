// The UI kit's direct heap engine against glibc malloc on one mixed workload: block sizes from
// 16 B to 64 KiB (log-uniform), each step freeing a randomly chosen live block and allocating
// the next one in its place, with 2048 blocks live at a time (so memory stays bounded at any
// operation count), every block touched once.
//
// The bitmap page heap (one-bit block allocator over 64 KiB pages) against glibc on blocks of
// 32 B to 2 KiB, with 10^3 to 10^6 blocks live: each step frees a random live block and
// allocates the next in its place, so the cost per operation shows whether it grows with the
// number of live blocks.

#include "uikit/kernel/bitmap_page_heap.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/page_map.h"
#include "uikit/kernel/sys_alloc.h"
#include "uikit/kernel/system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr size_t kLiveBlocks = 2048;

struct Workload {
  std::vector<size_t> sizes;  // one per step
  std::vector<uint32_t> slots;  // the live block each step replaces
};

const Workload& MakeWorkload(size_t steps, size_t minSize, size_t maxSize) {
  static std::vector<std::pair<std::vector<size_t>, Workload>> cache;
  const std::vector<size_t> key{steps, minSize, maxSize};
  for (auto& [k, w] : cache) {
    if (k == key) return w;
  }
  Workload w;
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> logSize(std::log(double(minSize)), std::log(double(maxSize)));
  for (size_t i = 0; i < steps; ++i) {
    w.sizes.push_back(size_t(std::exp(logSize(rng))));
    w.slots.push_back(uint32_t(rng() % kLiveBlocks));
  }
  cache.emplace_back(key, std::move(w));
  return cache.back().second;
}

template <typename AllocF, typename FreeF>
void Run(benchmark::State& state, AllocF alloc, FreeF release) {
  const Workload& w = MakeWorkload(size_t(state.range(0)), size_t(state.range(1)), size_t(state.range(2)));
  std::vector<void*> live(kLiveBlocks, nullptr);
  auto pass = [&] {
    for (size_t i = 0; i < w.sizes.size(); ++i) {
      void*& slot = live[w.slots[i]];
      release(slot);
      slot = alloc(w.sizes[i]);
      static_cast<char*>(slot)[0] = char(i);
    }
    benchmark::ClobberMemory();
  };
  // One untimed pass first: the figures are the allocators' steady state, not the first touch
  // of fresh pages by the system.
  pass();
  for (auto _ : state) pass();
  for (void*& p : live) {
    release(p);
    p = nullptr;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.sizes.size()));
}

void BM_DirectHeap(benchmark::State& state) {
  Calyxa::System kit;
  Calyxa::MemoryHeap* heap = Calyxa::GlobalHeap;
  Run(state, [heap](size_t n) { return heap->Alloc(n); }, [heap](void* p) { heap->Free(p); });
}

void BM_GlibcMalloc(benchmark::State& state) {
  Run(state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

// Arguments: steps, smallest and largest size. The mixed workload is the goal; the small-only
// and large-only runs show which path a difference comes from.
void Workloads(benchmark::internal::Benchmark* b) {
  for (int64_t steps : {10000, 100000, 1000000}) b->Args({steps, 16, 65536});
  b->Args({100000, 16, 512});
  b->Args({100000, 513, 65536});
}

BENCHMARK(BM_DirectHeap)->Apply(Workloads);
BENCHMARK(BM_GlibcMalloc)->Apply(Workloads);

constexpr size_t kReplaceSteps = 200000;

// Blocks of 32 B to 2 KiB (log-uniform), `live` of them at a time.
struct LiveWorkload {
  std::vector<size_t> initial;
  std::vector<size_t> sizes;
  std::vector<uint32_t> slots;
};

const LiveWorkload& MakeLiveWorkload(size_t live) {
  static std::vector<std::pair<size_t, LiveWorkload>> cache;
  for (auto& [k, w] : cache) {
    if (k == live) return w;
  }
  LiveWorkload w;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> logSize(std::log(32.0), std::log(2048.0));
  for (size_t i = 0; i < live; ++i) w.initial.push_back(size_t(std::exp(logSize(rng))));
  for (size_t i = 0; i < kReplaceSteps; ++i) {
    w.sizes.push_back(size_t(std::exp(logSize(rng))));
    w.slots.push_back(uint32_t(rng() % live));
  }
  cache.emplace_back(live, std::move(w));
  return cache.back().second;
}

template <typename AllocF, typename FreeF>
void RunLive(benchmark::State& state, AllocF alloc, FreeF release) {
  const LiveWorkload& w = MakeLiveWorkload(size_t(state.range(0)));
  std::vector<std::pair<void*, size_t>> live;
  live.reserve(w.initial.size());
  for (size_t n : w.initial) live.emplace_back(alloc(n), n);
  auto pass = [&] {
    for (size_t i = 0; i < w.sizes.size(); ++i) {
      auto& slot = live[w.slots[i]];
      release(slot.first, slot.second);
      slot = {alloc(w.sizes[i]), w.sizes[i]};
      static_cast<char*>(slot.first)[0] = char(i);
    }
    benchmark::ClobberMemory();
  };
  pass();
  for (auto _ : state) pass();
  for (auto& [p, n] : live) release(p, n);
  // Items: free-and-allocate pairs.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.sizes.size()));
}

void BM_BitmapPageHeap(benchmark::State& state) {
  Calyxa::SysAllocPagedMalloc sys;
  Calyxa::PageMap map(&sys);
  Calyxa::BitmapPageHeap heap(&sys, &map, 0x10000);
  RunLive(state, [&heap](size_t n) { return heap.Alloc(n); }, [&heap](void* p, size_t n) { heap.Free(p, n); });
}

void BM_GlibcLiveBlocks(benchmark::State& state) {
  RunLive(state, [](size_t n) { return std::malloc(n); }, [](void* p, size_t) { std::free(p); });
}

void LiveCounts(benchmark::internal::Benchmark* b) {
  for (int64_t live : {1000, 10000, 100000, 1000000}) b->Arg(live);
}

BENCHMARK(BM_BitmapPageHeap)->Apply(LiveCounts);
BENCHMARK(BM_GlibcLiveBlocks)->Apply(LiveCounts);

}  // namespace
