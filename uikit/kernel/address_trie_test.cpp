#include "uikit/kernel/address_trie.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace Calyxa {
namespace {

// Random inserts, removals and lookups against an ordered map; keys cluster like segment
// addresses (shared high bits, page-aligned) with a few scattered across the whole range.
TEST(AddressTrie, FloorMatchesAnOrderedMap) {
  std::mt19937_64 rng(16115);
  std::vector<AddressTrieNode> nodes(600);
  std::map<uintptr_t, AddressTrieNode*> model;
  AddressTrie trie;
  auto randomKey = [&]() -> uintptr_t {
    switch (rng() % 3) {
      case 0: return 0x7f0000000000u + (rng() % 4096) * 0x8000u;
      case 1: return rng() % 64;
      default: return rng();
    }
  };
  size_t used = 0;
  for (int step = 0; step < 20000; ++step) {
    const unsigned op = unsigned(rng() % 4);
    if (op == 0 && used < nodes.size()) {
      const uintptr_t key = randomKey();
      if (model.count(key)) continue;
      trie.Insert(&nodes[used], key);
      model[key] = &nodes[used];
      ++used;
    } else if (op == 1 && !model.empty()) {
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      AddressTrieNode* gone = it->second;
      trie.Remove(gone);
      model.erase(it);
      // The node's slot is reused for a later insert.
      AddressTrieNode* last = &nodes[--used];
      if (gone != last) {
        const uintptr_t lastKey = last->trieKey;
        trie.Remove(last);
        trie.Insert(gone, lastKey);
        model[lastKey] = gone;
      }
    } else {
      const uintptr_t probe = rng() % 2 ? randomKey() : randomKey() + rng() % 0x10000;
      auto it = model.upper_bound(probe);
      AddressTrieNode* want = it == model.begin() ? nullptr : std::prev(it)->second;
      ASSERT_EQ(trie.Floor(probe), want) << "step " << step << " probe " << probe;
    }
  }
  for (auto& [key, node] : model) {
    EXPECT_EQ(trie.Floor(key), node);
    trie.Remove(node);
  }
  EXPECT_TRUE(trie.IsEmpty());
  EXPECT_EQ(trie.Floor(~uintptr_t(0)), nullptr);
}

}  // namespace
}  // namespace Calyxa
