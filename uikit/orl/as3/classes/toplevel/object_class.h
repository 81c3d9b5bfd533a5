#pragma once
// The class object of Object: its prototype answers toString and valueOf for every value whose
// own class does not.

#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"

namespace Calyxa::Orl::AS3 {

class ObjectClass : public Class {
 public:
  explicit ObjectClass(ClassTraits* traits) : Class(traits) {}
  void InitPrototype(Object* prototype) override;
};

// The class traits of Class, which stand for the any type: they take every value as it is.
class ClassClassTraits : public ClassTraits {
 public:
  ClassClassTraits(VM& vm, const ClassInfoRecord& info) : ClassTraits(vm, info) {}
  bool Coerce(const Value& value, Value& out) const override;
};

}  // namespace Calyxa::Orl::AS3
