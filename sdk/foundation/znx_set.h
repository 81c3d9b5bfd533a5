#pragma once
// Ordered set of keys on the SDK red-black tree: one ZnxMalloc block per key, iteration in
// ascending key order under Less (pointer keys therefore iterate in address order).

#include "sdk/foundation/znx_red_black_tree.h"

template <typename K>
struct ZnxSetNode : ZnxRedBlackNode {
  explicit ZnxSetNode(const K& key) : mKey(key) {}
  const K& GetKey() const { return mKey; }

  K mKey;
};

template <typename K, typename Less = ZnxLess<K>>
class ZnxSet : public ZnxOrderedTree<ZnxSetNode<K>, K, Less> {
 public:
  using Node = ZnxSetNode<K>;

  ZnxSet() = default;

  // Find-or-insert: the node of key and whether it was inserted. Gives {null, false} only when
  // the count cannot grow any further.
  std::pair<Node*, bool> Insert(const K& key) {
    return this->InsertWith(key, [&](void* block) { return new (block) Node(key); });
  }
};
