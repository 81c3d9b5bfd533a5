/*
 * Tests LinkRangeList through its public calls. A table of single inserts runs over two fixed
 * ranges, a randomized run compares the list with a string painted by the same inserts, and a last
 * test covers joining, search and removal. Range builds a range whose length is its saved text's
 * length. Dump prints each range as start+length:text, so whole lists compare as one string.
 */
#include "uikit/orl/text/link_range_list.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/styled_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace Calyxa::Orl {
namespace {

class LinkRangeListTest : public Testing::KitTest {
 protected:
  // A range over `text` (its saved text) at `start`.
  static LinkRange Range(int64_t start, const char* text) {
    LinkRange r;
    r.Start = start;
    // The new text's one reference goes with the range, and the list takes it over on Insert.
    auto* saved = new StyledText();
    saved->SetText(text);
    r.Length = saved->GetLength();
    r.Saved = saved;
    return r;
  }
  // "start+length:saved" per range.
  static std::string Dump(const LinkRangeList& list) {
    std::string out;
    for (size_t i = 0; i < list.GetSize(); ++i) {
      const LinkRange& r = list[i];
      out += std::to_string(r.Start) + "+" + std::to_string(r.Length) + ":" +
             (r.Saved ? r.Saved->GetText().ToCStr() : "-") + " ";
    }
    return out;
  }
};

TEST_F(LinkRangeListTest, InsertsKeepOrderAndTakeOverWhatTheyCover) {
  struct Case {
    const char* name;
    int64_t start;
    const char* text;
    const char* expected;
  } cases[] = {
      // Over "abcdef"@0 and "uvwxyz"@10.
      {"between", 7, "mn", "0+6:abcdef 7+2:mn 10+6:uvwxyz "},
      {"inside splits", 2, "XY", "0+2:ab 2+2:XY 4+2:ef 10+6:uvwxyz "},
      {"over an end", 4, "XYZ", "0+4:abcd 4+3:XYZ 10+6:uvwxyz "},
      {"over a start", 8, "XYZ", "0+6:abcdef 8+3:XYZ 11+5:vwxyz "},
      {"over both", 3, "0123456789", "0+3:abc 3+10:0123456789 13+3:xyz "},
      {"exactly over", 10, "UVWXYZ", "0+6:abcdef 10+6:UVWXYZ "},
      {"first", 0, "A", "0+1:A 1+5:bcdef 10+6:uvwxyz "},
  };
  for (const Case& c : cases) {
    LinkRangeList list;
    // Each case starts from a fresh list, inserted out of order so the second range lands before
    // the first.
    ASSERT_TRUE(list.Insert(Range(10, "uvwxyz")));
    ASSERT_TRUE(list.Insert(Range(0, "abcdef")));
    ASSERT_TRUE(list.Insert(Range(c.start, c.text))) << c.name;
    EXPECT_EQ(Dump(list), c.expected) << c.name;
  }
}

// Random inserts against a painted model: every position keeps the character of the last range
// that covered it, read through the saved text of the piece that holds it now.
TEST_F(LinkRangeListTest, RandomInsertsMatchAPaintedModel) {
  // A fixed seed keeps every round the same from run to run.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    LinkRangeList list;
    // Starts below 60 plus lengths up to 12 reach at most position 71, so 72 units hold every
    // insert.
    std::string model(72, ' ');
    for (int i = 0; i < 30; ++i) {
      const int64_t start = int64_t(random() % 60);
      const size_t length = 1 + random() % 12;
      std::string text;
      for (size_t k = 0; k < length; ++k) text += char('a' + random() % 26);
      ASSERT_TRUE(list.Insert(Range(start, text.c_str())));
      // Replacing in place makes the last insert win at each position, which is what the list must
      // keep.
      model.replace(size_t(start), length, text);
    }
    std::string seen(model.size(), ' ');
    int64_t lastEnd = -1;
    for (size_t r = 0; r < list.GetSize(); ++r) {
      const LinkRange& range = list[r];
      ASSERT_GT(range.Length, 0);
      // Equal is allowed because touching ranges with different texts stay apart; the first range
      // may start at 0 since lastEnd starts at -1.
      ASSERT_GE(range.Start, lastEnd) << "sorted and apart";
      lastEnd = range.End();
      ASSERT_NE(range.Saved, nullptr);
      const std::string saved = range.Saved->GetText().ToCStr();
      ASSERT_EQ(int64_t(saved.size()), range.Length);
      // Painting each range's saved text at its position must rebuild the model exactly, so every
      // trim must have kept the right part of its text.
      for (int64_t k = 0; k < range.Length; ++k) seen[size_t(range.Start + k)] = saved[size_t(k)];
    }
    EXPECT_EQ(seen, model) << round;
  }
}

TEST_F(LinkRangeListTest, TouchingRangesJoinOnlyWithTheSameSavedTextAndCounts) {
  LinkRangeList list;
  LinkRange a = Range(0, "ab");
  LinkRange b = a;
  b.Start = 2;
  // `b` shares a's pointer; AddRef gives each range its own reference for the list to release
  // separately after they join.
  a.Saved->AddRef();  // both carry it
  ASSERT_TRUE(list.Insert(a));
  ASSERT_TRUE(list.Insert(b));
  ASSERT_EQ(list.GetSize(), 1u);
  EXPECT_EQ(list[0].Length, 4);

  // Another text, other counts, or no saved text at all: separate links.
  LinkRange c = Range(4, "cd");
  ASSERT_TRUE(list.Insert(c));
  LinkRange d = Range(6, "ef");
  d.HoverCount = 1;
  ASSERT_TRUE(list.Insert(d));
  LinkRange e;
  e.Start = 8;
  e.Length = 2;
  LinkRange f = e;
  f.Start = 10;
  ASSERT_TRUE(list.Insert(e));
  ASSERT_TRUE(list.Insert(f));
  // 0+4 stays apart from "cd" (other text) and "ef" (HoverCount 1), while 8+2 and 10+2 never join
  // because they carry no saved text.
  EXPECT_EQ(list.GetSize(), 5u);

  // Search, removal down to empty, and empty ranges refused.
  EXPECT_EQ(list.FindFirstEndingAfter(3), 0u);
  EXPECT_EQ(list.FindFirstEndingAfter(4), 1u);
  EXPECT_EQ(list.FindFirstEndingAfter(100), 5u);
  EXPECT_FALSE(list.Insert(Range(3, "")));
  while (list.GetSize() > 0) list.RemoveAt(list.GetSize() - 1);
  // Removing from an empty list changes nothing.
  list.RemoveAt(0);
  EXPECT_EQ(list.GetSize(), 0u);
}

}  // namespace
}  // namespace Calyxa::Orl
