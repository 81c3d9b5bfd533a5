/*
 * Keeps one mouse's state. Update folds each record's buttons, wheel and position in. SetTarget
 * and TargetChanged track the object under the mouse through weak references and two None flags.
 * Reset clears the values, and Clear also drops every weak reference and the roll-over chain.
 */
#include "uikit/orl/movie/mouse_state.h"

#include <new>

namespace Calyxa::Orl {

void MouseState::Clear() {
  Reset();
  topmost_.Clear();
  previous_.Clear();
  tracked_.Clear();
  for (WeakDisplayRef& pressed : pressed_) pressed.Clear();
  rollover_.Clear();
}

void MouseState::Reset() {
  Buttons = PreviousButtons = 0;
  X = Y = 0;
  ForcedCursor = -1;
  Cursor = 0;
  WheelDelta = 0;
  // Only the low five flag bits are cleared; a bit such as 0x80 survives.
  Flags &= uint8_t(~Flag_ResetBits);
}

void MouseState::Update(const InputRecord::MouseFields& record) {
  Flags |= Flag_HasPosition;
  PreviousButtons = Buttons;
  if (record.Buttons != 0) {
    // A move adds its mask as a press does, and only other records with the Up bit remove it:
    // buttons 5 become 4 after an up of 1.
    if (record.Action == InputRecord::Action_Move || !(record.Action & InputRecord::Action_Up)) {
      Buttons |= record.Buttons;
    } else {
      Buttons &= ~uint32_t(record.Buttons);
    }
  }
  WheelDelta = record.Action == InputRecord::Action_Wheel ? record.WheelDelta : 0;
  const bool moved = !(record.X == X && record.Y == Y);
  Flags = moved ? uint8_t(Flags | Flag_Moved) : uint8_t(Flags & ~Flag_Moved);
  X = record.X;
  Y = record.Y;
}

void MouseState::SetTarget(DisplayObject* object) {
  previous_ = topmost_;
  // The None bit of the current side moves to the previous side before the current side is
  // replaced.
  Flags = (Flags & Flag_TopmostNone) ? uint8_t(Flags | Flag_PreviousNone) : uint8_t(Flags & ~Flag_PreviousNone);
  topmost_.Set(object);
  Flags = object ? uint8_t(Flags & ~Flag_TopmostNone) : uint8_t(Flags | Flag_TopmostNone);
}

bool MouseState::TargetChanged() {
  DisplayObject* now = topmost_.Get();
  DisplayObject* before = previous_.Get();
  if (now != before) return true;
  // A null side whose None flag is unset either held an object that has gone or was never set, and
  // it counts as a change.
  if (!now && !(Flags & Flag_TopmostNone)) return true;
  if (!before && !(Flags & Flag_PreviousNone)) return true;
  return false;
}

DisplayObject* MouseState::GetRolloverEntry(size_t i) {
  if (i >= rollover_.GetSize()) return nullptr;
  return rollover_[i].Get();
}

bool MouseState::SetRolloverEntry(size_t i, DisplayObject* object) {
  // Growing to i + 1 leaves the new entries empty.
  if (i >= rollover_.GetSize() && !rollover_.Resize(i + 1)) return false;
  rollover_[i].Set(object);
  return true;
}

}  // namespace Calyxa::Orl
