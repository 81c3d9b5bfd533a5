/*
 * Builds the instance traits of native classes from their class info records and serves instance
 * memory, the class object and interface bindings for them. The constructor takes its parent from
 * the system domain, adds slots and methods from the info's tables and stores each implemented
 * interface as a multiname, then merges those interfaces' methods into itself. Any step that fails
 * clears complete_, and the remaining steps still run. AllocInstance hands MakeInstance zeroed
 * memory sized for at least an ObjectInstance. GetClass makes the class object on first use.
 */
#include "uikit/orl/as3/vm/instance_traits.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Calyxa::Orl::AS3 {

namespace {

// Yields null when the parent class traits cannot be found, so the new traits get no parent.
Traits* ParentInstanceTraits(VM& vm, const ClassInfoRecord& info) {
  ClassTraits* parent = vm.GetParentClassTraits(info, vm.GetSystemDomain());
  return parent ? parent->GetInstanceTraits() : nullptr;
}

}  // namespace

InstanceTraits::InstanceTraits(VM& vm, const ClassInfoRecord& info)
    : Traits(vm, ParentInstanceTraits(vm, info), (info.type->flags & ClassTypeRecord::Flag_Dynamic) != 0,
             (info.type->flags & ClassTypeRecord::Flag_Final) != 0),
      classInfo_(&info) {
  const ClassTypeRecord& type = *info.type;
  // A missing package is interned as the empty string; if interning fails, packageNs_ stays null
  // and the check at the end marks the traits incomplete.
  packageNs_ = vm.MakeInternedNamespace(NS_Public, type.package ? type.package : "");
  instanceSize_ = type.instanceSize;
  // The counts are 16-bit: a table is read whole whatever its length.
  for (uint32_t i = 0; i < type.instanceMemberCount; ++i) complete_ &= AddSlot(info.instanceMembers[i]);
  for (uint32_t i = 0; i < type.instanceMethodCount; ++i) NoteBinding(AddMethod(info, info.instanceMethods[i]));
  if (type.flags & ClassTypeRecord::Flag_Interface) flags_ |= Flag_Interface;
  // The interface table ends at a null entry, and a null table means no interfaces. The array
  // grows by one per entry, and a failed grow stops the loop.
  for (const ClassTypeRecord* const* it = type.interfaces; it && *it; ++it) {
    const size_t n = interfaces_.GetSize();
    if (!interfaces_.Resize(n + 1)) {
      complete_ = false;
      break;
    }
    interfaces_[n] = Multiname(vm, **it);
  }
  // A null domain makes AddInterfaces resolve the names in the system domain, with these traits as
  // the target.
  if (interfaces_.GetSize()) complete_ &= AddInterfaces(nullptr, this);
  if (!packageNs_) complete_ = false;
}

InstanceTraits::InstanceTraits(VM& vm, Traits* parent, bool dynamic, bool final, Namespace* packageNs)
    : Traits(vm, parent, dynamic, final), packageNs_(packageNs) {}

InstanceTraits::~InstanceTraits() = default;

Namespace* InstanceTraits::GetPackageNamespace() const { return packageNs_.Get(); }

// The collector must see the package namespace and the references held by each interface
// multiname, or it could free them while they are still in use.
void InstanceTraits::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Traits::VisitChildren(collector, visit);
  packageNs_.Visit(collector, visit);
  for (size_t i = 0; i < interfaces_.GetSize(); ++i) interfaces_[i].Visit(collector, visit);
}

ASString InstanceTraits::GetName() const {
  // Without a class info or a type name, the name is empty.
  const char* name = classInfo_ && classInfo_->type->name ? classInfo_->type->name : "";
  return GetVM().MakeConstString(name);
}

ASString InstanceTraits::GetQualifiedName() const {
  const ASString name = GetName();
  const char* package = classInfo_ ? classInfo_->type->package : nullptr;
  // For example, package "a.b" and name "C" give "a.b.C"; a null or empty package returns the bare
  // name.
  if (!package || !*package) return name;
  return GetVM().MakeConstString(package).ConcatText(".", 1).Concat(name);
}

