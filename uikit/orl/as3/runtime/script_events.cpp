// The companion's events: which script event a movie-layer event becomes, whether it is
// dispatched at once or queued for later in the frame, and the display-list events ("added",
// "addedToStage", "removed", "removedFromStage") with their deferred removal.

#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl::AS3 {

namespace {

// Looks up the interned string node of a builtin name by its index in the movie root's builtin
// table, so event type names need no new string each time.
ASStringNode* Builtin(MovieRoot* root, unsigned index) { return root->GetBuiltins().Get(index); }

}  // namespace

// Only the id and the no-controller mark are set, and every other field keeps its default.
// ExecuteEvent's Removed case later reads only the id of the event that DeferRemoval queues.
EventId ScriptCompanion::MakeBroadcastEvent(uint32_t id) {
  EventId event;
  event.Id = id;
  event.Controller = EventId::kNoController;
  return event;
}

// Without a movie root the event is dropped quietly. The levels used in this file are 2 for
// EnterFrame and deferred removal, 3 for frameConstructed and exitFrame, 4 for resize and 5 for
// render.
void ScriptCompanion::QueueEvent(unsigned level, const EventId& event) {
  if (MovieRoot* root = GetMovieRoot()) root->GetActionQueue().AddEvent(level, owner_, event);
}

// Walks up through parents until it finds a companion that reports IsStage. It answers false at
// the first parent that has no script part, at the top of the tree, or after kMaxAncestors steps.
// For example, a shape in a sprite on the stage is checked at the shape, then the sprite, then the
// stage, which gives true.
bool ScriptCompanion::IsOnStage() const {
  const DisplayObject* top = owner_;
  for (int steps = 0; top && steps < kMaxAncestors; ++steps) {
    const ScriptCompanion* companion = Of(top);
    if (companion && companion->IsStage()) return true;
    DisplayObject* parent = top->GetParent();
    if (!parent || !parent->GetScriptPart()) return false;
    top = parent;
  }
  return false;
}

// The frame ids are claimed (true) even when there is no instance, and then nothing is queued. Any
// other id returns false.
bool ScriptCompanion::OnEvent(const EventId& event) {
  switch (event.Id) {
    case EventId::Event_EnterFrame: {
      // An EnterFrame that reaches the companion before any frame phase visited its owner is not
      // delivered; every later one is.
      if (GetAS3Object() && (state_ & State_EnterFrameArmed)) QueueEvent(2, event);
      // The flag is set only after the check. The first EnterFrame is therefore swallowed and the
      // second one is queued: the first call sees the flag clear and only sets it, and the second
      // sees it set.
      state_ |= State_EnterFrameArmed;
      return true;
    }
    case EventId::Event_Render:
      if (GetAS3Object()) QueueEvent(5, event);
      return true;
    case EventId::Event_FrameConstructed:
    case EventId::Event_ExitFrame:
      if (GetAS3Object()) QueueEvent(3, event);
      return true;
    default:
      return false;
  }
}

bool InteractiveScriptPart::OnInteractiveEvent(const EventId& event) {
  switch (event.Id) {
    case EventId::Event_MouseMove:
    case EventId::Event_MouseDown:
    case EventId::Event_MouseUp:
    case EventId::Event_RollOver:
    case EventId::Event_RollOut:
    case EventId::Event_MouseOver:
    case EventId::Event_MouseOut:
    case EventId::Event_Click:
    case EventId::Event_DoubleClick:
    case EventId::Event_MouseWheel: {
      // The reference keeps the instance alive while listeners run, because a handler may remove
      // the owner and drop the companion's counted slot.
      GcPtr<Object> instance = HoldAS3Object();
      if (instance) GetClassServices().DispatchMovieEvent(instance.Get(), event, GetOwner());
      return true;
    }
    case EventId::Event_Resize:
      // The event is queued whether or not an instance exists yet. ExecuteEvent later returns 0
      // when it still finds none.
      QueueEvent(4, event);
      return true;
    default:
      return ScriptCompanion::OnEvent(event);
  }
}

bool InteractiveScriptPart::OnEvent(const EventId& event) { return OnInteractiveEvent(event); }

