// Argument binding of a new call frame: calls that reach a bytecode method leave its frame pushed
// and bound, and the test reads the registers.

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/runtime/step_test_support.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <gtest/gtest.h>

#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

class BindTest : public Testing::StepTest {
 protected:
  void SetUp() override {
    StepTest::SetUp();
    const uint32_t intType = Name("int");
    const uint32_t stringType = Name("String");
    mDefault = AddMethod({intType, stringType}, 0, {{writer.String("dflt"), 0x01}});
    mInt = AddMethod({intType});
    mAny = AddMethod({0});
    // Their bodies read the array (a body that never does gets none).
    mRest = AddMethod({}, 0x04, {}, {0xD1, 0x48});
    mArguments = AddMethod({intType}, 0x01, {}, {0xD2, 0x48});
    mUnknown = AddMethod({Name("NoSuchClass")});
    mBadDefault = AddMethod({intType}, 0, {{writer.String("x"), 0x05}});
    mQName = AddMethod({Name("QName")});
    Load();
  }
  void TearDown() override {
    receiver.SetUndefined();
    StepTest::TearDown();
  }

  // callvalue of method m with a receiver and the arguments: the frame it leaves, or null.
  CallFrame* Call(StepContext& cx, uint32_t m, std::vector<Value> args) {
    Push(cx, MethodFunction(m));
    Push(cx, receiver);
    for (const Value& v : args) Push(cx, v);
    CallValue(cx, uint32_t(args.size()));
    if (vm->IsExceptionPending() || vm->GetCallDepth() != 1) return nullptr;
    return vm->GetTopFrame();
  }
  void PopFrame(StepContext& cx) {
    vm->GetCallStack().Pop(*vm);
    Drain(cx);
  }

  Value receiver;
  uint32_t mDefault = 0, mInt = 0, mAny = 0, mRest = 0, mArguments = 0, mUnknown = 0, mBadDefault = 0, mQName = 0;
};

TEST_F(BindTest, ParametersDefaultsAndErrors) {
  receiver = NewObject();
  StepContext cx = Context();
  // A typed first parameter and an optional String: the default fills register 2, the String "5"
  // is coerced to the int 5, and the result slot is the function's stack slot.
  CallFrame* called = Call(cx, mDefault, {StrValue("5")});
  ASSERT_NE(called, nullptr);
  EXPECT_EQ(called->registers[0].GetObject(), receiver.GetObject());
  EXPECT_EQ(called->registers[1].GetKind(), Value::Kind_Int);
  EXPECT_EQ(called->registers[1].AsInt(), 5);
  EXPECT_STREQ(called->registers[2].AsString().ToCStr(), "dflt");
  EXPECT_EQ(called->result, &stack[0]);
  PopFrame(cx);
  // One int parameter and three arguments: the other two are dropped.
  called = Call(cx, mInt, {Value(int32_t(1)), Value(int32_t(2)), Value(int32_t(3))});
  ASSERT_NE(called, nullptr);
  EXPECT_EQ(called->registers[1].AsInt(), 1);
  EXPECT_TRUE(called->registers[2].IsUndefined());
  PopFrame(cx);
  // A required untyped parameter may be missing; a typed one may not.
  called = Call(cx, mAny, {});
  ASSERT_NE(called, nullptr);
  EXPECT_TRUE(called->registers[1].IsUndefined());
  PopFrame(cx);
  EXPECT_EQ(Call(cx, mInt, {}), nullptr);
  ExpectError(kArgumentErrorType, 1063, "a missing typed argument");
  Drain(cx);
  // A parameter of a class the domain does not know; a default of a bad kind.
  EXPECT_EQ(Call(cx, mUnknown, {Value(int32_t(1))}), nullptr);
  ExpectError(kReferenceErrorType, 1014, "an unknown parameter class");
  Drain(cx);
  EXPECT_EQ(Call(cx, mBadDefault, {}), nullptr);
  ExpectError(kVerifyErrorType, 1032, "a default of a bad kind");
  Drain(cx);
  // An argument its parameter's class refuses.
  EXPECT_EQ(Call(cx, mQName, {NewObject()}), nullptr);
  ExpectError(kTypeErrorType, 1034, "an object for a QName parameter");
  Drain(cx);
}

