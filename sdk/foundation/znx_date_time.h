#pragma once
// Calendar date and time in nine packed bytes (the tenth is alignment). All zero is both the
// default and the invalid value; any setter that leaves a field out of range clears it all.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

class ZnxDateTime {
 public:
  ZnxDateTime() = default;
  ZnxDateTime(int day, int month, int year, int hour, int minute, int second, int millisecond);

  void Clear();
  // Month 1..12, day 1..31 (not tested against the month), year 0..32767, hour 0..23,
  // minute and second 0..59, millisecond 0..999.
  bool IsValid() const;
  void SetDate(int day, int month, int year);
  void SetTime(int hour, int minute, int second, int millisecond);
  void SetToCurrentUtc();

  // "dd/mm/yyyy hh:mm:ss.mmm"; the empty text for an invalid value.
  ZnxString Format() const;
  // Reads the Format form. On failure the value is unchanged.
  bool Parse(const char* text);

  int Day() const { return mDay; }
  int Month() const { return mMonth; }
  int Year() const { return mYear; }
  int Hour() const { return mHour; }
  int Minute() const { return mMinute; }
  int Second() const { return mSecond; }
  int Millisecond() const { return mMillisecond; }

  bool operator==(const ZnxDateTime& other) const;
  bool operator!=(const ZnxDateTime& other) const { return !(*this == other); }

 private:
  uint16_t mMillisecond = 0;
  int16_t mYear = 0;
  uint8_t mMonth = 0;
  uint8_t mDay = 0;
  uint8_t mHour = 0;
  uint8_t mMinute = 0;
  uint8_t mSecond = 0;
};
