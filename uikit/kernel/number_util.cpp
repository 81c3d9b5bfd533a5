/*
 * Converts text to numbers under ActionScript rules. Leading Unicode spaces are skipped and signed
 * "Infinity" is matched; other decimal text goes to TextToDouble. Integer text is read digit by
 * digit in any radix from 2 to 36, and long binary, octal and hexadecimal runs are re-read
 * exactly. The special doubles are built from, and tested by, their IEEE 754 bit patterns.
 */
#include "uikit/kernel/number_util.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/text_to_double.h"
#include "uikit/kernel/utf8.h"

#include <cmath>
#include <cstring>

namespace Calyxa {

namespace {

// memcpy reinterprets the bits without breaking aliasing rules.
double NumberUtilFromBits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

uint64_t NumberUtilBits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Maps 0-9, a-z and A-Z to 0-35; 99 fails any radix comparison.
int NumberUtilDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// A power-of-two radix digit run, rounded once to 53 bits (nearest, ties to even): summing in
// doubles would round at every digit past 2^53.
double NumberUtilExactPow2(const char* digits, const char* end, unsigned bitsPerDigit) {
  // Leading zero bits are skipped. The first 53 significant bits form the mantissa, the next is
  // the round bit and the rest are ORed into sticky, with extraBits counting every dropped bit.
  // Example: 2^53 + 1 has 54 bits, so the mantissa is 2^52, the round bit is 1 and sticky is 0;
  // the even mantissa stays, and 2^52 * 2^1 = 2^53.
  uint64_t mantissa = 0;
  unsigned taken = 0;
  int extraBits = 0;
  bool roundBit = false;
  bool sticky = false;
  for (const char* p = digits; p < end; ++p) {
    const unsigned d = unsigned(NumberUtilDigitValue(*p));
    for (int b = int(bitsPerDigit) - 1; b >= 0; --b) {
      const bool bit = (d >> b) & 1;
      if (taken == 0 && !bit) continue;
      if (taken < 53) {
        mantissa = (mantissa << 1) | bit;
        ++taken;
      } else {
        if (extraBits == 0) roundBit = bit;
        else sticky |= bit;
        ++extraBits;
      }
    }
  }
  // Rounds up when above half (sticky) or on a tie with an odd mantissa.
  if (roundBit && (sticky || (mantissa & 1))) {
    ++mantissa;
    // A carry to 2^53 is shifted back down, adding one to the exponent.
    if (mantissa == (uint64_t(1) << 53)) {
      mantissa >>= 1;
      ++extraBits;
    }
  }
  return std::ldexp(double(mantissa), extraBits);
}

}  // namespace

double NumberUtil::NaN() { return NumberUtilFromBits(0xFFF8000000000000ull); }
double NumberUtil::PositiveInfinity() { return NumberUtilFromBits(0x7FF0000000000000ull); }
double NumberUtil::NegativeInfinity() { return NumberUtilFromBits(0xFFF0000000000000ull); }

// NaN means an all-ones exponent field and a nonzero fraction, of either sign.
bool NumberUtil::IsNaN(double v) {
  const uint64_t bits = NumberUtilBits(v);
  return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0x000FFFFFFFFFFFFFull) != 0;
}
// An exact bit comparison; == cannot tell -0.0 from 0.0.
bool NumberUtil::IsNegativeZero(double v) { return NumberUtilBits(v) == 0x8000000000000000ull; }
bool NumberUtil::IsPositiveZero(double v) { return NumberUtilBits(v) == 0; }

// Counts characters, not bytes: an EM SPACE is three bytes but counts once.
size_t CountLeadingSpaces(const String& s) {
  const char* p = s.ToCStr();
  const char* end = p + s.GetSize();
  size_t count = 0;
  while (p < end) {
    const char* next = p;
    if (!IsUnicodeSpace(UTF8::DecodeNextChar(&next, end))) break;
    p = next;
    ++count;
  }
  return count;
}

