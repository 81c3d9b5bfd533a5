/*
 * Converts text to double with std::from_chars, which ignores the process locale, after checking
 * the sign and first bytes itself; an out-of-range result becomes infinity or zero instead of
 * failing.
 */
#include "uikit/kernel/text_to_double.h"

#include <charconv>
#include <cstddef>
#include <cstring>

namespace Calyxa {

namespace {
bool TextToDoubleIsDigit(char c) { return c >= '0' && c <= '9'; }
bool TextToDoubleIsHex(char c) { return TextToDoubleIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
}  // namespace

double TextToDouble(const char* text, const char** end) {
  return TextToDouble(text, text ? text + std::strlen(text) : text, end);
}

double TextToDouble(const char* text, const char* limit, const char** end) {
  if (end) *end = text;
  if (!text || text >= limit) return 0;
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* last = limit;
  // Bytes at or past limit read as '\0', so looking ahead never leaves the range.
  auto at = [&](ptrdiff_t i) { return p + i < last ? p[i] : '\0'; };
  double value = 0;
  std::from_chars_result r{p, std::errc::invalid_argument};
  // Only "0x" followed by a hex digit is hex; "0xg" takes the decimal branch and parses just the
  // "0".
  if (at(0) == '0' && (at(1) == 'x' || at(1) == 'X') && TextToDoubleIsHex(at(2))) {
    r = std::from_chars(p + 2, last, value, std::chars_format::hex);
  } else if (TextToDoubleIsDigit(at(0)) || (at(0) == '.' && TextToDoubleIsDigit(at(1)))) {
    // Text that starts with neither a digit nor "." plus a digit keeps invalid_argument and
    // returns 0 with *end left at text.
    r = std::from_chars(p, last, value, std::chars_format::general);
  }
  // Out of range still consumes the text: overflow is infinity, underflow zero.
  if (r.ec == std::errc::result_out_of_range) {
    value = 0;
    for (const char* q = p; q < r.ptr; ++q) {
      if (*q >= '1' && *q <= '9') { value = 1; break; }
      if (*q == 'e' || *q == 'E' || *q == 'p' || *q == 'P') break;
    }
    bool negExp = false;
    for (const char* q = p; q + 1 < r.ptr; ++q) {
      if ((*q == 'e' || *q == 'E' || *q == 'p' || *q == 'P') && q[1] == '-') negExp = true;
    }
    // "1e999" yields infinity; "1e-999" yields zero.
    value = (value != 0 && !negExp) ? __builtin_inf() : 0.0;
  } else if (r.ec != std::errc()) {
    return 0;
  }
  if (end) *end = r.ptr;
  return negative ? -value : value;
}

}  // namespace Calyxa
