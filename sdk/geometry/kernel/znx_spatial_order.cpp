#include "sdk/geometry/kernel/znx_spatial_order.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "sdk/geometry/kernel/znx_geo_box.h"

namespace {

// Cells per axis of the Hilbert grid: 2^28, far finer than any point count we see, so only
// points closer than 2^-28 of the box share a cell (and are then ordered by coordinates).
constexpr int kSpatialOrderBits = 28;
// The first round holds at least about this many points, so the rounds before it are not
// just a handful of points each. An int32 count of points then makes at most 25 rounds, whose
// number fits in the 8 bits above the curve's 56.
constexpr int32_t kSpatialOrderFirstRound = 64;

// The round in the top bits, the position along the curve below: one key to compare.
struct SpatialOrderEntry {
  uint64_t key;
  int32_t index;
};

uint64_t SpatialOrderMix(uint64_t z) {
  // splitmix64's finaliser: every input bit reaches every output bit.
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

uint64_t SpatialOrderBits(double d) {
  // -0.0 and 0.0 are the same point.
  if (d == 0.0) d = 0.0;
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

uint32_t SpatialOrderCell(double offset, double scale) {
  const double side = static_cast<double>(uint32_t{1} << kSpatialOrderBits);
  double t = offset * scale;
  if (!(t >= 0.0)) return 0;
  if (t >= side) return (uint32_t{1} << kSpatialOrderBits) - 1;
  return static_cast<uint32_t>(t);
}

}  // namespace

uint64_t ZnxHilbertIndex(uint32_t x, uint32_t y, int bits) {
  uint64_t d = 0;
  for (uint32_t s = uint32_t{1} << (bits - 1); s > 0; s >>= 1) {
    uint32_t rx = (x & s) ? 1 : 0;
    uint32_t ry = (y & s) ? 1 : 0;
    d += static_cast<uint64_t>(s) * s * ((3 * rx) ^ ry);
    // Turn the rest of the grid so that the curve through this quadrant starts and ends
    // where its neighbours join it; only the bits below s matter from here on.
    if (ry == 0) {
      if (rx == 1) {
        x = ~x;
        y = ~y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

void ZnxSpatialInsertionOrder(const ZnxGeoPoint2* points, int32_t n, ZnxGenericArray& order) {
  order.Clear();
  if (n <= 0) return;
  ZnxGeoBox2 box = BoundingBox(n, points);
  const double side = static_cast<double>(uint32_t{1} << kSpatialOrderBits);
  double w = box.upperX - box.lowerX, h = box.upperY - box.lowerY;
  // One scale for both axes keeps the cells square, so the curve's neighbours are near in
  // both directions.
  double extent = std::max(w, h);
  double scale = extent > 0.0 ? side / extent : 0.0;

  // A point's round comes from a hash of its coordinates: it joins round k from the end with
  // probability 2^-(k+1), as in a random choice, but the same point always lands in the same
  // round whatever its index.
  int32_t lastRound = 0;
  while ((static_cast<int64_t>(kSpatialOrderFirstRound) << (lastRound + 1)) <= n) ++lastRound;

  std::vector<SpatialOrderEntry> entries(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const ZnxGeoPoint2& p = points[i];
    uint64_t hash = SpatialOrderMix(SpatialOrderMix(SpatialOrderBits(p.x)) ^ SpatialOrderBits(p.y));
    int32_t fromEnd = 0;
    while (fromEnd < lastRound && (hash & 1)) {
      ++fromEnd;
      hash >>= 1;
    }
    SpatialOrderEntry& e = entries[static_cast<size_t>(i)];
    uint32_t cx = SpatialOrderCell(p.x - box.lowerX, scale);
    uint32_t cy = SpatialOrderCell(p.y - box.lowerY, scale);
    e.key = static_cast<uint64_t>(lastRound - fromEnd) << (2 * kSpatialOrderBits) |
            ZnxHilbertIndex(cx, cy, kSpatialOrderBits);
    e.index = i;
  }
  std::sort(entries.begin(), entries.end(), [points](const SpatialOrderEntry& a, const SpatialOrderEntry& b) {
    if (a.key != b.key) return a.key < b.key;
    // Points in one cell: by coordinates, and equal points by index.
    const ZnxGeoPoint2& p = points[a.index];
    const ZnxGeoPoint2& q = points[b.index];
    if (p.x != q.x) return p.x < q.x;
    if (p.y != q.y) return p.y < q.y;
    return a.index < b.index;
  });
  order.Reserve(n);
  for (const SpatialOrderEntry& e : entries) order.Push(&e.index);
}
