#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/arg_pack.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm_test_support.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// What the last native call received.
struct Received {
  Value self;
  std::vector<Value> args;
  int calls = 0;
};
Received* gReceived = nullptr;

void Recorder(const MethodThunkEntry&, VM&, const Value& self, Value& result, unsigned argc, Value* argv) {
  ++gReceived->calls;
  gReceived->self = self;
  gReceived->args.assign(argv, argv + argc);
  result.SetSInt32(int32_t(argc));
}

void AddTwoInts(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  result.SetSInt32(argv[0].AsInt() + argv[1].AsInt());
}

// A toString that converts its own object to text: without a bound it would recurse forever.
void ConvertsItself(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  result.AssignString(vm.ValueToString(self));
}

const ClassTypeRecord* const kTyped[4] = {nullptr, &kIntType, &kNumberType, &kStringType};
const ClassTypeRecord* const kPrimitiveParams[6] = {nullptr, &kIntType, &kUIntType, &kNumberType, &kBooleanType, &kStringType};
const DefaultValueRef kDefaultMinusOne[1] = {{DefaultValueRef::Kind_Int, 4}};
const ClassTypeRecord* const kTwoInts[3] = {&kIntType, &kIntType, &kIntType};

const MethodThunkEntry kOneOrTwo = {&Recorder, kUntypedArgs, "oneOrTwo", nullptr, PackMethod(0, 1, 2), nullptr};
const MethodThunkEntry kOneOrMore = {&Recorder, kUntypedArgs, "oneOrMore", nullptr, PackMethod(0, 1, 2, true), nullptr};
const MethodThunkEntry kUpToThree = {&Recorder, kTyped, "upToThree", nullptr, PackMethod(0, 1, 3, false, 1), kDefaultMinusOne};
const MethodThunkEntry kOmitted = {&Recorder, kTyped, "omitted", nullptr, PackMethod(0, 0, 3), nullptr};
const MethodThunkEntry kPrimitives = {&Recorder, kPrimitiveParams, "primitives", nullptr, PackMethod(0, 5, 5), nullptr};
const MethodThunkEntry kAdd = {&AddTwoInts, kTwoInts, "add", nullptr, PackMethod(0, 2, 2), nullptr};
const MethodThunkEntry kSelfToString = {&ConvertsItself, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr};

const MethodThunkEntry kSealedMethods[] = {
    {&Recorder, kUntypedArgs, "echo", nullptr, PackMethod(0, 0, 4), nullptr},
};
const ClassTypeRecord kSealedType = {ClassTypeRecord::Flag_Present, 64, 0, 0, 1, 0, "Sealed", "test", &kObjectType, kNoInterfaces};
const ClassInfoRecord kSealedInfo = {&kSealedType, &CanonicalFactory<kSealedInfo>, nullptr, nullptr, kSealedMethods, nullptr};

class CallTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    gReceived = &received;
    kSealedInfo.factory(sealed, *vm);
    ASSERT_TRUE(sealed);
  }
  void TearDown() override {
    received = Received();
    sealed.Reset();
    VMTest::TearDown();
  }
  Value NewSealed() {
    Value v;
    sealed->GetInstanceTraits()->MakeInstance(v);
    return v;
  }
  // Calls a native entry with the given arguments; the result is the argument count the native
  // saw, -1 when it raised.
  int32_t Call(const MethodThunkEntry& entry, std::vector<Value> args) {
    received = Received();
    Value result;
    vm->ExecuteThunk(entry, Value(), result, unsigned(args.size()), args.data());
    return vm->IsExceptionPending() ? -1 : result.AsInt();
  }

  Received received;
  GcPtr<ClassTraits> sealed;
};

