#include "sdk/formats/dxf/znx_dxf_geometry.h"

#include <cmath>
#include <cstring>

namespace {

// Cells of eight tolerances: the cells within reach of a point are mostly one, at most two, per
// axis, and a cell holds at most 9^3 points that differ from each other.
constexpr double kCell = 8e-6;
// Beyond 2^33 two distinct doubles are more than the tolerance apart, so a coordinate is its
// own cell and is hashed by its bits.
constexpr double kExactFrom = 8589934592.0;
// The table starts small, as most meshes of a drawing are a few faces, and doubles as it fills.
constexpr size_t kFewestBuckets = 64;

struct AxisCells {
  int64_t first;
  int64_t last;
  bool exact;
};

// The cell of a value, or with `search` every cell that can hold a value within the tolerance
// of it. Division and floor never decrease, so a reach a little beyond the tolerance (by more
// than the rounding of value - reach) finds every such cell.
AxisCells CellsAround(double value, bool search) {
  if (std::fabs(value) >= kExactFrom) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {bits, bits, true};
  }
  if (!search) {
    const int64_t cell = int64_t(std::floor(value / kCell));
    return {cell, cell, false};
  }
  const double reach = 1.25 * ZnxDxfGeometry::kWeldTolerance + 4.5e-16 * std::fabs(value);
  return {int64_t(std::floor((value - reach) / kCell)), int64_t(std::floor((value + reach) / kCell)), false};
}

// The three cells mixed so that neighbouring cells land in unrelated buckets.
uint64_t CellHash(int64_t x, int64_t y, int64_t z, const AxisCells (&axes)[3]) {
  uint64_t h = uint64_t(x) * 2 + (axes[0].exact ? 1 : 0);
  h = h * 0x9e3779b97f4a7c15ULL + uint64_t(y) * 2 + (axes[1].exact ? 1 : 0);
  h = h * 0x9e3779b97f4a7c15ULL + uint64_t(z) * 2 + (axes[2].exact ? 1 : 0);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 33);
}

// Equal as ZnxVector4 compares: within the tolerance on each of x, y and z.
bool Near(const ZnxVector4& a, const ZnxVector4& b) {
  constexpr double t = ZnxDxfGeometry::kWeldTolerance;
  return !(std::fabs(a[0] - b[0]) > t) && !(std::fabs(a[1] - b[1]) > t) && !(std::fabs(a[2] - b[2]) > t);
}

}  // namespace

void ZnxDxfGeometry::BeginFace(int32_t cornerCount, int32_t colour) {
  if (colour > 0) faceRecords[0] = 1;
  faceRecords.push_back(cornerCount);
  faceRecords.push_back(colour);
}

ZnxDxfGeometry::Recent& ZnxDxfGeometry::RecentSlot(const ZnxVector4& point) {
  // The cache grows with the points, to at most kMostRecent slots: a block of a few faces,
  // read again for each insert, filled 128 KiB every time. It only repeats answers the table
  // gives, so a grown cache starts empty.
  constexpr size_t kFewestRecent = 64, kMostRecent = 4096;
  if (mRecent.size() < kMostRecent && points.size() >= mRecent.size() / 2) {
    const size_t count = mRecent.empty() ? kFewestRecent : mRecent.size() * 4;
    mRecent.assign(count < kMostRecent ? count : kMostRecent, Recent{0.0, 0.0, 0.0, -1});
  }
  uint64_t h = 0;
  for (int i = 0; i < 3; ++i) {
    uint64_t bits;
    // +0.0 and -0.0 are the same coordinate.
    const double value = point[i] == 0.0 ? 0.0 : point[i];
    std::memcpy(&bits, &value, sizeof bits);
    h = (h ^ bits) * 0x9e3779b97f4a7c15ULL;
  }
  return mRecent[(h >> 40) & (mRecent.size() - 1)];
}

int32_t ZnxDxfGeometry::AddPoint(const ZnxVector4& point, bool search) {
  if (!search) mAllSearched = false;
  Recent* recent = nullptr;
  if (mWeld && search) {
    if (mAllSearched) {
      recent = &RecentSlot(point);
      if (recent->index >= 0 && recent->x == point[0] && recent->y == point[1] && recent->z == point[2]) {
        return recent->index;
      }
    }
    const int32_t found = FindEqual(point);
    if (found >= 0) {
      if (recent && points[size_t(found)][0] == point[0] && points[size_t(found)][1] == point[1] &&
          points[size_t(found)][2] == point[2]) {
        *recent = {point[0], point[1], point[2], found};
      }
      return found;
    }
  }
  const int32_t index = int32_t(points.size());
  points.push_back(point);
  // Points that no search has met yet (a polyface's vertices) are indexed all at once by the
  // first search, so a layer of polyfaces alone never builds the table.
  if (mWeld && (search || !mHeads.empty())) Index(index);
  if (recent) *recent = {point[0], point[1], point[2], index};
  return index;
}

int32_t ZnxDxfGeometry::FindEqual(const ZnxVector4& point) {
  if (mHeads.empty()) {
    if (points.empty()) return -1;
    Rehash(kFewestBuckets);
  }
  const size_t mask = mHeads.size() - 1;
  AxisCells axes[3];
  if (mAllSearched) {
    // Most corners repeat a point exactly; it lies in the point's own cell.
    for (int i = 0; i < 3; ++i) axes[i] = CellsAround(point[i], false);
    for (int32_t i = mHeads[CellHash(axes[0].first, axes[1].first, axes[2].first, axes) & mask]; i >= 0;
         i = mNext[size_t(i)]) {
      const ZnxVector4& q = points[size_t(i)];
      if (q[0] == point[0] && q[1] == point[1] && q[2] == point[2]) return i;
    }
  }
  for (int i = 0; i < 3; ++i) axes[i] = CellsAround(point[i], true);
  int32_t best = -1;
  for (int64_t x = axes[0].first; x <= axes[0].last; ++x) {
    for (int64_t y = axes[1].first; y <= axes[1].last; ++y) {
      for (int64_t z = axes[2].first; z <= axes[2].last; ++z) {
        for (int32_t i = mHeads[CellHash(x, y, z, axes) & mask]; i >= 0; i = mNext[size_t(i)]) {
          if ((best < 0 || i < best) && Near(points[size_t(i)], point)) best = i;
        }
      }
    }
  }
  return best;
}

void ZnxDxfGeometry::Index(int32_t point) {
  mNext.resize(points.size(), -1);
  // Buckets at least as many as points keep the chains short; growing rehashes everything.
  if (points.size() > mHeads.size()) {
    Rehash(mHeads.empty() ? kFewestBuckets : mHeads.size() * 2);
    return;
  }
  AxisCells axes[3];
  for (int i = 0; i < 3; ++i) axes[i] = CellsAround(points[size_t(point)][i], false);
  int32_t& head = mHeads[CellHash(axes[0].first, axes[1].first, axes[2].first, axes) & (mHeads.size() - 1)];
  mNext[size_t(point)] = head;
  head = point;
}

void ZnxDxfGeometry::Rehash(size_t bucketCount) {
  while (bucketCount < points.size()) bucketCount *= 2;
  mHeads.assign(bucketCount, -1);
  mNext.assign(points.size(), -1);
  for (size_t i = 0; i < points.size(); ++i) Index(int32_t(i));
}
