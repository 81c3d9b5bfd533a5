// The dispatch itself: dispatchEvent's copy rule, the three phases along the display chain, the
// calls of one object's listeners from a snapshot, and the simple events of the movie runtime.
// A listener that throws never lets its exception leave a dispatch: it is printed and cleared,
// the dispatch ends, and the display object whose listener threw is flagged.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/as3/classes/events/display_chain.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/movie_impl.h"

#include <algorithm>

namespace Calyxa::Orl::AS3 {

namespace {

// The ancestors' script objects that take part in a dispatch, nearest first, each held (with its
// display object) while the dispatch runs. The first 32 need no heap.
class DispatchPath {
 public:
  static constexpr size_t kInline = 32;
  struct Entry {
    EventDispatcherInstance* dispatcher;  // counted
    DisplayObject* object;                // counted
  };

  DispatchPath() = default;
  DispatchPath(const DispatchPath&) = delete;
  DispatchPath& operator=(const DispatchPath&) = delete;
  ~DispatchPath() {
    for (size_t i = 0; i < size_; ++i) {
      Entry& entry = At(i);
      entry.dispatcher->Release();
      entry.object->Release();
    }
  }

  // False when memory is short (the path then ends there).
  bool Push(EventDispatcherInstance* dispatcher, DisplayObject* object) {
    if (size_ >= kInline) {
      const size_t index = size_ - kInline;
      if (index >= more_.GetCapacity() && !more_.Reserve(std::max<size_t>(kInline, more_.GetCapacity() * 2))) return false;
      if (!more_.Resize(index + 1)) return false;
    }
    dispatcher->AddRef();
    object->AddRef();
    At(size_++) = Entry{dispatcher, object};
    return true;
  }
  size_t GetSize() const { return size_; }
  Entry& At(size_t i) { return i < kInline ? inline_[i] : more_[i - kInline]; }

 private:
  Entry inline_[kInline];
  size_t size_ = 0;
  ArrayBuf<Entry> more_;
};

// The functions of one object's listeners, copied before the first of them runs. The first ten
// need no heap.
class ListenerSnapshot {
 public:
  // False when memory is short.
  bool Take(const ListenerList& list) {
    size_ = list.GetSize();
    if (size_ > EventDispatcherInstance::kInlineSnapshot && !more_.Resize(size_ - EventDispatcherInstance::kInlineSnapshot)) {
      size_ = 0;
      return false;
    }
    for (size_t i = 0; i < size_; ++i) At(i) = list[i].function;
    return true;
  }
  size_t GetSize() const { return size_; }
  Value& At(size_t i) {
    return i < EventDispatcherInstance::kInlineSnapshot ? inline_[i] : more_[i - EventDispatcherInstance::kInlineSnapshot];
  }

