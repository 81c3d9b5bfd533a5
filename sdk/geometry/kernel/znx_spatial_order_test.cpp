#include "sdk/geometry/kernel/znx_spatial_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

TEST(ZnxSpatialOrder, HilbertCurveVisitsEveryCellOnceThroughNeighbours) {
  for (int bits : {1, 2, 5}) {
    SCOPED_TRACE(bits);
    const uint32_t side = uint32_t{1} << bits;
    std::vector<int> cellAt(static_cast<size_t>(side) * side, -1);
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x) {
        uint64_t d = ZnxHilbertIndex(x, y, bits);
        ASSERT_LT(d, cellAt.size());
        EXPECT_EQ(cellAt[d], -1) << "two cells share position " << d;
        cellAt[d] = static_cast<int>(y * side + x);
      }
    // It starts in a corner and each step moves to an edge neighbour.
    EXPECT_EQ(cellAt[0], 0);
    for (size_t d = 1; d < cellAt.size(); ++d) {
      int ax = cellAt[d - 1] % static_cast<int>(side), ay = cellAt[d - 1] / static_cast<int>(side);
      int bx = cellAt[d] % static_cast<int>(side), by = cellAt[d] / static_cast<int>(side);
      EXPECT_EQ(std::abs(ax - bx) + std::abs(ay - by), 1) << "step " << d;
    }
  }
}

std::vector<ZnxGeoPoint2> OrderedPositions(const std::vector<ZnxGeoPoint2>& points) {
  ZnxGenericArray order(&kZnxElementOpsInt32);
  ZnxSpatialInsertionOrder(points.data(), static_cast<int32_t>(points.size()), order);
  EXPECT_EQ(order.Count(), static_cast<int32_t>(points.size()));
  std::vector<bool> seen(points.size(), false);
  std::vector<ZnxGeoPoint2> positions;
  for (int32_t k = 0; k < order.Count(); ++k) {
    int32_t i = order.Get<int32_t>(k);
    EXPECT_TRUE(i >= 0 && i < static_cast<int32_t>(points.size()) && !seen[static_cast<size_t>(i)]);
    if (i < 0 || i >= static_cast<int32_t>(points.size())) continue;
    seen[static_cast<size_t>(i)] = true;
    positions.push_back(points[static_cast<size_t>(i)]);
  }
  return positions;
}

TEST(ZnxSpatialOrder, DependsOnPositionsNotOnStorageOrder) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> coord(-5.0, 5.0);
  std::vector<ZnxGeoPoint2> points;
  for (int i = 0; i < 3000; ++i) points.push_back({coord(rng), coord(rng)});
  // Points on a grid and on a line, whose coordinates repeat.
  for (int i = 0; i < 400; ++i) points.push_back({double(i % 20), double(i / 20)});
  for (int i = 0; i < 100; ++i) points.push_back({0.5 * i, 1.0});
  std::vector<ZnxGeoPoint2> expected = OrderedPositions(points);
  auto same = [](const std::vector<ZnxGeoPoint2>& a, const std::vector<ZnxGeoPoint2>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ZnxGeoPoint2& p, const ZnxGeoPoint2& q) { return p.x == q.x && p.y == q.y; });
  };
  for (int round = 0; round < 3; ++round) {
    std::shuffle(points.begin(), points.end(), rng);
    EXPECT_TRUE(same(OrderedPositions(points), expected)) << "round " << round;
  }

  // Neighbours in the order are neighbours in the plane. A random order steps about half the
  // box's width each time; a curve through n points about sqrt(area / n), once per round
  // (the rounds' lengths add up to about 3.4 times the last one's). Here that is a tenth of
  // the random walk's length; a quarter leaves room.
  auto travel = [](const std::vector<ZnxGeoPoint2>& path) {
    double sum = 0.0;
    for (size_t k = 1; k < path.size(); ++k) sum += Distance(path[k - 1], path[k]);
    return sum;
  };
  EXPECT_LT(travel(expected), travel(points) / 4);

  ZnxGenericArray empty(&kZnxElementOpsInt32);
  ZnxSpatialInsertionOrder(points.data(), 0, empty);
  EXPECT_EQ(empty.Count(), 0);
}

}  // namespace
