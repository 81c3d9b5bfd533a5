#include "uikit/kernel/address_trie.h"

namespace Calyxa {

void AddressTrie::Insert(AddressTrieNode* node, uintptr_t key) {
  node->trieKey = key;
  node->trieChild[0] = node->trieChild[1] = nullptr;
  node->trieParent = nullptr;
  AddressTrieNode** link = &root_;
  AddressTrieNode* parent = nullptr;
  for (unsigned bit = 63; *link; --bit) {
    parent = *link;
    link = &parent->trieChild[(key >> bit) & 1];
  }
  node->trieParent = parent;
  *link = node;
}

AddressTrieNode** AddressTrie::LinkTo(AddressTrieNode* node) {
  AddressTrieNode* p = node->trieParent;
  if (!p) return &root_;
  return p->trieChild[0] == node ? &p->trieChild[0] : &p->trieChild[1];
}

void AddressTrie::Remove(AddressTrieNode* node) {
  // Any leaf under the node shares the prefix of the node's place, so it can take that place.
  AddressTrieNode* leaf = node;
  while (leaf->trieChild[0] || leaf->trieChild[1]) leaf = leaf->trieChild[1] ? leaf->trieChild[1] : leaf->trieChild[0];
  *LinkTo(leaf) = nullptr;
  if (leaf == node) return;
  leaf->trieParent = node->trieParent;
  leaf->trieChild[0] = node->trieChild[0];
  leaf->trieChild[1] = node->trieChild[1];
  for (AddressTrieNode* c : leaf->trieChild) {
    if (c) c->trieParent = leaf;
  }
  *LinkTo(node) = leaf;
}

// Keys under child 1 exceed those under child 0; the node itself may be anywhere in its prefix.
AddressTrieNode* AddressTrie::Largest(AddressTrieNode* t) {
  AddressTrieNode* best = t;
  for (; t; t = t->trieChild[1] ? t->trieChild[1] : t->trieChild[0]) {
    if (t->trieKey > best->trieKey) best = t;
  }
  return best;
}

AddressTrieNode* AddressTrie::Floor(uintptr_t address) const {
  AddressTrieNode* best = nullptr;
  // The deepest subtree passed on the left: every key in it lies below the address, and above
  // every key of the subtrees passed before it.
  AddressTrieNode* left = nullptr;
  unsigned bit = 63;
  for (AddressTrieNode* t = root_; t; --bit) {
    if (t->trieKey <= address && (!best || t->trieKey > best->trieKey)) best = t;
    const unsigned dir = unsigned(address >> bit) & 1;
    if (dir && t->trieChild[0]) left = t->trieChild[0];
    t = t->trieChild[dir];
    if (bit == 0) break;
  }
  if (left) {
    AddressTrieNode* l = Largest(left);
    if (!best || l->trieKey > best->trieKey) best = l;
  }
  return best;
}

}  // namespace Calyxa
