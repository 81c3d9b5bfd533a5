/*
 * Tests the Date class against a Python calendar model run as a child process, against tables of
 * constructor, setter and parse cases, and against zone texts in a fixed zone. DateTest builds
 * dates through the class's Construct and calls their AS3 methods through CallProperty, the way
 * compiled code reaches them. Each test that reads local time opens a ZoneScope before making any
 * Date, because a Date captures its zone and daylight offsets when it is made. Parse skips the VM
 * and reads text straight through DateParseResult.
 */
#include "uikit/orl/as3/classes/toplevel/date_class.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/classes/toplevel/date_parse.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
// Named apart from the folder's other tests, which share one unity file with these.
namespace DateTests {

// Marks a row whose result must be NaN; such rows are checked with std::isnan, since NaN never
// compares equal.
const double kNaN = std::nan("");

// Sets TZ for the test and restores what was there.
class ZoneScope {
 public:
  // tzset makes the C library read the new TZ, so every later local-time lookup in the test uses
  // this zone.
  explicit ZoneScope(const char* zone) {
    // The old value is copied into a string because setenv may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts TZ back as it was, including unsetting it when it was absent, then calls tzset again so
  // the restored zone takes effect.
  ~ZoneScope() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

class DateTest : public Testing::VMTest {
 protected:
  // The held dates are dropped before the base teardown runs, so no Value is still held when the
  // VM is torn down.
  void TearDown() override {
    held.clear();
    VMTest::TearDown();
  }
  // Acts like `new Date(args...)`. The vector is taken by value, so args.data() stays valid for
  // the call. The result is kept in held for the rest of the test.
  Value New(std::vector<Value> args) {
    Value made;
    vm->GetClassTraitsForType(kDateType)->GetInstanceTraits()->GetClass()->Construct(made, unsigned(args.size()), args.data());
    held.push_back(made);
    return made;
  }
  // The AS3 method of that name, as compiled code calls it.
  Value Call(const Value& receiver, const char* name, std::vector<Value> args = {}) {
    // CallProperty sets called only when it finds the method; the EXPECT names the method when the
    // lookup fails.
    bool called = false;
    Value result;
    vm->CallProperty(called, Multiname(vm->GetAS3Namespace(), StrValue(name)), receiver, result, unsigned(args.size()),
                     args.data());
    EXPECT_TRUE(called) << name;
    return result;
  }
  double Number(const Value& receiver, const char* name, std::vector<Value> args = {}) {
    return Call(receiver, name, std::move(args)).AsNumber();
  }
  Value ClassValue() { return Value(vm->GetClassTraitsForType(kDateType)->GetInstanceTraits()->GetClass()); }
  // The result goes through the VM's own string conversion, the same way a script would print it.
  std::string Text(const Value& receiver, const char* name) { return vm->ValueToString(Call(receiver, name)).ToCStr(); }

  std::vector<Value> held;
};

// D wraps one number, and Ds wraps a list, as constructor or method arguments.
Value D(double d) { return Value(d); }
std::vector<Value> Ds(std::initializer_list<double> list) {
  std::vector<Value> out;
  for (double d : list) out.push_back(D(d));
  return out;
}

// zone is the default zone in milliseconds, used only for text that names no zone. For example,
// "Jan 1 1970" read with a zone of -3600000 gives 3600000.
double Parse(const char* text, double zone = 0) {
  DateParseResult parsed;
  parsed.Parse(text, std::strlen(text));
  return parsed.GetTime(zone);
}

// The whole time range against Python's calendar: every UTC getter, the UTC text, and the local
// text read back to the second.
TEST_F(DateTest, CalendarAgreesWithPython) {
  // In UTC, the local text that toString gives can be parsed back and compared with the UTC rows.
  ZoneScope zone("UTC");
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/date_model.py";
  const Calyxa::Testing::ChildResult model = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, "utc", "119", "10000"});
  ASSERT_EQ(model.ExitCode, 0) << model.Output;
  std::istringstream lines(model.Output);
  static const char* const kGetters[8] = {"getUTCFullYear", "getUTCMonth",   "getUTCDate",    "getUTCDay",
                                          "getUTCHours",    "getUTCMinutes", "getUTCSeconds", "getUTCMilliseconds"};
  int rows = 0;
  // A row holds the time value, the eight UTC getter results in kGetters order, and the UTC text
  // with underscores in place of spaces, so that >> reads the text as one word.
  for (std::string line; std::getline(lines, line); ++rows) {
    std::istringstream row(line);
    double t = 0;
    double parts[8];
    std::string text;
    row >> t;
    for (double& p : parts) row >> p;
    row >> text;
    for (char& c : text) c = c == '_' ? ' ' : c;
    const Value date = New({D(t)});
    ASSERT_EQ(Number(date, "getTime"), t) << line;
    // The getters through the call path for the first rows, the arithmetic for all.
    if (rows < 300) {
      for (int k = 0; k < 8; ++k) ASSERT_EQ(Number(date, kGetters[k]), parts[k]) << line << " " << kGetters[k];
    }
    ASSERT_EQ(DateMath::YearFromTime(t), parts[0]) << line;
    ASSERT_EQ(DateMath::MonthFromTime(t), parts[1]) << line;
    ASSERT_EQ(DateMath::DateFromTime(t), parts[2]) << line;
    ASSERT_EQ(DateMath::WeekDay(t), parts[3]) << line;
    ASSERT_EQ(Text(date, "toUTCString"), text) << line;
    // Rounds t down to a whole second, even when t is negative. For t = -1: fmod gives -1, adding
    // 1000 gives 999, the second fmod keeps 999, and the result is -1000.
    const double second = t - (std::fmod(std::fmod(t, 1000) + 1000, 1000));
    // The texts carry no milliseconds, so parsing them back gives the rounded-down second.
    ASSERT_EQ(Parse(Text(date, "toString").c_str()), second) << line;
    ASSERT_EQ(Parse(text.c_str()), second) << line;
  }
  EXPECT_EQ(rows, 10007);
  // Past the range: NaN, and "Invalid Date" from every text.
  const Value past = New({D(8.64e15 + 1)});
  EXPECT_TRUE(std::isnan(Number(past, "getTime")));
  EXPECT_TRUE(std::isnan(Number(past, "getUTCFullYear")));
  for (const char* method : {"toString", "toDateString", "toTimeString", "toUTCString", "toLocaleString"}) {
    EXPECT_EQ(Text(past, method), "Invalid Date") << method;
  }
}

// Local getters, the local constructor and setMonth across a change of the clocks, in two zones,
// against the C library's local time as Python reads it.
TEST_F(DateTest, LocalTimesAgreeWithPython) {
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/date_model.py";
  static const char* const kGetters[7] = {"getFullYear", "getMonth", "getDate", "getDay", "getHours", "getMinutes", "getSeconds"};
  for (const char* name : {"Europe/Berlin", "America/New_York"}) {
    ZoneScope zone(name);
    // The child gets the same TZ, so Python's local time uses the zone that the C library uses
    // here.
    const Calyxa::Testing::ChildResult model = Calyxa::Testing::RunChildProcess(
        {"/usr/bin/env", std::string("TZ=") + name, Calyxa::Testing::Python3(), script, "local", "120", "400"});
    ASSERT_EQ(model.ExitCode, 0) << model.Output;
    std::istringstream lines(model.Output);
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
      std::istringstream row(line);
      double t = 0, offset = 0, newMonth = 0, moved = 0;
      double parts[7];
      row >> t;
      for (double& p : parts) row >> p;
      // After the seven local getters, a row gives the zone offset in minutes, a month to set, and
      // the time value that setMonth should return.
      row >> offset >> newMonth >> moved;
      const std::string where = std::string(name) + ": " + line;
      const Value date = New({D(t)});
      for (int k = 0; k < 7; ++k) ASSERT_EQ(Number(date, kGetters[k]), parts[k]) << where << " " << kGetters[k];
      ASSERT_EQ(Number(date, "getTimezoneOffset"), offset) << where;
      // The constructor with several arguments must turn the local parts back into the same time
      // value, even across a change of the clocks.
      const Value local = New(Ds({parts[0], parts[1], parts[2], parts[4], parts[5], parts[6]}));
      ASSERT_EQ(Number(local, "getTime"), t) << where;
      // The month set takes the daylight hour of the new local time.
      const Value set = New(Ds({parts[0], parts[1], std::min(parts[2], 28.0), parts[4], parts[5], parts[6]}));
      ASSERT_EQ(Number(set, "setMonth", {D(newMonth)}), moved) << where;
      ASSERT_EQ(Number(set, "getHours"), parts[4]) << where;
    }
    EXPECT_EQ(rows, 400) << name;
  }
}

