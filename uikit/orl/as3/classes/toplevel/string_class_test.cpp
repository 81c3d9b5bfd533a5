/*
 * Checks the String class in three ways: a table of calls made both by AS3 name and by public name
 * through the prototype, direct calls to the class's Call, Construct and Coerce and to the
 * prototype's methods, and a comparison with node on cases where the two languages give the same
 * answer. Run sends one call through the fixture and returns either the printed result or the
 * raised error, so each expectation is a single string. The node test first builds a list of
 * cases. It then writes one script that prints each case's result on its own line, in the quoting
 * the table's expected texts use, runs that script, and compares line i with case i run here.
 */
#include "uikit/orl/as3/classes/toplevel/string_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/pattern_test_support.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/kernel/test_child_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class StringClassTest : public Testing::PatternTest {
 protected:
  // The member called on a text, printed; "error N" when it raised. as3 false: the public name,
  // which the prototype answers.
  std::string Run(const char* receiver, const char* member, std::vector<Value> args, bool as3 = true) {
    // Run fills this only when the call raises, and then returns it, for example "error 1063", in
    // place of a printed value.
    std::string error;
    const Value result = Call(StrValue(receiver), as3 ? AS3(member) : Public(member), std::move(args), &error);
    return error.empty() ? Print(result) : error;
  }
  // The Class object itself, reached through the instance traits, so its Call and Construct can be
  // invoked without a script.
  Class* StringClass() { return vm->GetStringClass()->GetInstanceTraits()->GetClass(); }
};

