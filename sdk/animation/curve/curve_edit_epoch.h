#pragma once
// A count of edits to curve engines, process-wide: it moves whenever an engine's keys, key
// attributes, default value or extrapolation change, and when an engine is made or destroyed.
// Copies of keys made for playback are trusted while the count stands, which during playback
// it does; when it has moved, each engine's own stamp tells which copies are stale.

#include <atomic>
#include <cstdint>

inline std::atomic<uint64_t> gCurveEditEpoch{1};

// Never 0: a copy may use 0 for "never made".
inline uint64_t CurveEditEpoch() { return gCurveEditEpoch.load(std::memory_order_relaxed); }
// The new count, for the engine that moved it to keep as its stamp.
inline uint64_t CurveAdvanceEditEpoch() {
  return gCurveEditEpoch.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The edit count at the last change of a rule every engine's evaluation follows (the TCB
// tangent rule): copies made before it are stale whatever their engine's stamp says.
inline std::atomic<uint64_t> gCurveRulesStamp{0};

inline uint64_t CurveRulesStamp() { return gCurveRulesStamp.load(std::memory_order_relaxed); }
inline void CurveMarkRulesChanged() {
  gCurveRulesStamp.store(CurveAdvanceEditEpoch(), std::memory_order_relaxed);
}
