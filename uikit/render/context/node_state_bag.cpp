/*
 * Holds a node's optional states as typed pairs in two words and manages their values' references
 * by the StateType mode rules. A pair's type word is the address of an entry in the static type
 * table, so types compare by pointer and bit 0 is free to mark the single inline form. Arrays
 * carry a reference count but not their length, which lives in the bag's type word. Set and Remove
 * therefore build a fresh array whenever the count changes or the array is shared, and release the
 * old form only once the new one is in place.
 */
#include "uikit/render/context/node_state_bag.h"

#include "uikit/kernel/atomics.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/render/context/tree_node.h"

namespace Calyxa::Render {

namespace {

// Get indexes this table by NodeStateIndex, so each entry must sit at the position of its own
// index.
constexpr StateType kStateTypes[State_TypeCount] = {
    {State_Value, StateType::Ref_None},           {State_BlendMode, StateType::Ref_None},
    {State_ScissorRect, StateType::Ref_Object},   {State_Filters, StateType::Ref_Object},
    {State_Mask, StateType::Ref_Node},            {State_ViewMatrix, StateType::Ref_Object},
    {State_ProjectionMatrix, StateType::Ref_Object}, {State_NodeInfo, StateType::Ref_Object},
    {State_RelatedNode, StateType::Ref_Node},     {State_MaskOwner, StateType::Ref_None},
    {State_UnfilteredBounds, StateType::Ref_Object},
};

}  // namespace

const StateType* StateType::Get(unsigned index) { return index < State_TypeCount ? &kStateTypes[index] : nullptr; }

void StateType::AddRef(uintptr_t value, unsigned mode) const {
  // A zero value is skipped, so empty object or node slots need no check by callers.
  if (!value) return;
  if (kind_ == Ref_Object) {
    reinterpret_cast<RefCountBase*>(value)->AddRef();
  } else if (kind_ == Ref_Node && mode != 1) {
    reinterpret_cast<TreeNode*>(value)->AddRef();
  }
}

void StateType::Release(uintptr_t value, unsigned mode) const {
  if (!value) return;
  // Objects are let go in modes 0 and 1, nodes in modes 0 and 2. So ReleaseNodes touches only
  // nodes, and freeing an array only objects.
  if (kind_ == Ref_Object && mode != 2) {
    reinterpret_cast<RefCountBase*>(value)->Release();
  } else if (kind_ == Ref_Node && mode != 1) {
    reinterpret_cast<TreeNode*>(value)->Release();
  }
}

struct NodeStateBag::Array {
  int32_t refCount;
  uint32_t reserved;
};

NodeState* NodeStateBag::PairsOf(Array* a) { return reinterpret_cast<NodeState*>(a + 1); }

NodeState* NodeStateBag::Pairs() const {
  return IsSingle() ? const_cast<NodeState*>(&pair_) : pair_.typeWord ? PairsOf(GetArray()) : nullptr;
}

// An array's type word is 2 x count, which is even, so bit 0 tells it apart from a single pair;
// for an empty bag, 0 / 2 gives 0.
size_t NodeStateBag::GetCount() const { return IsSingle() ? 1 : size_t(pair_.typeWord / 2); }

const NodeState* NodeStateBag::GetAt(size_t i) const { return i < GetCount() ? Pairs() + i : nullptr; }

const NodeState* NodeStateBag::Find(unsigned index) const {
  const StateType* type = StateType::Get(index);
  NodeState* pairs = Pairs();
  for (size_t i = 0, n = GetCount(); i < n; ++i) {
    // An unknown index gives a null type, which no stored pair has.
    if (pairs[i].GetType() == type) return &pairs[i];
  }
  return nullptr;
}

NodeStateBag::Array* NodeStateBag::NewArray(size_t count) const {
  if (count > (SIZE_MAX - sizeof(Array)) / sizeof(NodeState)) return nullptr;
  // From the heap that holds the bag.
  MemoryHeap* heap = GlobalHeap->GetHeapOf(this);
  if (!heap) heap = GlobalHeap;
  AllocInfo info{StatRender_NodeData_Mem};
  auto* a = static_cast<Array*>(heap->Alloc(sizeof(Array) + count * sizeof(NodeState), &info));
  if (a) {
    a->refCount = 1;
    a->reserved = 0;
  }
  return a;
}

void NodeStateBag::ReleaseArray(Array* a, size_t count) {
  if (AtomicExchangeAdd(&a->refCount, -1) != 1) return;
  NodeState* pairs = PairsOf(a);
  // The last holder drops the objects in mode 1; nodes stay held until the node's own mode-0 or
  // mode-2 release.
  for (size_t i = 0; i < count; ++i) pairs[i].GetType()->Release(pairs[i].value, 1);
  GlobalHeap->Free(a);
}

NodeStateBag::Array* NodeStateBag::CopyPairs(size_t skip, size_t extra) const {
  const size_t count = GetCount();
  // A skip below count drops one pair, and a skip equal to count keeps all. Example: 3 pairs with
  // skip 1 and extra 0 give an array of 2.
  Array* a = NewArray(count - (skip < count) + extra);
  if (!a) return nullptr;
  const NodeState* from = Pairs();
  NodeState* to = PairsOf(a);
  for (size_t i = 0; i < count; ++i) {
    if (i == skip) continue;
    // Bit 0 is cleared because a pair inside an array is never the single form.
    to->typeWord = from[i].typeWord & ~uintptr_t(1);
    to->value = from[i].value;
    to->GetType()->AddRef(to->value, 1);
    ++to;
  }
  return a;
}

bool NodeStateBag::Set(unsigned index, uintptr_t value) {
  const StateType* type = StateType::Get(index);
  if (!type) return false;
  const uintptr_t typeWord = reinterpret_cast<uintptr_t>(type);
  if (pair_.typeWord == 0) {
    type->AddRef(value, 0);
    pair_ = {typeWord | 1, value};
    return true;
  }
  const size_t count = GetCount();
  NodeState* pairs = Pairs();
  size_t at = count;
  for (size_t i = 0; i < count; ++i) {
    if (pairs[i].GetType() == type) at = i;
  }
  // A shared array (refCount above 1) is never changed in place.
  if (at < count && (IsSingle() || GetArray()->refCount == 1)) {
    // Replaced in place: the bag is this node's alone.
    type->AddRef(value, 0);
    const uintptr_t old = pairs[at].value;
    pairs[at].value = value;
    type->Release(old, 0);
    return true;
  }
  Array* a;
  if (IsSingle()) {
    // The same type was already replaced in place above, so a single bag here holds another type.
    // Its pair moves into the array with its holds as they are, and the new state takes slot 1.
    a = NewArray(2);
    if (!a) return false;
    PairsOf(a)[0] = {pair_.typeWord & ~uintptr_t(1), pair_.value};
  } else {
    a = CopyPairs(count, at < count ? 0 : 1);
    if (!a) return false;
  }
  const size_t newCount = at < count ? count : count + 1;
  NodeState& slot = PairsOf(a)[at < count ? at : newCount - 1];
  type->AddRef(value, 0);
  if (at < count) {
    // The copy holds the old value in mode 1; the node lets go of it in mode 0.
    type->Release(slot.value, 0);
  }
  slot = {typeWord, value};
  // The old array goes only after the copy holds its values. For example, adding a third state
  // makes a kept object go 2, then 3 by the copy, then back to 2.
  if (!IsSingle()) ReleaseArray(GetArray(), count);
  // The type word records the new count: three states give 6.
  pair_ = {2 * newCount, reinterpret_cast<uintptr_t>(a)};
  return true;
}

bool NodeStateBag::Remove(unsigned index) {
  const StateType* type = StateType::Get(index);
  const NodeState* found = Find(index);
  // An absent state, or an unknown index, counts as removed.
  if (!found) return true;
  if (IsSingle()) {
    const uintptr_t value = pair_.value;
    pair_ = {0, 0};
    type->Release(value, 0);
    return true;
  }
  const size_t count = GetCount();
  const size_t at = size_t(found - Pairs());
  const uintptr_t removed = found->value;
  Array* old = GetArray();
  if (count == 2) {
    // Two states become one: the other pair moves inline with a mode-1 hold, making up for the
    // hold the old array drops below.
    const NodeState other = Pairs()[1 - at];
    other.GetType()->AddRef(other.value, 1);
    pair_ = {other.typeWord | 1, other.value};
  } else {
    Array* a = CopyPairs(at, 0);
    // Nothing has been released yet, so a failed copy leaves the bag as it was.
    if (!a) return false;
    pair_ = {2 * (count - 1), reinterpret_cast<uintptr_t>(a)};
  }
  // Mode 2 lets go of a removed node's single hold; a removed object's hold belongs to the old
  // array and goes with ReleaseArray.
  type->Release(removed, 2);
  ReleaseArray(old, count);
  return true;
}

bool NodeStateBag::CopyFrom(const NodeStateBag& source) {
  Release();
  if (source.IsSingle()) {
    source.pair_.GetType()->AddRef(source.pair_.value, 1);
    pair_ = source.pair_;
    return true;
  }
  if (!source.pair_.typeWord) return true;
  // The bag gets its own array, with each object held once more in mode 1.
  Array* a = source.CopyPairs(source.GetCount(), 0);
  if (!a) return false;
  pair_ = {source.pair_.typeWord, reinterpret_cast<uintptr_t>(a)};
  return true;
}

void NodeStateBag::Assign(const NodeStateBag& source) {
  if (&source == this) return;
  if (source.IsSingle()) {
    source.pair_.GetType()->AddRef(source.pair_.value, 1);
  } else if (source.pair_.typeWord) {
    // One more count on the array and no holds per pair; Set sees the count above 1 and copies
    // before changing anything.
    AtomicExchangeAdd(&source.GetArray()->refCount, 1);
  }
  Release();
  pair_ = source.pair_;
}

void NodeStateBag::ReleaseNodes() {
  NodeState* pairs = Pairs();
  // The pairs stay in place, and a later Release in mode 1 drops only objects, so no node is let
  // go twice.
  for (size_t i = 0, n = GetCount(); i < n; ++i) pairs[i].GetType()->Release(pairs[i].value, 2);
}

void NodeStateBag::Release() {
  if (IsSingle()) {
    // Mode 1 leaves nodes held; they go through ReleaseNodes or a mode-0 Remove.
    pair_.GetType()->Release(pair_.value, 1);
  } else if (pair_.typeWord) {
    ReleaseArray(GetArray(), GetCount());
  }
  pair_ = {0, 0};
}

}  // namespace Calyxa::Render
