/*
 * Implements the Object class object and the natives its prototype carries. The prototype
 * functions come from one table of method entries and are added before the base prototype setup;
 * three of the natives are also exported. Each native checks its own receiver and argument count,
 * raising TypeError 1009 for a null or undefined this and ArgumentError 1063 for a missing
 * argument. Enumerability lives in the Attr_DontEnum flag of dynamic attributes:
 * setPropertyIsEnumerable edits it in place, and propertyIsEnumerable reads it after checking
 * fixed slots. Construct turns values into objects, and the class traits of Class coerce by
 * copying.
 */
#include "uikit/orl/as3/classes/toplevel/object_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/dyn_attr_hash.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// A null string counts as null here, so every check built on this refuses it as well as undefined
// and null objects.
bool IsNullThis(const Value& v) { return v.IsUndefined() || v.IsNullObject() || v.IsNullString(); }

// TypeError 1009 for a null or undefined this; true when it raised.
bool RefuseNullThis(VM& vm, const Value& thisValue) {
  if (!IsNullThis(thisValue)) return false;
  vm.ThrowTypeError(VM::Error(vm, 1009));
  return true;
}

// The natives check their one required argument themselves too: they are reachable with any
// count through the prototype.
bool RefuseMissingArgument(VM& vm, unsigned argc) {
  if (argc != 0) return false;
  vm.ThrowArgumentError(VM::Error(vm, 1063));
  return true;
}

// "[object " + the class name + "]"; a function's name is "Function-" and an identifier of it.
void ObjectToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // Without traits the name stays builtin string 0. A function instance is named through
  // GetFunctionName, while Function's class traits take the traits' own name.
  const Traits* traits = vm.GetInstanceTraitsOfValue(thisValue);
  ASString name = vm.GetBuiltin(0);
  if (traits && traits->GetTypeCode() == Traits::Type_Function && !traits->IsClassTraits()) {
    name = GetFunctionName(vm, thisValue);
  } else if (traits) {
    name = traits->GetName();
  }
  result.AssignString(vm.GetBuiltin(BuiltinStrings::Str_ObjectOpen).Concat(name).Concat(vm.GetBuiltin(BuiltinStrings::Str_BracketClose)));
}

void ObjectValueOf(const MethodThunkEntry&, VM&, const Value& thisValue, Value& result, unsigned, Value*) {
  // Returns the receiver unchanged, primitives included, with no null check.
  result.Assign(thisValue);
}

// The entry index of a dynamic attribute of the object, or -1.
int64_t DynamicEntry(const Object& object, ASStringNode* name) { return object.GetDynamicAttrs()->Find(name); }

void ObjectSetPropertyIsEnumerable(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc,
                                   Value* argv) {
  // The argument is checked before this, so a call with neither raises 1063, whereas
  // hasOwnProperty and isPrototypeOf raise 1009 first.
  if (RefuseMissingArgument(vm, argc) || RefuseNullThis(vm, thisValue)) return;
  // A primitive receiver raises the same 1009, since only an object has dynamic attributes whose
  // flags can change.
  if (!thisValue.IsObject()) {
    vm.ThrowTypeError(VM::Error(vm, 1009));
    return;
  }
  ASString name = vm.GetBuiltin(0);
  if (!argv[0].ToString(name)) return;
  // A missing second argument counts as true.
  const bool enumerable = argc < 2 || argv[1].ToBoolean();
  Object* object = thisValue.GetObject();
  const int64_t entry = DynamicEntry(*object, name.GetNode());
  // Only dynamic attributes can be flagged: a fixed slot or an absent name raises ReferenceError
  // 1056.
  if (entry < 0) {
    vm.ThrowReferenceError(VM::Error(vm, 1056));
    return;
  }
  // The key is const inside the hash, but its flags are edited in place and only Attr_DontEnum
  // changes. For example, setPropertyIsEnumerable("x", false) sets the flag, and a later
  // propertyIsEnumerable("x") reads false.
  uint32_t& flags = const_cast<DynAttrHash::Key&>(object->GetDynamicAttrs()->KeyAt(entry)).flags;
  flags = enumerable ? (flags & ~Object::Attr_DontEnum) : (flags | Object::Attr_DontEnum);
}

const ClassTypeRecord* const kStringArgument[2] = {nullptr, &kStringType};
const ClassTypeRecord* const kNameAndFlag[3] = {nullptr, &kStringType, &kBooleanType};
const DefaultValueRef kFlagTrue[1] = {{DefaultValueRef::Kind_True, 0}};

// A null namespace puts each entry under its public name; toString and toLocaleString share
// ObjectToString.
const MethodThunkEntry kObjectPrototype[] = {
    {&ObjectHasOwnProperty, kStringArgument, "hasOwnProperty", nullptr, PackMethod(0, 1, 1), nullptr},
    {&ObjectPropertyIsEnumerable, kUntypedArgs, "propertyIsEnumerable", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&ObjectSetPropertyIsEnumerable, kNameAndFlag, "setPropertyIsEnumerable", nullptr, PackMethod(0, 1, 2, false, 1), kFlagTrue},
    {&ObjectIsPrototypeOf, kUntypedArgs, "isPrototypeOf", nullptr, PackMethod(0, 1, 1), nullptr},
    {&ObjectToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&ObjectToString, kUntypedArgs, "toLocaleString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&ObjectValueOf, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr},
};

}  // namespace

