#include "sdk/foundation/znx_default_allocator.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/virtual_memory.h"

namespace {

constexpr size_t kMapThreshold = 256 * 1024;

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// True while the page holding p is mapped in this process.
bool PageMapped(const void* p) {
  uintptr_t page = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(sysconf(_SC_PAGESIZE)) - 1);
  unsigned char residency = 0;
  return mincore(reinterpret_cast<void*>(page), 1, &residency) == 0;
}

// Makes sure the space holds a top chunk, so that large requests are mapped on their own.
void WarmUp() {
  static void* keep = ZnxDefaultMalloc(16);
  ASSERT_NE(keep, nullptr);
}

// Takes every free chunk that could meet a request of `size`, so that the next such request
// has to go to the system whatever earlier tests left behind. The blocks taken stay in `held`.
void DrainFreeChunks(size_t size, std::vector<void*>& held) {
  for (;;) {
    size_t before = ZnxDefaultAllocatorFootprint();
    void* p = ZnxDefaultMalloc(size);
    ASSERT_NE(p, nullptr);
    held.push_back(p);
    if (ZnxDefaultAllocatorFootprint() != before) return;
  }
}

void FreeAll(std::vector<void*>& blocks) {
  for (void* p : blocks) ZnxDefaultFree(p);
  blocks.clear();
}

// Byte pattern that differs per block and per offset.
inline unsigned char PatternByte(uint32_t seed, size_t i) {
  return static_cast<unsigned char>((seed * 2654435761u + i * 131u + (i >> 8)) >> 3);
}

// Large blocks are patterned at their ends and on a stride so the test stays quick.
template <typename Fn>
void ForEachPatterned(size_t size, Fn fn) {
  if (size <= 4096) {
    for (size_t i = 0; i < size; ++i) fn(i);
    return;
  }
  const size_t stride = size > 65536 ? 20000 : 4000;
  for (size_t i = 0; i < 1024; ++i) fn(i);
  for (size_t i = 1024; i + 1024 < size; i += stride) {
    for (size_t j = i; j < i + 64; ++j) fn(j);
  }
  for (size_t i = size - 1024; i < size; ++i) fn(i);
}

void Fill(void* block, size_t size, uint32_t seed) {
  auto* b = static_cast<unsigned char*>(block);
  ForEachPatterned(size, [&](size_t i) { b[i] = PatternByte(seed, i); });
}

// Checks the bytes Fill(block, size, seed) wrote, up to `limit` when the block has since shrunk.
bool Intact(const void* block, size_t size, uint32_t seed, size_t limit = SIZE_MAX) {
  auto* b = static_cast<const unsigned char*>(block);
  bool ok = true;
  ForEachPatterned(size, [&](size_t i) { ok = ok && (i >= limit || b[i] == PatternByte(seed, i)); });
  return ok;
}

