/*
 * Tests WStringBuffer's move from caller-given storage to the heap and its newline trimming. It
 * checks LineBreak's break spaces, no-break rules with and without the rules mode, Korean mode and
 * the hyphen and start-of-line cases, and the bit helpers.
 */
#include "uikit/kernel/bit_helpers.h"
#include "uikit/kernel/line_break.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/wstring_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace Calyxa {
namespace {

class WStringBufferTest : public Testing::KitTest {};

TEST_F(WStringBufferTest, InlineThenHeapAndCutsStayOnTheHeap) {
  char16_t local[8];
  // Eight characters of local storage: "short" fits there, while the later 15-character text moves
  // the buffer onto the heap.
  WStringBuffer b(local, 8);
  ASSERT_TRUE(b.SetText(u"short"));
  EXPECT_TRUE(b.IsInline());
  EXPECT_EQ(std::u16string(b.GetText()), u"short");
  ASSERT_TRUE(b.SetUtf8("a longer text \xC3\xA9"));
  EXPECT_FALSE(b.IsInline());
  EXPECT_EQ(b.GetLength(), 15u);
  EXPECT_EQ(b.GetText()[14], u'\u00e9');
  ASSERT_TRUE(b.Resize(3));  // below the inline capacity: the heap text is cut, not moved
  EXPECT_FALSE(b.IsInline());
  EXPECT_EQ(std::u16string(b.GetText()), u"a l");
  // The size limits the copy to "ab" even though the source runs on.
  ASSERT_TRUE(b.SetText(u"abcdef", 2));
  EXPECT_EQ(std::u16string(b.GetText()), u"ab");
}

TEST_F(WStringBufferTest, TrailingNewlinesGo) {
  char16_t local[16];
  WStringBuffer b(local, 16);
  b.SetText(u"line\r\n");
  // Both the CR and the LF go, and the length follows the text.
  b.TrimTrailingNewlines();
  EXPECT_EQ(std::u16string(b.GetText()), u"line");
  EXPECT_EQ(b.GetLength(), 4u);
  b.SetText(u"\n\n");
  b.TrimTrailingNewlines();
  EXPECT_EQ(b.GetLength(), 0u);
  // With no local storage, even one character goes to the heap, and SetText still succeeds.
  WStringBuffer none(nullptr, 0);
  EXPECT_TRUE(none.SetText(u"x"));
  EXPECT_EQ(std::u16string(none.GetText()), u"x");
}

TEST(LineBreak, BreakSpacesAndRules) {
  for (uint32_t ch : {0x09u, 0x0Du, 0x1Cu, 0x20u, 0x85u, 0x1680u, 0x180Eu, 0x2000u, 0x200Au, 0x2028u, 0x2029u,
                      0x205Fu, 0x3000u}) {
    EXPECT_TRUE(LineBreak::IsBreakSpace(ch)) << std::hex << ch;
  }
  // 0x10020 fails because only characters up to 0xFFFF are looked up.
  for (uint32_t ch : {0x08u, 0x0Eu, 0x21u, 0xA0u, 0x200Bu, 0x3001u, 0x10020u}) {
    EXPECT_FALSE(LineBreak::IsBreakSpace(ch)) << std::hex << ch;
  }
  const unsigned rules = LineBreak::Mode_NoBreakRules;
  EXPECT_TRUE(LineBreak::HasRule(rules, 0xFFE0, LineBreak::Rule_NoBreakBefore));
  EXPECT_TRUE(LineBreak::HasRule(rules, 0xFFE0, LineBreak::Rule_NoBreakAfter));
  EXPECT_TRUE(LineBreak::HasRule(rules, 0x00A0, LineBreak::Rule_NoBreakBefore));
  EXPECT_FALSE(LineBreak::HasRule(rules, 0x00A0, LineBreak::Rule_NoBreakAfter));
  // Mode 0 ignores the table entirely.
  EXPECT_FALSE(LineBreak::HasRule(0, 0x3002, LineBreak::Rule_NoBreakBefore));
  // No break before a Japanese full stop or after an opening corner bracket, with the rules.
  EXPECT_FALSE(LineBreak::CanBreakBetween(rules, 0x3042, 0x3002));
  // Without rules both characters are break-anywhere, so the break is allowed. With rules the rule
  // on the next character vetoes it.
  EXPECT_TRUE(LineBreak::CanBreakBetween(0, 0x3042, 0x3002));
  EXPECT_FALSE(LineBreak::CanBreakBetween(rules, 0x300C, 0x3042));
  EXPECT_TRUE(LineBreak::CanBreakBetween(0, 0x300C, 0x3042));
  // Hangul syllables break anywhere, except in Korean mode.
  EXPECT_TRUE(LineBreak::CanBreakBetween(0, 0xAC00, 0xAC01));
  EXPECT_FALSE(LineBreak::CanBreakBetween(LineBreak::Mode_Korean, 0xAC00, 0xAC01));
  // After a hyphen, unless a break space follows; after a space; never at the start.
  EXPECT_TRUE(LineBreak::CanBreakBetween(0, '-', 'a'));
  EXPECT_FALSE(LineBreak::CanBreakBetween(0, '-', ' '));
  EXPECT_TRUE(LineBreak::CanBreakBetween(0, ' ', 'a'));
  EXPECT_FALSE(LineBreak::CanBreakBetween(0, 'a', 'b'));
  EXPECT_FALSE(LineBreak::CanBreakBetween(0, 0, 0x3042));
}

TEST(BitHelpers, UpperBitAndPowersOfTwo) {
  // The index of the highest set bit; 0 and 1 both give 0.
  EXPECT_EQ(UpperBit(0), 0u);
  EXPECT_EQ(UpperBit(1), 0u);
  EXPECT_EQ(UpperBit((uint64_t(1) << 40) + 5), 40u);
  EXPECT_EQ(UpperBit(~uint64_t(0)), 63u);
  EXPECT_EQ(UpperBit(0x1FF), 8u);
  // Pairs of input and expected result. Up to 255, each result is the smallest power of two at
  // least the input, with 0 giving 1.
  const unsigned cases[][2] = {{0, 1}, {1, 1}, {3, 4}, {4, 4}, {5, 8}, {16, 16}, {17, 32}, {129, 256}, {255, 256}, {256 + 3, 4}};
  for (const auto& c : cases) EXPECT_EQ(PowerOfTwoAtLeast(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace Calyxa
