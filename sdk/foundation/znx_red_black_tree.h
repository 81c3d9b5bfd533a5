#pragma once
// Balanced binary search tree beneath ZnxMap and ZnxSet. The linking and rebalancing work on
// ZnxRedBlackNode alone and live in the .cpp; the typed containers only add the key search and
// the construction of their nodes. Payloads never move between nodes, so a node's address stays
// valid until that node itself is removed.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "sdk/foundation/znx_alloc.h"

struct ZnxRedBlackNode {
  ZnxRedBlackNode* mParent = nullptr;
  ZnxRedBlackNode* mLeft = nullptr;
  ZnxRedBlackNode* mRight = nullptr;
  // The two low bits hold the colour; the other bits are left alone when a colour is copied.
  uint32_t mColor = 0;
};

class ZnxRedBlackTree {
 public:
  static constexpr uint32_t kRed = 0;
  static constexpr uint32_t kBlack = 1;
  static constexpr uint32_t kColorMask = 3;

  explicit ZnxRedBlackTree(uint64_t nodeSize) : mNodeSize(nodeSize) {}
  ZnxRedBlackTree(const ZnxRedBlackTree&) = delete;
  ZnxRedBlackTree& operator=(const ZnxRedBlackTree&) = delete;

  ZnxRedBlackNode* GetRoot() const { return mRoot; }
  int32_t GetCount() const { return mCount; }
  uint64_t GetNodeSize() const { return mNodeSize; }
  bool IsEmpty() const { return mCount == 0; }

  static bool IsRed(const ZnxRedBlackNode* node) {
    return node && (node->mColor & kColorMask) == kRed;
  }
  static ZnxRedBlackNode* Leftmost(ZnxRedBlackNode* node);
  static ZnxRedBlackNode* Rightmost(ZnxRedBlackNode* node);
  // In-order successor and predecessor, or null at the ends.
  static ZnxRedBlackNode* NextNode(ZnxRedBlackNode* node);
  static ZnxRedBlackNode* PreviousNode(ZnxRedBlackNode* node);

  void RotateLeft(ZnxRedBlackNode* node);
  void RotateRight(ZnxRedBlackNode* node);
  void FixAfterInsert(ZnxRedBlackNode* node);
  // Unlinks the node and rebalances. The caller decrements the count and frees the node.
  void RemoveNode(ZnxRedBlackNode* node);
  void FixAfterRemove(ZnxRedBlackNode* node, ZnxRedBlackNode* parent);

 protected:
  ~ZnxRedBlackTree() = default;

  bool IsFull() const { return mCount == INT32_MAX; }
  // Attaches a fresh node below parent (as the root when parent is null), counts it and
  // rebalances.
  void LinkNode(ZnxRedBlackNode* node, ZnxRedBlackNode* parent, bool asRightChild);
  // Destroys every node in post-order and empties the tree.
  void DestroyAll(void (*destroy)(ZnxRedBlackNode*));

  ZnxRedBlackNode* mRoot = nullptr;
  int32_t mCount = 0;
  uint64_t mNodeSize;
};

// Default key order: operator<, except that pointers compare as unsigned addresses. It also
// compares a key with another type that operator< accepts, so that a string-keyed map can be
// searched with a plain text without building a key.
template <typename K>
struct ZnxLess {
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return a < b;
  }
};
template <typename K>
struct ZnxLess<K*> {
  bool operator()(const K* a, const K* b) const {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
  }
};

// The key search, removal, clearing and iteration that ZnxMap and ZnxSet share. Node derives
// from ZnxRedBlackNode and has a member mKey.
template <typename Node, typename K, typename Less>
class ZnxOrderedTree : public ZnxRedBlackTree {
 public:
  class Iterator {
   public:
    explicit Iterator(Node* node) : mNode(node) {}
    Node& operator*() const { return *mNode; }
    Node* operator->() const { return mNode; }
    Iterator& operator++() {
      mNode = Next(mNode);
      return *this;
    }
    bool operator==(const Iterator& other) const { return mNode == other.mNode; }
    bool operator!=(const Iterator& other) const { return mNode != other.mNode; }

   private:
    Node* mNode;
  };

  ZnxOrderedTree() : ZnxRedBlackTree(sizeof(Node)) {}
  ~ZnxOrderedTree() { Clear(); }

  // The node whose key equals key, or null. Q is K or a type that Less compares with K.
  Node* Find(const K& key) const { return FindKey(key); }
  template <typename Q>
  Node* Find(const Q& key) const {
    return FindKey(key);
  }

  // Unlinks and frees the node of key; false when the key is absent.
  bool Remove(const K& key) {
    Node* node = Find(key);
    if (!node) return false;
    Remove(node);
    return true;
  }
  // Unlinks and frees a node of this tree, for removal while walking it.
  void Remove(Node* node) {
    RemoveNode(node);
    --mCount;
    DestroyNode(node);
  }

  void Clear() { DestroyAll(&DestroyNode); }

  // The first node in key order, and the node after a given one (null at the end).
  Node* Begin() const { return static_cast<Node*>(Leftmost(mRoot)); }
  Node* Last() const { return static_cast<Node*>(Rightmost(mRoot)); }
  static Node* Next(Node* node) { return static_cast<Node*>(NextNode(node)); }
  static Node* Previous(Node* node) { return static_cast<Node*>(PreviousNode(node)); }
  Iterator begin() const { return Iterator(Begin()); }
  Iterator end() const { return Iterator(nullptr); }

 protected:
  template <typename Q>
  Node* FindKey(const Q& key) const {
    Less less;
    ZnxRedBlackNode* at = mRoot;
    while (at) {
      const K& here = static_cast<Node*>(at)->mKey;
      if (less(here, key)) {
        at = at->mRight;
      } else if (less(key, here)) {
        at = at->mLeft;
      } else {
        return static_cast<Node*>(at);
      }
    }
    return nullptr;
  }

  // Find-or-insert: walks down to the key; when it is absent, makes a node with make(block)
  // and links it where the walk ended. A tree whose count cannot grow gives {null, false}.
  template <typename Q, typename Make>
  std::pair<Node*, bool> InsertWith(const Q& key, Make make) {
    Less less;
    ZnxRedBlackNode* parent = nullptr;
    ZnxRedBlackNode* at = mRoot;
    bool right = false;
    while (at) {
      const K& here = static_cast<Node*>(at)->mKey;
      if (less(here, key)) {
        right = true;
      } else if (less(key, here)) {
        right = false;
      } else {
        return {static_cast<Node*>(at), false};
      }
      parent = at;
      at = right ? at->mRight : at->mLeft;
    }
    if (IsFull()) return {nullptr, false};
    Node* node = make(ZnxMalloc(mNodeSize));
    LinkNode(node, parent, right);
    return {node, true};
  }

  static void DestroyNode(ZnxRedBlackNode* node) {
    static_cast<Node*>(node)->~Node();
    ZnxFree(node);
  }
};
