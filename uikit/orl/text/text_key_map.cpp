/*
 * Keeps key entries sorted by key code in one array. Add inserts at the binary-search lower bound,
 * ahead of any entries that already hold that key, so the latest entry for a key is tried first.
 * FindEntry scans that key's run from the same point and returns the first entry with the exact
 * event whose required modifiers are all held.
 */
#include "uikit/orl/text/text_key_map.h"

namespace Calyxa::Orl {

namespace {

// Windows virtual-key numbers of the default map.
enum : uint32_t {
  VK_Back = 8,
  VK_Return = 13,
  VK_Shift = 16,
  VK_Prior = 33,
  VK_Next = 34,
  VK_End = 35,
  VK_Home = 36,
  VK_Left = 37,
  VK_Up = 38,
  VK_Right = 39,
  VK_Down = 40,
  VK_Insert = 45,
  VK_Delete = 46,
  VK_A = 65,
  VK_C = 67,
  VK_V = 86,
  VK_X = 88,
};

// Each plain entry comes before its modified variant of the same key, and Add reverses them.
// Ctrl+Page Up therefore reaches PageTop before plain PageUp, which would also match because extra
// modifiers are allowed.
constexpr TextKeyMapEntry kDefaultEntries[] = {
    {TextKey_SelectOn, VK_Shift, 0, TextKeyEvent_Down},
    {TextKey_SelectOff, VK_Shift, 0, TextKeyEvent_Up},
    {TextKey_Up, VK_Up, 0, TextKeyEvent_Down},
    {TextKey_Down, VK_Down, 0, TextKeyEvent_Down},
    {TextKey_Left, VK_Left, 0, TextKeyEvent_Down},
    {TextKey_Right, VK_Right, 0, TextKeyEvent_Down},
    {TextKey_PageUp, VK_Prior, 0, TextKeyEvent_Down},
    {TextKey_PageDown, VK_Next, 0, TextKeyEvent_Down},
    {TextKey_LineHome, VK_Home, 0, TextKeyEvent_Down},
    {TextKey_LineEnd, VK_End, 0, TextKeyEvent_Down},
    {TextKey_PageTop, VK_Prior, TextKeyMod_Ctrl, TextKeyEvent_Down},
    {TextKey_PageBottom, VK_Next, TextKeyMod_Ctrl, TextKeyEvent_Down},
    {TextKey_TextHome, VK_Home, TextKeyMod_Ctrl, TextKeyEvent_Down},
    {TextKey_TextEnd, VK_End, TextKeyMod_Ctrl, TextKeyEvent_Down},
    {TextKey_Backspace, VK_Back, 0, TextKeyEvent_Down},
    {TextKey_Delete, VK_Delete, 0, TextKeyEvent_Down},
    {TextKey_NewLine, VK_Return, 0, TextKeyEvent_Down},
    {TextKey_Copy, VK_C, TextKeyMod_Ctrl, TextKeyEvent_Down},
    {TextKey_Copy, VK_Insert, TextKeyMod_Ctrl, TextKeyEvent_Down},
    {TextKey_Paste, VK_V, TextKeyMod_Ctrl, TextKeyEvent_Down},
    {TextKey_Paste, VK_Insert, TextKeyMod_Shift, TextKeyEvent_Down},
    {TextKey_Cut, VK_X, TextKeyMod_Ctrl, TextKeyEvent_Down},
    {TextKey_Cut, VK_Delete, TextKeyMod_Shift, TextKeyEvent_Down},
    {TextKey_SelectAll, VK_A, TextKeyMod_Ctrl, TextKeyEvent_Down},
};

}  // namespace

void TextKeyMap::InitDefault() {
  entries_.Reserve(entries_.GetSize() + sizeof(kDefaultEntries) / sizeof(kDefaultEntries[0]));
  for (const TextKeyMapEntry& e : kDefaultEntries) Add(e);
}

// Returns the size when every key code is below, e.g. 24 for key 116 on the default map.
size_t TextKeyMap::LowerBound(uint32_t keyCode) const {
  size_t lo = 0, hi = entries_.GetSize();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (entries_[mid].KeyCode < keyCode) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool TextKeyMap::Add(const TextKeyMapEntry& entry) {
  const size_t at = LowerBound(entry.KeyCode);
  const size_t size = entries_.GetSize();
  if (!entries_.Resize(size + 1)) return false;
  // Moves from the back so no entry is overwritten before it is copied; inserting key 13 into
  // codes 8, 13, 16 puts it at index 1 and shifts the others up.
  for (size_t i = size; i > at; --i) entries_[i] = entries_[i - 1];
  entries_[at] = entry;
  return true;
}

const TextKeyMapEntry* TextKeyMap::FindEntry(uint32_t keyCode, uint32_t modifiers, uint32_t event) const {
  for (size_t i = LowerBound(keyCode); i < entries_.GetSize() && entries_[i].KeyCode == keyCode; ++i) {
    const TextKeyMapEntry& e = entries_[i];
    if (e.Event == event && (modifiers & e.Modifiers) == e.Modifiers) return &e;
  }
  return nullptr;
}

}  // namespace Calyxa::Orl
