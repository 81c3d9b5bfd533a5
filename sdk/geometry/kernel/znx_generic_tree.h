#pragma once
// An untyped red-black tree used as a map or a set. The node layout (key and value offsets)
// and the key order come from a static operations record. Removed nodes go to the tree's
// own free list and are reused, so a tree that is emptied and refilled does not allocate.

#include <cstdint>

struct ZnxTreeNode {
  ZnxTreeNode* left;
  ZnxTreeNode* right;
  ZnxTreeNode* parent;
  // 1 red, 0 black.
  int32_t colour;
};

class ZnxGenericTree;

struct ZnxTreeOps {
  int32_t nodeSize;
  int32_t keyOffset;
  int64_t valueOffset;
  bool (*less)(const void* a, const void* b);
  void (*keyCopy)(void* dst, const void* src);
  // Both null for a set.
  void (*valueCopy)(void* dst, const void* src);
  void (*valueDefault)(void* dst);
  // May be null.
  void (*keyDestroy)(void* p);
  void (*valueDestroy)(void* p);
  // Hands a node and everything below it to the tree's free list.
  void (*destroySubtree)(ZnxGenericTree* tree, ZnxTreeNode* node);
  // First node whose key is not less than key, else the header.
  ZnxTreeNode* (*lowerBound)(const ZnxGenericTree* tree, const void* key);
  // First node whose key is greater than key, else the header.
  ZnxTreeNode* (*upperBound)(const ZnxGenericTree* tree, const void* key);
  // The parent under which key would go, and whether as its left child.
  ZnxTreeNode* (*insertPosition)(const ZnxGenericTree* tree, const void* key, bool* left);
};

// Pointer keys ordered by address, with a 32-bit int, byte or pointer value.
extern const ZnxTreeOps kZnxTreeOpsPointerToInt32;
extern const ZnxTreeOps kZnxTreeOpsPointerToByte;
extern const ZnxTreeOps kZnxTreeOpsPointerToPointer;
// A set of 2D points (two doubles) ordered by x, then y.
extern const ZnxTreeOps kZnxTreeOpsPoint2Set;

class ZnxGenericTree {
 public:
  explicit ZnxGenericTree(const ZnxTreeOps* ops) { Init(ops); }
  ~ZnxGenericTree();
  ZnxGenericTree(const ZnxGenericTree&) = delete;
  ZnxGenericTree& operator=(const ZnxGenericTree&) = delete;

  void Init(const ZnxTreeOps* ops);
  void CopyConstruct(const ZnxGenericTree& other);
  void Assign(const ZnxGenericTree& other);
  void Clear();

  // The node holding an equal key, else a new node; the value is copied when given, else
  // default-constructed. `inserted` tells which.
  ZnxTreeNode* InsertUnique(const void* key, const void* value = nullptr, bool* inserted = nullptr);
  ZnxTreeNode* InsertUniqueWithHint(ZnxTreeNode* hint, const void* key, const void* value = nullptr);
  ZnxTreeNode* InsertEqual(const void* key, const void* value = nullptr);
  ZnxTreeNode* InsertEqualWithHint(ZnxTreeNode* hint, const void* key, const void* value = nullptr);
  // The node with an equal key, else the header.
  ZnxTreeNode* Find(const void* key) const;
  // Map lookup: the value of the node with an equal key, else of a new node with a default
  // value.
  void* FindOrInsertDefault(const void* key);
  void EqualRange(const void* key, ZnxTreeNode** first, ZnxTreeNode** last) const;
  int32_t Count(const void* key) const;
  ZnxTreeNode* LowerBound(const void* key) const { return mOps->lowerBound(this, key); }
  ZnxTreeNode* UpperBound(const void* key) const { return mOps->upperBound(this, key); }

  void EraseNode(ZnxTreeNode* node);
  void EraseRange(ZnxTreeNode* first, ZnxTreeNode* last);
  int32_t EraseKey(const void* key);

  ZnxTreeNode* Next(ZnxTreeNode* node) const;
  ZnxTreeNode* Previous(ZnxTreeNode* node) const;

  int32_t Size() const { return mCount; }
  bool IsEmpty() const { return mCount == 0; }
  ZnxTreeNode* Begin() const { return mHeader.left; }
  ZnxTreeNode* End() const { return const_cast<ZnxTreeNode*>(&mHeader); }
  ZnxTreeNode* Root() const { return mHeader.parent; }
  const ZnxTreeOps* Ops() const { return mOps; }
  void* Key(ZnxTreeNode* node) const { return reinterpret_cast<char*>(node) + mOps->keyOffset; }
  void* Value(ZnxTreeNode* node) const { return reinterpret_cast<char*>(node) + mOps->valueOffset; }
  int32_t FreeNodeCount() const;

  // Used by the operations records.
  void ReleaseNode(ZnxTreeNode* node);
  static void DestroySubtree(ZnxGenericTree* tree, ZnxTreeNode* node);

 private:
  ZnxTreeNode* NewNode(const void* key, const void* value);
  ZnxTreeNode* Link(ZnxTreeNode* node, ZnxTreeNode* parent, bool left);
  ZnxTreeNode* InsertAt(ZnxTreeNode* parent, bool left, const void* key, const void* value);
  void ResetHeader();

  // Doubles as a node: left is the leftmost node, right the rightmost, parent the root;
  // its colour is always red, which tells it apart from the root.
  ZnxTreeNode mHeader;
  int32_t mCount;
  const ZnxTreeOps* mOps;
  // Nodes linked through their right pointer.
  ZnxTreeNode* mFreeNodes;
};
