#pragma once
// The traits of a class object (the static side of a class). Always dynamic; holds the class's
// instance traits and decides what a value of the class accepts (Coerce).

#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/traits.h"

namespace Calyxa::Orl::AS3 {

class ClassTraits : public Traits {
 public:
  // A native class: parent from the current domain, the six root bindings for a root, then the
  // class-side members and methods.
  ClassTraits(VM& vm, const ClassInfoRecord& info);
  // A class with a given parent and no members.
  ClassTraits(VM& vm, ClassTraits* parent);
  // A class defined by bytecode: no parent yet (it is given once the file's classes are all
  // registered) and no root bindings.
  struct NoParentYet {};
  ClassTraits(VM& vm, NoParentYet);
  ~ClassTraits() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  ASString GetName() const override;
  ASString GetQualifiedName() const override;
  void MakeClass() override;

  // A strict test on the target type: a value that already has it is copied to out unconverted.
  // True when accepted; out is left as it was when refused.
  virtual bool Coerce(const Value& value, Value& out) const;

  InstanceTraits* GetInstanceTraits() const { return instanceTraits_.Get(); }
  // Copies the interface flag of the instance traits, then holds them.
  void SetInstanceTraits(InstanceTraits* traits);
  // Gives a root class traits, which holds the root bindings itself, a parent for type tests
  // (the Class class traits take Object's).
  void SetRootParent(ClassTraits* parent);
  const ClassInfoRecord* GetClassInfo() const { return classInfo_; }

 private:
  void AddRootBindings();

  GcPtr<InstanceTraits> instanceTraits_;
  const ClassInfoRecord* classInfo_ = nullptr;
};

}  // namespace Calyxa::Orl::AS3
