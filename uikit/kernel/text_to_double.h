#pragma once
// Decimal (and 0x-prefixed hexadecimal) text to double in the "C" locale, whatever the process
// locale is.

namespace Calyxa {

// Parses an optional sign and a number at the start of the zero-terminated text; *end marks the
// first byte not parsed (the text itself when nothing was). "inf" and "nan" are not numbers here.
double TextToDouble(const char* text, const char** end);
// The same over [text, limit), for texts that are not zero-terminated.
double TextToDouble(const char* text, const char* limit, const char** end);

}  // namespace Calyxa
