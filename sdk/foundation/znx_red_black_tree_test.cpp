/*
 * Checks ZnxMap and ZnxSet, which share the red-black tree code, against invariants and against
 * the standard containers. CheckTree walks the raw node links from the root, checking several
 * things: parent back-links, that no red node has a red child, equal black heights, a black
 * parentless root, and that the node count equals GetCount. Entries flattens a map in iteration
 * order for whole-content comparison. The randomized tests run the same operations on std::map or
 * std::set in lockstep with fixed seeds. They record each inserted node's address to check that
 * surviving nodes never move and that Find returns them.
 */
#include "sdk/foundation/znx_red_black_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/foundation/znx_string.h"

namespace {

using Tree = ZnxRedBlackTree;

// Checks links, colours and black heights below node; returns the black height (null counts 1).
int CheckSubtree(const ZnxRedBlackNode* node, const ZnxRedBlackNode* parent, int* nodes) {
  // Counting a null child as one black level makes a black leaf report 2 and a red leaf 1.
  if (!node) return 1;
  // Every non-null node is counted, so a node lost from the links makes the total differ from
  // GetCount.
  ++*nodes;
  // The child's back-link must name the node the walk came from; any rotation or replacement that
  // misses a parent update fails here.
  EXPECT_EQ(node->mParent, parent);
  if (Tree::IsRed(node)) {
    EXPECT_FALSE(Tree::IsRed(node->mLeft)) << "red node with a red child";
    EXPECT_FALSE(Tree::IsRed(node->mRight)) << "red node with a red child";
  }
  const int left = CheckSubtree(node->mLeft, node, nodes);
  const int right = CheckSubtree(node->mRight, node, nodes);
  EXPECT_EQ(left, right) << "black heights differ";
  // A red node adds nothing to the black height it passes up.
  return left + (Tree::IsRed(node) ? 0 : 1);
}

template <typename Container>
void CheckTree(const Container& tree) {
  const ZnxRedBlackNode* root = tree.GetRoot();
  if (root) {
    EXPECT_FALSE(Tree::IsRed(root));
    EXPECT_EQ(root->mParent, nullptr);
  }
  int nodes = 0;
  CheckSubtree(root, nullptr, &nodes);
  EXPECT_EQ(nodes, tree.GetCount());
}

template <typename Map>
std::vector<std::pair<int, int>> Entries(const Map& map) {
  std::vector<std::pair<int, int>> out;
  for (auto& node : map) out.emplace_back(node.mKey, node.mValue);
  return out;
}

TEST(ZnxMap, AscendingInsertionStaysBalanced) {
  ZnxMap<int32_t, int32_t> map;
  // Ascending keys would make an unbalanced search tree a chain 1000 deep; the black-height check
  // in CheckTree shows the rebalancing keeps it even.
  for (int32_t k = 1; k <= 1000; ++k) ASSERT_TRUE(map.Insert(k, -k).second);
  CheckTree(map);
  int32_t expected = 1;
  for (auto* n = map.Begin(); n; n = map.Next(n)) EXPECT_EQ(n->GetKey(), expected++);
  EXPECT_EQ(expected, 1001);
  // The walk back from Last with Previous must count down from 1000 to 1, mirroring the forward
  // walk.
  for (auto* n = map.Last(); n; n = map.Previous(n)) EXPECT_EQ(n->GetKey(), --expected);
}

TEST(ZnxMap, InsertKeepsPresentEntry) {
  ZnxMap<int32_t, int32_t> map;
  auto first = map.Insert(-3, 30);
  ASSERT_TRUE(first.second);
  auto again = map.Insert(-3, 99);
  // A present key returns its existing node with false, and keeps the old value 30 rather than 99.
  EXPECT_EQ(again.first, first.first);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(again.first->GetValue(), 30);
  EXPECT_EQ(map.GetCount(), 1);
  EXPECT_EQ(map.Find(4), nullptr);
  EXPECT_FALSE(map.Remove(4));
  EXPECT_EQ(map.GetCount(), 1);
  map.Insert(2, 20);
  // -3 sorts before 2 because int keys use signed operator<.
  EXPECT_EQ(Entries(map), (std::vector<std::pair<int, int>>{{-3, 30}, {2, 20}}));  // signed order
}

TEST(ZnxMap, ClearIsRepeatable) {
  ZnxMap<int32_t, int32_t> map;
  // Clear on an empty map is allowed; the second Clear below must also be harmless.
  map.Clear();
  EXPECT_EQ(map.GetRoot(), nullptr);
  for (int32_t k = 0; k < 50; ++k) map.Insert(k, k);
  map.Clear();
  map.Clear();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetRoot(), nullptr);
  EXPECT_TRUE(map.Insert(1, 1).second);
  CheckTree(map);
}

