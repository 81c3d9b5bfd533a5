// Number's texts against Python: the digits methods against Python's formatting of the same
// doubles (testdata/digits_model.py), in the C locale and under one with a decimal comma; the radix
// texts of Number, int and uint against a model of their rules (testdata/radix_model.py); and the
// class constants by their bit patterns.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_comma_locale.h"
#include "uikit/orl/as3/classes/toplevel/number_classes.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

std::string RunModel(const char* script) {
  const Calyxa::Testing::ChildResult model =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/" + script});
  EXPECT_EQ(model.ExitCode, 0) << model.Output;
  return model.Output;
}

double FromHex(const std::string& hex) { return std::bit_cast<double>(uint64_t(std::stoull(hex, nullptr, 16))); }

class NumberDigitsTest : public Testing::VMTest {
 protected:
  static const MethodThunkEntry* Method(const MethodThunkEntry* table, const char* name) {
    for (size_t i = 0; i < kNumberMethodCount; ++i) {
      if (std::string(table[i].name) == name) return &table[i];
    }
    ADD_FAILURE() << "no method " << name;
    return nullptr;
  }
  static const MethodThunkEntry* Method(const char* name) { return Method(kNumberMethods, name); }
  // The method called on the receiver with one argument: its text, or "#id" of what it raised.
  std::string Text(const MethodThunkEntry* method, const Value& receiver, Value arg) {
    Value function, result;
    function.SetThunk(method);
    vm->ExecuteValue(function, receiver, result, 1, &arg);
    if (vm->IsExceptionPending()) return "#" + std::to_string(TakeErrorId());
    return result.IsString() ? result.AsString().ToCStr() : "<none>";
  }
  std::string Digits(const MethodThunkEntry* method, double value, uint32_t digits) {
    return Text(method, Value(value), Value(digits));
  }
  // The lines of the digits model (every `stride`th) that the methods write otherwise (at most
  // ten), and how many lines were checked.
  std::vector<std::string> DigitsMismatches(const std::string& model, size_t& checked, size_t stride = 1) {
    const MethodThunkEntry* methods[3] = {Method("toFixed"), Method("toExponential"), Method("toPrecision")};
    std::vector<std::string> mismatches;
    std::istringstream lines(model);
    checked = 0;
    size_t number = 0;
    for (std::string line; std::getline(lines, line) && mismatches.size() < 10;) {
      if (number++ % stride != 0) continue;
      std::istringstream fields(line);
      std::string hex, letter, expected;
      uint32_t digits = 0;
      fields >> hex >> letter >> digits >> expected;
      const MethodThunkEntry* method = methods[letter == "f" ? 0 : letter == "E" ? 1 : 2];
      const std::string got = Digits(method, FromHex(hex), digits);
      if (got != expected) mismatches.push_back(std::string(method->name) + "(" + std::to_string(digits) + ") of " + hex + ": " + got + ", Python " + expected);
      ++checked;
    }
    return mismatches;
  }
  Value ClassConstant(const char* className, const char* name) {
    Class* c = vm->GetClassTraits(Str(className), nullptr);
    EXPECT_NE(c, nullptr) << className;
    bool ok = false;
    Value result;
    if (c) vm->GetPropertyOfValue(ok, Value(static_cast<Object*>(c)), Multiname(vm->GetPublicNamespace(), StrValue(name)), result);
    EXPECT_TRUE(ok) << className << "." << name;
    return result;
  }
};

TEST_F(NumberDigitsTest, AgreesWithPythonsFormatting) {
  size_t checked = 0;
  for (const std::string& mismatch : DigitsMismatches(RunModel("digits_model.py"), checked)) ADD_FAILURE() << mismatch;
  EXPECT_EQ(checked, 126000u);
}

TEST_F(NumberDigitsTest, ADecimalCommaLocaleChangesNoText) {
  const Calyxa::Testing::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no de_DE locale and localedef could not make one";
  const std::string model = RunModel("digits_model.py");
  // The separator is all a locale changes here: every seventh line of the model is enough.
  const int code = comma.Run([&] {
    size_t checked = 0;
    const std::vector<std::string> mismatches = DigitsMismatches(model, checked, 7);
    for (const std::string& mismatch : mismatches) std::fprintf(stderr, "%s\n", mismatch.c_str());
    return checked != 18000u ? 2 : mismatches.empty() ? 0 : 1;
  });
  // 1: a text differs (the child printed them), 2: the model was cut short; 10: no locale,
  // 11: its separator is not ','.
  EXPECT_EQ(code, 0);
}

