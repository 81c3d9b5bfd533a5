/*
 * Tests run the creation and enumeration steps directly on a StepContext from the StepTest
 * fixture: push operands, run one step, then check the stack depth, the pending error and the
 * objects made. The fixture gives each context a two-slot scope store and a three-register frame.
 * EnumerateWithHasNext2 works like a compiled for-in loop: hasnext2 advances the object and index
 * registers, and nextname reads the name at that index from whatever holder the object register
 * now names.
 */
#include "uikit/orl/as3/runtime/step_test_support.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/vm/dyn_attr_hash.h"
#include "uikit/orl/as3/vm/method_body_code.h"

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class CreationStepTest : public Testing::StepTest {
 protected:
  // The scope and register arrays are fixture fields, so they are cleared here to hold no objects
  // once the base teardown runs.
  void TearDown() override {
    for (Value& v : scopes) v.SetUndefined();
    for (Value& v : registers) v.SetUndefined();
    StepTest::TearDown();
  }
  // scopes and scopeStore point at the same array, which PushScopeEntry requires. A limit of 2
  // makes a third push fail with VerifyError 1017.
  StepContext ScopedContext() {
    StepContext cx = Context();
    cx.scopes = scopes;
    cx.scopeStore = scopes;
    cx.scopeLimit = 2;
    return cx;
  }
  // Runs hasnext2 over the object until it ends; the names seen, with the holder of each.
  std::vector<std::string> EnumerateWithHasNext2(StepContext& cx, const Value& object, std::vector<Object*>* holders = nullptr) {
    // Three registers put indices 1 and 2 in range for HasNext2; register 0 is unused.
    body.registerCount = 3;
    frame.code = &body;
    frame.registers = registers;
    registers[1] = object;
    registers[2].SetSInt32(0);
    std::vector<std::string> names;
    // The guard stops a step that never reports the end from hanging the test.
    for (int guard = 0; guard < 20; ++guard) {
      HasNext2(cx, 1, 2);
      EXPECT_FALSE(vm->IsExceptionPending());
      const bool more = cx.sp[-1].AsBool();
      Drain(cx);
      if (!more) break;
      // The register is pushed rather than the original object because hasnext2 may have moved the
      // holder to a prototype, and the index belongs to that holder.
      Push(cx, registers[1]);
      Push(cx, registers[2]);
      NextName(cx);
      names.push_back(cx.sp[-1].AsString().ToCStr());
      if (holders) holders->push_back(registers[1].GetObject());
      Drain(cx);
    }
    return names;
  }

  Value scopes[2];
  Value registers[3];
  MethodBodyCode body;
};

TEST_F(CreationStepTest, PushScopeAndPushWith) {
  Load();
  StepContext cx = ScopedContext();
  struct Row {
    void (*step)(StepContext&);
    Value operand;
    const ClassTypeRecord* error;
    int32_t id;
  };
  // Undefined gives TypeError 1010 and null gives 1009. PushScopeEntry returns before popping, so
  // the operand stays on the stack.
  const Row refused[] = {
      {&PushScope, Value(), &kTypeErrorType, 1010},
      {&PushWith, Value::GetNull(), &kTypeErrorType, 1009},
      {&PushWith, Value(), &kTypeErrorType, 1010},
  };
  for (const Row& row : refused) {
    Push(cx, row.operand);
    row.step(cx);
    ExpectError(*row.error, row.id, "refused scope");
    EXPECT_EQ(cx.Depth(), 1u);  // the operand stays
    EXPECT_EQ(cx.scopeCount, 0u);
    Drain(cx);
  }
  const Value a = NewObject();
  const Value b = NewObject();
  Push(cx, a);
  PushScope(cx);
  Push(cx, b);
  PushWith(cx);
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(cx.Depth(), 0u);
  ASSERT_EQ(cx.scopeCount, 2u);
  EXPECT_EQ(scopes[0].GetObject(), a.GetObject());
  EXPECT_FALSE(scopes[0].IsWithScope());
  EXPECT_EQ(scopes[1].GetObject(), b.GetObject());
  EXPECT_TRUE(scopes[1].IsWithScope());
  // Past the room the body declared: VerifyError, nothing moves.
  Push(cx, Value(int32_t(1)));
  PushScope(cx);
  ExpectError(kVerifyErrorType, 1017, "overflow");
  EXPECT_EQ(cx.Depth(), 1u);
  Drain(cx);
}