void* InstanceTraits::AllocInstance() {
  // For example, an instance size of 8 below sizeof(ObjectInstance) uses the larger size, because
  // MakeInstance builds an ObjectInstance in this block.
  const size_t size = std::max<size_t>(GetInstanceSize(), sizeof(ObjectInstance));
  void* block = TakeFreeBlock();
  if (!block) {
    AllocInfo info;
    info.StatId = StatMV_VM_Instance_Mem;
    block = GlobalHeap->AllocInHeapOf(this, size, &info);
    if (!block) {
      GetVM().RaiseMemoryError();
      return nullptr;
    }
  }
  // Native fields that their class leaves alone read as null, zero and undefined.
  std::memset(block, 0, size);
  return block;
}

void InstanceTraits::MakeInstance(Value& out) {
  void* memory = AllocInstance();
  Value made;
  // made adopts the new object's creator count; the swap leaves out's previous value in made,
  // which releases it on leaving scope.
  if (memory) made.AdoptObject(new (memory) ObjectInstance(this));
  else made.SetNull();
  out.Swap(made);
}

void InstanceTraits::RunConstructor(Object* instance, unsigned argc, const Value* argv) {
  static_cast<Instance*>(instance)->AS3Constructor(argc, argv);
}

Class* InstanceTraits::GetClass() {
  // If MakeClass leaves no class object, null is returned.
  if (!classObject_) MakeClass();
  return classObject_.Get();
}

// Adopt takes over the caller's reference without adding a count, unlike UseClassOf.
void InstanceTraits::SetClass(Class* classObject) { classObject_.Adopt(classObject); }

void InstanceTraits::UseClassOf(Class* classObject) { classObject_.SetPtr(classObject); }

uint32_t InstanceTraits::GetInterfaceCount() const {
  // Vector-of-object and activation traits report no interfaces even when names are stored.
  if (typeCode_ == Type_VectorObject || typeCode_ == Type_Activation) return 0;
  return uint32_t(interfaces_.GetSize());
}

const InstanceTraits* InstanceTraits::ResolveInterface(uint32_t i) const {
  if (i >= interfaces_.GetSize()) return nullptr;
  ClassTraits* found = GetVM().GetClassTraitsByMultiname(interfaces_[i], GetAppDomain());
  return found ? found->GetInstanceTraits() : nullptr;
}

bool InstanceTraits::AddInterfaces(VMAppDomain* domain, Traits* target) {
  VM& vm = GetVM();
  if (!domain) domain = vm.GetSystemDomain();
  for (size_t i = 0; i < interfaces_.GetSize(); ++i) {
    ClassTraits* found = vm.GetClassTraitsByMultiname(interfaces_[i], domain);
    InstanceTraits* it = found ? found->GetInstanceTraits() : nullptr;
    if (!it) {
      // An exception that is already pending is kept rather than replaced by VerifyError 1014.
      if (!vm.IsExceptionPending()) vm.ThrowVerifyError(VM::Error(vm, 1014));
      return false;
    }
    VTable* table = it->GetVTable();
    if (!table) return false;
    for (uint64_t index = 0; index < it->GetSlotCount(); ++index) {
      const SlotInfo* binding = it->GetSlotInfo(index);
      // Only bindings whose kind lies from Bind_Method through Bind_GetterSetter are merged; other
      // kinds are skipped.
      if (binding->GetKind() < SlotInfo::Bind_Method || binding->GetKind() > SlotInfo::Bind_GetterSetter) continue;
      // Code typed by the interface names the method in the interface's namespace: a class that
      // implements it publicly answers that name with its own method.
      const SlotInfo* own = target->FindSlotInNamespace(binding->GetName(), *vm.GetPublicNamespace(), nullptr);
      // A public method of the target under the same name, other than the interface's own binding,
      // answers the interface name through an alias; otherwise the interface binding is copied
      // with its vtable.
      if (own && own != binding && own->GetKind() >= SlotInfo::Bind_Method) {
        if (!target->AddInterfaceAlias(binding->GetName(), binding->GetNamespace(), *own)) return false;
        continue;
      }
      if (!target->AddInterfaceBinding(*binding, *table)) return false;
    }
  }
  return true;
}

}  // namespace Calyxa::Orl::AS3
