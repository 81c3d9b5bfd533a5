// The natives of Object, Function, Class, Boolean and the Error classes, called the way scripts
// reach them: through the class objects and the prototypes' functions.

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// What the last call of Records saw. Tests read it after reaching Records through apply, call or
// construct.
struct Seen {
  Value self;
  unsigned argc = 0;
};
// Points at the current fixture's seen; SetUp sets it.
Seen* gSeen = nullptr;

// Returns the argument count as an int, so a count can be checked from the result too. apply with
// a two-element array gives 2.
void Records(const MethodThunkEntry&, VM&, const Value& self, Value& result, unsigned argc, Value*) {
  gSeen->self = self;
  gSeen->argc = argc;
  result.SetSInt32(int32_t(argc));
}
// Leaves result undefined when called with no arguments. As a constructor body, it shows when a
// returned value replaces the new object.
void ReturnsItsArgument(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  if (argc) result.Assign(argv[0]);
}

const MethodThunkEntry kRecords = {&Records, kUntypedArgs, "records", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr};
// The same native under other signatures. The length rows read 2 from this entry and 1 from the
// next.
const MethodThunkEntry kTwoAtMost = {&Records, kUntypedArgs, "two", nullptr, PackMethod(0, 1, 2), nullptr};
const MethodThunkEntry kAnyCount = {&Records, kUntypedArgs, "any", nullptr, PackMethod(0, 1, MethodThunkEntry::kMaxArgsAny), nullptr};
const MethodThunkEntry kReturnsArgument = {&ReturnsItsArgument, kUntypedArgs, "back", nullptr, PackMethod(0, 0, 1), nullptr};

class ClassNativesTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    gSeen = &seen;
  }
  // Clears seen before the VM's teardown, so the Value it holds is released first.
  void TearDown() override {
    seen = Seen();
    VMTest::TearDown();
  }
  Class* ClassOf(ClassTraits* traits) { return traits->GetInstanceTraits()->GetClass(); }
  Class* ClassOf(const ClassTypeRecord& type) { return ClassOf(vm->GetClassTraitsForType(type)); }
  // The function a class's prototype holds under the name.
  Value Proto(Class* c, const char* name) {
    // Looks only at the prototype's own dynamic attributes. When the name is absent, the
    // expectation fails and undefined comes back.
    const Value* v = c->GetPrototype()->FindDynamicAttr(Str(name).GetNode());
    EXPECT_NE(v, nullptr) << name;
    return v ? *v : Value();
  }
  Value CallValue(const Value& function, const Value& self, std::vector<Value> args) {
    Value result;
    vm->ExecuteValue(function, self, result, unsigned(args.size()), args.data());
    return result;
  }
  // A non-string gives a fixed marker, so a wrong kind fails the comparison visibly.
  std::string Text(const Value& v) { return v.IsString() ? v.AsString().ToCStr() : "<not a string>"; }
  int32_t TakeId() { return TakeErrorId(); }

  Seen seen;
};

TEST_F(ClassNativesTest, ObjectCalledAndConstructed) {
  // Object called with a primitive returns it as it is: the int keeps its kind, and the string
  // keeps its node. Constructed with null, it gives a new plain Object.
  Class* object = ClassOf(vm->GetObjectClass());
  Value result;
  Value five(int32_t(5));
  object->Call(Value(), result, 1, &five);
  EXPECT_EQ(result.GetKind(), Value::Kind_Int);
  EXPECT_EQ(result.AsInt(), 5);
  Value text = StrValue("text");
  object->Call(Value(), result, 1, &text);
  EXPECT_EQ(result.GetStringNode(), text.GetStringNode());
  Value null = Value::GetNull();
  object->Construct(result, 1, &null);
  ASSERT_TRUE(result.IsObject() && result.GetObject());
  EXPECT_EQ(result.GetObject()->GetTraits(), vm->GetObjectInstanceTraits());
  // A native-function value becomes a function object that calls it.
  Value native = Method(kRecords);
  object->Call(Value(), result, 1, &native);
  ASSERT_TRUE(result.IsObject());
  // The wrapper passes both arguments on, so Records returns 2.
  EXPECT_EQ(CallValue(result, Value(), {Value(1.0), Value(2.0)}).AsInt(), 2);
}

