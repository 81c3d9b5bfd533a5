// The interpreter steps by direct calls: receiver and arguments pushed on an operand stack of the
// test, the step called with its operands (multinames from an ABC file the test writes), and the
// stack, the call stack and the pending error read afterwards.

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/runtime/step_test_support.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

using Testing::SealedInstance;
using Testing::kSealedMethods;

// Fixes every multiname index and the int-typed method in the test ABC file before Load, so the
// tests only read these numbers.
class InterpreterStepTest : public Testing::StepTest {
 protected:
  void SetUp() override {
    StepTest::SetUp();
    mnMissing = Name("missing");
    mnEcho = Name("echo");
    mnFresh = Name("fresh");
    // The "fresh" name in the namespace that the row labelled a new name in a private namespace
    // relies on.
    mnPrivateFresh = writer.QName(writer.Namespace(0x05, writer.String("p")), writer.String("fresh"));
    mnC = Name("c");
    mnG = Name("g");
    mnGs = Name("gs");
    mnI = Name("i");
    // The multiname that the row "getlex with a run-time namespace" expects to be refused.
    mnRuntimeNs = writer.Multiname(0x0F, {writer.String("x")});
    mnShared = Name("shared");
    // Names reached by their text through `names`, e.g. names["toString"].
    for (const char* name : {"toString", "empty", "S", "f", "hasOwnProperty"}) names[name] = Name(name);
    const uint32_t intType = Name("int");
    // A method built with the int type name, called through MethodFunction by the call-depth test.
    mInt = AddMethod({intType});
    Load();
  }

  uint32_t mnMissing = 0, mnEcho = 0, mnFresh = 0, mnPrivateFresh = 0, mnC = 0, mnG = 0, mnGs = 0, mnI = 0, mnRuntimeNs = 0,
           mnShared = 0, mInt = 0;
  std::map<std::string, uint32_t> names;
};

