#include "uikit/orl/as3/classes/toplevel/string_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class StringClassTest : public Testing::VMTest {
 protected:
  // The member called through the String instance traits, as a script's callproperty does.
  std::string Call(const char* receiver, const char* member, std::vector<Value> args) {
    bool ok = false;
    Value result;
    vm->CallProperty(ok, Public(member), StrValue(receiver), result, unsigned(args.size()), args.data());
    if (!ok || vm->IsExceptionPending()) return "error " + std::to_string(TakeErrorId());
    return result.IsString() ? "'" + std::string(result.AsString().ToCStr()) + "'" : vm->ValueToString(result).ToCStr();
  }
};

TEST_F(StringClassTest, Members) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* receiver;
    const char* member;
    std::vector<Value> args;
    const char* expected;
  };
  const Row rows[] = {
      {"abc", "charAt", {Value(-0.5)}, "'a'"},
      {"abc", "charAt", {}, "'a'"},
      {"abc", "charAt", {Value(int32_t(3))}, "''"},
      {"abc", "charAt", {Value(nan)}, "''"},
      {"h\xC3\xA9!", "charAt", {Value(int32_t(1))}, "'\xC3\xA9'"},
      {"abc", "indexOf", {StrValue(""), Value(int32_t(2))}, "0"},
      {"abcabc", "indexOf", {StrValue("c"), Value(int32_t(-5))}, "2"},
      {"abcabc", "indexOf", {StrValue("c"), Value(int32_t(3))}, "5"},
      {"ab", "indexOf", {StrValue("abc")}, "-1"},
      {"abc", "indexOf", {}, "-1"},
      {"abcdef", "substring", {Value(int32_t(4)), Value(int32_t(1))}, "'bcd'"},
      {"abc", "substring", {Value(int32_t(-5)), Value(int32_t(-3))}, "''"},
      {"abc", "substring", {Value(nan), Value(int32_t(2))}, "'ab'"},
      {"abc", "substring", {Value(int32_t(1))}, "'bc'"},
      {"h\xC3\xA9llo", "toUpperCase", {}, "'H\xC3\x89LLO'"},
  };
  for (const Row& row : rows) EXPECT_EQ(Call(row.receiver, row.member, row.args), row.expected) << row.receiver << "." << row.member;

  Value length;
  ASSERT_TRUE(vm->GetStringClass()->GetInstanceTraits());
  bool ok = false;
  vm->GetPropertyOfValue(ok, StrValue("h\xC3\xA9"), Public("length"), length);
  ASSERT_TRUE(ok);
  EXPECT_EQ(length.AsInt(), 2);
}

TEST_F(StringClassTest, ConversionConstructionAndThePrototype) {
  Class* string = vm->GetStringClass()->GetInstanceTraits()->GetClass();
  Value result;
  string->Call(Value(), result, 0, nullptr);
  EXPECT_STREQ(result.AsString().ToCStr(), "");
  Value null = Value::GetNull();
  string->Construct(result, 1, &null);
  EXPECT_STREQ(result.AsString().ToCStr(), "null");
  EXPECT_FALSE(result.IsNullString());
  // A declared String takes null as the null String.
  ASSERT_TRUE(vm->GetStringClass()->Coerce(Value::GetNull(), result));
  EXPECT_TRUE(result.IsNullString());
  ASSERT_TRUE(vm->GetStringClass()->Coerce(Value(1.5), result));
  EXPECT_STREQ(result.AsString().ToCStr(), "1.5");

  const Value* toString = string->GetPrototype()->FindDynamicAttr(Str("toString").GetNode());
  ASSERT_NE(toString, nullptr);
  vm->ExecuteValue(*toString, Value(string->GetPrototype()), result, 0, nullptr);
  EXPECT_STREQ(result.AsString().ToCStr(), "");
  vm->ExecuteValue(*toString, Value(2.0), result, 0, nullptr);
  EXPECT_EQ(TakeErrorId(), 1058);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
