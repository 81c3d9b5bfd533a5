#include "sdk/foundation/znx_text_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sdk/foundation/znx_alloc.h"

namespace {

std::u16string ToWide(const char* text, uint64_t* count = nullptr) {
  char16_t* out = reinterpret_cast<char16_t*>(1);
  ZnxUtf8ToWide(text, out, count);
  std::u16string s = out ? std::u16string(out) : std::u16string();
  ZnxFree(out);
  return s;
}

std::string ToUtf8(const char16_t* text, uint64_t* count = nullptr) {
  char* out = nullptr;
  ZnxWideToUtf8(text, out, count);
  std::string s = out ? std::string(out) : std::string();
  ZnxFree(out);
  return s;
}

struct KnownEncoding {
  const char* utf8;
  std::u16string utf16;
};

// Reference encodings worked out by hand from the code points.
const KnownEncoding kKnown[] = {
    {"", u""},
    {"plain ASCII", u"plain ASCII"},
    {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},                         // two-byte
    {"\xE2\x82\xAC" "5", u"\u20AC" "5"},                              // three-byte
    {"\xEF\xBF\xBF", u"\uFFFF"},                                     // last BMP
    {"\xF0\x9D\x84\x9E", std::u16string{char16_t(0xD834), char16_t(0xDD1E)}},  // U+1D11E
    {"a\xF0\x9F\x98\x80z", std::u16string{u'a', char16_t(0xD83D), char16_t(0xDE00), u'z'}},
    {"\xF4\x8F\xBF\xBF", std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},  // U+10FFFF
    {"\xF0\x90\x80\x80", std::u16string{char16_t(0xD800), char16_t(0xDC00)}},  // U+10000
};

TEST(ZnxTextConversion, KnownEncodingsBothWays) {
  for (const auto& k : kKnown) {
    SCOPED_TRACE(k.utf8);
    EXPECT_EQ(ToWide(k.utf8), k.utf16);
    EXPECT_EQ(ToUtf8(k.utf16.c_str()), k.utf8);
    // The "ANSI" code page is UTF-8 here.
    char16_t* w = nullptr;
    ZnxAnsiToWide(k.utf8, w);
    EXPECT_EQ(std::u16string(w), k.utf16);
    ZnxFree(w);
    char* a = nullptr;
    ZnxWideToAnsi(k.utf16.c_str(), a);
    EXPECT_STREQ(a, k.utf8);
    ZnxFree(a);
  }
}

TEST(ZnxTextConversion, MalformedInputIsReplaced) {
  const char16_t R = 0xFFFD;
  struct Case {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"\xC3", {R}},                            // truncated at the end
      {"\xE2\x82" "A", {R, u'A'}},              // truncated, next byte decoded afresh
      {"\xC0\x80", {R, R}},                     // overlong lead byte
      {"\xE0\x80\xAF", {R, R, R}},              // overlong three-byte form
      {"\xED\xA0\x80", {R, R, R}},              // encoded surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},       // above U+10FFFF
      {"\xFF" "x\x80", {R, u'x', R}},           // bytes that never start a sequence
      {"\xF0\x9F\x98", {R}},                    // one replacement for a maximal subpart
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.utf8)));
    EXPECT_EQ(ToWide(c.utf8), c.utf16);
  }
  // Unpaired surrogates, high or low, anywhere.
  const char16_t lone[] = {0xD800, u'x', 0xDC00, 0xDBFF, 0};
  EXPECT_EQ(ToUtf8(lone), "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ZnxTextConversion, NullInputAllocatesNothing) {
  uint64_t count = 77;
  char16_t* w = reinterpret_cast<char16_t*>(1);
  char* a = reinterpret_cast<char*>(1);
  ZnxUtf8ToWide(nullptr, w, &count);
  EXPECT_EQ(w, nullptr);
  ZnxWideToUtf8(nullptr, a, &count);
  EXPECT_EQ(a, nullptr);
  a = reinterpret_cast<char*>(1);
  ZnxWideToAnsi(nullptr, a, &count);
  EXPECT_EQ(a, nullptr);
  w = reinterpret_cast<char16_t*>(1);
  ZnxAnsiToWide(nullptr, w, &count);
  EXPECT_EQ(w, nullptr);
  a = reinterpret_cast<char*>(1);
  ZnxAnsiToUtf8(nullptr, a, &count);
  EXPECT_EQ(a, nullptr);
  a = reinterpret_cast<char*>(1);
  ZnxUtf8ToAnsi(nullptr, a, &count);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(count, 77u);
}

TEST(ZnxTextConversion, CountsDescribeTheBlockOrTheInput) {
  uint64_t c = 0;
  char16_t* w = nullptr;
  char* a = nullptr;

  // The empty text: a block holding only the terminator.
  ZnxUtf8ToWide("", w, &c);
  EXPECT_EQ(c, 1u);
  EXPECT_EQ(w[0], 0);
  ZnxFree(w);
  ZnxAnsiToWide("", w, &c);
  EXPECT_EQ(c, 1u);
  ZnxFree(w);
  ZnxWideToUtf8(u"", a, &c);
  EXPECT_EQ(c, 8u);
  ZnxFree(a);
  ZnxWideToAnsi(u"", a, &c);
  EXPECT_EQ(c, 2u);
  ZnxFree(a);
  ZnxAnsiToUtf8("", a, &c);
  EXPECT_EQ(c, 1u);
  ZnxFree(a);
  ZnxUtf8ToAnsi("", a, &c);
  EXPECT_EQ(c, 1u);
  EXPECT_STREQ(a, "");
  ZnxFree(a);

  // Three-byte characters: the count is the byte length + 1, not the character count.
  EXPECT_EQ(ToWide("\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", &c), u"\u20AC\u20AC\u20AC");
  EXPECT_EQ(c, 10u);

  // Surrogate pairs fit the eight-bytes-per-unit allowance.
  const char16_t pairs[] = {0xD83D, 0xDE00, 0xD83D, 0xDE01, 0};
  EXPECT_EQ(ToUtf8(pairs, &c), "\xF0\x9F\x98\x80\xF0\x9F\x98\x81");
  EXPECT_EQ(c, 8u * 4 + 8);

  // A unit above U+07FF needs three bytes: the block leaves room for them.
  ZnxWideToAnsi(u"\u4E2D\u6587\u5B57", a, &c);
  EXPECT_STREQ(a, "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97");
  EXPECT_EQ(c, 3u * 3 + 2);
  ZnxFree(a);

  // The measured size is exact, terminator included.
  ZnxAnsiToUtf8("h\xC3\xA9", a, &c);
  EXPECT_STREQ(a, "h\xC3\xA9");
  EXPECT_EQ(c, 4u);
  ZnxFree(a);
}

TEST(ZnxTextConversion, Utf8ToAnsiGrowsWhenRepairLengthensTheText) {
  uint64_t c = 0;
  char* a = nullptr;
  ZnxUtf8ToAnsi("ok", a, &c);
  EXPECT_STREQ(a, "ok");
  EXPECT_EQ(c, 3u);
  ZnxFree(a);
  // Each stray byte becomes three bytes of U+FFFD.
  ZnxUtf8ToAnsi("\xFF\xFE", a, &c);
  EXPECT_STREQ(a, "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(c, 7u);
  ZnxFree(a);
}

}  // namespace
