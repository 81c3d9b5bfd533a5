/*
 * Parses and formats numbers without consulting the C locale, using std::from_chars and
 * std::to_chars for doubles and a hand-written digit reader for integers. ReadInteger saturates at
 * the largest uint64_t, and Clamp maps sign and magnitude into the caller's range. The Scan
 * functions skip leading blanks and move the cursor past the number only on success. The Leading
 * functions return 0 when no number starts the text.
 */
#include "sdk/foundation/znx_number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Reads sign and digits from [p, end); saturates. Returns the end of the number or p.
const char* ReadInteger(const char* p, const char* end, bool& negative, uint64_t& magnitude,
                        bool& overflow) {
  negative = false;
  overflow = false;
  magnitude = 0;
  const char* q = p;
  if (q < end && (*q == '+' || *q == '-')) {
    negative = *q == '-';
    ++q;
  }
  const char* digits = q;
  while (q < end && IsDecimalDigit(*q)) {
    uint64_t d = static_cast<uint64_t>(*q - '0');
    // Tests whether magnitude*10+d would pass the maximum without computing it; after that the
    // magnitude stays at the maximum while the remaining digits are still consumed.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) {
      overflow = true;
      magnitude = std::numeric_limits<uint64_t>::max();
    } else if (!overflow) {
      magnitude = magnitude * 10 + d;
    }
    ++q;
  }
  // A sign without digits is no number: "-x" returns p, not the position after '-'.
  return q == digits ? p : q;
}

int64_t Clamp(bool negative, uint64_t magnitude, int64_t min, int64_t max) {
  if (negative) {
    // Computes |min| without negating INT64_MIN: for min = -128 it gives 128, so a magnitude of
    // 200 yields -128.
    uint64_t limit = static_cast<uint64_t>(-(min + 1)) + 1;  // |min| without overflow
    if (min >= 0) return min;
    if (magnitude >= limit) return min;
    return -static_cast<int64_t>(magnitude);
  }
  if (magnitude >= static_cast<uint64_t>(max)) return max;
  return static_cast<int64_t>(magnitude);
}

}  // namespace

bool ZnxScanInteger(const char*& cursor, int width, int64_t& value) {
  if (!cursor) return false;
  const char* p = cursor;
  while (IsBlank(*p)) ++p;
  size_t available = std::strlen(p);
  // Width counts from after the skipped blanks, and 0 or less means the whole rest: "  12345" with
  // width 3 reads 123 and leaves the cursor before "45".
  const char* end = p + (width > 0 && static_cast<size_t>(width) < available ? width : available);
  if (!ZnxScanInteger(p, end, value)) return false;
  cursor = p;
  return true;
}

bool ZnxScanInteger(const char*& cursor, const char* end, int64_t& value) {
  if (!cursor || !end) return false;
  const char* p = cursor;
  while (p < end && IsBlank(*p)) ++p;
  bool negative, overflow;
  uint64_t magnitude;
  const char* q = ReadInteger(p, end, negative, magnitude, overflow);
  if (q == p) return false;
  value = Clamp(negative, magnitude, std::numeric_limits<int64_t>::min(),
                std::numeric_limits<int64_t>::max());
  cursor = q;
  return true;
}

bool ZnxScanDouble(const char*& cursor, double& value) {
  return cursor && ZnxScanDouble(cursor, cursor + std::strlen(cursor), value);
}

bool ZnxScanDouble(const char*& cursor, const char* end, double& value) {
  if (!cursor || !end) return false;
  const char* p = cursor;
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  const char* q = p;
  // The sign is taken here because from_chars refuses a leading '+'; a second sign is refused, so
  // "+-1" is no number.
  if (q < end && (*q == '+' || *q == '-')) {
    negative = *q == '-';
    ++q;
  }
  if (q < end && (*q == '+' || *q == '-')) return false;
  double parsed = 0.0;
  auto result = std::from_chars(q, end, parsed, std::chars_format::general);
  if (result.ptr == q) return false;
  // Out of range: from_chars leaves the value alone; saturate to infinity or zero.
  if (result.ec == std::errc::result_out_of_range) {
    const char* e = q;
    while (e < result.ptr && *e != 'e' && *e != 'E') ++e;
    // The exponent's sign decides the direction: "1e-400" saturates to 0 and "1e400" to infinity.
    bool tiny = e + 1 < result.ptr && e[1] == '-';
    parsed = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  value = negative ? -parsed : parsed;
  cursor = result.ptr;
  return true;
}

int64_t ZnxLeadingInteger(const char* text, int64_t min, int64_t max) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative, overflow;
  uint64_t magnitude;
  const char* q = ReadInteger(p, p + std::strlen(p), negative, magnitude, overflow);
  if (q == p) return 0;
  return Clamp(negative, magnitude, min, max);
}

uint64_t ZnxLeadingUnsigned(const char* text, uint64_t max) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative, overflow;
  uint64_t magnitude;
  const char* q = ReadInteger(p, p + std::strlen(p), negative, magnitude, overflow);
  // Any leading '-' gives 0, even for "-0"; an overflowing magnitude has already saturated before
  // the cap.
  if (q == p || negative) return 0;
  return magnitude > max ? max : magnitude;
}

double ZnxLeadingDouble(const char* text) {
  double v = 0.0;
  const char* p = text;
  return ZnxScanDouble(p, v) ? v : 0.0;
}

float ZnxNarrowToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Converting a double outside float's range is undefined in C++, so such values become infinity
  // here; NaN fails both tests and converts as it is.
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

int ZnxFormatDouble(char* buffer, size_t size, double value, char conversion, int precision) {
  if (!buffer || size == 0) return 0;
  const std::chars_format format = conversion == 'f'   ? std::chars_format::fixed
                                   : conversion == 'e' ? std::chars_format::scientific
                                                       : std::chars_format::general;
  // "%f" of the largest double has 309 integer digits; precision adds its decimals.
  char text[400];
  // A negative precision takes printf's default of 6, and a cap of 40 keeps 309 integer digits
  // plus the decimals inside 400 bytes.
  if (precision < 0) precision = 6;
  if (precision > 40) precision = 40;
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, format, precision);
  size_t length = result.ec == std::errc() ? static_cast<size_t>(result.ptr - text) : 0;
  // Cut to size-1 to leave room for the terminator: 12.5 in 'f' with precision 6 into four bytes
  // gives "12." and returns 3.
  if (length >= size) length = size - 1;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}
