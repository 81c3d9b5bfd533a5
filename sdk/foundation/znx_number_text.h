#pragma once
// Reading numbers out of outside text without the C library's undefined overflow: every
// reader saturates at the limits of its result type and reads in the "C" conventions
// ('.' as the decimal point) whatever the process locale; the writer below writes that way.

#include <cstddef>
#include <cstdint>

// Like scanf's "%d" with a field width: skips leading blanks, reads an optional sign and
// digits, using at most width characters after the blanks (0: no limit). Advances the
// cursor past what was read. False, cursor unchanged, when no digit is found.
bool ZnxScanInteger(const char*& cursor, int width, int64_t& value);
// Like scanf's "%lf": blanks, sign, digits, '.', exponent, "inf"/"nan".
bool ZnxScanDouble(const char*& cursor, double& value);
// The same within [cursor, end), for callers that know where their text ends: long lines of
// many numbers are then read without measuring the rest of the line for every number.
bool ZnxScanInteger(const char*& cursor, const char* end, int64_t& value);
bool ZnxScanDouble(const char*& cursor, const char* end, double& value);

// The leading number of a text, 0 when it has none (null included); saturated to the range.
int64_t ZnxLeadingInteger(const char* text, int64_t min, int64_t max);
uint64_t ZnxLeadingUnsigned(const char* text, uint64_t max);
double ZnxLeadingDouble(const char* text);

// A double narrowed to float; beyond the float range it becomes an infinity rather than an
// undefined conversion.
float ZnxNarrowToFloat(double value);

// printf's "%.*f" (conversion 'f'), "%.*g" ('g') or "%.*e" ('e') of one double, in the "C"
// conventions whatever the locale. Writes at most size bytes, NUL included, and returns the
// length written without the NUL (0 when size is 0).
int ZnxFormatDouble(char* buffer, size_t size, double value, char conversion, int precision);
