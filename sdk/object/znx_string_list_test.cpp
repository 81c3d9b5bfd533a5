/*
 * Exercises insertion, removal and replacement at and beyond the list's ends. Also covers the '~'
 * join and split, including empty segments, and deep copying. Texts reads the items through
 * GetStringAt, and Joined reads them through GetText after a prefix, so each check compares plain
 * std strings.
 */
#include "sdk/object/znx_string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const ZnxStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetStringAt(i));
  return out;
}

std::string Joined(const ZnxStringList& list) {
  ZnxString text("head:");  // GetText appends
  list.GetText(text);
  return text.CStr();
}

TEST(ZnxStringList, InsertRemoveAndReplace) {
  ZnxStringList list;
  EXPECT_EQ(list.InsertAt(0, "b", 2), 0);
  EXPECT_EQ(list.InsertAt(0, "a", 1), 0);
  EXPECT_EQ(list.InsertAt(2, "d", 4), 2);
  EXPECT_EQ(list.InsertAt(2, "c", 3), 2);
  // 99 is past the count of 4, so "e" lands at position 4.
  EXPECT_EQ(list.InsertAt(99, "e"), 4);   // past the end appends
  // -3 is clamped to 0.
  EXPECT_EQ(list.InsertAt(-3, "z"), 0);   // before the start inserts first
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"z", "a", "b", "c", "d", "e"}));
  EXPECT_EQ(list.GetItemValue(3), 3);
  // Position 6 equals the count, so the lookup falls outside the list and gives 0.
  EXPECT_EQ(list.GetItemValue(6), 0);
  EXPECT_EQ(list.GetStringAt(-1), nullptr);

  EXPECT_TRUE(list.SetTextAt(0, "y"));
  EXPECT_FALSE(list.SetTextAt(6, "w"));
  EXPECT_FALSE(list.SetTextAt(-1, "w"));
  // Removes "e" at 5. Positions 6 and -1 are then outside the list and change nothing, and
  // position 1 drops "a".
  list.RemoveAt(5);
  list.RemoveAt(6);
  list.RemoveAt(-1);
  list.RemoveAt(1);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"y", "b", "c", "d"}));
}

TEST(ZnxStringList, JoinAndSplit) {
  ZnxStringList list;
  EXPECT_EQ(Joined(list), "head:");
  list.Add("first", 10);
  list.Add("second", 20);
  EXPECT_EQ(Joined(list), "head:first~second");

  ZnxStringList back;
  back.Add("stale");
  // SetText clears "stale" first; the return is the position of the last insertion, 1.
  EXPECT_EQ(back.SetText("first~second"), 1);
  EXPECT_EQ(Texts(back), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(back.GetItemValue(0), 0);
  EXPECT_EQ(back.GetItemValue(1), 0);

  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  // A lone "~" yields one empty item, since the segment before a separator is kept, while "a~b~"
  // drops its empty tail.
  for (const Case& c : {Case{"", {}}, Case{"~", {""}}, Case{"~a", {"", "a"}},
                        Case{"a~~b", {"a", "", "b"}}, Case{"a~b~", {"a", "b"}},
                        Case{"one", {"one"}}}) {
    back.SetText(c.text);
    EXPECT_EQ(Texts(back), c.items) << '"' << c.text << '"';
  }
  EXPECT_EQ(back.SetText(""), 0);
  EXPECT_EQ(back.GetCount(), 0);
  EXPECT_EQ(back.SetText(nullptr), 0);
}

TEST(ZnxStringList, CopiesAreDeep) {
  ZnxStringList list;
  list.Add("x", 1);
  list.Add("y", 2);
  ZnxStringList copy(list);
  copy.SetTextAt(0, "changed");
  EXPECT_STREQ(list.GetStringAt(0), "x");
  ZnxStringList other;
  other.Add("gone");
  // Assignment discards "gone" and copies both the texts and the values.
  other = copy;
  EXPECT_EQ(Texts(other), (std::vector<std::string>{"changed", "y"}));
  EXPECT_EQ(other.GetItemValue(1), 2);
  const auto& same = other;  // through a reference: no compiler warning for self-assignment
  // Self-assignment returns early; without that check, Clear would empty the source before copying
  // from it.
  other = same;
  EXPECT_EQ(other.GetCount(), 2);
}

}  // namespace
