/*
 * Checks NumberUtil's special values, StringToNumber and StringToInteger (results and consumed
 * byte counts), ReadHexDigits' cursor handling and the leading-space helpers. It also checks
 * UrlCodec's form encoding, encodeURI in both modes, escaping with a character class, and URL
 * decoding. Each table row carries its own expected value so a failure names its text.
 */
#include "uikit/kernel/number_util.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/url_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace Calyxa {
namespace {

class NumberTextTest : public Testing::KitTest {};

struct ToNumberCase {
  std::string text;
  // The NaN check uses isnan because NaN never compares equal.
  double expected;  // NaN: expect NaN
  size_t consumed;
};

// Checks the exact NaN bit pattern and that the zero tests tell the signs apart.
TEST(NumberUtil, SpecialValuesByTheirBits) {
  uint64_t bits;
  const double nan = NumberUtil::NaN();
  std::memcpy(&bits, &nan, 8);
  EXPECT_EQ(bits, 0xFFF8000000000000ull);
  EXPECT_TRUE(NumberUtil::IsNaN(nan));
  EXPECT_FALSE(NumberUtil::IsNaN(NumberUtil::PositiveInfinity()));
  EXPECT_TRUE(NumberUtil::IsNegativeZero(-0.0));
  EXPECT_FALSE(NumberUtil::IsNegativeZero(0.0));
  EXPECT_TRUE(NumberUtil::IsPositiveZero(NumberUtil::PositiveZero()));
  EXPECT_FALSE(NumberUtil::IsPositiveZero(-0.0));
  EXPECT_EQ(NumberUtil::NegativeInfinity(), -HUGE_VAL);
}

// "1e" stops before the exponent that has no digits. "1e400" overflows to infinity and "1e-400"
// underflows to 0.
TEST(NumberUtil, StringToNumberTable) {
  const double nan = std::nan("");
  const ToNumberCase cases[] = {
      {"  -Infinity", -HUGE_VAL, 11},
      {"Infinityx", HUGE_VAL, 8},
      {"+Infinity", HUGE_VAL, 9},
      {"infinity", nan, 0},
      {"abc", nan, 0},
      {"   ", nan, 3},
      {"", nan, 0},
      {"12.5e1x", 125, 6},
      {"-.5", -0.5, 3},
      {"1e", 1, 1},
      {"\xE2\x80\x83" "7", 7, 4},  // EM SPACE, three bytes
      {"1e400", HUGE_VAL, 5},
      {"1e-400", 0, 6},
      {"0.1", 0.1, 3},
      // Decimal only: a hexadecimal text reads as its leading zero.
      {"0x1A", 0, 1},
      {" -0X1p3", -0.0, 3},
  };
  for (const ToNumberCase& c : cases) {
    // Starting at 99 makes a call that never sets consumed fail.
    size_t consumed = 99;
    const double v = NumberUtil::StringToNumber(c.text.data(), c.text.size(), &consumed);
    if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(v)) << c.text;
    else EXPECT_EQ(v, c.expected) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

TEST(NumberUtil, StringToNumberStaysInsideTheGivenLength) {
  const char text[] = "12345";
  size_t consumed = 0;
  // Only the first 2 bytes of "12345" are read, giving 12.
  EXPECT_EQ(NumberUtil::StringToNumber(text, 2, &consumed), 12);
  EXPECT_EQ(consumed, 2u);
}

struct ToIntegerCase {
  std::string text;
  int radix;
  double expected;
  size_t consumed;
};

// "077" with radix 0 is decimal 77, since no octal prefix exists. The last two rows are 2^100 - 1
// and 2^180 - 1 in all-ones digit runs, and each rounds up to the next power of two.
TEST(NumberUtil, StringToIntegerTable) {
  const double nan = std::nan("");
  const double two53 = 9007199254740992.0;
  const ToIntegerCase cases[] = {
      {"0x1A", 0, 26, 4},
      {"077", 0, 77, 3},
      {"  -12px", 0, -12, 5},
      {"0x", 0, nan, 0},
      {"10", 1, nan, 0},
      {"10", 37, nan, 0},
      {"   ", 10, 0, 3},
      {"zz", 36, 35 * 36 + 35, 2},
      {"0X10", 16, 16, 4},
      {"0x10", 10, 0, 1},
      {"+7", 8, 7, 2},
      {"9", 8, nan, 0},
      // 2^53 + 1 is a tie between 2^53 and 2^53 + 2: it goes to the even mantissa.
      {"0x20000000000001", 0, two53, 16},
      // 2^53 + 3 ties between 2^53 + 2 and 2^53 + 4: even is 2^53 + 4.
      {"0x20000000000003", 16, two53 + 4, 16},
      // Just above a tie rounds up.
      {"0x200000000000011", 16, (two53 + 2) * 16, 17},
      {std::string(100, '1'), 2, std::ldexp(1.0, 100), 100},
      {"0" + std::string(60, '7'), 8, std::ldexp(1.0, 180), 61},
  };
  for (const ToIntegerCase& c : cases) {
    size_t consumed = 99;
    const double v = NumberUtil::StringToInteger(c.text.data(), c.text.size(), c.radix, &consumed);
    // NaN rows leave consumed unchecked.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(v)) << c.text;
    } else {
      EXPECT_EQ(v, c.expected) << c.text << " radix " << c.radix;
      EXPECT_EQ(consumed, c.consumed) << c.text;
    }
  }
}

TEST(NumberUtil, HexDigitsPutTheCursorBackWhenShort) {
  const char text[] = "4aZ";
  const char* cursor = text;
  // Both digits found: value 0x4A and the cursor moves past them.
  EXPECT_EQ(ReadHexDigits(&cursor, text + 3, 2), 0x4A);
  EXPECT_EQ(cursor, text + 2);
  cursor = text;
  // Only one digit fits before the end, so the cursor stays at text.
  EXPECT_EQ(ReadHexDigits(&cursor, text + 1, 2), 0x4);
  EXPECT_EQ(cursor, text);
}

TEST_F(NumberTextTest, LeadingSpaces) {
  // Space, tab and EM SPACE are 3 characters in 5 bytes.
  EXPECT_EQ(CountLeadingSpaces(String(" \t\xE2\x80\x83x")), 3u);
  EXPECT_EQ(CountLeadingSpaces(String("  ")), 2u);
  const char text[] = "\xE2\x80\x83 a";
  EXPECT_EQ(SkipLeadingSpaces(text, 5), text + 4);
  EXPECT_EQ(SkipLeadingSpaces(text, 4), text + 4);
  EXPECT_EQ(SkipLeadingSpaces(text, 2), text);  // a cut character is not a space
}

// Each byte of a multibyte character is escaped on its own, and the result is appended after "x=".
TEST_F(NumberTextTest, FormEncodingEscapesEveryNonAlphanumericByte) {
  String out("x=");
  const std::string in = "a b/\xC3\xA9";
  UrlCodec::EncodeForm(in.data(), in.size(), &out);
  EXPECT_STREQ(out.ToCStr(), "x=a%20b%2F%C3%A9");
  // Longer than one chunk.
  String longOut;
  const std::string spaces(100, ' ');
  UrlCodec::EncodeForm(spaces.data(), spaces.size(), &longOut);
  // Each space becomes "%20", so 100 spaces give 300 bytes.
  EXPECT_EQ(longOut.GetSize(), 300u);
}

struct UriCase {
  std::string in;
  const char* uri;        // encodeURI; null = fails
  const char* component;  // encodeURIComponent; null = fails
};

// encodeURI keeps the reserved characters that the component mode escapes. A surrogate pair
// written as two three-byte forms is joined into one four-byte code point, and an unpaired
// surrogate makes both modes fail.
TEST_F(NumberTextTest, EncodeUriTable) {
  const UriCase cases[] = {
      {" ", "%20", "%20"},
      {"?", "?", "%3F"},
      {"a#b$&+,/:;=?@c", "a#b$&+,/:;=?@c", "a%23b%24%26%2B%2C%2F%3A%3B%3D%3F%40c"},
      {"!'()*-._~Az09", "!'()*-._~Az09", "!'()*-._~Az09"},
      {"\xC3\xA9", "%C3%A9", "%C3%A9"},
      {"%", "%25", "%25"},
      {"\xF0\x9F\x98\x80", "%F0%9F%98%80", "%F0%9F%98%80"},
      // U+D83D U+DE00 written as two three-byte forms: one code point.
      {"\xED\xA0\xBD\xED\xB8\x80", "%F0%9F%98%80", "%F0%9F%98%80"},
      {"\xED\xB8\x80", nullptr, nullptr},       // lone low surrogate
      {"a\xED\xA0\xBD", nullptr, nullptr},      // high surrogate at the end
      {"\xED\xA0\xBDx", nullptr, nullptr},      // high surrogate then a letter
  };
  for (const UriCase& c : cases) {
    for (const bool component : {false, true}) {
      StringBuffer out;
      const char* expected = component ? c.component : c.uri;
      const bool ok = UrlCodec::EncodeURI(c.in.data(), c.in.size(), &out, component);
      EXPECT_EQ(ok, expected != nullptr) << c.in << " component " << component;
      // Output is compared only on an expected success.
      if (expected && ok) {
        EXPECT_STREQ(out.ToCStr(), expected) << c.in;
      }
    }
  }
}

TEST_F(NumberTextTest, EscapeWithACharacterClass) {
  uint32_t table[4] = {};
  // A 128-bit set: byte c sets bit c & 31 of word c >> 5.
  for (const char c : std::string("abc@")) table[c >> 5] |= 1u << (c & 31);
  const std::string in = "ab d@\xC3\xA9\xE2\x82\xAC";
  StringBuffer wide;
  // With false, characters outside the set are written as %XX below 256 and as %uXXXX above; 'd'
  // is outside the set, so it becomes %64.
  UrlCodec::Escape(in.data(), in.size(), &wide, table, false);
  EXPECT_STREQ(wide.ToCStr(), "ab%20%64@%E9%u20AC");
  StringBuffer bytes;
  // With true, each UTF-8 byte is escaped separately.
  UrlCodec::Escape(in.data(), in.size(), &bytes, table, true);
  EXPECT_STREQ(bytes.ToCStr(), "ab%20%64@%E9%E2%82%AC");
}

TEST_F(NumberTextTest, UrlDecodingDropsBadEscapesAndStopsAtTheEnd) {
  struct DecodeCase {
    std::string in;
    const char* out;
  } cases[] = {
      {"%41%4a%zz", "AJ"},
      {"%41%4a%2 ", "AJ"},
      {"a+b%20c", "a+b c"},
      {"x%", "x"},
      {"x%4", "x"},
  };
  for (const DecodeCase& c : cases) {
    // Copy to an exact-size heap block so a read past the end shows under the sanitizer.
    std::string exact = c.in;
    String out;
    UrlCodec::DecodeUrl(exact.data(), exact.size(), &out);
    EXPECT_STREQ(out.ToCStr(), c.out) << c.in;
  }
}

}  // namespace
}  // namespace Calyxa
