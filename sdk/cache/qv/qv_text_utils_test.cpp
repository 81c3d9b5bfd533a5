/*
 * Checks the free text functions: character classes of both widths, byte-order marks, conversion
 * sizes against capacities, and the UTF conversions against Python's codecs over random texts. It
 * also covers both bounded printf forms and qvFixWideFormat. Fixed narrows the copy that
 * qvFixWideFormat returns unit by unit, which holds for the ASCII formats used here, and frees it.
 * Formatted runs qvVswprintf into a buffer of the given size and reports a negative result as
 * "<failed>". ReadU32 and Units unpack the binary stream the Python tool writes.
 */
#include "sdk/cache/qv/qv_text_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/cache/qv/qv_wstring.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_comma_locale_test_support.h"
#include "sdk/foundation/znx_test_tool.h"

namespace {

std::string Fixed(const char16_t* format) {
  char16_t* fixed = qvFixWideFormat(format);
  std::string narrow;
  for (const char16_t* p = fixed; *p; ++p) narrow.push_back(static_cast<char>(*p));
  ZnxFree(fixed);
  return narrow;
}

// The result is taken from the first r units, so the check does not rest on where, or whether, a
// terminator was written.
std::u16string Formatted(size_t size, const char16_t* format, ...) {
  std::vector<char16_t> buffer(size, u'#');
  va_list arguments;
  va_start(arguments, format);
  const int32_t r = qvVswprintf(buffer.data(), size, format, arguments);
  va_end(arguments);
  return r < 0 ? u"<failed>" : std::u16string(buffer.data(), static_cast<size_t>(r));
}

// Reads four bytes in host byte order; memcpy avoids an unaligned read. at moves past them.
uint32_t ReadU32(const std::string& bytes, size_t& at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  at += 4;
  return v;
}

// Pairs of bytes become units in host byte order, and an odd last byte is dropped.
std::u16string Units(const std::string& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return units;
}

}  // namespace

TEST(QvTextUtils, WideClassesCountTheExtraLetters) {
  // The tab is a control character, so it is not printable in the wide form.
  EXPECT_FALSE(qvIsPrint(u'\t'));
  EXPECT_TRUE(qvIsAlnum(char16_t(0x3005)));
  EXPECT_TRUE(qvIsGraph(char16_t(0x3005)));
  EXPECT_TRUE(qvIsAlpha(char16_t(0x3005)));
  // 0x30FC is in the extra-letter list, which punctuation leaves out.
  EXPECT_FALSE(qvIsPunct(char16_t(0x30FC)));
  EXPECT_TRUE(qvIsExtraLetter(char16_t(0x2103)));
  EXPECT_FALSE(qvIsExtraLetter(char16_t(0x2104)));  // between two list entries
  EXPECT_FALSE(qvIsExtraLetter(char16_t(0xFFFF)));  // past the last one
  for (int b = 0; b < 256; ++b) EXPECT_FALSE(qvIsExtraLetter(static_cast<char>(b))) << b;
  // Letters beyond ASCII are letters in the wide form only.
  EXPECT_TRUE(qvIsAlpha(char16_t(0x00E9)));
  EXPECT_FALSE(qvIsAlpha(static_cast<char>(0xE9)));
  EXPECT_TRUE(qvIsUpper(char16_t(0x0410)));
  EXPECT_EQ(qvToLower(char16_t(0x0410)), char16_t(0x0430));
  EXPECT_EQ(qvToUpper(char16_t(0x00E9)), char16_t(0x00C9));
  EXPECT_TRUE(qvIsDigit(u'7'));
  EXPECT_TRUE(qvIsSpace(char16_t(0x3000)));
}