// Each row makes a date from the given arguments, then calls the method, or getTime when the
// method is null. Cases: years 0 to 99 map to 1900 plus the year, while 100 stays as written.
// Months and days outside their range roll over, so setDate(-1) on 1 January 1970 gives 30
// December 1969, which is -2 days. -1.5 becomes -1. setHours(5) on 1:02:03.004 keeps the minutes,
// seconds and milliseconds.
TEST_F(DateTest, ComposeSetAndClipRows) {
  ZoneScope zone("UTC");
  const double day = 86400000;
  struct Row {
    std::vector<double> args;  // the constructor's
    const char* method;        // null: getTime of the new date
    std::vector<double> methodArgs;
    double expected;
  };
  const Row rows[] = {
      {{0}, "getUTCDay", {}, 4},
      {{99, 0}, "getFullYear", {}, 1999},
      {{100, 0}, "getFullYear", {}, 100},
      {{2000, 12, 1}, nullptr, {}, 978307200000},   // 1 January 2001
      {{2000, -1, 1}, nullptr, {}, 944006400000},   // 1 December 1999
      {{2000, 2, 0}, "getDate", {}, 29},            // the last day of February
      {{2001, 1, 31}, "getMonth", {}, 2},           // rolls into March
      {{8.64e15}, nullptr, {}, 8.64e15},
      {{8.64e15 + 1}, nullptr, {}, kNaN},
      {{-1.5}, nullptr, {}, -1},
      {{-1}, "getUTCMilliseconds", {}, 999},
      {{-1}, "getUTCHours", {}, 23},
      {{-1}, "getUTCFullYear", {}, 1969},
      {{0}, "setFullYear", {}, 0},
      {{0}, "setTime", {}, kNaN},
      {{kNaN}, "setMonth", {1}, kNaN},
      {{3723004}, "setHours", {5}, 5 * 3600000 + 2 * 60000 + 3 * 1000 + 4},
      {{0}, "setUTCFullYear", {2000, 1, 29}, 951782400000},
      {{0}, "setUTCMinutes", {61, 1, 1}, 61 * 60000 + 1001},
      {{0}, "setDate", {-1}, -2 * day},
  };
  for (const Row& row : rows) {
    std::vector<Value> args;
    for (double d : row.args) args.push_back(D(d));
    const Value date = New(args);
    std::vector<Value> methodArgs;
    for (double d : row.methodArgs) methodArgs.push_back(D(d));
    const double got = row.method ? Number(date, row.method, methodArgs) : Number(date, "getTime");
    const std::string where = std::string(row.method ? row.method : "getTime") + " of " + std::to_string(row.args[0]);
    // NaN rows are checked with isnan because NaN never equals itself.
    if (std::isnan(row.expected)) {
      EXPECT_TRUE(std::isnan(got)) << where;
    } else {
      EXPECT_EQ(got, row.expected) << where;
    }
  }
  // Date.UTC: two-digit years, and NaN without a month.
  const Value dateClass = ClassValue();
  bool called = false;
  Value result;
  std::vector<Value> args = Ds({0, 0});
  vm->CallProperty(called, Multiname(vm->GetPublicNamespace(), StrValue("UTC")), dateClass, result, 2, args.data());
  EXPECT_EQ(result.AsNumber(), -2208988800000.0);
  // With zero or one argument, so that no month is given, Date.UTC returns NaN.
  for (unsigned n : {0u, 1u}) {
    args = Ds({2000});
    vm->CallProperty(called, Multiname(vm->GetPublicNamespace(), StrValue("UTC")), dateClass, result, n, args.data());
    EXPECT_TRUE(std::isnan(result.AsNumber())) << n;
  }
}

