/*
 * Indexes unordered pairs of point indices, optionally with a value, grouped under their lower
 * point. The calls must come in order: BeginCounting, then Count for each pair, then EndCounting,
 * which turns the tallies into capped offsets and allocates the groups; only then Insert and Find.
 * Pairs with no room in a group, or outside the point range, go to a ZnxPairKeyMap.
 */
#include "sdk/geometry/znx_point_pair_index.h"

#include <utility>

// Lower index in the high half and upper in the low. Casting through uint32 keeps a negative index
// from sign-extending over the other half.
uint64_t ZnxPointPairIndex::OverflowKey(int32_t lower, int32_t upper) {
  return (uint64_t(uint32_t(lower)) << 32) | uint32_t(upper);
}

void ZnxPointPairIndex::BeginCounting(int32_t pointCount) {
  mPoints = pointCount > 0 ? pointCount : 0;
  mUppers.Clear();
  mValues.Clear();
  mOverflow = ZnxPairKeyMap();
  // Entry v + 1 counts the pairs of point v until EndCounting sums them into offsets.
  mOffsets.Clear();
  // When sizing fails, mPoints 0 sends every pair to the hash.
  if (!mOffsets.Resize(mPoints + 1)) mPoints = 0;
}

void ZnxPointPairIndex::Count(int32_t a, int32_t b) {
  const int32_t lower = a < b ? a : b;
  // Only the lower point's tally grows; pairs whose lower point is out of range will go to the
  // hash.
  if (lower >= 0 && lower < mPoints) mOffsets[lower + 1] += 1;
}

void ZnxPointPairIndex::EndCounting(bool withValues) {
  mWithValues = withValues;
  int64_t total = 0;
  for (int32_t v = 1; v <= mPoints; ++v) {
    // For example, tallies 2, 0, 3 for points 0..2 sum to offsets 0, 2, 2, 5, so point 2 owns
    // slots 2..4. No point gets more than kGroupLimit slots.
    total += mOffsets[v] < kGroupLimit ? mOffsets[v] : kGroupLimit;
    if (total > INT32_MAX) break;
    mOffsets[v] = int32_t(total);
  }
  if (total <= INT32_MAX && mUppers.Resize(int32_t(total)) &&
      (!withValues || mValues.Resize(int32_t(total))))
    return;
  // Without groups every pair goes to the hash: slower, same answers.
  mPoints = 0;
  mOffsets.Clear();
  mUppers.Clear();
  mValues.Clear();
}

bool ZnxPointPairIndex::Insert(int32_t a, int32_t b, int32_t value) {
  if (a > b) std::swap(a, b);
  if (a >= 0 && a < mPoints) {
    // Stored as b + 1 so that 0 marks an empty slot. Slots fill from the front of the group.
    const uint32_t entry = uint32_t(b) + 1;
    const int32_t end = mOffsets[a + 1];
    for (int32_t i = mOffsets[a]; i < end; ++i) {
      if (mUppers[i] == entry) return false;
      if (mUppers[i] != 0) continue;
      mUppers[i] = entry;
      if (mWithValues) mValues[i] = value;
      return true;
    }
  }
  return mOverflow.Insert(OverflowKey(a, b), mWithValues ? value : 0);
}

int32_t ZnxPointPairIndex::Find(int32_t a, int32_t b) const {
  if (a > b) std::swap(a, b);
  if (a >= 0 && a < mPoints) {
    const uint32_t entry = uint32_t(b) + 1;
    const int32_t end = mOffsets[a + 1];
    for (int32_t i = mOffsets[a]; i < end; ++i) {
      // Slots fill in order, so an empty slot before a match means the pair was never inserted.
      if (mUppers[i] == 0) return -1;
      if (mUppers[i] == entry) return mWithValues ? mValues[i] : 0;
    }
    // A full group keeps the rest of its pairs in the hash.
  }
  // An empty hash is not probed. Without values, a found pair reads as 0.
  return mOverflow.GetCount() == 0 ? -1 : mOverflow.Find(OverflowKey(a, b));
}
