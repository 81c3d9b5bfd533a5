#pragma once
// The class object of Object: calling or constructing it turns any value into an object, and its
// prototype answers hasOwnProperty, propertyIsEnumerable, setPropertyIsEnumerable, isPrototypeOf,
// toString, toLocaleString and valueOf for every value whose own class does not.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"

namespace Calyxa::Orl::AS3 {

class ObjectClass : public Class {
 public:
  explicit ObjectClass(ClassTraits* traits) : Class(traits) {}
  void InitPrototype(Object* prototype) override;
  // Object called is Object constructed.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  // No argument, undefined or null: a new plain Object; a native-function value: a function
  // object wrapping it; any other value: that value unchanged.
  void Construct(Value& result, unsigned argc, Value* argv) override;
};

// The class traits of Class, which stand for the any type: they take every value as it is.
class ClassClassTraits : public ClassTraits {
 public:
  ClassClassTraits(VM& vm, const ClassInfoRecord& info) : ClassTraits(vm, info) {}
  bool Coerce(const Value& value, Value& out) const override;
};

// The natives shared by Object's AS3 instance methods and its prototype functions.
void ObjectHasOwnProperty(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                          Value* argv);
void ObjectPropertyIsEnumerable(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result,
                                unsigned argc, Value* argv);
void ObjectIsPrototypeOf(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                         Value* argv);

}  // namespace Calyxa::Orl::AS3