TEST_F(CreationStepTest, NewObjectKeepsTheFirstOfARepeatedName) {
  Load();
  StepContext cx = Context();
  // Eight pairs with "a" twice give seven names. Pairs are added from the last to the first, yet
  // "a" keeps 0, the value of its first pair.
  const char* const names[] = {"a", "b", "a", "c", "d", "e", "f", "g"};
  for (size_t i = 0; i < std::size(names); ++i) {
    Push(cx, StrValue(names[i]));
    Push(cx, Value(int32_t(i)));
  }
  AS3::NewObject(cx, 8);  // the step, not the fixture's helper
  ASSERT_FALSE(vm->IsExceptionPending());
  ASSERT_EQ(cx.Depth(), 1u);
  Object* made = cx.sp[-1].GetObject();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetDynamicAttrCount(), 7u);
  EXPECT_EQ(made->FindDynamicAttr(Str("a").GetNode())->AsInt(), 0);
  EXPECT_EQ(made->FindDynamicAttr(Str("g").GetNode())->AsInt(), 7);
  // Capacity 8 holds six entries; the seventh doubles it.
  EXPECT_EQ(made->GetDynamicAttrs()->GetCapacity(), 16u);
  EXPECT_EQ(made->GetDynamicAttrs()->GetLimit(), 12u);
  Drain(cx);
  // Too few operands for the pairs: VerifyError 1024 and nothing made.
  Push(cx, StrValue("x"));
  AS3::NewObject(cx, 1);  // the step, not the fixture's helper
  ExpectError(kVerifyErrorType, 1024, "newobject underflow");
  Drain(cx);
}

TEST_F(CreationStepTest, NewArrayTakesTheOperandsInOrder) {
  Load();
  StepContext cx = Context();
  Push(cx, Value(int32_t(1)));
  Push(cx, StrValue("two"));
  Push(cx, Value());
  NewArray(cx, 3);
  ASSERT_FALSE(vm->IsExceptionPending());
  ASSERT_EQ(cx.Depth(), 1u);
  ArrayInstance* array = AsArray(cx.sp[-1]);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->GetLength(), 3u);
  EXPECT_EQ(array->At(0).AsInt(), 1);
  EXPECT_STREQ(array->At(1).AsString().ToCStr(), "two");
  EXPECT_TRUE(array->At(2).IsUndefined());
  EXPECT_TRUE(stack[1].IsUndefined());  // moved off the stack
  NewArray(cx, 0);
  ASSERT_EQ(cx.Depth(), 2u);
  EXPECT_EQ(AsArray(cx.sp[-1])->GetLength(), 0u);
  // Only two operands remain on the stack, one fewer than the three asked for.
  NewArray(cx, 3);
  ExpectError(kVerifyErrorType, 1024, "newarray underflow");
  Drain(cx);
}

