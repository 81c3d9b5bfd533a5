#include "sdk/object/znx_property_page_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <utility>
#include <thread>
#include <vector>

#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property_handle.h"
#include "sdk/object/znx_property_page.h"

namespace {

// Property names live in the manager's name pool.
class PropertyPageTable : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  ZnxManager* mManager = nullptr;
};

double PageTableReadDouble(const ZnxPropertyHandle& property) {
  double value = -1;
  property.Get(&value, 12);
  return value;
}

// A handle kept past its page's destruction must not reach the page that takes the slot next:
// it answers as a handle with no page.
TEST_F(PropertyPageTable, HandleOfADestroyedPageDoesNotReachTheSlotsNextPage) {
  ZnxDataType number = ZnxDataType::Create("Number", 12);
  ZnxPropertyHandle oldRoot = ZnxPropertyHandle::CreatePage("Old", 0);
  ZnxPropertyHandle oldValue = oldRoot.Add("Value", number);
  const double one = 1.0;
  ASSERT_TRUE(oldValue.Set(&one, 12, false));
  const uintptr_t oldStorage = reinterpret_cast<uintptr_t>(oldRoot.GetPage());
  const ZnxPropertyHandle staleRoot = oldRoot;
  ZnxPropertyHandle staleValue = oldValue;
  ASSERT_TRUE(oldRoot.Destroy());

  ZnxPropertyHandle newRoot = ZnxPropertyHandle::CreatePage("New", 0);
  ZnxPropertyHandle newValue = newRoot.Add("Value", number);
  const double two = 2.0;
  ASSERT_TRUE(newValue.Set(&two, 12, false));
  // The freed slot is the first one handed out again, so the new page sits where the old one did.
  ASSERT_EQ(reinterpret_cast<uintptr_t>(newRoot.GetPage()), oldStorage);

  const ZnxPropertyHandle* stales[] = {&staleRoot, &staleValue};
  for (const ZnxPropertyHandle* stale : stales) {
    EXPECT_FALSE(stale->IsValid());
    EXPECT_EQ(stale->GetPage(), nullptr);
    EXPECT_STREQ(stale->GetName(), "");
    EXPECT_EQ(stale->GetOwner(), nullptr);
  }
  EXPECT_NE(staleRoot, newRoot);
  EXPECT_TRUE(staleRoot < newRoot || newRoot < staleRoot);
  const double three = 3.0;
  EXPECT_FALSE(staleValue.Set(&three, 12, false));
  EXPECT_FALSE(staleValue.Destroy());
  EXPECT_EQ(PageTableReadDouble(newValue), 2.0);
  EXPECT_STREQ(newRoot.GetName(), "New");

  newRoot.Destroy();
  number.Destroy();
}

// Handles stay values: equal exactly when they name the same property, and ordered by a strict
// weak order that sorting and ordered containers can rely on.
TEST_F(PropertyPageTable, HandlesCompareAsValuesUnderAStrictWeakOrder) {
  ZnxDataType number = ZnxDataType::Create("Number", 12);
  std::vector<ZnxPropertyHandle> roots;
  std::vector<ZnxPropertyHandle> handles{ZnxPropertyHandle()};
  for (int p = 0; p < 3; ++p) {
    roots.push_back(ZnxPropertyHandle::CreatePage("Page", 0));
    handles.push_back(roots.back());
    handles.push_back(roots.back().Add("A", number));
    handles.push_back(roots.back().Add("B", number));
  }
  const size_t n = handles.size();
  for (size_t i = 0; i < n; ++i) {
    EXPECT_FALSE(handles[i] < handles[i]);
    for (size_t j = 0; j < n; ++j) {
      const ZnxPropertyHandle copy = handles[j];
      const bool sameProperty = handles[i].GetPage() == copy.GetPage() &&
                                handles[i].GetId() == copy.GetId();
      EXPECT_EQ(handles[i] == copy, sameProperty) << i << " " << j;
      EXPECT_EQ(!(handles[i] < copy) && !(copy < handles[i]), sameProperty) << i << " " << j;
      if (handles[i] < copy) {
        EXPECT_FALSE(copy < handles[i]);
      }
      for (size_t k = 0; k < n; ++k) {
        if (handles[i] < copy && copy < handles[k]) {
          EXPECT_TRUE(handles[i] < handles[k]);
        }
      }
    }
  }
  // A copy finds its original wherever the order put it.
  std::vector<ZnxPropertyHandle> sorted = handles;
  std::sort(sorted.begin(), sorted.end());
  for (const ZnxPropertyHandle& handle : handles) {
    EXPECT_TRUE(std::binary_search(sorted.begin(), sorted.end(), handle));
  }
  for (ZnxPropertyHandle& root : roots) root.Destroy();
  number.Destroy();
}

// The importer makes objects on several threads: slots taken and given back at the same time
// each go to one page only, and every reference keeps finding its own slot. (Pages themselves
// are not made here: their names share a pool that this test is not about.)
TEST_F(PropertyPageTable, SlotsTakenOnSeveralThreadsAreDistinct) {
  constexpr int kThreads = 4;
  constexpr int kSlotsPerThread = 2000;
  std::vector<std::vector<std::pair<void*, uint32_t>>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&kept, t] {
      for (int i = 0; i < kSlotsPerThread; ++i) {
        void* storage = ZnxPropertyPageTable::Allocate();
        // Every other slot goes back at once, so that slots are reused while others are taken.
        if (i % 2 == 1) {
          ZnxPropertyPageTable::Free(storage);
          continue;
        }
        std::memset(storage, t + 1, ZnxPropertyPageTable::kPageBytes);
        kept[t].emplace_back(storage,
                             ZnxPropertyPageTable::RefOf(static_cast<ZnxPropertyPage*>(storage)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<void*> all;
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(kept[t].size(), static_cast<size_t>(kSlotsPerThread / 2));
    for (const auto& [storage, ref] : kept[t]) {
      EXPECT_EQ(static_cast<void*>(ZnxPropertyPageTable::Find(ref)), storage);
      // Nobody else wrote into it.
      const auto* bytes = static_cast<const unsigned char*>(storage);
      EXPECT_EQ(bytes[0], t + 1);
      EXPECT_EQ(bytes[ZnxPropertyPageTable::kPageBytes - 1], t + 1);
      all.push_back(storage);
    }
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a slot was given twice";
  for (auto& list : kept) {
    for (const auto& [storage, ref] : list) {
      ZnxPropertyPageTable::Free(storage);
      EXPECT_EQ(ZnxPropertyPageTable::Find(ref), nullptr);
    }
  }
}

}  // namespace
