#pragma once
// One keyboard of a playing movie: which keys are down, the lock toggles, a short queue of key
// transitions, the modifier byte of the ActionScript keyboard classes, and a listener that
// receives key events. Key codes are the host's virtual-key codes.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa {

struct KeyEvent {
  enum Kind : uint32_t { KeyDown = 64, KeyUp = 128 };
  uint32_t Kind;
  uint32_t KeyCode;
  uint32_t CharValue;
  uint8_t Flags;
};

class KeyboardListener {
 public:
  virtual ~KeyboardListener() = default;
  virtual void OnKeyDown(const KeyEvent& event) = 0;
  virtual void OnKeyUp(const KeyEvent& event) = 0;
};

class KeyboardState : public RefCountBase {
 public:
  enum KeyCode : uint32_t {
    Key_Shift = 16,
    Key_Control = 17,
    Key_Alt = 18,
    Key_CapsLock = 20,
    Key_NumLock = 144,
    Key_ScrollLock = 145,
    Key_MaxCode = 228,
  };
  enum Modifier : uint8_t {
    Mod_Shift = 0x01,
    Mod_Control = 0x02,
    Mod_Alt = 0x04,
    Mod_CapsLock = 0x08,
    Mod_NumLock = 0x10,
    Mod_ScrollLock = 0x20,
  };
  enum EventType : uint32_t { Event_KeyDown = 5, Event_KeyUp = 6 };
  static constexpr uint32_t kQueueSize = 100;

  struct Record {
    uint32_t reserved;  // always 0
    uint32_t keyCode;
    uint32_t charValue;
    uint32_t type;
    uint8_t flags;
  };

  KeyboardState();

  // Key codes above 228 are ignored.
  void SetKeyDown(uint32_t keyCode, uint32_t charValue, uint8_t flags, bool queue);
  void SetKeyUp(uint32_t keyCode, uint32_t charValue, uint8_t flags, bool queue);
  bool IsKeyDown(uint32_t keyCode) const;
  // 20 Caps Lock, 144 Num Lock, 145 Scroll Lock; others ignored.
  void SetToggle(uint32_t keyCode, bool on);
  uint8_t GetModifiers() const;
  void Reset();

  // Not owned; null for none.
  void SetListener(KeyboardListener* listener) { listener_ = listener; }
  void NotifyListener(const KeyEvent& event);

  uint32_t GetQueuedCount() const { return count_; }
  // Oldest first: i from 0 to the queued count.
  const Record& GetQueued(uint32_t i) const { return queue_[(writeIndex_ + kQueueSize - count_ + i) % kQueueSize]; }

 private:
  void Queue(uint32_t keyCode, uint32_t charValue, uint8_t flags, uint32_t type);

  KeyboardListener* listener_ = nullptr;
  Record queue_[kQueueSize];
  uint32_t writeIndex_ = 0;
  uint32_t count_ = 0;
  uint8_t keys_[(Key_MaxCode + 8) / 8];
  uint8_t numLock_ = 0, capsLock_ = 0, scrollLock_ = 0;
};

}  // namespace Calyxa
