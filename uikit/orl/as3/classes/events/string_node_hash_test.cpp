// The listener tables' hash table against std::unordered_map, and the array of one type's
// listeners.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/events/listener_list.h"
#include "uikit/orl/as3/classes/events/string_node_hash.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class StringNodeHashTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    strings = new ASStringManager(GlobalHeap);
  }
  void TearDown() override {
    nodes.clear();
    strings->Release();
    KitTest::TearDown();
  }
  ASStringNode* Node(const std::string& text) {
    nodes.emplace_back(strings->CreateString(text.c_str(), text.size()));
    return nodes.back().GetNode();
  }
  ASStringManager* strings = nullptr;
  std::vector<ASString> nodes;
};

// The size the table must have after n insertions: 8, doubled before an insertion whenever more
// than four fifths of the entries are in use.
uint32_t ExpectedSize(uint32_t n) {
  uint32_t size = 0;
  for (uint32_t count = 0; count < n; ++count) {
    if (size == 0) {
      size = 8;
    } else if (count * 5 > size * 4) {
      size *= 2;
    }
  }
  return size;
}

TEST_F(StringNodeHashTest, AgreesWithAnUnorderedMapOverTenThousandRandomKeys) {
  std::mt19937 random(117);
  std::unordered_map<std::string, int> model;
  std::vector<std::string> absent;
  {
    StringNodeHash<int> table(GlobalHeap);
    EXPECT_EQ(table.Find(Node("nothing")), nullptr);
    EXPECT_EQ(table.GetSize(), 0u);
    while (model.size() < 10000) {
      const std::string key = "k" + std::to_string(random() % 1000000);
      if (model.count(key)) continue;
      const int value = int(random() % 1000);
      ASSERT_TRUE(table.Add(Node(key), value));
      model[key] = value;
      ASSERT_EQ(table.GetSize(), ExpectedSize(uint32_t(model.size()))) << "after " << model.size() << " keys";
    }
    while (absent.size() < 1000) {
      const std::string key = "a" + std::to_string(random());
      if (!model.count(key)) absent.push_back(key);
    }
    EXPECT_EQ(table.GetCount(), 10000u);
    for (const auto& [key, value] : model) {
      const int* found = table.Find(Node(key));
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(*found, value) << key;
    }
    for (const std::string& key : absent) EXPECT_EQ(table.Find(Node(key)), nullptr) << key;

    // Every chain starts in its keys' bucket, and keys were moved out of their buckets on the way.
    const auto* entries = table.GetEntries();
    const uint32_t mask = table.GetSize() - 1;
    size_t displaced = 0, visited = 0;
    for (uint32_t i = 0; i <= mask; ++i) {
      if (entries[i].next == StringNodeHash<int>::kFree) continue;
      displaced += (entries[i].key->GetHash() & mask) != i;
      if ((entries[i].key->GetHash() & mask) != i) continue;
      for (int32_t j = int32_t(i); j >= 0; j = entries[j].next) {
        EXPECT_EQ(entries[j].key->GetHash() & mask, i) << "a chain holds the keys of its bucket only";
        ++visited;
      }
    }
    EXPECT_EQ(visited, 10000u);
    EXPECT_GT(displaced, 100u);
    size_t counted = 0;
    table.ForEach([&](ASStringNode*, int) { ++counted; });
    EXPECT_EQ(counted, 10000u);
  }
}

TEST_F(StringNodeHashTest, KeysAreCountedWhileTheTableHoldsThem) {
  ASStringNode* key = Node("held");
  const uint32_t before = key->refCount;
  {
    StringNodeHash<int> table(GlobalHeap);
    ASSERT_TRUE(table.Add(key, 1));
    EXPECT_EQ(key->refCount, before + 1);
  }
  EXPECT_EQ(key->refCount, before);
}

// The records live on the kit's heap.
class ListenerListTest : public Calyxa::Testing::KitTest {};

TEST_F(ListenerListTest, KeepsPriorityOrderAndGrowsAndShrinksByTheArrayRule) {
  // On the heap, as dispatchers make them: the records go in the list's own heap.
  std::unique_ptr<ListenerList> owned(new (GlobalHeap) ListenerList);
  ListenerList& list = *owned;
  EXPECT_EQ(list.InsertionPoint(0), 0u);
  // Capacities: n + n/4 past the capacity, in whole fours.
  const struct {
    int32_t priority;
    size_t capacity;
  } kRows[] = {{0, 4}, {5, 4}, {0, 4}, {-1, 4}, {5, 8}, {0, 8}, {0, 8}, {0, 8}, {9, 12}};
  for (const auto& row : kRows) {
    ASSERT_TRUE(list.InsertAt(list.InsertionPoint(row.priority), row.priority, Value(row.priority)));
    EXPECT_EQ(list.GetCapacity(), row.capacity) << list.GetSize();
  }
  std::vector<int32_t> order;
  for (size_t i = 0; i < list.GetSize(); ++i) order.push_back(list[i].priority);
  EXPECT_EQ(order, (std::vector<int32_t>{9, 5, 5, 0, 0, 0, 0, 0, -1}));
  EXPECT_EQ(list.FindAlive(Value(int32_t(-1))), 8);
  EXPECT_EQ(list.FindAlive(Value(int32_t(7))), -1);
  // Below half the capacity the storage shrinks; the last record frees it.
  while (list.GetSize() > 6) list.RemoveAt(0);
  EXPECT_EQ(list.GetCapacity(), 12u);
  list.RemoveAt(0);
  EXPECT_EQ(list.GetCapacity(), 8u);
  EXPECT_EQ(list[0].priority, 0);
  while (!list.IsEmpty()) list.RemoveAt(list.GetSize() - 1);
  EXPECT_EQ(list.GetCapacity(), 0u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
