/*
 * Tests the native call protocol through CallNative: completion of missing arguments, count
 * errors, coercion to declared classes, the not-implemented warning, the default pools, and a
 * receiver that is also the result. Recorder is the thunk in most entries; it copies what it
 * receives into the fixture's vector and returns the count, so a result of -1 means it never ran.
 * In the type tables, slot 0 is the result type and argument types start at slot 1.
 */
#include "uikit/orl/as3/classes/toplevel/native_binding.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// A global is needed because a thunk is a plain function pointer with no context; SetUp points it
// at the current fixture's vector.
std::vector<Value>* gReceived = nullptr;

void Recorder(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  // Records the arguments after coercion and completion, which is what the assertions check.
  gReceived->assign(argv, argv + argc);
  result.SetSInt32(int32_t(argc));
}

// Slot 0 is null for no result type, then int and Object for the first and second arguments.
const ClassTypeRecord* const kIntThenObject[3] = {nullptr, &kIntType, &kObjectType};
const ClassTypeRecord* const kUntypedPair[3] = {nullptr, nullptr, nullptr};
const ClassTypeRecord* const kQNameArgument[2] = {nullptr, &kQNameType};
const DefaultValueRef kTrueDefault[1] = {{DefaultValueRef::Kind_True, 0}};
// Index 5 of the Number pool holds negative infinity.
const DefaultValueRef kMinusInfinity[1] = {{DefaultValueRef::Kind_Number, 5}};

class NativeBindingTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    gReceived = &received;
  }
  int32_t Call(const MethodThunkEntry& entry, std::vector<Value> args) {
    received.clear();
    Value result;
    CallNative(entry, *vm, Value(), result, unsigned(args.size()), args.data());
    // A refused call never sets the result, so it stays undefined and maps to -1.
    return result.GetKind() == Value::Kind_Int ? result.AsInt() : -1;
  }

  std::vector<Value> received;
};

TEST_F(NativeBindingTest, MissingOptionalArgumentsAreCompleted) {
  // Minimum 1, maximum 2, no default: the second gets the zero value of its declared type.
  const MethodThunkEntry intThenObject = {&Recorder, kIntThenObject, "indexOf", nullptr, PackMethod(0, 1, 2), nullptr};
  EXPECT_EQ(Call(intThenObject, {Value(int32_t(1))}), 2);
  // A missing argument declared Object arrives as null; the next case shows one declared int
  // arriving as int 0.
  EXPECT_TRUE(received[1].IsNullObject());  // declared Object
  const ClassTypeRecord* const intSecond[3] = {nullptr, nullptr, &kIntType};
  const MethodThunkEntry withInt = {&Recorder, intSecond, "lastIndexOf", nullptr, PackMethod(0, 1, 2), nullptr};
  EXPECT_EQ(Call(withInt, {StrValue("x")}), 2);
  EXPECT_EQ(received[1].GetKind(), Value::Kind_Int);
  EXPECT_EQ(received[1].AsInt(), 0);
  const MethodThunkEntry untyped = {&Recorder, kUntypedPair, "f", nullptr, PackMethod(0, 1, 2), nullptr};
  EXPECT_EQ(Call(untyped, {Value(int32_t(1))}), 2);
  // An untyped missing argument stays undefined.
  EXPECT_TRUE(received[1].IsUndefined());
  // One trailing default: setPropertyIsEnumerable(name, true).
  const MethodThunkEntry withDefault = {&Recorder, kUntypedPair, "setPropertyIsEnumerable", nullptr,
                                        PackMethod(0, 1, 2, false, 1), kTrueDefault};
  // The trailing default takes the place of the zero value: the missing second argument arrives as
  // true.
  EXPECT_EQ(Call(withDefault, {StrValue("p")}), 2);
  EXPECT_TRUE(received[1].AsBool());
  const MethodThunkEntry numberDefault = {&Recorder, kUntypedPair, "max", nullptr, PackMethod(0, 0, 1, false, 1), kMinusInfinity};
  // With no arguments, the single default fills slot 0 with negative infinity.
  EXPECT_EQ(Call(numberDefault, {}), 1);
  EXPECT_TRUE(std::isinf(received[0].AsNumber()) && received[0].AsNumber() < 0);
}

TEST_F(NativeBindingTest, CountsOutsideTheRangeRaiseArgumentError) {
  const MethodThunkEntry fixed = {&Recorder, kUntypedPair, "two", nullptr, PackMethod(0, 2, 2), nullptr};
  // Three arguments, and then one, against an exact count of two both raise ArgumentError 1063,
  // and the recorder sees nothing.
  EXPECT_EQ(Call(fixed, {Value(int32_t(1)), Value(int32_t(2)), Value(int32_t(3))}), -1);
  EXPECT_EQ(TakeErrorId(&kArgumentErrorType), 1063);
  EXPECT_EQ(Call(fixed, {Value(int32_t(1))}), -1);
  EXPECT_EQ(TakeErrorId(&kArgumentErrorType), 1063);
  EXPECT_TRUE(received.empty());
  // Free arguments: any count at or above the minimum, passed as they are.
  const MethodThunkEntry trace = {&Recorder, kUntypedPair, "trace", nullptr, PackMethod(0, 0, 0xFFF, true), nullptr};
  EXPECT_EQ(Call(trace, {}), 0);
  EXPECT_EQ(Call(trace, {Value(int32_t(1)), Value(int32_t(2)), Value(int32_t(3)), Value(int32_t(4))}), 4);
  EXPECT_FALSE(vm->IsExceptionPending());
}

