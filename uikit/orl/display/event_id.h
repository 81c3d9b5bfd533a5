#pragma once
// An event as display objects hand it to their script companions: its kind, the character and
// key that a key event carries, the mouse's counts and button, and the controller it came from.
// Kinds below 0x1000000 are the bit values of the SWF format's clip-event flags; the others are
// the kit's own.

#include <cstdint>

namespace Calyxa::Orl {

// What a device record carries besides the common fields; a record without it reads zeros.
struct DeviceValues {
  // Game pad: the analog control's code and its two axes.
  uint32_t Code = 0;
  float X = 0, Y = 0;
  // Accelerometer: timestamp, then the accelerations along x, y and z. Location: latitude,
  // longitude, altitude, horizontal and vertical accuracy, speed, heading, timestamp.
  double Numbers[8] = {};
  // Status: code and level (UTF-8), or null.
  const char* Texts[2] = {nullptr, nullptr};
};

struct EventId {
  enum Kind : uint32_t {
    Event_Invalid = 0,
    Event_Load = 1,
    Event_EnterFrame = 2,
    Event_Unload = 4,
    Event_MouseMove = 8,
    Event_MouseDown = 16,
    Event_MouseUp = 32,
    Event_KeyDown = 64,
    Event_KeyUp = 128,
    Event_Initialize = 0x200,
    Event_Press = 0x400,
    Event_Release = 0x800,
    Event_ReleaseOutside = 0x1000,
    Event_RollOver = 0x2000,
    Event_RollOut = 0x4000,
    Event_DragOver = 0x8000,
    Event_DragOut = 0x10000,
    Event_Char = 0x20000,
    Event_Construct = 0x40000,
    Event_MouseOver = 0x100000A,
    Event_MouseOut = 0x100000B,
    Event_Click = 0x100000C,
    Event_DoubleClick = 0x100000D,
    Event_MouseWheel = 0x100000E,
    Event_Added = 0x100000F,
    Event_Removed = 0x1000010,
    Event_Activate = 0x1000011,
    Event_Deactivate = 0x1000012,
    Event_Render = 0x1000013,
    Event_Resize = 0x1000014,
    Event_FrameConstructed = 0x1000015,
    Event_ExitFrame = 0x1000016,
    Event_GamePadAnalogChange = 0x1000023,
    Event_AccelerometerUpdate = 0x1000024,
    Event_GeolocationUpdate = 0x1000025,
    Event_Status = 0x1000026,
  };
  // The controller index of an event no controller made (a broadcast).
  static constexpr uint8_t kNoController = 255;

  uint32_t Id = Event_Invalid;
  uint32_t WideChar = 0;
  uint32_t KeyCode = 0;
  uint32_t AsciiCode = 0;
  uint8_t Controller = 0;
  uint8_t Modifiers = 0;
  // Set when the event must not move a button between its states.
  uint8_t NoStateChange = 0;
  // Mouse events: the button the event is about, the count of mice over the object that the
  // event changed (255 when a leaving mouse found it at 0) and the wheel delta.
  uint8_t Button = 0;
  uint8_t MiceOver = 0;
  int8_t WheelDelta = 0;
  // Device records (game pad, accelerometer, location, status): their values, or null.
  const DeviceValues* Device = nullptr;
};

}  // namespace Calyxa::Orl
