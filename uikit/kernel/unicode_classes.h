#pragma once
// The Unicode letter and decimal-digit classes the script functions ask of a character
// (isXMLName). Letters are glibc's classification under the built-in C.UTF-8 locale, held in a
// locale object of their own so that no caller's setlocale changes them; decimal digits are the
// digit blocks of the Basic Multilingual Plane, with the superscripts one, two and three.

#include <cstdint>

namespace Calyxa::Unicode {

// A letter of any script; digits of other scripts, which glibc files among the letters, are not.
bool IsLetter(uint32_t ch);
bool IsDecimalDigit(uint32_t ch);

}  // namespace Calyxa::Unicode