TEST(ZnxDefaultAllocator, FirstRequestOfTheProcessBuildsASegment) {
  // Needs a process whose space is untouched: the check runs in a fresh copy of this program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    bool ok = ZnxDefaultAllocatorFootprint() == 0;
    constexpr size_t kSize = 3 << 20;
    void* big = ZnxDefaultMalloc(kSize);
    size_t footprint = ZnxDefaultAllocatorFootprint();
    // One segment: the request plus segment overhead, rounded to whole granules.
    size_t g = platform::AllocationGranularity();
    size_t expected = (kSize + 16 + 96 + g - 1) & ~(g - 1);
    ok = ok && big && !ZnxDefaultIsMappedBlock(big) && footprint == expected;
    // Freed into the top chunk, which now exceeds the trim threshold; the segment is one
    // mapping, so no tail of it can go back and the space stays as it was.
    ZnxDefaultFree(big);
    ok = ok && ZnxDefaultAllocatorFootprint() == footprint && ZnxDefaultAllocatorIsConsistent();
    // The same request is met again from the top.
    big = ZnxDefaultMalloc(kSize);
    ok = ok && big && !ZnxDefaultIsMappedBlock(big) && ZnxDefaultAllocatorFootprint() == footprint;
    ZnxDefaultFree(big);
    ok = ok && ZnxDefaultAllocatorIsConsistent();
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(ZnxDefaultAllocator, ChunkSizesFollowRequests) {
  struct Case {
    size_t request;
    size_t usable;
  };
  // Chunks are multiples of 16 with one word of overhead and at least 32 bytes.
  const Case cases[] = {{0, 24},    {1, 24},    {22, 24},   {23, 24},   {24, 24},
                        {25, 40},   {40, 40},   {41, 56},   {232, 232}, {233, 248},
                        {248, 248}, {249, 264}, {1000, 1000}};
  for (const Case& c : cases) {
    void* p = ZnxDefaultMalloc(c.request);
    ASSERT_NE(p, nullptr) << c.request;
    EXPECT_TRUE(Aligned16(p)) << c.request;
    EXPECT_EQ(ZnxDefaultUsableSize(p), c.usable) << c.request;
    std::memset(p, 0xEE, ZnxDefaultUsableSize(p));
    ZnxDefaultFree(p);
  }
  EXPECT_EQ(ZnxDefaultUsableSize(nullptr), 0u);
  ZnxDefaultFree(nullptr);
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());
}

TEST(ZnxDefaultAllocator, ImpossibleRequestsFail) {
  void* keep = ZnxDefaultMalloc(64);
  ASSERT_NE(keep, nullptr);
  std::memset(keep, 0x3C, 64);
  for (size_t size : {SIZE_MAX, SIZE_MAX - 127, SIZE_MAX / 2 + 1}) {
    EXPECT_EQ(ZnxDefaultMalloc(size), nullptr) << size;
    EXPECT_EQ(ZnxDefaultRealloc(keep, size), nullptr) << size;
  }
  // A failed reallocation leaves the block as it was.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(static_cast<unsigned char*>(keep)[i], 0x3C);
  ZnxDefaultFree(keep);
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());
}

TEST(ZnxDefaultAllocator, CallocClearsAndRejectsOverflow) {
  WarmUp();
  // Dirty some memory first so that a reused chunk would show.
  std::vector<void*> dirty;
  for (size_t size : {48, 200, 1000, 5000}) {
    void* p = ZnxDefaultMalloc(size);
    std::memset(p, 0xA5, size);
    dirty.push_back(p);
  }
  for (void* p : dirty) ZnxDefaultFree(p);
  struct Case {
    size_t count, size;
  };
  for (Case c : {Case{1, 48}, Case{10, 20}, Case{1000, 1}, Case{5, 1000}, Case{3, 300000}}) {
    auto* p = static_cast<unsigned char*>(ZnxDefaultCalloc(c.count, c.size));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned16(p));
    for (size_t i = 0; i < c.count * c.size; ++i) ASSERT_EQ(p[i], 0) << c.count << "x" << c.size;
    ZnxDefaultFree(p);
  }
  // An empty product still yields a minimum block.
  for (Case c : {Case{0, 7}, Case{7, 0}, Case{0, SIZE_MAX}}) {
    void* p = ZnxDefaultCalloc(c.count, c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ZnxDefaultUsableSize(p), 24u);
    ZnxDefaultFree(p);
  }
  // Products that wrap, some to small values that would fit.
  const Case overflows[] = {{SIZE_MAX, 2},
                            {2, SIZE_MAX},
                            {3, 0x5555555555555556},  // wraps to 2
                            {size_t{1} << 32, size_t{1} << 32},
                            {0x10001, 0xFFFF00000001},
                            {size_t{1} << 63, 2}};
  for (Case c : overflows) {
    EXPECT_EQ(ZnxDefaultCalloc(c.count, c.size), nullptr) << c.count << "x" << c.size;
  }
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());
}

