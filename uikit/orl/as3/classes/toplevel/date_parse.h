#pragma once
// The reader of date texts: the fixed English forms that Date's text methods write ("Thu Jan 1
// 01:00:00 GMT+0100 1970", "Thu Jan 1 00:00:00 1970 UTC") and the looser month/date/year forms
// ("1/2/2000", "Jan 1 1970 1:00 PM"). Words are matched exactly and case-sensitively; anything
// it does not know makes the text invalid.

#include <cstddef>

namespace Calyxa::Orl::AS3 {

struct DateParseResult {
  bool valid = true;
  bool yearSeen = false;
  bool monthSeen = false;
  bool dateSeen = false;
  bool timeSeen = false;
  bool zoneSeen = false;
  double month = -1;
  double date = -1;
  double year = -1;
  int weekday = -1;  // read, never checked against the date
  double zoneOffset = 0;  // milliseconds east of UTC
  double hours = 0;
  double minutes = 0;
  double seconds = 0;

  // Reads the text left to right; stops at its end or at the first token it cannot take. Digit
  // runs are read as doubles, so no length of digits overflows.
  void Parse(const char* text, size_t size);
  // The time value, or NaN for an invalid text (no year, month or date, or a token refused); a
  // text without a zone is taken in defaultZone (milliseconds east of UTC, no daylight hour).
  double GetTime(double defaultZone) const;
};

}  // namespace Calyxa::Orl::AS3
