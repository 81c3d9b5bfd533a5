// newclass, newactivation and newcatch: the classes, activations and catch scopes that running
// bytecode makes, with the scopes a class saves for its methods.

#include "uikit/orl/as3/runtime/step_test_support.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"

#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

using Testing::AbcWriter;

// A native class of the kit's own package, as the class library would list it.
GcPtr<ClassTraits>& KitFactory(GcPtr<ClassTraits>& out, VM& vm);
// The record names Widget in the package calyxa.orl.test, with kObjectType as parent. This matches
// the name and package that SetUp gives the bytecode class classKit, so the kit test can expect
// the library's class to be bound instead. That holds only after kKitList has been registered.
const ClassTypeRecord kKitType = {ClassTypeRecord::Flag_Present, sizeof(Instance), 0, 0, 0, 0, "Widget", "calyxa.orl.test",
                                  &kObjectType, kNoInterfaces};
// This links the type record to KitFactory. KitFactory refers back to kKitInfo, which is why it is
// declared before both records.
const ClassInfoRecord kKitInfo = {&kKitType, &KitFactory, nullptr, nullptr, nullptr, nullptr};
GcPtr<ClassTraits>& KitFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // The instance traits built here report &kKitInfo as their class info.
  // NewClassOfTheKitsPackageBindsTheLibraryClass checks exactly that.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Instance>>(out, vm, kKitInfo, 0);
}
// The one-entry list is registered with a count of 1 in the kit test.
const ClassInfoRecord* const kKitList[] = {&kKitInfo};

// SetUp writes one file holding four classes and one method body, then loads it and registers the
// classes. Each test then runs single steps against a StepContext.
class ClassCreationStepTest : public Testing::StepTest {
 protected:
  void SetUp() override {
    StepTest::SetUp();
    // One empty method serves as the instance and class initialiser of every class, so making a
    // class runs no code of interest.
    const uint32_t init = writer.AddEmptyMethod();
    // class Base { var x = 5 } with static s = 2; class Derived extends Base.
    AbcWriter::Instance base;
    base.name = Name("Base");
    base.init = init;
    base.traits.push_back(Slot(Name("x"), 1, 5));
    // AddClass returns the class index that NewClass takes. Base also gets the static slot s with
    // default 2 on its class side.
    classBase = writer.AddClass(base, AbcWriter::ClassEntry{init, {Slot(Name("s"), 1, 2)}});
    AbcWriter::Instance derived;
    derived.name = Name("Derived");
    derived.superName = Name("Base");
    derived.init = init;
    // Derived names Base as its super class. A newclass of Derived therefore needs Base's class
    // object as the base operand on the stack.
    classDerived = writer.AddClass(derived, AbcWriter::ClassEntry{init, {}});
    // Widget and Missing are qualified in this package rather than built with Name(). This gives
    // them the same package as kKitType.
    kitPackage = writer.Namespace(0x16, writer.String("calyxa.orl.test"));
    AbcWriter::Instance kit;
    kit.name = writer.QName(kitPackage, writer.String("Widget"));
    kit.init = init;
    classKit = writer.AddClass(kit, AbcWriter::ClassEntry{init, {}});
    AbcWriter::Instance missing;
    missing.name = writer.QName(kitPackage, writer.String("Missing"));
    missing.init = init;
    // Missing shares the kit package, but no library class answers to it. NewClassRefusals expects
    // a newclass of it to fail.
    classMissing = writer.AddClass(missing, AbcWriter::ClassEntry{init, {}});
    // A body with an activation slot and two handlers, one with a variable.
    AbcWriter::Body body;
    body.method = writer.AddMethod(AbcWriter::Method());
    body.code = {0x02, 0x02, 0x47};  // nop nop returnvoid
    // Handler 0 names its variable e. Handler 1 passes 0 as its name, so its catch scope ends up
    // with one slot fewer, as CatchScopesNameTheHandlersVariable checks.
    body.exceptions.push_back({0, 1, 2, 0, Name("e")});
    body.exceptions.push_back({0, 1, 2, 0, 0});
    body.traits.push_back(Slot(Name("v"), 1, 7));
    scopeBody = writer.AddBody(body);
    Load();
    ASSERT_TRUE(file->RegisterClasses());
  }
  void TearDown() override {
    // The fixture's scope values are cleared before StepTest::TearDown runs, so the fixture holds
    // no object past it.
    for (Value& v : scopes) v.SetUndefined();
    StepTest::TearDown();
  }
  // A slot trait whose default is the int v.
  AbcWriter::Trait Slot(uint32_t name, uint32_t id, int32_t v) {
    AbcWriter::Trait t;
    t.name = name;
    t.id = id;
    // valueIndex is the int pool entry that writer.Int adds for v. It is read together with
    // valueKind.
    t.valueIndex = writer.Int(v);
    t.valueKind = 0x03;
    return t;
  }
  // The one-entry scopes array becomes the context's scope stack. A scopeCount of 1 is what
  // newclass saves for the class side.
  StepContext ScopedContext() {
    StepContext cx = Context();
    cx.scopes = scopes;
    cx.scopeCount = 1;
    return cx;
  }
  // The lookup goes by public name in the front domain. It returns null when the name is absent or
  // its traits are not ScriptClassTraits.
  ScriptClassTraits* ClassNamed(const char* name) {
    return dynamic_cast<ScriptClassTraits*>(
        vm->GetFrontDomain()->GetClassTraitsByName(Str(name), *vm->GetPublicNamespace()));
  }
  // When GetProperty refuses, the failure is reported with the property's name and a default Value
  // is returned, so the test goes on.
  Value Read(const Value& object, const char* name) {
    Value out;
    EXPECT_TRUE(object.GetObject()->GetProperty(Public(name), out)) << name;
    return out;
  }

