#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "sdk/geometry/kernel/znx_point_location_grid.h"
#include "sdk/geometry/kernel/znx_pointer_index_map.h"

namespace {

TEST(ZnxPointerIndexMap, MatchesAnOrderedMapThroughGrowthAndResets) {
  std::vector<int64_t> storage(5000);
  ZnxPointerIndexMap map;
  std::mt19937 rng(17);
  // A small start grows several times; the large reset is followed by a small one, which
  // must still forget everything.
  for (int32_t expected : {4, 5000, 3}) {
    SCOPED_TRACE(expected);
    map.Reset(expected);
    std::map<const void*, int32_t> model;
    for (int32_t step = 0; step < 12000; ++step) {
      const void* key = &storage[rng() % storage.size()];
      int32_t value = static_cast<int32_t>(rng() % 100000);
      map.Set(key, value);
      model[key] = value;
    }
    ASSERT_EQ(map.Count(), static_cast<int32_t>(model.size()));
    for (const int64_t& slot : storage) {
      auto it = model.find(&slot);
      EXPECT_EQ(map.Find(&slot), it == model.end() ? -1 : it->second);
    }
    EXPECT_EQ(map.Find(nullptr), -1);
  }
  map.Reset(10);
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.Find(&storage[0]), -1);
}

TEST(ZnxPointLocationGrid, GivesTheLastItemOfTheFinestFilledCell) {
  // 128 items over the unit square: a finest level of 8 x 8 cells of 0.125.
  ZnxPointLocationGrid grid;
  grid.Reset(ZnxGeoBox2(0.0, 0.0, 1.0, 1.0), 128);
  int items[4] = {};
  EXPECT_EQ(grid.Near({0.5, 0.5}), nullptr);
  grid.Insert({0.05, 0.05}, &items[0]);
  // Only the coarsest level holds something near the far corner.
  EXPECT_EQ(grid.Near({0.95, 0.95}), &items[0]);
  grid.Insert({0.9, 0.9}, &items[1]);
  EXPECT_EQ(grid.Near({0.95, 0.95}), &items[1]);
  // Same 4 x 4 cell as item 0 (0.25 wide), different 8 x 8 cell.
  EXPECT_EQ(grid.Near({0.2, 0.2}), &items[0]);
  grid.Insert({0.06, 0.07}, &items[2]);
  EXPECT_EQ(grid.Near({0.01, 0.01}), &items[2]);
  // Outside the box and NaN fall into border cells instead of out of the table.
  EXPECT_EQ(grid.Near({-5.0, -5.0}), &items[2]);
  EXPECT_EQ(grid.Near({7.0, 7.0}), &items[1]);
  EXPECT_EQ(grid.Near({NAN, NAN}), &items[2]);
  grid.Insert({NAN, 7.0}, &items[3]);
  EXPECT_EQ(grid.Near({0.01, 0.99}), &items[3]);
  grid.Reset(ZnxGeoBox2(0.0, 0.0, 1.0, 1.0), 2);
  EXPECT_EQ(grid.Near({0.5, 0.5}), nullptr);
}

}  // namespace
