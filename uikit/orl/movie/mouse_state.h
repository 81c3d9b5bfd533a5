#pragma once
// What a movie knows of one mouse: the object under it now and before, the chain of objects the
// script side rolled over, its buttons now and before the last record, its position (twips), its
// cursor and the wheel delta of the last record.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/weak_display_ref.h"

#include <cstdint>

namespace Calyxa::Orl {

class DisplayObject;

class MouseState {
 public:
  enum FlagBits : uint8_t {
    Flag_TopmostNone = 0x01,
    Flag_PreviousNone = 0x02,
    // The mouse entered an object (or pressed a button) and has not dragged out since.
    Flag_Inside = 0x04,
    Flag_Moved = 0x08,
    // The mouse has a position over the stage: set by every record, cleared only by Clear and
    // Reset (a mouse that never reported, or whose movie lost focus, has none to re-evaluate).
    Flag_HasPosition = 0x10,
    Flag_ResetBits = 0x1F,
  };

  // Everything back to nothing; the weak references and the roll-over chain too.
  void Clear();
  // The same, keeping the weak references and the roll-over chain.
  void Reset();
  // Takes a mouse record: buttons, wheel, moved flag and position.
  void Update(const InputRecord::MouseFields& record);

  // The current object becomes the previous one; `object` (or none) the current.
  void SetTarget(DisplayObject* object);
  // Whether the object under the mouse changed with the last SetTarget: a side that was set to
  // an object that has since gone counts as a change.
  bool TargetChanged();
  DisplayObject* GetTarget() { return topmost_.Get(); }
  DisplayObject* GetPreviousTarget() { return previous_.Get(); }
  WeakDisplayRef& GetTracked() { return tracked_; }

  // The object a button was pressed on, until it is released (buttons 0 to 15).
  static constexpr unsigned kButtons = 16;
  DisplayObject* GetPressed(unsigned button) { return button < kButtons ? pressed_[button].Get() : nullptr; }
  void SetPressed(unsigned button, DisplayObject* object) {
    if (button < kButtons) pressed_[button].Set(object);
  }

  // Roll-over chain kept by the script side: null past the end or for an object that went.
  DisplayObject* GetRolloverEntry(size_t i);
  // Grows the chain with empty entries as needed; false when memory ran out.
  bool SetRolloverEntry(size_t i, DisplayObject* object);
  size_t GetRolloverCount() const { return rollover_.GetSize(); }

  uint32_t Buttons = 0;
  uint32_t PreviousButtons = 0;
  float X = 0, Y = 0;
  int32_t ForcedCursor = -1;
  int32_t Cursor = 0;
  int32_t WheelDelta = 0;
  uint8_t Flags = 0;

 private:
  WeakDisplayRef topmost_;
  WeakDisplayRef previous_;
  WeakDisplayRef tracked_;
  WeakDisplayRef pressed_[kButtons];
  ArrayBuf<WeakDisplayRef> rollover_;
};

}  // namespace Calyxa::Orl
