/*
 * Tests the kit's UTF-8 and case functions: a decode table of consumed bytes and results, encode
 * round trips for every sequence length, counted walks that must stop inside a cut sequence, and
 * the wide conversions. The Unicode space class is tested too, along with case pairs and, when the
 * file is installed, a comparison of the case tables with UnicodeData.txt.
 */
#include "uikit/kernel/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace Calyxa {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  uint32_t expected;
  // How far DecodeNextChar moved the cursor.
  size_t consumed;
};

TEST(UTF8, DecodeTable) {
  const DecodeCase cases[] = {
      {"ascii", "A", 0x41, 1},
      {"two bytes", "\xC3\xA9", 0xE9, 2},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"five bytes", "\xF8\x88\x80\x80\x80", 0x200000, 5},
      {"six bytes", "\xFD\xBF\xBF\xBF\xBF\xBF", 0x7FFFFFFF, 6},
      {"surrogate value", "\xED\xA0\x80", 0xD800, 3},
      {"overlong zero", "\xC0\x80", 0xFFFD, 2},
      {"overlong three", "\xE0\x80\xAF", 0xFFFD, 3},
      {"overlong six", std::string("\xFC\x80\x80\x80\x80\xAF"), 0xFFFD, 6},
      {"lone continuation", "\x80" "A", 0xFFFD, 1},
      {"FE", "\xFE", 0xFFFD, 1},
      {"FF", "\xFF", 0xFFFD, 1},
      {"cut by zero", std::string("\xE2\x82\0", 3), 0, 2},
      {"cut by ascii", "\xE2\x82" "A", 0xFFFD, 2},
      {"terminator", std::string("\0", 1), 0, 1},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A std::string copy keeps embedded zeros and still puts a terminator after the bytes, since
    // DecodeNextChar without an end reads up to one.
    std::string text = c.bytes;
    const char* cursor = text.c_str();
    EXPECT_EQ(UTF8::DecodeNextChar(&cursor), c.expected);
    EXPECT_EQ(size_t(cursor - text.c_str()), c.consumed);
  }
}

TEST(UTF8, LoneContinuationThenTheNextCharacter) {
  const char* text = "\x80\xC3\xA9";
  // A replacement for a lone continuation consumes only that byte, leaving the next sequence
  // whole.
  EXPECT_EQ(UTF8::DecodeNextChar(&text), 0xFFFDu);
  EXPECT_EQ(UTF8::DecodeNextChar(&text), 0xE9u);
}

TEST(UTF8, EncodeRoundTripsEverySequenceLength) {
  // One value per size boundary, from 1 to 6 bytes. A room of 7 fits the largest, and the zeroed
  // buffer ends each decode.
  for (uint32_t ch : {0x0u + 0x24, 0xA2u, 0x20ACu, 0xFFFFu, 0x10348u, 0x1FFFFFu, 0x3FFFFFFu, 0x7FFFFFFFu}) {
    char buffer[8] = {};
    ptrdiff_t position = 0;
    UTF8::EncodeChar(buffer, 7, &position, ch);
    ASSERT_EQ(position, ptrdiff_t(UTF8::GetEncodedCharSize(ch))) << std::hex << ch;
    const char* cursor = buffer;
    EXPECT_EQ(UTF8::DecodeNextChar(&cursor), ch);
  }
  EXPECT_EQ(UTF8::GetEncodedCharSize(0x80000000u), 0u);
}

TEST(UTF8, EncodeWritesNothingWithoutRoom) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  ptrdiff_t position = 1;
  // From position 1 with room 3 only two bytes remain, fewer than the euro sign's three; with room
  // 4 it fits at 1..3.
  UTF8::EncodeChar(buffer, 3, &position, 0x20AC);  // two bytes of room left
  EXPECT_EQ(position, 1);
  EXPECT_EQ(std::string(buffer, 4), "xxxx");
  UTF8::EncodeChar(buffer, 4, &position, 0x20AC);
  EXPECT_EQ(position, 4);
  position = 0;
  UTF8::EncodeChar(buffer, 4, &position, 0x80000000u);
  EXPECT_EQ(position, 0);
}