TEST(ZnxDefaultAllocator, LargeBlocksGoBackToTheSystemWhenFreed) {
  WarmUp();
  std::vector<void*> held;
  DrainFreeChunks(kMapThreshold, held);
  for (size_t size : {kMapThreshold, kMapThreshold + 1, size_t{1} << 20, (size_t{5} << 20) + 3}) {
    size_t footprintBefore = ZnxDefaultAllocatorFootprint();
    size_t mappedBefore = platform::MappedBytes();
    auto* p = static_cast<unsigned char*>(ZnxDefaultMalloc(size));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_TRUE(ZnxDefaultIsMappedBlock(p));
    EXPECT_TRUE(Aligned16(p));
    EXPECT_GE(ZnxDefaultUsableSize(p), size);
    // Mapped on its own, and zero-filled by the system.
    size_t grown = ZnxDefaultAllocatorFootprint() - footprintBefore;
    EXPECT_GE(grown, size);
    EXPECT_EQ(grown % platform::AllocationGranularity(), 0u);
    EXPECT_EQ(platform::MappedBytes() - mappedBefore, grown);
    EXPECT_EQ(p[0] | p[size / 2] | p[size - 1], 0);
    std::memset(p, 0x77, size);
    ZnxDefaultFree(p);
    EXPECT_EQ(ZnxDefaultAllocatorFootprint(), footprintBefore) << size;
    EXPECT_EQ(platform::MappedBytes(), mappedBefore) << size;
    EXPECT_FALSE(PageMapped(p)) << size;
    EXPECT_FALSE(PageMapped(p + size - 1)) << size;
  }
  FreeAll(held);
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());
}

TEST(ZnxDefaultAllocator, EmptySegmentsAreReleasedAfterManyLargeFrees) {
  WarmUp();
  // Pinned pairs first: each 300-byte block has in-use neighbours, so freeing it later is a
  // free of a large (tree) chunk that counts towards the periodic release of empty segments.
  constexpr int kPairs = 4200;
  std::vector<void*> counted, pins;
  for (int i = 0; i < kPairs; ++i) {
    counted.push_back(ZnxDefaultMalloc(300));
    pins.push_back(ZnxDefaultMalloc(16));
  }
  std::vector<void*> held;
  DrainFreeChunks(200000, held);
  size_t footprintBefore = ZnxDefaultAllocatorFootprint();
  // Each 200000-byte block needs a segment of its own; a mapped block allocated between them
  // keeps the kernel from placing two segments side by side.
  std::vector<void*> segmentBlocks, spacers;
  for (int i = 0; i < 24; ++i) {
    segmentBlocks.push_back(ZnxDefaultMalloc(200000));
    spacers.push_back(ZnxDefaultMalloc(300000));
    ASSERT_NE(segmentBlocks.back(), nullptr);
    ASSERT_FALSE(ZnxDefaultIsMappedBlock(segmentBlocks.back()));
    ASSERT_TRUE(ZnxDefaultIsMappedBlock(spacers.back()));
  }
  for (void* p : spacers) ZnxDefaultFree(p);
  size_t footprintFull = ZnxDefaultAllocatorFootprint();
  ASSERT_GE(footprintFull - footprintBefore, 24u * 200000);
  for (void* p : segmentBlocks) ZnxDefaultFree(p);
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());
  for (void* p : counted) ZnxDefaultFree(p);
  // All but the newest segment (which holds the top) are wholly free and must be gone; empty
  // segments left by earlier work may go too.
  EXPECT_LE(ZnxDefaultAllocatorFootprint(), footprintBefore + (footprintFull - footprintBefore) / 4);
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());
  FreeAll(pins);
  FreeAll(held);
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());
}