TEST_F(BindTest, NullThisBecomesTheGlobalObject) {
  const Value global = NewObject();
  const Value function = MethodFunction(mAny);
  Value result;
  ASSERT_TRUE(vm->EnterMethod(function, function, Value::GetNull(), &result, 0, nullptr, false, 0, nullptr, global.GetObject()));
  EXPECT_EQ(vm->GetTopFrame()->registers[0].GetObject(), global.GetObject());
  vm->GetCallStack().Pop(*vm);
}

TEST_F(BindTest, RestAndArgumentsArrays) {
  receiver = NewObject();
  StepContext cx = Context();
  CallFrame* called = Call(cx, mRest, {Value(int32_t(1)), StrValue("two"), Value(3.5)});
  ASSERT_NE(called, nullptr);
  ArrayInstance* rest = AsArray(called->registers[1]);
  ASSERT_NE(rest, nullptr);
  ASSERT_EQ(rest->GetLength(), 3u);
  EXPECT_EQ(rest->At(0).AsInt(), 1);
  EXPECT_STREQ(rest->At(1).AsString().ToCStr(), "two");
  EXPECT_EQ(rest->At(2).AsNumber(), 3.5);
  PopFrame(cx);
  // arguments: the coerced parameter, then the other arguments; its callee is the function.
  called = Call(cx, mArguments, {StrValue("5"), Value(true), StrValue("c")});
  ASSERT_NE(called, nullptr);
  ArrayInstance* arguments = AsArray(called->registers[2]);
  ASSERT_NE(arguments, nullptr);
  ASSERT_EQ(arguments->GetLength(), 3u);
  EXPECT_EQ(arguments->At(0).GetKind(), Value::Kind_Int);
  EXPECT_EQ(arguments->At(0).AsInt(), 5);
  EXPECT_TRUE(arguments->At(1).AsBool());
  EXPECT_STREQ(arguments->At(2).AsString().ToCStr(), "c");
  const Value* callee = arguments->FindDynamicAttr(Str("callee").GetNode());
  ASSERT_NE(callee, nullptr);
  EXPECT_TRUE(Value::StrictEqual(*callee, called->func));
  PopFrame(cx);
}

TEST_F(BindTest, MethodTableCallsConvertTheirArgumentsAndKeepTheirCount) {
  // A sealed instance whose first method-table entry is the bytecode method of one int parameter.
  InstanceTraits* traits = sealed->GetInstanceTraits();
  const Value method = MethodFunction(mArguments);
  ASSERT_TRUE(traits->GetVTable()->SetEntry(0, method));
  receiver = NewSealed();
  StepContext cx = Context();
  // Converted to the declared type as every call converts (the translated body relies on it); the
  // arguments array is as long as the count.
  Push(cx, receiver);
  Push(cx, StrValue("5"));
  Push(cx, Value(int32_t(6)));
  CallMethodIndex(cx, 0, 2, 1);
  ASSERT_FALSE(vm->IsExceptionPending());
  ASSERT_EQ(vm->GetCallDepth(), 1u);
  CallFrame* called = vm->GetTopFrame();
  ASSERT_EQ(called->registers[1].GetKind(), Value::Kind_Int);
  EXPECT_EQ(called->registers[1].AsInt(), 5);
  ArrayInstance* arguments = AsArray(called->registers[2]);
  ASSERT_NE(arguments, nullptr);
  EXPECT_EQ(arguments->GetLength(), 1u);
  // The callee of a method-table call is the entry bound to the receiver.
  const Value* callee = arguments->FindDynamicAttr(Str("callee").GetNode());
  ASSERT_NE(callee, nullptr);
  EXPECT_EQ(callee->GetKind(), Value::Kind_VTableIndClosure);
  PopFrame(cx);
  // Fewer values than required parameters: ArgumentError 1063, and no frame.
  Push(cx, receiver);
  CallMethodIndex(cx, 0, 0, 0);
  EXPECT_EQ(TakeErrorId(), 1063);
  EXPECT_EQ(vm->GetCallDepth(), 0u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
