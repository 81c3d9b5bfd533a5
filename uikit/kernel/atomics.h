/*
 * Wraps std::atomic_ref over plain words with sequentially consistent ordering: an add and a
 * pointer swap that each return the word's previous value, and a compare-and-set that reports
 * whether it stored.
 */
#pragma once
// The kit's three atomic primitives, all full barriers.

#include <atomic>
#include <cstdint>

namespace Calyxa {

inline int32_t AtomicExchangeAdd(int32_t* counter, int32_t delta) {
  return std::atomic_ref<int32_t>(*counter).fetch_add(delta, std::memory_order_seq_cst);
}

template <typename T>
inline T* AtomicExchange(T** word, T* value) {
  return std::atomic_ref<T*>(*word).exchange(value, std::memory_order_seq_cst);
}

inline bool CompareAndSet(int32_t* word, int32_t expected, int32_t value) {
  return std::atomic_ref<int32_t>(*word).compare_exchange_strong(expected, value, std::memory_order_seq_cst);
}

}  // namespace Calyxa
