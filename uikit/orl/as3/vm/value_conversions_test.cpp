/*
 * Tests the VM's value conversions: truth values, reading text as numbers, wrapping to 32-bit
 * integers, printing numbers, array indices, reducing objects to primitives, abstract equality and
 * relational comparison. Most tests are tables of rows that each run through the same check loop.
 * The fixture points the global gCalls at its own calls log, so the method thunks below record
 * which of toString and valueOf a conversion asked for, and in what order. WithMethods builds
 * objects that carry those thunks as dynamic attributes. Number, Text, Equal and Compare wrap the
 * conversion calls and also expect each call to succeed.
 */
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// kNaN in a row's expected column means "expect NaN"; the loops test for it with std::isnan,
// because NaN never compares equal to itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// What the script methods of the test objects were asked, in order.
std::vector<std::string>* gCalls = nullptr;

// Each thunk first logs its entry's name through gCalls, then answers. ReturnsSelf gives back the
// object itself, which is not a primitive, so the conversion has to move on to the other method.
void ReturnsSelf(const MethodThunkEntry& e, VM&, const Value& self, Value& result, unsigned, Value*) {
  gCalls->push_back(e.name);
  result.Assign(self);
}
// "7" differs from ReturnsFive's 5, so a converted result shows which of the two methods supplied
// it.
void ReturnsText(const MethodThunkEntry& e, VM& vm, const Value&, Value& result, unsigned, Value*) {
  gCalls->push_back(e.name);
  result.AssignString(vm.MakeString("7"));
}
void ReturnsFive(const MethodThunkEntry& e, VM&, const Value&, Value& result, unsigned, Value*) {
  gCalls->push_back(e.name);
  result.SetSInt32(5);
}
// Logs its name, then raises an error with id 42; the tests read that id back through TakeErrorId
// on kErrorType.
void Throws(const MethodThunkEntry& e, VM& vm, const Value&, Value&, unsigned, Value*) {
  gCalls->push_back(e.name);
  vm.ThrowError(VM::Error(vm, 42));
}

// The name in each entry is what its thunk pushes onto gCalls, so the expected logs spell out
// method names.
const MethodThunkEntry kToStringSelf = {&ReturnsSelf, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr};
const MethodThunkEntry kValueOfSelf = {&ReturnsSelf, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr};
const MethodThunkEntry kToStringText = {&ReturnsText, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr};
const MethodThunkEntry kValueOfFive = {&ReturnsFive, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr};
const MethodThunkEntry kToStringThrows = {&Throws, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr};

// The DateLike type is marked dynamic, and its instances get toString and valueOf as dynamic
// attributes in the Date case. The Date behaviour itself comes from Traits::Type_Date, which is
// passed when the class is built.
const ClassTypeRecord kDateLikeType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic, 64, 0, 0, 0, 0, "DateLike",
                                       "test", &kObjectType, kNoInterfaces};
const ClassInfoRecord kDateLikeInfo = {&kDateLikeType, nullptr, nullptr, nullptr, nullptr, nullptr};

class ConversionTest : public Testing::VMTest {
 protected:
  // gCalls is set right after the base setup, because every thunk dereferences it without a check.
  // Each test runs on a fresh fixture, so calls starts out empty.
  void SetUp() override {
    VMTest::SetUp();
    gCalls = &calls;
  }

