// Small-object churn: a ring of live blocks where each step frees one and allocates another of
// a random small size, as the SDK does with strings, arrays and objects.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "sdk/foundation/znx_default_allocator.h"

namespace {

constexpr size_t kLive = 4096;

template <void* (*Alloc)(size_t), void (*Release)(void*)>
void SmallObjectChurn(benchmark::State& state) {
  std::vector<void*> live(kLive, nullptr);
  std::vector<uint16_t> sizes(1 << 16);
  std::mt19937 rng(42);
  for (uint16_t& s : sizes) s = static_cast<uint16_t>(8 + rng() % 248);
  size_t step = 0;
  for (auto _ : state) {
    void*& slot = live[(step * 2654435761u) % kLive];
    Release(slot);
    size_t size = sizes[step & 0xFFFF];
    slot = Alloc(size);
    static_cast<char*>(slot)[0] = 1;
    benchmark::DoNotOptimize(slot);
    ++step;
  }
  for (void* p : live) Release(p);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void* SystemMalloc(size_t n) { return std::malloc(n); }
void SystemFree(void* p) { std::free(p); }

BENCHMARK(SmallObjectChurn<ZnxDefaultMalloc, ZnxDefaultFree>)->Name("DefaultAllocator/SmallChurn");
BENCHMARK(SmallObjectChurn<SystemMalloc, SystemFree>)->Name("CRuntimeMalloc/SmallChurn");

}  // namespace
