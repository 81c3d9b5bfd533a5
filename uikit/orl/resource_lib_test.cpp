/*
 * Tests the library through a fresh holder per test: concurrent binds on one key, failed and
 * abandoned loads, entry removal on the last release, table growth, and pinning with the holder
 * going first. Keys are plain integers behind a small key interface whose hash is the integer
 * itself, and resources report the key they were made for.
 */
#include "uikit/orl/resource_lib.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Calyxa::Orl {
namespace {

// A test that releases the holder itself sets holder_ to null, so TearDown does not release it a
// second time.
class ResourceLibTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    Testing::KitTest::SetUp();
    holder_ = new ResourceLibHolder(false);
    lib_ = holder_->GetLib();
    ASSERT_NE(lib_, nullptr);
  }
  void TearDown() override {
    if (holder_) holder_->Release();
    Testing::KitTest::TearDown();
  }

  ResourceLibHolder* holder_ = nullptr;
  ResourceLib* lib_ = nullptr;
};

// Keys by number: the number is the key data.
class ResourceLibTestKeys final : public ResourceKeyInterface {
 public:
  // The key data is a plain number, so there is nothing to count.
  void AddRef(void*) override {}
  void Release(void*) override {}
  uint32_t GetKeyType(void*) override { return 99; }
  // The keys 100, 108, …, 148 all leave remainder 4 when divided by 8, the table's capacity before
  // it grows.
  uint64_t GetHashCode(void* data) override { return uint64_t(reinterpret_cast<uintptr_t>(data)); }
  bool KeyEquals(void* data, const ResourceKey& other) override {
    return other.GetInterface() == this && other.GetData() == data;
  }
};
ResourceLibTestKeys gResourceLibTestKeys;

ResourceKey ResourceLibTestKey(uintptr_t n) { return ResourceKey(&gResourceLibTestKeys, reinterpret_cast<void*>(n)); }

class ResourceLibTestResource : public Resource {
 public:
  explicit ResourceLibTestResource(uintptr_t key) : key_(key) {}
  // Answering the key it was made for lets the resource's last release find and remove its entry.
  ResourceKey GetKey() override { return ResourceLibTestKey(key_); }
  uint32_t GetResourceTypeCode() const override { return 0x4242; }

 private:
  uintptr_t key_;
};

TEST_F(ResourceLibTest, TwoThreadsOnOneKeyShareOneResource) {
  const ResourceKey key = ResourceLibTestKey(7);
  std::atomic<int> producerState{0}, waiterState{0};
  std::atomic<Resource*> produced{nullptr}, waited{nullptr};
  std::atomic<bool> waiterBound{false};
  BindHandle producer;
  // The main thread binds first, so it is the producer, and the thread started below can only
  // wait.
  ASSERT_EQ(lib_->BindResourceKey(&producer, key), BindHandle::State_NeedsResolve);
  producerState = producer.GetState();
  std::thread waiter([&] {
    BindHandle handle;
    waiterState = lib_->BindResourceKey(&handle, key);
    waiterBound = true;
    waited = handle.WaitForResolve();
  });
  while (!waiterBound) std::this_thread::yield();
  // WaitForResolve blocks on the slot's event, so nothing can be stored here before the Resolve
  // below.
  EXPECT_EQ(waited.load(), nullptr) << "the waiter waits for the producer";
  auto* resource = new ResourceLibTestResource(7);
  produced = resource;
  producer.GetSlot()->Resolve(resource);
  waiter.join();
  EXPECT_EQ(producerState.load(), 3);
  EXPECT_EQ(waiterState.load(), 2);
  EXPECT_EQ(waited.load(), resource);
  EXPECT_EQ(resource->GetOwnerLib(), lib_);
  // The creator's, the slot's (until the producer's handle goes) and the waiter's references.
  producer.Clear();
  // The count goes to 1 at new and 2 after Resolve. It reaches 4 after the waiter's wait and drops
  // to 3 when the waiter's handle ends with its thread. Clear then drops the last slot reference,
  // and the slot's destructor brings the count to 2.
  EXPECT_EQ(resource->GetRefCount(), 2);
  // A later caller finds the resource itself.
  BindHandle later;
  // The entry is now the resource itself: the bind adds a reference, which later.Clear gives back.
  EXPECT_EQ(lib_->BindResourceKey(&later, key), BindHandle::State_Resolved);
  EXPECT_EQ(later.GetResource(), resource);
  later.Clear();
  waited.load()->Release();
  resource->Release();
}

