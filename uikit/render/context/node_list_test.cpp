/*
 * Checks NodeList's forms, capacity steps, sharing and failure paths against expected contents.
 * Lists are placed in kit memory because each array comes from the heap that holds its list. The
 * children are made-up pointers that are stored but never read through.
 */
#include "uikit/render/context/node_list.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Calyxa::Render {
namespace {

class NodeListTest : public Calyxa::Testing::KitTest {
 protected:
  // Lists live in kit memory, as they do inside node data.
  NodeList* NewList() { return new (GlobalHeap->Alloc(sizeof(NodeList))) NodeList(); }
  void FreeList(NodeList* l) {
    l->~NodeList();
    GlobalHeap->Free(l);
  }
  // Fake(0) is 0x1000, never zero, since a zero word marks an empty inline slot.
  static TreeNode* Fake(uintptr_t i) { return reinterpret_cast<TreeNode*>(0x1000 + 8 * i); }
  static std::vector<TreeNode*> Items(const NodeList& l) {
    std::vector<TreeNode*> v;
    for (size_t i = 0; i < l.GetCount(); ++i) v.push_back(l.Get(i));
    return v;
  }
};

TEST_F(NodeListTest, TwoWordFormsAndArrayCapacities) {
  NodeList* l = NewList();
  // Capacity after each insert at the end: inline up to two, then 6, 10, 18, 30.
  const size_t capacity[] = {2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 18, 18, 18, 18, 18, 18, 18, 18, 30, 30};
  for (size_t i = 0; i < 20; ++i) {
    ASSERT_TRUE(l->Insert(i, Fake(i)));
    EXPECT_EQ(l->GetCount(), i + 1);
    EXPECT_EQ(l->HoldsArray(), i >= 2) << i;
    EXPECT_EQ(l->GetCapacity(), capacity[i]) << i;
  }
  // Fewer than half of a capacity above 10 left: the array shrinks to fit.
  ASSERT_TRUE(l->Remove(5, 15));
  // From capacity 30 with 5 left, the new capacity is ((5 + 1) & ~3) | 2 = 6.
  EXPECT_EQ(l->GetCapacity(), 6u);
  EXPECT_EQ(Items(*l), (std::vector<TreeNode*>{Fake(0), Fake(1), Fake(2), Fake(3), Fake(4)}));
  // Capacity 6 is not above 10, so removing 2 of 5 shifts the rest within the same array.
  ASSERT_TRUE(l->Remove(1, 2));
  EXPECT_TRUE(l->HoldsArray()) << "two left in an array stay there";
  EXPECT_EQ(Items(*l), (std::vector<TreeNode*>{Fake(0), Fake(3), Fake(4)}));
  ASSERT_TRUE(l->Remove(0, 2));
  EXPECT_FALSE(l->HoldsArray()) << "one child left returns to the two-word form";
  EXPECT_EQ(Items(*l), std::vector<TreeNode*>{Fake(4)});
  // Two children from index 0 exceed the single child left, so nothing changes.
  EXPECT_FALSE(l->Remove(0, 2)) << "beyond the end";
  EXPECT_FALSE(l->Insert(3, Fake(9)));
  ASSERT_TRUE(l->Remove(0, 1));
  EXPECT_EQ(l->GetCount(), 0u);
  FreeList(l);
}

TEST_F(NodeListTest, SharedArraysAreCopiedBeforeAChange) {
  NodeList* a = NewList();
  NodeList* b = NewList();
  for (size_t i = 0; i < 4; ++i) a->Insert(i, Fake(i));
  b->Share(*a);
  EXPECT_EQ(b->GetCapacity(), 0u) << "sharing marks the array shared";
  EXPECT_EQ(a->GetCapacity(), 0u);
  // b's capacity word is 0, so this insert copies into a new array of 6 and drops b's hold, while
  // a keeps the original.
  ASSERT_TRUE(b->Insert(0, Fake(7)));
  EXPECT_EQ(Items(*a), (std::vector<TreeNode*>{Fake(0), Fake(1), Fake(2), Fake(3)}));
  EXPECT_EQ(Items(*b), (std::vector<TreeNode*>{Fake(7), Fake(0), Fake(1), Fake(2), Fake(3)}));
  std::vector<TreeNode*> removed;
  // a's capacity word is 0 as well, so this removal also copies, into ((2 + 1) & ~3) | 2 = 2
  // slots. The callback sees each removed child before the copy.
  ASSERT_TRUE(a->Remove(1, 2, [](TreeNode* n, void* out) { static_cast<std::vector<TreeNode*>*>(out)->push_back(n); }, &removed));
  EXPECT_EQ(removed, (std::vector<TreeNode*>{Fake(1), Fake(2)}));
  EXPECT_EQ(Items(*a), (std::vector<TreeNode*>{Fake(0), Fake(3)}));
  FreeList(a);
  FreeList(b);
}

TEST_F(NodeListTest, RandomEditsMatchAVector) {
  // The fixed seed makes the 3000 steps the same on every run.
  std::mt19937 rng(3);
  NodeList* l = NewList();
  NodeList* shared = NewList();
  std::vector<TreeNode*> model, sharedModel;
  for (int step = 0; step < 3000; ++step) {
    const unsigned pick = rng() % 10;
    // Half the picks insert, four in ten remove a random run, and one in ten shares l into shared;
    // an empty model always inserts.
    if (pick < 5 || model.empty()) {
      const size_t at = rng() % (model.size() + 1);
      ASSERT_TRUE(l->Insert(at, Fake(step)));
      model.insert(model.begin() + at, Fake(step));
    } else if (pick < 9) {
      const size_t at = rng() % model.size();
      const size_t n = 1 + rng() % (model.size() - at);
      ASSERT_TRUE(l->Remove(at, n));
      model.erase(model.begin() + at, model.begin() + at + n);
    } else {
      shared->Share(*l);
      sharedModel = model;
    }
    ASSERT_EQ(Items(*l), model) << step;
    // Checking shared after every step shows that later edits of l never write into the array the
    // two lists shared.
    ASSERT_EQ(Items(*shared), sharedModel) << step;
  }
  FreeList(l);
  FreeList(shared);
}

TEST_F(NodeListTest, NoMemoryLeavesTheListAsItWas) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("lists", HeapDesc());
  // Arrays big enough to need blocks of their own from the system.
  auto* l = new (heap->Alloc(sizeof(NodeList))) NodeList();
  for (size_t i = 0; i < 70; ++i) l->Insert(i, Fake(i));
  // Growth from 46 gives ((46 + 23 + 1) & ~3) | 2 = 70, so the array is exactly full at 70
  // children.
  ASSERT_EQ(l->GetCapacity(), 70u);
  auto* other = new (heap->Alloc(sizeof(NodeList))) NodeList();
  other->Share(*l);
  // After Share both lists have capacity 0. With the system refusing, each change below needs a
  // new array and fails.
  sysAlloc.refuseAll = true;
  EXPECT_FALSE(l->Insert(70, Fake(70))) << "a full array must grow";
  EXPECT_FALSE(other->Remove(0, 1)) << "a shared array must be copied";
  // Both lists still see the same 70 children.
  EXPECT_EQ(Items(*other), Items(*l));
  EXPECT_EQ(l->GetCount(), 70u);
  sysAlloc.refuseAll = false;
  l->~NodeList();
  other->~NodeList();
  GlobalHeap->Free(l);
  GlobalHeap->Free(other);
  heap->Release();
}

}  // namespace
}  // namespace Calyxa::Render
