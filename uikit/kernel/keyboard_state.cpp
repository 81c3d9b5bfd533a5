/*
 * Keeps one keyboard's state: a bitset of down keys for codes 0 to 228, three lock toggles, and a
 * ring of up to 100 queued transitions. Once the ring is full it drops new records rather than
 * overwriting old ones. SetKeyDown and SetKeyUp change the bitset and may queue a record;
 * GetModifiers folds down keys and toggles into one byte; NotifyListener forwards events by kind.
 */
#include "uikit/kernel/keyboard_state.h"

#include <cstring>

namespace Calyxa {

KeyboardState::KeyboardState() { Reset(); }

void KeyboardState::Reset() {
  std::memset(queue_, 0, sizeof queue_);
  writeIndex_ = 0;
  count_ = 0;
  std::memset(keys_, 0, sizeof keys_);
  numLock_ = capsLock_ = scrollLock_ = 0;
}

void KeyboardState::Queue(uint32_t keyCode, uint32_t charValue, uint8_t flags, uint32_t type) {
  // A full queue drops the new event and keeps the oldest 100.
  if (count_ == kQueueSize) return;
  queue_[writeIndex_] = Record{0, keyCode, charValue, type, flags};
  // writeIndex_ wraps at 100; GetQueued finds the oldest record by stepping count_ back from it.
  writeIndex_ = (writeIndex_ + 1) % kQueueSize;
  ++count_;
}

void KeyboardState::SetKeyDown(uint32_t keyCode, uint32_t charValue, uint8_t flags, bool queue) {
  if (keyCode > Key_MaxCode) return;
  // Code 228 sets bit 4 of byte 28, the last bit the array needs.
  keys_[keyCode / 8] |= uint8_t(1u << (keyCode % 8));
  if (queue) Queue(keyCode, charValue, flags, Event_KeyDown);
}

void KeyboardState::SetKeyUp(uint32_t keyCode, uint32_t charValue, uint8_t flags, bool queue) {
  if (keyCode > Key_MaxCode) return;
  keys_[keyCode / 8] &= uint8_t(~(1u << (keyCode % 8)));
  if (queue) Queue(keyCode, charValue, flags, Event_KeyUp);
}

bool KeyboardState::IsKeyDown(uint32_t keyCode) const {
  // Codes above 228 report up without reading the array.
  return keyCode <= Key_MaxCode && (keys_[keyCode / 8] >> (keyCode % 8)) & 1;
}

void KeyboardState::SetToggle(uint32_t keyCode, bool on) {
  if (keyCode == Key_CapsLock) capsLock_ = on;
  else if (keyCode == Key_NumLock) numLock_ = on;
  else if (keyCode == Key_ScrollLock) scrollLock_ = on;
}

uint8_t KeyboardState::GetModifiers() const {
  uint8_t m = 0;
  if (IsKeyDown(Key_Shift)) m |= Mod_Shift;
  if (IsKeyDown(Key_Control)) m |= Mod_Control;
  if (IsKeyDown(Key_Alt)) m |= Mod_Alt;
  if (capsLock_) m |= Mod_CapsLock;
  if (numLock_) m |= Mod_NumLock;
  if (scrollLock_) m |= Mod_ScrollLock;
  return m;
}

void KeyboardState::NotifyListener(const KeyEvent& event) {
  if (!listener_) return;
  // Kinds other than KeyDown (64) and KeyUp (128) reach no listener method.
  if (event.Kind == KeyEvent::KeyDown) listener_->OnKeyDown(event);
  else if (event.Kind == KeyEvent::KeyUp) listener_->OnKeyUp(event);
}

}  // namespace Calyxa
