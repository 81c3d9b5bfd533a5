/*
 * Checks the allocation entry points on null input, with a swapped malloc handler and with a
 * calloc whose byte count overflows.
 */
#include "sdk/foundation/znx_alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int gCountingMallocCalls = 0;
void* CountingMalloc(size_t n) {
  ++gCountingMallocCalls;
  return std::malloc(n);
}

TEST(ZnxAllocHooks, NullBlocksAndNullTexts) {
  ZnxFree(nullptr);
  void* b = ZnxRealloc(nullptr, 24);
  ASSERT_NE(b, nullptr);
  ZnxFree(b);
  EXPECT_EQ(ZnxStrDup(nullptr), nullptr);
  EXPECT_EQ(ZnxWcsDup(nullptr), nullptr);
  char* empty = ZnxStrDup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  ZnxFree(empty);
  char16_t* wide = ZnxWcsDup(u"h\u00e9");
  EXPECT_EQ(std::memcmp(wide, u"h\u00e9", 3 * sizeof(char16_t)), 0);
  ZnxFree(wide);
}

TEST(ZnxAllocHooks, HandlerSlotsAndNullFallback) {
  EXPECT_EQ(ZnxGetDefaultMallocHandler(), ZnxMallocProc(&std::malloc));
  ZnxMallocProc old = ZnxGetMallocHandler();
  ZnxSetMallocHandler(&CountingMalloc);
  gCountingMallocCalls = 0;
  ZnxFree(ZnxMalloc(8));
  EXPECT_EQ(gCountingMallocCalls, 1);
  ZnxSetMallocHandler(nullptr);  // null means the C runtime again
  EXPECT_EQ(ZnxGetMallocHandler(), nullptr);
  // With the slot null, allocation still succeeds but the counter stays at one, so the counting
  // handler is no longer called.
  ZnxFree(ZnxMalloc(8));
  EXPECT_EQ(gCountingMallocCalls, 1);
  ZnxSetMallocHandler(old);
}

TEST(ZnxAllocHooksDeathTest, OverflowingCallocEndsTheProcess) {
  // SIZE_MAX / 2 times 4 exceeds size_t, so the process must end with a message containing
  // "overflows" instead of returning null.
  EXPECT_DEATH(ZnxCalloc(SIZE_MAX / 2, 4), "overflows");
}

}  // namespace
