/*
 * Tests the kit start-up object and two system allocators. The tests cover nesting, the default
 * heap description, failure on a refusing allocator, the paged engine, rebuilding the default
 * allocator and the paged allocator's reported figures. Each test shuts the kit down before it
 * ends, because start-up state is process-wide and a kit left running would turn the next start-up
 * into a no-op.
 */
#include "uikit/kernel/system.h"

#include "uikit/kernel/sys_alloc.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Calyxa {
namespace {

using Testing::CountingSysAlloc;

TEST(System, NestedStartUpChangesNothing) {
  CountingSysAlloc first, second;
  {
    // Made with new, so it can be destroyed after the inner object and show that the later
    // destructor does nothing.
    auto* outer = new System(&first);
    MemoryHeap* global = GlobalHeap;
    ASSERT_NE(global, nullptr);
    {
      System inner(&second);
      EXPECT_EQ(GlobalHeap, global);
      EXPECT_EQ(System::GetSysAlloc(), &first);
      // The second allocator is never used, because starting while started does nothing.
      EXPECT_EQ(second.allocCalls, 0u);
    }
    // The inner object's destructor ran first and shut the kit down.
    EXPECT_EQ(GlobalHeap, nullptr);
    EXPECT_EQ(System::GetSysAlloc(), nullptr);
    delete outer;  // does nothing more
  }
  // Every block the first allocator handed out was given back at shutdown.
  EXPECT_EQ(first.BlockCount(), 0u);
}

TEST(System, DefaultDescriptionForTheGlobalHeap) {
  CountingSysAlloc sysAlloc;
  ASSERT_TRUE(System::Init(&sysAlloc));
  const HeapDesc& desc = GlobalHeap->GetDesc();
  EXPECT_STREQ(GlobalHeap->GetName(), "Global");
  EXPECT_EQ(desc.Flags, 0u);
  EXPECT_EQ(desc.MinAlign, 16u);
  EXPECT_EQ(desc.Granularity, 0x4000u);
  EXPECT_EQ(desc.Reserve, 0x4000u);
  EXPECT_EQ(desc.Threshold, 0x40000u);
  EXPECT_EQ(desc.Limit, 0u);
  EXPECT_EQ(desc.HeapId, 1u);
  System::Destroy();
}

TEST(System, GlobalHeapIdIsAlwaysOne) {
  CountingSysAlloc sysAlloc;
  HeapDesc desc = HeapDesc::StartupDefault();
  // The description asks for a different id, but the global heap still gets 1.
  desc.HeapId = 77;
  ASSERT_TRUE(Orl::System::InitWithDesc(desc, &sysAlloc));
  EXPECT_EQ(GlobalHeap->GetId(), 1u);
  System::Destroy();
}

TEST(System, FailedHeapEngineFailsStartUp) {
  CountingSysAlloc sysAlloc;
  // With every allocation refused, the heap engine cannot be built.
  sysAlloc.refuseAll = true;
  EXPECT_FALSE(System::Init(&sysAlloc));
  EXPECT_EQ(GlobalHeap, nullptr);
  EXPECT_EQ(System::GetSysAlloc(), nullptr) << "the kit never runs without a global heap";
  // The kit can start once memory is there.
  sysAlloc.refuseAll = false;
  // A failed start leaves no state behind, so the same allocator can start the kit afterwards.
  EXPECT_TRUE(System::Init(&sysAlloc));
  EXPECT_NE(GlobalHeap, nullptr);
  System::Destroy();
}

TEST(System, PagedAllocatorStartsThePagedEngine) {
  SysAllocPagedMalloc paged;
  ASSERT_TRUE(System::Init(&paged));
  ASSERT_NE(GlobalHeap, nullptr);
  EXPECT_STREQ(GlobalHeap->GetName(), "Global");
  // Blocks at or above the allocator's direct threshold (0x8000) too, though it gives no
  // direct blocks of its own.
  for (size_t size : {size_t(100), size_t(0x8000), size_t(0x30000)}) {
    void* p = GlobalHeap->Alloc(size);
    ASSERT_NE(p, nullptr) << size;
    // Writing every byte checks that the whole block is usable.
    std::memset(p, 0x5A, size);
    GlobalHeap->Free(p);
  }
  System::Destroy();
  // Checked after Destroy, since the heap engine holds pages until shutdown.
  EXPECT_EQ(paged.GetFootprint(), 0u) << "every page goes back at shutdown";
}

TEST(System, DefaultAllocatorIsRebuiltAfterShutdown) {
  // The second round checks that the default allocator is built again after the first shutdown.
  for (int round = 0; round < 2; ++round) {
    {
      System kit;
      ASSERT_NE(GlobalHeap, nullptr);
      EXPECT_TRUE(ViewerSysAlloc::IsInitialized());
      void* p = GlobalHeap->Alloc(100);
      GlobalHeap->Free(p);
    }
    EXPECT_EQ(GlobalHeap, nullptr);
    EXPECT_FALSE(ViewerSysAlloc::IsInitialized());
  }
}

TEST(ViewerSysAlloc, ReallocKeepsContentAndEqualSizesKeepTheBlock) {
  ViewerSysAlloc* alloc = ViewerSysAlloc::GetInstance();
  auto* p = static_cast<char*>(alloc->Alloc(64, 64));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
  for (int i = 0; i < 64; ++i) p[i] = char(i);
  // Equal old and new sizes give back the same pointer.
  EXPECT_EQ(alloc->Realloc(p, 64, 64, 64), p);
  auto* q = static_cast<char*>(alloc->Realloc(p, 64, 4096, 64));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(q[i], char(i));
  EXPECT_TRUE(alloc->Free(q, 4096, 64));
  EXPECT_EQ(alloc->Alloc(16, 24), nullptr) << "alignment must be a power of two";
  // The singleton goes with the heap engine; this test started none, so tear it down alone.
  alloc->ShutdownHeapEngine();
  EXPECT_FALSE(ViewerSysAlloc::IsInitialized());
}

TEST(SysAllocPagedMalloc, ReportsItsPages) {
  SysAllocPagedMalloc paged;
  SysAllocInfo info;
  paged.GetInfo(&info);
  EXPECT_EQ(info.MinAlign, 1u);
  EXPECT_EQ(info.MaxAlign, 1u);
  EXPECT_EQ(info.Granularity, 0x10000u);
  EXPECT_EQ(info.DirectThreshold, 0x8000u);
  EXPECT_EQ(info.MaxGranularity, 0x2000u);
  EXPECT_FALSE(info.CanResizeInPlace);
  // A page size of 0x10001 is rounded up to 0x20000, not down.
  EXPECT_EQ(SysAllocPagedMalloc(0x10001).GetPageSize(), 0x20000u);

  void* a = paged.Alloc(1000, 1);
  void* b = paged.Alloc(500, 1);
  // The footprint counts the requested bytes, 1000 plus 500, not whole pages.
  EXPECT_EQ(paged.GetFootprint(), 1500u);
  EXPECT_EQ(paged.GetLowestAddress(), std::min(reinterpret_cast<size_t>(a), reinterpret_cast<size_t>(b)));
  paged.Free(a, 1000, 1);
  paged.Free(b, 500, 1);
  // Used space is back to 0 once both blocks are freed.
  EXPECT_EQ(paged.GetUsedSpace(), 0u);
}

}  // namespace
}  // namespace Calyxa