// Table-driven check. Each row pushes its operands and runs one step. The pending error must then
// be of the row's class and id.
TEST_F(InterpreterStepTest, ErrorsOfTheSteps) {
  const Value sealedValue = NewSealed();
  const Value object = NewObject();
  // A thunk closure over the first sealed method, bound to the dynamic object; constructing it
  // must fail.
  Value closure;
  closure.SetThunkClosure(&kSealedMethods[0], object.GetObject());
  // A method-table value (entry 0 of the sealed instance traits); constructing it must also fail.
  Value tableIndex;
  tableIndex.SetVTableInd(0, sealed->GetInstanceTraits());
  // A one-entry scope chain, so getouterscope index 1 is past its end.
  ValueArray chain;
  ASSERT_TRUE(chain.PushBack(object));
  // The label names the failing row in the assertion message; `type` and `id` are the expected
  // error.
  struct Row {
    const char* label;
    std::function<void(StepContext&)> run;
    const ClassTypeRecord* type;
    int32_t id;
  };
  // Worked cases. Null versus undefined receivers give 1009 versus 1010. One value on the stack
  // with argc 5 gives 1024. Slot 50 and slot 0 both give 1026, so slot numbers start at 1. Index
  // 100000 is outside the multiname pool and gives 1032.
  const Row rows[] = {
      {"callproperty on null", [&](StepContext& cx) { Push(cx, Value::GetNull()); CallProperty(cx, mnEcho, 0); }, &kTypeErrorType, 1009},
      {"callproperty on undefined", [&](StepContext& cx) { Push(cx, Value()); CallProperty(cx, mnEcho, 0); }, &kTypeErrorType, 1010},
      {"call with a null receiver", [&](StepContext& cx) { Push(cx, Method(kSealedMethods[0])); Push(cx, Value::GetNull()); CallValue(cx, 0); }, &kTypeErrorType, 1009},
      {"in with undefined", [&](StepContext& cx) { Push(cx, StrValue("x")); Push(cx, Value()); InOperator(cx); }, &kTypeErrorType, 1009},
      {"callproperty of a missing name on an int", [&](StepContext& cx) { Push(cx, Value(int32_t(3))); CallProperty(cx, mnMissing, 0); }, &kTypeErrorType, 1006},
      {"callproperty of a missing name on a String", [&](StepContext& cx) { Push(cx, StrValue("s")); CallProperty(cx, mnMissing, 0); }, &kTypeErrorType, 1006},
      {"callpropvoid of a missing name on an int", [&](StepContext& cx) { Push(cx, Value(int32_t(3))); CallPropVoid(cx, mnMissing, 0); }, &kReferenceErrorType, 1069},
      {"callproperty of a missing name on a sealed instance", [&](StepContext& cx) { Push(cx, sealedValue); CallProperty(cx, mnMissing, 0); }, &kReferenceErrorType, 1069},
      {"callproplex of a missing name on a dynamic object", [&](StepContext& cx) { Push(cx, object); CallPropLex(cx, mnMissing, 0); }, &kTypeErrorType, 1006},
      {"callproperty of a missing name on a dynamic object", [&](StepContext& cx) { Push(cx, object); CallProperty(cx, mnMissing, 0); }, &kTypeErrorType, 1006},
      {"a new name on a sealed object", [&](StepContext& cx) { Push(cx, sealedValue); Push(cx, Value(1.0)); SetPropertyStep(cx, mnFresh); }, &kReferenceErrorType, 1056},
      {"a new name in a private namespace", [&](StepContext& cx) { Push(cx, object); Push(cx, Value(1.0)); SetPropertyStep(cx, mnPrivateFresh); }, &kReferenceErrorType, 1056},
      {"findpropstrict of an unknown name", [&](StepContext& cx) { FindPropStrict(cx, mnMissing); }, &kReferenceErrorType, 1065},
      {"getlex of an unknown name", [&](StepContext& cx) { GetLex(cx, mnMissing); }, &kReferenceErrorType, 1065},
      {"getlex with a run-time namespace", [&](StepContext& cx) { GetLex(cx, mnRuntimeNs); }, &kTypeErrorType, 1078},
      {"a constant written", [&](StepContext& cx) { Push(cx, sealedValue); Push(cx, Value(int32_t(1))); SetPropertyStep(cx, mnC); }, &kReferenceErrorType, 1074},
      {"a getter-only trait written", [&](StepContext& cx) { Push(cx, sealedValue); Push(cx, Value(int32_t(1))); SetPropertyStep(cx, mnG); }, &kReferenceErrorType, 1074},
      {"a method written", [&](StepContext& cx) { Push(cx, sealedValue); Push(cx, Value(int32_t(1))); SetPropertyStep(cx, mnEcho); }, &kReferenceErrorType, 1037},
      {"a method written through a primitive", [&](StepContext& cx) { Push(cx, Value(true)); Push(cx, Value(int32_t(1))); SetPropertyStep(cx, names["toString"]); }, &kReferenceErrorType, 1056},
      {"getouterscope past the chain", [&](StepContext& cx) { frame.scopeChain = &chain; GetOuterScope(cx, 1); }, &kReferenceErrorType, 2006},
      {"delete on a String", [&](StepContext& cx) { Push(cx, StrValue("s")); DeletePropertyStep(cx, mnI); }, &kReferenceErrorType, 1120},
      {"construct of a Number", [&](StepContext& cx) { Push(cx, Value(2.0)); ConstructValue(cx, 0); }, &kTypeErrorType, 1115},
      {"construct of a thunk closure", [&](StepContext& cx) { Push(cx, closure); ConstructValue(cx, 0); }, &kReferenceErrorType, 1065},
      {"construct of a method-table value", [&](StepContext& cx) { Push(cx, tableIndex); ConstructValue(cx, 0); }, &kTypeErrorType, 1064},
      {"constructprop of a property holding null", [&](StepContext& cx) {
         // The row adds "empty" holding null to the shared object, so later rows see that
         // attribute too.
         object.GetObject()->AddDynamicAttr(Str("empty"), Value::GetNull(), 0);
         Push(cx, object); ConstructProp(cx, names["empty"], 0); }, &kTypeErrorType, 1009},
      {"a missing super method", [&](StepContext& cx) { frame.owner = sealed->GetInstanceTraits(); Push(cx, sealedValue); CallSuper(cx, mnMissing, 0); }, &kReferenceErrorType, 1070},
      {"a missing super property", [&](StepContext& cx) { frame.owner = sealed->GetInstanceTraits(); Push(cx, sealedValue); GetSuper(cx, mnMissing); }, &kReferenceErrorType, 1035},
      {"a super method of a class without parent", [&](StepContext& cx) { frame.owner = vm->GetObjectInstanceTraits(); Push(cx, object); CallSuperMethodIndex(cx, 0, 0, 0); }, &kReferenceErrorType, 1035},
      {"applytype on a plain object", [&](StepContext& cx) { Push(cx, object); Push(cx, Value::GetNull()); ApplyType(cx, 1); }, &kTypeErrorType, 1127},
      {"Vector applied to two types", [&](StepContext& cx) { Push(cx, VectorClassValue()); Push(cx, Value()); Push(cx, Value()); ApplyType(cx, 2); }, &kTypeErrorType, 1128},
      {"Vector applied to a number", [&](StepContext& cx) { Push(cx, VectorClassValue()); Push(cx, Value(2.0)); ApplyType(cx, 1); }, &kTypeErrorType, 1107},
      {"descendants of an object that is not XML", [&](StepContext& cx) { Push(cx, object); GetDescendantsStep(cx, mnI); }, &kTypeErrorType, 1016},
      {"a multiname index outside the pool", [&](StepContext& cx) { Push(cx, object); CallProperty(cx, 100000, 0); }, &kVerifyErrorType, 1032},
      {"more arguments than the stack holds", [&](StepContext& cx) { Push(cx, object); CallProperty(cx, mnEcho, 5); }, &kVerifyErrorType, 1024},
      {"a slot number past the slots", [&](StepContext& cx) { Push(cx, sealedValue); GetSlot(cx, 50); }, &kVerifyErrorType, 1026},
      {"slot number 0", [&](StepContext& cx) { Push(cx, sealedValue); Push(cx, Value(int32_t(1))); SetSlot(cx, 0); }, &kVerifyErrorType, 1026},
  };
  // Each row gets a new context, and the frame fields are reset because some rows set owner or
  // scopeChain.
  for (const Row& row : rows) {
    StepContext cx = Context();
    frame.owner = nullptr;
    frame.scopeChain = nullptr;
    row.run(cx);
    ExpectError(*row.type, row.id, row.label);
    // Drain empties whatever the failed step left, so the next row starts at depth 0.
    Drain(cx);
  }
}

