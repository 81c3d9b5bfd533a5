#pragma once
// An intrusive bitwise trie of address ranges' starts: at each level the next address bit, from
// the top, chooses the child, so insertion, removal and finding the range that holds an address
// take at most 64 steps however many ranges there are, and need no memory beyond the nodes the
// ranges' own descriptors carry.

#include <cstdint>

namespace Calyxa {

struct AddressTrieNode {
  AddressTrieNode* trieParent;
  AddressTrieNode* trieChild[2];
  uintptr_t trieKey;
};

class AddressTrie {
 public:
  // Keys are unique.
  void Insert(AddressTrieNode* node, uintptr_t key);
  void Remove(AddressTrieNode* node);
  // The node with the greatest key at or below `address`; null when none.
  AddressTrieNode* Floor(uintptr_t address) const;
  bool IsEmpty() const { return root_ == nullptr; }

 private:
  static AddressTrieNode* Largest(AddressTrieNode* t);
  AddressTrieNode** LinkTo(AddressTrieNode* node);

  AddressTrieNode* root_ = nullptr;
};

}  // namespace Calyxa
