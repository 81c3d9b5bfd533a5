// The input pass of an advance: the queued records reach the mouse states, the objects under
// the mice, the levels, the keyboard states, the focus and the script root.

#include "uikit/kernel/keyboard_state.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/interactive_cast.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/key_translation.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_root_hooks.h"

namespace Calyxa::Orl {

// Without a stage the queue is left untouched. seen collects a bit per mouse that had a record in
// this pass. request gathers focus moves from key records, and ApplyTabNavigation applies them
// once at the end.
void MovieImpl::ProcessInput() {
  if (!stage_) return;
  FocusMoveRequest request;
  uint32_t seen = 0;
  while (InputRecord* popped = inputQueue_.Pop()) {
    // Handlers may queue input (scripts calling back into the movie): work on a copy.
    const InputRecord record = *popped;
    switch (record.RecordKind) {
      case InputRecord::Kind_Mouse:
        ProcessMouseRecord(record.Mouse, &seen);
        if (scriptRoot_) scriptRoot_->OnMouseProcessed(record.Mouse.Mouse);
        break;
      case InputRecord::Kind_Key:
        ProcessKeyRecord(record.Key, &request);
        break;
      case InputRecord::Kind_Analog:
      case InputRecord::Kind_TouchA:
      case InputRecord::Kind_TouchB:
      case InputRecord::Kind_TouchC:
        if (scriptRoot_) scriptRoot_->HandleHostRecord(record);
        break;
      default:
        break;
    }
  }
  // A mask with one bit per mouse, so 2 mice give 0b11.
  const uint32_t all = (1u << mouseCount_) - 1;
  // Version-2 hit testing applies when there is no script root or its version is not 1.
  const bool version2 = !scriptRoot_ || scriptRoot_->GetScriptVersion() != 1;
  // After a display change, each mouse that had no record this pass but has a known position is
  // hit-tested again, so targets and cursors follow moved content.
  if ((flags_ & Flag_DisplayChanged) && (seen & all) != all) {
    for (uint32_t i = 0; i < mouseCount_; ++i) {
      MouseState& mouse = mice_[i];
      if ((seen & (1u << i)) || !(mouse.Flags & MouseState::Flag_HasPosition)) continue;
      // Copying Buttons into PreviousButtons keeps this re-test from being read as a button
      // change.
      mouse.PreviousButtons = mouse.Buttons;
      DisplayObject* target = FindTopMostEntity(mouse.X, mouse.Y, i, version2, nullptr);
      mouse.SetTarget(target);
      UpdateCursor(i, target);
      if (scriptRoot_) {
        scriptRoot_->UpdateMouse(i, &mouse);
        scriptRoot_->OnMouseReevaluated(i);
      }
    }
  }
  ApplyTabNavigation(&request);
  // The flag is cleared only after the re-test, so a change is seen by exactly one pass.
  flags_ &= ~Flag_DisplayChanged;
}

void MovieImpl::ProcessMouseRecord(const InputRecord::MouseFields& record, uint32_t* seen) {
  const uint32_t i = record.Mouse;
  // The index is checked against kMaxMice, not mouseCount_.
  if (i >= kMaxMice) return;
  *seen |= 1u << i;
  MouseState& mouse = mice_[i];
  mouse.Update(record);
  const bool version2 = !scriptRoot_ || scriptRoot_->GetScriptVersion() != 1;
  DisplayObject* target = FindTopMostEntity(mouse.X, mouse.Y, i, version2, nullptr);
  mouse.SetTarget(target);
  UpdateCursor(i, target);
  // The target may go while scripts hear of the record.
  if (target) target->AddRef();

  // An active drag follows the mouse before any button or move events go out.
  if (drags_[i].Object) {
    if (InteractiveObject* dragged = AsInteractive(drags_[i].Object)) dragged->DoDrag(i);
  }
  // changed holds every button that differs from the previous state. press comes only from an
  // Action_Down record.
  const uint32_t changed = mouse.Buttons ^ mouse.PreviousButtons;
  const bool press = record.Action == InputRecord::Action_Down;
  if (changed) {
    if (InputMethodState* manager = static_cast<InputMethodState*>(stateBag_.GetStateAddRef(State_InputMethod))) {
      if (press && manager->IsActiveMovie(this)) manager->OnMousePress(this, mouse.Buttons, target);
      manager->Release();
    }
  }
  uint32_t code = 0;
  // Only the primary button (bit 0) produces down and up events. Levels are visited from the
  // highest index down, and each gets a move event when the mouse moved.
  if (changed & 1) code = press ? EventId::Event_MouseDown : EventId::Event_MouseUp;
  for (size_t level = levels_.GetSize(); level-- > 0;) {
    InteractiveObject* root = AsInteractive(levels_[level].Root);
    if (!root) continue;
    if (code) {
      EventId event;
      event.Id = code;
      event.Controller = uint8_t(i);
      root->PropagateEvent(event);
    }
    if (mouse.Flags & MouseState::Flag_Moved) {
      EventId event;
      event.Id = EventId::Event_MouseMove;
      event.Controller = uint8_t(i);
      root->PropagateEvent(event);
    }
  }
  // The focus rect is hidden on a button change unless Flag_PressKeepsFocusRect is set, or on a
  // move unless that field reads 1.
  if ((!(flags_ & Flag_PressKeepsFocusRect) && changed) ||
      (GetFlagField(Flag_FieldMoveKeepsFocusRect) != 1 && (mouse.Flags & MouseState::Flag_Moved))) {
    HideFocusRect(i);
  }
  if (record.Action == InputRecord::Action_Wheel) {
    if (InteractiveObject* wheeled = AsInteractive(target)) wheeled->OnMouseWheel(mouse.WheelDelta);
  }
  if (scriptRoot_) scriptRoot_->UpdateMouse(i, &mouse);
  // A primary press on something other than the focused object moves focus to the target, even
  // when the target is null.
  if (press && (changed & 1) && GetFocusedObject(i) != target) {
    SetFocusWithEvents(target, target, i, Focus_Mouse, nullptr);
  }
  if (target) target->Release();
}

void MovieImpl::ProcessKeyRecord(const InputRecord::KeyFields& record, FocusMoveRequest* request) {
  // A nonzero KeyCode marks a key transition. Anything else is a character record.
  if (record.KeyCode != 0) {
    EventId event;
    event.Id = record.Down ? EventId::Event_KeyDown : EventId::Event_KeyUp;
    event.KeyCode = record.KeyCode;
    event.WideChar = record.CharCode;
    // When the record carries no ascii value, it is derived from the key code and modifiers.
    event.AsciiCode = record.Ascii ? record.Ascii : KeyToAscii(record.KeyCode, record.Modifiers);
    event.Controller = record.Keyboard;
    event.Modifiers = uint8_t(record.Modifiers | 0x80);
    bool handled = false;
    // handled is shared by every level, and the loop does not stop early once it is set.
    for (size_t level = levels_.GetSize(); level-- > 0;) {
      if (InteractiveObject* root = AsInteractive(levels_[level].Root)) root->VisitTree(event, &handled);
    }
    if (record.Keyboard < kKeyboardCount && keyboardStates_[record.Keyboard]) {
      const KeyEvent key{record.Down ? uint32_t(KeyEvent::KeyDown) : uint32_t(KeyEvent::KeyUp), record.KeyCode,
                         record.CharCode, event.Modifiers};
      keyboardStates_[record.Keyboard]->NotifyListener(key);
    }
    // Key navigation runs only on a key down, and only while the keys-no-focus field reads 0.
    if (record.Down && GetFlagField(Flag_FieldKeysNoFocus) == 0) {
      NavigateByKey(record.KeyCode, record.Modifiers, record.Keyboard, request);
    }
    return;
  }
  // A character record with code 0 is dropped.
  if (record.CharCode == 0) return;
  DisplayObject* focused = GetFocusedObject(record.Keyboard);
  // The character goes only to an interactive object focused for that keyboard, held by a
  // reference during the call.
  if (InteractiveObject* target = AsInteractive(focused)) {
    target->AddRef();
    target->OnCharEvent(record.CharCode, record.Keyboard);
    target->Release();
  }
}

// Reads the two-bit field at shift, where 3 stands for -1: 0b10 gives 2 and 0b11 gives -1.
int32_t MovieImpl::GetFlagField(uint32_t shift) const {
  const uint32_t value = (flags_ >> shift) & 3u;
  return value == 3 ? -1 : int32_t(value);
}

}  // namespace Calyxa::Orl