  uint32_t classBase = 0, classDerived = 0, classKit = 0, classMissing = 0, scopeBody = 0, kitPackage = 0;
  // This single scope slot is shared through ScopedContext. Tests that need it fill entry 0 first.
  Value scopes[1];
};

TEST_F(ClassCreationStepTest, NewClassMakesTheClassOnceWithTheScopesItSaw) {
  scopes[0] = NewObject();
  StepContext cx = ScopedContext();
  // Base has no super class, and undefined is accepted as its base operand. The operand is popped
  // and the class is pushed in its place, which keeps the depth at 1.
  Push(cx, Value());
  NewClass(cx, classBase);
  ASSERT_FALSE(vm->IsExceptionPending());
  ASSERT_EQ(cx.Depth(), 1u);
  const Value baseClass = cx.sp[-1];
  ScriptClassTraits* base = ClassNamed("Base");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(baseClass.GetObject(), base->GetInstanceTraits()->GetClassObject());
  EXPECT_EQ(Read(baseClass, "s").AsInt(), 2);
  // The class side saved the scope stack; the instance side the same and the class object.
  const ValueArray* classScope = base->GetSavedScope();
  const ValueArray* instanceScope = base->GetInstanceTraits()->GetSavedScope();
  ASSERT_TRUE(classScope && instanceScope);
  ASSERT_EQ(classScope->GetSize(), 1u);
  EXPECT_EQ((*classScope)[0].GetObject(), scopes[0].GetObject());
  // The instance side's saved scope is the class side's one entry plus the class object: 1 + 1 = 2
  // entries.
  ASSERT_EQ(instanceScope->GetSize(), 2u);
  EXPECT_EQ((*instanceScope)[0].GetObject(), scopes[0].GetObject());
  EXPECT_EQ((*instanceScope)[1].GetObject(), baseClass.GetObject());

  // A second newclass finds the class made; a subclass takes it as its base.
  Push(cx, Value::GetNull());
  NewClass(cx, classBase);
  EXPECT_EQ(cx.sp[-1].GetObject(), baseClass.GetObject());
  cx.sp[-1] = baseClass;
  NewClass(cx, classDerived);
  ASSERT_FALSE(vm->IsExceptionPending());
  auto* derived = static_cast<Class*>(cx.sp[-1].GetObject());
  EXPECT_EQ(derived->GetParentClass(), baseClass.GetObject());
  Value instance;
  ClassNamed("Derived")->GetInstanceTraits()->MakeInstance(instance);
  // Derived declares no slots, so the x of 5 comes from Base's traits being inherited through the
  // parent class.
  EXPECT_EQ(Read(instance, "x").AsInt(), 5);  // the parent's slot default
  Drain(cx);
}