// A Press is copied with its id changed to Click, so the controller and other fields carry over.
// Every other id follows the interactive rules.
bool ButtonScriptPart::OnEvent(const EventId& event) {
  if (event.Id != EventId::Event_Press) return OnInteractiveEvent(event);
  GcPtr<Object> instance = HoldAS3Object();
  if (instance) {
    EventId click = event;
    click.Id = EventId::Event_Click;
    GetClassServices().DispatchMovieEvent(instance.Get(), click, GetOwner());
  }
  return true;
}

// Returns true, meaning not prevented, in every path that dispatches nothing: no VM, no instance,
// no listener, or a failed event creation (whose exception is printed). Only a real dispatch can
// return false.
bool ScriptCompanion::DispatchNewEvent(unsigned typeIndex, bool bubbles, bool cancelable) {
  MovieRoot* root = GetMovieRoot();
  VM* vm = root ? root->GetVM() : nullptr;
  GcPtr<Object> instance = HoldAS3Object();
  if (!vm || !instance) return true;
  const ClassServices& services = GetClassServices();
  ASStringNode* type = Builtin(root, typeIndex);
  // Nobody listens at the target: no event object is made.
  if (!services.HasListenerFor(instance.Get(), type, false) && !services.HasListenerFor(instance.Get(), type, true)) {
    return true;
  }
  Value event;
  if (!services.CreateEventObject(*vm, event, type, bubbles, cancelable)) {
    ReportException();
    return true;
  }
  return services.Dispatch(instance.Get(), event, owner_);
}

// The base part ignores the recurse flag because it has no children. Each target gets its own
// clone, and if cloning fails nothing is dispatched.
void ScriptCompanion::DispatchToSubtree(const Value& event, bool) {
  GcPtr<Object> instance = HoldAS3Object();
  if (!instance) return;
  Value copy;
  if (GetClassServices().CloneEvent(event, copy)) GetClassServices().Dispatch(instance.Get(), copy, owner_);
}

void ScriptCompanion::OnAdded(bool childrenHandled) {
  MovieRoot* root = GetMovieRoot();
  // The counted slot takes the instance before any check and before scripts run. This holds even
  // without a root, so the display list keeps the instance alive from the moment of the add.
  HoldInstance();
  if (!root || !GetAS3Object()) return;
  DispatchNewEvent(BuiltinStrings::Str_added, true, false);
  if (!IsOnStage()) return;
  VM* vm = root->GetVM();
  // If a handler of "added" raised an exception that is still pending, "addedToStage" is skipped
  // so the script error is not buried under a second dispatch.
  if (!vm || vm->IsExceptionPending()) return;
  Value event;
  if (!GetClassServices().CreateEventObject(*vm, event, Builtin(root, BuiltinStrings::Str_addedToStage), false, false)) {
    ReportException();
    return;
  }
  // When the caller has already dispatched to the children itself (childrenHandled), only the
  // owner hears the event.
  DispatchToSubtree(event, !childrenHandled);
}

void ScriptCompanion::OnRemoved(bool childrenHandled) {
  MovieRoot* root = GetMovieRoot();
  if (root && GetAS3Object()) {
    DispatchNewEvent(BuiltinStrings::Str_removed, true, false);
    VM* vm = root->GetVM();
    if (IsOnStage() && vm && !vm->IsExceptionPending()) {
      Value event;
      if (GetClassServices().CreateEventObject(*vm, event, Builtin(root, BuiltinStrings::Str_removedFromStage), false,
                                               false)) {
        DispatchToSubtree(event, !childrenHandled);
      } else {
        ReportException();
      }
    }
  }
  // The counted hold is given up only after all handlers have run, so the instance cannot be
  // collected during its own "removed" listeners. This runs even when there was no instance or
  // root.
  KeepInstanceUncounted();
}

// Removal is deferred only when the instance listens for "removed" or "removedFromStage". The
// caller's `done` is returned unchanged in every path.
bool ScriptCompanion::DeferRemoval(bool done) {
  MovieRoot* root = GetMovieRoot();
  Object* instance = GetAS3Object();
  if (!root || !instance) return done;
  const ClassServices& services = GetClassServices();
  ASStringNode* removed = Builtin(root, BuiltinStrings::Str_removed);
  ASStringNode* removedFromStage = Builtin(root, BuiltinStrings::Str_removedFromStage);
  const bool listens = services.HasListenerFor(instance, removed, false) || services.HasListenerFor(instance, removed, true) ||
                       services.HasListenerFor(instance, removedFromStage, false) ||
                       services.HasListenerFor(instance, removedFromStage, true);
  if (!listens) return done;
  QueueEvent(2, MakeBroadcastEvent(EventId::Event_Removed));
  // The stage state is recorded now because, by the time the queued Removed runs, the owner's
  // ancestry may differ. ExecuteEvent decides about "removedFromStage" from this flag.
  if (IsOnStage()) state_ |= State_WasOnStage;
  // Depth -2 marks the owner as waiting for removal. The queued Removed event sets it back to 0.
  owner_->SetDepth(-2);
  return done;
}

