#include "sdk/foundation/znx_date_time.h"

#include <ctime>

#include "sdk/foundation/znx_number_text.h"

namespace {

bool DateInRange(int64_t day, int64_t month, int64_t year) {
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 0 && year <= 32767;
}

bool TimeInRange(int64_t hour, int64_t minute, int64_t second, int64_t millisecond) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
         millisecond >= 0 && millisecond <= 999;
}

}  // namespace

// Every field is tested as the caller gave it, before it is narrowed to its byte or 16-bit
// slot: a month of 257 must not come out as January.
ZnxDateTime::ZnxDateTime(int day, int month, int year, int hour, int minute, int second,
                         int millisecond) {
  if (!DateInRange(day, month, year) || !TimeInRange(hour, minute, second, millisecond)) return;
  SetDate(day, month, year);
  SetTime(hour, minute, second, millisecond);
}

void ZnxDateTime::Clear() { *this = ZnxDateTime(); }

bool ZnxDateTime::IsValid() const {
  return DateInRange(mDay, mMonth, mYear) && TimeInRange(mHour, mMinute, mSecond, mMillisecond);
}

void ZnxDateTime::SetDate(int day, int month, int year) {
  if (!DateInRange(day, month, year)) {
    Clear();
    return;
  }
  mDay = static_cast<uint8_t>(day);
  mMonth = static_cast<uint8_t>(month);
  mYear = static_cast<int16_t>(year);
  if (!IsValid()) Clear();
}

void ZnxDateTime::SetTime(int hour, int minute, int second, int millisecond) {
  if (!TimeInRange(hour, minute, second, millisecond)) {
    Clear();
    return;
  }
  mHour = static_cast<uint8_t>(hour);
  mMinute = static_cast<uint8_t>(minute);
  mSecond = static_cast<uint8_t>(second);
  mMillisecond = static_cast<uint16_t>(millisecond);
  if (!IsValid()) Clear();
}

void ZnxDateTime::SetToCurrentUtc() {
  Clear();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm utc{};
  if (!gmtime_r(&now.tv_sec, &utc)) return;
  // The date goes in first: while the time is still zero the value is valid only with a date.
  SetDate(utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900);
  SetTime(utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

ZnxString ZnxDateTime::Format() const {
  if (!IsValid()) return ZnxString();
  char text[25];
  ZnxSnprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d.%03d", mDay, mMonth, mYear, mHour,
              mMinute, mSecond, mMillisecond);
  return ZnxString(text);
}

bool ZnxDateTime::Parse(const char* text) {
  if (!text) return false;
  // The scan pattern of Format: field widths 2/2/4 2:2:2.3, blanks allowed before each number.
  static const struct {
    int width;
    char separator;
  } kFields[7] = {{2, '/'}, {2, '/'}, {4, ' '}, {2, ':'}, {2, ':'}, {2, '.'}, {3, 0}};
  int64_t v[7];
  const char* p = text;
  for (int i = 0; i < 7; ++i) {
    if (!ZnxScanInteger(p, kFields[i].width, v[i])) return false;
    char sep = kFields[i].separator;
    if (sep == ' ') {
      // A blank in a scan pattern matches any run of blanks, including none.
      while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    } else if (sep) {
      if (*p != sep) return false;
      ++p;
    }
  }
  if (!DateInRange(v[0], v[1], v[2]) || !TimeInRange(v[3], v[4], v[5], v[6])) return false;
  ZnxDateTime parsed;
  parsed.mDay = static_cast<uint8_t>(v[0]);
  parsed.mMonth = static_cast<uint8_t>(v[1]);
  parsed.mYear = static_cast<int16_t>(v[2]);
  parsed.mHour = static_cast<uint8_t>(v[3]);
  parsed.mMinute = static_cast<uint8_t>(v[4]);
  parsed.mSecond = static_cast<uint8_t>(v[5]);
  parsed.mMillisecond = static_cast<uint16_t>(v[6]);
  *this = parsed;
  return true;
}

bool ZnxDateTime::operator==(const ZnxDateTime& other) const {
  return mMillisecond == other.mMillisecond && mYear == other.mYear && mMonth == other.mMonth &&
         mDay == other.mDay && mHour == other.mHour && mMinute == other.mMinute &&
         mSecond == other.mSecond;
}
