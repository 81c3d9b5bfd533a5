#pragma once
// Boolean: the class of the two truth values. Boolean values are not objects; the class types,
// converts and prints them.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

// Every value coerces to Boolean, by the language's truth rule.
class BooleanClassTraits : public ObjectClassTraits {
 public:
  BooleanClassTraits(VM& vm, const ClassInfoRecord& info) : ObjectClassTraits(vm, info) {}
  bool Coerce(const Value& value, Value& out) const override;
};

class BooleanClass : public Class {
 public:
  explicit BooleanClass(ClassTraits* traits) : Class(traits) {}
  // Boolean called is Boolean constructed: false without an argument, else the truth of the
  // first; never an object.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void Construct(Value& result, unsigned argc, Value* argv) override;
  void InitPrototype(Object* prototype) override;
};

GcPtr<ClassTraits>& BooleanFactory(GcPtr<ClassTraits>& out, VM& vm);
extern const MethodThunkEntry kBooleanMethods[2];

}  // namespace Calyxa::Orl::AS3