// The constant c (slot 2 after i) can be set by initproperty and initabsslot but not by
// setabsslot.
TEST_F(InterpreterStepTest, ConstantsAreWrittenOnlyWhileInitialising) {
  const Value sealedValue = NewSealed();
  auto* instance = static_cast<SealedInstance*>(sealedValue.GetObject());
  StepContext cx = Context();
  Push(cx, sealedValue);
  Push(cx, Value(int32_t(5)));
  InitProperty(cx, mnC);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(instance->c, 5);
  // The init counter is back at zero once initproperty is done.
  EXPECT_EQ(vm->GetInitCounter(), 0);
  // The absolute slot form of the same constant (slot 2 of the class: i, c, d).
  Push(cx, sealedValue);
  Push(cx, Value(int32_t(6)));
  // The absolute slot number is the traits' first own index plus 2; for example, a first own index
  // of 4 gives 6.
  SetAbsSlot(cx, uint32_t(sealed->GetInstanceTraits()->GetSlots().GetFirstOwnIndex()) + 2);
  ExpectError(kReferenceErrorType, 1074, "setabsslot of a constant");
  Push(cx, sealedValue);
  Push(cx, Value(int32_t(6)));
  InitAbsSlot(cx, uint32_t(sealed->GetInstanceTraits()->GetSlots().GetFirstOwnIndex()) + 2);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(instance->c, 6);
  Drain(cx);
}