  // An object of the traits' class whose toString and valueOf are the given entries (null: the
  // prototype's).
  Value WithMethods(InstanceTraits* traits, const MethodThunkEntry* toString, const MethodThunkEntry* valueOf) {
    // A dynamic attribute shadows the prototype's method of the same name; passing null leaves the
    // prototype's method in place.
    Value v;
    traits->MakeInstance(v);
    if (toString) v.GetObject()->AddDynamicAttr(Str("toString"), Method(*toString), 0);
    if (valueOf) v.GetObject()->AddDynamicAttr(Str("valueOf"), Method(*valueOf), 0);
    return v;
  }
  Value WithMethods(const MethodThunkEntry* toString, const MethodThunkEntry* valueOf) {
    // The overload without traits builds plain Object instances.
    return WithMethods(vm->GetObjectInstanceTraits(), toString, valueOf);
  }
  double Number(const Value& v) {
    // The -1234 sentinel would show through if ToNumber reported success but wrote nothing.
    double d = -1234;
    EXPECT_TRUE(v.ToNumber(d));
    return d;
  }
  std::string Text(const Value& v) {
    // s starts from builtin string 0 and is overwritten when the conversion succeeds.
    ASString s = vm->GetBuiltin(0);
    EXPECT_TRUE(v.ToString(s));
    return s.ToCStr();
  }
  bool Equal(const Value& a, const Value& b) {
    bool equal = false;
    EXPECT_TRUE(Value::AbstractEquals(a, b, equal));
    // reverse starts as the opposite of equal, so the check below fails unless the second call
    // actually writes an answer that matches the first.
    bool reverse = !equal;
    EXPECT_TRUE(Value::AbstractEquals(b, a, reverse));
    EXPECT_EQ(equal, reverse) << "== is symmetric";
    return equal;
  }
  int Compare(const Value& a, const Value& b) {
    int result = -1;
    EXPECT_TRUE(Value::Compare(a, b, result));
    return result;
  }
  Value Null() { return Value::GetNull(); }
  // This is a string-kind value that wraps the null node. The rows show it converting like null:
  // it is false, reads as 0, prints as "null", and equals both null and undefined.
  Value NullString() { return Value(ASString(strings->GetNullNode())); }

  std::vector<std::string> calls;
};

TEST_F(ConversionTest, ToBooleanByKind) {
  GcPtr<Namespace> ns = vm->MakeInternedNamespace(NS_Public, "urn:x");
  Value namespaceValue;
  // A namespace row expects false even though its URI is not empty.
  namespaceValue.PickNamespace(ns.Get());
  struct Row {
    Value value;
    bool expected;
  };
  const Row rows[] = {
      {Value(), false},          {Value(true), true},        {Value(false), false},      {Value(int32_t(0)), false},
      {Value(int32_t(-3)), true}, {Value(uint32_t(1)), true}, {Value(kNaN), false},       {Value(0.0), false},
      {Value(-0.0), false},      {Value(0.5), true},         {StrValue(""), false},      {NullString(), false},
      {StrValue("0"), true},     {StrValue("false"), true},  {namespaceValue, false},    {Null(), false},
      {NewObject(), true},       {Method(kValueOfFive), true},
  };
  // Text builds the failure message. For the function row it prints "function Function() {}".
  for (const Row& row : rows) EXPECT_EQ(row.value.ToBoolean(), row.expected) << Text(row.value);
}

TEST_F(ConversionTest, TextsReadAsNumbers) {
  struct Row {
    const char* text;
    double expected;  // NaN: expect NaN
    bool negativeZero = false;
  };
  const Row rows[] = {
      {"", 0},
      {"   ", 0},
      {" \t12\n ", 12},
      {"12px", kNaN},
      {"0x1A", 26},
      {" -0x10 ", -16},
      {"0X1a", 26},
      {"0x", kNaN},
      {"0x1G", kNaN},
      {"0x1p3", kNaN},
      {"Infinity", kInf},
      {"+Infinity", kInf},
      {" -Infinity ", -kInf},
      {"infinity", kNaN},
      {"Infinityx", kNaN},
      {"1e3", 1000},
      {"1e", kNaN},
      {"1.5e+", kNaN},
      {".5", 0.5},
      {"5.", 5},
      {".", kNaN},
      {"-", kNaN},
      {"0b1", kNaN},
      {"007", 7},
      {"1e400", kInf},
      {"-1e400", -kInf},
      // The reading of a lone zero is +0; with white space after it, it keeps its sign.
      {"-0", 0},
      {" -0", 0},
      {"-1e-400", 0},
      {"-0 ", -0.0, true},
      // White space is U+0020 and U+0009 to U+000D, U+2000 to U+200B, U+2028, U+2029, U+205F and
      // U+3000; U+00A0 and U+FEFF are not.
      {"\xE2\x80\x83" "7\xE3\x80\x80", 7},
      {"\xE2\x80\x8B" "7", 7},
      {"\xC2\xA0" "7", kNaN},
      {"\xEF\xBB\xBF" "7", kNaN},
  };
  // Each text goes through StrValue and then ToNumber.
  for (const Row& row : rows) {
    const double d = Number(StrValue(row.text));
    if (std::isnan(row.expected)) {
      EXPECT_TRUE(std::isnan(d)) << '"' << row.text << "\" gave " << d;
    } else {
      EXPECT_EQ(d, row.expected) << '"' << row.text << '"';
      // EXPECT_EQ treats 0 and -0 as equal, so this sign check is what tells "-0 " (expected -0)
      // apart from "-0" (expected +0). The sign bit must be set only for negative expectations or
      // rows flagged negativeZero.
      EXPECT_EQ(std::signbit(d), row.negativeZero || row.expected < 0) << '"' << row.text << '"';
    }
  }
  // Other kinds: undefined is NaN, null and functions +0, true 1, a namespace its URI's number.
  EXPECT_TRUE(std::isnan(Number(Value())));
  EXPECT_EQ(Number(Null()), 0);
  EXPECT_EQ(Number(NullString()), 0);
  // Function values read as +0 even when they hold a valueOf entry; their valueOf is not called.
  EXPECT_EQ(Number(Method(kValueOfFive)), 0);
  EXPECT_EQ(Number(Value(true)), 1);
  // The namespace's URI " 12 " is read as text, so the surrounding white space is ignored and the
  // result is 12.
  GcPtr<Namespace> ns = vm->MakeInternedNamespace(NS_Public, " 12 ");
  Value namespaceValue;
  namespaceValue.PickNamespace(ns.Get());
  EXPECT_EQ(Number(namespaceValue), 12);
}

