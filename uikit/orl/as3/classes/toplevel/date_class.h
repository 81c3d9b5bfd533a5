#pragma once
// Date: a point in time as milliseconds since 1970-01-01 UTC (NaN for an invalid date), with the
// local zone and daylight offsets captured when it was made. Getters never consult the time zone
// again: they use the offsets the instance holds.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class DateInstance : public Instance {
 public:
  explicit DateInstance(InstanceTraits* traits) : Instance(traits) {}
  // No argument: now. One: a String is parsed, anything else is a time value. Two or more: the
  // year, month, date, hours, minutes, seconds and milliseconds in local time.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  double GetTime() const { return time_; }
  // The time value clipped to the valid range; the daylight offset follows the new value.
  void SetTime(double t);
  int32_t GetZoneOffset() const { return zoneOffset_; }
  int32_t GetDaylightOffset() const { return daylightOffset_; }
  void SetDaylightOffset(int32_t offset) { daylightOffset_ = offset; }
  // Starts from the current time with the current zone and daylight offsets.
  void TakeNow();
  // Composes the time value from arguments in local time, as the constructor does; false with
  // the conversion's exception pending.
  bool Compose(unsigned argc, const Value* argv);
  // The time value of a local time: the daylight hour of that local time (taken as if it were a
  // time value), then the zone and daylight offsets subtracted and the result clipped.
  void ComposeLocal(double local);

 private:
  int32_t zoneOffset_ = 0;
  int32_t daylightOffset_ = 0;
  double time_ = 0;
};

class DateClass : public Class {
 public:
  explicit DateClass(ClassTraits* traits) : Class(traits) {}
  // Date called as a function: the current time as text, whatever the arguments.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  // The prototype offers the instance methods under their public names.
  void InitPrototype(Object* prototype) override;
};

// The day and time arithmetic of dates, on doubles.
namespace DateMath {
constexpr double kMsPerDay = 86400000.0;
double DayFromYear(double y);
double YearFromTime(double t);
double MonthFromTime(double t);
double DateFromTime(double t);
double WeekDay(double t);
double MakeDay(double year, double month, double date);
double MakeTime(double h, double m, double s, double ms);
double TimeClip(double x);
// 3600000 when the C library reports daylight saving time at x, else 0.
int32_t DaylightOffset(double x);
// "Thu Jan 1 01:00:00 GMT+0100 1970" and its parts: with the date, with the time, in UTC.
// "Invalid Date" for NaN. At most 63 characters.
void Format(char* out, size_t size, double t, int32_t zoneOffset, int32_t daylightOffset, bool withDate, bool withTime,
            bool utc);
}  // namespace DateMath

extern const ClassTypeRecord kDateType;
extern const ClassInfoRecord kDateClassInfo;

}  // namespace Calyxa::Orl::AS3
