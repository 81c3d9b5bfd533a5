#pragma once
// The leading decimal number of a text, read the way the C library's string-to-double reads it
// (leading white space, sign, decimal or 0x-hexadecimal digits, "inf", "infinity", "nan"), with
// '.' as the decimal separator whatever the process locale is. No copy of the text is made, so
// a text of any length is read in place.

namespace Calyxa {

// `end` (optional) receives the position after the number, or `text` when there is none.
double StringToDouble(const char* text, const char** end = nullptr);

}  // namespace Calyxa
