#include "uikit/kernel/segment_granulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

namespace Calyxa {
namespace {

TEST(SegmentGranulator, TheOnlyPieceFreedGivesTheSegmentBack) {
  SysAllocPagedMalloc sys;
  SegmentGranulator g(&sys, 4096, 0x10000);
  void* p = g.Alloc(5000, 4096);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(g.GetSegmentCount(), 1u);
  EXPECT_GT(sys.GetFootprint(), 0u);
  EXPECT_FALSE(g.Free(&sys, 16, 4096)) << "an address in no segment";
  EXPECT_TRUE(g.Free(p, 5000, 4096));
  EXPECT_EQ(g.GetSegmentCount(), 0u);
  EXPECT_EQ(g.GetFootprint(), 0u);
  EXPECT_EQ(sys.GetFootprint(), 0u);
}

// Random allocations, frees and in-place resizes over many segments against a plain model: each
// piece keeps its fill byte, none overlaps another, and all segments go back at the end.
TEST(SegmentGranulator, RandomUseMatchesAModel) {
  SysAllocPagedMalloc sys;
  SegmentGranulator g(&sys, 4096, 0x10000);
  struct Piece {
    size_t size, align;
    unsigned char fill;
  };
  std::map<uintptr_t, Piece> live;
  std::mt19937 rng(115);
  auto check = [&](uintptr_t at, const Piece& piece) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    for (size_t i = 0; i < piece.size; i += 509) ASSERT_EQ(bytes[i], piece.fill);
    ASSERT_EQ(bytes[piece.size - 1], piece.fill);
  };
  for (int step = 0; step < 3000; ++step) {
    const unsigned op = unsigned(rng() % 10);
    if (op < 5 || live.empty()) {
      const size_t size = 1 + rng() % 40000, align = size_t(4096) << (rng() % 3);
      void* p = g.Alloc(size, align);
      ASSERT_NE(p, nullptr);
      const auto at = reinterpret_cast<uintptr_t>(p);
      ASSERT_EQ(at % align, 0u);
      auto next = live.lower_bound(at);
      if (next != live.end()) {
        ASSERT_LE(at + size, next->first) << "overlaps the next piece";
      }
      if (next != live.begin()) {
        ASSERT_LE(std::prev(next)->first + std::prev(next)->second.size, at);
      }
      const auto fill = static_cast<unsigned char>(rng());
      std::memset(p, fill, size);
      live[at] = {size, align, fill};
      continue;
    }
    auto it = live.begin();
    std::advance(it, rng() % live.size());
    check(it->first, it->second);
    if (op < 8) {
      ASSERT_TRUE(g.Free(reinterpret_cast<void*>(it->first), it->second.size, it->second.align));
      live.erase(it);
    } else {
      const size_t newSize = 1 + rng() % 40000;
      if (g.ResizeInPlace(reinterpret_cast<void*>(it->first), it->second.size, newSize, it->second.align)) {
        auto next = std::next(it);
        if (next != live.end()) {
          ASSERT_LE(it->first + newSize, next->first);
        }
        if (newSize > it->second.size) std::memset(reinterpret_cast<void*>(it->first), it->second.fill, newSize);
        it->second.size = newSize;
      }
    }
  }
  EXPECT_GT(g.GetSegmentCount(), 1u);
  for (const auto& [at, piece] : live) {
    check(at, piece);
    ASSERT_TRUE(g.Free(reinterpret_cast<void*>(at), piece.size, piece.align));
  }
  EXPECT_EQ(g.GetSegmentCount(), 0u);
  EXPECT_EQ(sys.GetFootprint(), 0u);
}

}  // namespace
}  // namespace Calyxa
