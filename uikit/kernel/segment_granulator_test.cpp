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

// Pages that start just past a 64 KiB boundary, as malloc may place them: the segment loses
// almost a whole granule to rounding its start, and its first granule is as far as it can be
// from any larger alignment.
class SysAllocJustPastAGranule : public SysAllocPagedMalloc {
 public:
  static constexpr size_t kOffset = 16;
  static constexpr size_t kSlack = 0x10000 + kOffset;
  void* Alloc(size_t size, size_t align) override {
    auto* raw = static_cast<unsigned char*>(SysAllocPagedMalloc::Alloc(size + kSlack, align));
    if (!raw) return nullptr;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + 0xFFFF) / 0x10000 * 0x10000 + kOffset;
    starts_[at] = raw;
    return reinterpret_cast<void*>(at);
  }
  bool Free(void* ptr, size_t size, size_t align) override {
    auto it = starts_.find(reinterpret_cast<uintptr_t>(ptr));
    if (it == starts_.end()) return false;
    void* raw = it->second;
    starts_.erase(it);
    return SysAllocPagedMalloc::Free(raw, size + kSlack, align);
  }

 private:
  std::map<uintptr_t, void*> starts_;
};

TEST(SegmentGranulator, AFreshSegmentHoldsItsPieceWhereverMallocPutsIt) {
  // Each piece is the largest a segment of one growth step is made for at its alignment; the
  // segment's start rounding, the alignment lead and the piece rounded to its alignment all
  // have to fit.
  const struct {
    size_t size, align;
  } cases[] = {{40000, 16384}, {32769, 16384}, {49152, 4096}, {20000, 8192}, {1, 32768}};
  for (const auto& c : cases) {
    SysAllocJustPastAGranule sys;
    SegmentGranulator g(&sys, 4096, 0x10000);
    void* p = g.Alloc(c.size, c.align);
    ASSERT_NE(p, nullptr) << c.size << " at " << c.align;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0u);
    std::memset(p, 1, c.size);
    EXPECT_TRUE(g.Free(p, c.size, c.align));
    EXPECT_EQ(sys.GetFootprint(), 0u);
  }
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