// getTimezoneOffset is minutes to add to local time to reach UTC: -60 at GMT+0100 in winter, -120
// at GMT+0200 in summer.
TEST_F(DateTest, ZoneOffsetsAndTexts) {
  ZoneScope zone("Europe/Berlin");
  const Value winter = New(Ds({2021, 0, 15, 12}));
  const Value summer = New(Ds({2021, 6, 15, 12}));
  EXPECT_EQ(Number(winter, "getTimezoneOffset"), -60);
  EXPECT_EQ(Number(summer, "getTimezoneOffset"), -120);
  EXPECT_EQ(Text(winter, "toString"), "Fri Jan 15 12:00:00 GMT+0100 2021");
  EXPECT_EQ(Text(summer, "toString"), "Thu Jul 15 12:00:00 GMT+0200 2021");
  EXPECT_EQ(Text(summer, "toDateString"), "Thu Jul 15 2021");
  EXPECT_EQ(Text(summer, "toTimeString"), "12:00:00 GMT+0200");
  EXPECT_EQ(Text(summer, "toUTCString"), "Thu Jul 15 10:00:00 2021 UTC");
  // A text without a zone is read in the standard zone; the one-argument constructor reads it.
  EXPECT_EQ(Number(New({StrValue("1/2/2000")}), "getTime"), 946767600000.0);
  // Reading summer's toString text back gives the same time, since summer has no milliseconds.
  EXPECT_EQ(Number(New({StrValue(Text(summer, "toString").c_str())}), "getTime"), Number(summer, "getTime"));
  // A Date argument passes through its text.
  EXPECT_EQ(Number(New({summer}), "getTime"), Number(summer, "getTime"));
  // A year past four digits is written out in full.
  const Value year12345 = New({D(327403382400000.0)});
  EXPECT_EQ(Text(year12345, "toUTCString"), "Mon Jan 1 00:00:00 12345 UTC");
}