TEST_F(ConversionTest, IntegersWrapModulo2To32) {
  struct Row {
    double value;
    int32_t expected;
  };
  // For example, 4294967297.5 truncates to 2^32 + 1 and wraps to 1. 2^31 wraps to the lowest int,
  // which is written as -2147483647 - 1 because the literal 2147483648 does not fit an int. The
  // literal 9007199254740993.0 rounds to 2^53, a multiple of 2^32, so it gives 0.
  const Row rows[] = {
      {4294967296.0, 0},   {2147483648.0, -2147483647 - 1}, {-2147483649.0, 2147483647}, {3.9, 3},
      {-3.9, -3},          {kNaN, 0},                       {kInf, 0},                    {-kInf, 0},
      {-0.0, 0},           {4294967297.5, 1},               {-4294967297.0, -1},          {1e300, 0},
      {9007199254740993.0, 0},
  };
  // Each row is checked three ways: the free function, ToInt32, and ToUInt32. The unsigned result
  // must carry the same 32 bits as the signed one.
  for (const Row& row : rows) {
    EXPECT_EQ(DoubleToInt32(row.value), row.expected) << row.value;
    int32_t i = 99;
    ASSERT_TRUE(Value(row.value).ToInt32(i));
    EXPECT_EQ(i, row.expected) << row.value;
    uint32_t u = 99;
    ASSERT_TRUE(Value(row.value).ToUInt32(u));
    EXPECT_EQ(u, uint32_t(row.expected)) << row.value;
  }
  uint32_t u = 0;
  ASSERT_TRUE(Value(-1.0).ToUInt32(u));
  EXPECT_EQ(u, 4294967295u);
  // A method-table-index function: its slot index as an int, 0 as a uint.
  Value slot;
  // A method-table-index value built on Object's instance traits, slot 9.
  slot.SetVTableInd(9, vm->GetObjectInstanceTraits());
  int32_t i = 0;
  ASSERT_TRUE(slot.ToInt32(i));
  EXPECT_EQ(i, 9);
  ASSERT_TRUE(slot.ToUInt32(u));
  EXPECT_EQ(u, 0u);
  // Text takes the number path, so the hex form with white space around it still converts, to 16.
  ASSERT_TRUE(StrValue(" 0x10 ").ToInt32(i));
  EXPECT_EQ(i, 16);
}