TEST_F(StringClassTest, Members) {
  struct Row {
    const char* receiver;
    const char* member;
    std::vector<Value> args;
    const char* expected;
  };
  // Counts are in characters: "h\xC3\xA9" has length 2 because é is two bytes. charAt(-0.5)
  // truncates to index 0. localeCompare gives the difference of the first differing code points: é
  // (233) minus e (101) is 132. A proper prefix gives the length difference, so "ab" against "abc"
  // is -1. For substr with a negative length, the end is the text's length plus that length:
  // substr(1, -2) on "abcdef" ends at 6 - 2 = 4, giving "bcd". If that end falls before the start,
  // the result is "".
  const Row rows[] = {
      {"h\xC3\xA9", "length", {}, "2"},
      {"\xC3\xA9", "charCodeAt", {Value(int32_t(0))}, "233"},
      {"abc", "charAt", {Value(-0.5)}, "\"a\""},
      {"abc", "charAt", {}, "\"a\""},
      {"abc", "charAt", {Value(int32_t(3))}, "\"\""},
      {"abc", "charAt", {Value(kNaN)}, "\"\""},
      {"abc", "charCodeAt", {Value(int32_t(3))}, "NaN"},
      {"abc", "charCodeAt", {}, "97"},
      {"h\xC3\xA9!", "charAt", {Value(int32_t(1))}, "\"\\xC3\\xA9\""},
      {"abc", "charAt", {Value(int32_t(0)), Value(int32_t(1))}, "error 1063"},
      // The empty text is found at the start, clamped into the text.
      {"abc", "indexOf", {StrValue(""), Value(int32_t(2))}, "2"},
      {"abc", "indexOf", {StrValue(""), Value(int32_t(10))}, "3"},
      {"abc", "indexOf", {StrValue(""), Value(int32_t(-4))}, "0"},
      {"abcabc", "indexOf", {StrValue("c"), Value(int32_t(-5))}, "2"},
      {"abcabc", "indexOf", {StrValue("c"), Value(int32_t(3))}, "5"},
      {"ab", "indexOf", {StrValue("abc")}, "-1"},
      {"abc", "indexOf", {}, "-1"},
      {"\xC3\xA9t\xC3\xA9 t\xC3\xA9", "indexOf", {StrValue("t\xC3\xA9"), Value(int32_t(2))}, "4"},
      {"abcabc", "lastIndexOf", {StrValue("c")}, "5"},
      {"abcabc", "lastIndexOf", {StrValue("c"), Value(int32_t(4))}, "2"},
      {"abc", "lastIndexOf", {StrValue("")}, "3"},
      {"abc", "lastIndexOf", {StrValue(""), Value(int32_t(10))}, "3"},
      {"abc", "lastIndexOf", {StrValue(""), Value(int32_t(1))}, "1"},
      {"abc", "lastIndexOf", {StrValue(""), Value(-kInfinity)}, "0"},
      {"abc", "lastIndexOf", {StrValue("c"), Value(-kInfinity)}, "-1"},
      {"cab", "lastIndexOf", {StrValue("c"), Value(-kInfinity)}, "0"},
      {"abc", "lastIndexOf", {StrValue("c"), Value(kNaN)}, "2"},
      {"\xC3\xA9t\xC3\xA9 t\xC3\xA9", "lastIndexOf", {StrValue("\xC3\xA9")}, "5"},
      {"abd", "localeCompare", {StrValue("abc")}, "1"},
      {"a", "localeCompare", {StrValue("c")}, "-2"},
      {"ab", "localeCompare", {StrValue("abc")}, "-1"},
      {"abc", "localeCompare", {StrValue("abc")}, "0"},
      {"", "localeCompare", {}, "1"},
      {"x", "localeCompare", {}, "0"},
      {"a", "localeCompare", {StrValue("a"), StrValue("b")}, "error 1063"},
      {"\xC3\xA9", "localeCompare", {StrValue("e")}, "132"},
      {"abcdef", "slice", {Value(int32_t(-2))}, "\"ef\""},
      {"abc", "slice", {Value(int32_t(2)), Value(int32_t(1))}, "\"\""},
      {"abc", "slice", {}, "\"abc\""},
      {"abcdef", "substr", {Value(int32_t(-3)), Value(int32_t(2))}, "\"de\""},
      {"abc", "substr", {Value(int32_t(1))}, "\"bc\""},
      {"abc", "substr", {Value(int32_t(1)), Value(int32_t(0))}, "\"\""},
      // A negative length counts back from the end, never before the start.
      {"abcdef", "substr", {Value(int32_t(0)), Value(int32_t(-2))}, "\"abcd\""},
      {"abcdef", "substr", {Value(int32_t(1)), Value(int32_t(-2))}, "\"bcd\""},
      {"abcdef", "substr", {Value(int32_t(-3)), Value(int32_t(-1))}, "\"de\""},
      {"abcdef", "substr", {Value(int32_t(4)), Value(int32_t(-3))}, "\"\""},
      {"\xC3\xA9t\xC3\xA9", "substr", {Value(int32_t(0)), Value(int32_t(-1))}, "\"\\xC3\\xA9t\""},
      {"abcdef", "substring", {Value(int32_t(4)), Value(int32_t(1))}, "\"bcd\""},
      {"abc", "substring", {Value(int32_t(-5)), Value(int32_t(-3))}, "\"\""},
      {"abc", "substring", {Value(kNaN), Value(int32_t(2))}, "\"ab\""},
      {"abc", "concat", {Value(int32_t(1)), Value::GetNull(), StrValue("z")}, "\"abc1nullz\""},
      {"h\xC3\xA9llo", "toUpperCase", {}, "\"H\\xC3\\x89LLO\""},
      {"H\xC3\x89LLO", "toLocaleLowerCase", {}, "\"h\\xC3\\xA9llo\""},
      {"abc", "toString", {}, "\"abc\""},
      {"abc", "valueOf", {}, "\"abc\""},
  };
  for (const Row& row : rows) {
    // length is a property, so it is read with Get rather than called, and only by one route.
    if (std::string(row.member) == "length") {
      EXPECT_EQ(Print(Get(StrValue(row.receiver), "length")), row.expected);
      continue;
    }
    // The AS3 route reaches the class's own method; the public route below goes through the
    // prototype copy.
    EXPECT_EQ(Run(row.receiver, row.member, row.args), row.expected) << row.receiver << "." << row.member;
    // The prototype answers the public name with the same routine.
    EXPECT_EQ(Run(row.receiver, row.member, row.args, false), row.expected) << row.receiver << "." << row.member;
  }

  // fromCharCode: the low 16 bits of each argument; a surrogate half is kept on its own.
  const Value string(static_cast<Object*>(StringClass()));
  // Only the low 16 bits count: 0x1F600 becomes 0xF600, whose UTF-8 form is EF 98 80. The argument
  // 105.9 truncates to 105, which is "i".
  EXPECT_EQ(Print(Call(string, Public("fromCharCode"), {Value(int32_t(0x1F600))})), "\"\\xEF\\x98\\x80\"");
  EXPECT_EQ(Print(Call(string, AS3("fromCharCode"), {Value(int32_t(72)), Value(105.9)})), "\"Hi\"");
  EXPECT_EQ(Print(Call(string, Public("fromCharCode"), {Value(int32_t(0xD83D))})), "\"\\xED\\xA0\\xBD\"");
  EXPECT_EQ(Print(Call(string, Public("fromCharCode"), {})), "\"\"");
}

