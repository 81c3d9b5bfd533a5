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
  };
  uint32_t Id = Event_Invalid;
  uint32_t WideChar = 0;
  uint32_t KeyCode = 0;
  uint32_t AsciiCode = 0;
  uint8_t Controller = 0;
};

}  // namespace Calyxa::Orl
