/*
 * Translates key codes by ranges. Space, the digit row, letters and the keypad are computed from
 * offsets, the punctuation blocks index small character tables, and anything else gives 0.
 * KeyToEditCode maps navigation and editing keys through a switch and passes printable bytes
 * through.
 */
#include "uikit/orl/movie/key_translation.h"

namespace Calyxa::Orl {

namespace {

constexpr char kShiftedDigits[] = ")!@#$%^&*(";
constexpr char kPunctuation[] = ";=,-./`";
constexpr char kShiftedPunctuation[] = ":+<_>?~";
constexpr char kBrackets[] = "[\\]'";
constexpr char kShiftedBrackets[] = "{|}\"";

}  // namespace

uint8_t KeyToAscii(uint32_t keyCode, uint8_t modifiers) {
  // Caps Lock turns letters only, as on the keyboard itself: with it on, the digit row still
  // types digits.
  const bool shifted = (modifiers & 0x01) != 0;
  // Letters are upper case when exactly one of Shift and Caps Lock is on; both together give lower
  // case.
  const bool upperCase = shifted != ((modifiers & 0x08) != 0);
  if (keyCode == 32) return ' ';
  if (keyCode >= 48 && keyCode <= 57) return uint8_t(shifted ? kShiftedDigits[keyCode - 48] : '0' + (keyCode - 48));
  if (keyCode >= 65 && keyCode <= 90) return uint8_t((upperCase ? 'A' : 'a') + (keyCode - 65));
  // Keypad digits 96 to 105 ignore both modifiers.
  if (keyCode >= 96 && keyCode <= 105) return uint8_t('0' + (keyCode - 96));
  switch (keyCode) {
    case 106: return '*';
    case 107: return '+';
    case 109: return '-';
    case 110: return '.';
    case 111: return '/';
    default: break;
  }
  // Codes 186 to 192 index the tables from 0, so 188 gives ',' or, shifted, '<'.
  if (keyCode >= 186 && keyCode <= 192) {
    return uint8_t(shifted ? kShiftedPunctuation[keyCode - 186] : kPunctuation[keyCode - 186]);
  }
  // 219 gives '[', 220 the backslash and 222 the quote, each with its shifted partner.
  if (keyCode >= 219 && keyCode <= 222) return uint8_t(shifted ? kShiftedBrackets[keyCode - 219] : kBrackets[keyCode - 219]);
  return 0;
}

int32_t KeyToEditCode(uint32_t keyCode, uint8_t ascii) {
  switch (keyCode) {
    case 8: return Edit_Backspace;
    case 9: return Edit_Tab;
    case 13: return Edit_Enter;
    case 27: return Edit_Escape;
    case 33: return Edit_PageUp;
    case 34: return Edit_PageDown;
    case 35: return Edit_End;
    case 36: return Edit_Home;
    case 37: return Edit_Left;
    case 38: return Edit_Up;
    case 39: return Edit_Right;
    case 40: return Edit_Down;
    case 45: return Edit_Insert;
    case 46: return Edit_Delete;
    // Printable bytes pass through unchanged, so 'a' gives 97.
    default: return ascii >= 32 ? int32_t(ascii) : int32_t(Edit_None);
  }
}

}  // namespace Calyxa::Orl
