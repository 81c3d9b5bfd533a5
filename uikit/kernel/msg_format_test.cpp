/*
 * Exercises MsgFormat end to end. LongFormatter specs are checked alone, and templates with
 * {index:spec} placeholders are checked for escapes, switches, booleans and doubles. The tests
 * also cover the three sink kinds, the heap spill of many pieces, Printf conversions and a
 * FormatterProvider that answers names the kit does not know. Every template test calls Parse
 * first, then the Add*Argument calls in index order, then Finish, which returns the length of the
 * composed text.
 */
#include "uikit/kernel/msg_format.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Calyxa {
namespace {

class MsgFormatTest : public Testing::KitTest {};

// Runs a LongFormatter on its own, with no owning format: Parse reads the spec, Convert writes the
// digits, and the span is copied out.
std::string FormatLong(int64_t value, const char* spec, bool isSigned = true) {
  MsgFormat f{MsgSink(nullptr, 0)};
  // With isSigned false the value is reinterpreted as unsigned, so -1 becomes 2^64 - 1; the last
  // check of IntegerSpecifications relies on this.
  LongFormatter lf = isSigned ? LongFormatter(nullptr, value) : LongFormatter(nullptr, uint64_t(value));
  lf.Parse(spec);
  lf.Convert();
  const StringSpan r = lf.GetResult();
  return std::string(r.text, r.size);
}

// Spec tokens are joined by ':' as in "X:#". A leading "0" pads with zeros, "-" left-aligns,
// "sep:" groups by thousands and ".n" sets a minimum digit count. With value 0 and ".0", no digit
// is written, so ".0:3" gives three spaces.
TEST_F(MsgFormatTest, IntegerSpecifications) {
  struct Case {
    int64_t value;
    const char* spec;
    const char* expected;
  } cases[] = {
      {255, "x", "ff"},
      {255, "X:#", "0XFF"},
      {255, "x:#", "0xff"},
      {8, "o:#", "010"},
      {0, "x:#", "0"},
      {42, "08", "00000042"},
      {42, "-5", "42   "},
      {42, "5", "   42"},
      {1234567, "sep:,", "1,234,567"},
      {-1234, "sep:.", "-1.234"},
      {7, ".3", "007"},
      {0, ".0", ""},
      {0, ".0:3", "   "},
      {-42, "06", "-00042"},  // zero padding makes room for the sign
      {-42, "6", "   -42"},
      {42, " ", " 42"},
      {42, "+", "42"},
      {35, "base:36", "0"},  // bases above 16 write no digits; the precision adds its 0
      {5, "base:2", "101"},
      {5, "base:1", "0"},
      {-1, "", "-1"},
      {INT64_MIN, "", "-9223372036854775808"},
      {1, "40", "       1"},  // widths keep their low five bits: 40 is 8
  };
  // The value and spec are streamed into each failure so the failing row can be seen.
  for (const auto& c : cases) EXPECT_EQ(FormatLong(c.value, c.spec), c.expected) << c.value << " " << c.spec;
  // Every binary digit of the widest value is kept.
  EXPECT_EQ(FormatLong(-1, "base:2", false), std::string(64, '1'));
}

// {n} picks argument n; "%{", "%}" and "%%" write the plain character; an unclosed, index-less or
// out-of-range placeholder writes nothing; spaces around an index are allowed.
TEST_F(MsgFormatTest, TemplatesAndArguments) {
  struct Case {
    const char* templ;
    const char* expected;
  } cases[] = {
      {"Error #{0}", "Error #1009"},
      {"{1} {0}", "b a"},
      {"%{0%}", "{0}"},
      {"100%%", "100%"},
      {"a{}b", "ab"},
      {"text {0", "text "},
      {"[{3}]", "[]"},
      {"{ 1 }{0}{1}", "bab"},
      {"end%", "end%"},
      {"{x}y", "y"},  // no index: nothing
      {"{300}z", "z"},
  };
  for (const auto& c : cases) {
    String out;
    MsgFormat f{MsgSink(out)};
    f.Parse(c.templ);
    // Only "Error #{0}" contains '#', so only that row gets the integer 1009 as argument 0.
    if (std::strstr(c.templ, "#")) f.AddIntArgument(1009);
    else f.AddStringArgument("a");
    f.AddStringArgument(String("b"));
    // A String sink keeps the whole text, so the returned length equals the expected length.
    EXPECT_EQ(f.Finish(), std::strlen(c.expected)) << c.templ;
    EXPECT_STREQ(out.ToCStr(), c.expected) << c.templ;
  }
}

// The String sink replaces its old content ("old" is gone), unlike the StringBuffer sink, which
// appends.
TEST_F(MsgFormatTest, NullTemplateGivesEmptyText) {
  String out("old");
  MsgFormat f{MsgSink(out)};
  f.Parse(nullptr);
  f.AddIntArgument(3);
  EXPECT_EQ(f.Finish(), 0u);
  EXPECT_STREQ(out.ToCStr(), "");
}

// "sw" pairs a key with a text and ends with a default: 0 and 1 match their keys, and 7 falls
// through to "many".
TEST_F(MsgFormatTest, SwitchesBooleansAndDoubles) {
  for (const auto& [value, expected] : {std::pair{0, "none"}, {1, "one"}, {7, "many"}}) {
    String out;
    MsgFormat f{MsgSink(out)};
    f.Parse("{0:sw:0:none:1:one:many}");
    f.AddIntArgument(value);
    f.Finish();
    EXPECT_STREQ(out.ToCStr(), expected);
  }
  String out;
  MsgFormat f{MsgSink(out)};
  // Booleans print as true or false, and "sw:on:off" gives "off" for false. A double with no spec
  // gets six decimals; "e" and "E:.1" use exponent form. The 1.5 argument is taken as 2, misses
  // key 1 and yields "two".
  f.Parse("{0} {1:sw:on:off} {2:.2} {2} {3:sw:1:one:two:other} {4:e} {4:E:.1}");
  f.AddBoolArgument(true);
  f.AddBoolArgument(false);
  f.AddDoubleArgument(3.14159);
  f.AddDoubleArgument(1.5);  // rounds half away from zero to 2
  f.AddDoubleArgument(12345.0);
  f.Finish();
  EXPECT_STREQ(out.ToCStr(), "true off 3.14 3.141590 two 1.234500e+04 1.2E+04");
}

TEST_F(MsgFormatTest, SinksAndTheirLimits) {
  // Filling with 'x' makes a missing terminator fail the STREQ below.
  char small[8];
  std::memset(small, 'x', sizeof small);
  MsgFormat f{MsgSink(small, sizeof small)};
  f.Parse("hello {0}!");
  f.AddStringArgument("world");  // 12 bytes composed
  // "hello world!" is 12 bytes: Finish reports the full length, while the 8-byte buffer keeps 7
  // characters and a terminator.
  EXPECT_EQ(f.Finish(), 12u);
  EXPECT_STREQ(small, "hello w");

  char roomy[32];
  EXPECT_EQ(MsgFormat::Printf(MsgSink(roomy, sizeof roomy), "%d-%s", 5, "x"), 3u);
  EXPECT_STREQ(roomy, "5-x");

  // A StringBuffer sink appends after the existing "log: ".
  StringBuffer buffer("log: ");
  MsgFormat g{MsgSink(buffer)};
  g.Parse("{0} items");
  g.AddUIntArgument(3u);
  g.Finish();
  EXPECT_STREQ(buffer.ToCStr(), "log: 3 items");
}

// 40 placeholders with "8.3" specs go past what the format holds inline; each gives width 8 with
// three decimals, e.g. 1.0 becomes "   1.000".
TEST_F(MsgFormatTest, ManyPiecesAndFormattersSpillToTheHeap) {
  std::string templ;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    templ += "<{" + std::to_string(i % 3) + ":8.3}>";
  }
  for (int i = 0; i < 40; ++i) expected += i % 3 == 0 ? "<   1.000>" : i % 3 == 1 ? "<  -2.500>" : "<   0.125>";
  String out;
  MsgFormat f{MsgSink(out)};
  f.Parse(templ.c_str());
  f.AddDoubleArgument(1.0);
  f.AddDoubleArgument(-2.5);
  f.AddDoubleArgument(0.125);
  f.Finish();
  EXPECT_EQ(std::string(out.ToCStr()), expected);
}

