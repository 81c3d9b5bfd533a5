#include "uikit/orl/as3/classes/toplevel/string_pattern_methods.h"

#include "uikit/orl/as3/classes/toplevel/pattern_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class StringPatternTest : public Testing::PatternTest {
 protected:
  // One call of a member on a text and the result it prints.
  struct Row {
    const char* receiver;
    std::vector<Value> args;
    const char* expected;
  };
  std::string Run(const char* receiver, const char* member, std::vector<Value> args) {
    std::string error;
    const Value result = Call(StrValue(receiver), AS3(member), std::move(args), &error);
    return error.empty() ? Print(result) : error;
  }
};

TEST_F(StringPatternTest, SplitByText) {
  const Row rows[] = {
      {"a,b,", {StrValue(",")}, "[\"a\",\"b\",\"\"]"},
      {"a,b,c", {StrValue(","), Value(int32_t(2))}, "[\"a\",\"b\"]"},
      {"a,b,c", {StrValue(","), Value(int32_t(-1))}, "[\"a\",\"b\",\"c\"]"},
      {"a,b,c", {StrValue(","), Value(std::numeric_limits<double>::quiet_NaN())}, "[]"},
      {"a,b,c", {StrValue(","), Value::GetNull()}, "[\"a\",\"b\",\"c\"]"},
      {"abc", {StrValue("")}, "[\"a\",\"b\",\"c\"]"},
      {"abc", {StrValue(""), Value(int32_t(1))}, "[\"a\",\"b\",\"c\"]"},
      {"h\xC3\xA9!", {StrValue("")}, "[\"h\",\"\\xC3\\xA9\",\"!\"]"},
      {"", {StrValue("")}, "[\"\"]"},
      {"", {StrValue(",")}, "[\"\"]"},
      {"xundefinedy", {}, "[\"x\",\"y\"]"},
      {"xundefinedy", {Value::GetUndefined()}, "[\"x\",\"y\"]"},
      {"\xC3\xA9t\xC3\xA9", {StrValue("t")}, "[\"\\xC3\\xA9\",\"\\xC3\\xA9\"]"},
      // A separator that begins inside a character does not cut it.
      {"\xC3\xA9", {StrValue("\xA9")}, "[\"\\xC3\\xA9\"]"},
      {"1.2.3", {Value(int32_t(2))}, "[\"1.\",\".3\"]"},
  };
  for (const Row& row : rows) EXPECT_EQ(Run(row.receiver, "split", row.args), row.expected) << row.receiver;
}

TEST_F(StringPatternTest, SplitByRegExp) {
  // x* matches the empty text everywhere; splitting makes the RegExp global for good.
  const Value star = NewRegExp("x*", "");
  EXPECT_EQ(Run("abc", "split", {star}), "[\"\",\"a\",\"b\",\"c\",\"\"]");
  EXPECT_EQ(Print(Get(star, "global")), "true");
  // The first search starts at lastIndex, which splitting does not reset.
  const Value comma = NewRegExp(",", "");
  ASSERT_TRUE(comma.GetObject()->SetProperty(Public("lastIndex"), Value(int32_t(2))));
  EXPECT_EQ(Run("a,b,c", "split", {comma}), "[\"a,b\",\"c\"]");
  // Limits; groups are left out; an empty pattern splits into characters.
  EXPECT_EQ(Run("a1b22c", "split", {NewRegExp("(\\d)+", ""), Value(int32_t(2))}), "[\"a\",\"b\"]");
  EXPECT_EQ(Run("a1b22c", "split", {NewRegExp("(\\d)+", ""), Value(int32_t(0))}), "[]");
  EXPECT_EQ(Run("ab", "split", {NewRegExp("", "")}), "[\"a\",\"b\"]");
  // A pattern that did not compile never matches: the whole text.
  EXPECT_EQ(Run("a(b", "split", {NewRegExp("(", "")}), "[\"a(b\"]");
}

TEST_F(StringPatternTest, MatchAndSearch) {
  const Value digit = NewRegExp("\\d", "g");
  EXPECT_EQ(Run("a1b2", "match", {digit}), "[[\"1\"]@1 input=\"a1b2\",[\"2\"]@3 input=\"a1b2\"]");
  // lastIndex was left after the last match: the same call again finds nothing.
  EXPECT_EQ(Run("a1b2", "match", {digit}), "[]");
  EXPECT_EQ(Run("a1b2", "match", {NewRegExp("\\d", "")}), "[\"1\"]@1 input=\"a1b2\"");
  EXPECT_EQ(Run("abc", "match", {NewRegExp("z", "")}), "null");
  // A text becomes the pattern of a new RegExp.
  EXPECT_EQ(Run("a.c", "match", {StrValue("c|\\.")}), "[\".\"]@1 input=\"a.c\"");
  EXPECT_EQ(Run("abc", "match", {Value::GetNull()}), "u");
  EXPECT_EQ(Run("abc", "match", {}), "error 1063");
  // search and exec count characters.
  const Value x = NewRegExp("x", "");
  EXPECT_EQ(Run("\xC3\xA9x", "search", {x}), "1");
  EXPECT_EQ(Print(Call(x, AS3("exec"), {StrValue("\xC3\xA9x")})), "[\"x\"]@1 input=\"\\xC3\\xA9x\"");
  EXPECT_EQ(Run("abc", "search", {StrValue("c")}), "2");
  EXPECT_EQ(Run("abc", "search", {StrValue("z")}), "-1");
  EXPECT_EQ(Run("abc", "search", {Value::GetUndefined()}), "-1");
  // A global RegExp searches from its lastIndex and moves it.
  const Value b = NewRegExp("b", "g");
  EXPECT_EQ(Run("abab", "search", {b}), "1");
  EXPECT_EQ(Run("abab", "search", {b}), "3");
  EXPECT_EQ(Print(Get(b, "lastIndex")), "4");
}

