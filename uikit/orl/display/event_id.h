#pragma once
// An event as display objects hand it to their script companions: its kind, the character and
// key that a key event carries, and the controller it came from.

#include <cstdint>

namespace Calyxa::Orl {

struct EventId {
  enum Kind : uint32_t {
    Event_Invalid = 0,
    Event_Load = 2,
    Event_Unload = 4,
    Event_MouseMove = 8,
    Event_MouseDown = 16,
    Event_MouseUp = 32,
    Event_KeyDown = 64,
    Event_KeyUp = 128,
    Event_Press = 0x400,
    Event_Release = 0x800,
    Event_RollOver = 0x2000,
    Event_RollOut = 0x4000,
    Event_Char = 0x20000,
  };
  uint32_t Id = Event_Invalid;
  uint32_t WideChar = 0;
  uint32_t KeyCode = 0;
  uint32_t AsciiCode = 0;
  uint8_t Controller = 0;
  uint8_t Modifiers = 0;
  // Set when the event must not move a button between its states.
  uint8_t NoStateChange = 0;
};

}  // namespace Calyxa::Orl