TEST_F(ClassCreationStepTest, MethodsOfAClassRunUnderItsSavedScopes) {
  scopes[0] = NewObject();
  StepContext cx = ScopedContext();
  Push(cx, Value());
  NewClass(cx, classBase);
  ASSERT_FALSE(vm->IsExceptionPending());
  Drain(cx);
  InstanceTraits* instances = ClassNamed("Base")->GetInstanceTraits();
  // The instance initialiser, reached through the instance traits, as a constructor call is.
  Value method;
  method.SetMethodInd(0, instances);
  Value self = NewObject();
  Value result;
  // EnterMethod leaves the new frame on the call stack. The frame can be inspected here and then
  // has to be popped by hand.
  ASSERT_TRUE(vm->EnterMethod(method, method, self, &result, 0, nullptr, false, 0));
  CallFrame* top = vm->GetTopFrame();
  EXPECT_EQ(top->scopeChain, instances->GetSavedScope());
  EXPECT_EQ(top->global, scopes[0].GetObject());  // the outermost saved scope
  vm->GetCallStack().Pop(*vm);
}

TEST_F(ClassCreationStepTest, NewClassRefusals) {
  Value baseClass;
  {
    StepContext cx = ScopedContext();
    Push(cx, Value());
    NewClass(cx, classBase);
    baseClass = cx.sp[-1];
    Drain(cx);
  }
  struct Row {
    const char* label;
    Value base;
    uint32_t classIndex;
    const ClassTypeRecord* error;
    int32_t id;
  };
  // Each row pushes a base, runs newclass and expects an error of the given type and id.
  const Row rows[] = {
      {"a class that has a super class needs its base", Value(), classDerived, &kTypeErrorType, 1009},
      {"a base that is no class object", Value(int32_t(3)), classDerived, &kTypeErrorType, 1009},
      {"a plain object as the base", NewObject(), classBase, &kTypeErrorType, 1009},
      {"a class index past the file", Value(), 99, &kVerifyErrorType, 1107},
      {"a kit class the library lacks", Value(), classMissing, &kReferenceErrorType, 1069},
  };
  for (const Row& row : rows) {
    StepContext cx = ScopedContext();
    Push(cx, row.base);
    NewClass(cx, row.classIndex);
    ExpectError(*row.error, row.id, row.label);
    // A refused newclass leaves its operand in place and pushes nothing.
    EXPECT_EQ(cx.Depth(), 1u) << row.label;  // the base stays as it was
    Drain(cx);
  }
  // Even rows that supplied a base never created Derived's class object.
  EXPECT_EQ(ClassNamed("Derived")->GetInstanceTraits()->GetClassObject(), nullptr);
}

TEST_F(ClassCreationStepTest, NewClassOfTheKitsPackageBindsTheLibraryClass) {
  // Registration must come before the newclass, or the kit name has no library class to bind.
  ASSERT_TRUE(vm->GetGlobalObject()->RegisterClassList(kKitList, 1));
  StepContext cx = ScopedContext();
  Push(cx, Value());
  NewClass(cx, classKit);
  ASSERT_FALSE(vm->IsExceptionPending());
  auto* bound = static_cast<Class*>(cx.sp[-1].GetObject());
  ASSERT_NE(bound, nullptr);
  // The library's own class, not one made from the bytecode.
  EXPECT_EQ(dynamic_cast<ScriptClassTraits*>(bound->GetClassTraits()), nullptr);
  EXPECT_EQ(bound->GetClassTraits()->GetInstanceTraits()->GetClassInfo(), &kKitInfo);
  Drain(cx);
}

