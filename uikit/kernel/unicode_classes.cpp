/*
 * Answers the two character-class questions. Digits are found by a binary search of a sorted table
 * of each digit block's zero; letters are the ASCII range or, above it, iswalpha_l under a locale
 * made once for the process.
 */
#include "uikit/kernel/unicode_classes.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <iterator>

namespace Calyxa::Unicode {

namespace {

// The code of the digit zero of every run of ten decimal digits below U+10000 (Unicode 14).
constexpr uint32_t kDigitZeros[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6,
    0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80,
    0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0,
    0xFF10
};

locale_t UnicodeLocale() {
  // A static local, so the locale is made on the first call only; if newlocale fails it stays
  // locale_t(0).
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return locale;
}

}  // namespace

bool IsDecimalDigit(uint32_t ch) {
  if (ch == 0xB2 || ch == 0xB3 || ch == 0xB9) return true;
  // upper_bound gives the first zero above ch, so after[-1] is the block that could hold it: for
  // 0x0665, after points at 0x06F0, and 0x0665 - 0x0660 = 5 < 10 gives a digit.
  const uint32_t* after = std::upper_bound(std::begin(kDigitZeros), std::end(kDigitZeros), ch);
  return after != std::begin(kDigitZeros) && ch - after[-1] < 10;
}

bool IsLetter(uint32_t ch) {
  // OR with 0x20 folds ASCII upper case to lower: 'A' 0x41 becomes 'a' 0x61, while '@' 0x40
  // becomes 0x60, outside a..z.
  if (ch < 0x80) return (ch | 0x20) >= 'a' && (ch | 0x20) <= 'z';
  const locale_t locale = UnicodeLocale();
  // Without the locale, no character above ASCII counts as a letter.
  if (locale == locale_t(0)) return false;
  return iswalpha_l(wint_t(ch), locale) != 0 && !IsDecimalDigit(ch);
}

}  // namespace Calyxa::Unicode