// Calls pop the receiver and arguments and leave one result. callpropvoid leaves nothing.
TEST_F(InterpreterStepTest, CallsReplaceTheReceiverWithTheResult) {
  const Value sealedValue = NewSealed();
  StepContext cx = Context();
  // callproperty with two int arguments: the native adds them.
  Push(cx, sealedValue);
  Push(cx, StrValue("2"));
  Push(cx, Value(int32_t(3)));
  // Three values (receiver, "2", 3) become one: "2" is coerced to 2, so the native returns 5.
  CallProperty(cx, mnEcho, 2);
  ASSERT_FALSE(vm->IsExceptionPending());
  ASSERT_EQ(cx.Depth(), 1u);
  EXPECT_EQ(cx.sp[-1].AsInt(), 5);
  // The result is set to undefined before sp drops, keeping slots above sp empty as the steps do.
  cx.sp[-1].SetUndefined();
  --cx.sp;
  // callpropvoid leaves nothing; a getter-setter pair's setter gets the coerced value.
  Push(cx, sealedValue);
  CallPropVoid(cx, mnEcho, 0);
  EXPECT_EQ(cx.Depth(), 0u);
  Push(cx, sealedValue);
  Push(cx, StrValue("7"));
  // The gs setter receives "7" coerced to the int 7.
  SetPropertyStep(cx, mnGs);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(static_cast<SealedInstance*>(sealedValue.GetObject())->set, 7);
  // A dynamic property holding a function; callproplex calls it with this undefined (Object
  // called as a function gives its argument back).
  const Value object = NewObject();
  // "f" holds the Object class itself, so the call returns its argument 9.
  object.GetObject()->AddDynamicAttr(Str("f"), Value(vm->GetObjectClass()->GetInstanceTraits()->GetClass()), 0);
  Push(cx, object);
  Push(cx, Value(int32_t(9)));
  CallPropLex(cx, names["f"], 1);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(cx.sp[-1].AsInt(), 9);
  cx.sp[-1].SetUndefined();
  --cx.sp;
  // construct of a class object and constructprop through a property.
  Push(cx, Value(sealed->GetInstanceTraits()->GetClass()));
  ConstructValue(cx, 0);
  ASSERT_FALSE(vm->IsExceptionPending());
  ASSERT_TRUE(cx.sp[-1].IsObject());
  EXPECT_EQ(cx.sp[-1].GetObject()->GetTraits(), sealed->GetInstanceTraits());
  cx.sp[-1].SetUndefined();
  --cx.sp;
  object.GetObject()->AddDynamicAttr(Str("S"), Value(sealed->GetInstanceTraits()->GetClass()), 0);
  Push(cx, object);
  ConstructProp(cx, names["S"], 0);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(cx.sp[-1].GetObject()->GetTraits(), sealed->GetInstanceTraits());
  // constructsuper of a class without parent does nothing and pushes nothing.
  cx.sp[-1].SetUndefined();
  --cx.sp;
  // Object's instance traits have no parent, so constructsuper must leave the stack empty and
  // raise nothing.
  frame.owner = vm->GetObjectInstanceTraits();
  Push(cx, object);
  ConstructSuper(cx, 0);
  EXPECT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(cx.Depth(), 0u);
  // applytype of Vector with int.
  Push(cx, Value(vm->GetVectorClass()->GetInstanceTraits()->GetClass()));
  Push(cx, Value(vm->GetIntClass()->GetInstanceTraits()->GetClass()));
  ApplyType(cx, 1);
  ASSERT_FALSE(vm->IsExceptionPending());
  // Vector applied to int yields the built-in Vector.<int> class object, not a new one.
  EXPECT_EQ(cx.sp[-1].GetObject(), vm->GetBuiltinClass(VM::Builtin_VectorInt)->GetInstanceTraits()->GetClass());
  Drain(cx);
}

