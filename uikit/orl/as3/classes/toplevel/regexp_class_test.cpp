#include "uikit/orl/as3/classes/toplevel/regexp_class.h"

#include "uikit/orl/as3/classes/toplevel/pattern_test_support.h"
#include "uikit/kernel/test_child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using Testing::PatternTest;

class RegExpTest : public PatternTest {
 protected:
  // The exec results of one RegExp, in the model's form.
  std::vector<std::string> ExecLines(const Value& re, const Value& subject, int calls) {
    std::vector<std::string> lines;
    for (int i = 0; i < calls; ++i) {
      const Value match = Call(re, AS3("exec"), {subject});
      lines.push_back("exec " + Print(match) + " lastIndex=" + Print(Get(re, "lastIndex")));
      if (match.IsNullObject()) break;
    }
    return lines;
  }
};

// A quoted text of the model's output: \xHH for every byte that is not printable ASCII.
std::string ReadQuoted(std::istream& in) {
  std::string out;
  char c = 0;
  in >> std::ws;
  if (!in.get(c) || c != '"') return out;
  while (in.get(c) && c != '"') {
    if (c == '\\') {
      char hex[3] = {};
      in.get(hex[0]);
      in.get(hex[0]);
      in.get(hex[1]);
      out += char(std::stoi(hex, nullptr, 16));
    } else {
      out += c;
    }
  }
  return out;
}

TEST_F(RegExpTest, AgreesWithThePythonModel) {
  const Calyxa::Testing::ChildResult model =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/regexp_model.py"});
  ASSERT_EQ(model.ExitCode, 0) << model.Output;
  std::istringstream lines(model.Output);
  std::vector<std::string> expected;
  std::vector<std::string> actual;
  for (std::string line; std::getline(lines, line);) {
    expected.push_back(line);
    if (line.compare(0, 5, "case ") != 0) continue;
    actual.push_back(line);
    std::istringstream fields(line.substr(5));
    const std::string pattern = ReadQuoted(fields);
    std::string flags;
    fields >> flags;
    if (flags == "-") flags.clear();
    const std::string text = ReadQuoted(fields);
    const Value subject(ASString(strings->CreateString(text.data(), text.size())));

    for (const std::string& exec : ExecLines(NewRegExp(pattern.c_str(), flags.c_str()), subject, 6)) actual.push_back(exec);
    const Value splitter = NewRegExp(pattern.c_str(), flags.c_str());
    const Value pieces = Call(subject, AS3("split"), {splitter});
    actual.push_back("split " + Print(pieces) + " global=" + Print(Get(splitter, "global")) +
                     " lastIndex=" + Print(Get(splitter, "lastIndex")));
    actual.push_back("match " + Print(Call(subject, AS3("match"), {NewRegExp(pattern.c_str(), flags.c_str())})));
    actual.push_back("search " + Print(Call(subject, AS3("search"), {NewRegExp(pattern.c_str(), flags.c_str())})));
    for (const char* replacement : {"<$&>", "$2|$1|$$|$`|$'|$9|$"}) {
      actual.push_back("replace " + Print(Call(subject, AS3("replace"),
                                               {NewRegExp(pattern.c_str(), flags.c_str()), StrValue(replacement)})));
    }
  }
  ASSERT_GT(expected.size(), 100u);
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    ASSERT_EQ(actual[i], expected[i]) << "line " << i + 1 << " of the model's output";
  }
  EXPECT_EQ(actual.size(), expected.size());
}

