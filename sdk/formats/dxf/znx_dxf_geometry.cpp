#include "sdk/formats/dxf/znx_dxf_geometry.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kCell = 2.5e-6;
constexpr double kReach = 1.25e-6;
// From here on two distinct doubles are more than the tolerance apart, so a coordinate is its
// own cell and is hashed by its bits.
constexpr double kExactFrom = 549755813888.0;  // 2^39

struct AxisCells {
  int64_t first;
  int64_t last;
  bool exact;
};

AxisCells CellsAround(double value, double reach) {
  if (std::fabs(value) >= kExactFrom) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {bits, bits, true};
  }
  return {int64_t(std::floor((value - reach) / kCell)), int64_t(std::floor((value + reach) / kCell)),
          false};
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

uint64_t CellHash(int64_t x, int64_t y, int64_t z, const AxisCells (&axes)[3]) {
  uint64_t h = 0;
  const int64_t cells[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) h = Mix(h, uint64_t(cells[i]) * 2 + (axes[i].exact ? 1 : 0));
  return h ^ (h >> 29);
}

}  // namespace

void ZnxDxfGeometry::BeginFace(int32_t cornerCount, int32_t colour) {
  if (colour > 0) faceRecords[0] = 1;
  faceRecords.push_back(cornerCount);
  faceRecords.push_back(colour);
}

int32_t ZnxDxfGeometry::AddPoint(const ZnxVector4& point, bool search) {
  if (mWeld && search) {
    const int32_t found = FindEqual(point);
    if (found >= 0) return found;
  }
  const int32_t index = int32_t(points.size());
  points.push_back(point);
  if (mWeld) Index(index);
  return index;
}

int32_t ZnxDxfGeometry::FindEqual(const ZnxVector4& point) const {
  if (mHeads.empty()) return -1;
  AxisCells axes[3];
  for (int i = 0; i < 3; ++i) axes[i] = CellsAround(point[i], kReach);
  const size_t mask = mHeads.size() - 1;
  int32_t best = -1;
  for (int64_t x = axes[0].first; x <= axes[0].last; ++x) {
    for (int64_t y = axes[1].first; y <= axes[1].last; ++y) {
      for (int64_t z = axes[2].first; z <= axes[2].last; ++z) {
        for (int32_t i = mHeads[CellHash(x, y, z, axes) & mask]; i >= 0; i = mNext[size_t(i)]) {
          if ((best < 0 || i < best) && points[size_t(i)] == point) best = i;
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
    Rehash(mHeads.empty() ? 1024 : mHeads.size() * 2);
    return;
  }
  AxisCells axes[3];
  for (int i = 0; i < 3; ++i) axes[i] = CellsAround(points[size_t(point)][i], 0.0);
  int32_t& head = mHeads[CellHash(axes[0].first, axes[1].first, axes[2].first, axes) & (mHeads.size() - 1)];
  mNext[size_t(point)] = head;
  head = point;
}

void ZnxDxfGeometry::Rehash(size_t bucketCount) {
  mHeads.assign(bucketCount, -1);
  mNext.assign(points.size(), -1);
  for (size_t i = 0; i < points.size(); ++i) Index(int32_t(i));
}