TEST(ZnxDefaultAllocator, ReallocResizesInPlaceWhenItCan) {
  WarmUp();
  // Shrinking splits off the tail; growing again takes the tail back.
  auto* p = static_cast<unsigned char*>(ZnxDefaultMalloc(2000));
  ASSERT_NE(p, nullptr);
  Fill(p, 2000, 7);
  EXPECT_EQ(ZnxDefaultRealloc(p, 100), p);
  EXPECT_LT(ZnxDefaultUsableSize(p), 2000u);
  EXPECT_EQ(ZnxDefaultRealloc(p, 1500), p);
  EXPECT_GE(ZnxDefaultUsableSize(p), 1500u);
  EXPECT_TRUE(Intact(p, 100, 7));
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());

  // A block that must move keeps its contents.
  void* blocker = ZnxDefaultMalloc(5000);
  unsigned char* grown = static_cast<unsigned char*>(ZnxDefaultRealloc(p, 100000));
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(Intact(grown, 100, 7));
  ZnxDefaultFree(blocker);

  // Grown beyond any free chunk the space can hold, the block gets a mapping of its own. It
  // stays put while the slack is at most two granules, moves to a new mapping beyond that and
  // to segment memory when it becomes small.
  Fill(grown, 100, 9);
  constexpr size_t kBig = 6 << 20;
  std::vector<void*> held;
  DrainFreeChunks(kBig, held);
  auto* big = static_cast<unsigned char*>(ZnxDefaultRealloc(grown, kBig));
  ASSERT_NE(big, nullptr);
  ASSERT_TRUE(ZnxDefaultIsMappedBlock(big));
  EXPECT_TRUE(Intact(big, 100, 9));
  EXPECT_EQ(ZnxDefaultRealloc(big, kBig - 10000), big);
  EXPECT_EQ(ZnxDefaultRealloc(big, kBig - 50000), big);
  auto* moved = static_cast<unsigned char*>(ZnxDefaultRealloc(big, kBig - 200000));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, big);
  EXPECT_TRUE(ZnxDefaultIsMappedBlock(moved));
  EXPECT_TRUE(Intact(moved, 100, 9));
  EXPECT_FALSE(PageMapped(big));
  size_t footprintMapped = ZnxDefaultAllocatorFootprint();
  auto* small = static_cast<unsigned char*>(ZnxDefaultRealloc(moved, 100));
  ASSERT_NE(small, nullptr);
  EXPECT_FALSE(ZnxDefaultIsMappedBlock(small));
  EXPECT_TRUE(Intact(small, 100, 9));
  EXPECT_LE(ZnxDefaultAllocatorFootprint() + (kBig - 200000), footprintMapped);
  EXPECT_FALSE(PageMapped(moved));
  FreeAll(held);

  // Zero is not special: a minimum chunk comes back.
  void* zero = ZnxDefaultRealloc(small, 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(ZnxDefaultUsableSize(zero), 24u);
  ZnxDefaultFree(zero);
  // A null block allocates.
  void* fresh = ZnxDefaultRealloc(nullptr, 40);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(ZnxDefaultUsableSize(fresh), 40u);
  ZnxDefaultFree(fresh);
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());
}

TEST(ZnxDefaultAllocatorDeathTest, ForeignOrDamagedBlocksAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WarmUp();
  alignas(16) static size_t fake[16];
  struct Case {
    const char* name;
    void (*run)();
  };
  const Case cases[] = {
      {"block in no segment",
       [] {
         fake[0] = 0;
         fake[1] = 48 | 3;
         ZnxDefaultFree(&fake[2]);
       }},
      {"mapped block that was never mapped",
       [] {
         fake[0] = 0;
         fake[1] = 4096;
         ZnxDefaultFree(&fake[2]);
       }},
      {"reallocation of a foreign block",
       [] {
         fake[0] = 0;
         fake[1] = 48 | 3;
         ZnxDefaultRealloc(&fake[2], 10);
       }},
      {"double free",
       [] {
         void* a = ZnxDefaultMalloc(64);
         void* b = ZnxDefaultMalloc(64);
         void* c = ZnxDefaultMalloc(64);
         ZnxDefaultFree(b);
         ZnxDefaultFree(b);
         ZnxDefaultFree(a);
         ZnxDefaultFree(c);
       }},
      {"overwritten size",
       [] {
         auto* p = static_cast<size_t*>(ZnxDefaultMalloc(64));
         p[-1] = (size_t{1} << 40) | 3;
         ZnxDefaultFree(p);
       }},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(c.run(), "default allocator") << c.name;
  }
}