TEST_F(ClassCreationStepTest, ActivationsShareTheBodysTraits) {
  // bodyIndex selects the body whose declared traits newactivation uses.
  frame.bodyIndex = scopeBody;
  StepContext cx = Context();
  NewActivation(cx);
  NewActivation(cx);
  ASSERT_FALSE(vm->IsExceptionPending());
  ASSERT_EQ(cx.Depth(), 2u);
  const Value first = cx.sp[-2];
  const Value second = cx.sp[-1];
  EXPECT_NE(first.GetObject(), second.GetObject());
  // Each activation is a new object, but both share one traits object built from the body.
  EXPECT_EQ(first.GetObject()->GetTraits(), second.GetObject()->GetTraits());
  EXPECT_EQ(first.GetObject()->GetTraits()->GetTypeCode(), uint32_t(Traits::Type_Activation));
  EXPECT_EQ(Read(first, "v").AsInt(), 7);
  // Sealed: a name the body does not declare is refused.
  EXPECT_FALSE(first.GetObject()->SetProperty(Public("other"), Value(int32_t(1))));
  // The refused SetProperty leaves an exception pending. It is cleared so the later ExpectError
  // sees only the newactivation error.
  vm->ClearException();
  Drain(cx);

  // uint32_t(-1) marks the frame as running no body. Newactivation throws and pushes nothing.
  frame.bodyIndex = uint32_t(-1);
  NewActivation(cx);
  ExpectError(kVerifyErrorType, 1001, "no body runs");
  EXPECT_EQ(cx.Depth(), 0u);
}

TEST_F(ClassCreationStepTest, CatchScopesNameTheHandlersVariable) {
  frame.bodyIndex = scopeBody;
  StepContext cx = Context();
  NewCatch(cx, 0);
  ASSERT_FALSE(vm->IsExceptionPending());
  const Value named = cx.sp[-1];
  Traits* traits = named.GetObject()->GetTraits();
  EXPECT_EQ(traits->GetTypeCode(), uint32_t(Traits::Type_Catch));
  EXPECT_EQ(traits->GetParent(), vm->GetBuiltinClass(VM::Builtin_Catch)->GetInstanceTraits());
  // The handler's variable starts undefined until a value is stored in it.
  EXPECT_TRUE(Read(named, "e").IsUndefined());
  ASSERT_TRUE(named.GetObject()->SetProperty(Public("e"), StrValue("thrown")));
  EXPECT_STREQ(Read(named, "e").AsString().ToCStr(), "thrown");
  NewCatch(cx, 0);
  // A second catch scope for the same handler reuses its traits.
  EXPECT_EQ(cx.sp[-1].GetObject()->GetTraits(), traits);  // made once per handler
  NewCatch(cx, 1);
  EXPECT_NE(cx.sp[-1].GetObject()->GetTraits(), traits);
  // Handler 1 has no variable name, so its traits carry one slot fewer than handler 0's.
  EXPECT_EQ(cx.sp[-1].GetObject()->GetTraits()->GetSlotCount(), traits->GetSlotCount() - 1);
  Drain(cx);

  // Index 2 is one past the body's two-handler table.
  NewCatch(cx, 2);
  ExpectError(kVerifyErrorType, 1107, "a handler past the table");
  EXPECT_EQ(cx.Depth(), 0u);
  // The largest index never reaches the traits kept for another body (the activation of the
  // next one).
  NewActivation(cx);
  Drain(cx);
  ASSERT_GT(scopeBody, 0u);
  // The assertion above keeps scopeBody - 1 from wrapping. This selects the body just before
  // scopeBody, whose handler table the largest index must not wrap into.
  frame.bodyIndex = scopeBody - 1;
  NewCatch(cx, UINT32_MAX);
  ExpectError(kVerifyErrorType, 1107, "the largest handler index");
  EXPECT_EQ(cx.Depth(), 0u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
