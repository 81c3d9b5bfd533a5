// The movie root's side of the display-object events: the action queue's execution, the
// broadcast lists of frame and stage events, timeline names bound on parent instances, and the
// mouse cursor.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/mouse_state.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_states.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

DisplayObject* MovieRoot::GetStage() const { return movie_ ? movie_->GetLevelRoot(0) : nullptr; }

// ---------------------------------------------------------------------------------------------
// The action queue

namespace {

// How far ahead the walks of this file ask for objects and their companions: with thousands of
// listeners neither is in the cache any more, and a count change is an atomic step that waits for
// its line, so without the lines asked for early the walk pays a memory round trip per object.
constexpr size_t kListenerObjectsAhead = 16;
constexpr size_t kListenerCompanionsAhead = 4;

void PrefetchListenerObject(const DisplayObject* object) {
  __builtin_prefetch(object, 1);
  __builtin_prefetch(reinterpret_cast<const char*>(object) + 64, 1);
}

// A companion spans two cache lines; its state changes as events reach it.
void PrefetchListenerCompanion(const ScriptPart* part) {
  if (!part) return;
  __builtin_prefetch(part, 1);
  __builtin_prefetch(reinterpret_cast<const char*>(part) + 64, 1);
}

// An entry reaches its script object through a chain (entry, display object, companion, script
// object), each link in a block of its own. While one entry runs, the entries ahead are asked
// for a link further along the chain the further they are: each link was asked for one entry
// earlier and is at hand when the next is read. Only a hint: nothing here changes anything.
void PrefetchQueuedListeners(const ActionQueue::Entry* first) {
  const ActionQueue::Entry* second = first ? first->next : nullptr;
  const ActionQueue::Entry* third = second ? second->next : nullptr;
  if (third) {
    __builtin_prefetch(third->next);
    if (third->object) PrefetchListenerObject(third->object);
  }
  if (second && second->object) PrefetchListenerCompanion(second->object->GetScriptPart());
  if (first && first->object && first->kind == ActionQueue::Kind_Event) {
    const ScriptPart* part = first->object->GetScriptPart();
    if (const Object* instance = part ? part->GetAS3Object() : nullptr) {
      __builtin_prefetch(instance, 1);
      __builtin_prefetch(reinterpret_cast<const char*>(instance) + 64, 1);
    }
  }
}

}  // namespace

