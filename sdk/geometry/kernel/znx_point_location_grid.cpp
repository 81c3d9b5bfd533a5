/*
 * Keeps, for each cell of every level of a square-grid pyramid stored in one flat array, the last
 * item inserted there. Reset must come first and sizes the levels; Insert writes an item into p's
 * cell on every level, and Near reads p's cells from finest to coarsest, returning the first
 * filled one.
 */
#include "sdk/geometry/kernel/znx_point_location_grid.h"

#include <cmath>

namespace {

// 4^11 cells at the finest level: past some millions of items a finer grid only costs memory.
constexpr int32_t kPointGridMaxLevel = 11;

// Counts the cells of all coarser levels, 1 + 4 + ... + 4^(level-1); level 3 starts at (64 - 1) /
// 3 = 21.
int32_t PointGridLevelStart(int32_t level) { return ((int32_t{1} << (2 * level)) - 1) / 3; }

int32_t PointGridCoordinate(double offset, double scale, int32_t side) {
  double t = offset * scale;
  // NaN lands in the first cell like any point below the box.
  if (!(t >= 0.0)) return 0;
  if (t >= side) return side - 1;
  return static_cast<int32_t>(t);
}

}  // namespace

ZnxPointLocationGrid::ZnxPointLocationGrid()
    : mCells(&kZnxElementOpsPointer), mFinest(0), mLowerX(0.0), mLowerY(0.0), mScaleX(0.0), mScaleY(0.0) {}

void ZnxPointLocationGrid::Reset(const ZnxGeoBox2& box, int32_t itemCount) {
  // The finest level is the largest, up to 11, with 2 * 4^level <= itemCount: 128 items stop at
  // level 3, since 2 * 4^4 = 512 exceeds 128.
  mFinest = 0;
  while (mFinest < kPointGridMaxLevel && (int64_t{2} << (2 * (mFinest + 1))) <= itemCount) ++mFinest;
  const int32_t side = int32_t{1} << mFinest;
  mLowerX = box.lowerX;
  mLowerY = box.lowerY;
  double w = box.upperX - box.lowerX, h = box.upperY - box.lowerY;
  // A flat box gives scale 0, so every point maps to coordinate 0 on that axis.
  mScaleX = w > 0.0 ? side / w : 0.0;
  mScaleY = h > 0.0 ? side / h : 0.0;
  const void* none = nullptr;
  mCells.Clear();
  // One null slot for each cell of levels 0 to mFinest.
  mCells.ResizeWithValue(PointGridLevelStart(mFinest + 1), &none);
}

void ZnxPointLocationGrid::CellOf(const ZnxGeoPoint2& p, int32_t* cx, int32_t* cy) const {
  const int32_t side = int32_t{1} << mFinest;
  *cx = PointGridCoordinate(p.x - mLowerX, mScaleX, side);
  *cy = PointGridCoordinate(p.y - mLowerY, mScaleY, side);
}

void ZnxPointLocationGrid::Insert(const ZnxGeoPoint2& p, void* item) {
  // Before the first Reset the table is empty and the item is dropped.
  if (mCells.Count() == 0) return;
  int32_t cx, cy;
  CellOf(p, &cx, &cy);
  for (int32_t level = mFinest; level >= 0; --level) {
    int32_t shift = mFinest - level;
    int32_t at = PointGridLevelStart(level) + ((cy >> shift) << level) + (cx >> shift);
    mCells.Get<void*>(at) = item;
  }
}

void* ZnxPointLocationGrid::Near(const ZnxGeoPoint2& p) const {
  if (mCells.Count() == 0) return nullptr;
  int32_t cx, cy;
  CellOf(p, &cx, &cy);
  // Level 0 has a single cell, so after any Insert this loop always finds an item.
  for (int32_t level = mFinest; level >= 0; --level) {
    int32_t shift = mFinest - level;
    void* item = mCells.PointerAt(PointGridLevelStart(level) + ((cy >> shift) << level) + (cx >> shift));
    if (item) return item;
  }
  return nullptr;
}
