/*
 * Checks that a child bag falls back to its parent, that replacing or removing a state moves
 * reference counts as expected, and that a delegating bag forwards to the bag it names or does
 * nothing without one.
 */
#include "uikit/kernel/state_bag.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

namespace Calyxa {
namespace {

class StateBagTest : public Testing::KitTest {};

struct StateBagTestState : State {
  explicit StateBagTestState(StateType type) : State(type) {}
};

// Keeps its states in another bag, or in none.
struct StateBagTestDelegate : StateBag {
  StateBag* GetStateBag() override { return inner; }
  StateBag* inner = nullptr;
};

TEST_F(StateBagTest, SetReplaceRemoveAndAskTheParent) {
  StateBagImpl parent;
  StateBagImpl child(&parent);
  auto* a = new StateBagTestState(State_FileOpener);
  auto* b = new StateBagTestState(State_FileOpener);
  parent.SetState(State_FileOpener, a);
  // One reference comes from new and one is held by the parent.
  EXPECT_EQ(a->GetRefCount(), 2);
  State* found = child.GetStateAddRef(State_FileOpener);
  EXPECT_EQ(found, a) << "the child has none: the parent answers";
  found->Release();

  child.SetState(State_FileOpener, b);
  found = child.GetStateAddRef(State_FileOpener);
  EXPECT_EQ(found, b);
  found->Release();
  child.SetState(State_FileOpener, a);  // replaces b
  // b is back to its creator's reference alone, because the child released its own when a replaced
  // it.
  EXPECT_EQ(b->GetRefCount(), 1);
  child.SetState(State_FileOpener, nullptr);  // removes
  // Removing from the child released the child's reference, leaving the creator's and the
  // parent's.
  EXPECT_EQ(a->GetRefCount(), 2);
  found = child.GetStateAddRef(State_FileOpener);
  EXPECT_EQ(found, a) << "the parent's again";
  found->Release();
  EXPECT_EQ(child.GetStateAddRef(State_ZlibSupport), nullptr);
  // The parent's destructor releases a's last reference.
  a->Release();
  b->Release();
}

TEST_F(StateBagTest, DelegatingBagForwardsToItsHolder) {
  StateBagTestDelegate delegate;
  auto* state = new StateBagTestState(State_ZlibSupport);
  // Both base operations see a null holder, so the state's count stays at 1.
  delegate.SetState(State_ZlibSupport, state);  // no holder: nothing happens
  EXPECT_EQ(delegate.GetStateAddRef(State_ZlibSupport), nullptr);
  EXPECT_EQ(state->GetRefCount(), 1);

  StateBagImpl bag;
  delegate.inner = &bag;
  delegate.SetState(State_ZlibSupport, state);
  State* found = bag.GetStateAddRef(State_ZlibSupport);
  EXPECT_EQ(found, state);
  found->Release();
  found = delegate.GetStateAddRef(State_ZlibSupport);
  EXPECT_EQ(found, state);
  found->Release();
  bag.SetState(State_ZlibSupport, nullptr);
  state->Release();
}

}  // namespace
}  // namespace Calyxa