const char* SkipLeadingSpaces(const char* text, size_t length) {
  const char* p = text;
  const char* end = text + length;
  while (p < end) {
    const char* next = p;
    if (!IsUnicodeSpace(UTF8::DecodeNextChar(&next, end))) break;
    p = next;
  }
  return p;
}

uint16_t ReadHexDigits(const char** cursor, const char* end, unsigned count) {
  const char* p = *cursor;
  uint16_t value = 0;
  unsigned read = 0;
  while (read < count && p < end) {
    const int d = NumberUtilDigitValue(*p);
    if (d > 15) break;
    value = uint16_t((value << 4) | d);
    ++p;
    ++read;
  }
  *cursor = read < count ? *cursor : p;
  return value;
}

double NumberUtil::StringToNumber(const char* text, size_t length, size_t* consumed) {
  const char* start = SkipLeadingSpaces(text, length);
  const char* end = text + length;
  size_t used = size_t(start - text);
  if (consumed) *consumed = used;
  // All spaces: NaN, with consumed covering the spaces.
  if (start == end) return NaN();
  const size_t left = size_t(end - start);
  if (left >= 2) {
    struct InfinityForm {
      const char* text;
      size_t size;
      double value;
    };
    const InfinityForm forms[] = {{"-Infinity", 9, NegativeInfinity()}, {"+Infinity", 9, PositiveInfinity()},
                                  {"Infinity", 8, PositiveInfinity()}};
    for (const InfinityForm& f : forms) {
      // Exact case only, so "infinity" falls through and reads as NaN.
      if (left >= f.size && std::memcmp(start, f.text, f.size) == 0) {
        if (consumed) *consumed = used + f.size;
        return f.value;
      }
    }
  }
  // Decimal only: of "0x1A" the reading is the "0" (StringToInteger reads the digits that follow),
  // never a hexadecimal number or a hexadecimal fraction such as "0x1p3".
  const char* digits = start + ((*start == '-' || *start == '+') ? 1 : 0);
  // The hexadecimal prefix stops the reading after the '0', as signed zero: " -0X1p3" consumes 1 +
  // 2 = 3 bytes.
  if (end - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    if (consumed) *consumed = used + size_t(digits + 1 - start);
    return *start == '-' ? -0.0 : 0.0;
  }
  const char* stop = start;
  const double v = TextToDouble(start, end, &stop);
  // With no number, consumed still counts only the spaces.
  if (stop == start) return NaN();
  if (consumed) *consumed = used + size_t(stop - start);
  return v;
}

double NumberUtil::StringToInteger(const char* text, size_t length, int radix, size_t* consumed) {
  if (consumed) *consumed = 0;
  // A radix of 0 or 2..36 passes; consumed stays 0 on this NaN.
  if (radix != 0 && (radix < 2 || radix > 36)) return NaN();
  const char* end = text + length;
  const char* p = SkipLeadingSpaces(text, length);
  if (consumed) *consumed = size_t(p - text);
  // An empty or all-space text gives 0, not NaN.
  if (p == end) return 0;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // The prefix applies only for radix 0 or 16; with radix 10, "0x10" reads as 0.
  if ((radix == 0 || radix == 16) && end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // A bare "0x" has no digits and gives NaN.
    if (end - p == 2) return NaN();
    p += 2;
    radix = 16;
  }
  if (radix == 0) radix = 10;
  const char* digits = p;
  double value = 0;
  while (p < end && NumberUtilDigitValue(*p) < radix) value = value * radix + NumberUtilDigitValue(*p++);
  if (p == digits) return NaN();
  // Summing in doubles may round at each digit past 2^53, so power-of-two radices are read again
  // exactly.
  if (value >= 9007199254740992.0 && (radix == 2 || radix == 8 || radix == 16)) {
    value = NumberUtilExactPow2(digits, p, radix == 2 ? 1 : radix == 8 ? 3 : 4);
  }
  // Consumed covers spaces, sign, prefix and digits.
  if (consumed) *consumed = size_t(p - text);
  return negative ? -value : value;
}

}  // namespace Calyxa