// A NUL counts as a character for length, charAt and substring. indexOf starting from 2 does not
// find the "b" at 4, because the search stops at the NUL, and lastIndexOf finds the "b" at 1.
TEST_F(StringClassTest, TheNulByteEndsSearchesButNotTheText) {
  const std::string text("ab\0cb", 5);
  const Value v(ASString(strings->CreateString(text.data(), text.size())));
  EXPECT_EQ(Print(Get(v, "length")), "5");
  EXPECT_EQ(Print(Call(v, AS3("indexOf"), {StrValue("b"), Value(int32_t(2))})), "-1");
  EXPECT_EQ(Print(Call(v, AS3("lastIndexOf"), {StrValue("b")})), "1");
  EXPECT_EQ(Print(Call(v, AS3("charAt"), {Value(int32_t(4))})), "\"b\"");
  EXPECT_EQ(Print(Call(v, AS3("substring"), {Value(int32_t(1)), Value(int32_t(4))})), "\"b\\x00c\"");
}

TEST_F(StringClassTest, ConversionConstructionAndThePrototype) {
  Class* string = StringClass();
  Value result;
  // Called with no argument, the result is the empty text.
  string->Call(Value(), result, 0, nullptr);
  EXPECT_STREQ(result.AsString().ToCStr(), "");
  Value null = Value::GetNull();
  // Construct turns null into the text "null", unlike Coerce below, which turns it into the null
  // String.
  string->Construct(result, 1, &null);
  EXPECT_STREQ(result.AsString().ToCStr(), "null");
  EXPECT_FALSE(result.IsNullString());
  // Arguments after the first are ignored.
  std::vector<Value> two = {Value(int32_t(5)), StrValue("ignored")};
  string->Construct(result, 2, two.data());
  EXPECT_STREQ(result.AsString().ToCStr(), "5");
  // A declared String takes null and undefined as the null String.
  ASSERT_TRUE(vm->GetStringClass()->Coerce(Value::GetNull(), result));
  EXPECT_TRUE(result.IsNullString());
  ASSERT_TRUE(vm->GetStringClass()->Coerce(Value(), result));
  EXPECT_TRUE(result.IsNullString());
  // Any value that is not null or undefined is coerced to its text.
  ASSERT_TRUE(vm->GetStringClass()->Coerce(Value(1.5), result));
  EXPECT_STREQ(result.AsString().ToCStr(), "1.5");

  Object* prototype = string->GetPrototype();
  const Value* toString = prototype->FindDynamicAttr(Str("toString").GetNode());
  ASSERT_NE(toString, nullptr);
  // On the prototype itself, toString gives "". On a number it raises 1058.
  vm->ExecuteValue(*toString, Value(prototype), result, 0, nullptr);
  EXPECT_STREQ(result.AsString().ToCStr(), "");
  vm->ExecuteValue(*toString, Value(2.0), result, 0, nullptr);
  EXPECT_EQ(TakeErrorId(), 1058);
  // The instance's own valueOf refuses anything but a String.
  const MethodThunkEntry* valueOf = nullptr;
  // The instance method is taken from the method table directly, so the call does not go through
  // the prototype's toString or valueOf.
  for (const MethodThunkEntry& entry : kStringMethods) {
    if (std::string(entry.name) == "valueOf") valueOf = &entry;
  }
  ASSERT_NE(valueOf, nullptr);
  vm->ExecuteValue(Method(*valueOf), Value(2.0), result, 0, nullptr);
  EXPECT_EQ(TakeErrorId(), 1058);
  // Every method is on the prototype under its public name, and a script may replace one there.
  EXPECT_NE(prototype->FindDynamicAttr(Str("charAt").GetNode()), nullptr);
  EXPECT_NE(prototype->FindDynamicAttr(Str("constructor").GetNode()), nullptr);
  // Replacing the public name changes what a public lookup finds (216), while the AS3 name still
  // reaches the class's own charCodeAt (217).
  ASSERT_TRUE(prototype->AddDynamicAttr(Str("charCodeAt"), StrValue("replaced"), 0));
  EXPECT_EQ(Print(Get(StrValue("abc"), "charCodeAt")), "\"replaced\"");
  EXPECT_EQ(Print(Call(StrValue("abc"), AS3("charCodeAt"), {Value(int32_t(1))})), "98");
}