TEST_F(NumberDigitsTest, CountsOutsideTheRangeRaise) {
  EXPECT_EQ(Digits(Method("toFixed"), 1.5, 21), "#1002");
  EXPECT_EQ(Digits(Method("toExponential"), 1.5, 21), "#1002");
  EXPECT_EQ(Digits(Method("toPrecision"), 1.5, 0), "#1002");
  EXPECT_EQ(Digits(Method("toPrecision"), 1.5, 22), "#1002");
  // A negative count wraps to a large one.
  EXPECT_EQ(Digits(Method("toFixed"), 1.5, uint32_t(-1)), "#1002");
}

TEST_F(NumberDigitsTest, RadixTextsAgreeWithTheModel) {
  const MethodThunkEntry* methods[3] = {Method("toString"), Method(kIntMethods, "toString"), Method(kUIntMethods, "toString")};
  std::istringstream lines(RunModel("radix_model.py"));
  size_t checked = 0;
  int mismatches = 0;
  for (std::string line; std::getline(lines, line) && mismatches < 10; ++checked) {
    std::istringstream fields(line);
    std::string kind, value, expected;
    uint32_t radix = 0;
    fields >> kind >> value >> radix >> expected;
    const Value receiver = kind == "N" ? Value(FromHex(value))
                           : kind == "I" ? Value(int32_t(std::stol(value)))
                                         : Value(uint32_t(std::stoul(value)));
    const MethodThunkEntry* method = methods[kind == "N" ? 0 : kind == "I" ? 1 : 2];
    const std::string got = Text(method, receiver, Value(radix));
    if (got != expected) {
      ++mismatches;
      ADD_FAILURE() << kind << " " << value << " in radix " << radix << ": " << got << ", model " << expected;
    }
  }
  EXPECT_GT(checked, 10000u);
  // The radices outside what each class writes.
  for (uint32_t radix : {0u, 1u, 37u}) EXPECT_EQ(Text(methods[0], Value(255.0), Value(radix)), "#1003") << radix;
  for (uint32_t radix : {1u, 17u}) {
    EXPECT_EQ(Text(methods[1], Value(int32_t(-1)), Value(radix)), "#1003") << radix;
    EXPECT_EQ(Text(methods[2], Value(uint32_t(1)), Value(radix)), "#1003") << radix;
  }
}

TEST_F(NumberDigitsTest, ConstantsHoldTheirBitPatterns) {
  // Python's doubles of the same constants; NaN as the language's own, with the sign bit set.
  const Calyxa::Testing::ChildResult python = Calyxa::Testing::RunChildProcess(
      {Calyxa::Testing::Python3(), "-c",
       "import math, struct, sys\n"
       "rows = [('Math', 'PI', math.pi), ('Math', 'E', math.e), ('Math', 'LN2', math.log(2)),\n"
       "        ('Math', 'LN10', math.log(10)), ('Math', 'LOG2E', math.log2(math.e)),\n"
       "        ('Math', 'LOG10E', math.log10(math.e)), ('Math', 'SQRT2', math.sqrt(2)),\n"
       "        ('Math', 'SQRT1_2', math.sqrt(0.5)), ('Number', 'MIN_VALUE', sys.float_info.min),\n"
       "        ('Number', 'MAX_VALUE', sys.float_info.max), ('Number', 'POSITIVE_INFINITY', math.inf),\n"
       "        ('Number', 'NEGATIVE_INFINITY', -math.inf), ('Number', 'NaN', -math.nan)]\n"
       "for c, n, v in rows: print(c, n, struct.pack('>d', v).hex())\n"});
  ASSERT_EQ(python.ExitCode, 0) << python.Output;
  std::istringstream lines(python.Output);
  size_t checked = 0;
  for (std::string className, name, hex; lines >> className >> name >> hex; ++checked) {
    const Value v = ClassConstant(className.c_str(), name.c_str());
    ASSERT_EQ(v.GetKind(), Value::Kind_Number) << name;
    EXPECT_EQ(std::bit_cast<uint64_t>(v.AsNumber()), std::stoull(hex, nullptr, 16)) << className << "." << name;
  }
  EXPECT_EQ(checked, 13u);
  EXPECT_EQ(ClassConstant("int", "MIN_VALUE").AsInt(), INT32_MIN);
  EXPECT_EQ(ClassConstant("int", "MAX_VALUE").AsInt(), INT32_MAX);
  EXPECT_EQ(ClassConstant("uint", "MIN_VALUE").AsUInt(), 0u);
  EXPECT_EQ(ClassConstant("uint", "MAX_VALUE").AsUInt(), UINT32_MAX);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
