// Number text in the "C" conventions whatever locale the application took for itself.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "sdk/foundation/znx_comma_locale_test_support.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_string.h"

namespace {

// One printf-style request: a conversion letter ('f', 'e' or 'g') and its precision.
struct FormatCase {
  double value;
  char conversion;
  int precision;
};

// Covers a fixed value needing hundreds of digits, 17-digit 'g', the points where 'g' switches to
// exponent form (1e-5, 1e6), zero in 'e', and both infinities.
constexpr FormatCase kFormatCases[] = {
    {1.5, 'f', 6},        {-0.125, 'f', 2},  {3.125, 'f', 2},   {1e300, 'f', 6},
    {0.1, 'g', 17},       {1.0 / 3.0, 'g', 17}, {6.02214076e23, 'g', 6}, {1e-5, 'g', 6},
    {100000.0, 'g', 6},   {1e6, 'g', 6},     {-2.5e-7, 'e', 3},  {0.0, 'e', 6},
    {std::numeric_limits<double>::infinity(), 'f', 6},
    {-std::numeric_limits<double>::infinity(), 'g', 6},
};

// The C library's own text in the "C" locale, before any test changes the locale.
std::string PrintfText(const FormatCase& c) {
  // The format is built from the case, so "%.*f" takes the precision as an argument.
  const char format[] = {'%', '.', '*', c.conversion, '\0'};
  char text[400];
  std::snprintf(text, sizeof text, format, c.precision, c.value);
  return text;
}

TEST(NumberText, FormatDoubleWritesWhatPrintfWritesInTheCLocale) {
  for (const FormatCase& c : kFormatCases) {
    char text[400];
    const int length = ZnxFormatDouble(text, sizeof text, c.value, c.conversion, c.precision);
    EXPECT_EQ(text, PrintfText(c)) << c.value << " " << c.conversion << c.precision;
    EXPECT_EQ(length, static_cast<int>(PrintfText(c).size()));
  }
  // Cut to the buffer, NUL included; nothing written into an empty one.
  char small[4] = {'x', 'x', 'x', 'x'};
  // Unlike snprintf, the result is the length actually written after the cut, 3, not the full
  // length.
  EXPECT_EQ(ZnxFormatDouble(small, sizeof small, 12.5, 'f', 6), 3);
  EXPECT_STREQ(small, "12.");
  // A size of zero writes nothing, so the earlier text stays.
  EXPECT_EQ(ZnxFormatDouble(small, 0, 12.5, 'f', 6), 0);
  EXPECT_STREQ(small, "12.");
}

class NumberTextUnderCommaLocale : public ZnxCommaDecimalLocaleTest {};

TEST_F(NumberTextUnderCommaLocale, TextsKeepThePoint) {
  char probe[16];
  std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
  // Guards the premise: if printf did not use a comma under this locale, the later checks would
  // prove nothing.
  ASSERT_STREQ(probe, "1,5") << "the locale is in effect";

  char text[64];
  ZnxFormatDouble(text, sizeof text, 1.5, 'f', 6);
  EXPECT_STREQ(text, "1.500000");
  ZnxFormatDouble(text, sizeof text, 0.25, 'g', 17);
  EXPECT_STREQ(text, "0.25");
  EXPECT_STREQ(ZnxString(2.5).Buffer(), "2.500000");
  ZnxString appended("x=");
  appended += -0.75;
  EXPECT_STREQ(appended.Buffer(), "x=-0.750000");
  EXPECT_EQ(ZnxLeadingDouble("2.5e1"), 25.0);
  // Parsing ignores the locale, so the comma ends the number at 2.
  EXPECT_EQ(ZnxLeadingDouble("2,5"), 2.0) << "a comma ends the number";
}

}  // namespace
