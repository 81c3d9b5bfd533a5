#pragma once
// Standard containers whose memory comes from the SDK's allocator.

#include <cstddef>
#include <vector>

#include "sdk/foundation/znx_alloc.h"

template <typename T>
struct ZnxStdAllocator {
  using value_type = T;
  ZnxStdAllocator() = default;
  template <typename U>
  ZnxStdAllocator(const ZnxStdAllocator<U>&) {}  // NOLINT: rebinding is implicit
  T* allocate(size_t n) { return static_cast<T*>(ZnxMalloc(n * sizeof(T))); }
  void deallocate(T* p, size_t) { ZnxFree(p); }
  template <typename U>
  bool operator==(const ZnxStdAllocator<U>&) const { return true; }
};

template <typename T>
using ZnxVec = std::vector<T, ZnxStdAllocator<T>>;
using ZnxBytes = ZnxVec<char>;
