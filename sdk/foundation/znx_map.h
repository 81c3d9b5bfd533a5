#pragma once
// Ordered key/value map on the SDK red-black tree: one ZnxMalloc block per entry, iteration in
// ascending key order under Less (pointer keys therefore iterate in address order).

#include "sdk/foundation/znx_red_black_tree.h"

template <typename K, typename V>
struct ZnxMapNode : ZnxRedBlackNode {
  ZnxMapNode(const K& key, const V& value) : mKey(key), mValue(value) {}
  const K& GetKey() const { return mKey; }
  V& GetValue() { return mValue; }
  const V& GetValue() const { return mValue; }

  K mKey;
  V mValue;
};

template <typename K, typename V, typename Less = ZnxLess<K>>
class ZnxMap : public ZnxOrderedTree<ZnxMapNode<K, V>, K, Less> {
 public:
  using Node = ZnxMapNode<K, V>;

  ZnxMap() = default;

  // Find-or-insert: the node of key and whether it was inserted. A present key keeps its node
  // and its value. Gives {null, false} only when the count cannot grow any further.
  std::pair<Node*, bool> Insert(const K& key, const V& value) {
    return this->InsertWith(key, [&](void* block) { return new (block) Node(key, value); });
  }
  // The same with a key of another type that Less compares with K (a text for a string key):
  // a K is made from it only when a node is inserted.
  template <typename Q>
  std::pair<Node*, bool> Insert(const Q& key, const V& value) {
    return this->InsertWith(key, [&](void* block) { return new (block) Node(K(key), value); });
  }
};
