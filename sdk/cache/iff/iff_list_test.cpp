/*
 * Tests the list library only through its public calls: the empty header's sentinel layout, the
 * four search directions, moving nodes within and between lists, and tracked heap blocks. A Probe
 * records every name a search test is shown and the names that count as hits, so each case can
 * check both the node found and the order of visits. Names walks a list forward to turn its order
 * into strings. Each test builds its own lists, on the stack or with IffListNew, and releases them
 * before it ends.
 */
#include "sdk/cache/iff/iff_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/cache/iff/iff_error.h"

namespace {

// tested collects each name Visit is given, in order; hits holds the names Visit answers nonzero
// for.
struct Probe {
  std::vector<std::string> tested;
  std::vector<std::string> hits;
};

// The search test for the IffListFind family: it records the node's name, then reports a hit when
// that name is one of the hits. Every node it sees needs a non-null name, since the name is turned
// into a std::string.
int Visit(IffNode* node, void* argument) {
  Probe* probe = static_cast<Probe*>(argument);
  probe->tested.push_back(node->name);
  for (const std::string& hit : probe->hits)
    if (hit == node->name) return 1;
  return 0;
}

std::vector<std::string> Names(IffList* list) {
  std::vector<std::string> names;
  // The walk stops at the node whose successor is null, which is the header's tail field, so the
  // sentinel is never read as a name; the null check covers an empty list, where IffListFirst
  // gives null.
  for (IffNode* n = IffListFirst(list); n && n->successor; n = n->successor) names.push_back(n->name);
  return names;
}

}  // namespace

// An initialized header points head at its own tail field and tailPredecessor at the header
// itself, so an empty list is just the two sentinels: first, last and both searches give null
// without ever calling the test, and a null test or a null list also gives null.
TEST(IffList, EmptyListHeader) {
  IffList list;
  IffListInit(&list);
  EXPECT_EQ(list.head, reinterpret_cast<IffNode*>(&list.tail));
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.tailPredecessor, reinterpret_cast<IffNode*>(&list));
  EXPECT_EQ(IffListFirst(&list), nullptr);
  EXPECT_EQ(IffListLast(&list), nullptr);
  Probe probe{{}, {"x"}};
  EXPECT_EQ(IffListFind(&list, Visit, &probe), nullptr);
  EXPECT_EQ(IffListFindBackward(&list, Visit, &probe), nullptr);
  EXPECT_TRUE(probe.tested.empty());
  EXPECT_EQ(IffListClear(&list), nullptr);
  EXPECT_EQ(IffListFind(&list, nullptr, nullptr), nullptr);
  EXPECT_EQ(IffListFind(nullptr, Visit, &probe), nullptr);
  IffListDelete(nullptr);
}

// With A, B, C and hits on A and C, Find stops at A after one test and FindBackward at C; FindLast
// tests every node and keeps the last hit, C; FindLastBackward tests C, B, A and keeps A.
TEST(IffList, SearchesInFourDirections) {
  IffList* list = IffListNew();
  for (const char* name : {"A", "B", "C"}) IffListAddTail(list, IffNodeNew(name, 0, sizeof(IffNode)));
  struct Case {
    IffNode* (*find)(IffList*, IffNodeTest, void*);
    const char* found;
    std::vector<std::string> tested;
  } const cases[] = {
      {IffListFind, "A", {"A"}},
      {IffListFindBackward, "C", {"C"}},
      {IffListFindLast, "C", {"A", "B", "C"}},
      {IffListFindLastBackward, "A", {"C", "B", "A"}},
  };
  for (const Case& c : cases) {
    Probe probe{{}, {"A", "C"}};
    IffNode* found = c.find(list, Visit, &probe);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, c.found);
    EXPECT_EQ(probe.tested, c.tested);
  }
  IffListDelete(list);
}

