/*
 * Keeps per-type State objects in bags. The base StateBag forwards every set and get to the bag
 * that GetStateBag returns. StateBagImpl keeps a locked list of type and state slots, each holding
 * one reference, and asks its parent when it has no slot for a type. Every get hands back an added
 * reference that the caller releases. The log helpers wrap a Log in a LogState and fall back to
 * the global log.
 */
#include "uikit/orl/state_bag.h"

#include "uikit/kernel/log.h"

namespace Calyxa {

void StateBag::SetState(StateType type, State* state) {
  // A bag that names itself, or no bag, drops the set; forwarding to itself would recurse without
  // end.
  if (StateBag* bag = GetStateBag(); bag && bag != this) bag->SetState(type, state);
}

State* StateBag::GetStateAddRef(StateType type) {
  StateBag* bag = GetStateBag();
  return bag && bag != this ? bag->GetStateAddRef(type) : nullptr;
}

void StateBag::GetStatesAddRef(State** out, const StateType* types, unsigned count) {
  for (unsigned i = 0; i < count; ++i) out[i] = GetStateAddRef(types[i]);
}

void StateBag::SetLog(Log* log) {
  LogState* state = new LogState(log);
  if (!state) return;
  SetState(State_Log, state);
  state->Release();
}

LogState* StateBag::GetLogState() { return static_cast<LogState*>(GetStateAddRef(State_Log)); }

// The caller owns a reference to the returned log; the state's reference is dropped only after the
// log's has been taken.
Log* StateBag::GetLog() {
  LogState* state = GetLogState();
  Log* log = state ? state->GetLog() : nullptr;
  if (!log) log = Log::GetGlobalLog();
  if (log) log->AddRef();
  if (state) state->Release();
  return log;
}

StateBagImpl::~StateBagImpl() {
  for (size_t i = 0; i < slots_.GetSize(); ++i) slots_[i].state->Release();
}

void StateBagImpl::SetState(StateType type, State* state) {
  State* dropped = nullptr;
  {
    Lock::Locker hold(&lock_);
    size_t i = 0;
    while (i < slots_.GetSize() && slots_[i].type != type) ++i;
    if (i < slots_.GetSize()) {
      dropped = slots_[i].state;
      if (state) {
        state->AddRef();
        slots_[i].state = state;
      } else {
        // Removal moves the last slot into the gap, so slot order is not kept.
        slots_[i] = slots_[slots_.GetSize() - 1];
        slots_.Resize(slots_.GetSize() - 1);
      }
    } else if (state && slots_.PushBack(Slot{type, state})) {
      state->AddRef();
    }
  }
  // Outside the lock: the state's destructor may reach this bag again.
  if (dropped) dropped->Release();
}

State* StateBagImpl::GetStateAddRef(StateType type) {
  {
    Lock::Locker hold(&lock_);
    for (size_t i = 0; i < slots_.GetSize(); ++i) {
      if (slots_[i].type == type) {
        // The reference is added under the lock, so a concurrent SetState cannot release the state
        // before the caller holds it.
        slots_[i].state->AddRef();
        return slots_[i].state;
      }
    }
  }
  // The parent is asked after the lock is let go.
  return parent_ ? parent_->GetStateAddRef(type) : nullptr;
}

}  // namespace Calyxa
