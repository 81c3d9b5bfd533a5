#pragma once
// A count of changes to the object graph, process-wide: it moves whenever a connection is
// made, broken or reordered, and whenever a property is added to or removed from a property
// tree. What is derived from the graph alone (the curve that drives a channel, the curve node
// that animates a property in a layer, a node's parent) may be remembered with the count and
// trusted while the count has not moved, which during playback it does not.

#include <atomic>
#include <cstdint>

inline std::atomic<uint64_t> gZnxGraphEpoch{1};

// Never 0: a cache may use 0 for "nothing remembered".
inline uint64_t ZnxGraphEpoch() { return gZnxGraphEpoch.load(std::memory_order_relaxed); }
inline void ZnxAdvanceGraphEpoch() { gZnxGraphEpoch.fetch_add(1, std::memory_order_relaxed); }
