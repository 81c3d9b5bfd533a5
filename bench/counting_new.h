#pragma once
// For benchmarks that count the calls of operator new: it replaces the program's global operator
// new and delete, so exactly one file of a benchmark program includes it.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace Calyxa::BenchSupport {

// Calls of operator new, the throwing and the nothrow form (the array forms come through them).
inline std::atomic<uint64_t> gNewCalls{0};
inline uint64_t NewCalls() { return gNewCalls.load(std::memory_order_relaxed); }

inline void* CountedAlloc(size_t size) {
  gNewCalls.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
// Kept out of line: inlined, the compiler would pair operator new with free and warn.
[[gnu::noinline]] inline void RawFree(void* p) { std::free(p); }

}  // namespace Calyxa::BenchSupport

void* operator new(size_t size) {
  if (void* p = Calyxa::BenchSupport::CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Calyxa::BenchSupport::CountedAlloc(size); }
void operator delete(void* p) noexcept { Calyxa::BenchSupport::RawFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Calyxa::BenchSupport::RawFree(p); }
void operator delete(void* p, size_t) noexcept { Calyxa::BenchSupport::RawFree(p); }
