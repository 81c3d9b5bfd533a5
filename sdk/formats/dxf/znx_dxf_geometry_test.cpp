/*
 * Checks ZnxDxfGeometry's welding against a plain search over all earlier points, with random
 * points and copies of earlier points shifted just inside or outside 1e-6 per axis. It also checks
 * that with welding on, points added without a search are still found by a later searching add,
 * and that with welding off equal points stay apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sdk/formats/dxf/znx_dxf_geometry.h"

namespace {

// The first earlier point within 1e-6 on every axis, by a search over all of them.
int32_t FirstEqual(const std::vector<ZnxVector4>& points, const ZnxVector4& p) {
  for (size_t i = 0; i < points.size(); ++i) {
    bool equal = true;
    for (int k = 0; k < 3; ++k) equal = equal && std::fabs(points[i][k] - p[k]) <= 1e-6;
    if (equal) return int32_t(i);
  }
  return -1;
}

TEST(DxfGeometry, WeldingFindsTheFirstEqualPointAsASearchWould) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  // Near cell edges, near-duplicates a little inside and outside the tolerance, large values.
  const double scales[] = {1.0, 8e-6, 1e3, 1e9};
  for (double scale : scales) {
    SCOPED_TRACE(scale);
    ZnxDxfGeometry geometry(true);
    std::vector<ZnxVector4> model;
    for (int n = 0; n < 4000; ++n) {
      ZnxVector4 p(unit(random) * scale, unit(random) * scale, unit(random) * scale, 1.0);
      // Six draws in ten (0 to 5 of 0 to 9) copy an earlier distinct point and shift each axis:
      // 0.9e-6, -0.99e-6 and 0.5e-6 stay within the tolerance of it, while 1.1e-6 falls outside.
      if (!model.empty() && pick(random) < 6) {
        p = model[size_t(random() % model.size())];
        const double offsets[] = {0.0, 0.9e-6, -0.99e-6, 1.1e-6, 0.5e-6};
        for (int k = 0; k < 3; ++k) p[k] += offsets[random() % 5];
      }
      const int32_t expected = FirstEqual(model, p);
      const int32_t index = geometry.AddPoint(p, true);
      // The model keeps only distinct points, so its indices match the geometry's, and a point
      // with no match must take the next index, model.size().
      if (expected >= 0) {
        ASSERT_EQ(index, expected) << n;
      } else {
        ASSERT_EQ(index, int32_t(model.size())) << n;
        model.push_back(p);
      }
    }
    EXPECT_EQ(geometry.PointCount(), int32_t(model.size()));
  }
}

TEST(DxfGeometry, PointsAddedWithoutSearchAreStillFoundUnlessWeldingIsOff) {
  ZnxDxfGeometry welded(true);
  EXPECT_EQ(welded.AddPoint(ZnxVector4(1, 2, 3, 1), false), 0);
  EXPECT_EQ(welded.AddPoint(ZnxVector4(1, 2, 3, 1), false), 1);
  // Index 0, not 1: the first equal point is found even though no earlier point was added with a
  // search.
  EXPECT_EQ(welded.AddPoint(ZnxVector4(1, 2, 3.0000005, 1), true), 0);
  ZnxDxfGeometry separate(false);
  EXPECT_EQ(separate.AddPoint(ZnxVector4(1, 2, 3, 1), true), 0);
  EXPECT_EQ(separate.AddPoint(ZnxVector4(1, 2, 3, 1), true), 1);
}

}  // namespace