// Returns 1 when the id was handled and 0 when there is no root, no instance or VM for a listener
// event, or the id is unknown. Load, Initialize and Construct run before any instance is required,
// because they are what make and construct it.
uint8_t ScriptCompanion::ExecuteEvent(const EventId& event) {
  MovieRoot* root = GetMovieRoot();
  if (!root) return 0;
  VM* vm = root->GetVM();
  const ClassServices& services = GetClassServices();
  switch (event.Id) {
    case EventId::Event_Load:
      if (owner_) owner_->OnLoaded();
      return 1;
    case EventId::Event_Initialize: {
      // Until the owner's name is fixed, Initialize is reported as handled without making an
      // instance.
      if (!(owner_->GetFlags2() & DisplayObject::Flag2_NameFixed)) return 1;
      CreateASInstance();
      if (DisplayObject* parent = owner_->GetParent()) {
        if (ScriptCompanion* part = ScriptCompanion::Of(parent)) {
          if (ContainerScriptPart* container = part->AsContainerPart()) {
            (void)container;
            // Only a child of a container has its name bound on the parent's timeline by the movie
            // root.
            root->BindTimelineName(owner_);
          }
        }
      }
      return 1;
    }
    case EventId::Event_Construct:
      RunConstructor(true);
      return 1;
    default:
      break;
  }
  // The instance stays alive while its listeners run.
  GcPtr<Object> instance = HoldAS3Object();
  if (!instance || !vm) return 0;
  // Each bit gates one event: 0x01 enterFrame, 0x02 activate, 0x04 deactivate, 0x08 render, 0x20
  // frameConstructed and 0x40 exitFrame. Resize is dispatched with no bit test.
  const uint32_t listenerFlags = services.GetListenerFlags(instance.Get());
  switch (event.Id) {
    case EventId::Event_EnterFrame:
      if (listenerFlags & 0x01) services.DispatchSimpleEvent(instance.Get(), Builtin(root, BuiltinStrings::Str_enterFrame), owner_);
      break;
    case EventId::Event_Added:
      // The queued Added event repeats OnAdded, except that the instance is already held and
      // "addedToStage" always reaches the whole subtree.
      if (vm->IsExceptionPending()) break;
      DispatchNewEvent(BuiltinStrings::Str_added, true, false);
      if (IsOnStage() && !vm->IsExceptionPending()) {
        Value added;
        if (services.CreateEventObject(*vm, added, Builtin(root, BuiltinStrings::Str_addedToStage), false, false)) {
          DispatchToSubtree(added, true);
        }
      }
      break;
    case EventId::Event_Removed: {
      // The depth mark that DeferRemoval set is cleared before handlers run.
      owner_->SetDepth(0);
      if (!vm->IsExceptionPending()) DispatchNewEvent(BuiltinStrings::Str_removed, true, false);
      if ((state_ & State_WasOnStage) && !vm->IsExceptionPending()) {
        Value removed;
        if (services.CreateEventObject(*vm, removed, Builtin(root, BuiltinStrings::Str_removedFromStage), false, false)) {
          DispatchToSubtree(removed, true);
        }
      }
      // The stage flag is cleared so that a later deferral starts fresh.
      state_ &= uint8_t(~State_WasOnStage);
      // The display list takes the object out now.
      DisplayObject* parent = owner_->GetParent();
      if (parent && (parent->GetFlags() & DisplayObject::Flag_Container)) {
        auto* container = static_cast<DisplayObjContainer*>(parent);
        const int64_t index = container->GetDisplayList().FindDisplayIndex(owner_);
        // The removal finishes at the owner's current index. If a handler already moved the owner
        // out of this container, the index is negative and nothing more is removed here.
        if (index >= 0) container->GetDisplayList().FinishRemoval(container, size_t(index));
      }
      KeepInstanceUncounted();
      break;
    }
    case EventId::Event_Activate:
      if (listenerFlags & 0x02) services.DispatchMovieEvent(instance.Get(), event, owner_);
      break;
    case EventId::Event_Deactivate:
      if (listenerFlags & 0x04) services.DispatchMovieEvent(instance.Get(), event, owner_);
      break;
    case EventId::Event_Render:
      if (listenerFlags & 0x08) services.DispatchMovieEvent(instance.Get(), event, owner_);
      break;
    case EventId::Event_Resize:
      services.DispatchMovieEvent(instance.Get(), event, owner_);
      break;
    case EventId::Event_FrameConstructed:
      if (listenerFlags & 0x20) {
        services.DispatchSimpleEvent(instance.Get(), Builtin(root, BuiltinStrings::Str_frameConstructed), owner_);
      }
      break;
    case EventId::Event_ExitFrame:
      if (listenerFlags & 0x40) services.DispatchSimpleEvent(instance.Get(), Builtin(root, BuiltinStrings::Str_exitFrame), owner_);
      break;
    default:
      return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Focus and tab order

void InteractiveScriptPart::OnFocusChange(bool focusIn, DisplayObject* other, uint32_t controller) {
  (void)other, (void)controller;
  // Focus events come with the focus classes; the movie's focus works without them.
  (void)focusIn;
}

// Plain interactive objects never take focus, of any kind.
bool InteractiveScriptPart::IsFocusEnabled(uint32_t) { return false; }

// An explicitly set tabEnabled decides the answer. Otherwise the owner tabs only when its tab
// index is above 0.
bool InteractiveScriptPart::IsTabable() {
  DisplayObject* owner = GetOwner();
  if (!owner || !owner->GetVisible() || !(owner->GetFlags() & DisplayObject::Flag_Interactive)) return false;
  const uint32_t flags = static_cast<InteractiveObject*>(owner)->GetInteractiveFlags();
  if (flags & InteractiveObject::IFlag_TabEnabledSet) return (flags & InteractiveObject::IFlag_TabEnabledValue) != 0;
  return static_cast<InteractiveObject*>(owner)->QueryCompanionTabIndex() > 0;
}

bool TextFieldScriptPart::IsFocusEnabled(uint32_t) { return true; }

// Only sprites can take focus. Host focus (3) is always allowed, and mouse focus (1) needs button
// mode or tabability. Keyboard focus (2), like any other kind, needs button mode or mouse
// listeners on the instance. For example, a sprite with a click listener takes kind 2 but not kind
// 1.
bool ContainerScriptPart::IsFocusEnabled(uint32_t kind) {
  if (kind_ != Kind_Sprite) return false;
  if (kind == 3) return true;
  if (kind == 1) return IsButtonMode() || IsTabable();
  if (IsButtonMode()) return true;
  GcPtr<Object> instance = HoldAS3Object();
  return instance && GetClassServices().HasMouseListeners(instance.Get());
}

bool ContainerScriptPart::IsTabable() {
  DisplayObject* owner = GetOwner();
  if (!owner || !owner->GetVisible()) return false;
  const uint32_t flags = static_cast<InteractiveObject*>(owner)->GetInteractiveFlags();
  // The ancestor walk happens only when tabEnabled was set to true explicitly. Stage and generic
  // containers skip it.
  if (flags & InteractiveObject::IFlag_TabEnabledSet) {
    if (!(flags & InteractiveObject::IFlag_TabEnabledValue)) return false;
    if (kind_ != Kind_Sprite) return true;
    // A sprite whose ancestor keeps its children out of the tab order is out too.
    DisplayObject* p = owner->GetParent();
    for (int steps = 0; p && steps < kMaxAncestors; ++steps, p = p->GetParent()) {
      if ((p->GetFlags() & DisplayObject::Flag_Interactive) &&
          (static_cast<InteractiveObject*>(p)->GetInteractiveFlags() & InteractiveObject::IFlag_TabChildrenOff)) {
        return false;
      }
    }
    return true;
  }
  // Without an explicit setting, a positive tab index or a sprite in button mode makes the owner
  // tabable.
  if (static_cast<InteractiveObject*>(owner)->QueryCompanionTabIndex() > 0) return true;
  return kind_ == Kind_Sprite && IsButtonMode();
}

}  // namespace Calyxa::Orl::AS3
