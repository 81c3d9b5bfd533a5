#pragma once
// The class object: an Object whose traits are the class traits, with the parent class object and
// the prototype object (made on first use). The instance traits own it.

#include "uikit/orl/as3/vm/object.h"

namespace Calyxa::Orl::AS3 {

class ClassTraits;

class Class : public Object {
 public:
  // Registers itself with the class's instance traits, whose reference is the object's first
  // count.
  explicit Class(ClassTraits* traits);
  // The class object of a class defined by bytecode: also lets the traits clear its slots.
  Class(ClassTraits* traits, bool initSlots);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  // One argument: the class's Coerce decides (TypeError 1034 when it refuses); any other count
  // RangeError 1112.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  // A new instance through the instance traits; MemoryError 1000 when there is none.
  void Construct(Value& result, unsigned argc, Value* argv) override;

  ClassTraits* GetClassTraits() const;
  Class* GetParentClass() const { return parent_.Get(); }
  // The prototype, made and set up on first use; null when memory is short.
  Object* GetPrototype();
  // Replaces the prototype and sets it up: each class of the chain, from the root down, runs its
  // InitPrototype on it (iteratively: chains from bytecode may be long).
  void SetUpPrototype(Object* prototype);

  // This class's own part of a prototype's set-up: the method functions of the instance traits,
  // then "constructor". The parent classes' parts ran before it.
  virtual void InitPrototype(Object* prototype);
  // A plain Object of Object's instance traits with one reference for the caller; null when memory
  // is short.
  virtual Object* MakePrototype();

  // Memory for a class object with room for class-side members up to memberEnd bytes.
  static void* Allocate(VM& vm, size_t memberEnd);

 private:
  GcPtr<Class> parent_;
  GcPtr<Object> prototype_;
};

}  // namespace Calyxa::Orl::AS3