TEST(IffList, MovingNodes) {
  IffList a;
  IffList b;
  IffListInit(&a);
  IffListInit(&b);
  IffNode* one = IffNodeNew("1", 10, sizeof(IffNode));
  IffNode* two = IffNodeNewZeroed("2", 20, 64);
  IffNode* three = IffNodeNew(nullptr, 30, sizeof(IffNode));
  IffNodeSetName(three, "3");
  IffListAddTail(&a, one);
  IffListAddTail(&a, two);
  IffListAddHead(&a, one);  // already first: nothing changes
  IffListAddTail(&a, two);  // already last
  EXPECT_EQ(Names(&a), std::vector<std::string>({"1", "2"}));
  IffListAddHead(&a, two);
  EXPECT_EQ(Names(&a), std::vector<std::string>({"2", "1"}));
  IffListAddTail(&b, three);
  IffListAppendList(&a, &a);  // onto itself: nothing
  IffListAppendList(&a, &b);
  EXPECT_EQ(Names(&a), std::vector<std::string>({"2", "1", "3"}));
  EXPECT_EQ(IffListFirst(&b), nullptr);
  IffListAppendList(&a, &b);  // an empty source only resets
  EXPECT_EQ(Names(&a), std::vector<std::string>({"2", "1", "3"}));
  EXPECT_EQ(IffListFindValue(&a, 10), one);
  EXPECT_EQ(IffListFindValueBackward(&a, 30), three);
  EXPECT_EQ(IffListFindValue(&a, 99), nullptr);
  // Inserting two after one first takes two from the head, so the order 2, 1, 3 becomes 1, 2, 3.
  IffNodeInsertAfter(one, two);
  EXPECT_EQ(Names(&a), std::vector<std::string>({"1", "2", "3"}));
  IffListAddTail(&b, one);  // moves from a to b
  EXPECT_EQ(Names(&a), std::vector<std::string>({"2", "3"}));
  EXPECT_EQ(Names(&b), std::vector<std::string>({"1"}));
  // Reset unlinks three and clears its name and value, so a is left holding only 2.
  IffNodeReset(three);
  EXPECT_EQ(three->name, nullptr);
  EXPECT_EQ(three->value, 0u);
  EXPECT_EQ(Names(&a), std::vector<std::string>({"2"}));
  IffNodeFree(three);
  IffListClear(&a);
  IffListClear(&b);
  EXPECT_EQ(IffListFirst(&a), nullptr);
}

// A block of 100 bytes already holds 80, so Ensure and Grow return it unchanged; growing to 120
// keeps the 'x' bytes, and the list node's value follows each new size.
TEST(IffList, TrackedBlocks) {
  IffList list;
  IffListInit(&list);
  EXPECT_EQ(IffMemAlloc(0, &list), nullptr);
  char* block = static_cast<char*>(IffMemAlloc(100, &list));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(IffMemSize(block), 100u);
  std::memset(block, 'x', 100);
  EXPECT_EQ(IffMemEnsure(block, 80, &list), block);
  EXPECT_EQ(IffMemGrow(block, 80, &list), block);
  block = static_cast<char*>(IffMemGrow(block, 120, &list));
  EXPECT_EQ(IffMemSize(block), 120u);
  EXPECT_EQ(block[99], 'x');  // grown with the contents
  block = static_cast<char*>(IffMemEnsure(block, 200, &list));
  EXPECT_EQ(IffMemSize(block), 200u);
  EXPECT_EQ(IffListFirst(&list)->value, 200u);
  block = static_cast<char*>(IffMemRealloc(block, 50, &list));
  EXPECT_EQ(IffMemSize(block), 50u);
  EXPECT_EQ(IffMemRealloc(block, 0, &list), nullptr);  // freed
  EXPECT_EQ(IffListFirst(&list), nullptr);
  void* fresh = IffMemRealloc(nullptr, 8, &list);
  EXPECT_EQ(IffMemSize(fresh), 8u);
  // A null list gives a block tracked by no list; MoveToTail then links it at the end of list,
  // where its node's value shows the size 16.
  char* zeroed = static_cast<char*>(IffMemAllocZeroed(16, nullptr));
  EXPECT_EQ(zeroed[15], 0);
  IffMemMoveToTail(zeroed, &list);
  EXPECT_EQ(IffListLast(&list)->value, 16u);
  IffNode* entry = static_cast<IffNode*>(IffMemAllocEntry("entry", 7, 64, &list));
  EXPECT_STREQ(entry->name, "entry");
  EXPECT_EQ(entry->value, 7u);
  IffList inner;
  IffListInit(&inner);
  IffListAddTail(&inner, entry);  // the data itself is a node
  EXPECT_EQ(IffListFindValue(&inner, 7), entry);
  IffNodeReset(entry);  // unlinked, its own name freed; the block stays the list's
  // One call releases fresh, zeroed and the entry block together, leaving list empty.
  IffMemFreeAll(&list);
  EXPECT_EQ(IffListFirst(&list), nullptr);
  EXPECT_EQ(IffMemFree(nullptr), 0);
  EXPECT_EQ(IffNotSupported(), 10);
  EXPECT_EQ(IffError, 10);
}
