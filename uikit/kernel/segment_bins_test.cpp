#include "uikit/kernel/segment_bins.h"

#include "uikit/kernel/granule_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Calyxa {
namespace {

// One bin segment over memory of the test's own: the descriptor with its granule map, and the
// area it describes.
struct BinsTestSegment {
  explicit BinsTestSegment(size_t bytes, unsigned shift)
      : desc(static_cast<HeapSegment*>(std::calloc(1, SegmentBins::DescriptorSize(bytes, shift)))),
        area(static_cast<unsigned char*>(std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096))) {
    desc->kind = HeapSegment_Bins;
    desc->size = bytes;
    desc->address = reinterpret_cast<uintptr_t>(area);
  }
  ~BinsTestSegment() {
    std::free(desc);
    std::free(area);
  }
  HeapSegment* desc;
  unsigned char* area;
};

// Lengths and alignment codes in the 2-bit map, with the codes written out by hand.
TEST(GranuleMap, LengthsAndAlignmentCodes) {
  struct Case {
    uint32_t granules;
    unsigned align;
    std::vector<unsigned> head, tail;  // codes from the first granule on, and of the last ones
  } cases[] = {
      {1, 0, {1}, {1}},
      {2, 1, {2}, {2}},
      {4, 2, {3, 1}, {3}},
      {8, 5, {3, 3, 0, 0, 2}, {0, 2, 3}},
      {37, 15, {3, 3, 1, 3, 3}, {1, 3, 3}},
      {38, 0, {3, 3, 3}, {0, 0, 1}},
      {300, 9, {3, 3, 3}, {1, 0, 3}},
  };
  for (const Case& c : cases) {
    for (size_t at : {size_t(0), size_t(5), size_t(13)}) {
      std::vector<unsigned char> map(GranuleMapBytes(at + c.granules + 16), 0);
      EncodeBusyGranules(map.data(), at, c.granules);
      EncodeAlignCode(map.data(), at, c.granules, c.align);
      for (size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(GranuleCode(map.data(), at + i), c.head[i]) << c.granules;
      for (size_t i = 0; i < c.tail.size(); ++i) {
        EXPECT_EQ(GranuleCode(map.data(), at + c.granules - c.tail.size() + i), c.tail[i]) << c.granules;
      }
      EXPECT_EQ(DecodeBusyGranules(map.data(), at), c.granules);
      EXPECT_EQ(DecodeAlignCode(map.data(), at, c.granules), c.align) << c.granules;
      EXPECT_EQ(GranuleCode(map.data(), at + c.granules), 0u) << "nothing written past the block";
      if (c.granules >= 38) {
        uint32_t word;
        std::memcpy(&word, map.data() + 4 * ((2 * at + 37) / 32), 4);
        EXPECT_EQ(word, c.granules);
      }
    }
  }
}

TEST(SegmentBins, SizesAndAlignmentsSurviveTheGranuleMapAndFreeingMergesBack) {
  BinsTestSegment seg(0x10000, 4);
  SegmentBins bins(4);
  bins.AddSegment(seg.desc);
  EXPECT_EQ(bins.GetFreeGranules(), 0x1000u);
  struct Case {
    size_t bytes;
    size_t align;
    size_t usable;  // by hand: granules rounded up; blocks aligned beyond 4 granules at least 8 granules
  } cases[] = {
      {1, 0, 32},      {32, 0, 32},       {48, 0, 48},      {80, 0, 80},       {96, 0, 96},
      {592, 0, 592},   {608, 0, 608},     {4000, 0, 4000},  {100, 64, 112},    {600, 256, 608},
      {624, 256, 624}, {2000, 1024, 2000}, {40, 4096, 128},
  };
  std::vector<void*> blocks;
  for (const Case& c : cases) {
    HeapSegment* where = nullptr;
    void* p = bins.Take(c.bytes < 32 ? 32 : (c.bytes + 15) / 16 * 16, c.align, &where);
    ASSERT_NE(p, nullptr) << c.bytes;
    EXPECT_EQ(where, seg.desc);
    EXPECT_EQ(bins.UsableSize(seg.desc, p), c.usable) << c.bytes << " at " << c.align;
    EXPECT_EQ(bins.AlignmentOf(seg.desc, p), c.align) << c.bytes;
    if (c.align) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0u);
    }
    std::memset(p, 0xEE, c.usable);  // the whole usable size is the block's own
    blocks.push_back(p);
  }
  // Free every other block, then the rest: all merges back into the one free area.
  for (size_t i = 0; i < blocks.size(); i += 2) bins.Free(seg.desc, blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) bins.Free(seg.desc, blocks[i]);
  EXPECT_EQ(bins.GetFreeGranules(), 0x1000u);
  HeapSegment* where = nullptr;
  EXPECT_EQ(bins.Take(0x10000, 0, &where), seg.area) << "one block again";
}

TEST(SegmentBins, ResizeGrowsIntoItsRightNeighbourAndKeepsItsAlignment) {
  BinsTestSegment seg(0x4000, 4);
  SegmentBins bins(4);
  bins.AddSegment(seg.desc);
  HeapSegment* where = nullptr;
  void* a = bins.Take(160, 256, &where);
  void* b = bins.Take(64, 0, &where);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(bins.Resize(seg.desc, a, 0x100000)) << "nothing that large beside it";
  bins.Free(seg.desc, b);
  ASSERT_TRUE(bins.Resize(seg.desc, a, 1000));
  EXPECT_EQ(bins.UsableSize(seg.desc, a), 1008u);
  EXPECT_EQ(bins.AlignmentOf(seg.desc, a), 256u);
  ASSERT_TRUE(bins.Resize(seg.desc, a, 32));
  EXPECT_EQ(bins.UsableSize(seg.desc, a), 128u) << "an aligned block keeps eight granules";
  EXPECT_EQ(bins.AlignmentOf(seg.desc, a), 256u);
  bins.Free(seg.desc, a);
  EXPECT_EQ(bins.GetFreeGranules(), 0x400u);
}

TEST(SegmentBins, LargeRequestsFindAFitDeepInALongRingOnlyWhenNothingLargerIsFree) {
  // One free block of 180 granules behind twenty of 130 (all one size class), each followed by
  // a busy 2-granule block so that none merge; the segment holds nothing else.
  const size_t granules = 182 + 20 * 132;
  BinsTestSegment seg(granules * 16, 4);
  SegmentBins bins(4);
  bins.AddSegment(seg.desc);
  HeapSegment* where = nullptr;
  std::vector<void*> big;
  big.push_back(bins.Take(180 * 16, 0, &where));
  bins.Take(32, 0, &where);
  for (int i = 0; i < 20; ++i) {
    big.push_back(bins.Take(130 * 16, 0, &where));
    bins.Take(32, 0, &where);
  }
  EXPECT_EQ(bins.GetFreeGranules(), 0u);
  for (void* p : big) bins.Free(seg.desc, p);  // the 180 is the first freed: the ring's last
  EXPECT_EQ(bins.Take(170 * 16, 0, &where), big[0]);
  EXPECT_EQ(bins.Take(171 * 16, 0, &where), nullptr);
  EXPECT_NE(bins.Take(120 * 16, 0, &where), nullptr) << "a larger block serves a smaller request";
}

}  // namespace
}  // namespace Calyxa
