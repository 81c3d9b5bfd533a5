#pragma once
// The HTML reader's readers of attribute numbers and its name comparisons, for the style-sheet
// parser too. Texts are counted and need no NUL.

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

// An optional "+" or "-", then decimal digits only; false when empty or on any other character.
// Saturates rather than overflows.
bool ParseHtmlInt(const char* text, size_t length, int64_t* out);
// An optional sign, digits, then optionally one "." or "," and digits ("1.25" is 1.25, "1,5" is
// 1.5); false on any other character.
bool ParseHtmlNumber(const char* text, size_t length, double* out);
// Hexadecimal digits only, either case, accumulated into 32 bits; false when empty or on any
// other character.
bool ParseHtmlHex(const char* text, size_t length, uint32_t* out);

// Case-insensitive, code unit by code unit, like strcmp: negative, zero or positive, a shorter
// equal prefix first. The table name is NUL-terminated.
int CompareHtmlName(const char16_t* name, size_t length, const char* tableName);
int CompareHtmlNames(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength);

}  // namespace Calyxa::Orl