TEST_F(RegExpTest, ConstructionFlagsAndText) {
  const Value empty = NewRegExp("", "");
  Value none;
  {
    bool ok = false;
    GcPtr<Object> made;
    vm->ConstructBuiltinInstance(ok, made, Str("RegExp"), 0, nullptr);
    ASSERT_TRUE(ok && made);
    none = Value(made.Get());
  }
  EXPECT_EQ(Print(Get(none, "source")), "\"\"");
  EXPECT_EQ(Print(Get(none, "global")), "false");
  EXPECT_EQ(Print(Call(none, AS3("exec"), {StrValue("anything")})), "null");
  EXPECT_EQ(Print(Call(none, Public("toString"), {})), "\"//\"");
  EXPECT_EQ(Print(Call(empty, AS3("test"), {StrValue("x")})), "true");

  for (const char* flags : {"gimsx", "xsmig", "gxgxqimsz"}) {
    const Value re = NewRegExp("a/b", flags);
    for (const char* getter : {"global", "ignoreCase", "multiline", "dotall", "extended"}) {
      EXPECT_EQ(Print(Get(re, getter)), "true") << flags << " " << getter;
    }
    EXPECT_EQ(Print(Call(re, Public("toString"), {})), "\"/a/b/gimsx\"") << flags;
  }
  const Value plain = NewRegExp("a", "");
  for (const char* getter : {"global", "ignoreCase", "multiline", "dotall", "extended"}) {
    EXPECT_EQ(Print(Get(plain, getter)), "false") << getter;
  }

  // From another RegExp: its source and flags; with flags as well, TypeError 1100.
  Class* regExpClass = vm->GetClassTraits(Str("RegExp"), nullptr);
  ASSERT_NE(regExpClass, nullptr);
  const Value original = NewRegExp("x+", "gi");
  std::vector<Value> args = {original};
  Value copy;
  regExpClass->Construct(copy, 1, args.data());
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Print(Call(copy, Public("toString"), {})), "\"/x+/gi\"");
  args = {original, Value::GetUndefined()};
  regExpClass->Construct(copy, 2, args.data());
  EXPECT_FALSE(vm->IsExceptionPending());
  args = {original, StrValue("m")};
  Value refused;
  regExpClass->Construct(refused, 2, args.data());
  EXPECT_EQ(TakeErrorId(), 1100);

  // Called as a function: the text, not the object.
  args = {StrValue("a|b"), StrValue("g")};
  Value text;
  regExpClass->Call(Value(), text, 2, args.data());
  EXPECT_EQ(Print(text), "\"/a|b/g\"");
  // The prototype reads as a RegExp without a pattern; another receiver is refused.
  const Value* toString = regExpClass->GetPrototype()->FindDynamicAttr(Str("toString").GetNode());
  ASSERT_NE(toString, nullptr);
  Value result;
  vm->ExecuteValue(*toString, Value(regExpClass->GetPrototype()), result, 0, nullptr);
  EXPECT_EQ(Print(result), "\"//\"");
  vm->ExecuteValue(*toString, StrValue("x"), result, 0, nullptr);
  EXPECT_EQ(TakeErrorId(), 1034);
  // exec and test reach the prototype under their public names.
  EXPECT_EQ(Print(Call(NewRegExp("b", ""), Public("exec"), {StrValue("abc")})), "[\"b\"]@1 input=\"abc\"");
  EXPECT_EQ(Print(Call(NewRegExp("b", ""), Public("test"), {StrValue("xyz")})), "false");
}

TEST_F(RegExpTest, EachMatchsInputIsItsOwnSubject) {
  // One RegExp over subjects in turn, one with a NUL: each match names the text it was found in.
  const Value re = NewRegExp("a", "");
  const std::string withNul("xa\0b", 4);
  const Value subjects[] = {StrValue("ya"), Value(ASString(strings->CreateString(withNul.data(), withNul.size()))),
                            StrValue("ya"), StrValue("za")};
  std::vector<std::string> inputs;
  for (const Value& subject : subjects) inputs.push_back(Print(Get(Call(re, AS3("exec"), {subject}), "input")));
  EXPECT_EQ(inputs, (std::vector<std::string>{"\"ya\"", "\"xa\"", "\"ya\"", "\"za\""}));
}

TEST_F(RegExpTest, LastIndex) {
  // A global RegExp for one letter on three letters: 1, 2, 3, then null and 3 again.
  const Value re = NewRegExp("[a-z]", "g");
  const Value abc = StrValue("abc");
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    Call(re, AS3("exec"), {abc});
    seen.push_back(Print(Get(re, "lastIndex")));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "3"}));
  // Out of range (negative or past the characters): null, lastIndex untouched.
  for (const int32_t start : {-1, 4, 1000}) {
    Value index(start);
    Object* object = re.GetObject();
    ASSERT_TRUE(object->SetProperty(Public("lastIndex"), index));
    EXPECT_EQ(Print(Call(re, AS3("exec"), {abc})), "null") << start;
    EXPECT_EQ(Print(Get(re, "lastIndex")), std::to_string(start));
  }
  // A non-global RegExp neither reads nor moves lastIndex.
  const Value once = NewRegExp("c", "");
  ASSERT_TRUE(once.GetObject()->SetProperty(Public("lastIndex"), Value(int32_t(7))));
  EXPECT_EQ(Print(Call(once, AS3("exec"), {abc})), "[\"c\"]@2 input=\"abc\"");
  EXPECT_EQ(Print(Call(once, AS3("test"), {abc})), "true");
  EXPECT_EQ(Print(Get(once, "lastIndex")), "7");
  // lastIndex counts characters, as the String methods that cut the subject at it do: 1 is past
  // the two-byte e with acute accent.
  const Value any = NewRegExp(".", "g");
  ASSERT_TRUE(any.GetObject()->SetProperty(Public("lastIndex"), Value(int32_t(1))));
  EXPECT_EQ(Print(Call(any, AS3("exec"), {StrValue("\xC3\xA9x")})), "[\"x\"]@1 input=\"\\xC3\\xA9x\"");
  EXPECT_EQ(Print(Get(any, "lastIndex")), "2");
  // exec without an argument and with null search the empty text.
  EXPECT_EQ(Print(Call(NewRegExp("^$", ""), AS3("exec"), {})), "[\"\"]@0 input=\"\"");
  EXPECT_EQ(Print(Call(NewRegExp("^$", ""), AS3("exec"), {Value::GetNull()})), "[\"\"]@0 input=\"\"");
}