// Keys and values with their own heap memory are copied into the node and destroyed with it;
// the sanitizer build reports any that leak.
TEST(ZnxMap, OwningPayloadsAreDestroyed) {
  ZnxMap<std::string, std::string> map;
  map.Insert(std::string(40, 'b'), std::string(40, '2'));
  map.Insert(std::string(40, 'a'), std::string(40, '1'));
  map.Insert(std::string(40, 'c'), std::string(40, '3'));
  EXPECT_TRUE(map.Remove(std::string(40, 'b')));
  EXPECT_EQ(map.Begin()->GetValue(), std::string(40, '1'));
  // The node size comes from sizeof(Node) passed by the ordered-tree constructor.
  EXPECT_EQ(map.GetNodeSize(), sizeof(ZnxMapNode<std::string, std::string>));
}

// A string-keyed map is searched and filled with plain texts; the order is byte-wise unsigned.
TEST(ZnxMap, StringKeysTakeTexts) {
  ZnxMap<ZnxString, int32_t> map;
  // A plain text is accepted through the templated key path without building a ZnxString first.
  EXPECT_TRUE(map.Insert("b", 1).second);
  EXPECT_TRUE(map.Insert(ZnxString("a"), 2).second);
  EXPECT_TRUE(map.Insert("\xC3\xA9", 3).second);
  EXPECT_TRUE(map.Insert("B", 4).second);
  EXPECT_FALSE(map.Insert("b", 9).second);
  ASSERT_NE(map.Find("b"), nullptr);
  EXPECT_EQ(map.Find("b")->GetValue(), 1);
  EXPECT_EQ(map.Find("c"), nullptr);
  std::vector<std::string> keys;
  for (auto& node : map) keys.push_back(node.GetKey().CStr());
  // "B" (0x42) sorts before "a" (0x61), and the key whose first byte is above 0x7F sorts last, so
  // bytes compare unsigned.
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "\xC3\xA9"}));
  EXPECT_TRUE(map.Remove("a"));
  EXPECT_EQ(map.GetCount(), 3);
}

TEST(ZnxMap, PointerKeysIterateInAddressOrder) {
  std::vector<std::unique_ptr<int>> objects;
  for (int i = 0; i < 64; ++i) objects.push_back(std::make_unique<int>(i));
  std::vector<int*> order;
  for (auto& o : objects) order.push_back(o.get());
  // The fixed seed makes the insertion order differ from allocation order yet repeat on every run.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  ZnxMap<int*, int> map;
  for (int* p : order) map.Insert(p, *p);
  std::sort(order.begin(), order.end(), [](int* a, int* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  });
  std::vector<int*> walked;
  for (auto& node : map) walked.push_back(node.mKey);
  EXPECT_EQ(walked, order);
}

