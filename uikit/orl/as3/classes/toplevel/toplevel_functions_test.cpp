/*
 * Tests the top-level functions by calling rows of kTopLevelFunctions directly through the VM. Run
 * finds a row by name and executes it as a thunk value, with a default Value as its receiver. Text
 * turns the result, or a pending error, into a string, so that tables of inputs and expected texts
 * can be compared. Call collects the writes that the trace output received during one call.
 */
#include "uikit/orl/as3/classes/toplevel/toplevel_functions.h"

#include "uikit/orl/as3/classes/toplevel/error_classes.h"

#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class TopLevelFunctionsTest : public Testing::VMTest {
 protected:
  // The result of one call of the function.
  Value Run(const char* name, std::vector<Value> args) {
    Value result;
    // A linear search by name. A name that is not found records a test failure and answers an
    // empty Value.
    for (size_t i = 0; i < kTopLevelFunctionCount; ++i) {
      if (std::string(kTopLevelFunctions[i].name) != name) continue;
      Value function;
      function.SetThunk(&kTopLevelFunctions[i]);
      vm->ExecuteValue(function, Value(), result, unsigned(args.size()), args.data());
      return result;
    }
    ADD_FAILURE() << "no top-level function " << name;
    return result;
  }
  // The result's text, or "#" and the error id when the call raised.
  std::string Text(const char* name, std::vector<Value> args) {
    const Value result = Run(name, std::move(args));
    // A raised error shows as "#" followed by its id, matching expected texts such as "#1052".
    if (vm->IsExceptionPending()) return "#" + std::to_string(TakeErrorId());
    ASString text = vm->GetBuiltin(0);
    EXPECT_TRUE(result.ToString(text));
    return text.ToCStr();
  }
  // The writes one call of the function made to the trace output.
  std::vector<std::string> Call(const char* name, std::vector<Value> args) {
    // Cleared so that only this call's writes are returned; each write must be of the trace kind.
    output.lines.clear();
    Run(name, std::move(args));
    std::vector<std::string> writes;
    for (const auto& line : output.lines) {
      EXPECT_EQ(line.kind, VMOutput::Kind_Trace);
      writes.push_back(line.text);
    }
    return writes;
  }
};

TEST_F(TopLevelFunctionsTest, TraceAndPrintWriteOneLineInPieces) {
  using Writes = std::vector<std::string>;
  EXPECT_EQ(Call("trace", {StrValue("a"), StrValue("b")}), (Writes{"a b\n"}));
  // Value() prints as "undefined" and null prints as "null", with one space between arguments.
  EXPECT_EQ(Call("print", {Value(int32_t(1)), Value(), Value::GetNull(), Value(0.5)}), (Writes{"1 undefined null 0.5\n"}));
  EXPECT_EQ(Call("trace", {}), (Writes{"\n"}));
  // 4999 bytes plus the newline make 5000 bytes: two full pieces of 1999 and a last piece of 1002.
  const std::string long4999(4999, 'x');
  const Writes pieces = Call("trace", {StrValue(long4999.c_str())});
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 1999u);
  EXPECT_EQ(pieces[1].size(), 1999u);
  EXPECT_EQ(pieces[2], std::string(1001, 'x') + "\n");
  // A two-byte character across the cut goes whole into the next piece.
  const std::string accented = std::string(1998, 'y') + "\xC3\xA9" + "z";
  const Writes cut = Call("trace", {StrValue(accented.c_str())});
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], std::string(1998, 'y'));
  EXPECT_EQ(cut[1], "\xC3\xA9z\n");
  // A NUL in the text costs only itself: what follows it is still written.
  const Value withNul(ASString(strings->CreateString("a\0b\0\0c", 6)));
  EXPECT_EQ(Call("trace", {withNul, StrValue("d")}), (Writes{"a", "b", "c d\n"}));
}

struct TextRow {
  const char* function;
  const char* argument;  // nullptr: called without one
  const char* expected;  // "#1052": raises that error
};