TEST(UTF8, LengthAndByteIndex) {
  const char* text = "h\xC3\xA9llo \xE2\x82\xAC!";  // 8 characters, 11 bytes
  EXPECT_EQ(UTF8::GetLength(text), 8);
  EXPECT_EQ(UTF8::GetLength(text, 11), 8);
  EXPECT_EQ(UTF8::GetByteIndex(2, text), 3);
  // Character 7 ('!') starts at byte 10: h 1, é 2, "llo " 4, € 3.
  EXPECT_EQ(UTF8::GetByteIndex(7, text, 11), 10);
  EXPECT_EQ(UTF8::GetByteIndex(50, text, 11), 11);
  EXPECT_EQ(UTF8::GetCharAt(6, text), 0x20ACu);
  EXPECT_EQ(UTF8::GetCharAt(1, text, 11), 0xE9u);
  // A zero inside a counted text is a character of its own.
  EXPECT_EQ(UTF8::GetLength("a\0b", 3), 3);
}

TEST(UTF8, CountedWalkStopsAtTheEndInsideASequence) {
  // The text is cut after the lead byte of a three-byte sequence; the bytes after the count
  // look like continuations and must not be taken.
  const char text[] = "ab\xE2\x82\xAC";
  // CharBytes stops at the count of 3, so E2 is one character of one byte.
  EXPECT_EQ(UTF8::GetLength(text, 3), 3);
  EXPECT_EQ(UTF8::GetByteIndex(3, text, 3), 3);
  EXPECT_EQ(UTF8::GetCharAt(2, text, 3), 0xFFFDu);
  char16_t wide[8];
  // With a count of 4, E2 82 is cut by the end, so it becomes one U+FFFD unit and the walk stops
  // there.
  EXPECT_EQ(UTF8::DecodeToWide(wide, 7, text, 4), 3);
  EXPECT_EQ(wide[2], 0xFFFD);
  EXPECT_EQ(wide[3], 0);
}

TEST(UTF8, DecodeToWide) {
  char16_t wide[16];
  // U+1F600 and U+FFFF become U+FFFD; the overlong zero does too.
  const char* text = "a\xF0\x9F\x98\x80" "b\xEF\xBF\xBF\xC0\x80";
  // a, U+1F600 -> FFFD, b, U+FFFF -> FFFD, C0 80 -> FFFD: five units.
  ASSERT_EQ(UTF8::DecodeToWide(wide, 15, text), 5);
  EXPECT_EQ(std::u16string(wide), std::u16string(u"a\uFFFDb\uFFFD\uFFFD"));
  EXPECT_EQ(UTF8::DecodeToWide(wide, 2, "abcdef"), 2);
  EXPECT_EQ(std::u16string(wide), u"ab") << "count units, then the terminator";
  wide[0] = u'z';
  EXPECT_EQ(UTF8::DecodeToWide(wide, 0, "abc"), 0);
  EXPECT_EQ(wide[0], u'z');
  ASSERT_EQ(UTF8::DecodeToWide(wide, 15, "a\0b", 3), 3);
  EXPECT_EQ(wide[1], 0);
  EXPECT_EQ(wide[2], u'b');
}

TEST(UTF8, EncodeWide) {
  const char16_t* wide = u"\u00E9t\u20AC";
  const ptrdiff_t bytes = UTF8::GetWideEncodedLength(wide);
  EXPECT_EQ(bytes, 6);
  char buffer[16];
  // é 2, t 1, € 3: exactly six bytes of room.
  UTF8::EncodeWide(buffer, bytes, wide);
  EXPECT_STREQ(buffer, "\xC3\xA9t\xE2\x82\xAC");
  UTF8::EncodeWide(buffer, 4, wide);
  // With room 4, é and t fill 3 bytes, and the euro sign needs 3 more but only 1 is left.
  EXPECT_STREQ(buffer, "\xC3\xA9t") << "the euro sign does not fit and is skipped";
  UTF8::EncodeWide(buffer, 16, wide, 2);
  EXPECT_STREQ(buffer, "\xC3\xA9t");
  EXPECT_EQ(WideStringLength(wide), 3u);
}

TEST(UnicodeSpace, Class) {
  for (uint32_t ch : {0x09u, 0x0Du, 0x20u, 0x2000u, 0x200Bu, 0x2028u, 0x2029u, 0x205Fu, 0x3000u}) {
    EXPECT_TRUE(IsUnicodeSpace(ch)) << std::hex << ch;
  }
  // The values just outside the ranges (0x08, 0x0E, 0x200C) check the boundaries.
  for (uint32_t ch : {0x08u, 0x0Eu, 0xA0u, 0x85u, 0x1680u, 0x202Fu, 0x200Cu, 0x41u}) {
    EXPECT_FALSE(IsUnicodeSpace(ch)) << std::hex << ch;
  }
}

