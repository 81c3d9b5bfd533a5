/*
 * Keeps a child list in two words and moves it between forms as it grows and shrinks. In the
 * inline form, word 0 holds the first child and word 1 the second, zero marks an empty slot, and a
 * lone child always sits in word 0. In the array form, word 0 points at a counted array tagged
 * with bit 0 and word 1 holds its capacity. Insert and Remove build any new array and fill it
 * before releasing the old one, so a failed allocation leaves the list untouched. Share zeroes the
 * capacity word, which sends the next change of either list down the copying path.
 */
#include "uikit/render/context/node_list.h"

#include "uikit/kernel/atomics.h"
#include "uikit/kernel/memory_heap.h"

#include <cstring>

namespace Calyxa::Render {

// Header in front of the items: refCount is the number of lists holding the array, count the
// children stored in it.
struct NodeList::Array {
  int32_t refCount;
  uint32_t reserved;
  uint64_t count;
};

// The items start directly after the header, with no padding between.
TreeNode** NodeList::Items(Array* a) { return reinterpret_cast<TreeNode**>(a + 1); }

size_t NodeList::GetCount() const {
  if (HoldsArray()) return size_t(GetArray()->count);
  // Inline, each nonzero word is one child, so the count is 0, 1 or 2.
  return (word0_ != 0) + (word1_ != 0);
}

TreeNode* NodeList::Get(size_t index) const {
  if (HoldsArray()) return index < GetArray()->count ? Items(GetArray())[index] : nullptr;
  if (index == 0) return reinterpret_cast<TreeNode*>(word0_);
  return index == 1 ? reinterpret_cast<TreeNode*>(word1_) : nullptr;
}

NodeList::Array* NodeList::NewArray(size_t capacity) const {
  // A capacity whose byte size would overflow size_t gives null, just like a failed allocation.
  if (capacity > (SIZE_MAX - sizeof(Array)) / sizeof(TreeNode*)) return nullptr;
  // From the heap that holds the list (the node data's heap, or a capture arena's).
  MemoryHeap* heap = GlobalHeap->GetHeapOf(this);
  if (!heap) heap = GlobalHeap;
  AllocInfo info{StatRender_NodeData_Mem};
  auto* a = static_cast<Array*>(heap->Alloc(sizeof(Array) + capacity * sizeof(TreeNode*), &info));
  if (a) {
    a->refCount = 1;
    a->reserved = 0;
    a->count = 0;
  }
  return a;
}

void NodeList::ReleaseArray(Array* a) {
  // Only the holder that takes the count down from 1 frees the array; the children it points at
  // are left alone.
  if (AtomicExchangeAdd(&a->refCount, -1) == 1) GlobalHeap->Free(a);
}

bool NodeList::Insert(size_t index, TreeNode* child) {
  const size_t count = GetCount();
  if (index > count || !child) return false;
  const uintptr_t word = reinterpret_cast<uintptr_t>(child);
  if (!HoldsArray()) {
    if (count == 0) {
      word0_ = word;
    } else if (count == 1) {
      // Inserting before a lone child moves that child to word 1, so word 0 stays first in order.
      if (index == 0) {
        word1_ = word0_;
        word0_ = word;
      } else {
        word1_ = word;
      }
    } else {
      // A third child moves the list into an array of capacity 6. For example, index 1 gives the
      // items old[0], child, old[1].
      Array* a = NewArray(6);
      if (!a) return false;
      TreeNode* old[2] = {reinterpret_cast<TreeNode*>(word0_), reinterpret_cast<TreeNode*>(word1_)};
      TreeNode** items = Items(a);
      for (size_t i = 0, j = 0; i < 3; ++i) items[i] = i == index ? child : old[j++];
      a->count = 3;
      word0_ = reinterpret_cast<uintptr_t>(a) | 1;
      word1_ = 6;
    }
    return true;
  }
  Array* a = GetArray();
  // Grows both when full and when shared, since a shared array's capacity word is 0. Example:
  // count 10 gives ((10 + 5 + 1) & ~3) | 2 = 18.
  if (word1_ < count + 1) {
    const size_t capacity = ((count + count / 2 + 1) & ~size_t(3)) | 2;
    Array* grown = NewArray(capacity);
    if (!grown) return false;
    TreeNode** from = Items(a);
    TreeNode** to = Items(grown);
    std::memcpy(to, from, index * sizeof(TreeNode*));
    to[index] = child;
    std::memcpy(to + index + 1, from + index, (count - index) * sizeof(TreeNode*));
    grown->count = count + 1;
    // Drops only this list's hold; a list sharing the old array keeps it.
    ReleaseArray(a);
    word0_ = reinterpret_cast<uintptr_t>(grown) | 1;
    word1_ = capacity;
    return true;
  }
  TreeNode** items = Items(a);
  std::memmove(items + index + 1, items + index, (count - index) * sizeof(TreeNode*));
  items[index] = child;
  a->count = count + 1;
  return true;
}

bool NodeList::Remove(size_t index, size_t n, Visitor onRemoved, void* context) {
  const size_t count = GetCount();
  // An empty removal succeeds even when the index is out of range.
  if (n == 0) return true;
  if (index > count || n > count - index) return false;
  const size_t left = count - n;
  // The inline form has at most two children, so any removal from it leaves at most one and always
  // lands here.
  if (!HoldsArray() || left <= 1) {
    // The list ends in an inline form: empty, or the one child left in word 0.
    TreeNode* kept = nullptr;
    // The removed range is contiguous. With one child left, the survivor is the last child when
    // the range starts at 0, and the first child otherwise.
    if (left == 1) kept = Get(index == 0 ? count - 1 : 0);
    if (onRemoved) {
      for (size_t i = index; i < index + n; ++i) onRemoved(Get(i), context);
    }
    if (HoldsArray()) ReleaseArray(GetArray());
    word0_ = reinterpret_cast<uintptr_t>(kept);
    word1_ = 0;
    return true;
  }
  Array* a = GetArray();
  const size_t capacity = size_t(word1_);
  size_t newCapacity = capacity;
  // Copies when shared, and shrinks a capacity above 10 once it is at least twice what is left.
  // Example: capacity 30 with 5 left gives ((5 + 1) & ~3) | 2 = 6.
  if (capacity == 0 || (capacity > 10 && capacity >= 2 * left)) newCapacity = ((left + 1) & ~size_t(3)) | 2;
  Array* moved = newCapacity != capacity ? NewArray(newCapacity) : nullptr;
  // A shared array must be copied; a shrink that finds no memory keeps the array it has.
  if (!moved && capacity == 0) return false;
  // Runs only after the last point that can fail, so a failed call visits nothing.
  if (onRemoved) {
    for (size_t i = index; i < index + n; ++i) onRemoved(Items(a)[i], context);
  }
  TreeNode** from = Items(a);
  if (moved) {
    TreeNode** to = Items(moved);
    std::memcpy(to, from, index * sizeof(TreeNode*));
    std::memcpy(to + index, from + index + n, (count - index - n) * sizeof(TreeNode*));
    moved->count = left;
    ReleaseArray(a);
    word0_ = reinterpret_cast<uintptr_t>(moved) | 1;
    word1_ = newCapacity;
  } else {
    std::memmove(from + index, from + index + n, (count - index - n) * sizeof(TreeNode*));
    a->count = left;
  }
  return true;
}

void NodeList::Share(const NodeList& source) {
  if (&source == this) return;
  if (source.HoldsArray()) {
    // The source's array gains its hold before Release runs, so a list that already shares that
    // array cannot free it in between.
    AtomicExchangeAdd(&source.GetArray()->refCount, 1);
    source.MarkShared();
  }
  Release();
  word0_ = source.word0_;
  // The inline form copies the child pointers as they are, with no counting.
  word1_ = source.word1_;
}

void NodeList::Release() {
  if (HoldsArray()) ReleaseArray(GetArray());
  word0_ = word1_ = 0;
}

}  // namespace Calyxa::Render
