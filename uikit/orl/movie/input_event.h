#pragma once
// Host input as a movie takes it (HandleEvent) and as it waits in the movie's input queue until
// the next advance drains it. Key codes are the host's virtual-key numbers; positions are
// viewport pixels in events and stage twips in records.

#include <cstdint>

namespace Calyxa::Orl {

struct InputEvent {
  enum Type : uint32_t {
    MouseMove = 1,
    MouseDown = 2,
    MouseUp = 3,
    MouseWheel = 4,
    KeyDown = 5,
    KeyUp = 6,
    FocusGained = 8,
    FocusLost = 9,
    Analog = 18,
    TouchA = 26,
    TouchB = 27,
    TouchC = 28,
    Char = 29,
    InputMethod = 30,
  };
  // Modifier byte: the lock toggles of the keyboard and the right-hand variant of a key.
  enum Modifier : uint8_t {
    Mod_Shift = 0x01,
    Mod_CapsLock = 0x08,
    Mod_NumLock = 0x10,
    Mod_ScrollLock = 0x20,
    Mod_RightHand = 0x40,
  };
  struct MouseFields {
    float X, Y, Wheel;
    int32_t Button;
    int32_t Mouse;
  };
  struct KeyFields {
    uint32_t KeyCode;
    uint8_t Ascii;
    uint32_t CharCode;
    uint8_t Keyboard;
  };
  struct AnalogFields {
    int32_t Code;
    uint8_t Controller;
    float X, Y;
  };
  struct TouchAFields {
    int32_t Id;
    double Values[4];
  };
  struct TouchBFields {
    int32_t Id;
    double Values[8];
  };
  struct CharFields {
    uint32_t CharCode;
    uint8_t Keyboard;
  };

  uint32_t EventType = 0;
  uint8_t Modifiers = 0;
  union {
    MouseFields Mouse;
    KeyFields Key;
    uint8_t LockBytes[6];  // FocusGained: one modifier byte per keyboard, 0 = unknown
    AnalogFields AnalogData;
    TouchAFields TouchAData;
    TouchBFields TouchBData;
    uint64_t TouchCData[4];
    CharFields CharData;
    const void* InputMethodData;
  };

  InputEvent() : TouchBData{} {}
};

// One record of the input queue.
struct InputRecord {
  enum Kind : uint32_t { Kind_Mouse = 0, Kind_Key = 1, Kind_Analog = 4, Kind_TouchA = 5, Kind_TouchB = 6, Kind_TouchC = 7 };
  enum MouseAction : uint8_t { Action_Down = 0x00, Action_Up = 0x80, Action_Wheel = 0x20, Action_Move = 0x40 };
  // The key record's modifier bit that marks a character record.
  static constexpr uint8_t kCharacterMark = 0x80;

  struct MouseFields {
    float X, Y;  // twips
    uint16_t Buttons;
    int8_t WheelDelta;
    uint8_t Action;
    uint8_t Mouse;
  };
  struct KeyFields {
    uint32_t CharCode;
    uint32_t KeyCode;
    uint8_t Ascii;
    uint8_t Modifiers;
    uint8_t Keyboard;
    uint8_t Down;
  };
  struct AnalogFields {
    int32_t Code;
    float X, Y;
    uint8_t Controller;
  };

  uint32_t RecordKind = Kind_Mouse;
  union {
    MouseFields Mouse;
    KeyFields Key;
    AnalogFields AnalogData;
    InputEvent::TouchAFields TouchAData;
    InputEvent::TouchBFields TouchBData;
    uint64_t TouchCData[4];
  };

  InputRecord() : TouchBData{} {}
};

}  // namespace Calyxa::Orl
