/*
 * Base StateBag operations forward to whatever bag GetStateBag returns, and do nothing when that
 * is null or the bag itself. StateBagImpl keeps counted states in a hash table guarded by its
 * lock, and asks its parent for any type it lacks. Log accessors wrap a Log in a LogState stored
 * under State_Log. Each getter hands the caller a reference to release.
 */
#include "uikit/kernel/state_bag.h"

#include "uikit/kernel/log.h"

namespace Calyxa {

void StateBag::SetState(StateType type, State* state) {
  // Comparing with this stops a holder that answers with itself from recursing forever.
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
  // SetState took the bag's own reference, so the creator's reference goes here. With no holder to
  // keep it, the state is freed.
  state->Release();
}

LogState* StateBag::GetLogState() { return static_cast<LogState*>(GetStateAddRef(State_Log)); }

Log* StateBag::GetLog() {
  LogState* state = GetLogState();
  Log* log = state ? state->GetLog() : nullptr;
  if (!log) log = Log::GetGlobalLog();
  if (log) log->AddRef();
  // The log already carries the caller's reference, so the state can be let go.
  if (state) state->Release();
  return log;
}

void StateBag::GetStates(State** out, const StateType* types, unsigned count) {
  StateBag* bag = GetStateBag();
  if (bag && bag != this) {
    bag->GetStates(out, types, count);
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    if (!out[i]) out[i] = GetStateAddRef(types[i]);
  }
}

StateBagImpl::~StateBagImpl() {
  // Releases only the stored states. The parent is not owned and is left alone.
  states_.ForEach([](uint32_t, State* state) { state->Release(); });
}

void StateBagImpl::SetParent(StateBag* parent) {
  Lock::Locker hold(&lock_);
  parent_ = parent;
}

void StateBagImpl::SetState(StateType type, State* state) {
  State* dropped = nullptr;
  {
    Lock::Locker hold(&lock_);
    // The key comes from the state's own type, so `type` matters only for removal. A file opener
    // state passed with State_Log is stored under State_FileOpener.
    const uint32_t key = state ? uint32_t(state->GetStateType()) : uint32_t(type);
    State** slot = states_.Get(key);
    if (!state) {
      if (slot) {
        dropped = *slot;
        states_.Remove(key);
      }
    } else if (slot) {
      dropped = *slot;
      // Setting the state that is already stored adds one reference and releases one, leaving its
      // count unchanged.
      state->AddRef();
      *slot = state;
    } else if (states_.Add(key, state)) {
      state->AddRef();
    }
  }
  // Outside the lock: the state's destructor may reach this bag again.
  if (dropped) dropped->Release();
}

State* StateBagImpl::GetStateAddRef(StateType type) {
  StateBag* parent;
  {
    Lock::Locker hold(&lock_);
    if (State** slot = states_.Get(uint32_t(type))) {
      (*slot)->AddRef();
      return *slot;
    }
    parent = parent_;
  }
  // The parent is asked after the lock is released, so a chain of bags never holds two locks at
  // once.
  return parent ? parent->GetStateAddRef(type) : nullptr;
}

void StateBagImpl::GetStates(State** out, const StateType* types, unsigned count) {
  bool missing = false;
  StateBag* parent;
  {
    Lock::Locker hold(&lock_);
    for (unsigned i = 0; i < count; ++i) {
      if (out[i]) continue;
      if (State** slot = states_.Get(uint32_t(types[i]))) {
        (*slot)->AddRef();
        out[i] = *slot;
      } else {
        missing = true;
      }
    }
    parent = parent_;
  }
  // The parent receives the whole array and fills only the slots that are still null.
  if (missing && parent) parent->GetStates(out, types, count);
}

}  // namespace Calyxa