TEST_F(ResourceLibTest, ManyThreadsOnOneKeyProduceOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> producers{0};
  std::atomic<Resource*> results[kThreads];
  std::thread threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    threads[i] = std::thread([&, i] {
      BindHandle handle;
      Resource* mine = nullptr;
      // Binds are made under the library's lock, so only the first of the eight finds no entry;
      // the others get its slot (2) or, once it is resolved, the resource (1).
      if (lib_->BindResourceKey(&handle, ResourceLibTestKey(11)) == BindHandle::State_NeedsResolve) {
        ++producers;
        mine = new ResourceLibTestResource(11);
        handle.GetSlot()->Resolve(mine);
      } else {
        mine = handle.WaitForResolve();
      }
      results[i] = mine;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(producers.load(), 1);
  for (int i = 1; i < kThreads; ++i) EXPECT_EQ(results[i].load(), results[0].load());
  // Each thread ended with exactly one counted reference, so these releases bring the count to
  // zero.
  for (int i = 0; i < kThreads; ++i) results[i].load()->Release();
  EXPECT_EQ(lib_->GetEntryCount(), 0u) << "the last release removed the entry";
}

TEST_F(ResourceLibTest, FailuresFreeTheKeyAndWakeTheWaiters) {
  const ResourceKey key = ResourceLibTestKey(3);
  {
    BindHandle producer, waiter;
    ASSERT_EQ(lib_->BindResourceKey(&producer, key), BindHandle::State_NeedsResolve);
    ASSERT_EQ(lib_->BindResourceKey(&waiter, key), BindHandle::State_Waiting);
    producer.GetSlot()->SetError("Loader failed to open \"x.swf\"\n");
    // SetError has already set the event, so this wait returns at once with null.
    EXPECT_EQ(waiter.WaitForResolve(), nullptr);
    EXPECT_EQ(waiter.GetState(), BindHandle::State_Invalid);
    EXPECT_STREQ(waiter.GetErrorMessage(), "Loader failed to open \"x.swf\"\n");
    BindHandle again;
    EXPECT_EQ(lib_->BindResourceKey(&again, key), BindHandle::State_NeedsResolve) << "a failed key starts afresh";
  }
  // A producer that leaves without resolving or failing: its waiter is woken with an error
  // instead of waiting for ever.
  std::atomic<bool> bound{false};
  // The result starts non-null, so a null afterwards shows the waiter's result was stored.
  std::atomic<Resource*> result{reinterpret_cast<Resource*>(1)};
  std::string message;
  auto* producer = new BindHandle;
  // The handle `again` failed its slot when it left its scope, so the key is free and this bind
  // produces again.
  ASSERT_EQ(lib_->BindResourceKey(producer, key), BindHandle::State_NeedsResolve);
  std::thread waiter([&] {
    BindHandle handle;
    EXPECT_EQ(lib_->BindResourceKey(&handle, key), BindHandle::State_Waiting);
    bound = true;
    result = handle.WaitForResolve();
    message = handle.GetErrorMessage();
  });
  while (!bound) std::this_thread::yield();
  // The handle's destructor runs Clear, which fails the still-waiting slot with the abandon
  // message and wakes the waiter.
  delete producer;
  waiter.join();
  EXPECT_EQ(result.load(), nullptr);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(lib_->GetEntryCount(), 0u);
}

TEST_F(ResourceLibTest, LastReleaseRemovesTheEntry) {
  auto* resource = new ResourceLibTestResource(5);
  {
    BindHandle handle;
    ASSERT_EQ(lib_->BindResourceKey(&handle, ResourceLibTestKey(5)), BindHandle::State_NeedsResolve);
    handle.GetSlot()->Resolve(resource);
  }
  EXPECT_EQ(lib_->GetEntryCount(), 1u);
  // The count goes 1 at new, then 2 after Resolve, then back to 1 when the handle's scope ended
  // and the slot released its reference. The entry survived that, since the library counts
  // nothing, and this last release takes it out.
  EXPECT_EQ(resource->Release(), 0);
  EXPECT_EQ(lib_->GetEntryCount(), 0u);
  BindHandle next;
  EXPECT_EQ(lib_->BindResourceKey(&next, ResourceLibTestKey(5)), BindHandle::State_NeedsResolve);
}

TEST_F(ResourceLibTest, TableGrowsAtTheEighthInsert) {
  BindHandle handles[8];
  for (uintptr_t i = 0; i < 7; ++i) lib_->BindResourceKey(&handles[i], ResourceLibTestKey(100 + i * 8));
  EXPECT_EQ(lib_->GetTableCapacity(), 8u) << "before the 7th: 4 x 8 < 5 x 6 is false";
  lib_->BindResourceKey(&handles[7], ResourceLibTestKey(200));
  EXPECT_EQ(lib_->GetTableCapacity(), 16u) << "4 x 8 < 5 x 7 before the 8th";
  EXPECT_EQ(lib_->GetEntryCount(), 8u);
  // Keys colliding in their home slots stay findable after the growth.
  for (uintptr_t i = 0; i < 7; ++i) {
    BindHandle probe;
    // Each of the handles still holds its waiting slot, so binding its key again finds that slot.
    EXPECT_EQ(lib_->BindResourceKey(&probe, ResourceLibTestKey(100 + i * 8)), BindHandle::State_Waiting) << i;
  }
}

TEST_F(ResourceLibTest, PinningAndALibraryThatGoesFirst) {
  auto* resource = new ResourceLibTestResource(9);
  {
    BindHandle handle;
    lib_->BindResourceKey(&handle, ResourceLibTestKey(9));
    handle.GetSlot()->Resolve(resource);
  }
  lib_->PinResource(resource);
  lib_->PinResource(resource);  // once only
  // The count is 1 after the handle went, plus one for the pin; the second pin is ignored.
  EXPECT_EQ(resource->GetRefCount(), 2);
  lib_->UnpinResource(resource);
  EXPECT_EQ(resource->GetRefCount(), 1);
  lib_->PinResource(resource);
  // The holder unpins everything, and the library forgets the resources it listed: their later
  // release does not call back.
  holder_->Release();
  holder_ = nullptr;
  // The holder's destructor unpinned the resource (2 to 1), and releasing the last library
  // reference cleared the resource's owner link.
  EXPECT_EQ(resource->GetRefCount(), 1);
  EXPECT_EQ(resource->GetOwnerLib(), nullptr);
  EXPECT_EQ(resource->Release(), 0);
}

}  // namespace
}  // namespace Calyxa::Orl