TEST_F(RegExpTest, SubjectsThatAreNotUtf8AndPatternsThatDoNotEnd) {
  // A lone surrogate half, as fromCharCode stores it, is a barrier no match crosses.
  const Value half = Call(Value(vm->GetClassTraits(Str("String"), nullptr)), Public("fromCharCode"),
                          {Value(int32_t(0x61)), Value(int32_t(0xD800)), Value(int32_t(0x62))});
  ASSERT_EQ(Print(half), "\"a\\xED\\xA0\\x80b\"");
  EXPECT_EQ(Print(Call(NewRegExp("a.b", "s"), AS3("exec"), {half})), "null");
  EXPECT_EQ(Print(Call(NewRegExp("b", "g"), AS3("exec"), {half})), "[\"b\"]@2 input=\"a\\xED\\xA0\\x80b\"");
  EXPECT_EQ(Print(Call(half, AS3("replace"), {NewRegExp("", "g"), StrValue("-")})), "\"-a-\\xED\\xA0\\x80-b-\"");
  // Malformed bytes of a movie's own text.
  const std::string bad = "x\xFF\xC3y";
  const Value malformed(ASString(strings->CreateString(bad.data(), bad.size())));
  EXPECT_EQ(Print(Call(NewRegExp("y", ""), AS3("exec"), {malformed})), "[\"y\"]@3 input=\"x\\xFF\\xC3y\"");
  // A pattern that is not valid UTF-8, or uses \C, never matches.
  const Value badPattern = Call(Value(vm->GetClassTraits(Str("String"), nullptr)), Public("fromCharCode"), {Value(int32_t(0xDC00))});
  std::vector<Value> args = {badPattern};
  bool ok = false;
  GcPtr<Object> made;
  vm->ConstructBuiltinInstance(ok, made, Str("RegExp"), 1, args.data());
  ASSERT_TRUE(ok);
  EXPECT_EQ(Print(Call(Value(made.Get()), AS3("test"), {half})), "false");
  EXPECT_EQ(Print(Call(NewRegExp("a\\Cb", ""), AS3("test"), {StrValue("axb")})), "false");
  // Backtracking without end stops at the match limit as no match, quickly.
  const std::string subject = std::string(28, 'a') + "!";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Print(Call(NewRegExp("^(a+)+$", ""), AS3("test"), {StrValue(subject.c_str())})), "false");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Long subjects are matched by compiled code: the same matches, the same barriers at bytes that
// are not UTF-8, the same match limit.
TEST_F(RegExpTest, LongSubjectsMatchAsShortOnesDo) {
  const std::string pad(20000, 'x');
  const std::string text = pad + "a\xED\xA0\x80" "b" + pad + "needle" + pad + "needle";
  const Value subject(ASString(strings->CreateString(text.data(), text.size())));
  EXPECT_EQ(Print(Call(NewRegExp("a.b", "s"), AS3("exec"), {subject})), "null");
  const Value needles = NewRegExp("ne+dle", "g");
  std::vector<std::string> found;
  for (int i = 0; i < 3; ++i) {
    const Value match = Call(needles, AS3("exec"), {subject});
    found.push_back(match.IsObject() && match.GetObject() ? Print(Get(match, "index")) : "null");
  }
  // Indices count characters: the surrogate half is one.
  EXPECT_EQ(found, (std::vector<std::string>{"40003", "60009", "null"}));
  // search counts characters: the surrogate half is one.
  EXPECT_EQ(Print(Call(subject, AS3("search"), {NewRegExp("b", "")})), "20002");
  const std::string runaway = std::string(20000, 'a') + "!";
  EXPECT_EQ(Print(Call(NewRegExp("^(a+)+$", ""), AS3("test"), {StrValue(runaway.c_str())})), "false");
}

TEST_F(RegExpTest, ManyGroupsAndNamedGroups) {
  // Every group is recorded, also past the 32nd; a named one past it too.
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "(.)";
  pattern += "(?P<last>.)";
  const std::string subject(41, 'z');
  const Value match = Call(NewRegExp(pattern.c_str(), ""), AS3("exec"), {StrValue(subject.c_str())});
  ArrayInstance* array = AsArray(match);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->GetLength(), 42u);
  EXPECT_EQ(Print(Get(match, "last")), "\"z\"");
  // A named group that took no part is the empty text.
  const Value some = Call(NewRegExp("(?P<a>x)|(?P<b>y)", ""), AS3("exec"), {StrValue("y")});
  EXPECT_EQ(Print(Get(some, "a")), "\"\"");
  EXPECT_EQ(Print(Get(some, "b")), "\"y\"");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