TEST_F(NativeBindingTest, ArgumentsAreCoercedToTheirDeclaredClasses) {
  const MethodThunkEntry takesQName = {&Recorder, kQNameArgument, "f", nullptr, PackMethod(0, 1, 1), nullptr};
  // A string declared as QName fails coercion with TypeError 1034 before the thunk runs, while
  // null and undefined both arrive as null.
  EXPECT_EQ(Call(takesQName, {StrValue("not a QName")}), -1);
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1034);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(Call(takesQName, {Value::GetNull()}), 1);
  EXPECT_EQ(Call(takesQName, {Value()}), 1);
  EXPECT_TRUE(received[0].IsNullObject());  // undefined coerces to null
}

TEST_F(NativeBindingTest, UnimplementedMethodsSayWhoTheyAre) {
  const MethodThunkEntry withNamespace = {&NotImplementedThunk, kUntypedPair, "browse", "flash.filesystem", PackMethod(0, 0, 0), nullptr};
  const MethodThunkEntry plain = {&NotImplementedThunk, kUntypedPair, "exists", nullptr, PackMethod(1, 0, 0), nullptr};
  Value result;
  CallNative(withNamespace, *vm, Value(), result, 0, nullptr);
  CallNative(plain, *vm, Value(), result, 0, nullptr);
  // The stub raises nothing and leaves the result undefined; each call writes one warning line.
  EXPECT_TRUE(result.IsUndefined());
  EXPECT_FALSE(vm->IsExceptionPending());
  ASSERT_EQ(output.lines.size(), 2u);
  EXPECT_EQ(output.lines[0].text, "The method flash.filesystem::browse() is not implemented\n");
  EXPECT_EQ(output.lines[0].kind, int(VMOutput::Kind_Warning));
  EXPECT_EQ(output.lines[1].text, "The method exists() is not implemented\n");
}

TEST_F(NativeBindingTest, DefaultValuePools) {
  Value v;
  // Each kind reads its own pool by index; Int index 40 is past its pool and kind 0 is not
  // handled, so both give undefined.
  GetDefaultArgument(*vm, {DefaultValueRef::Kind_String, 1}, v);
  EXPECT_STREQ(v.AsString().ToCStr(), ",");
  GetDefaultArgument(*vm, {DefaultValueRef::Kind_Int, 4}, v);
  EXPECT_EQ(v.AsInt(), -1);
  GetDefaultArgument(*vm, {DefaultValueRef::Kind_UInt, 5}, v);
  EXPECT_EQ(v.AsUInt(), 4294967295u);
  GetDefaultArgument(*vm, {DefaultValueRef::Kind_Number, 4}, v);
  EXPECT_TRUE(std::isnan(v.AsNumber()));
  GetDefaultArgument(*vm, {DefaultValueRef::Kind_Null, 0}, v);
  EXPECT_TRUE(v.IsNullObject());
  GetDefaultArgument(*vm, {DefaultValueRef::Kind_Int, 40}, v);  // outside its pool
  EXPECT_TRUE(v.IsUndefined());
  GetDefaultArgument(*vm, {0, 0}, v);
  EXPECT_TRUE(v.IsUndefined());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3

namespace Calyxa::Orl::AS3 {
namespace {

TEST_F(NativeBindingTest, NoFixedMaximumPassesTheArgumentsAsGiven) {
  // Minimum 1, no maximum, arguments not free: the first is still checked and coerced, and the
  // thunk gets exactly the arguments passed.
  const MethodThunkEntry open = {&Recorder, kIntThenObject, "push", nullptr, PackMethod(0, 1, 0xFFF), nullptr};
  // Nothing is padded: three arguments arrive as three, but zero is below the minimum of 1 and
  // raises 1063.
  EXPECT_EQ(Call(open, {Value(int32_t(1)), Value(int32_t(2)), Value(int32_t(3))}), 3);
  EXPECT_EQ(Call(open, {}), -1);
  EXPECT_EQ(TakeErrorId(&kArgumentErrorType), 1063);
}

TEST_F(NativeBindingTest, AThisThatIsAlsoTheResultIsReadBeforeItIsWritten) {
  // Static, so the captureless lambda that converts to a thunk pointer can store what it saw.
  static Value seenThis;
  const MethodThunkEntry self = {[](const MethodThunkEntry&, VM&, const Value& thisValue, Value& result, unsigned, Value*) {
                                   seenThis = thisValue;
                                   result.SetSInt32(7);
                                 },
                                 kUntypedPair, "self", nullptr, PackMethod(0, 0, 0), nullptr};
  Value both(int32_t(42));
  // The same Value is both receiver and result; the thunk reads the receiver before it writes the
  // result, so it sees 42 and leaves 7.
  CallNative(self, *vm, both, both, 0, nullptr);
  EXPECT_EQ(seenThis.AsInt(), 42);
  EXPECT_EQ(both.AsInt(), 7);
  // Reset so the static does not keep the value beyond this test.
  seenThis.SetUndefined();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
