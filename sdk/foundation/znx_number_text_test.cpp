/*
 * Checks the text-number readers against scanf-like expectations. A table of integer scans
 * records, for each text, the result, the value and how far the cursor moved. The leading-number
 * readers are checked to saturate at the bounds the caller passes, to give 0 for text without a
 * number, and to read only '.' as the decimal point.
 */
#include "sdk/foundation/znx_number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Width counts the sign but not the leading blanks: "-123" with width 2 reads "-1", and " 12345"
// with width 2 consumes 3 characters for the value 12.
TEST(ZnxNumberText, ScanIntegerLikeFieldWidths) {
  const struct {
    const char* text;
    int width;
    bool ok;
    int64_t value;
    size_t consumed;
  } cases[] = {
      {"123", 0, true, 123, 3},
      {"  -45x", 0, true, -45, 5},
      {"+7", 0, true, 7, 2},
      {"12345", 2, true, 12, 2},
      {" 12345", 2, true, 12, 3},
      {"-123", 2, true, -1, 2},
      {"-", 0, false, 0, 0},
      {"x1", 0, false, 0, 0},
      {"", 0, false, 0, 0},
      {"99999999999999999999999", 0, true, std::numeric_limits<int64_t>::max(), 23},
      {"-99999999999999999999999", 0, true, std::numeric_limits<int64_t>::min(), 24},
      {"-9223372036854775808", 0, true, std::numeric_limits<int64_t>::min(), 20},
  };
  for (const auto& c : cases) {
    const char* p = c.text;
    int64_t v = 0;
    EXPECT_EQ(ZnxScanInteger(p, c.width, v), c.ok) << c.text;
    EXPECT_EQ(static_cast<size_t>(p - c.text), c.consumed) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // A null cursor is answered with false rather than read.
  const char* null = nullptr;
  int64_t v;
  EXPECT_FALSE(ZnxScanInteger(null, 0, v));
}

TEST(ZnxNumberText, LeadingNumbersSaturate) {
  EXPECT_EQ(ZnxLeadingInteger("300", -128, 127), 127);
  EXPECT_EQ(ZnxLeadingInteger("-300", -128, 127), -128);
  EXPECT_EQ(ZnxLeadingInteger("12abc", -128, 127), 12);
  EXPECT_EQ(ZnxLeadingInteger("abc", -128, 127), 0);
  EXPECT_EQ(ZnxLeadingInteger(nullptr, -128, 127), 0);
  // The unsigned reader clamps a negative number to 0, its lower bound.
  EXPECT_EQ(ZnxLeadingUnsigned("-5", 255), 0u);
  EXPECT_EQ(ZnxLeadingUnsigned("18446744073709551616", UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(ZnxLeadingDouble(" 2.5e2x"), 250.0);
  EXPECT_EQ(ZnxLeadingDouble("-.5"), -0.5);
  EXPECT_EQ(ZnxLeadingDouble("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ZnxLeadingDouble("-1e999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(ZnxLeadingDouble("1e-999"), 0.0);
  EXPECT_EQ(ZnxLeadingDouble("--1"), 0.0);
  EXPECT_EQ(ZnxLeadingDouble("1,5"), 1.0);  // never a locale's decimal comma
  EXPECT_TRUE(std::isnan(ZnxLeadingDouble("nan")));
}

}  // namespace