 private:
  Value inline_[EventDispatcherInstance::kInlineSnapshot];
  ValueArray more_;
  size_t size_ = 0;
};

// Holds a movie-layer object for the length of a scope.
class HeldDisplayObject {
 public:
  explicit HeldDisplayObject(DisplayObject* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  ~HeldDisplayObject() {
    if (object_) object_->Release();
  }
  HeldDisplayObject(const HeldDisplayObject&) = delete;
  HeldDisplayObject& operator=(const HeldDisplayObject&) = delete;

 private:
  DisplayObject* object_;
};

void FlagListenerError(DisplayObject* object) {
  if (object) object->SetFlags2(DisplayObject::Flag2_ListenerFailed, true);
}

// Calls one listener with the event; false when it threw (printed and cleared). A weak listener
// whose object is gone is skipped.
bool CallListener(VM& vm, const Value& function, Object* event) {
  const Value strong = Value::CopyAsStrong(function);
  if (strong.IsUndefined()) return true;
  Value argument(event);
  Value result;
  vm.ExecuteValue(strong, Value::GetUndefined(), result, 1, &argument);
  if (!vm.IsExceptionPending()) return true;
  vm.OutputAndIgnoreException();
  return false;
}

}  // namespace

bool EventDispatcherInstance::InvokeListeners(EventInstance* event, bool useCapture) {
  const ListenerList* list = FindList(event->GetType(), useCapture);
  if (!list) return true;
  event->SetCurrentTarget(GetEventObject());
  VM& vm = GetVM();
  const size_t count = list->GetSize();
  if (count == 0) return true;
  if (count == 1) return CallListener(vm, (*list)[0].function, event);
  // Listeners that the listeners add or remove change nothing of this round.
  ListenerSnapshot snapshot;
  if (!snapshot.Take(*list)) {
    vm.RaiseMemoryError();
    vm.OutputAndIgnoreException();
    return false;
  }
  for (size_t i = 0; i < snapshot.GetSize(); ++i) {
    if (!CallListener(vm, snapshot.At(i), event)) return false;
    if (event->IsImmediatePropagationStopped()) break;
  }
  return true;
}

void EventDispatcherInstance::DispatchToPath(EventInstance* event, DisplayObject* object) {
  // Listeners may drop every other reference to the dispatcher, the event and the display object.
  const GcPtr<Object> heldSelf(this);
  const GcPtr<Object> heldEvent(event);
  event->MarkDispatched();
  if (!object) {
    InvokeListeners(event, false);
    return;
  }
  const HeldDisplayObject heldObject(object);
  DispatchPath path;
  size_t steps = CountDistinctAncestors(object);
  for (DisplayObject* p = object->GetParent(); p && steps > 0; p = p->GetParent(), --steps) {
    EventDispatcherInstance* dispatcher = DispatcherOf(p);
    if (dispatcher && !path.Push(dispatcher, p)) break;
  }
  event->SetEventPhase(EventInstance::Phase_Capturing);
  for (size_t i = path.GetSize(); i-- > 0;) {
    DispatchPath::Entry& entry = path.At(i);
    if (!entry.dispatcher->InvokeListeners(event, true)) return FlagListenerError(entry.object);
    if (event->IsPropagationStopped()) return;
  }
  event->SetEventPhase(EventInstance::Phase_AtTarget);
  if (!InvokeListeners(event, false)) return FlagListenerError(object);
  if (event->IsPropagationStopped() || !event->Bubbles()) return;
  event->SetEventPhase(EventInstance::Phase_Bubbling);
  for (size_t i = 0; i < path.GetSize(); ++i) {
    DispatchPath::Entry& entry = path.At(i);
    if (!entry.dispatcher->InvokeListeners(event, false)) return FlagListenerError(entry.object);
    if (event->IsPropagationStopped()) return;
  }
}

bool EventDispatcherInstance::Dispatch(EventInstance* event, DisplayObject* object) {
  event->SetTarget(GetEventObject());
  DispatchToPath(event, object);
  return !event->IsDefaultPrevented();
}

bool EventDispatcherInstance::DispatchEvent(const Value& eventValue, bool* notPrevented) {
  VM& vm = GetVM();
  EventInstance* event = AsEvent(eventValue);
  if (!event) {
    vm.ThrowTypeError(VM::Error(vm, eventValue.IsNullObject() || eventValue.IsUndefined() ? 1009 : 1034));
    return false;
  }
  const GcPtr<Object> heldEvent(event);
  const bool script = event->IsScriptDefined();
  // A dispatched event goes out as a copy; so does a script event that names another target
  // than the one it was dispatched to.
  bool copy = event->WasDispatched();
  if (!copy && script) {
    Value target;
    if (event->GetProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeConstString("target"))), target)) {
      copy = target.IsObject() && target.GetObject() != event->GetTarget();
    } else if (vm.IsExceptionPending()) {
      return false;
    }
  }
  GcPtr<EventInstance> dispatched(event);
  if (copy) {
    if (script) {
      // The class's own clone decides what the copy is.
      Value result;
      bool called = false;
      vm.CallProperty(called, Multiname(vm.GetPublicNamespace(), Value(vm.MakeConstString("clone"))), eventValue, result, 0,
                      nullptr);
      if (vm.IsExceptionPending()) return false;
      dispatched.SetPtr(AsEvent(result));
    } else if (!event->Clone(dispatched)) {
      if (vm.IsExceptionPending()) return false;
      dispatched.Reset();
    }
    if (!dispatched) {
      vm.ThrowTypeError(VM::Error(vm, 2007));
      return false;
    }
  }
  dispatched->SetTarget(GetEventObject());
  DispatchToPath(dispatched.Get(), GetDisplayObject());
  if (notPrevented) *notPrevented = !dispatched->IsDefaultPrevented();
  return true;
}

bool EventDispatcherInstance::DispatchSimpleEvent(ASStringNode* type, Object* target, bool useCapture, DisplayObject* object) {
  if (!tables_) return true;
  VM& vm = GetVM();
  if (vm.IsExceptionPending()) {
    static const char kFormat[] = "Can't dispatch '%s' - exception is not cleared";
    MovieRoot* root = GetMovieRoot();
    MovieImpl* movie = root ? root->GetMovieImpl() : nullptr;
    if (movie) {
      movie->LogScriptError(kFormat, static_cast<const char*>(type->text));
    } else {
      Log::LogMessageById(root ? root->GetLog() : Log::GetGlobalLog(), LogMessageId{LogMessageId::ScriptError}, kFormat,
                          static_cast<const char*>(type->text));
    }
    return true;
  }
  GcPtr<EventInstance> event;
  if (!CreateEventObject(vm, event, type, false, false)) {
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
    return true;
  }
  event->SetTarget(target);
  event->SetCurrentTarget(target);
  if (!InvokeListeners(event.Get(), useCapture)) FlagListenerError(object);
  return !event->IsDefaultPrevented();
}

bool EventDispatcherInstance::CreateEventObject(VM& vm, GcPtr<EventInstance>& out, ASStringNode* type, bool bubbles,
                                                bool cancelable) {
  out.Reset();
  ClassTraits* eventClass = GetEventClassTraits(vm);
  InstanceTraits* instances = eventClass ? eventClass->GetInstanceTraits() : nullptr;
  if (!instances) return false;
  Value made;
  instances->MakeInstance(made);
  EventInstance* event = AsEvent(made);
  if (!event) return false;
  event->SetType(type);
  event->SetBubbles(bubbles);
  event->SetCancelable(cancelable);
  out.SetPtr(event);
  return true;
}

}  // namespace Calyxa::Orl::AS3