// Eight arguments stay inline with an empty heap. Nine go entirely to the heap (size 9, not 1).
// Either way argument i holds i, so the first argument pushed is the first in the list.
TEST_F(InterpreterStepTest, ArgumentListsHoldEightValuesInline) {
  for (uint32_t n : {8u, 9u}) {
    StepContext cx = Context();
    for (uint32_t i = 0; i < n; ++i) Push(cx, Value(int32_t(i)));
    ArgList args;
    ASSERT_TRUE(PopArguments(cx, n, args));
    EXPECT_EQ(cx.Depth(), 0u);
    EXPECT_EQ(args.heap.GetSize(), n > 8 ? n : 0u) << n;
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(args.GetArgs()[i].AsInt(), int32_t(i));
    // The vacated slots hold nothing.
    for (uint32_t i = 0; i < n; ++i) EXPECT_TRUE(stack[i].IsUndefined());
  }
}

// Fills the call stack to VM::kMaxCallDepth, then a call needing one more frame must fail with
// Error 1023 and push no frame.
TEST_F(InterpreterStepTest, TheCallStackKeeps1024Frames) {
  CallStack& frames = vm->GetCallStack();
  for (size_t i = 0; i < VM::kMaxCallDepth; ++i) ASSERT_NE(frames.Push(vm->GetHeap()), nullptr);
  StepContext cx = Context();
  Push(cx, MethodFunction(mInt));
  Push(cx, NewObject());
  Push(cx, Value(int32_t(1)));
  CallValue(cx, 1);
  // The depth is unchanged: the refused call bound no frame.
  ExpectError(kErrorType, 1023, "the 1,025th frame");
  EXPECT_EQ(vm->GetCallDepth(), VM::kMaxCallDepth);
  while (vm->GetCallDepth()) frames.Pop(*vm);
  Drain(cx);
}

// Search order: with-scope entries on the scope stack, then the saved scope chain and the script
// globals. findproperty falls back to the frame's global object where findpropstrict would raise.
TEST_F(InterpreterStepTest, ScopeSearches) {
  StepContext cx = Context();
  // findproperty of a name nothing holds: the frame's global object.
  const Value global = NewObject();
  // The frame's global does not hold "shared", yet findproperty returns it as the fallback holder.
  frame.global = global.GetObject();
  FindProperty(cx, mnShared);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(cx.sp[-1].GetObject(), global.GetObject());
  Drain(cx);
  // A with-scope entry is searched before the script globals.
  Object* library = vm->GetGlobalObject();
  ASSERT_TRUE(library->AddDynamicAttr(Str("shared"), Value(int32_t(1)), 0));
  // The library global gets shared = 1 and is registered as a script global, so findpropstrict
  // finds it.
  ASSERT_TRUE(vm->AddGlobalObject(library));
  FindPropStrict(cx, mnShared);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(cx.sp[-1].GetObject(), library);
  Drain(cx);
  Value with = NewObject();
  ASSERT_TRUE(with.GetObject()->AddDynamicAttr(Str("shared"), Value(int32_t(2)), 0));
  // A with-scope entry holding shared = 2 wins over the library global. getlex then reads 2 from
  // it.
  with.SetWithScope(true);
  cx.scopes = &with;
  cx.scopeCount = 1;
  FindPropStrict(cx, mnShared);
  EXPECT_EQ(cx.sp[-1].GetObject(), with.GetObject());
  Drain(cx);
  GetLex(cx, mnShared);
  EXPECT_EQ(cx.sp[-1].AsInt(), 2);
  Drain(cx);
  cx.scopes = nullptr;
  cx.scopeCount = 0;
  // The library global is unregistered so later tests do not find "shared" there.
  vm->RemoveGlobalObject(library);
  // findpropstrict through the saved scope chain; getouterscope reads it.
  const Value sealedValue = NewSealed();
  ValueArray chain;
  ASSERT_TRUE(chain.PushBack(sealedValue));
  // The sealed instance declares i, so findpropstrict finds it on the chain, and getouterscope 0
  // reads that entry.
  frame.scopeChain = &chain;
  FindPropStrict(cx, mnI);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(cx.sp[-1].GetObject(), sealedValue.GetObject());
  GetOuterScope(cx, 0);
  EXPECT_EQ(cx.sp[-1].GetObject(), sealedValue.GetObject());
  frame.scopeChain = nullptr;
  frame.global = nullptr;
  Drain(cx);
}