TEST_F(ConversionTest, NumbersPrintWithTheirNotationAndWithoutRoundingRemnants) {
  struct Row {
    double value;
    const char* text;
  };
  const Row rows[] = {
      // A full-precision text whose last digit follows a run of zeros is a remnant of rounding.
      {4.300000000000001, "4.3"},
      {0.1000000000000001, "0.1"},
      {0.1 + 0.2, "0.3"},
      {123.4000000000001, "123.4"},
      // Digits written on purpose stay.
      {1.101, "1.101"},
      {1.1000001, "1.1000001"},
      {0.1234567890123401, "0.1234567890123401"},
      // No non-zero digit after the point before the run: the text stays.
      {1.000000000000001, "1.000000000000001"},
      {1e15 + 0.5, "1000000000000000"},
      {1.5e-6, "0.0000015"},
      {1.5e-7, "1.5e-7"},
      {-2.5e-7, "-2.5e-7"},
      {1.2345e-3, "0.0012345"},
      {5e-324, "4.940656458412465e-324"},
      {1e16, "10000000000000000"},
      {-1.5e300, "-1.5e+300"},
  };
  // Forty bytes holds the longest expected text in the rows, including its terminator.
  for (const Row& row : rows) {
    char buffer[40];
    NumberToString(buffer, sizeof(buffer), row.value);
    EXPECT_STREQ(buffer, row.text) << row.value;
  }
  // The buffer bound holds: a short buffer gets a terminated prefix.
  char small[5];
  // The return value counts the characters written without the terminator: a five-byte buffer
  // holds four characters and a NUL, giving "-1.2".
  EXPECT_EQ(NumberToString(small, sizeof(small), -1.25e-300), 4u);
  EXPECT_STREQ(small, "-1.2");
  // Integer kinds and the other kinds.
  EXPECT_EQ(Text(Value(int32_t(-5))), "-5");
  EXPECT_EQ(Text(Value(uint32_t(4294967295u))), "4294967295");
  EXPECT_EQ(Text(NullString()), "null");
  EXPECT_EQ(Text(StrValue("")), "");
  EXPECT_EQ(Text(Value(false)), "false");
  // Function values print this fixed text, whatever entry they hold.
  EXPECT_EQ(Text(Method(kValueOfFive)), "function Function() {}");
}

TEST_F(ConversionTest, ArrayIndexRules) {
  struct Row {
    Value value;
    bool lenient;
    uint32_t lenientIndex;
    bool strict;
    uint32_t strictIndex;
  };
  // For text, the lenient form accepts any digits that name a whole number up to 4294967295,
  // trailing zero fractions included; the strict form accepts only canonical digits. For numbers,
  // strict wraps any value to uint32 (-1 gives 4294967295, 1.5 gives 1, NaN gives 0), while
  // lenient needs an exact whole number in range. Booleans and both nulls fail both forms.
  const Row rows[] = {
      {StrValue("12"), true, 12, true, 12},
      {StrValue("12."), true, 12, false, 0},
      {StrValue("12.000"), true, 12, false, 0},
      {StrValue("007"), true, 7, false, 0},
      {StrValue("0"), true, 0, true, 0},
      {StrValue("00"), true, 0, false, 0},
      {StrValue("12.0"), true, 12, false, 0},
      {StrValue("12.5"), false, 0, false, 0},
      {StrValue("-1"), false, 0, false, 0},
      {StrValue("+1"), false, 0, false, 0},
      {StrValue("1e3"), false, 0, false, 0},
      {StrValue("1 "), false, 0, false, 0},
      {StrValue(""), false, 0, false, 0},
      {StrValue("4294967295"), true, 4294967295u, true, 4294967295u},
      {StrValue("4294967296"), false, 0, false, 0},
      {Value(int32_t(-1)), false, 0, true, 4294967295u},
      {Value(1.5), false, 0, true, 1},
      {Value(kNaN), false, 0, true, 0},
      {Value(4294967295.0), true, 4294967295u, true, 4294967295u},
      {Value(uint32_t(7)), true, 7, true, 7},
      {Value(true), false, 0, false, 0},
      {Null(), false, 0, false, 0},
      {NullString(), false, 0, false, 0},
  };
  for (const Row& row : rows) {
    uint32_t index = 99;
    // The index is compared only on success, since a failed call may leave it changed.
    EXPECT_EQ(row.value.ToArrayIndex(index), row.lenient) << Text(row.value);
    if (row.lenient) {
      EXPECT_EQ(index, row.lenientIndex) << Text(row.value);
    }
    index = 99;
    EXPECT_EQ(row.value.ToStrictArrayIndex(index), row.strict) << Text(row.value);
    if (row.strict) {
      EXPECT_EQ(index, row.strictIndex) << Text(row.value);
    }
  }
  double whole = 0;
  // IntegralNumberFromText accepts a whole number beyond uint32 range with a zero fraction, but
  // rejects a fraction with a non-zero digit.
  EXPECT_TRUE(IntegralNumberFromText(Str("99999999999.00").GetNode(), whole));
  EXPECT_EQ(whole, 99999999999.0);
  EXPECT_FALSE(IntegralNumberFromText(Str("9.5").GetNode(), whole));
}

