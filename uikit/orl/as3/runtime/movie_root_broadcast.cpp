// The movie root's side of the display-object events: the action queue's execution, the
// broadcast lists of frame and stage events, timeline names bound on parent instances, and the
// mouse cursor.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"

namespace Calyxa::Orl::AS3 {

namespace {

// The event ids of the broadcast lists, in the order of the lists.
constexpr uint32_t kBroadcastIds[] = {EventId::Event_EnterFrame, EventId::Event_Activate,         EventId::Event_Deactivate,
                                      EventId::Event_Render,     EventId::Event_Resize,           EventId::Event_FrameConstructed,
                                      EventId::Event_ExitFrame};

int BroadcastIndex(uint32_t eventId) {
  for (unsigned i = 0; i < std::size(kBroadcastIds); ++i) {
    if (kBroadcastIds[i] == eventId) return int(i);
  }
  return -1;
}

}  // namespace

DisplayObject* MovieRoot::GetStage() const { return movie_ ? movie_->GetLevelRoot(0) : nullptr; }

// ---------------------------------------------------------------------------------------------
// The action queue

void MovieRoot::RunActionLevel(unsigned level) {
  // Entries that scripts append while the level runs run too, up to the bound: a script that
  // queues itself again and again cannot hold the frame.
  for (size_t run = 0; run < ActionQueue::kMaxRunPerLevel; ++run) {
    ActionQueue::Entry* entry = actionQueue_.TakeNext(level);
    if (!entry) return;
    ExecuteEntry(*entry);
    actionQueue_.Recycle(entry);
  }
  if (actionQueue_.GetCount(level) > 0) {
    if (Log* log = GetLog()) {
      Log::LogMessageById(log, LogMessageId{kWarningMessage},
                          "Action queue level %u ran %zu entries in one frame; %zu wait for the next", level,
                          ActionQueue::kMaxRunPerLevel, actionQueue_.GetCount(level));
    }
  }
}

void MovieRoot::ExecuteEntry(ActionQueue::Entry& entry) {
  DisplayObject* object = entry.object;
  if (!object || (object->GetFlags() & DisplayObject::Flag_Unloaded)) return;
  switch (entry.kind) {
    case ActionQueue::Kind_Event:
      if (ScriptCompanion* part = ScriptCompanion::Of(object)) part->ExecuteEvent(entry.event);
      break;
    case ActionQueue::Kind_Function: {
      if (!vm_) break;
      Value self(entry.instance.Get());
      Value result;
      vm_->ExecuteValue(entry.function, self, result, 0, nullptr);
      if (vm_->IsExceptionPending()) {
        vm_->OutputAndIgnoreException();
        object->SetFlags2(DisplayObject::Flag2_ListenerFailed, true);
      }
      break;
    }
    case ActionQueue::Kind_Callback:
      if (entry.callback) entry.callback(entry, this, object);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Broadcast lists

void MovieRoot::AddBroadcastListener(uint32_t eventId, DisplayObject* object) {
  const int index = BroadcastIndex(eventId);
  if (index < 0 || !object) return;
  auto& list = broadcasts_[index];
  size_t free = list.GetSize();
  for (size_t i = 0; i < list.GetSize(); ++i) {
    DisplayObject* listed = list[i].Get();
    if (listed == object) return;
    // A dead reference leaves its slot empty for the next add.
    if (!listed && free == list.GetSize()) free = i;
  }
  if (free == list.GetSize() && !list.Resize(free + 1)) return;
  list[free].Set(object);
}

void MovieRoot::RemoveBroadcastListener(uint32_t eventId, DisplayObject* object) {
  const int index = BroadcastIndex(eventId);
  if (index < 0 || !object) return;
  auto& list = broadcasts_[index];
  for (size_t i = 0; i < list.GetSize(); ++i) {
    if (list[i].Get() == object) {
      list[i].Clear();
      return;
    }
  }
}

size_t MovieRoot::GetBroadcastCount(uint32_t eventId) const {
  const int index = BroadcastIndex(eventId);
  if (index < 0) return 0;
  size_t count = 0;
  const auto& list = broadcasts_[index];
  for (size_t i = 0; i < list.GetSize(); ++i) count += list[i].Peek() ? 1 : 0;
  return count;
}

namespace {

// Walks a broadcast list: empty and dead slots are dropped as the walk meets them; each live
// object is held while `deliver` runs on it.
template <typename Deliver>
void WalkBroadcast(ArrayBuf<WeakDisplayRef, ContainerHeap::Owner>& list, Deliver deliver) {
  for (size_t i = 0; i < list.GetSize();) {
    DisplayObject* object = list[i].Get();
    if (!object) {
      // The later entries move up, keeping the listeners' order; the walk goes on here.
      const size_t last = list.GetSize() - 1;
      for (size_t j = i; j < last; ++j) list[j] = list[j + 1];
      list.Resize(last);
      continue;
    }
    object->AddRef();
    deliver(object);
    object->Release();
    ++i;
  }
}

}  // namespace

void MovieRoot::BroadcastFrameEvent(uint32_t eventId) {
  const int index = BroadcastIndex(eventId);
  if (index < 0) return;
  const EventId event = ScriptCompanion::MakeBroadcastEvent(eventId);
  WalkBroadcast(broadcasts_[index], [&](DisplayObject* object) {
    if (ScriptCompanion* part = ScriptCompanion::Of(object)) part->OnEvent(event);
  });
}

void MovieRoot::BroadcastActivate(bool active) {
  const uint32_t id = active ? EventId::Event_Activate : EventId::Event_Deactivate;
  const EventId event = ScriptCompanion::MakeBroadcastEvent(id);
  WalkBroadcast(broadcasts_[BroadcastIndex(id)], [&](DisplayObject* object) {
    if (ScriptCompanion* part = ScriptCompanion::Of(object)) part->ExecuteEvent(event);
  });
}

// ---------------------------------------------------------------------------------------------
// Names

void MovieRoot::BindTimelineName(DisplayObject* child) {
  ScriptCompanion* part = ScriptCompanion::Of(child);
  Object* instance = part ? part->GetAS3Object() : nullptr;
  Object* parentInstance = part ? part->GetParentInstance() : nullptr;
  if (!vm_ || !instance || !parentInstance || (child->GetFlags2() & DisplayObject::Flag2_NoInstanceName)) return;
  ASString name(vm_->GetBuiltin(0));
  child->GetName(&name);
  if (name.IsEmpty()) return;
  GcPtr<Object> holder;
  holder.SetPtr(parentInstance);
  holder->SetProperty(Multiname(vm_->GetPublicNamespace(), Value(name)), Value(instance));
  if (vm_->IsExceptionPending()) {
    vm_->OutputAndIgnoreException();
    if (DisplayObject* parent = child->GetParent()) parent->SetFlags2(DisplayObject::Flag2_ListenerFailed, true);
  }
}

// ---------------------------------------------------------------------------------------------
// Cursor

const char* MovieRoot::GetCursorName(uint32_t cursorKind) {
  static const char* const kNames[] = {"arrow", "hand", "ibeam", "button"};
  return cursorKind < std::size(kNames) ? kNames[cursorKind] : "auto";
}

void MovieRoot::SetMouseCursor(uint32_t mouse, int32_t cursor) {
  if (!movie_) return;
  State* state = movie_->GetStateBag()->GetStateAddRef(State_UserEventHandler);
  if (auto* handler = static_cast<UserEventHandler*>(state)) {
    handler->HandleEvent(movie_, UserEvent{UserEvent::Event_SetCursor, mouse, uint32_t(cursor)});
    handler->Release();
  }
}

}  // namespace Calyxa::Orl::AS3
