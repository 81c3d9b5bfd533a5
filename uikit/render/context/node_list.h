#pragma once
// A container's ordered child list in two words: up to two children inline, more in a counted
// array that several versions of the node data may share. A shared array (capacity word 0) is
// copied before it is changed.

#include <cstddef>
#include <cstdint>

namespace Calyxa::Render {

class TreeNode;

class NodeList {
 public:
  NodeList() = default;
  ~NodeList() { Release(); }
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  size_t GetCount() const;
  TreeNode* Get(size_t index) const;
  bool HoldsArray() const { return (word0_ & 1) != 0; }
  // The array's capacity (0 while shared); 2 for the inline forms.
  size_t GetCapacity() const { return HoldsArray() ? size_t(word1_) : 2; }

  // Inserts before `index` (0..count). False, with nothing changed, when memory runs out or the
  // index is out of range.
  bool Insert(size_t index, TreeNode* child);
  using Visitor = void (*)(TreeNode* node, void* context);
  // Removes `n` children from `index`, calling `onRemoved` on each while it can still be read.
  // False, with nothing changed and nothing called, when memory runs out or the range is wrong.
  bool Remove(size_t index, size_t n, Visitor onRemoved = nullptr, void* context = nullptr);
  // Drops this list and shares `source`'s; an array is then marked shared in both, so that
  // neither changes it in place.
  void Share(const NodeList& source);
  // Marks an array as shared, to be copied before its next change.
  void MarkShared() const {
    if (HoldsArray()) word1_ = 0;
  }
  void Release();

 private:
  struct Array;
  Array* GetArray() const { return reinterpret_cast<Array*>(word0_ & ~uintptr_t(1)); }
  Array* NewArray(size_t capacity) const;
  static void ReleaseArray(Array* a);
  static TreeNode** Items(Array* a);

  uintptr_t word0_ = 0;
  // The capacity word of an array; marking it shared is no change of the list.
  mutable uintptr_t word1_ = 0;
};

}  // namespace Calyxa::Render
