/*
 * Reads a date text into a DateParseResult and turns it into a time value. A Cursor walks the
 * bytes. Parse loops over it, skipping separators and then taking one token each pass: a negative
 * year, a digit run (a time before ':', a month/date/year group before '/', or else a date or
 * year), or a word (AM/PM, GMT with an offset, UTC, a day name or a month name). The seen flags
 * catch repeats, and a repeated or unknown token clears valid, which ends the loop. GetTime needs
 * year, month and date, and combines the fields through DateMath.
 */
#include "uikit/orl/as3/classes/toplevel/date_parse.h"

#include "uikit/orl/as3/classes/toplevel/date_class.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Calyxa::Orl::AS3 {

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The reading position over the text.
class Cursor {
 public:
  // The bytes are viewed as unsigned char so that the tests against 0x80 and above see high bytes
  // as large values rather than negative ones.
  Cursor(const char* text, size_t size) : at_(reinterpret_cast<const unsigned char*>(text)), end_(at_ + size) {}
  bool AtEnd() const { return at_ >= end_; }
  // The byte here, or 0 at the end.
  unsigned char Peek(size_t ahead = 0) const { return at_ + ahead < end_ ? at_[ahead] : 0; }
  void Skip(size_t n = 1) { at_ += n; }
  // Blanks, bytes from 0x80 up, commas, and a '-' that does not start a negative number.
  void SkipSeparators() {
    while (!AtEnd()) {
      const unsigned char c = *at_;
      // A '-' followed by a digit stays, so Parse reads it as a negative year. A comma is skipped,
      // so "Thu, Jan 1" reads like "Thu Jan 1".
      if (c <= 0x20 || c >= 0x80 || c == ',' || (c == '-' && !IsDigit(Peek(1)))) {
        ++at_;
      } else {
        break;
      }
    }
  }
  // Takes digits only, with no sign or point. Where no digit stands it consumes nothing and gives
  // 0.
  double ReadNumber() {
    double n = 0;
    while (!AtEnd() && IsDigit(*at_)) n = n * 10 + (*at_++ - '0');
    return n;
  }
  // The bytes up to a blank, a byte from 0x80 up, ',', '-' or '+'.
  size_t ReadWord(const char*& word) {
    word = reinterpret_cast<const char*>(at_);
    const unsigned char* start = at_;
    while (!AtEnd()) {
      const unsigned char c = *at_;
      if (c <= 0x20 || c >= 0x80 || c == ',' || c == '-' || c == '+') break;
      ++at_;
    }
    return size_t(at_ - start);
  }

 private:
  const unsigned char* at_;
  const unsigned char* end_;
};

constexpr const char* kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// An exact, case-sensitive match: "jan" and "January" both fail against "Jan".
bool IsWord(const char* word, size_t size, const char* name) { return size == std::strlen(name) && std::memcmp(word, name, size) == 0; }

// The index is the day number from Sun = 0 or the zero-based month, and -1 means no match.
int FindName(const char* word, size_t size, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (IsWord(word, size, names[i])) return i;
  }
  return -1;
}

}  // namespace

