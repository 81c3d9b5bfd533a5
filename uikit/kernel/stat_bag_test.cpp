// The statistics bag over a caller's buffer: where pages and values land, what a full buffer
// refuses, and how each kind adds.

#include "uikit/kernel/stat_bag.h"

#include "uikit/kernel/stat_desc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Calyxa {
namespace {

constexpr unsigned kMemoryId = 3;   // "Image", a memory statistic of group 0
constexpr unsigned kTimerId = 267;  // "Load"
constexpr unsigned kCounterId = StatHeap_Segments;

// A 16-bit entry of the buffer, read as the layout gives it.
uint16_t Entry(const unsigned char* buffer, size_t at) {
  uint16_t v;
  std::memcpy(&v, buffer + at, 2);
  return v;
}

TEST(StatBag, PagesAndValuesLandAtEightByteOffsets) {
  alignas(8) unsigned char storage[257];
  unsigned char* buffer = storage + 1;  // the caller's buffer need not be aligned
  StatBag bag(buffer, 256);
  ASSERT_TRUE(bag.AddCounter(kCounterId, 5));  // group 1: page at 0, value at 32
  ASSERT_TRUE(bag.AddMemory(kMemoryId, {1, 2, 3}));  // group 0: page at 40, value at 72
  ASSERT_TRUE(bag.AddTimer(kTimerId, 7));  // group 16: page at 96, value at 128
  EXPECT_EQ(bag.GetUsed(), 136u);
  EXPECT_EQ(bag.GetPageOffset(1), 0);
  EXPECT_EQ(bag.GetPageOffset(0), 5);
  EXPECT_EQ(bag.GetPageOffset(16), 12);
  EXPECT_EQ(bag.GetPageOffset(2), 0xFFFF);
  EXPECT_EQ(Entry(buffer, 0 + 2 * (kCounterId % 16)), 4);
  EXPECT_EQ(Entry(buffer, 40 + 2 * kMemoryId), 9);
  EXPECT_EQ(Entry(buffer, 96 + 2 * (kTimerId % 16)), 16);
  EXPECT_EQ(Entry(buffer, 40 + 2 * 2), 0xFFFF) << "an id without a value";
  EXPECT_EQ(bag.GetValueOffset(kMemoryId), 9);
  uint64_t words[3];
  std::memcpy(words, buffer + 72, 24);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[2], 3u);
}

TEST(StatBag, KindsAddTheirFields) {
  LocalStatBag bag;
  EXPECT_TRUE(bag.AddMemory(kMemoryId, {1, 2, 3}));
  EXPECT_TRUE(bag.AddMemory(kMemoryId, {10, 20, 30}));
  EXPECT_TRUE(bag.AddCounter(kCounterId, 3));
  EXPECT_TRUE(bag.AddCounter(kCounterId, 4));
  EXPECT_TRUE(bag.AddTimer(kTimerId, 5));
  EXPECT_TRUE(bag.AddTimer(kTimerId, 6));
  StatMemoryValue m;
  ASSERT_TRUE(bag.GetMemory(kMemoryId, &m));
  EXPECT_EQ(m.Allocated, 11u);
  EXPECT_EQ(m.Used, 22u);
  EXPECT_EQ(m.AllocCount, 33u);
  uint64_t v = 0;
  EXPECT_TRUE(bag.GetCounter(kCounterId, &v));
  EXPECT_EQ(v, 7u);
  EXPECT_TRUE(bag.GetTimer(kTimerId, &v));
  EXPECT_EQ(v, 11u);
  EXPECT_FALSE(bag.GetMemory(kCounterId, &m)) << "a counter is no memory value";
  // The field names of each kind.
  StatValue out;
  const void* stored = bag.Get(kMemoryId);
  const char* names[] = {"Allocated", "Used", "AllocCount"};
  for (unsigned i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetStatInterface(kMemoryId)->GetValue(i, stored, &out));
    EXPECT_STREQ(out.name, names[i]);
  }
  ASSERT_TRUE(GetStatInterface(kTimerId)->GetValue(0, bag.Get(kTimerId), &out));
  EXPECT_STREQ(out.name, "Ticks");
  ASSERT_TRUE(GetStatInterface(kCounterId)->GetValue(0, bag.Get(kCounterId), &out));
  EXPECT_STREQ(out.name, "Count");
  bag.Clear();
  EXPECT_EQ(bag.Get(kMemoryId), nullptr);
  EXPECT_EQ(bag.GetUsed(), 0u);
}

TEST(StatBag, RefusalsLeaveTheBagUnchanged) {
  unsigned char buffer[64];
  StatBag bag(buffer, sizeof(buffer));
  ASSERT_TRUE(bag.AddCounter(kCounterId, 1));  // 32 + 8
  struct Case {
    const char* what;
    unsigned id;
    bool memory;
  } refused[] = {
      {"a new page and a memory value do not fit in 24 bytes", kMemoryId, true},
      {"id 4096", 4096, false},
      {"an id far past the index", 0xFFFFFFFFu, false},
      {"a group has no value", 16, false},
      {"an unregistered id", 12, false},
  };
  for (const Case& c : refused) {
    const bool added = c.memory ? bag.AddMemory(c.id, {1, 1, 1}) : bag.AddCounter(c.id, 1);
    EXPECT_FALSE(added) << c.what;
    EXPECT_EQ(bag.GetUsed(), 40u) << c.what;
    EXPECT_EQ(bag.GetPageOffset(0), 0xFFFF) << c.what;
    EXPECT_EQ(bag.Get(c.id), nullptr) << c.what;
  }
  // The page of group 1 exists: three more counters of it fill the 24 bytes left.
  for (unsigned id : {StatHeap_Reserve, StatHeap_Granularity, StatHeap_DynamicGranularity}) {
    EXPECT_TRUE(bag.AddCounter(id, 2)) << id;
  }
  EXPECT_EQ(bag.GetUsed(), 64u);
  EXPECT_FALSE(bag.AddCounter(StatHeap_Bookkeeping, 2)) << "full";
  EXPECT_TRUE(bag.AddCounter(kCounterId, 2)) << "an existing value still adds";
  uint64_t v = 0;
  EXPECT_TRUE(bag.GetCounter(kCounterId, &v));
  EXPECT_EQ(v, 3u);
  EXPECT_FALSE(StatBag(nullptr, 100).AddCounter(kCounterId, 1)) << "no buffer, no room";
}

}  // namespace
}  // namespace Calyxa
