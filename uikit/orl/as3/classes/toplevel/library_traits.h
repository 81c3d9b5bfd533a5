#pragma once
// The building blocks of every native class: the class traits and instance traits that library
// classes use, the plain native instance, and the canonical traits factory that turns a class
// info into class traits, instance traits and a class object.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/object.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace Calyxa::Orl::AS3 {

// The native instance of Object and of the library classes without native state, and the base of
// the library's other native instances.
class ObjectInstance : public Instance {
 public:
  explicit ObjectInstance(InstanceTraits* traits) : Instance(traits) {}
};

static_assert(sizeof(ObjectInstance) == 64, "the common instance header is 64 bytes");

class ObjectClassTraits : public ClassTraits {
 public:
  ObjectClassTraits(VM& vm, const ClassInfoRecord& info) : ClassTraits(vm, info) {}
};

class ObjectInstanceTraits : public InstanceTraits {
 public:
  ObjectInstanceTraits(VM& vm, const ClassInfoRecord& info) : InstanceTraits(vm, info) {}
};

// Built for an interface type record: the interface flag and the bare instance header.
class InterfaceInstanceTraits : public ObjectInstanceTraits {
 public:
  InterfaceInstanceTraits(VM& vm, const ClassInfoRecord& info);
};

// The instance traits of classes whose values are not objects made here (Boolean, the numbers,
// String, Class, the function kinds): MakeInstance leaves the result as it was.
class PrimitiveInstanceTraits : public InstanceTraits {
 public:
  PrimitiveInstanceTraits(VM& vm, const ClassInfoRecord& info) : InstanceTraits(vm, info) {}
  void MakeInstance(Value& out) override;
};

// An instance traits whose MakeInstance constructs the native instance T.
template <typename T, typename Base = ObjectInstanceTraits>
class NativeInstanceTraits : public Base {
 public:
  NativeInstanceTraits(VM& vm, const ClassInfoRecord& info) : Base(vm, info) {}
  void MakeInstance(Value& out) override {
    void* memory = this->AllocInstance();
    Value made;
    if (memory) {
      made.AdoptObject(new (memory) T(this));
    } else {
      made.SetNull();
    }
    out.Swap(made);
  }
  bool HasNativeInstances() const override { return true; }
  Object* ConstructAt(void* memory, InstanceTraits* traits) override { return new (memory) T(traits); }
};

void* AllocOnVMHeap(VM& vm, size_t size, unsigned statId);
// Allocates and constructs on the VM's heap under a memory statistic; null when memory is short.
template <typename T, typename... Args>
T* NewOnVMHeap(VM& vm, unsigned statId, Args&&... args) {
  void* memory = AllocOnVMHeap(vm, sizeof(T), statId);
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Bytes a class object needs for its class-side members.
size_t ClassMemberEnd(const ClassInfoRecord& info);

// The work of a traits factory: class traits CT, instance traits IT (the interface traits for an
// interface record of the plain kind), the type code where the class has one (0: none), then a
// class object C with room for the class members. out is null when memory is short.
template <typename CT = ObjectClassTraits, typename IT = ObjectInstanceTraits, typename C = Class>
GcPtr<ClassTraits>& BuildLibraryClass(GcPtr<ClassTraits>& out, VM& vm, const ClassInfoRecord& info, uint32_t typeCode) {
  out.Reset();
  CT* classTraits = NewOnVMHeap<CT>(vm, StatMV_VM_ClassTraits_Mem, vm, info);
  if (!classTraits) return out;
  GcPtr<ClassTraits> held = GcPtr<ClassTraits>::AdoptFrom(classTraits);
  if (typeCode) classTraits->SetTypeCode(typeCode);
  InstanceTraits* instanceTraits;
  if constexpr (std::is_same_v<IT, ObjectInstanceTraits>) {
    instanceTraits = (info.type->flags & ClassTypeRecord::Flag_Interface)
                         ? static_cast<InstanceTraits*>(NewOnVMHeap<InterfaceInstanceTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, info))
                         : NewOnVMHeap<ObjectInstanceTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, info);
  } else {
    instanceTraits = NewOnVMHeap<IT>(vm, StatMV_VM_InstanceTraits_Mem, vm, info);
  }
  if (!instanceTraits) return out;
  if (typeCode) instanceTraits->SetTypeCode(typeCode);
  classTraits->SetInstanceTraits(instanceTraits);
  instanceTraits->Release();
  if (!classTraits->IsComplete() || !instanceTraits->IsComplete()) return out;
  void* memory = Class::Allocate(vm, std::max(sizeof(C), ClassMemberEnd(info)));
  if (!memory) return out;
  new (memory) C(classTraits);
  out = std::move(held);
  return out;
}

// The canonical traits factory of a class info: plain library traits and class object.
template <const ClassInfoRecord& Info, uint32_t TypeCode = 0>
GcPtr<ClassTraits>& CanonicalFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<>(out, vm, Info, TypeCode);
}

}  // namespace Calyxa::Orl::AS3