TEST_F(ClassNativesTest, ObjectPrototypeFunctions) {
  Class* object = ClassOf(vm->GetObjectClass());
  const Value plain = NewObject();
  ASSERT_TRUE(plain.GetObject()->AddDynamicAttr(Str("own"), Value(1.0), 0));
  const Value hasOwn = Proto(object, "hasOwnProperty");
  EXPECT_TRUE(CallValue(hasOwn, plain, {StrValue("own")}).AsBool());
  EXPECT_FALSE(CallValue(hasOwn, plain, {StrValue("toString")}).AsBool());  // on the prototype only
  // hasOwnProperty with null as this raises 1009.
  CallValue(hasOwn, Value::GetNull(), {StrValue("own")});
  EXPECT_EQ(TakeId(), 1009);
  // A declared slot is an own property; an error's message is one.
  Value error;
  ClassOf(kErrorType)->Construct(error, 0, nullptr);
  EXPECT_TRUE(CallValue(hasOwn, error, {StrValue("message")}).AsBool());

  const Value isEnumerable = Proto(object, "propertyIsEnumerable");
  const Value setEnumerable = Proto(object, "setPropertyIsEnumerable");
  EXPECT_TRUE(CallValue(isEnumerable, plain, {StrValue("own")}).AsBool());
  CallValue(setEnumerable, plain, {StrValue("own"), Value(false)});
  EXPECT_FALSE(CallValue(isEnumerable, plain, {StrValue("own")}).AsBool());
  // Without the second argument, the property becomes enumerable again.
  CallValue(setEnumerable, plain, {StrValue("own")});
  EXPECT_TRUE(CallValue(isEnumerable, plain, {StrValue("own")}).AsBool());
  // A declared slot refuses the change with 1056 and stays non-enumerable.
  CallValue(setEnumerable, error, {StrValue("message"), Value(false)});
  EXPECT_EQ(TakeId(), 1056);
  EXPECT_FALSE(CallValue(isEnumerable, error, {StrValue("message")}).AsBool());
  GcPtr<Object> array;
  vm->MakeArray(array);
  // An array index counts as enumerable whether given as an int or a string; length does not.
  EXPECT_TRUE(CallValue(isEnumerable, Value(array.Get()), {Value(int32_t(3))}).AsBool());
  EXPECT_TRUE(CallValue(isEnumerable, Value(array.Get()), {StrValue("3")}).AsBool());
  EXPECT_FALSE(CallValue(isEnumerable, Value(array.Get()), {StrValue("length")}).AsBool());
  Value ns;
  ns.PickNamespace(vm->GetAS3Namespace());
  EXPECT_TRUE(CallValue(isEnumerable, ns, {StrValue("uri")}).AsBool());
  EXPECT_FALSE(CallValue(isEnumerable, ns, {StrValue("other")}).AsBool());

  const Value toString = Proto(object, "toString");
  EXPECT_EQ(Text(CallValue(toString, plain, {})), "[object Object]");
  EXPECT_EQ(Text(CallValue(toString, Value(array.Get()), {})), "[object Array]");
  EXPECT_EQ(Text(CallValue(toString, Value(true), {})), "[object Boolean]");
  // rfind with position 0 only matches at the start, so this checks the prefix.
  EXPECT_EQ(Text(CallValue(toString, Method(kRecords), {})).rfind("[object Function-", 0), 0u);
  EXPECT_EQ(CallValue(Proto(object, "valueOf"), plain, {}).GetObject(), plain.GetObject());

  // isPrototypeOf walks the class chain of a primitive too: 3 is an int and an Object.
  const Value isPrototypeOf = Proto(object, "isPrototypeOf");
  const Value three(int32_t(3));
  // 3 is found under int's and Object's prototypes but not under Number's.
  EXPECT_TRUE(CallValue(isPrototypeOf, Value(ClassOf(vm->GetIntClass())->GetPrototype()), {three}).AsBool());
  EXPECT_TRUE(CallValue(isPrototypeOf, Value(object->GetPrototype()), {three}).AsBool());
  EXPECT_FALSE(CallValue(isPrototypeOf, Value(ClassOf(vm->GetNumberClass())->GetPrototype()), {three}).AsBool());
  EXPECT_FALSE(CallValue(isPrototypeOf, Value(object->GetPrototype()), {Value::GetNull()}).AsBool());
}

