/*
 * Tests ZnxGenericArray and ZnxGenericTree through their operation records: growth steps, which
 * elements the destroy routines receive, positions across inserts, erases and reallocation,
 * pointer and point elements, map and set lookups, red-black balance under random inserts and
 * erases checked against std::multiset, and reuse of cleared nodes without calls to the allocator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/kernel/znx_generic_array.h"
#include "sdk/geometry/kernel/znx_generic_tree.h"
#include "sdk/geometry/kernel/znx_geo_point.h"

namespace {

// Element type whose destroy routines record what they were given.
std::vector<int32_t> gDestroyed;
void RecordDestroyRange(void* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) gDestroyed.push_back(static_cast<int32_t*>(p)[i]);
}
void RecordDestroyOne(void* p) { gDestroyed.push_back(*static_cast<int32_t*>(p)); }
// Int32 copy and distance with recording destroy entries, element size 4.
const ZnxElementOps kRecordingOps = {kZnxElementOpsInt32.copy,   kZnxElementOpsInt32.copyRange, &RecordDestroyOne,
                                     &RecordDestroyRange,        kZnxElementOpsInt32.distance,  4};

void FillSeven(void* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) static_cast<int32_t*>(p)[i] = 7;
}

std::vector<int32_t> Ints(const ZnxGenericArray& a) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < a.Count(); ++i) v.push_back(a.Get<int32_t>(i));
  return v;
}

int gMallocCalls = 0;
void* CountingMalloc(size_t n) {
  ++gMallocCalls;
  return ZnxSystemMalloc(n);
}

// Pushes and resulting capacity: 24 pushes fit exactly in 24, and the 25th moves capacity to 32.
TEST(ZnxGenericArray, GrowthSteps) {
  struct Case {
    int pushes, capacity;
  } cases[] = {{1, 8}, {9, 16}, {24, 24}, {25, 32}, {33, 64}, {65, 128}};
  for (const Case& c : cases) {
    ZnxGenericArray a(&kZnxElementOpsInt32);
    for (int32_t i = 0; i < c.pushes; ++i) a.Push(&i);
    EXPECT_EQ(a.Count(), c.pushes);
    EXPECT_EQ(a.Capacity(), c.capacity) << c.pushes;
    EXPECT_EQ(a.Get<int32_t>(c.pushes - 1), c.pushes - 1);
  }
}

TEST(ZnxGenericArray, ResizeDestroysOnlyTheDroppedElements) {
  ZnxGenericArray a(&kRecordingOps);
  // Growth from empty is exact: capacity 5, every slot filled with 7.
  a.Resize(5, &FillSeven);
  EXPECT_EQ(a.Capacity(), 5);
  for (int32_t i = 0; i < 5; ++i) a.Get<int32_t>(i) = i;
  gDestroyed.clear();
  // Only the dropped elements 3 and 4 reach destroyRange; capacity stays 5.
  a.Resize(3);
  EXPECT_EQ(gDestroyed, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(a.Capacity(), 5);
  // Exact growth to 11; FillSeven fills only the 8 new slots.
  a.Resize(11, &FillSeven);
  EXPECT_EQ(a.Capacity(), 11);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{0, 1, 2, 7, 7, 7, 7, 7, 7, 7, 7}));
  int32_t nine = 9;
  a.ResizeWithValue(12, &nine);
  EXPECT_EQ(a.Get<int32_t>(11), 9);
  gDestroyed.clear();
  // PopBack goes through destroyOne, which sees the 9.
  a.PopBack();
  EXPECT_EQ(gDestroyed, (std::vector<int32_t>{9}));
  gDestroyed.clear();
  // Clear destroys the remaining 11 and keeps capacity 12.
  a.Clear();
  EXPECT_EQ(gDestroyed.size(), 11u);
  EXPECT_EQ(a.Capacity(), 12);
}

TEST(ZnxGenericArray, InsertEraseAndRanges) {
  ZnxGenericArray a(&kZnxElementOpsInt32);
  for (int32_t i = 0; i < 8; ++i) a.Push(&i);
  EXPECT_EQ(a.Capacity(), 8);
  // The insert grows the full array; the returned position is valid in the new storage.
  int32_t v = 100;
  void* at = a.InsertCopy(a.At(2), &v);
  EXPECT_EQ(*static_cast<int32_t*>(at), 100);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{0, 1, 100, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(a.Capacity(), 16);
  // [0, 1, 100, 2, …] loses index 0, then the range [1, 3) takes 100 and 2.
  a.EraseAt(a.At(0));
  a.EraseRange(a.At(1), a.At(3));
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 3, 4, 5, 6, 7}));
  int32_t five = 5;
  a.InsertCopies(a.At(1), 2, &five);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{1, 5, 5, 3, 4, 5, 6, 7}));
  int32_t extra[3] = {-1, -2, -3};
  // 8 + 3 = 11 fits in capacity 16, so no growth.
  a.InsertRange(a.End(), extra, extra + 3);
  EXPECT_EQ(a.Count(), 11);
  EXPECT_EQ(a.Capacity(), 16);
  // 11 + 6 = 17 exceeds 16; exact growth gives 17 rather than a doubling.
  a.InsertCopies(a.Begin(), 6, &five);
  EXPECT_EQ(a.Capacity(), 17);  // grown to exactly the new count
  a.AssignRange(extra, extra + 2);
  EXPECT_EQ(Ints(a), (std::vector<int32_t>{-1, -2}));

  ZnxGenericArray b(&kZnxElementOpsInt32);
  // b copies a's two elements, then appends them again.
  b.CopyConstruct(a);
  b.AppendArray(a);
  EXPECT_EQ(Ints(b), (std::vector<int32_t>{-1, -2, -1, -2}));
  // Assigning an array to itself changes nothing.
  b.Assign(b);
  EXPECT_EQ(b.Count(), 4);
  a.Swap(b);
  EXPECT_EQ(a.Count(), 4);
  EXPECT_EQ(b.Count(), 2);
  int32_t three = 3;
  b.ConstructFilled(3, &three, &kZnxElementOpsInt32);
  EXPECT_EQ(Ints(b), (std::vector<int32_t>{3, 3, 3}));
}

TEST(ZnxGenericArray, PointersAndPoints) {
  ZnxGenericArray ptrs(&kZnxElementOpsPointer);
  int slots[40];
  // Inserting at the front each time reverses the order. The 40 inserts cross several growth
  // steps, each position being turned into an index before storage moves.
  for (int i = 0; i < 40; ++i) ptrs.InsertPointer(ptrs.Begin(), &slots[i]);
  EXPECT_EQ(ptrs.PointerAt(0), &slots[39]);
  EXPECT_EQ(ptrs.PointerAt(39), &slots[0]);
  ptrs.EraseAt(ptrs.At(0));
  EXPECT_EQ(ptrs.PointerAt(0), &slots[38]);

  ZnxGenericArray pts(&kZnxElementOpsPoint3);
  ZnxGeoPoint3 p{1, 2, 3};
  pts.Push(&p);
  // A capture-free lambda converts to ConstructWithProc; the argument defaults to null.
  pts.PushWith([](void* slot, const void*) { *static_cast<ZnxGeoPoint3*>(slot) = {4, 5, 6}; });
  EXPECT_EQ(pts.Get<ZnxGeoPoint3>(1).y, 5.0);
  ZnxGenericArray none(&kZnxElementOpsPoint2);
  // A count of 0 allocates no storage.
  none.ConstructWithCount(0, nullptr, &kZnxElementOpsPoint2);
  EXPECT_EQ(none.Data(), nullptr);
}

TEST(ZnxGenericTree, PointerToIntMap) {
  ZnxGenericTree map(&kZnxTreeOpsPointerToInt32);
  EXPECT_EQ(kZnxTreeOpsPointerToInt32.nodeSize, 44);
  EXPECT_EQ(kZnxTreeOpsPointerToByte.nodeSize, 41);
  EXPECT_EQ(kZnxTreeOpsPointerToPointer.nodeSize, 48);
  EXPECT_EQ(kZnxTreeOpsPoint2Set.nodeSize, 48);
  int objects[4];
  void* key = &objects[2];
  // A missing key gets a node with a zero value; the second call returns the same value slot
  // without adding a node.
  int32_t* value = static_cast<int32_t*>(map.FindOrInsertDefault(&key));
  EXPECT_EQ(*value, 0);
  *value = 42;
  EXPECT_EQ(map.FindOrInsertDefault(&key), value);
  EXPECT_EQ(map.Size(), 1);
  void* other = &objects[0];
  // A missing key gives End().
  EXPECT_EQ(map.Find(&other), map.End());
  ZnxTreeNode* n = map.Find(&key);
  ASSERT_NE(n, map.End());
  EXPECT_EQ(*static_cast<int32_t*>(map.Value(n)), 42);
}

// Points order by x, then by y: (0, 9) < (1, 2) < (1, 3).
TEST(ZnxGenericTree, PointSetOrderAndUniqueness) {
  ZnxGenericTree set(&kZnxTreeOpsPoint2Set);
  ZnxGeoPoint2 a{1, 3}, b{1, 2}, c{0, 9};
  set.InsertUnique(&a);
  ZnxTreeNode* nb = set.InsertUnique(&b);
  set.InsertUnique(&c);
  bool inserted = true;
  // A duplicate returns the existing node and reports that nothing was inserted.
  EXPECT_EQ(set.InsertUnique(&b, nullptr, &inserted), nb);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(set.Size(), 3);
  std::vector<ZnxGeoPoint2> order;
  for (ZnxTreeNode* n = set.Begin(); n != set.End(); n = set.Next(n))
    order.push_back(*static_cast<ZnxGeoPoint2*>(set.Key(n)));
  ASSERT_EQ(order.size(), 3u);
  EXPECT_TRUE(Equal(order[0], c));
  EXPECT_TRUE(Equal(order[1], b));
  EXPECT_TRUE(Equal(order[2], a));
  // Stepping back from End() reaches the largest key.
  EXPECT_EQ(set.Previous(set.End()), set.Find(&a));
}

// Checks the red-black properties and returns the black height.
int CheckSubtree(const ZnxGenericTree& t, ZnxTreeNode* n, ZnxTreeNode* parent) {
  if (!n) return 1;
  EXPECT_EQ(n->parent, parent);
  if (n->colour == 1) {
    EXPECT_TRUE(!n->left || n->left->colour == 0);
    EXPECT_TRUE(!n->right || n->right->colour == 0);
  }
  int l = CheckSubtree(t, n->left, n), r = CheckSubtree(t, n->right, n);
  EXPECT_EQ(l, r);
  return l + (n->colour == 0 ? 1 : 0);
}

TEST(ZnxGenericTree, RandomInsertEraseKeepsBalanceAndOrder) {
  ZnxGenericTree tree(&kZnxTreeOpsPointerToInt32);
  std::multiset<uintptr_t> reference;
  std::mt19937 rng(7);
  for (int step = 0; step < 3000; ++step) {
    // Keys are multiples of 8 from 8 to 1600, so many repeat over 3000 steps.
    uintptr_t k = 8 * (rng() % 200 + 1);
    void* key = reinterpret_cast<void*>(k);
    switch (rng() % 4) {
      case 0: {
        bool inserted = false;
        tree.InsertUnique(&key, nullptr, &inserted);
        if (inserted) reference.insert(k);
        break;
      }
      case 1:
        // Equal inserts allow duplicates, mirrored by the multiset.
        tree.InsertEqualWithHint(tree.End(), &key);
        reference.insert(k);
        break;
      case 2:
        EXPECT_EQ(tree.EraseKey(&key), static_cast<int32_t>(reference.erase(k)));
        break;
      default:
        EXPECT_EQ(tree.Count(&key), static_cast<int32_t>(reference.count(k)));
    }
  }
  ASSERT_EQ(tree.Size(), static_cast<int32_t>(reference.size()));
  if (tree.Root()) {
    EXPECT_EQ(tree.Root()->colour, 0);
    // The root's parent is expected to be the End() node.
    CheckSubtree(tree, tree.Root(), tree.End());
  }
  auto it = reference.begin();
  for (ZnxTreeNode* n = tree.Begin(); n != tree.End(); n = tree.Next(n), ++it)
    EXPECT_EQ(*static_cast<uintptr_t*>(tree.Key(n)), *it);
  // Walks backwards from End() and compares against the multiset in reverse.
  ZnxTreeNode* last = tree.End();
  for (auto r = reference.rbegin(); r != reference.rend(); ++r) {
    last = tree.Previous(last);
    EXPECT_EQ(*static_cast<uintptr_t*>(tree.Key(last)), *r);
  }

  ZnxGenericTree copy(&kZnxTreeOpsPointerToInt32);
  copy.Assign(tree);
  EXPECT_EQ(copy.Size(), tree.Size());
  // Erasing [Begin(), End()) empties the copy, after which Begin() equals End().
  copy.EraseRange(copy.Begin(), copy.End());
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.Begin(), copy.End());
}

TEST(ZnxGenericTree, ClearedTreeReusesItsNodes) {
  ZnxGenericTree tree(&kZnxTreeOpsPointerToPointer);
  for (uintptr_t k = 1; k <= 100; ++k) {
    void* key = reinterpret_cast<void*>(k * 16);
    tree.InsertUnique(&key, &key);
  }
  tree.Clear();
  // Clear keeps all 100 nodes for reuse.
  EXPECT_EQ(tree.FreeNodeCount(), 100);
  ZnxMallocProc saved = ZnxGetMallocHandler();
  // A counting handler shows that the next 100 inserts take their nodes from the kept ones and
  // call the allocator 0 times; the old handler is restored afterwards.
  ZnxSetMallocHandler(&CountingMalloc);
  gMallocCalls = 0;
  for (uintptr_t k = 101; k <= 200; ++k) {
    void* key = reinterpret_cast<void*>(k * 16);
    tree.InsertUnique(&key, &key);
  }
  ZnxSetMallocHandler(saved);
  EXPECT_EQ(gMallocCalls, 0);
  EXPECT_EQ(tree.Size(), 100);
}

}  // namespace