TEST_F(TopLevelFunctionsTest, UriAndEscapeFunctions) {
  // Surrogates appear as three-byte encodings of their code units. A lone surrogate, or a high one
  // followed by anything but its pair, is refused; a matched pair encodes as one four-byte
  // character.
  const TextRow rows[] = {
      {"encodeURIComponent", "a /\xC3\xA9", "a%20%2F%C3%A9"},
      {"encodeURI", "a /\xC3\xA9?x=1#f", "a%20/%C3%A9?x=1#f"},
      {"encodeURI", "-_.!~*'()", "-_.!~*'()"},
      {"encodeURI", "\xED\xA0\x80", "#1052"},              // a lone high surrogate
      {"encodeURI", "a\xED\xA0\x80" "b", "#1052"},            // a high surrogate before another character
      {"encodeURIComponent", "\xED\xB0\x80", "#1052"},     // a lone low surrogate
      {"encodeURI", "\xED\xA0\xBD\xED\xB8\x80", "%F0%9F%98%80"},  // a pair: one character
      {"decodeURI", "%2F%41", "%2FA"},
      {"decodeURIComponent", "%2F%41", "/A"},
      {"decodeURIComponent", "%c3%a9", "\xC3\xA9"},
      {"decodeURIComponent", "%C3", "#1052"},
      {"decodeURIComponent", "%C3%41", "#1052"},
      {"decodeURIComponent", "%F8%80%80%80%80", "#1052"},
      {"decodeURIComponent", "%EF%BF%BD", "#1052"},
      {"decodeURIComponent", "%4", "#1052"},
      {"decodeURIComponent", "%F0%9F%98%80", "\xED\xA0\xBD\xED\xB8\x80"},
      {"decodeURI", "\xC3\xA9", "\xC3\xA9"},
      {"decodeURI", nullptr, ""},
      {"escape", "\xC3\xA9\xE2\x82\xAC", "%E9%u20AC"},
      {"escape", "@*_+-./", "@*_+-./"},
      {"escape", "a b", "a%20b"},
      {"escape", nullptr, "undefined"},
      {"unescape", "%u0041%E9", "A\xC3\xA9"},
      {"unescape", "a%zzb", "a"},
      {"unescape", "a%u00", "a"},
      {"unescape", "\xC3\xA9", "\xC3\xA9"},
      {"unescape", nullptr, "undefined"},
  };
  // A nullptr argument calls the function with no arguments at all.
  for (const TextRow& row : rows) {
    std::vector<Value> args;
    if (row.argument) args.push_back(StrValue(row.argument));
    EXPECT_EQ(Text(row.function, args), std::string(row.expected)) << row.function << "(" << (row.argument ? row.argument : "") << ")";
  }
  // For null or undefined, escape and unescape answer the text "null", while encodeURIComponent
  // answers the empty text.
  EXPECT_EQ(Text("escape", {Value::GetNull()}), "null");
  EXPECT_EQ(Text("unescape", {Value()}), "null");
  EXPECT_EQ(Text("encodeURIComponent", {Value::GetNull()}), "");
  // Checks the error's class as well as its id.
  Run("encodeURI", {StrValue("\xED\xA0\x80")});
  EXPECT_EQ(TakeErrorId(&kURIErrorType), 1052);
}

TEST_F(TopLevelFunctionsTest, NumberTestsAndParsers) {
  struct Row {
    const char* function;
    std::vector<Value> args;
    double expected;  // NaN: NaN
  };
  // Radix 10 stops reading "0x1F" at the x, giving 0. Radix 1 and radix 37 give NaN, and "0x" with
  // no digits after it gives NaN.
  const Row rows[] = {
      {"parseInt", {}, NAN},
      {"parseInt", {StrValue("   ")}, 0},
      {"parseInt", {StrValue("0x1F")}, 31},
      {"parseInt", {StrValue("0x1F"), Value(int32_t(10))}, 0},
      {"parseInt", {StrValue("-12px")}, -12},
      {"parseInt", {StrValue("12"), Value(int32_t(1))}, NAN},
      {"parseInt", {StrValue("12"), Value(int32_t(37))}, NAN},
      {"parseInt", {StrValue("0x")}, NAN},
      {"parseInt", {StrValue("")}, NAN},
      {"parseFloat", {StrValue("0x10")}, 0},
      {"parseFloat", {StrValue(" 3.5e2abc")}, 350},
      {"parseFloat", {StrValue("-Infinity")}, -INFINITY},
      {"parseFloat", {StrValue("abc")}, NAN},
  };
  for (const Row& row : rows) {
    const Value result = Run(row.function, row.args);
    ASSERT_FALSE(vm->IsExceptionPending()) << row.function;
    // NaN never equals itself, so rows expecting NaN are checked with isnan.
    if (std::isnan(row.expected)) {
      EXPECT_TRUE(std::isnan(result.AsNumber())) << row.function << " " << result.AsNumber();
    } else {
      EXPECT_EQ(result.AsNumber(), row.expected) << row.function;
    }
  }
  EXPECT_TRUE(Run("isNaN", {}).AsBool());
  EXPECT_FALSE(Run("isFinite", {}).AsBool());
  EXPECT_FALSE(Run("isFinite", {Value(INFINITY)}).AsBool());
  EXPECT_TRUE(Run("isFinite", {Value(1.5)}).AsBool());
}

TEST_F(TopLevelFunctionsTest, IsXMLName) {
  // A colon is refused, and a digit may not come first. Letters and digits outside ASCII count as
  // letters and digits.
  const std::pair<const char*, bool> rows[] = {
      {"_a.b-c", true},   {"a:b", false},         {"1abc", false},  {"", false},
      {"\xC3\xA9t\xC3\xA9", true},  // letters of Latin-1
      {"\xE4\xB8\x80x", true},       // a CJK ideograph
      {"a\xD9\xA0", true},            // an Arabic-Indic digit after a letter
      {"\xD9\xA0" "a", false},           // but not first
      {"a b", false},
  };
  for (const auto& [text, expected] : rows) {
    EXPECT_EQ(Run("isXMLName", {StrValue(text)}).AsBool(), expected) << text;
  }
  // No argument and a null argument both answer false.
  EXPECT_FALSE(Run("isXMLName", {}).AsBool());
  EXPECT_FALSE(Run("isXMLName", {Value::GetNull()}).AsBool());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