TEST_F(ClassNativesTest, FunctionCallApplyAndLength) {
  Class* function = ClassOf(vm->GetFunctionClass());
  const Value apply = Proto(function, "apply");
  const Value call = Proto(function, "call");
  const Value target = NewObject();
  const Value recorder = Method(kRecords);
  // apply with an object and a number: TypeError 1116; with null or alone: no arguments.
  CallValue(apply, recorder, {target, Value(int32_t(5))});
  EXPECT_EQ(TakeId(), 1116);
  CallValue(apply, recorder, {target, Value::GetNull()});
  EXPECT_EQ(seen.self.GetObject(), target.GetObject());
  EXPECT_EQ(seen.argc, 0u);
  CallValue(apply, recorder, {target});
  EXPECT_EQ(seen.self.GetObject(), target.GetObject());
  GcPtr<Object> array;
  vm->MakeArray(array);
  // Both appends must succeed for the array to hold the two arguments.
  ASSERT_TRUE(AsArray(Value(array.Get()))->Append(Value(1.0)) && AsArray(Value(array.Get()))->Append(Value(2.0)));
  EXPECT_EQ(CallValue(apply, recorder, {target, Value(array.Get())}).AsInt(), 2);
  // call with no arguments: this is undefined.
  CallValue(call, recorder, {});
  EXPECT_TRUE(seen.self.IsUndefined());
  CallValue(call, recorder, {target, Value(1.0)});
  EXPECT_EQ(seen.argc, 1u);
  // length: the fixed maximum, else the minimum; the Object prototype's setPropertyIsEnumerable 2.
  const Multiname length(vm->GetPublicNamespace(), StrValue("length"));
  struct Row {
    Value function;
    uint32_t length;
  };
  const Row rows[] = {{Method(kTwoAtMost), 2},
                      {Method(kAnyCount), 1},
                      {Proto(ClassOf(vm->GetObjectClass()), "setPropertyIsEnumerable"), 2},
                      {Proto(ClassOf(vm->GetObjectClass()), "hasOwnProperty"), 1}};
  for (const Row& row : rows) {
    Value result;
    bool ok = false;
    // Reads length from a function value by its public name; ok must come back true.
    vm->GetPropertyOfValue(ok, row.function, length, result);
    ASSERT_TRUE(ok);
    EXPECT_EQ(result.AsUInt(), row.length);
  }
}

TEST_F(ClassNativesTest, FunctionClassAndFunctionObjects) {
  Class* function = ClassOf(vm->GetFunctionClass());
  Value result;
  Value text = StrValue("return 1");
  // Function called with source text raises EvalError 1066.
  function->Call(Value(), result, 1, &text);
  EXPECT_EQ(TakeErrorId(&kEvalErrorType), 1066);
  // Constructed with no arguments, Function gives an object whose call returns undefined.
  function->Construct(result, 0, nullptr);
  ASSERT_TRUE(result.IsObject() && result.GetObject());
  const Value empty = result;
  EXPECT_TRUE(CallValue(empty, Value(), {}).IsUndefined());
  const Value toString = Proto(function, "toString");
  EXPECT_EQ(Text(CallValue(toString, empty, {})), "function Function() {}");
  const std::string native = Text(CallValue(toString, Method(kRecords), {}));
  EXPECT_EQ(native.rfind("[object Function-", 0), 0u);
  // The prefix "[object Function-" is 17 characters. After it, none of the letters a to f may
  // appear.
  EXPECT_EQ(native.find_first_of("abcdef", 17), std::string::npos);
  // new on a function: this is a new plain object, and an object it returns replaces it.
  auto* wrapper = static_cast<FunctionObject*>(empty.GetObject());
  // SetCallable replaces what the wrapper runs. Construct passes a new plain Object as this.
  // Records returns an int, so that object is the result.
  wrapper->SetCallable(Method(kRecords));
  wrapper->Construct(result, 0, nullptr);
  ASSERT_TRUE(result.IsObject());
  EXPECT_EQ(result.GetObject(), seen.self.GetObject());
  EXPECT_EQ(result.GetObject()->GetTraits(), vm->GetObjectInstanceTraits());
  const Value other = NewObject();
  wrapper->SetCallable(Method(kReturnsArgument));
  Value arg = other;
  wrapper->Construct(result, 1, &arg);
  EXPECT_EQ(result.GetObject(), other.GetObject());
  Value number(4.0);
  // A number return does not replace the new object, so the result is a fresh object rather than
  // other.
  wrapper->Construct(result, 1, &number);
  ASSERT_TRUE(result.IsObject());
  EXPECT_NE(result.GetObject(), other.GetObject());
  // The Function type takes callables and function objects, refuses plain objects.
  Value out;
  EXPECT_TRUE(vm->GetFunctionClass()->Coerce(Method(kRecords), out));
  EXPECT_TRUE(vm->GetFunctionClass()->Coerce(empty, out));
  EXPECT_FALSE(vm->GetFunctionClass()->Coerce(NewObject(), out));
}

