/*
 * Implements the Date class. DateMath does calendar arithmetic on millisecond time values, and the
 * native thunks read and change a DateInstance's UTC time, its standard zone offset and its
 * daylight offset. Getters add the instance's two offsets to reach local time, then split it with
 * the DateMath part functions. Setters split the current time the same way, overwrite some parts,
 * recombine them with MakeDay and MakeTime, and store the result either directly (UTC) or through
 * ComposeLocal. Each instance thunk first passes this through DateOf, which raises a TypeError for
 * anything but a Date instance.
 */
#include "uikit/orl/as3/classes/toplevel/date_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/date_parse.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/vm.h"

#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace Calyxa::Orl::AS3 {

namespace {

// The value used throughout for an invalid time and for every part of an invalid date.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

namespace DateMath {

namespace {

// Cumulative day counts at the end of each month; row 0 is for common years and row 1 for leap
// years. For example, kMonthEnds[1][1] is 60, because a leap year's February ends on its 60th day.
constexpr int kMonthEnds[2][12] = {{31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                   {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// A double as a 32-bit integer by truncation; what does not fit becomes INT32_MIN.
int32_t ToInt32Trunc(double d) {
  // Written as a negated range test so that NaN, which fails both comparisons, also becomes
  // INT32_MIN. So does 3e9.
  if (!(d >= -2147483648.0 && d < 2147483648.0)) return INT32_MIN;
  return int32_t(d);
}

// The year is truncated first. 1900 is divisible by 100 but not by 400, so it is not a leap year;
// 2000 is.
bool IsLeap(double y) {
  const int32_t year = ToInt32Trunc(y);
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// x mod y with the sign of the divisor.
double Mod(double x, double y) {
  // For example, Mod(-1, 7) is 6, where fmod alone gives -1. This keeps days and times before 1970
  // within range.
  const double r = std::fmod(x, y);
  return r < 0 ? r + y : r;
}

double TimeFromYear(double y) { return kMsPerDay * DayFromYear(y); }

// The zero-based day of t within its own year.
double DayWithinYear(double t) { return std::floor(t / kMsPerDay) - DayFromYear(YearFromTime(t)); }

}  // namespace

namespace {

// The Gregorian date of a day number (days since 1970-01-01), in whole 400-year eras of 146097
// days: exact, and a few integer steps whatever the year. False beyond the days an int64 holds
// with room (times far past the clipped range), which the bisection below answers instead.
struct CivilDate {
  double year;
  int month;  // 0..11
  int date;   // 1..31
};

template <typename Int>
void CivilFromDayNumber(Int days, CivilDate& out) {
  const Int z = days + 719468;  // days since 0000-03-01
  // C++ division truncates toward zero. Subtracting 146096 first makes the division floor for
  // negative z, so days before the era start fall into the previous era.
  const Int era = (z >= 0 ? z : z - 146096) / 146097;
  const Int dayOfEra = z - era * 146097;
  const Int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const Int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // from 1 March
  const Int shifted = (5 * dayOfYear + 2) / 153;  // 0 = March
  out.date = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
  // Counted from March, months 0 to 9 become March to December (2 to 11), and 10 and 11 become
  // January and February. Those two belong to the next civil year, hence the extra one on the
  // year.
  out.month = int(shifted < 10 ? shifted + 2 : shifted - 10);
  out.year = double(yearOfEra + era * 400 + (out.month <= 1 ? 1 : 0));
}

bool CivilFromDays(double days, CivilDate& out) {
  // Every clipped time's day lies within 10^8 of the epoch: 32-bit arithmetic, whose divisions
  // are the cheaper ones; 64-bit beyond.
  if (std::fabs(days) < 1e9) {
    CivilFromDayNumber(int32_t(days), out);
    return true;
  }
  // NaN and infinite day counts fail this test as well, so they reach the callers' fallbacks.
  if (!(std::fabs(days) < 1e15)) return false;
  CivilFromDayNumber(int64_t(days), out);
  return true;
}

}  // namespace

// Counts leap days by the 4, 100 and 400 rules between 1970 and y. For example, DayFromYear(1973)
// = 1095 + floor(4/4) - floor(72/100) + floor(372/400) = 1096, because 1972 adds a day.
double DayFromYear(double y) {
  return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}

double YearFromTime(double t) {
  if (std::isnan(t)) return kNaN;
  if (CivilDate civil; CivilFromDays(std::floor(t / kMsPerDay), civil)) return civil.year;
  // The years that 365-day and 366-day years would give bracket the answer: bisect between them.
  double low = 1970 + std::floor(t / 31622400000.0);
  double high = 1970 + std::floor(t / 31536000000.0);
  if (low > high) std::swap(low, high);
  while (low < high) {
    const double mid = std::floor((low + high + 1) / 2);
    if (TimeFromYear(mid) <= t) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

// The fallback picks the first month whose cumulative end exceeds the zero-based day. For day 59
// of a common year, ends[0] = 31 and ends[1] = 59 are both passed, giving month 2 (March).
double MonthFromTime(double t) {
  if (std::isnan(t)) return kNaN;
  if (CivilDate civil; CivilFromDays(std::floor(t / kMsPerDay), civil)) return civil.month;
  const double d = DayWithinYear(t);
  const int* ends = kMonthEnds[IsLeap(YearFromTime(t)) ? 1 : 0];
  int month = 0;
  while (month < 11 && ends[month] <= d) ++month;
  return month;
}

double DateFromTime(double t) {
  if (std::isnan(t)) return kNaN;
  if (CivilDate civil; CivilFromDays(std::floor(t / kMsPerDay), civil)) return civil.date;
  const double d = DayWithinYear(t);
  const int month = int(MonthFromTime(t));
  if (month == 0) return d + 1;
  // Subtracts the previous month's cumulative end. For example, day 59 of a common year lies in
  // month 2, and 59 - 59 + 1 gives date 1.
  return d - kMonthEnds[IsLeap(YearFromTime(t)) ? 1 : 0][month - 1] + 1;
}

// Day 0 gives 4, which indexes "Thu" in Format's day names. Mod keeps earlier days in 0 to 6.
double WeekDay(double t) { return Mod(std::floor(t / kMsPerDay) + 4, 7); }

// Returns NaN if any part is non-finite. The month carries into the year: year 2023, month 14,
// date 1 gives y = 2024 and mn = 2, so start is the leap-row value 60 and the result is 1 March
// 2024. Month -1 gives the previous year's December.
double MakeDay(double year, double month, double date) {
  if (!std::isfinite(year + month + date)) return kNaN;
  const int32_t m = ToInt32Trunc(month);
  const double y = double(ToInt32Trunc(year)) + std::floor(m / 12.0);
  const int32_t mn = int32_t(Mod(m, 12));
  const double start = mn == 0 ? 0 : kMonthEnds[IsLeap(y) ? 1 : 0][mn - 1];
  return DayFromYear(y) + start + ToInt32Trunc(date) - 1;
}

// Each part is truncated before scaling. For example, (1, 30, 0, 500.7) gives 3600000 + 1800000 +
// 0 + 500 = 5400500.
double MakeTime(double h, double m, double s, double ms) {
  if (!std::isfinite(h + m + s + ms)) return kNaN;
  return std::trunc(h) * 3600000.0 + std::trunc(m) * 60000.0 + std::trunc(s) * 1000.0 + std::trunc(ms);
}

double TimeClip(double x) {
  // 8.64e15 ms is 10^8 days of kMsPerDay, which is the bound CivilFromDays relies on for the
  // 32-bit path.
  if (!std::isfinite(x) || std::fabs(x) > 8.64e15) return kNaN;
  return std::trunc(x);
}

// Returns 0 for non-finite times, times beyond time_t, and a failing localtime_r. Otherwise it
// returns one fixed hour whenever the host reports daylight time, whatever the zone's actual
// shift.
int32_t DaylightOffset(double x) {
  if (!std::isfinite(x)) return 0;
  const double seconds = std::trunc(x / 1000);
  if (seconds < double(std::numeric_limits<time_t>::min()) || seconds > double(std::numeric_limits<time_t>::max())) return 0;
  const time_t when = time_t(seconds);
  struct tm parts {};
  if (!localtime_r(&when, &parts)) return 0;
  return parts.tm_isdst > 0 ? 3600000 : 0;
}

// At time 0 with zero offsets, the shapes are "Thu Jan 1 00:00:00 GMT+0000 1970" for date and
// time, "Thu Jan 1 1970" for the date alone, "00:00:00 GMT+0000" for the time alone, and "Thu Jan
// 1 00:00:00 1970 UTC" in UTC.
void Format(char* out, size_t size, double t, int32_t zoneOffset, int32_t daylightOffset, bool withDate, bool withTime,
            bool utc) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (std::isnan(t)) {
    std::snprintf(out, size, "Invalid Date");
    return;
  }
  const double x = utc ? t : t + zoneOffset + daylightOffset;
  size_t used = 0;
  // used never passes size - 1 and ignores negative snprintf results. Once the buffer is full,
  // later calls get one byte and write only the terminator, so the text is cut short rather than
  // overrun.
  auto append = [&](int n) { used = n > 0 ? std::min(size - 1, used + size_t(n)) : used; };
  if (withDate) {
    append(std::snprintf(out + used, size - used, "%s %s %d ", kDays[int(WeekDay(x))], kMonths[int(MonthFromTime(x))],
                         int(DateFromTime(x))));
  }
  if (withTime) {
    const int hours = int(Mod(std::floor(x / 3600000.0), 24));
    const int minutes = int(Mod(std::floor(x / 60000.0), 60));
    const int seconds = int(Mod(std::floor(x / 1000.0), 60));
    if (utc) {
      append(std::snprintf(out + used, size - used, "%02d:%02d:%02d", hours, minutes, seconds));
    } else {
      const int m = (zoneOffset + daylightOffset) / 60000;
      // Converts minutes to the HHMM digits: 330 minutes becomes 330 + 40 * 5 = 530, printed
      // "GMT+0530". -300 becomes -500 and prints "GMT-0500".
      int z = m + 40 * (m / 60);
      const char* sign = z < 0 ? "GMT-" : "GMT+";
      if (z < 0) z = -z;
      append(std::snprintf(out + used, size - used, "%02d:%02d:%02d %s%04d", hours, minutes, seconds, sign, z));
    }
  }
  // The year comes last. After a time part it needs a leading space, because the time part ends
  // without one.
  if (withDate) append(std::snprintf(out + used, size - used, withTime ? " %d" : "%d", int(YearFromTime(x))));
  if (withTime && utc) append(std::snprintf(out + used, size - used, " UTC"));
  // A date part alone ends with its space: the year follows it directly.
}

}  // namespace DateMath

using namespace DateMath;

namespace {

// The current time value, the standard zone offset east of UTC and whether daylight time applies.
void Now(double& time, int32_t& zone, int32_t& daylight) {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  // Integer division drops microseconds, so the time is in whole milliseconds.
  time = double(tv.tv_sec) * 1000 + double(tv.tv_usec / 1000);
  const time_t when = tv.tv_sec;
  struct tm parts {};
  localtime_r(&when, &parts);
  // For example, at a standard offset of one hour east in summer, tm_gmtoff is 7200, so daylight
  // is 3600000 and zone is 7200000 - 3600000 = 3600000.
  daylight = parts.tm_isdst > 0 ? 3600000 : 0;
  // tm_gmtoff holds the daylight hour when it applies; the standard offset is kept without it.
  zone = int32_t(parts.tm_gmtoff * 1000) - daylight;
}

// Year (two-digit years are 1900 + n), month, date (1), hours, minutes, seconds, milliseconds
// (0): the time value in UTC. False with the conversion's exception pending.
bool ComposeUTC(unsigned argc, const Value* argv, double& out) {
  // out is 0 when a conversion fails.
  out = 0;
  // The defaults are year and month NaN, date 1 and zero for the time parts. With fewer than two
  // arguments the year or month stays NaN, and MakeDay returns NaN. Arguments past the seventh are
  // ignored.
  double parts[7] = {kNaN, kNaN, 1, 0, 0, 0, 0};
  for (unsigned i = 0; i < argc && i < 7; ++i) {
    double d = 0;
    if (!argv[i].ToNumber(d)) return false;
    // Hours and below are taken as 32-bit integers, truncated; what does not fit is INT32_MIN.
    parts[i] = i < 3 ? d : (d >= -2147483648.0 && d < 2147483648.0) ? double(int32_t(d)) : -2147483648.0;
  }
  // Years outside int32 become -1 so they skip the century shift. 99 becomes 1999, 99.5 becomes
  // 1999.5 (MakeDay truncates it to 1999), and 100 stays 100.
  const int32_t year = parts[0] >= -2147483648.0 && parts[0] < 2147483648.0 ? int32_t(parts[0]) : -1;
  if (year >= 0 && year <= 99) parts[0] += 1900;
  // The parts are taken as UTC here and the sum is not clipped. Callers either clip it or treat it
  // as local time.
  out = MakeDay(parts[0], parts[1], parts[2]) * kMsPerDay + MakeTime(parts[3], parts[4], parts[5], parts[6]);
  return true;
}

DateInstance* DateOf(VM& vm, const Value& thisValue) {
  Object* object = thisValue.IsObject() ? thisValue.GetObject() : nullptr;
  const Traits* traits = object ? object->GetTraits() : nullptr;
  // Checks the class-traits flag as well, because the Date class object shares the type code. Only
  // instances pass.
  if (traits && traits->GetTypeCode() == Traits::Type_Date && !traits->IsClassTraits()) return static_cast<DateInstance*>(object);
  // After the throw the caller gets null. Every thunk then returns at once, leaving its result as
  // it was.
  vm.ThrowTypeError(VM::Error(vm, 1034));
  return nullptr;
}

// The parts a getter reads: 0 year, 1 month, 2 date, 3 week day, 4 hours, 5 minutes, 6 seconds,
// 7 milliseconds.
double Part(double x, int part) {
  // Cases 4 to 7 apply fmod twice, adding the modulus in between, so times before 1970 give
  // non-negative parts. x = -1 gives hours 23 and milliseconds 999.
  switch (part) {
    case 0:
      return YearFromTime(x);
    case 1:
      return MonthFromTime(x);
    case 2:
      return DateFromTime(x);
    case 3:
      return WeekDay(x);
    case 4:
      return std::fmod(std::fmod(std::floor(x / 3600000.0), 24) + 24, 24);
    case 5:
      return std::fmod(std::fmod(std::floor(x / 60000.0), 60) + 60, 60);
    case 6:
      return std::fmod(std::fmod(std::floor(x / 1000.0), 60) + 60, 60);
    default:
      return std::fmod(std::fmod(x, 1000.0) + 1000, 1000);
  }
}

template <int PartIndex, bool UTC>
void Get(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DateInstance* date = DateOf(vm, thisValue);
  if (!date) return;
  const double t = date->GetTime();
  if (std::isnan(t)) {
    result.SetNumber(kNaN);
    return;
  }
  // The offsets are the ones stored on the instance. They are not recomputed for t, so a getter
  // reads whatever the last store left.
  const double x = UTC ? t : t + date->GetZoneOffset() + date->GetDaylightOffset();
  result.SetNumber(Part(x, PartIndex));
}

void GetTime(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // An invalid date returns its NaN time as it is.
  if (DateInstance* date = DateOf(vm, thisValue)) result.SetNumber(date->GetTime());
}

void GetTimezoneOffset(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  DateInstance* date = DateOf(vm, thisValue);
  if (!date) return;
  if (std::isnan(date->GetTime())) {
    result.SetNumber(kNaN);
    return;
  }
  // Minutes west of UTC. A zone of -18000000 with no daylight hour gives 300, and one hour east in
  // summer gives -120.
  result.SetNumber(double(-(date->GetZoneOffset() + date->GetDaylightOffset()) / 60000));
}

void SetTimeThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  DateInstance* date = DateOf(vm, thisValue);
  if (!date) return;
  double t = kNaN;
  // With no argument the date becomes invalid. A failing conversion leaves the date as it was,
  // with the exception pending.
  if (argc > 0 && !argv[0].ToNumber(t)) return;
  date->SetTime(t);
  result.SetNumber(date->GetTime());
}

// The setters: First is the first part written (0 year, 1 month, 2 date, 3 hours, 4 minutes,
// 5 seconds, 6 milliseconds), Count the most parts one call writes.
template <int First, int Count, bool UTC>
void Set(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  DateInstance* date = DateOf(vm, thisValue);
  if (!date) return;
  const double t = date->GetTime();
  // Set first, so a call without arguments, or one whose conversion fails, returns the unchanged
  // time.
  result.SetNumber(t);
  if (argc == 0) return;
  int32_t daylight = 0;
  if (!UTC) {
    // The daylight offset is stored before any argument is converted, so a later conversion
    // failure still leaves this new offset on the instance.
    daylight = DaylightOffset(t);
    date->SetDaylightOffset(daylight);
  }
  const double local = t + (UTC ? 0 : double(date->GetZoneOffset()) + daylight);
  double parts[7] = {YearFromTime(local),     MonthFromTime(local),    DateFromTime(local),
                     Part(local, 4),          Part(local, 5),          Part(local, 6),
                     Part(local, 7)};
  // Extra arguments beyond Count are ignored. setDate(5, 6) writes only the date.
  const unsigned n = argc < unsigned(Count) ? argc : unsigned(Count);
  for (unsigned i = 0; i < n; ++i) {
    double d = 0;
    if (!argv[i].ToNumber(d)) return;
    parts[First + int(i)] = d;
  }
  double x;
  // Date setters keep the milliseconds within the day, kept non-negative by the double fmod. Time
  // setters keep the day's start and add MakeTime, so setHours(25) carries into the next day.
  if (First <= 2) {
    x = MakeDay(parts[0], parts[1], parts[2]) * kMsPerDay + std::fmod(std::fmod(local, kMsPerDay) + kMsPerDay, kMsPerDay);
  } else {
    x = std::floor(local / kMsPerDay) * kMsPerDay + MakeTime(parts[3], parts[4], parts[5], parts[6]);
  }
  // Once a date is invalid, every setter here leaves it NaN; only setTime or construction gives it
  // a time again.
  if (std::isnan(t)) x = kNaN;
  if (UTC) {
    // The time value alone: the daylight offset stays as it was.
    const int32_t keep = date->GetDaylightOffset();
    // SetTime recomputes the daylight offset, so the previous one is put back afterwards.
    date->SetTime(x);
    date->SetDaylightOffset(keep);
  } else {
    // The new local time takes its own daylight hour, as the constructor gives it: a summer
    // month set on a winter date lands on the same instant as that local time constructed.
    date->ComposeLocal(x);
  }
  result.SetNumber(date->GetTime());
}

template <bool WithDate, bool WithTime, bool UTC>
void ToText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  char text[96];
  Object* object = thisValue.IsObject() ? thisValue.GetObject() : nullptr;
  // Called on the Date class object itself, this prints "Invalid Date" instead of throwing the
  // TypeError DateOf would raise.
  if (object && object->GetTraits()->GetTypeCode() == Traits::Type_Date && object->GetTraits()->IsClassTraits()) {
    std::snprintf(text, sizeof(text), "Invalid Date");
  } else {
    DateInstance* date = DateOf(vm, thisValue);
    if (!date) return;
    // The UTC forms pass zero offsets. The 96-byte buffer is enough for the shapes Format writes,
    // and Format cuts off anything longer.
    Format(text, sizeof(text), date->GetTime(), UTC ? 0 : date->GetZoneOffset(), UTC ? 0 : date->GetDaylightOffset(),
           WithDate, WithTime, UTC);
  }
  result.AssignString(vm.MakeString(text));
}

// A failing conversion returns 0 with the exception pending. Otherwise the composed UTC time is
// clipped, so too few parts give NaN.
void UTCThunk(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  double x = 0;
  if (!ComposeUTC(argc, argv, x)) {
    result.SetNumber(0);
    return;
  }
  result.SetNumber(TimeClip(x));
}

// A date text's time value; a text without a zone is read in defaultZone.
double ParseText(const ASString& text, double defaultZone) {
  DateParseResult parsed;
  parsed.Parse(text.ToCStr(), text.GetSize());
  return parsed.GetTime(defaultZone);
}

// Texts without a zone are read in the standard zone of now, without a daylight hour.
void ParseThunk(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  // Set first, so a failing string conversion still leaves NaN. The entry declares exactly one
  // argument.
  result.SetNumber(kNaN);
  ASString text = vm.GetBuiltin(0);
  if (!argv[0].ToString(text)) return;
  double now = 0;
  int32_t zone = 0;
  int32_t daylight = 0;
  Now(now, zone, daylight);
  result.SetNumber(ParseText(text, zone));
}

// The result and up to seven parameters are typed Number, which covers the widest setter, setHours
// with four arguments.
const ClassTypeRecord* const kNumberResult[8] = {&kNumberType, &kNumberType, &kNumberType, &kNumberType,
                                                 &kNumberType, &kNumberType, &kNumberType, &kNumberType};

// The methods live in the AS3 namespace; the prototype carries the same functions in the public
// one, so that scripts may replace them there (haxe gives dates its own toString so).
constexpr const char* kAS3 = kAS3NamespaceURI;
// Getters take no arguments, property setters take exactly one, and kSetterMethod<N> accepts zero
// to N arguments with free arguments allowed.
constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kNoArgs = PackMethod(0, 0, 0);
template <unsigned N>
constexpr uint32_t kSetterMethod = PackMethod(0, 0, N, true);

// Eight getters and seven setters per variant. Set<First, Count> lets each setter also take the
// finer parts that follow: setFullYear takes year, month and date, and setHours takes hours
// through milliseconds.
#define DATE_PARTS(Name, UTC)                                                                          \
  {&Get<0, UTC>, kNumberResult, "get" Name "FullYear", kAS3, kNoArgs, nullptr},                     \
      {&Get<1, UTC>, kNumberResult, "get" Name "Month", kAS3, kNoArgs, nullptr},                    \
      {&Get<2, UTC>, kNumberResult, "get" Name "Date", kAS3, kNoArgs, nullptr},                     \
      {&Get<3, UTC>, kNumberResult, "get" Name "Day", kAS3, kNoArgs, nullptr},                      \
      {&Get<4, UTC>, kNumberResult, "get" Name "Hours", kAS3, kNoArgs, nullptr},                    \
      {&Get<5, UTC>, kNumberResult, "get" Name "Minutes", kAS3, kNoArgs, nullptr},                  \
      {&Get<6, UTC>, kNumberResult, "get" Name "Seconds", kAS3, kNoArgs, nullptr},                  \
      {&Get<7, UTC>, kNumberResult, "get" Name "Milliseconds", kAS3, kNoArgs, nullptr},             \
      {&Set<0, 3, UTC>, kNumberResult, "set" Name "FullYear", kAS3, kSetterMethod<3>, nullptr},     \
      {&Set<1, 2, UTC>, kNumberResult, "set" Name "Month", kAS3, kSetterMethod<2>, nullptr},        \
      {&Set<2, 1, UTC>, kNumberResult, "set" Name "Date", kAS3, kSetterMethod<1>, nullptr},         \
      {&Set<3, 4, UTC>, kNumberResult, "set" Name "Hours", kAS3, kSetterMethod<4>, nullptr},        \
      {&Set<4, 3, UTC>, kNumberResult, "set" Name "Minutes", kAS3, kSetterMethod<3>, nullptr},      \
      {&Set<5, 2, UTC>, kNumberResult, "set" Name "Seconds", kAS3, kSetterMethod<2>, nullptr},      \
      {&Set<6, 1, UTC>, kNumberResult, "set" Name "Milliseconds", kAS3, kSetterMethod<1>, nullptr}

// Getters index Part, which puts the week day at 3, so the hours getter is Get<4>. Setters index
// parts without the week day, so the hours setter is Set<3>. The day property has a getter only.
#define DATE_PROPERTIES(Suffix, UTC)                                                                   \
  {&Get<0, UTC>, kNumberResult, "fullYear" Suffix, nullptr, kGetter, nullptr},                         \
      {&Set<0, 1, UTC>, kNumberResult, "fullYear" Suffix, nullptr, kSetter, nullptr},                  \
      {&Get<1, UTC>, kNumberResult, "month" Suffix, nullptr, kGetter, nullptr},                        \
      {&Set<1, 1, UTC>, kNumberResult, "month" Suffix, nullptr, kSetter, nullptr},                     \
      {&Get<2, UTC>, kNumberResult, "date" Suffix, nullptr, kGetter, nullptr},                         \
      {&Set<2, 1, UTC>, kNumberResult, "date" Suffix, nullptr, kSetter, nullptr},                      \
      {&Get<4, UTC>, kNumberResult, "hours" Suffix, nullptr, kGetter, nullptr},                        \
      {&Set<3, 1, UTC>, kNumberResult, "hours" Suffix, nullptr, kSetter, nullptr},                     \
      {&Get<5, UTC>, kNumberResult, "minutes" Suffix, nullptr, kGetter, nullptr},                      \
      {&Set<4, 1, UTC>, kNumberResult, "minutes" Suffix, nullptr, kSetter, nullptr},                   \
      {&Get<6, UTC>, kNumberResult, "seconds" Suffix, nullptr, kGetter, nullptr},                      \
      {&Set<5, 1, UTC>, kNumberResult, "seconds" Suffix, nullptr, kSetter, nullptr},                   \
      {&Get<7, UTC>, kNumberResult, "milliseconds" Suffix, nullptr, kGetter, nullptr},                 \
      {&Set<6, 1, UTC>, kNumberResult, "milliseconds" Suffix, nullptr, kSetter, nullptr},              \
      {&Get<3, UTC>, kNumberResult, UTC ? "dayUTC" : "day", nullptr, kGetter, nullptr}

// Its length sets kDateType's instance method count. InitPrototype copies the Code_Method entries
// onto the prototype; the accessors stay on instances.
const MethodThunkEntry kDateMethods[] = {
    {&GetTime, kNumberResult, "valueOf", kAS3, kNoArgs, nullptr},
    {&SetTimeThunk, kNumberResult, "setTime", kAS3, PackMethod(0, 0, 1), nullptr},
    {&ToText<true, true, false>, kUntypedArgs, "toString", kAS3, kNoArgs, nullptr},
    {&ToText<true, false, false>, kUntypedArgs, "toDateString", kAS3, kNoArgs, nullptr},
    {&ToText<false, true, false>, kUntypedArgs, "toTimeString", kAS3, kNoArgs, nullptr},
    {&ToText<true, true, false>, kUntypedArgs, "toLocaleString", kAS3, kNoArgs, nullptr},
    {&ToText<true, false, false>, kUntypedArgs, "toLocaleDateString", kAS3, kNoArgs, nullptr},
    {&ToText<false, true, false>, kUntypedArgs, "toLocaleTimeString", kAS3, kNoArgs, nullptr},
    {&ToText<true, true, true>, kUntypedArgs, "toUTCString", kAS3, kNoArgs, nullptr},
    DATE_PARTS("UTC", true),
    DATE_PARTS("", false),
    {&GetTimezoneOffset, kNumberResult, "getTimezoneOffset", kAS3, kNoArgs, nullptr},
    {&GetTime, kNumberResult, "getTime", kAS3, kNoArgs, nullptr},
    DATE_PROPERTIES("", false),
    DATE_PROPERTIES("UTC", true),
    {&GetTime, kNumberResult, "time", nullptr, kGetter, nullptr},
    {&SetTimeThunk, kNumberResult, "time", nullptr, kSetter, nullptr},
    {&GetTimezoneOffset, kNumberResult, "timezoneOffset", nullptr, kGetter, nullptr},
};

#undef DATE_PARTS
#undef DATE_PROPERTIES

// parse takes one argument; UTC takes any number, of which ComposeUTC reads seven.
const MethodThunkEntry kDateClassMethods[] = {
    {&ParseThunk, kNumberResult, "parse", nullptr, PackMethod(0, 1, 1), nullptr},
    {&UTCThunk, kNumberResult, "UTC", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};

GcPtr<ClassTraits>& DateFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<DateInstance>, DateClass>(out, vm, kDateClassInfo,
                                                                                            Traits::Type_Date);
}

}  // namespace

// Fills the time, the standard zone offset and the daylight offset together from the host clock.
void DateInstance::TakeNow() { Now(time_, zoneOffset_, daylightOffset_); }

void DateInstance::SetTime(double t) {
  // The clip comes first, so the daylight offset is computed for the stored time. NaN gives an
  // offset of 0.
  time_ = TimeClip(t);
  daylightOffset_ = DaylightOffset(time_);
}

bool DateInstance::Compose(unsigned argc, const Value* argv) {
  double x = 0;
  // A failed conversion leaves time 0 and returns false with the exception pending.
  if (!ComposeUTC(argc, argv, x)) {
    time_ = 0;
    return false;
  }
  ComposeLocal(x);
  return true;
}

void DateInstance::ComposeLocal(double local) {
  // The local value itself is tested for daylight time. At one hour east in summer, local noon
  // gives daylight 3600000 and stores 10:00 UTC.
  daylightOffset_ = DaylightOffset(local);
  time_ = TimeClip(local - zoneOffset_ - daylightOffset_);
}

void DateInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // Taking now first also sets the zone offset that the parse and compose paths below use.
  TakeNow();
  if (argc == 0) return;
  VM& vm = GetTraits()->GetVM();
  // Two or more arguments are date parts in local time; a conversion failure leaves time 0.
  if (argc >= 2) {
    Compose(argc, argv);
    return;
  }
  Value primitive;
  // A failing conversion leaves the current time in place, with the exception pending.
  if (!argv[0].ToPrimitive(*vm.GetStringManager(), primitive, 2)) return;
  double t = kNaN;
  if (primitive.IsString()) {
    ASString text = vm.GetBuiltin(0);
    // If the string conversion fails, t stays NaN and the date becomes invalid. Text without a
    // zone is read in the standard zone taken at construction.
    if (primitive.ToString(text)) t = ParseText(text, zoneOffset_);
  } else if (!primitive.ToNumber(t)) {
    return;
  }
  SetTime(t);
}

// After the base prototype, only the Code_Method entries are added, as prototype functions with
// the same bodies as the AS3 methods.
void DateClass::InitPrototype(Object* prototype) {
  Class::InitPrototype(prototype);
  for (const MethodThunkEntry& entry : kDateMethods) {
    if (entry.GetCodeKind() == MethodThunkEntry::Code_Method) AddPrototypeFunction(*prototype, entry);
  }
}

// Calling Date as a function ignores its arguments and returns the current local time, in the same
// format toString uses.
void DateClass::Call(const Value&, Value& result, unsigned, Value*) {
  double time = 0;
  int32_t zone = 0;
  int32_t daylight = 0;
  Now(time, zone, daylight);
  char text[96];
  Format(text, sizeof(text), time, zone, daylight, true, true, false);
  result.AssignString(GetVM().MakeString(text));
}

// The method counts come from the tables with std::size, so adding an entry updates the record.
const ClassTypeRecord kDateType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic | ClassTypeRecord::Flag_Final,
                                   uint16_t(sizeof(DateInstance)),
                                   uint16_t(std::size(kDateClassMethods)),
                                   0,
                                   uint16_t(std::size(kDateMethods)),
                                   0,
                                   "Date",
                                   "",
                                   &kObjectType,
                                   kNoInterfaces};
// Date has no member tables, only class-side and instance methods.
const ClassInfoRecord kDateClassInfo = {&kDateType, &DateFactory, kDateClassMethods, nullptr, kDateMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
