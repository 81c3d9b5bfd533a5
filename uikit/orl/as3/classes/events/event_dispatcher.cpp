// The dispatcher's listener tables: registration, removal, the questions asked of them, their
// bookkeeping (mouse counters, frame and stage type hints, the movie root's registry) and their
// upkeep by the collector.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/events/display_chain.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vtable.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/movie_impl.h"


namespace Calyxa::Orl::AS3 {

namespace {

// The frame and stage types: their typeHints bit and their kind in the movie root's registry.
struct FrameType {
  // The builtin index of the type's name, its typeHints bit, and its kind in the movie root's
  // registry.
  unsigned builtin;
  uint16_t hint;
  uint32_t registryKind;
};
const FrameType kFrameTypes[] = {
    {BuiltinStrings::Str_enterFrame, EventDispatcherInstance::Hint_EnterFrame, MovieRoot::Listener_EnterFrame},
    {BuiltinStrings::Str_activate, EventDispatcherInstance::Hint_Activate, MovieRoot::Listener_Activate},
    {BuiltinStrings::Str_deactivate, EventDispatcherInstance::Hint_Deactivate, MovieRoot::Listener_Deactivate},
    {BuiltinStrings::Str_render, EventDispatcherInstance::Hint_Render, MovieRoot::Listener_Render},
    {BuiltinStrings::Str_resize, EventDispatcherInstance::Hint_Resize, MovieRoot::Listener_Resize},
    {BuiltinStrings::Str_frameConstructed, EventDispatcherInstance::Hint_FrameConstructed, MovieRoot::Listener_FrameConstructed},
    {BuiltinStrings::Str_exitFrame, EventDispatcherInstance::Hint_ExitFrame, MovieRoot::Listener_ExitFrame},
};

// The mouse types the counters count ("mouseMove" and "mouseWheel" are not among them).
const unsigned kCountedMouseTypes[] = {
    BuiltinStrings::Str_mouseDown, BuiltinStrings::Str_mouseUp,   BuiltinStrings::Str_click,   BuiltinStrings::Str_doubleClick,
    BuiltinStrings::Str_mouseOver, BuiltinStrings::Str_mouseOut, BuiltinStrings::Str_rollOver, BuiltinStrings::Str_rollOut,
};

// Types are interned string nodes, so a pointer comparison is enough. Returns null for every type
// that is not a frame or stage type.
const FrameType* FrameTypeOf(VM& vm, const ASStringNode* type) {
  for (const FrameType& frame : kFrameTypes) {
    if (vm.GetBuiltins().Get(frame.builtin) == type) return &frame;
  }
  return nullptr;
}

bool IsCountedMouseType(VM& vm, const ASStringNode* type) {
  for (unsigned builtin : kCountedMouseTypes) {
    if (vm.GetBuiltins().Get(builtin) == type) return true;
  }
  return false;
}


// The bytecode file that defined a function value, or null for natives and unknown kinds.
VMAbcFile* DefiningFile(const Value& function, unsigned depth = 0) {
  // The kind is read from a strong copy of the value.
  const Value strong = Value::CopyAsStrong(function);
  switch (strong.GetKind()) {
    case Value::Kind_MethodInd:
    case Value::Kind_VTableInd: {
      auto* owner = static_cast<Traits*>(strong.GetOwner());
      if (strong.GetKind() == Value::Kind_VTableInd && owner) {
        VTable* table = owner->GetVTable();
        // A vtable slot is resolved to the function it holds, and that function's file is used. At
        // most two such steps are taken: at depth 2 the owner's file is returned instead.
        if (table && strong.GetIndex() < table->GetSize() && depth < 2) return DefiningFile(table->GetEntry(strong.GetIndex()), depth + 1);
      }
      return owner ? owner->GetAbcFile() : nullptr;
    }
    case Value::Kind_VTableIndClosure: {
      Object* bound = strong.GetOwnerObject();
      Traits* traits = bound ? bound->GetTraits() : nullptr;
      // A closure flagged for the super table resolves its slot in the parent's vtable.
      if (traits && (strong.GetFlags() & Value::kSuperTableFlag)) traits = traits->GetParent();
      VTable* table = traits ? traits->GetVTable() : nullptr;
      if (table && strong.GetIndex() < table->GetSize() && depth < 2) return DefiningFile(table->GetEntry(strong.GetIndex()), depth + 1);
      return traits ? traits->GetAbcFile() : nullptr;
    }
    case Value::Kind_Object: {
      Object* object = strong.GetObject();
      if (!object) return nullptr;
      // The object's own traits answer first. Only a FunctionObject without a file is followed to
      // its callable.
      if (VMAbcFile* file = object->GetTraits()->GetAbcFile()) return file;
      auto* function = dynamic_cast<FunctionObject*>(object);
      return function && depth < 2 ? DefiningFile(function->GetCallable(), depth + 1) : nullptr;
    }
    default:
      return nullptr;
  }
}

}  // namespace

// The hash tables hold raw list pointers, so the tables own and delete every list.
ListenerTables::~ListenerTables() {
  auto destroy = [](ASStringNode*, ListenerList* list) { delete list; };
  capture.ForEach(destroy);
  bubble.ForEach(destroy);
}

EventDispatcherInstance::EventDispatcherInstance(InstanceTraits* traits) : ObjectInstance(traits) {}

EventDispatcherInstance::~EventDispatcherInstance() {
  target_.Reset();
  aggregator_ = nullptr;
  delete tables_;
}

EventDispatcherInstance* AsEventDispatcher(const Value& v) {
  // Class objects are refused even when their object is a dispatcher.
  if (!v.IsObject() || !v.GetObject() || v.GetObject()->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<EventDispatcherInstance*>(v.GetObject());
}

MovieRoot* EventDispatcherInstance::GetMovieRoot() const {
  if (DisplayObject* object = GetDisplayObject()) return object->GetMovieRoot();
  // A dispatcher that is no display object falls back to the movie root of its VM, and only when
  // that VM is a MovieVM.
  auto* movieVM = dynamic_cast<MovieVM*>(&GetVM());
  return movieVM ? movieVM->GetMovieRoot() : nullptr;
}

const ListenerList* EventDispatcherInstance::FindList(ASStringNode* type, bool useCapture) const {
  if (!tables_) return nullptr;
  ListenerList* const* list = tables_->Table(useCapture).Find(type);
  return list ? *list : nullptr;
}

bool EventDispatcherInstance::AddEventListener(ASStringNode* type, const Value& listener, bool useCapture, int32_t priority,
                                               bool weak) {
  VM& vm = GetVM();
  // The tables are made on the first registration, so a dispatcher that never had a listener holds
  // only a null pointer.
  if (!tables_) {
    tables_ = new (vm.GetHeap()) ListenerTables(vm.GetHeap());
    if (!tables_) {
      vm.RaiseMemoryError();
      return false;
    }
  }
  StringNodeHash<ListenerList*>& table = tables_->Table(useCapture);
  ListenerList* list = nullptr;
  if (ListenerList** found = table.Find(type)) {
    list = *found;
  } else {
    list = new (vm.GetHeap()) ListenerList;
    // When the hash cannot take the new list, the list is freed and never reached.
    if (!list || !table.Add(type, list)) {
      delete list;
      vm.RaiseMemoryError();
      return false;
    }
  }
  // The same function again keeps its first registration, priority and all.
  if (list->FindAlive(listener) >= 0) return true;
  // The size before insertion tells NoteAdded whether this list was empty. Only that 0 → 1 step
  // registers the object with the movie root.
  const size_t oldCount = list->GetSize();
  const size_t at = list->InsertionPoint(priority);
  if (!list->InsertAt(at, priority, listener)) {
    vm.RaiseMemoryError();
    return false;
  }
  NoteAdded(type, useCapture, oldCount);
  // Only the new entry is made weak, and it is found at its insertion index.
  if (weak) (*list)[at].function.MakeWeak();
  return true;
}

void EventDispatcherInstance::RemoveEventListener(ASStringNode* type, const Value& listener, bool useCapture) {
  ListenerList* list = const_cast<ListenerList*>(FindList(type, useCapture));
  if (!list) return;
  const ptrdiff_t at = list->FindAlive(listener);
  if (at < 0) return;
  list->RemoveAt(size_t(at));
  // The size after removal is passed on; when it is 0, the object leaves the movie root's
  // registry.
  NoteRemoved(type, useCapture, list->GetSize());
}

void EventDispatcherInstance::NoteAdded(ASStringNode* type, bool useCapture, size_t oldCount) {
  VM& vm = GetVM();
  if (IsCountedMouseType(vm, type)) {
    // Mouse types are counted and return early, so they never touch the hints or the registry. The
    // counter saturates: with 255 registrations, a 256th leaves it at 255.
    uint8_t& count = tables_->MouseCount(useCapture);
    if (count < kMouseCountLimit) ++count;
    return;
  }
  const FrameType* frame = FrameTypeOf(vm, type);
  if (!frame) return;
  // Hint bits are only ever set, so HasEnterFrameListener and its siblings stay true after the
  // last such listener is removed.
  tables_->typeHints |= frame->hint;
  MovieRoot* root = GetMovieRoot();
  if (frame->hint == Hint_EnterFrame && root && root->GetMovieImpl()) root->GetMovieImpl()->SetEnterFrameFlag();
  DisplayObject* object = GetDisplayObject();
  // Each table's list counts on its own: a type whose capture and bubble lists both go from empty
  // to non-empty registers the object twice.
  if (oldCount == 0 && object && root) root->RegisterListenerObject(frame->registryKind, object);
}

void EventDispatcherInstance::NoteRemoved(ASStringNode* type, bool useCapture, size_t newCount) {
  VM& vm = GetVM();
  if (IsCountedMouseType(vm, type)) {
    // A counter that reached the limit no longer knows how many there are: it stays.
    uint8_t& count = tables_->MouseCount(useCapture);
    // For example, a counter at 3 goes to 2, and a counter at 0 stays at 0.
    if (count != kMouseCountLimit && count > 0) --count;
    return;
  }
  const FrameType* frame = FrameTypeOf(vm, type);
  if (!frame) return;
  MovieRoot* root = GetMovieRoot();
  if (frame->hint == Hint_EnterFrame && root && root->GetMovieImpl()) root->GetMovieImpl()->SetEnterFrameFlag();
  DisplayObject* object = GetDisplayObject();
  if (newCount == 0 && object && root) root->UnregisterListenerObject(frame->registryKind, object);
}

bool EventDispatcherInstance::HasListenerFor(ASStringNode* type, bool useCapture) const {
  const ListenerList* list = FindList(type, useCapture);
  return list && !list->IsEmpty();
}

bool EventDispatcherInstance::HasEventListener(ASStringNode* type) const {
  return HasListenerFor(type, false) || HasListenerFor(type, true);
}

// Only the one table is asked, both here and on each ancestor's dispatcher.
bool EventDispatcherInstance::WillTriggerFor(ASStringNode* type, bool useCapture) const {
  if (HasListenerFor(type, useCapture)) return true;
  return AnyAncestor(GetDisplayObject(), [&](const DisplayObject* p) {
    const EventDispatcherInstance* dispatcher = DispatcherOf(p);
    return dispatcher && dispatcher->HasListenerFor(type, useCapture);
  });
}

bool EventDispatcherInstance::WillTrigger(ASStringNode* type) const {
  if (HasEventListener(type)) return true;
  return AnyAncestor(GetDisplayObject(), [&](const DisplayObject* p) {
    const EventDispatcherInstance* dispatcher = DispatcherOf(p);
    return dispatcher && dispatcher->HasEventListener(type);
  });
}

// Because the counters saturate, this can stay true after every mouse listener is gone.
bool EventDispatcherInstance::HasMouseListeners() const {
  return tables_ && (tables_->captureMouseCount > 0 || tables_->bubbleMouseCount > 0);
}

void EventDispatcherInstance::RemoveListenersOfFile(VMAbcFile* file) {
  if (!tables_ || !file) return;
  auto sweep = [file](ASStringNode*, ListenerList* list) {
    // Walks backwards, so RemoveAt never shifts an entry that is still to be visited.
    for (size_t i = list->GetSize(); i-- > 0;) {
      if (DefiningFile((*list)[i].function) == file) list->RemoveAt(i);
    }
  };
  tables_->capture.ForEach(sweep);
  tables_->bubble.ForEach(sweep);
}

void EventDispatcherInstance::PruneDeadListeners() {
  if (!tables_) return;
  for (bool useCapture : {true, false}) {
    tables_->Table(useCapture).ForEach([&](ASStringNode* type, ListenerList* list) {
      // Walks backwards for the same reason. Each removal reports the shrunken size, so a list
      // emptied by pruning leaves the registry.
      for (size_t i = list->GetSize(); i-- > 0;) {
        if ((*list)[i].IsAlive()) continue;
        list->RemoveAt(i);
        NoteRemoved(type, useCapture, list->GetSize());
      }
    });
  }
}

void EventDispatcherInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  target_.Visit(collector, visit);
  if (!tables_) return;
  // The tables change only in the trial pass of a collection, and never while the machine is
  // taken down; other walks skip the dead listeners.
  if (collector->AreRootsSuspended() && !GetVM().IsUnloading()) PruneDeadListeners();
  auto visitStrong = [&](ASStringNode*, ListenerList* list) {
    for (size_t i = 0; i < list->GetSize(); ++i) {
      Value& function = (*list)[i].function;
      // Weak entries are not visited, so they never keep their function alive.
      if (!function.IsWeak()) Value::VisitChild(collector, function, visit);
    }
  };
  tables_->capture.ForEach(visitStrong);
  tables_->bubble.ForEach(visitStrong);
}

}  // namespace Calyxa::Orl::AS3