// run formats into the 128-byte buffer and copies it out.
TEST_F(MsgFormatTest, PrintfConversions) {
  struct Case {
    std::string text;
    const char* expected;
  };
  char b[128];
  auto run = [&](const char* format, auto... args) {
    MsgFormat::Printf(MsgSink(b, sizeof b), format, args...);
    return std::string(b);
  };
  // A null text as a caller may pass it at run time; a constant null draws the compiler's
  // warning about the call itself.
  const char* volatile none = nullptr;
  // Length modifiers "l", "ll" and "I64" are accepted. "%hd" truncates to 16 bits: 70000 - 65536 =
  // 4464. A null %s writes nothing, while a lone trailing "%" or "%5" with no conversion is
  // written as is.
  const Case cases[] = {
      {run("%d|%i|%u", -3, 4, 4000000000u), "-3|4|4000000000"},
      {run("%x|%X|%o|%#x", 255u, 255u, 8u, 255u), "ff|FF|10|0xff"},
      {run("%5.2f|%e|%G", 3.14159, 1.5, 0.0001), " 3.14|1.500000e+00|0.0001"},
      {run("%-4d|%04d", 7, 7), "7   |0007"},
      {run("%ld|%lld|%I64d", -5000000000L, -1LL, -7LL), "-5000000000|-1|-7"},
      {run("%lu|%llx", 5000000000UL, 0xABCDEF012345ULL), "5000000000|abcdef012345"},
      {run("%hd", 70000), "4464"},
      {run("%s and %s", "x", static_cast<const char*>(none)), "x and "},
      {run("100%% %", 0), "100% %"},
      {run("%5", 0), "%5"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// %n stores nothing (written stays -1) but still uses up its pointer argument, so %d prints 9; 5
// bytes are written.
TEST_F(MsgFormatTest, PrintfRefusesToWriteThroughPercentN) {
  int written = -1;
  char b[32];
  EXPECT_EQ(MsgFormat::Printf(MsgSink(b, sizeof b), "ab%ncd%d", &written, 9), 5u);
  EXPECT_EQ(written, -1);
  EXPECT_STREQ(b, "abcd9");
}

}  // namespace
}  // namespace Calyxa

namespace Calyxa {
namespace {

// Answers "money" and "price" with a formatter whose text shows the name and the format text
// after it; every other name is left to the kit.
class MsgTestProvider : public FormatterProvider {
 public:
  // Builds "<name", appends "|spec" on each Parse and closes with ">" on the first Convert.
  class Tagged : public Formatter {
   public:
    Tagged(MsgFormat* owner, StringSpan name) : Formatter(owner), text_("<") {
      text_.append(name.text, name.size);
    }
    using Formatter::Parse;
    // The using-declaration keeps the base's other Parse overloads visible beside this override.
    void Parse(StringSpan spec) override { text_.append("|").append(spec.text, spec.size); }
    void Convert() override {
      if (!converted_) text_.append(">");
      converted_ = true;
    }
    StringSpan GetResult() const override { return StringSpan(text_.c_str(), text_.size()); }

   private:
    std::string text_;
  };

  // Records every name offered and returns null for names other than money and price, so the kit
  // keeps its own formatter. The object is built in memory from AllocFormatter, and null comes
  // back when that allocation fails.
  Formatter* MakeFormatter(MsgFormat* format, StringSpan name, Formatter* current) override {
    offered.emplace_back(name.text, name.size);
    // The kit is expected to pass the formatter already in place, never null.
    EXPECT_NE(current, nullptr);
    const std::string n(name.text, name.size);
    if (n != "money" && n != "price") return nullptr;
    void* mem = format->AllocFormatter(sizeof(Tagged));
    return mem ? new (mem) Tagged(format, name) : nullptr;
  }
  std::vector<std::string> offered;
};

// Known names such as "x" are never offered. A declined name ("tally") leaves the plain 42, and
// "{price:7}" in index position is built only by the provider. With no provider, "{price}" writes
// nothing and "money" is ignored.
TEST_F(MsgFormatTest, ProviderMakesFormattersForNamesTheKitDoesNotKnow) {
  struct Case {
    const char* templ;
    bool withProvider;
    const char* expected;
    std::vector<std::string> offered;
  } cases[] = {
      {"[{0:money:2}]", true, "[<money|2>]", {"money"}},
      {"[{0:x:money}]", true, "[<money>]", {"money"}},
      {"[{0:tally}]", true, "[42]", {"tally"}},
      {"[{0:x}]", true, "[2a]", {}},
      {"[{price:7} {0}]", true, "[<price|7> 42]", {"price"}},
      {"[{price}]", false, "[]", {}},
      {"[{0:money}]", false, "[42]", {}},
  };
  for (const Case& c : cases) {
    MsgTestProvider provider;
    String out;
    MsgFormat f(out);
    if (c.withProvider) f.SetFormatterProvider(&provider);
    f.Parse(c.templ);
    f.AddIntArgument(42);
    f.Finish();
    EXPECT_STREQ(out.ToCStr(), c.expected) << c.templ;
    // A fresh provider per case keeps offered to that case's names.
    EXPECT_EQ(provider.offered, c.offered) << c.templ;
  }
  // Booleans and doubles offer their unknown names too.
  MsgTestProvider provider;
  String out;
  MsgFormat f(out);
  f.SetFormatterProvider(&provider);
  f.Parse("{0:money} {1:f:price}");
  f.AddBoolArgument(true);
  f.AddDoubleArgument(1.5);
  f.Finish();
  EXPECT_STREQ(out.ToCStr(), "<money> <price>");
}

}  // namespace
}  // namespace Calyxa
