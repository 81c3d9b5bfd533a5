#pragma once
// The traits of a class's instances: the package namespace, the class info of a native class, the
// implemented interfaces, the class object (made on first use) and the free list of instance
// memory.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/traits.h"

namespace Calyxa::Orl::AS3 {

class InstanceTraits : public Traits {
 public:
  // A native class: parent, slots, methods and interfaces from the class info.
  InstanceTraits(VM& vm, const ClassInfoRecord& info);
  ~InstanceTraits() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  ASString GetName() const override;
  ASString GetQualifiedName() const override;

  // A new plain instance of these traits; null in out, with MemoryError 1000 pending, when memory
  // is short.
  virtual void MakeInstance(Value& out);
  // Runs the new instance's own constructor with the arguments.
  virtual void RunConstructor(Object* instance, unsigned argc, const Value* argv);
  // Whether construction runs the instance's constructor.
  virtual bool HasPreConstructor() const { return true; }
  // Classes whose instances are native objects build, for a bytecode subclass, the native object
  // in memory of the subclass's instance size with the subclass's traits; the subclass's own slots
  // follow the native ones. Null for classes whose instances are plain objects.
  virtual bool HasNativeInstances() const { return false; }
  virtual Object* ConstructAt(void* /*memory*/, InstanceTraits* /*traits*/) { return nullptr; }
  // Registers the methods of the traits' interfaces on the target (the system domain when none
  // is given). False with VerifyError 1014 pending when an interface is not found.
  virtual bool AddInterfaces(VMAppDomain* domain, Traits* target);

  // The class object, made on first use; callers test the VM's pending exception after it.
  Class* GetClass();
  // Called by Class::Class: the traits own their class object from then on.
  void SetClass(Class* classObject);
  // Instances of these traits belong to another traits' class (function objects made at run
  // time belong to Function): a counted reference.
  void UseClassOf(Class* classObject);
  // Memory for one instance of the instance size (zeroed): the free list's head, else the heap.
  // Null, with MemoryError 1000 pending, when the heap refuses.
  void* AllocInstance();

  const ClassInfoRecord* GetClassInfo() const { return classInfo_; }
  Namespace* GetPackageNamespace() const;
  size_t GetInterfaceNameCount() const { return interfaces_.GetSize(); }
  const Multiname& GetInterfaceName(size_t i) const { return interfaces_[i]; }
  uint32_t GetInterfaceCount() const override;
  const InstanceTraits* ResolveInterface(uint32_t i) const override;

 protected:
  // For traits without a class info (activation and bytecode classes): the package namespace is
  // counted.
  InstanceTraits(VM& vm, Traits* parent, bool dynamic, bool final, Namespace* packageNs);

 private:
  GcPtr<Namespace> packageNs_;
  const ClassInfoRecord* classInfo_ = nullptr;
  ArrayBuf<Multiname, ContainerHeap::Owner> interfaces_;
};

}  // namespace Calyxa::Orl::AS3