// ---- against node, where ActionScript and ECMAScript agree ----

struct OracleArg {
  // Selects which field the case uses: string when true, number otherwise.
  bool text;
  double number;
  std::string string;
};

// The number written as a JavaScript literal. %.17g gives enough digits to round-trip the double
// exactly, and the parentheses keep a negative such as (-0.5) a single argument expression.
std::string JsNumber(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char text[32];
  std::snprintf(text, sizeof(text), "%.17g", d);
  return std::string("(") + text + ")";
}

// Only the quote and the backslash are escaped. UTF-8 bytes go into the script as they are.
std::string JsString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return out + "\"";
}

TEST_F(StringClassTest, AgreesWithNodeWhereTheLanguagesAgree) {
  // Without node at this path, the test is skipped rather than failed.
  if (access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "node is not installed";
  // BMP texts only (ECMAScript counts UTF-16 units), and letters whose case maps one to one.
  const std::vector<std::string> receivers = {"",
                                              "abc",
                                              "abcabc",
                                              "Vistrel viewer",
                                              "h\xC3\xA9llo w\xC3\xB6rld \xE2\x82\xAC",
                                              "a,b,,c,",
                                              "\xCE\x91\xCE\xB2\xCE\xB3 \xD0\xB0\xD0\x91\xD0\xB2 \xC3\x80\xC3\xA9\xC3\x8E"};
  // Negatives, fractions, values beyond every receiver and both infinities, to exercise truncation
  // and clamping.
  const std::vector<double> positions = {-3, -1, -0.5, 0, 1, 2, 2.5, 4, 100, kInfinity, -kInfinity};
  const std::vector<std::string> needles = {"a", "b", "bc", "\xC3\xA9", "\xE2\x82\xAC", " ", ",", "abcd", "l"};
  struct Case {
    std::string receiver;
    std::string member;
    std::vector<OracleArg> args;
  };
  std::vector<Case> cases;
  auto number = [](double d) { return OracleArg{false, d, ""}; };
  auto text = [](const std::string& s) { return OracleArg{true, 0, s}; };
  for (const std::string& r : receivers) {
    for (const double p : positions) {
      if (std::isinf(p)) continue;  // ActionScript reads them as no index at all
      cases.push_back({r, "charAt", {number(p)}});
      cases.push_back({r, "charCodeAt", {number(p)}});
    }
    for (const std::string& n : needles) {
      cases.push_back({r, "indexOf", {text(n)}});
      cases.push_back({r, "lastIndexOf", {text(n)}});
      cases.push_back({r, "replace", {text(n), text("<>")}});
      for (const double p : positions) {
        // ActionScript takes a start modulo 2^32 (Infinity is 0); a limit below 0 finds nothing.
        if (!std::isinf(p)) cases.push_back({r, "indexOf", {text(n), number(p)}});
        // Positions below 0 are left out here, following the comment above.
        if (p >= 0) cases.push_back({r, "lastIndexOf", {text(n), number(p)}});
      }
      cases.push_back({r, "split", {text(n)}});
      for (const double limit : {0.0, 1.0, 2.0, 10.0}) cases.push_back({r, "split", {text(n), number(limit)}});
    }
    // The empty receiver is left out. SplitByText yields one empty piece for it, while ECMAScript
    // yields an empty array.
    if (!r.empty()) cases.push_back({r, "split", {text("")}});
    for (const double p : positions) {
      if (!std::isinf(p)) cases.push_back({r, "indexOf", {text(""), number(p)}});
      if (p >= 0) cases.push_back({r, "lastIndexOf", {text(""), number(p)}});
    }
    // A NaN start searches from the front in both languages.
    cases.push_back({r, "indexOf", {text("c"), number(kNaN)}});
    for (const double a : positions) {
      cases.push_back({r, "slice", {number(a)}});
      cases.push_back({r, "substr", {number(a)}});
      cases.push_back({r, "substring", {number(a)}});
      for (const double b : positions) {
        cases.push_back({r, "slice", {number(a), number(b)}});
        // A negative substr length counts back from the end in ActionScript; ECMAScript gives "".
        if (!(b < 0)) cases.push_back({r, "substr", {number(a), number(b)}});
        cases.push_back({r, "substring", {number(a), number(b)}});
      }
    }
    // NaN as the substring start and as the substr length.
    cases.push_back({r, "substring", {number(kNaN), number(2)}});
    cases.push_back({r, "substr", {number(1), number(kNaN)}});
    // concat with a number and with the receiver's own text.
    cases.push_back({r, "concat", {text("x"), number(7), text(r)}});
    cases.push_back({r, "toUpperCase", {}});
    cases.push_back({r, "toLowerCase", {}});
  }

  // q prints a string in double quotes, writing each byte outside printable ASCII, and each quote
  // or backslash, as \x followed by two uppercase hex digits, matching the form of Print's output
  // in the table. p writes arrays in brackets joined by commas and NaN as "NaN".
  std::ostringstream script;
  script << "const q = s => '\"' + [...Buffer.from(s, 'utf8')].map(b => b >= 32 && b < 127 && b != 34 && b != 92 ?\n"
            "  String.fromCharCode(b) : '\\\\x' + b.toString(16).toUpperCase().padStart(2, '0')).join('') + '\"';\n"
            "const p = v => typeof v === 'string' ? q(v) : Array.isArray(v) ? '[' + v.map(p).join(',') + ']' :\n"
            "  Number.isNaN(v) ? 'NaN' : String(v);\n"
            "const out = [];\n";
  // One line of output per case, in case order, so line i answers case i.
  for (const Case& c : cases) {
    script << "out.push(p(" << JsString(c.receiver) << "." << c.member << "(";
    for (size_t i = 0; i < c.args.size(); ++i) {
      script << (i ? ", " : "") << (c.args[i].text ? JsString(c.args[i].string) : JsNumber(c.args[i].number));
    }
    script << ")));\n";
  }
  script << "process.stdout.write(out.join('\\n') + '\\n');\n";
  // mkstemp only reserves a unique name; the file is closed and then written again by path.
  char path[] = "/tmp/vistrel_string_oracle_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << script.str();
  // A nonzero exit, for example a syntax error in the script, fails the test and shows node's
  // output.
  const Calyxa::Testing::ChildResult node = Calyxa::Testing::RunChildProcess({"/usr/bin/node", path});
  unlink(path);
  ASSERT_EQ(node.ExitCode, 0) << node.Output;
  std::istringstream lines(node.Output);
  int mismatches = 0;
  size_t i = 0;
  // The loop stops at whichever ends first: the lines or the cases. The check after it catches
  // output that is too short.
  for (std::string expected; std::getline(lines, expected) && i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::vector<Value> args;
    for (const OracleArg& a : c.args) args.push_back(a.text ? StrValue(a.string.c_str()) : Value(a.number));
    const std::string actual = Run(c.receiver.c_str(), c.member.c_str(), args);
    // Every mismatch is counted, but only the first ten are reported, to keep the failure output
    // short.
    if (actual != expected && ++mismatches <= 10) {
      ADD_FAILURE() << Quote(c.receiver.data(), c.receiver.size()) << "." << c.member << " with " << c.args.size()
                    << " arguments (case " << i << "): node " << expected << ", here " << actual;
    }
  }
  EXPECT_EQ(i, cases.size());
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
