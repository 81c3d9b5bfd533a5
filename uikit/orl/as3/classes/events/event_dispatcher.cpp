#include "uikit/orl/as3/classes/events/event_dispatcher.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl::AS3 {

namespace {

// The frame and stage event types: their hint bits and the broadcast ids they register under.
struct BroadcastType {
  unsigned text;
  uint16_t hint;
  uint32_t eventId;
};
constexpr BroadcastType kBroadcastTypes[] = {
    {BuiltinStrings::Str_enterFrame, EventDispatcherInstance::Hint_EnterFrame, EventId::Event_EnterFrame},
    {BuiltinStrings::Str_activate, EventDispatcherInstance::Hint_Activate, EventId::Event_Activate},
    {BuiltinStrings::Str_deactivate, EventDispatcherInstance::Hint_Deactivate, EventId::Event_Deactivate},
    {BuiltinStrings::Str_render, EventDispatcherInstance::Hint_Render, EventId::Event_Render},
    {BuiltinStrings::Str_resize, EventDispatcherInstance::Hint_Resize, EventId::Event_Resize},
    {BuiltinStrings::Str_frameConstructed, EventDispatcherInstance::Hint_FrameConstructed, EventId::Event_FrameConstructed},
    {BuiltinStrings::Str_exitFrame, EventDispatcherInstance::Hint_ExitFrame, EventId::Event_ExitFrame},
};

// The types the mouse-listener counts count.
constexpr unsigned kMouseTypes[] = {BuiltinStrings::Str_mouseDown, BuiltinStrings::Str_mouseUp,  BuiltinStrings::Str_click,
                                    BuiltinStrings::Str_doubleClick, BuiltinStrings::Str_mouseOver, BuiltinStrings::Str_mouseOut,
                                    BuiltinStrings::Str_rollOver,  BuiltinStrings::Str_rollOut};

// The type text and bubbling of the mouse event ids.
struct MouseType {
  uint32_t id;
  unsigned text;
  bool bubbles;
};
constexpr MouseType kMouseEvents[] = {
    {EventId::Event_MouseMove, BuiltinStrings::Str_mouseMove, true},
    {EventId::Event_MouseDown, BuiltinStrings::Str_mouseDown, true},
    {EventId::Event_MouseUp, BuiltinStrings::Str_mouseUp, true},
    {EventId::Event_RollOver, BuiltinStrings::Str_rollOver, false},
    {EventId::Event_RollOut, BuiltinStrings::Str_rollOut, false},
    {EventId::Event_MouseOver, BuiltinStrings::Str_mouseOver, true},
    {EventId::Event_MouseOut, BuiltinStrings::Str_mouseOut, true},
    {EventId::Event_Click, BuiltinStrings::Str_click, true},
    {EventId::Event_DoubleClick, BuiltinStrings::Str_doubleClick, true},
    {EventId::Event_MouseWheel, BuiltinStrings::Str_mouseWheel, true},
};

// The plain events a stage or device id becomes.
struct PlainType {
  uint32_t id;
  unsigned text;
};
constexpr PlainType kPlainEvents[] = {
    {EventId::Event_Activate, BuiltinStrings::Str_activate},
    {EventId::Event_Deactivate, BuiltinStrings::Str_deactivate},
    {EventId::Event_Render, BuiltinStrings::Str_render},
    {EventId::Event_Resize, BuiltinStrings::Str_resize},
    {EventId::Event_GamePadAnalogChange, BuiltinStrings::Str_gamePadAnalogChange},
};

// A new instance of a library event class, not yet constructed by script (its fields set by the
// caller); false with an exception pending.
bool MakeEvent(VM& vm, const ClassTypeRecord& type, Value& out) {
  ClassTraits* traits = vm.GetClassTraitsForType(type);
  InstanceTraits* instances = traits ? traits->GetInstanceTraits() : nullptr;
  if (!instances) {
    if (!vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1065));
    return false;
  }
  instances->MakeInstance(out);
  return !vm.IsExceptionPending() && AsEvent(out);
}

}  // namespace

EventDispatcherInstance* AsEventDispatcher(Object* object) {
  return object ? dynamic_cast<EventDispatcherInstance*>(object) : nullptr;
}

EventDispatcherInstance* AsEventDispatcher(const Value& value) {
  return value.IsObject() ? AsEventDispatcher(value.GetObject()) : nullptr;
}

EventDispatcherInstance::~EventDispatcherInstance() {
  for (size_t i = 0; i < listeners_.GetSize(); ++i) listeners_[i].type->Release();
}

void EventDispatcherInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  for (size_t i = 0; i < listeners_.GetSize(); ++i) {
    // A weak listener is not the dispatcher's to keep alive.
    if (!listeners_[i].function.IsWeak()) Value::VisitChild(collector, listeners_[i].function, visit);
  }
}

void EventDispatcherInstance::NoteListenerChange(ASStringNode* type, bool capture, bool added, bool listEmpty) {
  BuiltinStrings& names = GetVM().GetBuiltins();
  for (unsigned text : kMouseTypes) {
    if (names.Get(text) != type) continue;
    uint8_t& count = mouseCounts_[capture ? 0 : 1];
    // A count that reached 255 stays there: it no longer knows how many there are.
    if (count != 255) count = uint8_t(added ? count + 1 : count - (count > 0 ? 1 : 0));
    return;
  }
  for (const BroadcastType& broadcast : kBroadcastTypes) {
    if (names.Get(broadcast.text) != type) continue;
    if (added) typeHints_ |= broadcast.hint;
    if (!listEmpty) return;
    DisplayObject* object = GetDisplayObjectForEvents();
    MovieRoot* root = object ? object->GetMovieRoot() : nullptr;
    if (!root) return;
    if (added) {
      root->AddBroadcastListener(broadcast.eventId, object);
    } else {
      root->RemoveBroadcastListener(broadcast.eventId, object);
    }
    return;
  }
}

void EventDispatcherInstance::AddListener(ASStringNode* type, const Value& function, bool capture, int32_t priority,
                                          bool weak) {
  size_t insertAt = listeners_.GetSize();
  bool any = false;
  for (size_t i = 0; i < listeners_.GetSize(); ++i) {
    const Listener& l = listeners_[i];
    if (l.type != type || l.capture != capture) continue;
    const bool alive = !l.function.IsWeak() || l.function.IsWeakRefAlive();
    if (alive && Value::StrictEqual(Value::CopyAsStrong(l.function), function)) return;
    any = true;
    if (insertAt == listeners_.GetSize() && l.priority < priority) insertAt = i;
  }
  Listener record{type, priority, capture, Value()};
  if (!listeners_.Resize(listeners_.GetSize() + 1)) {
    GetVM().RaiseMemoryError();
    return;
  }
  for (size_t i = listeners_.GetSize() - 1; i > insertAt; --i) {
    // Listeners move as bytes (their values are relocatable).
    std::memcpy(static_cast<void*>(&listeners_[i]), &listeners_[i - 1], sizeof(Listener));
  }
  new (&listeners_[insertAt]) Listener(record);
  listeners_[insertAt].function.Assign(function);
  if (weak) listeners_[insertAt].function.MakeWeak();
  type->AddRef();
  NoteListenerChange(type, capture, true, !any);
}

void EventDispatcherInstance::RemoveListener(ASStringNode* type, const Value& function, bool capture) {
  size_t found = listeners_.GetSize();
  size_t remaining = 0;
  for (size_t i = 0; i < listeners_.GetSize(); ++i) {
    const Listener& l = listeners_[i];
    if (l.type != type || l.capture != capture) continue;
    const bool alive = !l.function.IsWeak() || l.function.IsWeakRefAlive();
    if (found == listeners_.GetSize() && alive && Value::StrictEqual(Value::CopyAsStrong(l.function), function)) {
      found = i;
    } else {
      ++remaining;
    }
  }
  if (found == listeners_.GetSize()) return;
  listeners_[found].function.SetUndefined();
  const size_t last = listeners_.GetSize() - 1;
  for (size_t i = found; i < last; ++i) {
    std::memcpy(static_cast<void*>(&listeners_[i]), &listeners_[i + 1], sizeof(Listener));
  }
  new (&listeners_[last]) Listener{type, 0, false, Value()};
  listeners_.Resize(last);
  NoteListenerChange(type, capture, false, remaining == 0);
  type->Release();
}

bool EventDispatcherInstance::HasListenerFor(ASStringNode* type, bool capture) const {
  for (size_t i = 0; i < listeners_.GetSize(); ++i) {
    const Listener& l = listeners_[i];
    if (l.type == type && l.capture == capture && (!l.function.IsWeak() || l.function.IsWeakRefAlive())) return true;
  }
  return false;
}

