/*
 * Supplies the natives behind the root bindings: three Object methods in the AS3 namespace, plus
 * the prototype getter, length getter and toString of class objects. The class-side natives share
 * ClassOf, which accepts only objects whose traits are class traits.
 */
#include "uikit/orl/as3/classes/toplevel/class_natives.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/toplevel/object_class.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

namespace {

// A non-object this, a null object or an ordinary instance gives null. Callers then either leave
// the result untouched or fall back to a default name.
Class* ClassOf(const Value& thisValue) {
  if (!thisValue.IsObject() || !thisValue.GetObject()) return nullptr;
  Object* object = thisValue.GetObject();
  return object->GetTraits()->IsClassTraits() ? static_cast<Class*>(object) : nullptr;
}

void PrototypeGetter(const MethodThunkEntry&, VM&, const Value& thisValue, Value& result, unsigned, Value*) {
  if (Class* c = ClassOf(thisValue)) result.AssignObject(c->GetPrototype());
}

// Every class object reports length 1, whatever its constructor takes.
void LengthGetter(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetSInt32(1); }

void ClassToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  Class* c = ClassOf(thisValue);
  // For a class named Foo the text is "[class Foo]"; when this is not a class, vm.GetBuiltin(0)
  // stands in for the name.
  const ASString name = c ? c->GetTraits()->GetName() : vm.GetBuiltin(0);
  result.AssignString(vm.MakeConstString("[class ").Concat(name).ConcatText("]", 1));
}

}  // namespace

// isPrototypeOf and hasOwnProperty take exactly one argument, while propertyIsEnumerable accepts
// any number.
const MethodThunkEntry kRootObjectMethods[3] = {
    {&ObjectIsPrototypeOf, kUntypedArgs, "isPrototypeOf", kAS3NamespaceURI, PackMethod(0, 1, 1), nullptr},
    {&ObjectHasOwnProperty, kUntypedArgs, "hasOwnProperty", kAS3NamespaceURI, PackMethod(0, 1, 1), nullptr},
    {&ObjectPropertyIsEnumerable, kUntypedArgs, "propertyIsEnumerable", kAS3NamespaceURI,
     PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};

// prototype and length are getters (code kind 1), and toString is a method with no arguments.
const MethodThunkEntry kRootClassMethods[3] = {
    {&PrototypeGetter, kUntypedArgs, "prototype", nullptr, PackMethod(1, 0, 0), nullptr},
    {&LengthGetter, kUntypedArgs, "length", nullptr, PackMethod(1, 0, 0), nullptr},
    {&ClassToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

}  // namespace Calyxa::Orl::AS3