// Zone 0 is the default here. A written zone is subtracted, so GMT-0800 adds eight hours. Month
// names must be three letters with a capital first letter. A year, day and month are each needed,
// a part may not appear twice, and text after a zone or a bad zone gives NaN.
TEST_F(DateTest, ParseTable) {
  const double hour = 3600000;
  struct Row {
    const char* text;
    double expected;
  };
  const Row rows[] = {
      {"Thu Jan 1 00:00:00 GMT+0000 1970", 0},
      {"Thu Jan 1 00:00:00 GMT-0800 1970", 8 * hour},
      {"Thu Jan 1 00:00:00 GMT+0530 1970", -5.5 * hour},
      {"Thu Jan 1 00:00:00 1970 UTC", 0},
      {"1/2/2000", 946771200000},
      {"2000/1/2", -56847225600000},  // 1 August 168
      {"Jan 1 1970 12:00 AM GMT+0000", 0},
      {"Jan 1 1970 1:00 PM GMT+0000", 13 * hour},
      {"Jan 1 1970 13:00 PM", kNaN},
      {"Jan 1 1970 10:30", 10.5 * hour},
      {"Jan 1", kNaN},
      {"January 1 1970", kNaN},
      {"jan 1 1970", kNaN},
      {"Jan 1 -500", -77945673600000},
      {"Jan 1 1970 GMT", kNaN},
      {"Jan 1 1970 GMT+", kNaN},
      {"Jan 1 1970 UTC GMT+0100", kNaN},
      {"2000-01-02", kNaN},
      {"Jan Feb 1 1970", kNaN},
      {"Mon Tue Jan 1 1970", kNaN},
      {"1:00 2:00 Jan 1 1970", kNaN},
      {"Jan 1 1970 Z", kNaN},
      {"Jan 99999999999999999999999999999999999999 1970", kNaN},
      {"Jan 1 99999999999999999999999999999999999999", kNaN},
      {"Jan 1 70", -59958144000000},  // the year 70 as written
      {"", kNaN},
  };
  for (const Row& row : rows) {
    const double got = Parse(row.text);
    if (std::isnan(row.expected)) {
      EXPECT_TRUE(std::isnan(got)) << row.text << " gave " << got;
    } else {
      EXPECT_EQ(got, row.expected) << row.text;
    }
  }
  EXPECT_EQ(Parse("Jan 1 1970", -hour), hour);  // the default zone
}

}  // namespace DateTests
}  // namespace Calyxa::Orl::AS3
