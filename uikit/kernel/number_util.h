#pragma once
// Text to number with the ActionScript rules (leading Unicode spaces, "Infinity", radix
// prefixes, exact results for long binary, octal and hexadecimal digit runs), and the special
// double values.

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class String;

struct NumberUtil {
  static double NaN();
  static double PositiveInfinity();
  static double NegativeInfinity();
  static double PositiveZero() { return 0.0; }
  static bool IsNaN(double v);
  static bool IsNegativeZero(double v);
  static bool IsPositiveZero(double v);

  // Leading spaces skipped, then "Infinity" with an optional sign (exact case) or a decimal number
  // (sign, digits with an optional point, exponent; never hexadecimal); NaN when there is none.
  // *consumed: bytes used, spaces included.
  static double StringToNumber(const char* text, size_t length, size_t* consumed);
  // parseInt: radix 0 is 10 with a "0x" prefix allowed; NaN for a radix outside 2..36 or no
  // digits, 0 for an empty or all-space text.
  static double StringToInteger(const char* text, size_t length, int radix, size_t* consumed);
};

// Characters of leading Unicode space in the string (its whole length when it is all spaces).
size_t CountLeadingSpaces(const String& s);
// First byte of [text, text + length) that does not begin a Unicode space (the end when none).
const char* SkipLeadingSpaces(const char* text, size_t length);
// Up to `count` hexadecimal digits from *cursor, never past end. When fewer were found the
// cursor is put back; the value of the digits read is returned either way.
uint16_t ReadHexDigits(const char** cursor, const char* end, unsigned count);

}  // namespace Calyxa