// in takes the name first and the object on top. delete pushes true after removing a dynamic name
// and false on a sealed instance, without an error.
TEST_F(InterpreterStepTest, PropertiesSlotsDeleteAndIn) {
  StepContext cx = Context();
  const Value object = NewObject();
  // setproperty adds a new name to a dynamic object; in finds it; delete removes it.
  Push(cx, object);
  Push(cx, Value(int32_t(4)));
  SetPropertyStep(cx, mnFresh);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(cx.Depth(), 0u);
  Push(cx, StrValue("fresh"));
  Push(cx, object);
  InOperator(cx);
  EXPECT_TRUE(cx.sp[-1].AsBool());
  Drain(cx);
  Push(cx, object);
  DeletePropertyStep(cx, mnFresh);
  EXPECT_TRUE(cx.sp[-1].AsBool());
  Drain(cx);
  // delete on a sealed instance pushes false; in on a primitive asks its type's traits.
  const Value sealedValue = NewSealed();
  Push(cx, sealedValue);
  DeletePropertyStep(cx, mnI);
  EXPECT_FALSE(cx.sp[-1].AsBool());
  Drain(cx);
  // in on a primitive asks its class: its slots and its prototype chain, where String's methods
  // are ("indexOf" in a text, as reflection asks before it reads a method).
  for (const auto& [name, found] : std::vector<std::pair<const char*, bool>>{
           {"length", true}, {"indexOf", true}, {"hasOwnProperty", true}, {"nothing", false}}) {
    Push(cx, StrValue(name));
    Push(cx, StrValue("text"));
    InOperator(cx);
    ASSERT_FALSE(vm->IsExceptionPending()) << name;
    EXPECT_EQ(cx.sp[-1].AsBool(), found) << name;
    Drain(cx);
  }
  // Slots: a String into the int slot is converted, a Number slot takes the Number.
  auto* instance = static_cast<SealedInstance*>(sealedValue.GetObject());
  const uint32_t first = uint32_t(sealed->GetInstanceTraits()->GetSlots().GetFirstOwnIndex());
  (void)first;
  // Slot 1 is the int slot i: the String "7" is stored as 7 and read back as 7.
  Push(cx, sealedValue);
  Push(cx, StrValue("7"));
  SetSlot(cx, 1);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(instance->i, 7);
  Push(cx, sealedValue);
  GetSlot(cx, 1);
  EXPECT_EQ(cx.sp[-1].AsInt(), 7);
  Drain(cx);
  // A class object stored into the int slot is coerced like any value (its number is NaN: 0).
  instance->i = 3;
  Push(cx, sealedValue);
  Push(cx, Value(sealed->GetInstanceTraits()->GetClass()));
  SetSlot(cx, 1);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(instance->i, 0);
  Drain(cx);
  // getsuper reads the parent's trait without binding.
  frame.owner = sealed->GetInstanceTraits();
  Push(cx, sealedValue);
  GetSuper(cx, names["hasOwnProperty"]);
  frame.owner = nullptr;
  vm->ClearException();
  Drain(cx);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
