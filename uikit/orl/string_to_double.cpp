/*
 * Skips C-locale white space, lets TextToDouble read the number, and only when that reads nothing
 * tries an optional sign followed by "infinity", "inf" or "nan" in any letter case.
 */
#include "uikit/orl/string_to_double.h"

#include "uikit/kernel/text_to_double.h"

#include <cmath>
#include <limits>

namespace Calyxa {

namespace {

bool StringToDoubleIsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of `word` at `text`, in any letter case, or 0.
int StringToDoubleMatch(const char* text, const char* word) {
  int i = 0;
  for (; word[i]; ++i) {
    const char c = text[i];
    // OR-ing 0x20 lowers an ASCII capital, so `word` must be lower case; a terminator in `text`
    // turns into a space and fails the compare, so reading stops there.
    if ((c | 0x20) != word[i]) return 0;
  }
  return i;
}

}  // namespace

double StringToDouble(const char* text, const char** end) {
  // Set first so that every failure, a null `text` included, leaves `*end` at `text`.
  if (end) *end = text;
  if (!text) return 0;
  const char* p = text;
  while (StringToDoubleIsSpace(*p)) ++p;
  const char* numberEnd = p;
  const double value = TextToDouble(p, &numberEnd);
  if (numberEnd != p) {
    if (end) *end = numberEnd;
    return value;
  }
  // The special values, which the number reader leaves to its callers.
  const char* q = p;
  const bool negative = *q == '-';
  if (*q == '+' || *q == '-') ++q;
  double special = 0;
  int length = StringToDoubleMatch(q, "infinity");
  // "infinity" is tried first so the longer spelling wins; "infin" fails it and matches "inf", so
  // 3 characters are consumed.
  if (length == 0) length = StringToDoubleMatch(q, "inf");
  if (length > 0) {
    special = std::numeric_limits<double>::infinity();
  } else if ((length = StringToDoubleMatch(q, "nan")) > 0) {
    special = std::numeric_limits<double>::quiet_NaN();
  } else {
    // Nothing was read, so skipped space and a lone sign count as unread: "-" leaves `*end` at
    // `text`.
    return 0;
  }
  if (end) *end = q + length;
  return negative ? -special : special;
}

}  // namespace Calyxa