// Random operations against std::map: same contents after each step, tree invariants hold, and
// no surviving node ever changes address.
TEST(ZnxMap, MatchesStdMapUnderRandomOperations) {
  std::mt19937 random(12345);
  // A range of 8 keeps the map tiny and mostly hits present keys, so every step is checked. A
  // range of 5000 mostly misses and grows the map large.
  for (int keyRange : {8, 300, 5000}) {
    ZnxMap<int32_t, int32_t> map;
    std::map<int32_t, int32_t> reference;
    std::map<int32_t, ZnxMapNode<int32_t, int32_t>*> addresses;
    for (int step = 0; step < 6000; ++step) {
      // The keys are centred on zero; range 8 gives -4 through 3, so negative keys take part.
      const int32_t key = int32_t(random() % keyRange) - keyRange / 2;
      // Values 0 to 4 insert (half the steps), 5 to 7 remove by key, 8 removes a found node and 9
      // only finds.
      const unsigned op = random() % 10;
      if (op < 5) {
        auto [node, inserted] = map.Insert(key, step);
        auto [it, refInserted] = reference.emplace(key, step);
        ASSERT_EQ(inserted, refInserted);
        ASSERT_EQ(node->GetValue(), it->second);
        if (inserted) {
          addresses[key] = node;
        } else {
          ASSERT_EQ(node, addresses[key]);
        }
      } else if (op < 8) {
        ASSERT_EQ(map.Remove(key), reference.erase(key) == 1);
        addresses.erase(key);
      } else if (op < 9) {
        // Removal of a node found by walking, as owners do while iterating.
        auto* node = map.Find(key);
        ASSERT_EQ(node != nullptr, reference.count(key) == 1);
        if (node) {
          // next is read before the removal. When the removed node has two children, RemoveNode
          // moves the successor node itself into its place, so this pointer stays valid and must
          // still hold the next key.
          auto* next = map.Next(node);
          map.Remove(node);
          reference.erase(key);
          addresses.erase(key);
          auto refNext = reference.upper_bound(key);
          // INT32_MIN marks the end on both sides; keys never go below -2500, so it cannot collide
          // with a real key.
          ASSERT_EQ(next ? next->GetKey() : INT32_MIN,
                    refNext == reference.end() ? INT32_MIN : refNext->first);
        }
      } else {
        auto* node = map.Find(key);
        // Find must return the very node recorded when the key was inserted.
        ASSERT_EQ(node, reference.count(key) ? addresses[key] : nullptr);
      }
      ASSERT_EQ(map.GetCount(), int32_t(reference.size()));
      // A full check costs a whole walk, so it runs on every 97th step, except in the tiny range,
      // where it runs on every step.
      if (step % 97 == 0 || keyRange == 8) {
        CheckTree(map);
        const std::vector<std::pair<int, int>> expected(reference.begin(), reference.end());
        ASSERT_EQ(Entries(map), expected);
        for (auto& [k, n] : addresses) ASSERT_EQ(map.Find(k), n);
      }
    }
    CheckTree(map);
    // Stopping after the first failing key range keeps one fault from repeating across the larger
    // ranges.
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ZnxSet, MatchesStdSetUnderRandomOperations) {
  std::mt19937 random(99);
  ZnxSet<uint64_t> set;
  std::set<uint64_t> reference;
  std::map<uint64_t, ZnxSetNode<uint64_t>*> addresses;
  for (int step = 0; step < 8000; ++step) {
    // Spread keys over the whole unsigned range so that the order is unsigned, not signed.
    const uint64_t key = (random() % 400) * 0x0123456789ABCDEFull;
    if (random() % 3 != 0) {
      auto [node, inserted] = set.Insert(key);
      ASSERT_EQ(inserted, reference.insert(key).second);
      if (inserted) addresses[key] = node;
      // Whether just inserted or already present, the node returned must be the one recorded for
      // the key.
      ASSERT_EQ(node, addresses[key]);
    } else {
      ASSERT_EQ(set.Remove(key), reference.erase(key) == 1);
      addresses.erase(key);
    }
    if (step % 101 == 0) {
      CheckTree(set);
      std::vector<uint64_t> walked;
      for (auto& node : set) walked.push_back(node.GetKey());
      ASSERT_EQ(walked, std::vector<uint64_t>(reference.begin(), reference.end()));
      for (auto& [k, n] : addresses) ASSERT_EQ(set.Find(k), n);
    }
  }
  set.Clear();
  EXPECT_TRUE(set.IsEmpty());
}

}  // namespace
