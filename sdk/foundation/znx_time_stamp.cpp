/*
 * Reads the real-time clock, converts it to local broken-down time and copies the fields. On
 * failure it resets the whole stamp.
 */
#include "sdk/foundation/znx_time_stamp.h"

#include <ctime>

void ZnxTimeStamp::Clear() { *this = ZnxTimeStamp(); }

bool ZnxTimeStamp::SetToLocalTime() {
  timespec now{};
  tm local{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !localtime_r(&now.tv_sec, &local)) {
    Clear();
    return false;
  }
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted.
  mYear = local.tm_year + 1900;
  mMonth = local.tm_mon + 1;
  mDay = local.tm_mday;
  mHour = local.tm_hour;
  mMinute = local.tm_min;
  // A leap second reads as the last ordinary one.
  mSecond = local.tm_sec > 59 ? 59 : local.tm_sec;
  // Nanoseconds are truncated to milliseconds, giving 0..999.
  mMillisecond = static_cast<int32_t>(now.tv_nsec / 1000000);
  return true;
}