// Each pass consumes bytes or clears valid; a word of length 0 matches nothing and clears valid,
// so the loop always ends.
void DateParseResult::Parse(const char* text, size_t size) {
  Cursor in(text, size);
  while (valid) {
    in.SkipSeparators();
    if (in.AtEnd()) break;
    const unsigned char c = in.Peek();
    if (c == '-' && IsDigit(in.Peek(1))) {
      if (yearSeen) {
        valid = false;
        break;
      }
      in.Skip();
      year = -in.ReadNumber();
      yearSeen = true;
    } else if (IsDigit(c)) {
      const double n = in.ReadNumber();
      // Separators are skipped before looking for ':' or '/', so "1 / 2 / 2000" reads like
      // "1/2/2000".
      in.SkipSeparators();
      if (in.Peek() == ':') {
        if (timeSeen) {
          valid = false;
          break;
        }
        timeSeen = true;
        hours = n;
        in.Skip();
        in.SkipSeparators();
        // Minutes and seconds are optional, so "13:" leaves both 0. The ':' before seconds must
        // follow the minute digits at once.
        if (IsDigit(in.Peek())) {
          minutes = in.ReadNumber();
          if (in.Peek() == ':') {
            in.Skip();
            in.SkipSeparators();
            if (IsDigit(in.Peek())) seconds = in.ReadNumber();
          }
        }
      } else if (in.Peek() == '/') {
        if (yearSeen) {
          valid = false;
          break;
        }
        // "1/2/2000" gives month 0, date 2 and year 2000. A later month word is then refused
        // because monthSeen is set.
        month = n - 1;
        in.Skip();
        in.SkipSeparators();
        if (!IsDigit(in.Peek())) {
          valid = false;
          break;
        }
        date = in.ReadNumber();
        in.SkipSeparators();
        if (in.Peek() != '/') {
          valid = false;
          break;
        }
        in.Skip();
        in.SkipSeparators();
        if (!IsDigit(in.Peek())) {
          valid = false;
          break;
        }
        year = in.ReadNumber();
        yearSeen = monthSeen = dateSeen = true;
      } else if (!dateSeen && n <= 31) {
        date = n;
        dateSeen = true;
      } else if (yearSeen) {
        valid = false;
      } else {
        year = n;
        yearSeen = true;
      }
    } else {
      const char* word = nullptr;
      const size_t length = in.ReadWord(word);
      if (IsWord(word, length, "AM") || IsWord(word, length, "PM")) {
        // AM and PM need a time before them and hours of 12 or less. 12 AM gives 0, 1 PM gives 13,
        // and 12 PM stays 12.
        if (!timeSeen || hours > 12) {
          valid = false;
        } else if (word[0] == 'A') {
          if (hours == 12) hours = 0;
        } else if (hours < 12) {
          hours += 12;
        }
      } else if (IsWord(word, length, "GMT")) {
        const unsigned char sign = in.Peek();
        // The sign must follow "GMT" directly, with no blank, and must have a digit after it.
        if (zoneSeen || (sign != '+' && sign != '-') || !IsDigit(in.Peek(1))) {
          valid = false;
        } else {
          in.Skip();
          const double v = in.ReadNumber();
          // hhmm: hours times 60 plus minutes.
          const double minutesEast = v - 40 * std::trunc(v / 100);
          // For "+0130", v is 130, giving 130 - 40 = 90 minutes, or 5,400,000 ms east.
          zoneOffset = (sign == '-' ? -1 : 1) * minutesEast * 60000;
          zoneSeen = true;
        }
      } else if (IsWord(word, length, "UTC")) {
        if (zoneSeen) {
          valid = false;
        } else {
          zoneOffset = 0;
          zoneSeen = true;
        }
      } else if (const int day = FindName(word, length, kDayNames, 7); day >= 0) {
        // A second day name clears valid; the loop then stops, so the overwrite below has no
        // effect.
        if (weekday >= 0) valid = false;
        weekday = day;
      } else if (const int m = FindName(word, length, kMonthNames, 12); m >= 0) {
        if (monthSeen) valid = false;
        month = m;
        monthSeen = true;
      } else {
        valid = false;
      }
    }
  }
}

double DateParseResult::GetTime(double defaultZone) const {
  // Hours, minutes and seconds default to 0, so a text with no time means midnight.
  if (!valid || !yearSeen || !monthSeen || !dateSeen) return std::numeric_limits<double>::quiet_NaN();
  const double zone = zoneSeen ? zoneOffset : defaultZone;
  // Subtracting the offset east turns local time into UTC, so 01:00 at GMT+0100 gives the same
  // value as 00:00 UTC.
  const double x = DateMath::MakeDay(year, month, date) * DateMath::kMsPerDay + DateMath::MakeTime(hours, minutes, seconds, 0) - zone;
  return DateMath::TimeClip(x);
}

}  // namespace Calyxa::Orl::AS3