TEST_F(CallTest, EachCallableKindGetsItsThis) {
  const Value object = NewObject();
  const Value other = NewObject();
  Value result;
  // A native function takes the given this; a closure its bound object whatever is given.
  Value arg(int32_t(1));
  ASSERT_TRUE(vm->ExecuteValue(Method(kOneOrMore), object, result, 1, &arg));
  EXPECT_EQ(received.self.GetObject(), object.GetObject());
  Value closure;
  closure.SetThunkClosure(&kOneOrMore, object.GetObject());
  ASSERT_TRUE(vm->ExecuteValue(closure, other, result, 1, &arg));
  EXPECT_EQ(received.self.GetObject(), object.GetObject());
  // A method-table index reaches the native in the table; bound, it calls on its object.
  InstanceTraits* traits = sealed->GetInstanceTraits();
  Value slot;
  slot.SetVTableInd(uint32_t(traits->GetVTable()->GetSize() - 1), traits);
  ASSERT_TRUE(vm->ExecuteValue(slot, other, result, 0, nullptr));
  EXPECT_EQ(received.self.GetObject(), other.GetObject());
  const Value instance = NewSealed();
  Value bound;
  bound.SetVTableIndClosure(uint32_t(traits->GetVTable()->GetSize() - 1), instance.GetObject(), false);
  ASSERT_TRUE(vm->ExecuteValue(bound, other, result, 0, nullptr));
  EXPECT_EQ(received.self.GetObject(), instance.GetObject());
  // A function object calls what it stands for.
  Value function;
  vm->GetFunctionTraits()->MakeInstance(function);
  ASSERT_TRUE(function.IsObject() && function.GetObject());
  static_cast<FunctionObject*>(function.GetObject())->SetCallable(Method(kOneOrMore));
  ASSERT_TRUE(vm->ExecuteValue(function, object, result, 2, std::vector<Value>{Value(1.0), Value(2.0)}.data()));
  EXPECT_EQ(result.AsInt(), 2);
  // Nothing else is callable.
  for (const Value& notCallable : {Value(), Value(3.5), StrValue("f"), Value::GetNull()}) {
    EXPECT_FALSE(vm->ExecuteValue(notCallable, object, result, 0, nullptr));
    EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1006);
  }
  // From native code with pushResult, a result goes onto the operand stack.
  const size_t depth = vm->GetOperandStack().GetUsed();
  Value pushed(int32_t(-1));
  ASSERT_TRUE(vm->ExecuteValue(Method(kAdd), object, pushed, 2, std::vector<Value>{Value(int32_t(2)), Value(int32_t(3))}.data(), true, true));
  EXPECT_TRUE(pushed.IsUndefined());
  EXPECT_EQ(vm->GetOperandStack().Top()->AsInt(), 5);
  EXPECT_EQ(vm->GetOperandStack().GetUsed(), depth + 1);
}

TEST_F(CallTest, ArgumentCountsAreChecked) {
  EXPECT_EQ(Call(kOneOrTwo, {}), -1);
  EXPECT_EQ(TakeErrorId(&kArgumentErrorType), 1063);
  EXPECT_EQ(Call(kOneOrTwo, {Value(1.0), Value(2.0), Value(3.0)}), -1);
  EXPECT_EQ(TakeErrorId(&kArgumentErrorType), 1063);
  EXPECT_EQ(received.calls, 0);
  // Bit 21: any count from the minimum passes unchanged.
  EXPECT_EQ(Call(kOneOrMore, {Value(1.0), Value(2.0), Value(3.0)}), 3);
  EXPECT_EQ(received.args[2].AsNumber(), 3.0);
}

TEST_F(CallTest, MissingArgumentsAreCompleted) {
  // Maximum 3, one default: (the given one, the typed zero of the second, the default).
  EXPECT_EQ(Call(kUpToThree, {Value(int32_t(9))}), 3);
  EXPECT_EQ(received.args[0].AsInt(), 9);
  EXPECT_EQ(received.args[1].GetKind(), Value::Kind_Number);
  EXPECT_TRUE(std::isnan(received.args[1].AsNumber()));
  EXPECT_EQ(received.args[2].AsInt(), -1);
  // Omitted: an int 0, a Number NaN, a String the empty string.
  EXPECT_EQ(Call(kOmitted, {}), 3);
  EXPECT_EQ(received.args[0].GetKind(), Value::Kind_Int);
  EXPECT_EQ(received.args[0].AsInt(), 0);
  EXPECT_TRUE(std::isnan(received.args[1].AsNumber()));
  EXPECT_STREQ(received.args[2].AsString().ToCStr(), "");
  const ClassTypeRecord* const untyped[2] = {nullptr, nullptr};
  const MethodThunkEntry untypedOne = {&Recorder, untyped, "f", nullptr, PackMethod(0, 0, 1), nullptr};
  EXPECT_EQ(Call(untypedOne, {}), 1);
  EXPECT_TRUE(received.args[0].IsUndefined());
}

