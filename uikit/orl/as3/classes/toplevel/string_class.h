#pragma once
// String: the class of text values. So far the members a first movie reaches: the length getter,
// charAt, indexOf, substring and toUpperCase; the conversion that a declared String argument or
// slot goes through; String called or constructed; and the prototype's toString and valueOf.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

class StringClassTraits : public ObjectClassTraits {
 public:
  StringClassTraits(VM& vm, const ClassInfoRecord& info) : ObjectClassTraits(vm, info) {}
  // undefined, null and the null String become the null String; any other value its text
  // (refused when that conversion raises).
  bool Coerce(const Value& value, Value& out) const override;
};

class StringClass : public Class {
 public:
  explicit StringClass(ClassTraits* traits) : Class(traits) {}
  // Called or constructed alike: a String value, never an object ("" without an argument).
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void Construct(Value& result, unsigned argc, Value* argv) override;
  void InitPrototype(Object* prototype) override;
};

GcPtr<ClassTraits>& StringFactory(GcPtr<ClassTraits>& out, VM& vm);

inline constexpr size_t kStringMethodCount = 5;
extern const MethodThunkEntry kStringMethods[kStringMethodCount];

}  // namespace Calyxa::Orl::AS3
