#pragma once
// The input record that the window layer builds and the viewer core dispatches. Every field
// is 32 bits; which fields mean something depends on the kind.
#include <cstdint>

enum ViewerInputKind : int32_t {
  kInputKeyDown = 1,
  kInputKeyUp = 2,
  kInputButtonDown = 3,
  kInputDoubleClick = 4,
  kInputMouseMove = 5,
  kInputButtonUp = 6,
  kInputWheel = 7,
  // Camera commands: begin a free pan, move it, end it. Nothing in the window layer sends them.
  kInputCameraBegin = 8,
  kInputCameraMove = 9,
  kInputCameraEnd = 10,
  kInputResizeBegin = 11,
  kInputResizing = 12,  // accepted by the core, never sent
  kInputResizeEnd = 13,
};

// Modifier bits. 0x40 comes with 0x01, 0x02 or 0x04 when the right-hand key of that pair is
// down, so right Ctrl is 0x42.
enum ViewerModifier : uint32_t {
  kModShift = 0x01,
  kModCtrl = 0x02,
  kModAlt = 0x04,
  kModCapsLock = 0x08,
  kModNumLock = 0x10,
  kModScrollLock = 0x20,
  kModRightHand = 0x40,
};

enum ViewerButton : uint32_t {
  kButtonLeft = 0x01,
  kButtonRight = 0x02,
  kButtonMiddle = 0x04,
  kButtonExtra1 = 0x08,
  kButtonExtra2 = 0x10,
};

struct ViewerInputEvent {
  int32_t kind = 0;
  union {
    struct {
      uint32_t modifiers;
      int32_t keyCode;  // Windows virtual-key number
    } key;
    struct {
      uint32_t modifiers;
      uint32_t buttons;
      float x;
      float y;
      float wheel;  // notches
    } mouse;
    struct {
      int32_t reserved;
      int32_t width;
      int32_t height;
      int32_t flag;  // low byte 0
      int32_t zero;
    } size;
  };
  ViewerInputEvent() : size{0, 0, 0, 0, 0} {}
};
