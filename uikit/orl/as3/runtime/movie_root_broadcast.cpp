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

// Each live object of the registry under the kind is held while `deliver` runs on it: a listener
// may drop the last other reference.
template <typename Deliver>
void WalkListeners(MovieRoot& root, uint32_t kind, Deliver deliver) {
  ArrayBuf<DisplayObject*> own;
  ArrayBuf<DisplayObject*>* reused = root.TakeWalkList();
  ArrayBuf<DisplayObject*>& objects = reused ? *reused : own;
  root.GetListenerObjects(kind, objects);
  for (size_t i = 0; i < objects.GetSize(); ++i) objects[i]->AddRef();
  for (size_t i = 0; i < objects.GetSize(); ++i) {
    deliver(objects[i]);
    objects[i]->Release();
  }
  root.GiveBackWalkList(reused);
}

}  // namespace

void MovieRoot::BroadcastFrameEvent(uint32_t eventId) {
  const EventId event = ScriptCompanion::MakeBroadcastEvent(eventId);
  WalkListeners(*this, eventId, [&](DisplayObject* object) {
    if (ScriptCompanion* part = ScriptCompanion::Of(object)) part->OnEvent(event);
  });
}

void MovieRoot::BroadcastActivate(bool active) {
  const uint32_t id = active ? EventId::Event_Activate : EventId::Event_Deactivate;
  const EventId event = ScriptCompanion::MakeBroadcastEvent(id);
  WalkListeners(*this, id, [&](DisplayObject* object) {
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
