#pragma once
// Key codes (the host's virtual-key numbers) to characters of the US keyboard layout, and to the
// editing codes that text input acts on.

#include <cstdint>

namespace Calyxa::Orl {

enum EditCode : int32_t {
  Edit_None = 0,
  Edit_Left = 1,
  Edit_Right = 2,
  Edit_Home = 3,
  Edit_End = 4,
  Edit_Insert = 5,
  Edit_Delete = 6,
  Edit_Backspace = 8,
  Edit_Enter = 13,
  Edit_Up = 14,
  Edit_Down = 15,
  Edit_PageUp = 16,
  Edit_PageDown = 17,
  Edit_Tab = 18,
  Edit_Escape = 19,
};

// The ASCII character of the key with the modifier byte's Shift (0x01) and Caps Lock (0x08);
// Caps Lock turns letters only, and cancels Shift there. 0 for keys without a character. The
// keypad ignores both.
uint8_t KeyToAscii(uint32_t keyCode, uint8_t modifiers);

// The editing code of a navigation or editing key; for other keys the ASCII byte when it is
// printable (32 or more), else 0.
int32_t KeyToEditCode(uint32_t keyCode, uint8_t ascii);

}  // namespace Calyxa::Orl
