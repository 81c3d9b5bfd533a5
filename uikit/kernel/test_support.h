#pragma once
// Test helpers for the kit's kernel tests: a system allocator that counts what it hands out,
// can be told to refuse, and can place its 4096-byte pages at a chosen offset from a 4 KiB
// boundary; and a fixture that runs the kit on it for the length of one test.

#include "uikit/kernel/sys_alloc.h"
#include "uikit/kernel/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace Calyxa::Testing {

class CountingSysAlloc : public SysAllocAligned {
 public:
  ~CountingSysAlloc() override { EXPECT_TRUE(blocks_.empty()) << blocks_.size() << " system blocks left"; }

  // The kit's heaps may ask for pages from several threads at once.
  void* Alloc(size_t size, size_t align) override {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (refuseAll || (refuseLarge && size > 4096)) return nullptr;
    void* base = nullptr;
    void* p = nullptr;
    if (size == 4096 && pageOffset >= 0) {
      if (posix_memalign(&base, 4096, 8192) != 0) return nullptr;
      p = static_cast<char*>(base) + pageOffset;
    } else {
      if (posix_memalign(&base, align < sizeof(void*) ? sizeof(void*) : align, size) != 0) return nullptr;
      p = base;
    }
    blocks_[p] = {base, size, align};
    bytes += size;
    ++allocCalls;
    return p;
  }

  bool Free(void* ptr, size_t size, size_t align) override {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    auto it = blocks_.find(ptr);
    EXPECT_NE(it, blocks_.end()) << "free of a block the allocator never gave";
    if (it == blocks_.end()) return false;
    EXPECT_EQ(it->second.size, size);
    EXPECT_EQ(it->second.align, align);
    bytes -= it->second.size;
    std::free(it->second.base);
    blocks_.erase(it);
    return true;
  }

  void* Realloc(void* oldPtr, size_t oldSize, size_t newSize, size_t align) override {
    if (refuseAll || (refuseLarge && newSize > 4096)) return nullptr;
    void* p = Alloc(newSize, align);
    if (!p) return nullptr;
    std::memcpy(p, oldPtr, oldSize < newSize ? oldSize : newSize);
    Free(oldPtr, oldSize, align);
    return p;
  }

  size_t BlockCount() const {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return blocks_.size();
  }

  bool refuseAll = false;
  bool refuseLarge = false;
  // Offset of 4096-byte requests from a 4 KiB boundary; -1 = wherever the C heap puts them.
  long pageOffset = -1;
  size_t bytes = 0;
  size_t allocCalls = 0;

 private:
  struct Block {
    void* base;
    size_t size;
    size_t align;
  };
  std::map<void*, Block> blocks_;
  mutable std::recursive_mutex mutex_;
};

// Runs the kit on a CountingSysAlloc for one test.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(System::Init(&sysAlloc)); }
  void TearDown() override { System::Destroy(); }

  CountingSysAlloc sysAlloc;
};

}  // namespace Calyxa::Testing