void ObjectHasOwnProperty(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  if (RefuseNullThis(vm, thisValue) || RefuseMissingArgument(vm, argc)) return;
  if (thisValue.IsObject()) {
    const Multiname name(vm.GetPublicNamespace(), argv[0]);
    // The result is set only when the lookup left no exception pending, so a raised lookup assigns
    // nothing.
    const bool has = thisValue.GetObject()->HasProperty(name, true);
    if (!vm.IsExceptionPending()) result.SetBool(has);
    return;
  }
  // For a primitive, only a public slot found by name in its class's instance traits counts as its
  // own property.
  ASString text = vm.GetBuiltin(0);
  if (!argv[0].ToString(text)) return;
  const Traits* traits = vm.GetInstanceTraitsOfValue(thisValue);
  uint64_t index = 0;
  result.SetBool(traits && traits->FindSlotInNamespace(text.GetNode(), *vm.GetPublicNamespace(), &index) != nullptr);
}

void ObjectPropertyIsEnumerable(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                                Value* argv) {
  // This native has no null check on this: an undefined this, a non-object or a null object
  // reaches the false result instead of raising.
  if (RefuseMissingArgument(vm, argc)) return;
  result.SetBool(false);
  // A Namespace value reports only "prefix" and "uri" as enumerable, and only when the argument is
  // already a string.
  if (thisValue.GetKind() == Value::Kind_Namespace) {
    const ASString& name = argv[0].IsString() ? argv[0].AsString() : vm.GetBuiltin(0);
    result.SetBool(argv[0].IsString() && (std::strcmp(name.ToCStr(), "prefix") == 0 || std::strcmp(name.ToCStr(), "uri") == 0));
    return;
  }
  if (!thisValue.IsObject() || !thisValue.GetObject()) return;
  Object* object = thisValue.GetObject();
  const Traits* traits = object->GetTraits();
  // On an Array instance, any numeric argument, or a string that converts to an array index,
  // answers true without looking up that element.
  if (traits->GetTypeCode() == Traits::Type_Array && !traits->IsClassTraits()) {
    uint32_t index = 0;
    if (argv[0].IsNumeric() || (argv[0].IsString() && argv[0].ToArrayIndex(index))) {
      result.SetBool(true);
      return;
    }
  }
  ASString text = vm.GetBuiltin(0);
  if (!argv[0].ToString(text)) return;
  uint64_t index = 0;
  if (const SlotInfo* slot = traits->FindSlotInNamespace(text.GetNode(), *vm.GetPublicNamespace(), &index)) {
    // Slots bound from native member entries are never enumerated, nor are methods and
    // accessors (Array's length among them).
    result.SetBool(!slot->IsNative() && slot->IsDataSlot());
    return;
  }
  // Last, a dynamic attribute is enumerable unless Attr_DontEnum is set; a name found nowhere
  // answers false.
  const int64_t entry = DynamicEntry(*object, text.GetNode());
  result.SetBool(entry >= 0 && !(object->GetDynamicAttrs()->KeyAt(entry).flags & Object::Attr_DontEnum));
}

void ObjectIsPrototypeOf(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  if (RefuseNullThis(vm, thisValue) || RefuseMissingArgument(vm, argc)) return;
  result.SetBool(false);
  // A null, undefined or null-string argument, or a primitive this, leaves the result false.
  if (IsNullThis(argv[0]) || !thisValue.IsObject()) return;
  const Object* self = thisValue.GetObject();
  // The prototype of the argument's class and of each parent class in turn (primitives walk their
  // class's chain: 3 is an int, an Object, never a Number).
  Traits* traits = vm.GetInstanceTraitsOfValue(argv[0]);
  // The walk stops at the top of the chain or after kMaxChainDepth steps, whichever comes first.
  for (unsigned depth = 0; traits && depth < Traits::kMaxChainDepth; ++depth, traits = traits->GetParent()) {
    // Only instance traits are cast to reach their class; class traits are skipped.
    if (traits->IsClassTraits()) continue;
    Class* owner = static_cast<InstanceTraits*>(traits)->GetClass();
    if (owner && owner->GetPrototype() == self) {
      result.SetBool(true);
      return;
    }
  }
}

bool ClassClassTraits::Coerce(const Value& value, Value& out) const {
  // Every value passes unchanged and the coercion never fails.
  out.Assign(value);
  return true;
}

void ObjectClass::InitPrototype(Object* prototype) {
  for (const MethodThunkEntry& entry : kObjectPrototype) AddPrototypeFunction(*prototype, entry);
  Class::InitPrototype(prototype);
}

void ObjectClass::Call(const Value&, Value& result, unsigned argc, Value* argv) { Construct(result, argc, argv); }

void ObjectClass::Construct(Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  // No argument, undefined, null or a null string each make a fresh plain Object.
  if (argc == 0 || IsNullThis(argv[0])) {
    vm.GetObjectInstanceTraits()->MakeInstance(result);
    return;
  }
  if (argv[0].GetKind() == Value::Kind_ThunkFunction) {
    Value made;
    vm.GetFunctionTraits()->MakeInstance(made);
    // If the made instance is not a FunctionObject, result is left as it was.
    if (auto* function = made.IsObject() ? dynamic_cast<FunctionObject*>(made.GetObject()) : nullptr) {
      function->SetCallable(argv[0]);
      result.Swap(made);
    }
    return;
  }
  // Any other value, primitives included, is returned as it is, without boxing.
  result.Assign(argv[0]);
}

}  // namespace Calyxa::Orl::AS3
