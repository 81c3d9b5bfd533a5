#include "uikit/kernel/free_bins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace Calyxa {
namespace {

// An arena of 16-byte units of the test's own.
struct BinsArena {
  explicit BinsArena(size_t units) : base(static_cast<unsigned char*>(std::aligned_alloc(4096, (units * 16 + 4095) / 4096 * 4096))) {}
  ~BinsArena() { std::free(base); }
  void* At(size_t unit) const { return base + unit * 16; }
  size_t UnitOf(const void* p) const { return size_t(static_cast<const unsigned char*>(p) - base) / 16; }
  unsigned char* base;
};

// Every bin's ring: its blocks' sizes belong to it, the links agree both ways, the mask bit is set
// exactly for the non-empty bins. Answers the blocks by unit, with their sizes.
std::map<size_t, size_t> CheckBins(const FreeBins& bins, const BinsArena& arena) {
  std::map<size_t, size_t> blocks;
  for (unsigned bin = 0; bin < FreeBins::kBins; ++bin) {
    void* head = bins.GetHead(bin);
    EXPECT_EQ(head != nullptr, ((bins.GetMask() >> bin) & 1) != 0) << "bin " << bin;
    if (!head) continue;
    void* b = head;
    size_t guard = 0;
    do {
      const size_t units = FreeBins::SizeOf(b);
      EXPECT_EQ(FreeBins::BinOf(units), bin);
      // The boundary tag repeats the size bits of the first two words.
      const auto* w = static_cast<const uintptr_t*>(b);
      const auto* tail = reinterpret_cast<const uintptr_t*>(static_cast<const unsigned char*>(b) + (units - 1) * 16);
      EXPECT_EQ(tail[0] & 15, w[0] & 15);
      EXPECT_EQ(tail[1] & 15, w[1] & 15);
      EXPECT_EQ(FreeBins::SizeBefore(static_cast<const unsigned char*>(b) + units * 16), units);
      blocks[arena.UnitOf(b)] = units;
      b = FreeBins::NextOf(b);
    } while (b != head && ++guard < 100000);
  }
  return blocks;
}

TEST(FreeBins, BinsByUnitsAndTheLowestBinThatServes) {
  const struct {
    size_t units;
    unsigned bin;
  } bins[] = {{1, 0}, {2, 1}, {63, 62}, {64, 63}, {200, 63}, {255, 63}};
  for (const auto& c : bins) EXPECT_EQ(FreeBins::BinOf(c.units), c.bin) << c.units;

  BinsArena arena(1024);
  FreeBins fb;
  EXPECT_FALSE(fb.Insert(arena.At(0), 0, nullptr));
  EXPECT_FALSE(fb.Insert(arena.At(0), 256, nullptr));
  EXPECT_FALSE(fb.Insert(arena.base + 8, 4, nullptr));
  EXPECT_EQ(fb.GetMask(), 0u);
  // Only bin 40 holds blocks: a request for 10 units takes its first (the last filed).
  ASSERT_TRUE(fb.Insert(arena.At(0), 41, arena.base));
  ASSERT_TRUE(fb.Insert(arena.At(100), 41, arena.base));
  EXPECT_EQ(fb.GetMask(), uint64_t(1) << 40);
  EXPECT_EQ(FreeBins::PageOf(arena.At(100)), arena.base);
  EXPECT_EQ(fb.PopAtLeast(10), arena.At(100));
  EXPECT_EQ(fb.PopAtLeast(42), nullptr);
  EXPECT_EQ(fb.PopAtLeast(41), arena.At(0));
  EXPECT_EQ(fb.GetMask(), 0u);
  // The last bin mixes sizes: 100 units skips the 64-unit block at its front.
  ASSERT_TRUE(fb.Insert(arena.At(300), 120, nullptr));
  ASSERT_TRUE(fb.Insert(arena.At(200), 64, nullptr));
  EXPECT_EQ(fb.PopAtLeast(130), nullptr);
  EXPECT_EQ(fb.PopAtLeast(100), arena.At(300));
  EXPECT_EQ(fb.GetMask(), uint64_t(1) << 63);
  EXPECT_EQ(fb.PopAtLeast(1), arena.At(200));
}

TEST(FreeBins, FindFitHonoursTheAlignment) {
  BinsArena arena(1024);
  FreeBins fb;
  // A 6-unit block one unit past a 256-byte boundary has no aligned room for 4 units; a 20-unit
  // one from unit 33 has (from unit 48).
  ASSERT_TRUE(fb.Insert(arena.At(1), 6, nullptr));
  ASSERT_TRUE(fb.Insert(arena.At(33), 20, nullptr));
  EXPECT_EQ(fb.FindFit(4, 255), arena.At(33));
  EXPECT_EQ(FreeBins::AlignUp(reinterpret_cast<uintptr_t>(arena.At(33)), 255), reinterpret_cast<uintptr_t>(arena.At(48)));
  EXPECT_EQ(fb.FindFit(4, 255), nullptr);
  EXPECT_EQ(fb.FindFit(4, 15), arena.At(1));
}

TEST(FreeBins, FreeAndMergeReadsTheBoundaryTags) {
  BinsArena arena(1024);
  FreeBins fb;
  ASSERT_TRUE(fb.Insert(arena.At(0), 5, arena.base));
  ASSERT_TRUE(fb.Insert(arena.At(9), 2, arena.base));
  // Units 5-8 are freed between them.
  void* merged = fb.FreeAndMerge(arena.At(5), 4, true, true, arena.base);
  EXPECT_EQ(merged, arena.At(0));
  EXPECT_EQ(FreeBins::SizeOf(merged), 11u);
  EXPECT_EQ(FreeBins::PageOf(merged), arena.base);
  EXPECT_EQ(fb.GetMask(), uint64_t(1) << 10);
  // A merge past 255 units is left undone rather than mis-sized.
  ASSERT_TRUE(fb.Insert(arena.At(20), 250, nullptr));
  void* alone = fb.FreeAndMerge(arena.At(11), 9, true, true, nullptr);
  EXPECT_EQ(alone, arena.At(0));
  EXPECT_EQ(FreeBins::SizeOf(alone), 20u);
  EXPECT_EQ(FreeBins::SizeOf(arena.At(20)), 250u);
}

// Random allocations (first fit at random alignments, split by the caller) and frees that merge
// with whichever neighbours are free, against a plain map of the busy ranges.
TEST(FreeBins, RandomUseMatchesAModel) {
  constexpr size_t kUnits = 255;
  BinsArena arena(kUnits);
  FreeBins fb;
  fb.FreeAndMerge(arena.At(0), kUnits, false, false, arena.base);
  std::map<size_t, size_t> busy;  // unit -> units
  std::mt19937 rng(115);
  auto isBusy = [&](size_t unit) {
    auto it = busy.upper_bound(unit);
    if (it == busy.begin()) return false;
    --it;
    return unit < it->first + it->second;
  };
  for (int step = 0; step < 4000; ++step) {
    if (busy.empty() || rng() % 3 != 0) {
      const size_t want = 1 + rng() % 24;
      const uintptr_t mask = (uintptr_t(16) << (rng() % 4)) - 1;
      void* b = fb.FindFit(want, mask);
      if (!b) continue;
      const size_t at = arena.UnitOf(b), units = FreeBins::SizeOf(b);
      const size_t start = arena.UnitOf(reinterpret_cast<void*>(FreeBins::AlignUp(reinterpret_cast<uintptr_t>(b), mask)));
      ASSERT_LE(start + want, at + units);
      for (size_t u = at; u < at + units; ++u) ASSERT_FALSE(isBusy(u)) << "a free block over busy unit " << u;
      if (start > at) fb.Insert(arena.At(at), start - at, arena.base);
      if (at + units > start + want) fb.Insert(arena.At(start + want), at + units - start - want, arena.base);
      busy[start] = want;
    } else {
      auto it = busy.begin();
      std::advance(it, rng() % busy.size());
      const size_t at = it->first, units = it->second;
      busy.erase(it);
      const bool left = at > 0 && !isBusy(at - 1), right = at + units < kUnits && !isBusy(at + units);
      fb.FreeAndMerge(arena.At(at), units, left, right, arena.base);
    }
    const auto blocks = CheckBins(fb, arena);
    size_t freeUnits = 0;
    for (const auto& [at, units] : blocks) freeUnits += units;
    size_t busyUnits = 0;
    for (const auto& [at, units] : busy) busyUnits += units;
    ASSERT_EQ(freeUnits + busyUnits, kUnits) << "step " << step;
  }
  while (!busy.empty()) {
    const auto it = busy.begin();
    const size_t at = it->first, units = it->second;
    busy.erase(it);
    fb.FreeAndMerge(arena.At(at), units, at > 0 && !isBusy(at - 1), at + units < kUnits && !isBusy(at + units),
                    arena.base);
  }
  const auto blocks = CheckBins(fb, arena);
  ASSERT_EQ(blocks.size(), 1u) << "everything merged back";
  EXPECT_EQ(blocks.begin()->second, kUnits);
}

}  // namespace
}  // namespace Calyxa
