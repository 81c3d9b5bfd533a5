#include "uikit/orl/linear_page_allocator.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl {
namespace {

class LinearPageAllocatorTest : public Testing::KitTest {};

TEST_F(LinearPageAllocatorTest, PagesAndTheirSizes) {
  LinearPageAllocator pages(8192);
  uint8_t* a = static_cast<uint8_t*>(pages.Alloc(5000));
  uint8_t* b = static_cast<uint8_t*>(pages.Alloc(5000));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pages.GetPageCount(), 2u);
  EXPECT_EQ(pages.GetPageDataSize(0), 5000u) << "the page that was current keeps only what it gave";
  EXPECT_EQ(pages.GetFreeBytes(), 8192u - 5000u);
  uint8_t* c = static_cast<uint8_t*>(pages.Alloc(100));
  EXPECT_EQ(c, b + 5000) << "cut one after the other";
  // A large block gets a page of its own with nothing left over; small blocks then start anew.
  void* large = pages.Alloc(20000);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(pages.GetPageCount(), 3u);
  EXPECT_EQ(pages.GetPageDataSize(2), 20000u);
  EXPECT_EQ(pages.GetFreeBytes(), 0u);
  pages.Alloc(1);
  EXPECT_EQ(pages.GetPageCount(), 4u);
  // A block that fits the current page is cut from it whatever its reserve; else the reserve
  // sizes the new page, and is held whole for the block.
  pages.AllocReserve(10, 70000);
  EXPECT_EQ(pages.GetPageCount(), 4u);
  pages.Alloc(8192 - 11);
  pages.AllocReserve(10, 70000);
  EXPECT_EQ(pages.GetPageCount(), 5u);
  EXPECT_EQ(pages.GetPageDataSize(4), 70000u);
  EXPECT_EQ(pages.GetFreeBytes(), 0u);
  pages.FreeAll();
  EXPECT_EQ(pages.GetPageCount(), 0u);
}

TEST_F(LinearPageAllocatorTest, ShrinkLastGivesBackOnlyTheLastBlock) {
  LinearPageAllocator pages(1024);
  uint8_t* a = static_cast<uint8_t*>(pages.Alloc(100));
  uint8_t* b = static_cast<uint8_t*>(pages.Alloc(200));
  pages.ShrinkLast(a, 100, 10);
  EXPECT_EQ(pages.GetFreeBytes(), 1024u - 300u) << "not the last block: nothing changes";
  pages.ShrinkLast(b, 200, 50);
  EXPECT_EQ(pages.GetFreeBytes(), 1024u - 150u);
  EXPECT_EQ(static_cast<uint8_t*>(pages.Alloc(8)), b + 50);
  pages.ShrinkLast(b, 50, 80);
  EXPECT_EQ(pages.GetFreeBytes(), 1024u - 158u) << "growing is no shrink";
}

}  // namespace
}  // namespace Calyxa::Orl
