#pragma once
// Unordered control-point pairs grouped by their lower point (count per point, prefix sums,
// fill), each pair keeping the first value inserted for it. On meshes whose neighbouring
// polygons use neighbouring points the lookups stay inside a few cache lines, where a hash of
// every pair misses the cache on each probe and rehashes as it grows; and it needs 4 or 8
// bytes per pair where the hash needs about 26. A group holds at most kGroupLimit pairs: the
// rest of a busy point's pairs (the hub of a fan, say) go to a hash, so no scan grows with the
// mesh.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_pair_key_map.h"

class ZnxPointPairIndex {
 public:
  // Starts counting for points 0..pointCount-1; any earlier content goes.
  void BeginCounting(int32_t pointCount);
  // Counts one pair that will be inserted later (call before EndCounting).
  void Count(int32_t a, int32_t b);
  // Sizes the groups for the counted pairs, with room for a value per pair when asked.
  void EndCounting(bool withValues);

  // True when the unordered pair {a, b} was not there before; an existing pair keeps its
  // first value. A pair whose lower point lies outside the points, one past its group's room
  // or one that was not counted goes to a hash of its own, so every index is safe to pass.
  bool Insert(int32_t a, int32_t b, int32_t value = 0);
  // The first value inserted for {a, b} (0 without values), or -1 when the pair is absent.
  int32_t Find(int32_t a, int32_t b) const;

 private:
  static constexpr int32_t kGroupLimit = 16;
  static uint64_t OverflowKey(int32_t lower, int32_t upper);

  int32_t mPoints = 0;
  bool mWithValues = false;
  // Group v is mUppers[mOffsets[v]..mOffsets[v + 1]), filled from its front. An entry holds
  // the upper point plus 1 (upper points are never negative here), so 0 marks the first free
  // entry and zeroed storage needs no further set-up.
  ZnxArray<int32_t> mOffsets;
  ZnxArray<uint32_t> mUppers;
  ZnxArray<int32_t> mValues;
  ZnxPairKeyMap mOverflow;
};