void MovieRoot::RunActionLevel(unsigned level) {
  // Entries that scripts append while the level runs run too, up to the bound: a script that
  // queues itself again and again cannot hold the frame.
  ActionQueue::DrainCursor cursor(actionQueue_, level);
  for (size_t run = 0; run < ActionQueue::kMaxRunPerLevel; ++run) {
    ActionQueue::Entry* entry = actionQueue_.TakeNext(cursor);
    if (!entry) {
      actionQueue_.EndDrain(cursor);
      return;
    }
    // A level of thousands of entries (an enterFrame per sprite) outgrows the cache.
    PrefetchQueuedListeners(cursor.current);
    ExecuteEntry(*entry);
  }
  actionQueue_.EndDrain(cursor);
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
// Broadcasts

namespace {

// Calls `deliver` on each of the objects, each held meanwhile unless `unheld`: a listener that
// `deliver` runs may drop the last other reference to any of them.
template <typename Deliver>
void WalkListeners(ArrayBuf<DisplayObject*>& objects, bool unheld, Deliver deliver) {
  const size_t count = objects.GetSize();
  if (!unheld) {
    for (size_t i = 0; i < count; ++i) objects[i]->AddRef();
  }
  for (size_t i = 0; i < count; ++i) {
    if (i + kListenerObjectsAhead < count) PrefetchListenerObject(objects[i + kListenerObjectsAhead]);
    if (i + kListenerCompanionsAhead < count) PrefetchListenerCompanion(objects[i + kListenerCompanionsAhead]->GetScriptPart());
    deliver(objects[i]);
    if (!unheld) objects[i]->Release();
  }
}

// The registry's live objects of a kind, in one of the root's reusable walk lists (in a list of
// its own when a broadcast from a listener has taken them all).
class BroadcastObjects {
 public:
  BroadcastObjects(MovieRoot& root, uint32_t kind) : root_(root), reused_(root.TakeWalkList()) { Take(kind); }
  ~BroadcastObjects() { root_.GiveBackWalkList(reused_); }
  BroadcastObjects(const BroadcastObjects&) = delete;
  BroadcastObjects& operator=(const BroadcastObjects&) = delete;

  void Take(uint32_t kind) {
    Objects().Truncate(0);
    root_.GetListenerObjects(kind, Objects());
  }
  ArrayBuf<DisplayObject*>& Objects() { return reused_ ? *reused_ : own_; }

 private:
  MovieRoot& root_;
  ArrayBuf<DisplayObject*>* reused_;
  ArrayBuf<DisplayObject*> own_;
};

}  // namespace

void MovieRoot::BroadcastFrameEvent(uint32_t eventId) {
  const EventId event = ScriptCompanion::MakeBroadcastEvent(eventId);
  // A frame event's delivery queues at most one entry, which holds its object, and runs no
  // script; with the entries reserved it makes no heap call either, so no collection runs and
  // nothing lets go of the objects during the walk, which then holds none (at ten thousand
  // listeners the two atomic count changes per object were a third of the walk). Reserving
  // entries from the heap may collect at the movie's memory cap and free objects of the list:
  // the list is taken again after.
  BroadcastObjects snapshot(*this, eventId);
  const size_t count = snapshot.Objects().GetSize();
  const bool allocates = actionQueue_.GetSpareCount() < count;
  const bool reserved = actionQueue_.Reserve(count);
  if (allocates) snapshot.Take(eventId);
  const bool unheld = reserved && actionQueue_.GetSpareCount() >= snapshot.Objects().GetSize();
  WalkListeners(snapshot.Objects(), unheld, [&](DisplayObject* object) {
    if (ScriptCompanion* part = ScriptCompanion::Of(object)) part->OnEvent(event);
  });
}

void MovieRoot::BroadcastActivate(bool active) {
  const uint32_t id = active ? EventId::Event_Activate : EventId::Event_Deactivate;
  const EventId event = ScriptCompanion::MakeBroadcastEvent(id);
  BroadcastObjects snapshot(*this, id);
  WalkListeners(snapshot.Objects(), false, [&](DisplayObject* object) {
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

// While the kit's extensions are on, a MouseCursorEvent on the stage goes first: a listener that
// prevents its default keeps the change from the host.
bool MovieRoot::OfferCursorChange(uint32_t mouse, int32_t cursor) {
  if (!vm_ || !vm_->IsExtensionsEnabled() || !movie_) return true;
  DisplayObject* stage = movie_->GetLevelRoot(0);
  Object* target = GetStageScriptObject();
  Class* eventClass = target ? vm_->GetClassTraits(vm_->MakeString("calyxa.orl.MouseCursorEvent"), nullptr) : nullptr;
  if (!eventClass) {
    if (vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
    return true;
  }
  Value args[3] = {Value(vm_->MakeString("mouseCursorChange")), Value(false), Value(true)};
  Value event;
  eventClass->Construct(event, 3, args);
  if (vm_->IsExceptionPending() || !event.IsObject() || !event.GetObject()) {
    vm_->OutputAndIgnoreException();
    return true;
  }
  Object& made = *event.GetObject();
  made.SetProperty(Multiname(vm_->GetPublicNamespace(), Value(vm_->MakeString("cursor"))),
                   Value(vm_->MakeString(GetCursorName(uint32_t(cursor)))));
  made.SetProperty(Multiname(vm_->GetPublicNamespace(), Value(vm_->MakeString("mouseIdx"))), Value(mouse));
  const bool proceed = GetClassServices().Dispatch(target, event, stage);
  if (vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
  return proceed;
}

void MovieRoot::SetMouseCursor(uint32_t mouse, int32_t cursor) {
  if (!movie_) return;
  if (!OfferCursorChange(mouse, cursor)) return;
  State* state = movie_->GetStateBag()->GetStateAddRef(State_UserEventHandler);
  if (auto* handler = static_cast<UserEventHandler*>(state)) {
    handler->HandleEvent(movie_, UserEvent{UserEvent::Event_SetCursor, mouse, uint32_t(cursor)});
    handler->Release();
  }
}

int32_t MovieRoot::GetCursorType(const char* name) {
  for (int32_t type = 0; name && type < 4; ++type) {
    if (std::strcmp(name, GetCursorName(uint32_t(type))) == 0) return type;
  }
  return -1;
}

void MovieRoot::SetMouseCursorByName(const char* name, uint32_t mouse) {
  // A script's mouse index reaches here unchecked: past the movie's mice there is no state.
  MouseState* state = movie_ ? movie_->GetMouse(mouse) : nullptr;
  if (!state) return;
  const int32_t type = GetCursorType(name);
  SetMouseCursor(mouse, type);
  state->ForcedCursor = type;
  state->Cursor = type;
}

}  // namespace Calyxa::Orl::AS3