TEST(ZnxDefaultAllocator, RandomStressKeepsBlocksIntact) {
  WarmUp();
  struct Slot {
    unsigned char* block = nullptr;
    size_t size = 0;
    uint32_t seed = 0;
  };
  std::vector<Slot> slots(2048);
  std::mt19937_64 rng(0x5EED1234);
  auto pickSize = [&rng]() -> size_t {
    uint64_t r = rng() % 1000;
    if (r < 700) return rng() % 257;                       // small bins
    if (r < 930) return 257 + rng() % (16 * 1024);         // tree bins
    if (r < 990) return 16 * 1024 + rng() % (200 * 1024);  // large, from segments
    return kMapThreshold + rng() % (3 << 20);              // mapped on their own
  };
  uint32_t nextSeed = 1;
  size_t peakFootprint = 0;
  int mappedFrees = 0;
  constexpr int kOps = 300000;
  for (int op = 0; op < kOps; ++op) {
    Slot& s = slots[rng() % slots.size()];
    uint64_t action = rng() % 100;
    if (!s.block) {
      size_t size = pickSize();
      bool zeroed = action < 20;
      s.block = static_cast<unsigned char*>(zeroed ? ZnxDefaultCalloc(1, size)
                                                   : ZnxDefaultMalloc(size));
      ASSERT_NE(s.block, nullptr) << "op " << op << " size " << size;
      ASSERT_TRUE(Aligned16(s.block)) << "op " << op;
      ASSERT_GE(ZnxDefaultUsableSize(s.block), size) << "op " << op;
      if (zeroed) {
        bool clear = true;
        ForEachPatterned(size, [&](size_t i) { clear = clear && s.block[i] == 0; });
        ASSERT_TRUE(clear) << "op " << op << " size " << size;
      }
      s.size = size;
      s.seed = nextSeed++;
      Fill(s.block, s.size, s.seed);
    } else if (action < 55) {
      ASSERT_TRUE(Intact(s.block, s.size, s.seed)) << "op " << op << " size " << s.size;
      size_t before = ZnxDefaultAllocatorFootprint();
      bool mapped = ZnxDefaultIsMappedBlock(s.block);
      // Only large requests that found no free chunk big enough get a mapping of their own.
      ASSERT_TRUE(!mapped || s.size >= kMapThreshold - 24) << "op " << op;
      ZnxDefaultFree(s.block);
      // A mapped block leaves the space at once.
      if (mapped) {
        ++mappedFrees;
        ASSERT_GE(before - ZnxDefaultAllocatorFootprint(), s.size) << "op " << op;
        ASSERT_FALSE(PageMapped(s.block)) << "op " << op;
      }
      s = Slot{};
    } else {
      size_t size = pickSize();
      auto* moved = static_cast<unsigned char*>(ZnxDefaultRealloc(s.block, size));
      ASSERT_NE(moved, nullptr) << "op " << op;
      ASSERT_TRUE(Aligned16(moved));
      ASSERT_GE(ZnxDefaultUsableSize(moved), size);
      ASSERT_TRUE(Intact(moved, s.size, s.seed, size)) << "op " << op << " " << s.size << "->" << size;
      s.block = moved;
      s.size = size;
      s.seed = nextSeed++;
      Fill(s.block, s.size, s.seed);
    }
    if (ZnxDefaultAllocatorFootprint() > peakFootprint) {
      peakFootprint = ZnxDefaultAllocatorFootprint();
    }
    if (op % 20000 == 0) {
      ASSERT_TRUE(ZnxDefaultAllocatorIsConsistent()) << "op " << op;
    }
  }
  for (Slot& s : slots) {
    if (!s.block) continue;
    ASSERT_TRUE(Intact(s.block, s.size, s.seed));
    ZnxDefaultFree(s.block);
  }
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());
  EXPECT_LE(ZnxDefaultAllocatorFootprint(), peakFootprint);
  EXPECT_GT(mappedFrees, 100);
}

}  // namespace