TEST_F(ConversionTest, ObjectsReduceThroughToStringAndValueOf) {
  // Both give objects: TypeError 1050 from every conversion.
  const Value stubborn = WithMethods(&kToStringSelf, &kValueOfSelf);
  // With both methods answering the object, the expected log is toString then valueOf for ToString
  // and AppendToStringBuffer, and valueOf then toString for the three numeric conversions.
  ASString s = vm->GetBuiltin(0);
  EXPECT_FALSE(stubborn.ToString(s));
  // Each error id is taken before the next conversion runs.
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1050);
  double d = 0;
  EXPECT_FALSE(stubborn.ToNumber(d));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1050);
  int32_t i = 0;
  EXPECT_FALSE(stubborn.ToInt32(i));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1050);
  uint32_t u = 0;
  EXPECT_FALSE(stubborn.ToUInt32(u));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1050);
  StringBuffer buffer;
  EXPECT_FALSE(stubborn.AppendToStringBuffer(buffer));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1050);
  EXPECT_EQ(calls, (std::vector<std::string>{"toString", "valueOf", "valueOf", "toString", "valueOf", "toString",
                                             "valueOf", "toString", "toString", "valueOf"}));

  // A throwing toString: the exception stays pending and valueOf is never asked.
  calls.clear();
  const Value throwing = WithMethods(&kToStringThrows, &kValueOfFive);
  // The throwing toString ends the conversion: it reports failure with id 42, and valueOf does not
  // appear in the log.
  EXPECT_FALSE(throwing.ToString(s));
  EXPECT_EQ(TakeErrorId(&kErrorType), 42);
  EXPECT_EQ(calls, (std::vector<std::string>{"toString"}));

  // Numbers ask valueOf first, texts toString; the prototype's answer when an object has none.
  calls.clear();
  // both answers 5 from valueOf and "7" from toString, so each result shows which method was used.
  const Value both = WithMethods(&kToStringText, &kValueOfFive);
  EXPECT_EQ(Number(both), 5);
  EXPECT_EQ(Text(both), "7");
  EXPECT_EQ(calls, (std::vector<std::string>{"valueOf", "toString"}));
  // Without its own methods, an object uses the prototype's: it prints as "[object Object]", and
  // that text reads as NaN.
  EXPECT_EQ(Text(NewObject()), "[object Object]");
  EXPECT_TRUE(std::isnan(Number(NewObject())));
  // The earlier failed append left no visible text, since the final buffer starts with "7". The
  // number appends as "0.000015" under the printing rules shown above.
  ASSERT_TRUE(both.AppendToStringBuffer(buffer));
  ASSERT_TRUE(Value(1.5e-5).AppendToStringBuffer(buffer));
  ASSERT_TRUE(NullString().AppendToStringBuffer(buffer));
  EXPECT_STREQ(buffer.ToCStr(), "70.000015null");

  // XML and XMLList take the string hint whatever was asked (an XML node's valueOf gives the node
  // itself, so a number comes from its text); a Date the string hint for none.
  calls.clear();
  Value xmlText;
  xmlText.AdoptObject(ConvertToXML(*vm, StrValue("7")));
  // Built from the text "7", the XML value reads as 7 through its text.
  EXPECT_EQ(Number(xmlText), 7);
  GcPtr<ClassTraits> dateLike;
  BuildLibraryClass<>(dateLike, *vm, kDateLikeInfo, Traits::Type_Date);
  ASSERT_TRUE(dateLike);
  Value date = WithMethods(dateLike->GetInstanceTraits(), &kToStringText, &kValueOfFive);
  Value primitive;
  // Hint 0 on the DateLike instance calls toString and keeps the string. On the plain object, hint
  // 0 calls valueOf and keeps the int 5, as the log and the kinds show.
  ASSERT_TRUE(date.ToPrimitive(*strings, primitive, 0));
  EXPECT_EQ(primitive.GetKind(), Value::Kind_String);
  ASSERT_TRUE(both.ToPrimitive(*strings, primitive, 0));
  EXPECT_EQ(primitive.GetKind(), Value::Kind_Int);
  EXPECT_EQ(calls, (std::vector<std::string>{"toString", "valueOf"}));
  // The null object by hint; the function kinds as +0; an internal kind as its empty text.
  ASSERT_TRUE(Null().ToPrimitive(*strings, primitive, 2));
  EXPECT_STREQ(primitive.AsString().ToCStr(), "null");
  ASSERT_TRUE(Null().ToPrimitive(*strings, primitive, 1));
  EXPECT_EQ(primitive.AsNumber(), 0);
  Value traits;
  // An instance-traits value: it becomes an empty text under hint 1 and reads as 0 through
  // ToNumber.
  traits.SetInstanceTraits(vm->GetObjectInstanceTraits());
  ASSERT_TRUE(traits.ToPrimitive(*strings, primitive, 1));
  EXPECT_STREQ(primitive.AsString().ToCStr(), "");
  EXPECT_EQ(Number(traits), 0);
}

