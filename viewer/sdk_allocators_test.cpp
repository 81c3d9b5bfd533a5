/*
 * Checks that InstallSdkAllocators points all four hooks at the default allocator and that blocks
 * allocated through the hooks behave. The previous handlers are saved first and restored at the
 * end for the tests that follow.
 */
#include "viewer/sdk_allocators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_default_allocator.h"

namespace {

TEST(SdkAllocators, InstallRoutesTheHooksToTheDefaultAllocator) {
  const ZnxMallocProc oldMalloc = ZnxGetMallocHandler();
  const ZnxCallocProc oldCalloc = ZnxGetCallocHandler();
  const ZnxReallocProc oldRealloc = ZnxGetReallocHandler();
  const ZnxFreeProc oldFree = ZnxGetFreeHandler();

  InstallSdkAllocators();
  EXPECT_EQ(ZnxGetMallocHandler(), &ZnxDefaultMalloc);
  EXPECT_EQ(ZnxGetCallocHandler(), &ZnxDefaultCalloc);
  EXPECT_EQ(ZnxGetReallocHandler(), &ZnxDefaultRealloc);
  EXPECT_EQ(ZnxGetFreeHandler(), &ZnxDefaultFree);

  // Blocks now come from the default allocator, which reports their chunk sizes.
  char* text = ZnxStrDup("allocated through the hooks");
  ASSERT_NE(text, nullptr);
  // The string is 27 characters plus its terminator, 28 bytes, and the default allocator reports a
  // 40-byte chunk for it.
  EXPECT_EQ(ZnxDefaultUsableSize(text), 40u);
  auto* zeroed = static_cast<unsigned char*>(ZnxCalloc(16, 16));
  // 16 × 16 is 256 bytes, which must come back 16-byte aligned and all zero.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(zeroed) % 16, 0u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(zeroed[i], 0);
  // Growing the block to 4000 bytes must keep the original text.
  text = static_cast<char*>(ZnxRealloc(text, 4000));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "allocated through the hooks");
  EXPECT_GE(ZnxDefaultUsableSize(text), 4000u);
  ZnxFree(text);
  ZnxFree(zeroed);
  // After both frees, the allocator's internal bookkeeping must still check out.
  EXPECT_TRUE(ZnxDefaultAllocatorIsConsistent());

  // Give the rest of this program its previous handlers back.
  ZnxSetMallocHandler(oldMalloc);
  ZnxSetCallocHandler(oldCalloc);
  ZnxSetReallocHandler(oldRealloc);
  ZnxSetFreeHandler(oldFree);
}

}  // namespace