TEST_F(CallTest, PrimitiveParametersConvertTheirArguments) {
  // int, uint, Number, Boolean and String parameters take what converts to them.
  EXPECT_EQ(Call(kPrimitives, {StrValue(" 7 "), Value(int32_t(-1)), Value(int32_t(3)), StrValue("x"), Value(2.5)}), 5);
  EXPECT_EQ(received.args[0].GetKind(), Value::Kind_Int);
  EXPECT_EQ(received.args[0].AsInt(), 7);
  EXPECT_EQ(received.args[1].GetKind(), Value::Kind_UInt);
  EXPECT_EQ(received.args[1].AsUInt(), 4294967295u);
  EXPECT_EQ(received.args[2].GetKind(), Value::Kind_Number);
  EXPECT_EQ(received.args[2].AsNumber(), 3.0);
  EXPECT_EQ(received.args[3].GetKind(), Value::Kind_Boolean);
  EXPECT_TRUE(received.args[3].AsBool());
  EXPECT_STREQ(received.args[4].AsString().ToCStr(), "2.5");
  // undefined and null stay null for a String; undefined is NaN for a Number.
  EXPECT_EQ(Call(kPrimitives, {Value(), Value(), Value(), Value(), Value()}), 5);
  EXPECT_EQ(received.args[0].AsInt(), 0);
  EXPECT_TRUE(std::isnan(received.args[2].AsNumber()));
  EXPECT_FALSE(received.args[3].AsBool());
  EXPECT_TRUE(received.args[4].IsNullObject());
}

TEST_F(CallTest, PropertiesAreCalledByName) {
  Value result;
  bool ok = false;
  // A sealed object without the method: ReferenceError 1069; a dynamic one: TypeError 1006.
  const Value instance = NewSealed();
  vm->CallProperty(ok, Public("missing"), instance, result, 0, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1069);
  vm->CallProperty(ok, Public("missing"), NewObject(), result, 0, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1006);
  vm->CallProperty(ok, Public("missing"), Value(1.5), result, 0, nullptr);
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1006);
  vm->CallProperty(ok, Public("toString"), Value::GetNull(), result, 0, nullptr);
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1009);
  // A property that holds no function.
  const Value object = NewObject();
  object.GetObject()->AddDynamicAttr(Str("data"), Value(int32_t(3)), 0);
  object.GetObject()->AddDynamicAttr(Str("empty"), Value::GetNull(), 0);
  vm->CallProperty(ok, Public("data"), object, result, 0, nullptr);
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1006);
  vm->CallProperty(ok, Public("empty"), object, result, 0, nullptr);
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1006);
  // The declared method of the sealed class, and a primitive's method from the prototypes.
  Value arg(int32_t(4));
  vm->CallProperty(ok, Public("echo"), instance, result, 1, &arg);
  ASSERT_TRUE(ok);
  EXPECT_EQ(received.self.GetObject(), instance.GetObject());
  vm->CallProperty(ok, Public("toString"), Value(true), result, 0, nullptr);
  ASSERT_TRUE(ok);
  EXPECT_STREQ(result.AsString().ToCStr(), "true");
  // call of a function value: the first argument is the callee's this.
  const Multiname call(vm->GetAS3Namespace(), StrValue("call"));
  Value args[2] = {object, Value(int32_t(8))};
  vm->CallProperty(ok, call, Method(kOneOrMore), result, 2, args);
  ASSERT_TRUE(ok);
  EXPECT_EQ(received.self.GetObject(), object.GetObject());
  ASSERT_EQ(received.args.size(), 1u);
  EXPECT_EQ(received.args[0].AsInt(), 8);
}