TEST_F(StringPatternTest, Replace) {
  const Row rows[] = {
      // The replacement's "$" forms: the match, the text around it, a group (two digits only
      // when the pattern has that many; the empty text for one that took no part), "$$"; any
      // other "$" is written as it stands.
      {"abc", {StrValue("b"), StrValue("[$&|$`|$'|$$|$1|$]")}, "\"a[b|a|c|$|$1|$]c\""},
      {"abc", {NewRegExp("(b)", ""), StrValue("[$1]")}, "\"a[b]c\""},
      {"abc", {NewRegExp("(b)(x)?", ""), StrValue("[$2|$10|$01|$0|$x]")}, "\"a[|b0|b|$0|$x]c\""},
      {"abcdefghijkl", {NewRegExp("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", ""), StrValue("$11$1$111")}, "\"kak1l\""},
      {"\xC3\xA9t\xC3\xA9", {NewRegExp("t", "g"), StrValue("<$`$'>")}, "\"\\xC3\\xA9<\\xC3\\xA9\\xC3\\xA9>\\xC3\\xA9\""},
      {"abcb", {StrValue("b"), StrValue("x")}, "\"axcb\""},
      {"caf\xC3\xA9 ok", {StrValue("\xC3\xA9"), StrValue("e")}, "\"cafe ok\""},
      {"abc", {StrValue(""), StrValue("x")}, "\"xabc\""},
      {"abc", {StrValue("z"), StrValue("x")}, "\"abc\""},
      {"abc", {StrValue("b")}, "error 1063"},
      {"abc", {StrValue("b"), Value::GetNull()}, "\"ac\""},
      {"abc", {Value::GetNull(), StrValue("x")}, "u"},
      {"a1b2", {Value(int32_t(1)), Value(int32_t(9))}, "\"a9b2\""},
      // A global RegExp replaces every match and never searches its own replacement again.
      {"aaa", {NewRegExp("a", "g"), StrValue("aa")}, "\"aaaaaa\""},
      {"abc", {NewRegExp("x*", "g"), StrValue("-")}, "\"-a-b-c-\""},
      {"aaa", {NewRegExp("a*", "g"), StrValue("-")}, "\"--\""},
      {"\xC3\xA9\xC3\xA9", {NewRegExp("", "g"), StrValue("|")}, "\"|\\xC3\\xA9|\\xC3\\xA9|\""},
      {"one two", {NewRegExp("^\\w", "g"), StrValue("_")}, "\"_ne two\""},
      {"foo boo", {NewRegExp("o", ""), StrValue("0")}, "\"f0o boo\""},
  };
  for (const Row& row : rows) EXPECT_EQ(Run(row.receiver, "replace", row.args), row.expected) << row.receiver;

  // Neither lastIndex nor the global flag moves; a non-global replace ignores lastIndex.
  const Value global = NewRegExp("o", "g");
  ASSERT_TRUE(global.GetObject()->SetProperty(Public("lastIndex"), Value(int32_t(5))));
  EXPECT_EQ(Run("foo boo", "replace", {global, StrValue("0")}), "\"f00 b00\"");
  EXPECT_EQ(Print(Get(global, "global")), "true");
  EXPECT_EQ(Print(Get(global, "lastIndex")), "5");
  const Value once = NewRegExp("o", "");
  ASSERT_TRUE(once.GetObject()->SetProperty(Public("lastIndex"), Value(int32_t(5))));
  EXPECT_EQ(Run("foo boo", "replace", {once, StrValue("0")}), "\"f0o boo\"");
  // A function is called for each match with (match, groups, character index, whole text); its
  // answer goes in as written, "$" forms and all. concat answers its this (null, which it writes
  // as "null") followed by its arguments.
  const Value concat = Get(StrValue("x"), "concat");
  const Row called[] = {
      {"abcb", {StrValue("b"), concat}, "\"anullb1abcbcb\""},
      {"abcb", {NewRegExp("b", ""), concat}, "\"anullb1abcbcb\""},
      // An absent group is undefined; the index counts characters.
      {"\xC3\xA9" "b\xC3\xA9" "b", {NewRegExp("(b)(z)?", "g"), concat},
       "\"\\xC3\\xA9nullbbundefined1\\xC3\\xA9b\\xC3\\xA9b\\xC3\\xA9nullbbundefined3\\xC3\\xA9b\\xC3\\xA9b\""},
      {"a$'b", {StrValue("$'"), concat}, "\"anull$'1a$'bb\""},
  };
  for (const Row& row : called) EXPECT_EQ(Run(row.receiver, "replace", row.args), row.expected) << row.receiver;
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
