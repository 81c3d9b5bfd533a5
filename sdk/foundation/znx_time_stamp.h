#pragma once
// A wall-clock date and time to the millisecond, as stored in native scene file headers.

#include <cstdint>

struct ZnxTimeStamp {
  int32_t mYear = 0;
  int32_t mMonth = 0;  // 1-12
  int32_t mDay = 0;    // 1-31
  int32_t mHour = 0;   // 0-23
  int32_t mMinute = 0;
  int32_t mSecond = 0;
  int32_t mMillisecond = 0;

  void Clear();
  // Fills every field from the local clock; false (and cleared) when the clock cannot be read.
  bool SetToLocalTime();
};