TEST_F(ConversionTest, AbstractEquality) {
  GcPtr<Namespace> ns = vm->MakeInternedNamespace(NS_Public, "1");
  Value namespaceValue;
  namespaceValue.PickNamespace(ns.Get());
  // The same object value equals itself, but never a fresh object with the same contents.
  const Value object = NewObject();
  const Value five = WithMethods(&kToStringText, &kValueOfFive);
  struct Row {
    Value a, b;
    bool equal;
  };
  // five equals 5.0 because of its valueOf, but not true, which becomes 1. The namespace does not
  // equal "1" even though its URI is "1", while an object equals its toString text.
  const Row rows[] = {
      {Null(), Value(), true},
      // The null string stands for null, undefined included.
      {NullString(), Value(), true},
      {NullString(), Null(), true},
      {NullString(), Value(0.0), false},
      {NullString(), StrValue("null"), false},
      {Null(), Value(int32_t(0)), false},
      {Value(), Value(0.0), false},
      {Value(int32_t(1)), Value(1.0), true},
      {Value(int32_t(1)), StrValue("1"), true},
      {Value(uint32_t(3)), Value(int32_t(3)), true},
      {Value(kNaN), Value(kNaN), false},
      {Value(0.0), Value(-0.0), true},
      {StrValue("text"), StrValue("text"), true},
      {namespaceValue, StrValue("1"), false},
      {Value(true), Value(1.0), true},
      {Value(true), StrValue("1"), true},
      {Value(false), StrValue(""), true},
      {StrValue(" 1 "), Value(1.0), true},
      {object, object, true},
      {object, NewObject(), false},
      {object, StrValue("[object Object]"), true},
      {five, Value(5.0), true},
      {five, Value(true), false},
      {Method(kValueOfFive), Method(kValueOfFive), true},
      {Method(kValueOfFive), Method(kToStringText), false},
  };
  // Equal also checks that each pair gives the same answer when its operands are swapped.
  for (const Row& row : rows) EXPECT_EQ(Equal(row.a, row.b), row.equal) << Text(row.a) << " == " << Text(row.b);
}

TEST_F(ConversionTest, RelationalComparison) {
  struct Row {
    Value a, b;
    int result;
  };
  // Any NaN operand gives Compare_Undefined, as does undefined, which reads as NaN. Null reads as
  // 0 and so is less than 1, while the null string against a text gives Compare_Undefined. Two
  // texts compare as text ("10" before "9"), and a text against a number compares as numbers.
  const Row rows[] = {
      {Value(int32_t(1)), Value(int32_t(2)), Value::Compare_Less},
      {Value(int32_t(2)), Value(int32_t(1)), Value::Compare_NotLess},
      {Value(uint32_t(4000000000u)), Value(uint32_t(1)), Value::Compare_NotLess},
      {Value(kNaN), Value(1.0), Value::Compare_Undefined},
      {Value(int32_t(1)), Value(kNaN), Value::Compare_Undefined},
      {StrValue("a"), StrValue("b"), Value::Compare_Less},
      {StrValue("ab"), StrValue("abc"), Value::Compare_Less},
      {StrValue("\xC3\xA9"), StrValue("z"), Value::Compare_NotLess},
      // Once the kinds differ, numbers compare.
      {StrValue("10"), Value(int32_t(9)), Value::Compare_NotLess},
      {StrValue("10"), StrValue("9"), Value::Compare_Less},
      {Value(), Value(int32_t(1)), Value::Compare_Undefined},
      {Null(), Value(int32_t(1)), Value::Compare_Less},
      {NullString(), StrValue("a"), Value::Compare_Undefined},
      {Value(true), Value(2.0), Value::Compare_Less},
      {WithMethods(&kToStringText, &kValueOfFive), Value(int32_t(6)), Value::Compare_Less},
  };
  // The object row compares through valueOf: 5 is less than 6.
  for (const Row& row : rows) EXPECT_EQ(Compare(row.a, row.b), row.result) << Text(row.a) << " < " << Text(row.b);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
