/*
 * Provides Boolean's natives: coercion by truth value, plus call and construct, which both give a
 * primitive boolean. toString and valueOf come in two template variants. The variants differ only
 * in whether the Boolean prototype object is accepted as this and read as false. kBooleanMethods
 * holds the refusing pair. InitPrototype adds the accepting pair from kBooleanPrototype after the
 * base class has set up the prototype.
 */
#include "uikit/orl/as3/classes/toplevel/boolean_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

bool BooleanClassTraits::Coerce(const Value& value, Value& out) const {
  out.SetBool(value.ToBoolean());
  return true;
}

void BooleanClass::Call(const Value&, Value& result, unsigned argc, Value* argv) { Construct(result, argc, argv); }

// With no arguments the result is false. Otherwise only argv[0] counts, so the string "false"
// gives true.
void BooleanClass::Construct(Value& result, unsigned argc, Value* argv) { result.SetBool(argc != 0 && argv[0].ToBoolean()); }

namespace {

// The Boolean prototype object stands for false; every other this must be a Boolean (TypeError
// 1004 otherwise). False when it raised.
bool BooleanOfThis(VM& vm, const Value& thisValue, bool prototypeToo, bool& value) {
  if (thisValue.GetKind() == Value::Kind_Boolean) {
    value = thisValue.AsBool();
    return true;
  }
  if (prototypeToo && thisValue.IsObject() && thisValue.GetObject()) {
    // Reaches the class through Boolean's instance traits. A null class falls through to the
    // TypeError.
    Class* booleanClass = vm.GetBooleanClass()->GetInstanceTraits()->GetClass();
    if (booleanClass && booleanClass->GetPrototype() == thisValue.GetObject()) {
      value = false;
      return true;
    }
  }
  // result is left unset when this is refused.
  vm.ThrowTypeError(VM::Error(vm, 1004));
  return false;
}

template <bool Prototype>
void BooleanToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  bool value = false;
  if (BooleanOfThis(vm, thisValue, Prototype, value)) {
    result.AssignString(vm.GetBuiltin(value ? BuiltinStrings::Str_true : BuiltinStrings::Str_false));
  }
}

template <bool Prototype>
void BooleanValueOf(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  bool value = false;
  if (BooleanOfThis(vm, thisValue, Prototype, value)) result.SetBool(value);
}

const MethodThunkEntry kBooleanPrototype[] = {
    {&BooleanToString<true>, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&BooleanValueOf<true>, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr},
};

}  // namespace

const MethodThunkEntry kBooleanMethods[2] = {
    {&BooleanToString<false>, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&BooleanValueOf<false>, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr},
};

void BooleanClass::InitPrototype(Object* prototype) {
  // After the instance methods, which refuse the prototype object as this: the prototype's own
  // functions, which read it as false, take their names.
  Class::InitPrototype(prototype);
  for (const MethodThunkEntry& entry : kBooleanPrototype) AddPrototypeFunction(*prototype, entry);
}

GcPtr<ClassTraits>& BooleanFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Builds the class with primitive instance traits, under the Boolean traits type.
  return BuildLibraryClass<BooleanClassTraits, PrimitiveInstanceTraits, BooleanClass>(out, vm, kBooleanClassInfo, Traits::Type_Boolean);
}

}  // namespace Calyxa::Orl::AS3
