// Host input into the movie's queue, the mouse states the host reads back, window focus, drag
// records and cursors.

#include "uikit/kernel/keyboard_state.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_root_hooks.h"

#include <cmath>

namespace Calyxa::Orl {

using Render::Matrix2x4;

namespace {

// A wheel turn as the signed byte a record holds: saturated, so that a large turn never flips
// direction.
int8_t WheelByte(float wheel) {
  // NaN is the only value unequal to itself, so a NaN turn yields 0. Otherwise the value is
  // clamped and then truncated toward zero: 300.0 gives 127, -2.7 gives -2.
  if (!(wheel == wheel)) return 0;
  if (wheel >= 127.0f) return 127;
  if (wheel <= -128.0f) return -128;
  return int8_t(int32_t(wheel));
}

// Left/right variants of Shift, Control and Alt.
uint32_t SideVariant(uint32_t keyCode, uint8_t modifiers) {
  // The right-hand flag picks the second code of each pair, so Control with Mod_RightHand gives
  // 163. Any other key gives 0, which HandleEvent reads as "no side variant".
  const uint32_t right = (modifiers & InputEvent::Mod_RightHand) ? 1 : 0;
  switch (keyCode) {
    case KeyboardState::Key_Shift: return 160 + right;
    case KeyboardState::Key_Control: return 162 + right;
    case KeyboardState::Key_Alt: return 164 + right;
    default: return 0;
  }
}

// The result may be null, and a non-null result holds a reference that the caller must Release, as
// HandleEvent and SetMovieFocus do.
InputMethodState* GetInputMethod(StateBag& bag) {
  return static_cast<InputMethodState*>(bag.GetStateAddRef(State_InputMethod));
}

}  // namespace

// Appends a mouse record to inputQueue_. The mouse index is narrowed to a byte.
void MovieImpl::PushMouseRecord(uint32_t mouse, float x, float y, uint16_t buttons, int8_t wheel, uint8_t action) {
  InputRecord* record = inputQueue_.Push();
  record->RecordKind = InputRecord::Kind_Mouse;
  record->Mouse = InputRecord::MouseFields{x, y, buttons, wheel, action, uint8_t(mouse)};
  // A press, release or wheel record carries the position, so a pending move is spent.
  if (action != InputRecord::Action_Move && x != InputQueue::kNoPosition) inputQueue_.ClearPendingMove(mouse);
}

// One record shape serves two kinds. A key transition has charCode 0. A character record has
// keyCode 0 and kCharacterMark as its modifiers. ProcessKeyRecord tells them apart by whether
// KeyCode is nonzero.
void MovieImpl::PushKeyRecord(uint32_t charCode, uint32_t keyCode, uint8_t ascii, uint8_t modifiers, uint8_t keyboard,
                              bool down) {
  InputRecord* record = inputQueue_.Push();
  record->RecordKind = InputRecord::Kind_Key;
  record->Key = InputRecord::KeyFields{charCode, keyCode, ascii, modifiers, keyboard, uint8_t(down ? 1 : 0)};
}

void MovieImpl::ApplyLockBits(uint32_t keyboard, uint8_t bits) {
  // Keyboards out of range, and slots with no state, are ignored.
  if (keyboard >= kKeyboardCount || !keyboardStates_[keyboard]) return;
  KeyboardState* state = keyboardStates_[keyboard];
  // Each toggle is set from its own bit, so a lock whose bit is absent is switched off, not left
  // as it was.
  state->SetToggle(KeyboardState::Key_NumLock, (bits & InputEvent::Mod_NumLock) != 0);
  state->SetToggle(KeyboardState::Key_CapsLock, (bits & InputEvent::Mod_CapsLock) != 0);
  state->SetToggle(KeyboardState::Key_ScrollLock, (bits & InputEvent::Mod_ScrollLock) != 0);
}

uint32_t MovieImpl::HandleEvent(const InputEvent& event) {
  // While the movie is unfocused, every event except FocusGained is dropped with 0. FocusGained
  // returns 1, and queued input returns 3.
  if (!IsMovieFocused() && event.EventType != InputEvent::FocusGained) return 0;
  switch (event.EventType) {
    case InputEvent::FocusGained:
      for (uint32_t k = 0; k < kKeyboardCount; ++k) {
        // A lock byte of zero is skipped, so that keyboard keeps its current toggles instead of
        // having them cleared.
        if (event.LockBytes[k] != 0) ApplyLockBits(k, event.LockBytes[k]);
      }
      SetMovieFocus(true);
      return 1;
    case InputEvent::FocusLost:
      SetMovieFocus(false);
      return 0;
    case InputEvent::MouseMove:
    case InputEvent::MouseDown:
    case InputEvent::MouseUp:
    case InputEvent::MouseWheel: {
      const InputEvent::MouseFields& m = event.Mouse;
      // Negative and out-of-range mouse indices are rejected before any mouse slot is touched.
      if (m.Mouse < 0 || uint32_t(m.Mouse) >= mouseCount_) return 0;
      float p[2];
      // Host coordinates go through the inverse view matrix, so every queued position is in movie
      // space.
      viewMatrix_.TransformByInverse(p, m.X, m.Y);
      if (event.EventType == InputEvent::MouseMove) {
        // A move queues no record. It only updates the queue's position for that mouse, which a
        // later press, release or wheel record spends.
        inputQueue_.SetMousePosition(uint32_t(m.Mouse), p[0], p[1]);
      } else if (event.EventType == InputEvent::MouseWheel) {
        PushMouseRecord(uint32_t(m.Mouse), p[0], p[1], 0, WheelByte(m.Wheel), InputRecord::Action_Wheel);
      } else {
        // The button number becomes a one-bit mask, and the & 31 keeps the shift defined. The
        // uint16_t cast keeps only bits 0 to 15. For example, Button 2 gives 0x4.
        const auto buttons = uint16_t(1u << (uint32_t(m.Button) & 31));
        PushMouseRecord(uint32_t(m.Mouse), p[0], p[1], buttons, 0,
                        event.EventType == InputEvent::MouseDown ? InputRecord::Action_Down : InputRecord::Action_Up);
      }
      return 3;
    }
    case InputEvent::KeyDown:
    case InputEvent::KeyUp: {
      const InputEvent::KeyFields& k = event.Key;
      // Records for keys outside the keyboard tables or for keyboards the movie does not have
      // would reach scripts with indices nothing can answer for.
      if (k.Keyboard >= kKeyboardCount || k.KeyCode > KeyboardState::Key_MaxCode) return 0;
      const bool down = event.EventType == InputEvent::KeyDown;
      // Lock bits carried in the modifiers are applied before the key state changes.
      if (event.Modifiers != 0) ApplyLockBits(k.Keyboard, event.Modifiers);
      // The keyboard state changes here, at event time. The queued record only reaches the levels
      // later, in ProcessInput.
      if (KeyboardState* state = keyboardStates_[k.Keyboard]) {
        if (down) {
          state->SetKeyDown(k.KeyCode, k.Ascii, event.Modifiers, true);
        } else {
          state->SetKeyUp(k.KeyCode, k.Ascii, event.Modifiers, true);
        }
        // For Shift, Control and Alt, the side-specific code is pressed or released as well, with
        // 0x80 as its modifiers and false as the last argument.
        if (const uint32_t side = SideVariant(k.KeyCode, event.Modifiers)) {
          if (down) {
            state->SetKeyDown(side, k.Ascii, 0x80, false);
          } else {
            state->SetKeyUp(side, k.Ascii, 0x80, false);
          }
        }
      }
      // The key record is queued even when that keyboard has no state.
      PushKeyRecord(0, k.KeyCode, k.Ascii, event.Modifiers, k.Keyboard, down);
      // On a key down, a character record follows the key record for code 13 and for codes 32 and
      // up other than 127. So 'a' (97) queues two records, while Tab (9) queues only the key
      // record.
      if (down && (k.CharCode == 13 || (k.CharCode >= 32 && k.CharCode != 127))) {
        PushKeyRecord(k.CharCode, 0, 0, InputRecord::kCharacterMark, k.Keyboard, true);
      }
      return 3;
    }
    case InputEvent::Analog: {
      // Analog controllers are bounded by kMaxMice, not by mouseCount_.
      if (event.AnalogData.Controller >= kMaxMice) return 0;
      InputRecord* record = inputQueue_.Push();
      record->RecordKind = InputRecord::Kind_Analog;
      record->AnalogData = InputRecord::AnalogFields{event.AnalogData.Code, event.AnalogData.X, event.AnalogData.Y,
                                                     event.AnalogData.Controller};
      return 3;
    }
    case InputEvent::TouchA:
    case InputEvent::TouchB:
    case InputEvent::TouchC: {
      // Touch records are neither range-checked nor transformed. Their payloads are copied as
      // given, and TouchC copies four entries.
      InputRecord* record = inputQueue_.Push();
      if (event.EventType == InputEvent::TouchA) {
        record->RecordKind = InputRecord::Kind_TouchA;
        record->TouchAData = event.TouchAData;
      } else if (event.EventType == InputEvent::TouchB) {
        record->RecordKind = InputRecord::Kind_TouchB;
        record->TouchBData = event.TouchBData;
      } else {
        record->RecordKind = InputRecord::Kind_TouchC;
        for (int i = 0; i < 4; ++i) record->TouchCData[i] = event.TouchCData[i];
      }
      return 3;
    }
    case InputEvent::Char:
      // A Char event skips the key path and queues only a character record.
      if (event.CharData.Keyboard >= kKeyboardCount) return 0;
      PushKeyRecord(event.CharData.CharCode, 0, 0, InputRecord::kCharacterMark, event.CharData.Keyboard, true);
      return 3;
    case InputEvent::InputMethod: {
      // The input method state answers for this event, and its result is returned as is.
      InputMethodState* manager = GetInputMethod(stateBag_);
      if (!manager) return 0;
      const uint32_t answer = manager->HandleEvent(this, event);
      manager->Release();
      return answer;
    }
    default:
      return 0;
  }
}

// Turns an absolute button state into records. First comes a move record, then an up or down for
// each bit that differs from mice_[mouse].Buttons, lowest bit first. With stored buttons 0b01 and
// passed buttons 0b10, it queues a move, an up with mask 1, then a down with mask 2.
void MovieImpl::NotifyMouseState(float x, float y, uint32_t buttons, uint32_t mouse) {
  if (mouse >= mouseCount_) return;
  float p[2];
  viewMatrix_.TransformByInverse(p, x, y);
  PushMouseRecord(mouse, p[0], p[1], 0, 0, InputRecord::Action_Move);
  const uint32_t current = mice_[mouse].Buttons;
  for (uint32_t bit = 0; bit < 16; ++bit) {
    const uint32_t mask = 1u << bit;
    if ((buttons & mask) && !(current & mask)) {
      PushMouseRecord(mouse, p[0], p[1], uint16_t(mask), 0, InputRecord::Action_Down);
    } else if (!(buttons & mask) && (current & mask)) {
      PushMouseRecord(mouse, p[0], p[1], uint16_t(mask), 0, InputRecord::Action_Up);
    }
  }
}

// Losing focus resets every keyboard and mouse state before the flag is cleared, so no key or
// button stays held. The input method state then gets this movie or null, and the script root
// hears of the change last.
void MovieImpl::SetMovieFocus(bool focused) {
  if (!focused) {
    for (KeyboardState* state : keyboardStates_) {
      if (state) state->Reset();
    }
    for (MouseState& mouse : mice_) mouse.Reset();
  }
  SetFlag(Flag_Focused, focused);
  if (InputMethodState* manager = GetInputMethod(stateBag_)) {
    manager->SetActiveMovie(focused ? this : nullptr);
    manager->Release();
  }
  if (scriptRoot_) scriptRoot_->OnMovieFocus(focused);
}

// Maps the stored position back to host pixels: it scales by 0.05, subtracts the view offset, then
// divides by the pixel scale. X 2000, offset 10 and scale 2 give (100 - 10) / 2 = 45. Null output
// pointers are skipped.
bool MovieImpl::GetMouseState(uint32_t mouse, float* x, float* y, uint32_t* buttons) const {
  if (mouse >= mouseCount_) return false;
  const MouseState& state = mice_[mouse];
  if (x) *x = (state.X * 0.05f - viewOffsetX_) / pixelScaleX_;
  if (y) *y = (state.Y * 0.05f - viewOffsetY_) / pixelScaleY_;
  if (buttons) *buttons = state.Buttons;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Drags

bool MovieImpl::GetDragState(uint32_t controller, DragState* out) const {
  // A slot with no Object counts as no drag. out is written only when the result is true.
  if (controller >= kMaxMice || !drags_[controller].Object) return false;
  *out = drags_[controller];
  return true;
}

void MovieImpl::SetDragState(uint32_t controller, const DragState& state) {
  // Out-of-range controllers are ignored. Any state is stored, including one with no Object.
  if (controller < kMaxMice) drags_[controller] = state;
}

void MovieImpl::StartDrag(const DragState& state) {
  // The slot is chosen by the state's own Controller, and a negative controller is ignored.
  if (state.Controller >= 0 && uint32_t(state.Controller) < kMaxMice) drags_[state.Controller] = state;
}

void MovieImpl::SetDragOwner(uint32_t mouse, void* owner) {
  if (mouse < kMaxMice) drags_[mouse].Owner = owner;
}

// Clears only Object, Owner and Controller, leaving the offsets and LockCenter in the slot.
// ReleaseDragsOf resets whole slots instead.
void MovieImpl::StopDrag(uint32_t mouse) {
  if (mouse >= kMaxMice) return;
  drags_[mouse].Object = nullptr;
  drags_[mouse].Owner = nullptr;
  drags_[mouse].Controller = -1;
}

void MovieImpl::ReleaseDragsOf(const DisplayObject* object) {
  // Every matching slot is reset, so an object dragged by several controllers is released from all
  // of them.
  for (DragState& drag : drags_) {
    if (drag.Object == object) drag = DragState();
  }
}

// Records the lock mode and controller first. The offsets are computed only without LockCenter,
// with a valid controller and with an object; otherwise they keep their old values.
void MovieImpl::ComputeDragOffset(DragState* drag, bool lockCenter, uint32_t controller) const {
  drag->LockCenter = lockCenter;
  drag->Controller = int32_t(controller);
  if (lockCenter || controller >= kMaxMice || !drag->Object) return;
  Matrix2x4 parentWorld;
  parentWorld.SetIdentity();
  if (DisplayObject* parent = drag->Object->GetParent()) parent->GetWorldMatrix(&parentWorld);
  float p[2];
  parentWorld.TransformByInverse(p, mice_[controller].X, mice_[controller].Y);
  const Matrix2x4 m = drag->Object->GetMatrix();
  // The offset is the object's translation minus the mouse position in the parent's space, so the
  // grab point stays put. An object at (50,30) with the mouse at (40,20) gets (10,10). An object
  // with no parent uses the identity matrix.
  drag->OffsetX = m.M[0][3] - p[0];
  drag->OffsetY = m.M[1][3] - p[1];
}

// Returns the raw stored coordinates, unlike GetMouseState, and 0,0 for an out-of-range mouse.
// Both pointers must be non-null.
void MovieImpl::GetMousePosition(uint32_t mouse, float* x, float* y) const {
  *x = mouse < kMaxMice ? mice_[mouse].X : 0;
  *y = mouse < kMaxMice ? mice_[mouse].Y : 0;
}

void MovieImpl::SetMousePosition(uint32_t mouse, float x, float y) {
  if (mouse >= kMaxMice) return;
  mice_[mouse].X = x;
  mice_[mouse].Y = y;
}

// ---------------------------------------------------------------------------------------------
// Cursors

void MovieImpl::UpdateCursor(uint32_t mouse, DisplayObject* entity) {
  // The cursor is reevaluated only when the mouse's target changed. A null or non-interactive
  // entity asks for cursor 0.
  if (mouse >= kMaxMice || !mice_[mouse].TargetChanged()) return;
  int32_t wanted = 0;
  if (entity && (entity->GetFlags() & DisplayObject::Flag_Interactive)) {
    wanted = static_cast<InteractiveObject*>(entity)->GetCursorType();
  }
  SetCursorType(mouse, wanted);
}

void MovieImpl::SetCursorType(uint32_t mouse, int32_t type) {
  if (mouse >= kMaxMice) return;
  MouseState& state = mice_[mouse];
  // The script root is told only when the type differs from the stored Cursor. The stored value is
  // then ForcedCursor when it is not -1, or the requested type otherwise.
  if (type != state.Cursor && scriptRoot_) scriptRoot_->SetMouseCursor(mouse, type);
  state.Cursor = state.ForcedCursor != -1 ? state.ForcedCursor : type;
}

}  // namespace Calyxa::Orl
