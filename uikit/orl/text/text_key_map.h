#pragma once
// The key map through which text fields turn key events into editing actions (state 26): entries
// sorted by key code, key codes being Windows virtual-key numbers (the viewer maps its own keys
// to them). For one key the entries made later stand first, so a key with modifiers finds its
// modified action before the plain one.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa::Orl {

// The editing actions of the default map.
enum TextKeyAction : uint32_t {
  TextKey_SelectOn = 2,  // Shift held: caret moves extend the selection
  TextKey_SelectOff = 3,
  TextKey_Left = 4,
  TextKey_Right = 5,
  TextKey_Up = 6,
  TextKey_Down = 7,
  TextKey_PageUp = 8,
  TextKey_PageDown = 9,
  TextKey_LineHome = 10,
  TextKey_LineEnd = 11,
  TextKey_PageTop = 12,     // Ctrl + Page Up
  TextKey_PageBottom = 13,  // Ctrl + Page Down
  TextKey_TextHome = 14,
  TextKey_TextEnd = 15,
  TextKey_Backspace = 16,
  TextKey_Delete = 17,
  TextKey_NewLine = 18,
  TextKey_Copy = 19,
  TextKey_Paste = 20,
  TextKey_Cut = 21,
  TextKey_SelectAll = 22,
};

enum TextKeyModifier : uint32_t { TextKeyMod_Shift = 1, TextKeyMod_Ctrl = 2 };
enum TextKeyEvent : uint32_t { TextKeyEvent_Down = 0, TextKeyEvent_Up = 1 };

struct TextKeyMapEntry {
  uint32_t Action = 0;
  uint32_t KeyCode = 0xFFFFFFFFu;  // unwritten
  uint32_t Modifiers = 0;          // TextKeyModifier bits
  uint32_t Event = TextKeyEvent_Down;
};

class TextKeyMap : public State {
 public:
  TextKeyMap() : State(State_TextKeyMap) {}

  // Fills a new map with the 24 default entries.
  void InitDefault();
  // Inserts before the entries that already have its key code. False when the heap refuses.
  bool Add(const TextKeyMapEntry& entry);
  // The first entry of the key for the event whose modifiers are all held (extra modifiers do not
  // prevent a match), or null.
  const TextKeyMapEntry* FindEntry(uint32_t keyCode, uint32_t modifiers, uint32_t event) const;

  size_t GetCount() const { return entries_.GetSize(); }
  const TextKeyMapEntry& GetEntry(size_t i) const { return entries_[i]; }

 private:
  // The first entry whose key code is not below `keyCode`.
  size_t LowerBound(uint32_t keyCode) const;

  ArrayBuf<TextKeyMapEntry> entries_;
};

}  // namespace Calyxa::Orl