TEST_F(ClassNativesTest, ClassObjectNatives) {
  Class* error = ClassOf(kErrorType);
  const Value self(error);
  struct Row {
    const char* name;
  };
  Value result;
  bool ok = false;
  // The Error class reports length 1.
  vm->GetPropertyOfValue(ok, self, Public("length"), result);
  ASSERT_TRUE(ok);
  EXPECT_EQ(result.AsInt(), 1);
  Value first;
  Value second;
  vm->GetPropertyOfValue(ok, self, Public("prototype"), first);
  // Reading prototype twice must give the same object both times.
  vm->GetPropertyOfValue(ok, self, Public("prototype"), second);
  ASSERT_TRUE(first.IsObject() && first.GetObject());
  EXPECT_EQ(first.GetObject(), second.GetObject());
  vm->CallProperty(ok, Public("toString"), self, result, 0, nullptr);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Text(result), "[class Error]");
}

TEST_F(ClassNativesTest, BooleanClass) {
  Class* boolean = ClassOf(vm->GetBooleanClass());
  Value result;
  // Called with no arguments, Boolean gives false; a non-empty string gives true.
  boolean->Call(Value(), result, 0, nullptr);
  EXPECT_EQ(result.GetKind(), Value::Kind_Boolean);
  EXPECT_FALSE(result.AsBool());
  Value falseText = StrValue("false");
  boolean->Construct(result, 1, &falseText);
  EXPECT_EQ(result.GetKind(), Value::Kind_Boolean);
  EXPECT_TRUE(result.AsBool());
  // The prototype object reads as false; a value of another type is refused.
  const Value prototype(boolean->GetPrototype());
  EXPECT_EQ(Text(CallValue(Proto(boolean, "toString"), prototype, {})), "false");
  EXPECT_FALSE(CallValue(Proto(boolean, "valueOf"), prototype, {}).AsBool());
  EXPECT_EQ(Text(CallValue(Proto(boolean, "toString"), Value(true), {})), "true");
  // An int as this is refused with TypeError 1004.
  CallValue(Proto(boolean, "toString"), Value(int32_t(1)), {});
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1004);
  bool ok = false;
  // A primitive true reaches valueOf through the instance methods by property lookup.
  vm->CallProperty(ok, Public("valueOf"), Value(true), result, 0, nullptr);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(result.AsBool());
  // Coercion to Boolean never fails.
  for (const Value& v : {Value(), Value::GetNull(), NewObject(), StrValue(""), Value(NAN)}) {
    Value out;
    ASSERT_TRUE(vm->GetBooleanClass()->Coerce(v, out));
    EXPECT_EQ(out.GetKind(), Value::Kind_Boolean);
  }
}

TEST_F(ClassNativesTest, ErrorClasses) {
  Value error;
  // A TypeError built without arguments has an empty message, id 0, and toString prints its name
  // alone.
  ClassOf(kTypeErrorType)->Construct(error, 0, nullptr);
  auto* instance = static_cast<ErrorInstance*>(error.GetObject());
  EXPECT_EQ(ASString(instance->GetMessage()).GetSize(), 0u);
  EXPECT_STREQ(ASString(instance->GetName()).ToCStr(), "TypeError");
  EXPECT_EQ(instance->GetErrorID(), 0);
  bool ok = false;
  Value text;
  vm->CallProperty(ok, Public("toString"), error, text, 0, nullptr);
  EXPECT_EQ(Text(text), "TypeError");
  struct Row {
    std::vector<Value> args;
    const char* printed;
    int32_t id;
  };
  // The second argument is converted, so "42" becomes errorID 42. A null message prints the name
  // only, while undefined prints as the text "undefined".
  const Row rows[] = {
      {{StrValue("text"), StrValue("42")}, "Error: text", 42},
      {{Value::GetNull()}, "Error", 0},
      {{Value()}, "Error: undefined", 0},
  };
  for (const Row& row : rows) {
    std::vector<Value> args = row.args;
    ClassOf(kErrorType)->Construct(error, unsigned(args.size()), args.data());
    vm->CallProperty(ok, Public("toString"), error, text, 0, nullptr);
    EXPECT_EQ(Text(text), row.printed);
    vm->GetPropertyOfValue(ok, error, Public("errorID"), text);
    EXPECT_EQ(text.AsInt(), row.id);
  }
  // The name variable does not change what toString prints; the trace is the text "null".
  ASSERT_TRUE(error.GetObject()->SetProperty(Public("name"), StrValue("Other")));
  vm->CallProperty(ok, Public("toString"), error, text, 0, nullptr);
  EXPECT_EQ(Text(text), "Error: undefined");
  vm->CallProperty(ok, Public("getStackTrace"), error, text, 0, nullptr);
  EXPECT_EQ(Text(text), "null");
  // An uncaught error still prints its class and message.
  vm->ThrowRangeError(VM::Error(*vm, 1002));
  // Clears earlier lines, so only the line for this exception is counted.
  output.lines.clear();
  vm->OutputAndIgnoreException();
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(output.lines[0].text, "RangeError: Error #1002");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
