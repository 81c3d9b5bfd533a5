// Keyboard focus per focus group: moving it (host, scripts, mouse clicks, navigation), telling
// the objects and the script root, and dropping the focus of objects that leave the tree.

#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/interactive_cast.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_root_hooks.h"

namespace Calyxa::Orl {

namespace {

// True only for an interactive object that accepts focus of this kind; a null or non-interactive
// object never does, so callers can turn an unfit target into a cleared focus.
bool AcceptsFocus(DisplayObject* object, int32_t kind) {
  InteractiveObject* interactive = AsInteractive(object);
  return interactive && interactive->QueryCompanionFocusable(kind);
}

// Objects out of the display tree hear nothing of losing the focus.
bool AgreesToLose(DisplayObject* current, DisplayObject* next, uint32_t controller, int32_t kind) {
  InteractiveObject* interactive = AsInteractive(current);
  // With no current focus, or with a current object already out of the tree, nothing can refuse,
  // so the move goes ahead.
  if (!interactive || !interactive->GetParent()) return true;
  return interactive->OnLosingFocus(next, controller, kind);
}

// Counted while in use: the focus callbacks run scripts that may drop the objects.
class Hold {
 public:
  explicit Hold(DisplayObject* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  ~Hold() {
    if (object_) object_->Release();
  }

 private:
  DisplayObject* object_;
};

}  // namespace

// Controllers and groups are both limited to 0..15, and a rejected call changes nothing. The group
// count only grows to cover the highest group assigned: assigning group 1 on a fresh movie makes
// it 2, and moving controllers back never lowers it.
bool MovieImpl::SetControllerFocusGroup(uint32_t controller, uint32_t group) {
  if (controller > 15 || group > 15) return false;
  controllerToFocusGroup_[controller] = uint8_t(group);
  if (focusGroupCount_ < group + 1) focusGroupCount_ = group + 1;
  return true;
}

uint32_t MovieImpl::GetControllersOfGroup(uint32_t group) const {
  uint32_t mask = 0;
  // All 16 slots are scanned, not just controllerCount_, so controllers that were never assigned
  // count toward their group. With only controller 1 moved to group 1, group 0 yields 0xFFFD.
  for (uint32_t c = 0; c < 16; ++c) {
    if (controllerToFocusGroup_[c] == group) mask |= 1u << c;
  }
  return mask;
}

DisplayObject* MovieImpl::GetFocusedObject(uint32_t controller) {
  return focusGroups_[GetControllerFocusGroup(controller)].Focused.Get();
}

bool MovieImpl::SetFocus(DisplayObject* object, uint32_t controller, int32_t kind) {
  FocusGroup& group = focusGroups_[GetControllerFocusGroup(controller)];
  DisplayObject* current = group.Focused.Get();
  // Refocusing the same object does nothing and reports false, so callers can tell whether
  // anything changed.
  if (object == current) return false;
  Hold holdCurrent(current), holdObject(object);
  // The flag is set before the old object is asked, so the rectangles are redrawn even when it
  // refuses.
  focusRectsDirty_ = true;
  if (!AgreesToLose(current, object, controller, kind)) return false;
  ApplyFocusChange(current, object, controller, kind);
  // The new object hears of its focus only after the group already holds it.
  if (InteractiveObject* interactive = AsInteractive(object)) interactive->OnGotFocus(controller, kind);
  return true;
}

void MovieImpl::ApplyFocusChange(DisplayObject* from, DisplayObject* to, uint32_t controller, int32_t kind) {
  FocusGroup& group = focusGroups_[GetControllerFocusGroup(controller)];
  // Without a script root the version-2 order is used.
  const uint8_t version = scriptRoot_ ? scriptRoot_->GetScriptVersion() : 2;
  Hold holdFrom(from), holdTo(to);
  if (version == 2) {
    // In version 2 an object that declines this kind of focus is replaced by null and stored
    // before the old object is notified. In version 1 the unfiltered target is stored only after
    // that notice.
    if (to && !AcceptsFocus(to, kind)) to = nullptr;
    group.Focused.Set(to);
  }
  // Only an old object still in the display tree is notified.
  if (InteractiveObject* old = AsInteractive(from); old && old->GetParent()) {
    old->NotifyCompanionFocus(false, to, controller, kind);
  }
  if (version == 1) group.Focused.Set(to);
  if (InteractiveObject* now = AsInteractive(to)) now->NotifyCompanionFocus(true, from, controller, kind);
  // The script root gets the original from and the possibly nulled to.
  if (scriptRoot_) scriptRoot_->OnFocusChanged(controller, from, to);
}

bool MovieImpl::SetFocusWithEvents(DisplayObject* object, DisplayObject* source, uint32_t controller, int32_t kind,
                                   FocusMoveRequest* request) {
  FocusGroup& group = focusGroups_[GetControllerFocusGroup(controller)];
  DisplayObject* current = group.Focused.Get();
  if (current == object) return false;
  Hold holdCurrent(current), holdObject(object);
  focusRectsDirty_ = true;
  if (auto* manager = static_cast<InputMethodState*>(stateBag_.GetStateAddRef(State_InputMethod))) {
    // A focus handler of the input method may redirect the move. If the result is the current
    // object, nothing changes and false is returned.
    if (manager->HasFocusHandler()) object = manager->ReplaceFocus(this, current, object, source);
    manager->Release();
    if (object == current) return false;
  }
  // The replacement may be an object neither caller held, so it is held too for the callbacks
  // below.
  Hold holdReplaced(object);
  // The script root can veto before the old object is asked, and request is passed through to it.
  if (scriptRoot_ && !scriptRoot_->ApproveFocusChange(current, object, controller, kind, request)) return false;
  // A target that declines this kind clears the focus instead of leaving it unchanged.
  if (object && !AcceptsFocus(object, kind)) object = nullptr;
  if (!AgreesToLose(current, object, controller, kind)) return false;
  // Unlike SetFocus, the new object hears OnGotFocus before the change is applied. With a script
  // root, SetFocusTo performs the change in place of ApplyFocusChange.
  if (InteractiveObject* interactive = AsInteractive(object)) interactive->OnGotFocus(controller, kind);
  if (scriptRoot_) {
    scriptRoot_->SetFocusTo(current, object, controller, kind);
  } else {
    ApplyFocusChange(current, object, controller, kind);
  }
  return true;
}

void MovieImpl::SetFocusFromScript(DisplayObject* object, uint32_t controller, int32_t kind) {
  FocusGroup& group = focusGroups_[GetControllerFocusGroup(controller)];
  DisplayObject* current = group.Focused.Get();
  Hold holdObject(object);
  // The input method is consulted only for a real move. Refocusing the current object still
  // updates the rectangle flag below.
  if (object != current) {
    if (auto* manager = static_cast<InputMethodState*>(stateBag_.GetStateAddRef(State_InputMethod))) {
      if (manager->HasFocusHandler()) object = manager->ReplaceFocus(this, current, object, nullptr);
      manager->Release();
    }
  }
  Hold holdReplaced(object);
  // Text fields show their caret instead of a rectangle.
  const bool show = !(object && object->GetType() == DisplayObject::Type_TextField);
  if (group.FocusRectShown != show) {
    group.FocusRectShown = show;
    focusRectsDirty_ = true;
  }
  // LastKey is reset on every script focus, even when SetFocus then fails.
  group.LastKey = 0;
  // Stops if the focus did not move (same object or a refusal) or if no rectangle is to be shown.
  // The flag set above then stays as it is.
  if (!SetFocus(object, controller, kind) || !group.FocusRectShown) return;
  // An object inside something hidden shows no rectangle.
  bool visible = true;
  // The guard caps the walk at 4096 ancestors.
  int guard = 0;
  for (DisplayObject* o = object; o && guard < 4096; o = o->GetParent(), ++guard) {
    if (!o->GetVisible()) {
      visible = false;
      break;
    }
  }
  if (!visible) {
    group.FocusRectShown = false;
    focusRectsDirty_ = true;
  }
}

void MovieImpl::ReleaseFocusOf(DisplayObject* object) {
  if (!object) return;
  // Every group focused on the object is cleared, so an object focused in several groups loses all
  // of them.
  for (uint32_t g = 0; g < kFocusGroups; ++g) {
    FocusGroup& group = focusGroups_[g];
    if (group.Focused.Get() != object) continue;
    // Unless the movie is restarting or has no render root, each counted controller of the group
    // goes through SetFocus(nullptr), so the object and the script root hear of it. The focus is
    // then cleared regardless, even if the object refused to lose it.
    if (!(flags2_ & Flag2_Restarting) && renderRoot_) {
      for (uint32_t c = 0; c < controllerCount_; ++c) {
        if (controllerToFocusGroup_[c] == g) SetFocus(nullptr, c, Focus_Keyboard);
      }
    }
    group.Focused.Clear();
  }
}

void MovieImpl::SetTabScope(DisplayObject* object, uint32_t controller) {
  FocusGroup& group = focusGroups_[GetControllerFocusGroup(controller)];
  // A null object removes the scope.
  group.SetTabScope(object ? object->GetNameHandle() : nullptr);
  // The order is rebuilt from the new scope at the next navigation.
  group.TabOrder.Truncate(0);
  // Together with the truncated order, this forces the next navigation to rebuild the order from
  // the new scope.
  group.TabOrderState = 0;
}

DisplayObject* MovieImpl::GetModalClip(uint32_t controller) {
  return focusGroups_[GetControllerFocusGroup(controller)].GetTabScopeObject();
}

bool MovieImpl::IsFocusedIn(uint32_t group, DisplayObject* object) {
  // A null object, or a group at or beyond kFocusGroups, is never reported as focused.
  return object && group < kFocusGroups && focusGroups_[group].Focused.Get() == object;
}

bool MovieImpl::IsFocusedAnywhere(DisplayObject* object) {
  for (uint32_t g = 0; g < kFocusGroups; ++g) {
    if (IsFocusedIn(g, object)) return true;
  }
  return false;
}

void MovieImpl::HideFocusRect(uint32_t controller) {
  FocusGroup& group = focusGroups_[GetControllerFocusGroup(controller)];
  if (!group.FocusRectShown) return;
  // The focused object hears that its keyboard highlight goes (a button leaves its over state);
  // only an object that refuses keeps the rectangle.
  DisplayObject* focused = group.Focused.Get();
  if (InteractiveObject* interactive = AsInteractive(focused); interactive && interactive->GetParent()) {
    Hold hold(focused);
    if (!interactive->OnLosingFocus(nullptr, controller, Focus_Keyboard)) return;
  }
  // Reached when no object is focused, when the focused one is out of the tree, or when it agreed.
  group.FocusRectShown = false;
  focusRectsDirty_ = true;
}

}  // namespace Calyxa::Orl
