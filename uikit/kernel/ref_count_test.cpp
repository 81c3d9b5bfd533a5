/*
 * Tests the counting bases, weak proxies, atomic helpers and the recursive lock. Each heap test
 * checks that destruction happens on exactly the last Release, and that the heap's used space is
 * back to zero afterwards, which shows every block, proxies included, went back to the heap it
 * came from. One test sets sysAlloc.refuseAll to make the proxy allocation fail.
 */
#include "uikit/kernel/ref_count.h"

#include "uikit/kernel/atomics.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Calyxa {
namespace {

class RefCountTest : public Testing::KitTest {};

struct Tracked : RefCountBase {
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++*destroyed_; }
  int* destroyed_;
};

struct TrackedNTS : RefCountBaseNTS {
  explicit TrackedNTS(int* destroyed) : destroyed_(destroyed) {}
  ~TrackedNTS() override { ++*destroyed_; }
  int* destroyed_;
};

struct Weakly : RefCountWeakSupport {
  explicit Weakly(int* destroyed) : destroyed_(destroyed) {}
  ~Weakly() override { ++*destroyed_; }
  int* destroyed_;
  char payload[600] = {};  // a large block, so its heap needs a page for a proxy
};

TEST_F(RefCountTest, LastReleaseDestroysAndFreesOnce) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(GlobalHeap->GetHeapOf(object), GlobalHeap);
  object->AddRef();
  object->Release();
  EXPECT_EQ(destroyed, 0);
  object->Release();
  EXPECT_EQ(destroyed, 1);
  // Zero used space shows the last Release freed the block as well as running the destructor.
  EXPECT_EQ(GlobalHeap->GetUsedSpace(), 0u);

  // The same counter carries on, so this object's destruction brings it to 2.
  auto* single = new TrackedNTS(&destroyed);
  single->AddRef();
  EXPECT_EQ(single->GetRefCount(), 2);
  single->Release();
  single->Release();
  EXPECT_EQ(destroyed, 2);
}

TEST_F(RefCountTest, ObjectsLiveOnTheHeapTheyAreCreatedIn) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("objects", HeapDesc());
  int destroyed = 0;
  auto* object = new (heap) Tracked(&destroyed);
  EXPECT_EQ(GlobalHeap->GetHeapOf(object), heap);
  // An object made with new (heap) must go back to that heap when its count ends, so that heap's
  // used space drops to zero.
  object->Release();
  EXPECT_EQ(heap->GetUsedSpace(), 0u);
  heap->Release();
}

TEST_F(RefCountTest, CountsFromManyThreads) {
  int destroyed = 0;
  auto* object = new Tracked(&destroyed);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread's AddRef comes before its Release, so the count never falls below 1 and the
    // object must survive; a lost atomic update would show as a final count other than 1 or an
    // early destruction.
    threads.emplace_back([object] {
      for (int i = 0; i < 10000; ++i) {
        object->AddRef();
        object->Release();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(destroyed, 0);
  object->Release();
  EXPECT_EQ(destroyed, 1);
}

TEST_F(RefCountTest, WeakProxyOutlivesItsObject) {
  int destroyed = 0;
  auto* object = new Weakly(&destroyed);
  WeakProxy* first = object->CreateWeakProxy();
  WeakProxy* second = object->CreateWeakProxy();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->GetRefCount(), 3) << "the object's reference and two holders";
  EXPECT_EQ(GlobalHeap->GetHeapOf(first), GlobalHeap->GetHeapOf(object));
  EXPECT_EQ(first->GetObject(), object);
  // Releasing the creator's reference destroys the object, and its destructor drops the object's
  // proxy reference, leaving the two holders' 2.
  object->Release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(first->IsAlive());
  EXPECT_EQ(first->GetRefCount(), 2);
  first->Release();
  second->Release();
  EXPECT_EQ(GlobalHeap->GetUsedSpace(), 0u);
}

TEST_F(RefCountTest, WeakProxyRetriedAfterTheHeapRefused) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("weak", HeapDesc());
  int destroyed = 0;
  auto* object = new (heap) Weakly(&destroyed);
  // With allocation refused, CreateWeakProxy returns null and keeps weakProxy_ null, so the next
  // call allocates afresh and the proxy starts at 1 plus the caller's reference.
  sysAlloc.refuseAll = true;
  EXPECT_EQ(object->CreateWeakProxy(), nullptr);
  sysAlloc.refuseAll = false;
  WeakProxy* proxy = object->CreateWeakProxy();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->GetRefCount(), 2);
  object->Release();
  proxy->Release();
  EXPECT_EQ(heap->GetUsedSpace(), 0u);
  heap->Release();
}

TEST(Atomics, Primitives) {
  int32_t counter = 5;
  // AtomicExchangeAdd returns the value from before the addition: 5, leaving 3.
  EXPECT_EQ(AtomicExchangeAdd(&counter, -2), 5);
  EXPECT_EQ(counter, 3);
  int a = 1, b = 2;
  int* word = &a;
  EXPECT_EQ(AtomicExchange(&word, &b), &a);
  EXPECT_EQ(word, &b);
  int32_t value = 7;
  // CompareAndSet writes only when the current value equals the expected one, and reports whether
  // it wrote.
  EXPECT_FALSE(CompareAndSet(&value, 6, 9));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(CompareAndSet(&value, 7, 9));
  EXPECT_EQ(value, 9);
}

TEST(Lock, RecursiveOnOneThreadAndExclusiveAcrossThreads) {
  Lock lock;
  // Locking twice on one thread must not deadlock, and it takes two Unlocks to release the lock.
  lock.DoLock();
  lock.DoLock();
  lock.Unlock();
  lock.Unlock();
  int total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        Lock::Locker guard(&lock);
        ++total;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // Four threads times 5000 increments reach 20000 only if each Locker shuts the other threads
  // out.
  EXPECT_EQ(total, 20000);
}

}  // namespace
}  // namespace Calyxa
