/*
 * Builds and keeps the traits of a class object's static side. Each constructor marks the traits
 * as class traits and points their class object at the class object of the VM's Class class. Root
 * traits (no parent) also get the bindings of kRootObjectMethods and kRootClassMethods, except
 * those made with NoParentYet. The record constructor then adds the class-side slots and methods
 * from its ClassInfoRecord. SetInstanceTraits links the instance side, which MakeClass needs
 * before it can create the Class object and which GetName and GetQualifiedName defer to. Coerce
 * accepts or refuses a value by its kind and the target's type code.
 */
#include "uikit/orl/as3/vm/class_traits.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/class_natives.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <new>

namespace Calyxa::Orl::AS3 {

namespace {

// Follows the VM's Class class traits to their instance traits and then to their class object;
// null when any link is still missing, so traits made before that point get no class object.
Class* ClassOfClass(VM& vm) {
  ClassTraits* classClass = vm.GetClassClass();
  InstanceTraits* instances = classClass ? classClass->GetInstanceTraits() : nullptr;
  return instances ? instances->GetClassObject() : nullptr;
}

}  // namespace

ClassTraits::ClassTraits(VM& vm, const ClassInfoRecord& info)
    : Traits(vm, vm.GetParentClassTraits(info, vm.GetCurrentAppDomain()), true, false), classInfo_(&info) {
  flags_ |= Flag_ClassTraits;
  classObject_.SetPtr(ClassOfClass(vm));
  if (!GetParent()) AddRootBindings();
  const ClassTypeRecord& type = *info.type;
  // Any slot that fails clears complete_, and it stays cleared; the remaining members are still
  // added.
  for (uint32_t i = 0; i < type.classMemberCount; ++i) complete_ &= AddSlot(info.classMembers[i]);
  for (uint32_t i = 0; i < type.classMethodCount; ++i) NoteBinding(AddMethod(info, info.classMethods[i]));
}

ClassTraits::ClassTraits(VM& vm, ClassTraits* parent) : Traits(vm, parent, true, false) {
  flags_ |= Flag_ClassTraits;
  classObject_.SetPtr(ClassOfClass(vm));
  if (!parent) AddRootBindings();
}

// Flag_Abc is set and no root bindings are added, although the parent is null here.
ClassTraits::ClassTraits(VM& vm, NoParentYet) : Traits(vm, nullptr, true, false) {
  flags_ |= Flag_ClassTraits | Flag_Abc;
  classObject_.SetPtr(ClassOfClass(vm));
}

ClassTraits::~ClassTraits() = default;

void ClassTraits::AddRootBindings() {
  // These empty records stand in for a missing classInfo_, which the parent-only constructor
  // leaves null, so AddMethod always has a record to bind against.
  static const ClassTypeRecord kRootType = {ClassTypeRecord::Flag_Present, 0, 0, 0, 0, 0, "", "", nullptr, kNoInterfaces};
  static const ClassInfoRecord kRootInfo = {&kRootType, nullptr, nullptr, nullptr, nullptr, nullptr};
  const ClassInfoRecord& info = classInfo_ ? *classInfo_ : kRootInfo;
  for (const MethodThunkEntry& entry : kRootObjectMethods) NoteBinding(AddMethod(info, entry));
  for (const MethodThunkEntry& entry : kRootClassMethods) NoteBinding(AddMethod(info, entry));
}

// Only a parentless traits takes a parent, and never itself, so a second call keeps the first
// parent and no self-cycle can form.
void ClassTraits::SetRootParent(ClassTraits* parent) {
  // The bindings stay this traits' own: only the type tests and parent walks see the parent.
  if (!GetParent() && parent != this) parent_.SetPtr(parent);
}

void ClassTraits::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Traits::VisitChildren(collector, visit);
  // The instance traits are visited as children, so they stay alive at least as long as these
  // class traits.
  instanceTraits_.Visit(collector, visit);
}

ASString ClassTraits::GetName() const {
  if (InstanceTraits* instances = instanceTraits_.Get()) return instances->GetName();
  // Without instance traits the name comes from the native record; it is empty when there is
  // neither a record nor a name in it.
  return GetVM().MakeConstString(classInfo_ && classInfo_->type->name ? classInfo_->type->name : "");
}

ASString ClassTraits::GetQualifiedName() const {
  if (InstanceTraits* instances = instanceTraits_.Get()) return instances->GetQualifiedName();
  return GetName();
}

void ClassTraits::MakeClass() {
  InstanceTraits* instances = instanceTraits_.Get();
  // Nothing happens without instance traits or when a class object already exists, so repeated
  // calls make at most one. A failed allocation leaves the class without an object and raises
  // nothing here.
  if (!instances || instances->GetClassObject()) return;
  void* memory = Class::Allocate(GetVM(), sizeof(Class));
  if (memory) new (memory) Class(this);
}

void ClassTraits::SetInstanceTraits(InstanceTraits* traits) {
  if (traits == instanceTraits_.Get()) return;
  // The interface flag is only ever set here and is never cleared when the traits are replaced.
  if (traits && traits->IsInterface()) flags_ |= Flag_Interface;
  instanceTraits_.SetPtr(traits);
}

bool ClassTraits::Coerce(const Value& value, Value& out) const {
  VM& vm = GetVM();
  const bool toObject = this == vm.GetObjectClass();
  auto acceptIf = [&](bool accepted) {
    if (accepted) out.Assign(value);
    return accepted;
  };
  // Example: an Int value coerced to traits whose type code is Type_Number is refused, and out
  // keeps its old value. The same Int coerced to Object's class traits is copied as it is.
  switch (value.GetKind()) {
    case Value::Kind_Undefined:
      // Undefined is accepted by every target and becomes null.
      out.SetNull();
      return true;
    case Value::Kind_Boolean:
      return acceptIf(toObject || typeCode_ == Type_Boolean);
    case Value::Kind_Int:
      return acceptIf(toObject || typeCode_ == Type_Int);
    case Value::Kind_UInt:
      return acceptIf(toObject || typeCode_ == Type_UInt);
    case Value::Kind_Number:
      return acceptIf(toObject || typeCode_ == Type_Number);
    case Value::Kind_ThunkFunction:
    case Value::Kind_MethodInd:
    case Value::Kind_VTableInd:
      return acceptIf(toObject || typeCode_ == Type_Function);
    case Value::Kind_String:
      return acceptIf(toObject || typeCode_ == Type_String);
    case Value::Kind_Namespace:
      return acceptIf(toObject || typeCode_ == Type_Namespace);
    case Value::Kind_Object:
      // Every object, class objects included, is an Object.
      return acceptIf(value.IsNullObject() || toObject || IsParentTypeOf(vm.GetClassTraitsOfValue(value)));
    case Value::Kind_ThunkClosure:
    case Value::Kind_VTableIndClosure:
      return acceptIf(true);
    case Value::Kind_InstanceTraits:
    case Value::Kind_ClassTraits:
      // Accepted without writing out, so out keeps whatever it held before.
      return true;
    default:
      return false;
  }
}

}  // namespace Calyxa::Orl::AS3
