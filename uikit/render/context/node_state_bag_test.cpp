/*
 * Checks NodeStateBag by tracing reference counts. Probes and test nodes start at 1, so each
 * expected count is that creation hold plus whatever bags and arrays add. Every test gets a fresh
 * bag, set of probes and context, and the bag is freed before the probes it may still hold.
 */
#include "uikit/render/context/node_state_bag.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/test_tree.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace {

struct Probe : RefCountBase {};

uintptr_t Word(RefCountBase* o) { return reinterpret_cast<uintptr_t>(o); }
uintptr_t Word(TreeNode* n) { return reinterpret_cast<uintptr_t>(n); }

class NodeStateBagTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    context = Context::Create(GlobalHeap);
    for (auto*& p : probes) p = new Probe();
    bag = NewBag();
  }
  void TearDown() override {
    FreeBag(bag);
    for (Probe* p : probes) p->Release();
    context->Release();
    KitTest::TearDown();
  }
  NodeStateBag* NewBag() { return new (GlobalHeap->Alloc(sizeof(NodeStateBag))) NodeStateBag(); }
  void FreeBag(NodeStateBag* b) {
    b->~NodeStateBag();
    GlobalHeap->Free(b);
  }

  Context* context = nullptr;
  Probe* probes[3] = {};
  NodeStateBag* bag = nullptr;
};

TEST_F(NodeStateBagTest, FormsAndObjectReferences) {
  ASSERT_TRUE(bag->Set(State_BlendMode, 5));
  EXPECT_EQ(bag->GetCount(), 1u);
  ASSERT_TRUE(bag->Set(State_ScissorRect, Word(probes[0])));
  // probes[0] has its creation hold plus the mode-0 hold taken as the single form became an array
  // of 2.
  EXPECT_EQ(probes[0]->GetRefCount(), 2);
  ASSERT_TRUE(bag->Set(State_Filters, Word(probes[1])));
  EXPECT_EQ(bag->GetCount(), 3u);
  ASSERT_TRUE(bag->Set(State_ScissorRect, Word(probes[2])));  // replaced where it stands
  // The third Set copied the array, taking probes[0] to 3, and the freed old array brought it back
  // to 2. Replacing in place then takes probes[0] from 2 to 1 and probes[2] from 1 to 2.
  EXPECT_EQ(probes[0]->GetRefCount(), 1);
  EXPECT_EQ(probes[2]->GetRefCount(), 2);
  EXPECT_EQ(bag->Find(State_BlendMode)->value, 5u);
  EXPECT_EQ(bag->Find(State_ScissorRect)->value, Word(probes[2]));
  EXPECT_EQ(bag->Find(State_Mask), nullptr);
  EXPECT_FALSE(bag->Set(State_TypeCount, 1)) << "no such state type";

  ASSERT_TRUE(bag->Remove(State_BlendMode));
  EXPECT_EQ(bag->GetCount(), 2u);
  ASSERT_TRUE(bag->Remove(State_ScissorRect));  // two to one: the single form
  // The moved pair gains a mode-1 hold (probes[1] to 3), and the removed object's mode-2 release
  // does nothing. Freeing the old array then drops probes[2] to 1 and probes[1] to 2.
  EXPECT_EQ(probes[2]->GetRefCount(), 1);
  EXPECT_EQ(bag->GetCount(), 1u);
  EXPECT_EQ(bag->Find(State_Filters)->value, Word(probes[1]));
  EXPECT_EQ(probes[1]->GetRefCount(), 2);
  ASSERT_TRUE(bag->Remove(State_NodeInfo)) << "absent: nothing to do";
  ASSERT_TRUE(bag->Remove(State_Filters));
  EXPECT_EQ(bag->GetCount(), 0u);
  EXPECT_EQ(probes[1]->GetRefCount(), 1);
}

TEST_F(NodeStateBagTest, CopiesHoldObjectsButNotNodes) {
  TreeNode* mask = Testing::NewNode(context);
  ASSERT_TRUE(bag->Set(State_Mask, Word(mask)));
  ASSERT_TRUE(bag->Set(State_ScissorRect, Word(probes[0])));
  EXPECT_EQ(mask->GetRefCount(), 2u) << "a node's own bag holds the nodes it names";

  NodeStateBag* copy = NewBag();
  ASSERT_TRUE(copy->CopyFrom(*bag));
  // Creation, the bag's array and the copy's own array.
  EXPECT_EQ(probes[0]->GetRefCount(), 3);
  EXPECT_EQ(mask->GetRefCount(), 2u) << "copies do not";
  NodeStateBag* shared = NewBag();
  shared->Assign(*copy);
  EXPECT_EQ(probes[0]->GetRefCount(), 3) << "assigning shares the array";
  // A change to a shared array makes the bag's own copy; the other bag is unchanged.
  ASSERT_TRUE(shared->Set(State_ScissorRect, Word(probes[1])));
  EXPECT_EQ(copy->Find(State_ScissorRect)->value, Word(probes[0]));
  EXPECT_EQ(shared->Find(State_ScissorRect)->value, Word(probes[1]));
  FreeBag(shared);
  FreeBag(copy);
  EXPECT_EQ(probes[0]->GetRefCount(), 2);
  EXPECT_EQ(probes[1]->GetRefCount(), 1);
  EXPECT_EQ(mask->GetRefCount(), 2u) << "freeing copies leaves nodes alone";

  // A destroyed node lets go of the nodes its states name, and nothing else.
  bag->ReleaseNodes();
  // The mask loses the hold its node's bag took in mode 0, while probes[0] keeps 2.
  EXPECT_EQ(mask->GetRefCount(), 1u);
  EXPECT_EQ(probes[0]->GetRefCount(), 2);
  bag->Release();
  // Release in mode 1 now drops only the array's hold on probes[0].
  EXPECT_EQ(probes[0]->GetRefCount(), 1);
  EXPECT_EQ(mask->GetRefCount(), 1u);
  mask->Release();
}

}  // namespace
}  // namespace Calyxa::Render