TEST_F(CallTest, MethodTableSlotsCallFromAnArgumentPack) {
  InstanceTraits* traits = sealed->GetInstanceTraits();
  const Value instance = NewSealed();
  ArgPack pack;
  ASSERT_TRUE(pack.Resize(9));  // more than the inline room
  pack.GetArgs()[0] = Value(int32_t(1));
  Value receiver(instance);
  pack.receiver = &receiver;
  vm->CallMethodByIndex(uint32_t(traits->GetVTable()->GetSize() - 1), *traits, pack);
  EXPECT_EQ(TakeErrorId(&kArgumentErrorType), 1063);  // echo takes up to four
  ASSERT_TRUE(pack.Resize(2));
  receiver = instance;
  vm->CallMethodByIndex(uint32_t(traits->GetVTable()->GetSize() - 1), *traits, pack);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(received.self.GetObject(), instance.GetObject());
  EXPECT_EQ(receiver.AsInt(), 4);  // the result (two given, two completed) replaced the receiver
  vm->CallMethodByIndex(100000, *traits, pack);
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1006);
}

TEST_F(CallTest, TheCallStackHoldsAtMost1024Frames) {
  CallStack& frames = vm->GetCallStack();
  for (size_t i = 0; i < VM::kMaxCallDepth; ++i) {
    CallFrame* frame = frames.Push(vm->GetHeap());
    ASSERT_NE(frame, nullptr);
    frame->bodyIndex = uint32_t(i);
  }
  // The next bytecode call raises Error 1023 and leaves the 1,024 frames as they were.
  Value method;
  method.SetMethodInd(0, vm->GetObjectInstanceTraits());
  Value result;
  EXPECT_FALSE(vm->ExecuteValue(method, Value(), result, 0, nullptr));
  EXPECT_EQ(TakeErrorId(&kErrorType), 1023);
  ASSERT_EQ(vm->GetCallDepth(), VM::kMaxCallDepth);
  EXPECT_EQ(frames.At(0).bodyIndex, 0u);
  EXPECT_EQ(frames.At(VM::kMaxCallDepth - 1).bodyIndex, uint32_t(VM::kMaxCallDepth - 1));
  EXPECT_EQ(frames.Push(vm->GetHeap()), nullptr);
  while (vm->GetCallDepth()) frames.Pop(*vm);
  // A method without a body to run: its frame is popped again.
  EXPECT_FALSE(vm->ExecuteValue(method, Value(), result, 0, nullptr));
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1001);
  EXPECT_EQ(vm->GetCallDepth(), 0u);
}

TEST_F(CallTest, NativeRecursionEndsInError1023) {
  const Value object = NewObject();
  object.GetObject()->AddDynamicAttr(Str("toString"), Method(kSelfToString), 0);
  ASString text = vm->GetBuiltin(0);
  EXPECT_FALSE(object.ToString(text));
  EXPECT_EQ(TakeErrorId(&kErrorType), 1023);
  // The machine calls on afterwards.
  Value result;
  ASSERT_TRUE(vm->ExecuteValue(Method(kAdd), object, result, 2, std::vector<Value>{Value(int32_t(2)), Value(int32_t(3))}.data()));
  EXPECT_EQ(result.AsInt(), 5);
}

TEST_F(CallTest, ConstructionOfANativeClassPushesNoFrame) {
  Value made;
  Class* classObject = sealed->GetInstanceTraits()->GetClass();
  EXPECT_FALSE(vm->ConstructPushingFrame(*classObject, made, 0, nullptr));
  EXPECT_FALSE(vm->IsExceptionPending());
  ASSERT_TRUE(made.IsObject() && made.GetObject());
  EXPECT_EQ(made.GetObject()->GetTraits(), sealed->GetInstanceTraits());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