TEST(CaseMapping, Pairs) {
  struct Pair {
    uint32_t from, to;
  };
  for (Pair p : {Pair{'A', 'a'}, Pair{0x130, 0x69}, Pair{0x10A0, 0x10D0}, Pair{0x178, 0xFF}, Pair{0x1F59, 0x1F51},
                 Pair{0x1F5A, 0x1F5A}, Pair{0x1FEC, 0x1FE5}, Pair{0xFF21, 0xFF41}, Pair{'a', 'a'}, Pair{0x10041, 0x61}}) {
    EXPECT_EQ(ToLowerChar(p.from), p.to) << std::hex << p.from;
  }
  for (Pair p : {Pair{'z', 'Z'}, Pair{0xFF, 0x178}, Pair{0xDF, 0xDF}, Pair{0xB5, 0xB5}, Pair{0x17F, 0x53},
                 Pair{0x3C2, 0x3A3}, Pair{0x131, 0x49}, Pair{0x24E9, 0x24CF}, Pair{'Z', 'Z'}}) {
    EXPECT_EQ(ToUpperChar(p.from), p.to) << std::hex << p.from;
  }
  EXPECT_EQ(ToUpperAscii('q'), 'Q');
  EXPECT_EQ(ToUpperAscii('\xE9'), '\xE9');
}

// Against the Unicode Character Database, where Debian's unicode-data installs it. The kit's
// tables are an old, simple subset: every mapping they make must be one of the database's
// simple mappings, and across Latin-1 and the basic Cyrillic and Greek blocks they must make
// every database mapping that stays within 16 bits.
TEST(CaseMapping, AgreesWithTheUnicodeCharacterDatabase) {
  std::ifstream file("/usr/share/unicode/UnicodeData.txt");
  if (!file) GTEST_SKIP() << "UnicodeData.txt is not installed";
  // Zero means no mapping; fields 12 and 13 of each line are the simple uppercase and lowercase
  // mappings.
  uint32_t lower[0x10000] = {}, upper[0x10000] = {};
  std::string line;
  while (std::getline(file, line)) {
    std::string fields[15];
    std::stringstream row(line);
    for (std::string& f : fields) std::getline(row, f, ';');
    const uint32_t code = uint32_t(std::strtoul(fields[0].c_str(), nullptr, 16));
    if (code > 0xFFFF) continue;
    if (!fields[12].empty()) upper[code] = uint32_t(std::strtoul(fields[12].c_str(), nullptr, 16));
    if (!fields[13].empty()) lower[code] = uint32_t(std::strtoul(fields[13].c_str(), nullptr, 16));
  }
  int checked = 0;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    // The kit keeps the Georgian capitals' pre-4.1 pairing with the Mkhedruli letters
    // (U+10D0...), which the database has since moved to the Nuskhuri letters (U+2D00...).
    if (u >= 0x10A0 && u <= 0x10C5) {
      EXPECT_EQ(ToLowerChar(u), u + 48);
      ++checked;
      continue;
    }
    if (ToLowerChar(u) != u) {
      EXPECT_EQ(ToLowerChar(u), lower[u]) << std::hex << u;
      ++checked;
    }
    if (ToUpperChar(u) != u) {
      EXPECT_EQ(ToUpperChar(u), upper[u]) << std::hex << u;
      ++checked;
    }
  }
  // The total fixes how many mappings the tables make, so a mapping gained or lost fails here even
  // where it agrees with the database.
  EXPECT_EQ(checked, 676 + 640);
  // Blocks where the kit's tables are complete.
  for (uint32_t u : {0x41u, 0x5Au, 0xC0u, 0xDEu, 0x391u, 0x3ABu, 0x400u, 0x42Fu, 0x531u, 0x556u, 0xFF21u}) {
    EXPECT_EQ(ToLowerChar(u), lower[u]) << std::hex << u;
    EXPECT_EQ(ToUpperChar(lower[u]), u) << std::hex << u;
  }
  // Latin Extended-A is compared only where the database has a mapping.
  for (uint32_t u = 0x100; u < 0x180; ++u) {
    if (lower[u]) {
      EXPECT_EQ(ToLowerChar(u), lower[u]) << std::hex << u;
    }
    if (upper[u]) {
      EXPECT_EQ(ToUpperChar(u), upper[u]) << std::hex << u;
    }
  }
}

}  // namespace
}  // namespace Calyxa