// Each row gives the expected classes of one byte. 0xE9 is in none of them, since the narrow
// classes are those of the "C" locale.
TEST(QvTextUtils, NarrowClassesAreTheCLocales) {
  struct Case {
    char c;
    bool upper, lower, digit, hex, alpha, punct, space, cntrl, newline, tab;
  } const cases[] = {
      {'A', 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}, {'g', 0, 1, 0, 0, 1, 0, 0, 0, 0, 0},
      {'7', 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, {'!', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {' ', 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {'\n', 0, 0, 0, 0, 0, 0, 1, 1, 1, 0},
      {'\r', 0, 0, 0, 0, 0, 0, 1, 1, 1, 0}, {'\t', 0, 0, 0, 0, 0, 0, 1, 1, 0, 1},
      {static_cast<char>(0xE9), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(k.c)));
    EXPECT_EQ(qvIsUpper(k.c), k.upper);
    EXPECT_EQ(qvIsLower(k.c), k.lower);
    EXPECT_EQ(qvIsDigit(k.c), k.digit);
    EXPECT_EQ(qvIsHexDigit(k.c), k.hex);
    EXPECT_EQ(qvIsAlpha(k.c), k.alpha);
    EXPECT_EQ(qvIsPunct(k.c), k.punct);
    EXPECT_EQ(qvIsSpace(k.c), k.space);
    EXPECT_EQ(qvIsCntrl(k.c), k.cntrl);
    EXPECT_EQ(qvIsNewline(k.c), k.newline);
    EXPECT_EQ(qvIsTab(k.c), k.tab);
  }
  EXPECT_EQ(qvToLower('Q'), 'q');
  EXPECT_EQ(qvToUpper(static_cast<char>(0xE9)), static_cast<char>(0xE9));
  EXPECT_EQ(qvMultiByteReplacementChar(), '?');
  EXPECT_EQ(qvWideReplacementChar(), u'?');
}

TEST(QvTextUtils, ByteOrderMarks) {
  const char text[] = "\xEF\xBB\xBF" "A";
  char16_t out[4] = {};
  // Length 4 covers the mark and 'A'. Skipping the mark leaves one unit, and keeping it gives
  // U+FEFF then 'A'.
  EXPECT_EQ(qvUtf8ToWide(text, 4, out, 4, false), 1);
  EXPECT_EQ(out[0], u'A');
  EXPECT_EQ(qvUtf8ToWide(text, 4, out, 4, true), 2);
  EXPECT_EQ(out[0], char16_t(0xFEFF));
  EXPECT_EQ(out[1], u'A');
  // With two bytes there is no room for a mark: the bytes decode as they are (one truncated
  // sequence, one replacement character).
  EXPECT_EQ(qvUtf8ToWide(text, 2, out, 4, false), 1);
  EXPECT_EQ(out[0], char16_t(0xFFFD));
  // -1: up to and including the terminator.
  EXPECT_EQ(qvUtf8ToWide(text, -1, out, 4, false), 2);
  EXPECT_EQ(out[1], u'\0');
  EXPECT_EQ(qvUtf8BomLength(text, -1), 3);
  EXPECT_EQ(qvUtf8BomLength(text, 2), 0);
  // 'A' fails the first byte test, so nothing after it is read.
  EXPECT_EQ(qvUtf8BomLength("AB", -1), 0);
  EXPECT_EQ(qvUtf8BomLength(nullptr, -1), 0);
}

TEST(QvTextUtils, ConversionSizesAndCapacities) {
  const char* text = "h\xC3\xA9llo";  // five characters, six bytes
  EXPECT_EQ(qvMultiByteToWide(text, -1, nullptr, 0), 5);
  char16_t wide[8];
  EXPECT_EQ(qvMultiByteToWide(text, -1, wide, 5), 0);  // no room for the terminator
  EXPECT_EQ(qvMultiByteToWide(text, -1, wide, 6), 5);
  EXPECT_EQ(std::u16string(wide), u"h\u00e9llo");
  EXPECT_EQ(qvMultiByteToWide(nullptr, -1, wide, 6), 0);

  bool exact = false;
  // The multibyte forms ignore sourceLength and read to the terminator; é takes two bytes, so the
  // result is six.
  EXPECT_EQ(qvWideToMultiByte(u"h\u00e9llo", 0, nullptr, 0, &exact), 6);
  EXPECT_TRUE(exact);
  char narrow[8];
  // A capacity of 6 equals the byte count and leaves no room for the terminator, so nothing is
  // written and 0 comes back.
  EXPECT_EQ(qvWideToMultiByte(u"h\u00e9llo", 0, narrow, 6, &exact), 0);
  EXPECT_EQ(qvWideToMultiByte(u"h\u00e9llo", 0, narrow, 7, &exact), 6);
  EXPECT_STREQ(narrow, text);
  // A lone surrogate has no multibyte form: it becomes U+FFFD and the result is not exact.
  const char16_t lone[] = {u'a', char16_t(0xD800), u'b', 0};
  // 'a', the three bytes of U+FFFD and 'b' make five.
  EXPECT_EQ(qvWideToMultiByte(lone, 0, narrow, 8, &exact), 5);
  EXPECT_FALSE(exact);
  EXPECT_STREQ(narrow, "a\xEF\xBF\xBD" "b");

  // Length 6 covers the bytes without the terminator, so no terminator unit is produced.
  EXPECT_EQ(qvUtf8ToWide(text, 6, nullptr, 0, false), 5);
  // A capacity of 4 is below the five units needed.
  EXPECT_EQ(qvUtf8ToWide(text, 6, wide, 4, false), 0);
  EXPECT_EQ(qvWideToUtf8(u"h\u00e9llo", 5, nullptr, 0), 6);
  EXPECT_EQ(qvWideToUtf8(u"h\u00e9llo", -1, narrow, 8), 7);  // the terminator counts

  // A null destination ignores maximum and returns the whole count.
  EXPECT_EQ(qvMbsToWcs(nullptr, text, 0), 5u);
  char16_t part[3] = {u'x', u'x', u'x'};
  // maximum 2 is below the count of 5, so only two units are copied. No terminator is written, so
  // part[2] keeps its 'x'.
  EXPECT_EQ(qvMbsToWcs(part, text, 2), 2u);
  EXPECT_EQ(part[0], u'h');
  EXPECT_EQ(part[1], char16_t(0xE9));
  EXPECT_EQ(part[2], u'x');
}

// The UTF-8 and UTF-16 conversions against Python's codecs over random texts: plain and
// astral text, malformed and overlong UTF-8, lone surrogates and byte-order marks.
TEST(QvTextUtils, ConversionsEqualPythonsCodecs) {
  // The test is skipped, not failed, when python3 with the struct module is not available.
  if (!ZnxHasPythonModules("struct")) GTEST_SKIP() << "python3 is needed";
  std::string cases;
  ASSERT_TRUE(ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/text_codec_cases.py", "5000"}, cases));
  size_t at = 0;
  int checked = 0;
  // Each record is one direction byte, then a 32-bit length and the source bytes, then a 32-bit
  // length and the expected bytes. Direction 1 is UTF-16 to UTF-8, 2 is UTF-8 to UTF-16 keeping a
  // byte-order mark, and anything else is UTF-8 to UTF-16 dropping it.
  while (at < cases.size()) {
    const int direction = static_cast<unsigned char>(cases[at++]);
    const uint32_t inLength = ReadU32(cases, at);
    const std::string source = cases.substr(at, inLength);
    at += inLength;
    const uint32_t outLength = ReadU32(cases, at);
    const std::string expected = cases.substr(at, outLength);
    at += outLength;
    SCOPED_TRACE(testing::Message() << "case " << checked << ", direction " << direction);
    if (direction == 1) {
      const std::u16string units = Units(source);
      // A first call with no destination gives the size. The output is sized to it and filled by a
      // second call, which must report the same size.
      const int32_t size = qvWideToUtf8(units.data(), static_cast<int32_t>(units.size()), nullptr, 0);
      std::string out(static_cast<size_t>(size), '\0');
      if (size > 0) {
        ASSERT_EQ(qvWideToUtf8(units.data(), static_cast<int32_t>(units.size()), out.data(), size), size);
      }
      ASSERT_EQ(out, expected);
      // The wide string's UTF-8 form is the same conversion.
      ASSERT_EQ(std::string(qvWString(units.data(), static_cast<uint32_t>(units.size())).utf8Text()), expected);
    } else {
      const bool keep = direction == 2;
      const int32_t n = static_cast<int32_t>(source.size());
      const int32_t size = qvUtf8ToWide(source.data(), n, nullptr, 0, keep);
      std::u16string out(static_cast<size_t>(size), u'\0');
      if (size > 0) {
        ASSERT_EQ(qvUtf8ToWide(source.data(), n, out.data(), size, keep), size);
      }
      ASSERT_EQ(out, Units(expected));
      // The UTF-8 constructor is checked only against cases that drop the byte-order mark.
      if (!keep) {
        ASSERT_EQ(std::u16string(qvWString(source.c_str(), qvTextModeUtf8).wideText()), Units(expected));
      }
    }
    ++checked;
  }
  // A stream cut short would end the loop early and fail this count.
  EXPECT_EQ(checked, 5000);
}

TEST(QvTextUtils, NarrowPrintfLeavesRoomForOneMore) {
  char buffer[10];
  // With a buffer of 10 the result must stay below 9: eight characters are kept, and nine return
  // -1 even though they fit with the terminator.
  EXPECT_EQ(qvSnprintf(buffer, sizeof buffer, "%s", "12345678"), 8);
  EXPECT_STREQ(buffer, "12345678");
  EXPECT_EQ(qvSnprintf(buffer, sizeof buffer, "%s", "123456789"), -1);
  EXPECT_EQ(qvSnprintf(buffer, sizeof buffer, "%d-%d", 0, -5), 4);
  EXPECT_STREQ(buffer, "0--5");
  // A buffer of one byte is refused before any formatting.
  EXPECT_EQ(qvSnprintf(buffer, 1, "%s", ""), -1);
}

TEST(QvTextUtils, WidePrintfTakesNarrowLowerAndWideUpperCase) {
  // Narrow "%s" text is read as UTF-8, so C3 A9 comes out as the single unit é, and "%C" takes a
  // char16_t, here U+263A.
  EXPECT_EQ(Formatted(64, u"%s|%S|%c|%C", "n\xC3\xA9", u"w\u00e9", 'c', char16_t(0x263A)), u"n\u00e9|w\u00e9|c|\u263a");
  // "%lc" receives the character as an int, the type a char16_t is promoted to in a variadic call.
  EXPECT_EQ(Formatted(64, u"%ls|%hs|%lc", u"wide", "narrow", int(u'W')), u"wide|narrow|W");
  EXPECT_EQ(Formatted(64, u"[%-5S][%5s][%.2S]", u"ab", "cd", u"xyz"), u"[ab   ][   cd][xy]");
  EXPECT_EQ(Formatted(64, u"%d %05.1f %x %lld %%", -42, 3.14159, 255u, 1LL << 40),
            u"-42 003.1 ff 1099511627776 %");
  EXPECT_EQ(Formatted(64, u"%*d|%-*d|", 4, 7, 3, 8), u"   7|8  |");
  // A null narrow string prints as "(null)".
  EXPECT_EQ(Formatted(64, u"%s", static_cast<const char*>(nullptr)), u"(null)");
  // A byte of 0x80 or more is no character on its own.
  EXPECT_EQ(Formatted(64, u"%c", 0xE9), u"\ufffd");
  int written = 0;
  // The format is refused with nothing stored through the pointer, so written keeps 0.
  EXPECT_EQ(Formatted(64, u"a%n", &written), u"<failed>");
  EXPECT_EQ(written, 0);
  // An unknown conversion fails the whole call.
  EXPECT_EQ(Formatted(64, u"%q"), u"<failed>");
  // Room for one character besides the terminator is kept, as in the narrow form.
  EXPECT_EQ(Formatted(5, u"%S", u"abc"), u"abc");
  EXPECT_EQ(Formatted(5, u"%S", u"abcd"), u"<failed>");
}

// Under this fixture, both printf forms are still expected to write a dot as the decimal
// separator.
TEST_F(ZnxCommaDecimalLocaleTest, QvPrintfWritesNumbersInTheCForm) {
  char narrow[32];
  EXPECT_EQ(qvSnprintf(narrow, sizeof narrow, "%.1f", 1.5), 3);
  EXPECT_STREQ(narrow, "1.5");
  EXPECT_EQ(Formatted(32, u"%.2f", 2.25), u"2.25");
}

TEST(QvTextUtils, FixWideFormatSwapsOnlyPlainStringAndCharacterConversions) {
  EXPECT_EQ(Fixed(u"%-10.3s"), "%-10.3S");
  EXPECT_EQ(Fixed(u"%c"), "%C");
  // "%%" is a literal percent, so the s after it is plain text.
  EXPECT_EQ(Fixed(u"%%s"), "%%s");
  // A length modifier, or a flag other than '-', stops the scan before the letter, so these stay
  // unchanged.
  EXPECT_EQ(Fixed(u"%ls"), "%ls");
  EXPECT_EQ(Fixed(u"%+s"), "%+s");
  EXPECT_EQ(Fixed(u"%S"), "%s");
  // A lone '%' at the end is left as it is.
  EXPECT_EQ(Fixed(u"%C and %d then %5s%"), "%c and %d then %5S%");
  EXPECT_EQ(qvFixWideFormat(nullptr), nullptr);
}