TEST_F(CreationStepTest, EnumerationStepsAndThePrototypeChain) {
  Load();
  StepContext cx = Context();
  // An array's elements come first, then its dynamic properties, then Object.prototype's.
  GcPtr<Object> made;
  vm->MakeArray(made);
  ArrayInstance* array = AsArray(Value(made.Get()));
  // The element at 7 leaves holes at 1 to 6. An index names the element one below it: hasnext from
  // 0 gives 1 (element 0), and from 2 it skips the holes to 8 (element 7).
  ASSERT_TRUE(array->Append(Value(int32_t(5))) && array->GetStorage().Set(7, Value(int32_t(7))));
  ASSERT_TRUE(array->AddDynamicAttr(Str("tag"), Value(int32_t(1)), 0));
  Object* objectPrototype = vm->GetObjectClass()->GetInstanceTraits()->GetClass()->GetPrototype();
  ASSERT_TRUE(objectPrototype->AddDynamicAttr(Str("extra"), Value(int32_t(2)), 0));
  std::vector<Object*> holders;
  EXPECT_EQ(EnumerateWithHasNext2(cx, Value(made.Get()), &holders), (std::vector<std::string>{"0", "7", "tag", "extra"}));
  EXPECT_EQ(holders.front(), made.Get());
  EXPECT_EQ(holders.back(), objectPrototype);
  // Past the last prototype, NextOnChain leaves the holder null and the index 0.
  EXPECT_TRUE(registers[1].IsNullObject());
  EXPECT_EQ(registers[2].AsUInt(), 0u);

  // hasnext, nextname and nextvalue on the object itself, without the prototypes.
  Push(cx, Value(made.Get()));
  Push(cx, Value(int32_t(0)));
  HasNext(cx);
  const uint32_t first = cx.sp[-1].AsUInt();
  EXPECT_EQ(first, 1u);
  Drain(cx);
  Push(cx, Value(made.Get()));
  Push(cx, Value(2.0));  // converted to an int
  HasNext(cx);
  EXPECT_EQ(cx.sp[-1].AsUInt(), 8u);
  Drain(cx);
  Push(cx, Value(made.Get()));
  Push(cx, Value(uint32_t(8)));
  NextValue(cx);
  EXPECT_EQ(cx.sp[-1].AsInt(), 7);
  Drain(cx);

  // A null object register ends at once; one register for both is TypeError 1124.
  EXPECT_TRUE(EnumerateWithHasNext2(cx, Value::GetNull()).empty());
  // The same-register check comes before the range check. Register 9 is then beyond the three the
  // body declares.
  HasNext2(cx, 1, 1);
  ExpectError(kTypeErrorType, 1124, "same register");
  HasNext2(cx, 1, 9);
  ExpectError(kVerifyErrorType, 1025, "register out of range");
  // A primitive enumerates its class's prototypes: the int 3 reaches Object.prototype's "extra".
  EXPECT_EQ(EnumerateWithHasNext2(cx, Value(int32_t(3))), (std::vector<std::string>{"extra"}));
}

TEST_F(CreationStepTest, NewFunctionCapturesSavedAndCurrentScopes) {
  // The method is added before Load so that the loaded file holds it.
  const uint32_t m = AddMethod({});
  Load();
  StepContext cx = ScopedContext();
  ValueArray chain;
  ASSERT_TRUE(chain.PushBack(StrValue("saved")));
  frame.scopeChain = &chain;
  Push(cx, NewObject());
  PushScope(cx);
  NewFunction(cx, m);
  ASSERT_FALSE(vm->IsExceptionPending());
  auto* function = dynamic_cast<ScriptFunction*>(cx.sp[-1].GetObject());
  ASSERT_NE(function, nullptr);
  ASSERT_EQ(function->GetScopes().GetSize(), 2u);
  EXPECT_STREQ(function->GetScopes()[0].AsString().ToCStr(), "saved");
  // The saved chain comes first, then the object that PushScope moved into scopes[0].
  EXPECT_EQ(function->GetScopes()[1].GetObject(), scopes[0].GetObject());
  EXPECT_EQ(function->GetCallable().GetIndex(), m);
  // A second function of the method shares the traits the file keeps, not the scopes.
  frame.scopeChain = nullptr;
  NewFunction(cx, m);
  auto* second = dynamic_cast<ScriptFunction*>(cx.sp[-1].GetObject());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetTraits(), function->GetTraits());
  // With no saved chain, only the one current scope is copied.
  EXPECT_EQ(second->GetScopes().GetSize(), 1u);
  Drain(cx);
  NewFunction(cx, m + 1);
  ExpectError(kVerifyErrorType, 1027, "method out of range");
  EXPECT_EQ(cx.Depth(), 0u);
  // chain is a local, so the frame must not keep pointing at it after the test.
  frame.scopeChain = nullptr;
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
