#include "uikit/orl/text/rect_packer.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace Calyxa::Orl {
namespace {

struct Box {
  uint32_t bin, x, y, w, h;
};

class RectPackerTest : public Testing::KitTest {
 protected:
  // The placements by id, with each one's bin; every id at most once.
  std::map<uint32_t, Box> Placed(const RectPacker& p, const std::map<uint32_t, std::pair<uint32_t, uint32_t>>& sizes) {
    std::map<uint32_t, Box> out;
    for (uint32_t b = 0; b < p.GetBinCount(); ++b) {
      const RectPacker::Bin bin = p.GetBin(b);
      EXPECT_GT(bin.Count, 0u);
      for (uint32_t k = bin.First; k < bin.First + bin.Count; ++k) {
        const RectPacker::Placement& r = p.GetPlacement(k);
        EXPECT_EQ(out.count(r.Id), 0u) << "id placed twice: " << r.Id;
        const auto& s = sizes.at(r.Id);
        out[r.Id] = {b, r.X, r.Y, s.first, s.second};
      }
    }
    return out;
  }
};

TEST_F(RectPackerTest, SmallCases) {
  struct Case {
    std::vector<std::vector<uint32_t>> rects;  // w, h, id
    size_t bins;
    std::vector<std::vector<uint32_t>> where;  // id, bin, x, y
    std::vector<uint32_t> leftOut;
  };
  const Case cases[] = {
      {{{600, 600, 1}, {500, 500, 2}}, 2, {{1, 0, 0, 0}, {2, 1, 0, 0}}, {}},
      // The lower one goes to the right of the taller one.
      {{{500, 400, 1}, {500, 500, 2}}, 1, {{2, 0, 0, 0}, {1, 0, 500, 0}}, {}},
      // Equal heights: the widest first.
      {{{200, 20, 1}, {300, 20, 2}}, 1, {{2, 0, 0, 0}, {1, 0, 300, 0}}, {}},
      // Larger than the bin: left out, and its fresh bin adds no entry.
      {{{2000, 10, 7}}, 0, {}, {7}},
      {{{600, 600, 1}, {10, 1025, 9}, {500, 500, 2}}, 2, {{1, 0, 0, 0}, {2, 1, 0, 0}}, {9}},
      // The free part below the first is filled after the right part.
      {{{1000, 600, 1}, {24, 600, 2}, {1024, 424, 3}}, 1, {{1, 0, 0, 0}, {2, 0, 1000, 0}, {3, 0, 0, 600}}, {}},
  };
  for (const Case& c : cases) {
    RectPacker p;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> sizes;
    for (const auto& r : c.rects) {
      ASSERT_TRUE(p.AddRect(r[0], r[1], r[2]));
      sizes[r[2]] = {r[0], r[1]};
    }
    ASSERT_TRUE(p.Pack());
    EXPECT_EQ(p.GetBinCount(), c.bins);
    const auto placed = Placed(p, sizes);
    EXPECT_EQ(placed.size(), c.where.size());
    for (const auto& w : c.where) {
      ASSERT_EQ(placed.count(w[0]), 1u) << "id " << w[0];
      const Box& b = placed.at(w[0]);
      EXPECT_EQ(b.bin, w[1]) << "id " << w[0];
      EXPECT_EQ(b.x, w[2]) << "id " << w[0];
      EXPECT_EQ(b.y, w[3]) << "id " << w[0];
    }
    ASSERT_EQ(p.GetLeftOutCount(), c.leftOut.size());
    for (size_t i = 0; i < c.leftOut.size(); ++i) EXPECT_EQ(p.GetLeftOut(i), c.leftOut[i]);
  }
}

TEST_F(RectPackerTest, RefusesWhatItCannotRecord) {
  RectPacker p;
  EXPECT_FALSE(p.AddRect(0, 5, 1));
  EXPECT_FALSE(p.AddRect(5, 0, 1));
  EXPECT_FALSE(p.AddRect(5, 5, 0x80000000u));
  EXPECT_TRUE(p.AddRect(5, 5, RectPacker::kMaxId));
  EXPECT_TRUE(p.Pack());
  ASSERT_EQ(p.GetPlacementCount(), 1u);
  EXPECT_EQ(p.GetPlacement(0).Id, RectPacker::kMaxId);
  // Packing again gives the same result; an empty packer packs to nothing.
  EXPECT_TRUE(p.Pack());
  EXPECT_EQ(p.GetPlacementCount(), 1u);
  p.Clear();
  EXPECT_TRUE(p.Pack());
  EXPECT_EQ(p.GetBinCount(), 0u);
}

// Random sets against the packing's invariants: each placed rectangle lies inside its bin and
// overlaps no other; every rectangle that fits a bin is placed and the others are left out.
TEST_F(RectPackerTest, RandomSetsKeepTheInvariants) {
  std::mt19937 rng(86);
  for (int set = 0; set < 1000; ++set) {
    RectPacker p;
    // Now and then a bin too tall for the packer's table of heights, and a set large enough
    // for its radix sort.
    const uint32_t binW = 64 + rng() % 192, binH = set % 97 == 3 ? 70000 + rng() % 1000 : 64 + rng() % 192;
    p.SetBinSize(binW, binH);
    const uint32_t n = set % 50 == 7 ? 300 + rng() % 500 : 1 + rng() % 60;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> sizes;
    for (uint32_t id = 0; id < n; ++id) {
      const uint32_t w = 1 + rng() % (binW + 20), h = 1 + rng() % (binH / 2 + 20);
      ASSERT_TRUE(p.AddRect(w, h, id));
      sizes[id] = {w, h};
    }
    ASSERT_TRUE(p.Pack());
    const auto placed = Placed(p, sizes);
    std::vector<std::vector<Box>> byBin(p.GetBinCount());
    for (const auto& [id, b] : placed) {
      EXPECT_LE(b.x + b.w, binW) << "set " << set;
      EXPECT_LE(b.y + b.h, binH) << "set " << set;
      for (const Box& o : byBin[b.bin]) {
        const bool apart = b.x + b.w <= o.x || o.x + o.w <= b.x || b.y + b.h <= o.y || o.y + o.h <= b.y;
        EXPECT_TRUE(apart) << "set " << set << ": overlap in bin " << b.bin;
      }
      byBin[b.bin].push_back(b);
    }
    size_t fitting = 0;
    for (const auto& [id, s] : sizes) fitting += s.first <= binW && s.second <= binH;
    EXPECT_EQ(placed.size(), fitting) << "set " << set;
    EXPECT_EQ(p.GetLeftOutCount(), n - fitting) << "set " << set;
    for (size_t i = 0; i < p.GetLeftOutCount(); ++i) EXPECT_EQ(placed.count(p.GetLeftOut(i)), 0u);
  }
}

// Rectangles that fit no bin are all left out, in the packing order: tallest first, widest first
// among equal heights, then by id. Large sets are sorted another way than small ones.
TEST_F(RectPackerTest, LeftOutRectanglesComeInThePackingOrder) {
  std::mt19937 rng(128);
  for (uint32_t n : {5u, 255u, 256u, 3000u}) {
    RectPacker p;
    p.SetBinSize(10, 10);
    std::vector<RectPacker::Rect> rects;
    for (uint32_t i = 0; i < n; ++i) {
      // Sizes and ids across several bytes, with many ties.
      const uint32_t w = 11 + rng() % 3 * 300, h = 1 + rng() % 4 * 70000, id = rng() % 2 ? rng() % 0x7FFFFFFF : rng() % 8;
      rects.push_back({w, h, id});
      ASSERT_TRUE(p.AddRect(w, h, id));
    }
    ASSERT_TRUE(p.Pack());
    EXPECT_EQ(p.GetBinCount(), 0u);
    std::sort(rects.begin(), rects.end(), [](const RectPacker::Rect& a, const RectPacker::Rect& b) {
      if (a.Height != b.Height) return a.Height > b.Height;
      return a.Width != b.Width ? a.Width > b.Width : a.Id < b.Id;
    });
    ASSERT_EQ(p.GetLeftOutCount(), n);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(p.GetLeftOut(i), rects[i].Id) << n << " rectangles, at " << i;
  }
}

// Placement nests as deep as a bin holds rectangles in a row: 65,536 single pixels fill one bin
// without growing the call stack.
TEST_F(RectPackerTest, ManyTinyRectanglesFillOneBin) {
  RectPacker p;
  p.SetBinSize(256, 256);
  for (uint32_t id = 0; id < 65536; ++id) ASSERT_TRUE(p.AddRect(1, 1, id));
  ASSERT_TRUE(p.Pack());
  EXPECT_EQ(p.GetBinCount(), 1u);
  EXPECT_EQ(p.GetPlacementCount(), 65536u);
  EXPECT_EQ(p.GetLeftOutCount(), 0u);
}

}  // namespace
}  // namespace Calyxa::Orl