bool EventDispatcherInstance::InvokeListeners(EventInstance& event, bool capture) {
  ASStringNode* type = event.GetType().GetNode();
  // Listeners may add and remove listeners: the ones present now run, in their order.
  ValueArray snapshot;
  for (size_t i = 0; i < listeners_.GetSize(); ++i) {
    const Listener& l = listeners_[i];
    if (l.type != type || l.capture != capture) continue;
    if (l.function.IsWeak() && !l.function.IsWeakRefAlive()) continue;
    if (!snapshot.PushBack(Value::CopyAsStrong(l.function))) {
      GetVM().RaiseMemoryError();
      return false;
    }
  }
  if (snapshot.GetSize() == 0) return true;
  VM& vm = GetVM();
  const BorrowedObjectValue self(this);
  const BorrowedObjectValue eventValue(&event);
  event.SetCurrentTarget(self.Get());
  for (size_t i = 0; i < snapshot.GetSize(); ++i) {
    Value argument(eventValue.Get());
    Value result;
    vm.ExecuteValue(snapshot[i], Value::GetNull(), result, 1, &argument);
    if (vm.IsExceptionPending()) {
      vm.OutputAndIgnoreException();
      return false;
    }
    if (event.HasFlag(EventInstance::Flag_StopImmediate)) break;
  }
  return true;
}

bool EventDispatcherInstance::Dispatch(const Value& eventValue, DisplayObject* chainStart) {
  (void)chainStart;
  EventInstance* event = AsEvent(eventValue);
  if (!event) return true;
  Value copy;
  if (event->HasFlag(EventInstance::Flag_Dispatched)) {
    if (!event->Clone(copy)) return true;
    event = AsEvent(copy);
  }
  // The event stays alive while its listeners run, whatever they drop.
  const Value held(BorrowedObjectValue(event).Get());
  const BorrowedObjectValue self(this);
  event->SetTarget(self.Get());
  event->SetFlag(EventInstance::Flag_Dispatched, true);
  event->SetPhase(EventInstance::Phase_AtTarget);
  InvokeListeners(*event, false);
  event->SetCurrentTarget(Value::GetNull());
  return !event->HasFlag(EventInstance::Flag_DefaultPrevented);
}

bool EventDispatcherInstance::CreateEventObject(VM& vm, Value& out, ASStringNode* type, bool bubbles, bool cancelable) {
  if (!MakeEvent(vm, kEventType, out)) return false;
  AsEvent(out)->Init(ASString(type), bubbles, cancelable);
  return true;
}

bool EventDispatcherInstance::DispatchSimpleEvent(ASStringNode* type, DisplayObject* chainStart) {
  if (!HasListenerFor(type, false)) return true;
  Value event;
  if (!CreateEventObject(GetVM(), event, type, false, false)) {
    GetVM().OutputAndIgnoreException();
    return true;
  }
  return Dispatch(event, chainStart);
}

bool EventDispatcherInstance::DispatchMovieEvent(const EventId& movieEvent, DisplayObject* owner) {
  VM& vm = GetVM();
  BuiltinStrings& names = vm.GetBuiltins();
  Value event;
  for (const MouseType& mouse : kMouseEvents) {
    if (mouse.id != movieEvent.Id) continue;
    ASStringNode* type = names.Get(mouse.text);
    // Nobody listens here: the event object is not made (the dispatch runs at the target only).
    if (!HasListenerFor(type, false)) return true;
    if (!MakeEvent(vm, kMouseEventType, event)) {
      vm.OutputAndIgnoreException();
      return true;
    }
    auto* made = static_cast<MouseEventInstance*>(AsEvent(event));
    made->Init(ASString(type), mouse.bubbles, false);
    const uint32_t controller = movieEvent.Controller;
    if (owner) {
      made->LocalX = owner->GetMouseX(controller);
      made->LocalY = owner->GetMouseY(controller);
    }
    MovieImpl* movie = owner ? owner->GetMovieImpl() : nullptr;
    float x = 0, y = 0;
    uint32_t buttons = 0;
    if (movie && controller < MovieImpl::kMaxMice) {
      movie->GetMousePosition(controller, &x, &y);
      if (MouseState* state = movie->GetMouse(controller)) buttons = state->Buttons;
    }
    made->StageX = x * 0.05;
    made->StageY = y * 0.05;
    made->ButtonDown = (buttons & 1) != 0;
    made->Delta = movieEvent.WheelDelta;
    return Dispatch(event, owner);
  }
  for (const PlainType& plain : kPlainEvents) {
    if (plain.id != movieEvent.Id) continue;
    ASStringNode* type = names.Get(plain.text);
    if (!HasListenerFor(type, false)) return true;
    if (!CreateEventObject(vm, event, type, false, false)) {
      vm.OutputAndIgnoreException();
      return true;
    }
    return Dispatch(event, owner);
  }
  return true;
}

}  // namespace Calyxa::Orl::AS3
