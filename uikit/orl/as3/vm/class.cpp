/*
 * Runtime class objects. A Class links to its parent class, which it reaches through the parent
 * traits' instance traits, and registers itself with its own instance traits when built. Calling a
 * class coerces its single argument to the class's type, and constructing makes an instance and
 * runs its constructor. The prototype is made on first request as a plain Object instance. Then
 * each class from the root down to this one adds its methods and a constructor entry, so a
 * subclass's entries are added after its ancestors'.
 */
#include "uikit/orl/as3/vm/class.h"

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Calyxa::Orl::AS3 {

Class::Class(ClassTraits* traits) : Object(traits) {
  // A class whose traits have no parent keeps a null parent_.
  if (ClassTraits* parent = static_cast<ClassTraits*>(traits->GetParent())) {
    if (InstanceTraits* parentInstances = parent->GetInstanceTraits()) parent_.SetPtr(parentInstances->GetClass());
  }
  // Sets the back link so the instance traits can reach this class object.
  if (InstanceTraits* instances = traits->GetInstanceTraits()) instances->SetClass(this);
}

Class::Class(ClassTraits* traits, bool initSlots) : Class(traits) {
  if (initSlots) traits->InitSlots(this);
}

void* Class::Allocate(VM& vm, size_t memberEnd) {
  // At least sizeof(Class), or more when the members end further on; the block is zeroed before
  // construction.
  const size_t size = std::max(sizeof(Class), memberEnd);
  AllocInfo info;
  info.StatId = StatMV_VM_Class_Mem;
  void* memory = vm.GetHeap()->Alloc(size, &info);
  if (memory) std::memset(memory, 0, size);
  return memory;
}

void Class::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Object::VisitChildren(collector, visit);
  parent_.Visit(collector, visit);
  prototype_.Visit(collector, visit);
}

ClassTraits* Class::GetClassTraits() const { return static_cast<ClassTraits*>(GetTraits()); }

void Class::Call(const Value&, Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  // Calling a class with anything but exactly one argument raises RangeError 1112, and a failed
  // coercion raises TypeError 1034.
  if (argc != 1) {
    vm.ThrowRangeError(VM::Error(vm, 1112));
    return;
  }
  Value coerced;
  if (!GetClassTraits()->Coerce(argv[0], coerced)) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  result.Swap(coerced);
}

void Class::Construct(Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  InstanceTraits* instances = GetClassTraits()->GetInstanceTraits();
  Value made;
  if (instances) instances->MakeInstance(made);
  // Missing instance traits and a failed allocation both raise MemoryError 1000.
  if (!made.IsObject() || !made.GetObject()) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  if (instances->HasPreConstructor()) instances->RunConstructor(made.GetObject(), argc, argv);
  // If the constructor throws, result is left untouched.
  if (vm.IsExceptionPending()) return;
  result.Swap(made);
}

Object* Class::GetPrototype() {
  // Made on first use only; later calls return the stored prototype.
  if (!prototype_) {
    Object* prototype = MakePrototype();
    if (!prototype) return nullptr;
    prototype_.Adopt(prototype);
    SetUpPrototype(prototype);
  }
  return prototype_.Get();
}

void Class::SetUpPrototype(Object* prototype) {
  prototype_.SetPtr(prototype);
  ArrayBuf<Class*> chain;
  // Collects this class and its ancestors, up to kMaxChainDepth of them. A failed push gives up
  // with prototype_ already set but no methods added.
  for (Class* c = this; c && chain.GetSize() < Traits::kMaxChainDepth; c = c->GetParentClass()) {
    if (!chain.PushBack(c)) return;
  }
  // Walks backwards so the root class adds its entries first. For example, the chain [Sub, Base,
  // Object] runs Object, then Base, then Sub.
  for (size_t i = chain.GetSize(); i-- > 0;) chain[i]->InitPrototype(prototype);
}

void Class::InitPrototype(Object* prototype) {
  InstanceTraits* instances = GetClassTraits()->GetInstanceTraits();
  VTable* table = instances ? instances->GetVTable() : nullptr;
  if (table) {
    for (uint64_t index = 0; index < instances->GetSlotCount(); ++index) {
      const SlotInfo* binding = instances->GetSlotInfo(index);
      // Only method bindings whose vtable position lies inside the table are copied; any other
      // binding is skipped.
      if (binding->GetKind() != SlotInfo::Bind_Method || binding->GetValuePos() < 0 ||
          size_t(binding->GetValuePos()) >= table->GetSize()) {
        continue;
      }
      Value function;
      table->GetMethod(function, size_t(binding->GetValuePos()));
      prototype->AddDynamicAttr(binding->GetName(), function, kSetDontEnum);
    }
  }
  // Each class in the chain adds constructor, so the one added last names this class.
  prototype->AddDynamicAttr(GetVM().MakeConstString("constructor"), Value(static_cast<Object*>(this)), kSetDontEnum);
}

Object* Class::MakePrototype() {
  InstanceTraits* objects = GetVM().GetObjectInstanceTraits();
  if (!objects) return nullptr;
  void* memory = objects->AllocInstance();
  // Null when Object's instance traits are not set up yet or the allocation fails.
  return memory ? new (memory) ObjectInstance(objects) : nullptr;
}

}  // namespace Calyxa::Orl::AS3
