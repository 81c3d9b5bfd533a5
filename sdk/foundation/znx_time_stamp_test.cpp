/*
 * Checks that a stamp read from the local clock has every field in range, and that Clear zeroes
 * every field.
 */
#include "sdk/foundation/znx_time_stamp.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(ZnxTimeStamp, ClearedIsAllZeroAndLocalTimeIsInRange) {
  ZnxTimeStamp stamp;
  ASSERT_TRUE(stamp.SetToLocalTime());
  // A second reading of the clock is taken separately, so only the year is compared, with a
  // tolerance of one.
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // The year can only differ across a New Year's midnight between the two readings.
  EXPECT_LE(local.tm_year + 1900 - stamp.mYear, 1);
  EXPECT_GE(stamp.mMonth, 1);
  EXPECT_LE(stamp.mMonth, 12);
  EXPECT_GE(stamp.mDay, 1);
  EXPECT_LE(stamp.mDay, 31);
  EXPECT_LE(stamp.mHour, 23);
  EXPECT_LE(stamp.mMinute, 59);
  EXPECT_LE(stamp.mSecond, 59);
  EXPECT_LE(stamp.mMillisecond, 999);

  stamp.Clear();
  // All seven fields are gathered so that one loop checks each of them.
  const int32_t fields[] = {stamp.mYear,   stamp.mMonth,  stamp.mDay,        stamp.mHour,
                            stamp.mMinute, stamp.mSecond, stamp.mMillisecond};
  for (int32_t f : fields) EXPECT_EQ(f, 0);
}

}  // namespace
