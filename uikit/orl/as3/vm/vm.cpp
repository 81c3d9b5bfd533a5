#include "uikit/orl/as3/vm/vm.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"

#include <cstring>
#include <limits>

namespace Calyxa::Orl::AS3 {

VM::VM(VMOutput* output, BuiltinStrings* builtins, GcCollector* collector)
    : builtins_(builtins), collector_(collector), output_(output) {
  heap_ = GlobalHeap->GetHeapOf(this);
  if (!heap_) heap_ = GlobalHeap;
  exception_.SetUndefined();

  systemDomain_.Adopt(NewOnVMHeap<VMAppDomain>(*this, StatMV_VM_AS3VM_Mem, *this, nullptr));
  frontDomain_.Adopt(NewOnVMHeap<VMAppDomain>(*this, StatMV_VM_AS3VM_Mem, *this, systemDomain_.Get()));

  auto ownNamespace = [this](const char* uri) {
    return NewOnVMHeap<Namespace>(*this, StatMV_VM_AS3VM_Mem, *this, NS_Public, MakeConstString(uri));
  };
  publicNs_.Adopt(ownNamespace(""));
  as3Ns_.Adopt(ownNamespace(kAS3NamespaceURI));
  vectorNs_.Adopt(ownNamespace(kVectorNamespaceURI));
  proxyNs_.Adopt(ownNamespace(kProxyNamespaceURI));
  xmlNs_.Adopt(ownNamespace(kXMLNamespaceURI));

  classClass_.SetPtr(BuildClass(kClassClassInfo));
  objectClass_.SetPtr(BuildClass(kObjectClassInfo));
  namespaceClass_.SetPtr(BuildClass(kNamespaceClassInfo));
  functionClass_.SetPtr(BuildClass(kFunctionClassInfo));
  booleanClass_.SetPtr(BuildClass(kBooleanClassInfo));
  numberClass_.SetPtr(BuildClass(kNumberClassInfo));
  intClass_.SetPtr(BuildClass(kIntClassInfo));
  uintClass_.SetPtr(BuildClass(kUIntClassInfo));
  stringClass_.SetPtr(BuildClass(kStringClassInfo));
  qnameClass_.SetPtr(BuildClass(kQNameClassInfo));
  voidClass_.SetPtr(BuildClass(kVoidClassInfo));

  InstanceTraits* globalTraits = NewOnVMHeap<ObjectInstanceTraits>(*this, StatMV_VM_InstanceTraits_Mem, *this, kGlobalClassInfo);
  globalTraits_.Adopt(globalTraits);
  if (globalTraits) {
    globalTraits->SetTypeCode(Traits::Type_Global);
    globalObject_ = NewOnVMHeap<LibraryGlobal>(*this, StatMV_VM_Instance_Mem, *this, globalTraits);
    globalValue_.AdoptObject(globalObject_);
    if (globalObject_) globalObject_->RegisterClassList(kClassRegistrationList, kClassRegistrationCount);
  }
  initialised_ = 1;
}

VM::~VM() {
  unloading_ = 1;
  globalValue_.SetUndefined();
  globalObject_ = nullptr;
  globalTraits_.Reset();
  defaultNs_.Reset();
  voidClass_.Reset();
  qnameClass_.Reset();
  stringClass_.Reset();
  uintClass_.Reset();
  intClass_.Reset();
  numberClass_.Reset();
  booleanClass_.Reset();
  functionClass_.Reset();
  namespaceClass_.Reset();
  objectClass_.Reset();
  classClass_.Reset();
  xmlNs_.Reset();
  proxyNs_.Reset();
  vectorNs_.Reset();
  as3Ns_.Reset();
  publicNs_.Reset();
  frontDomain_.Reset();
  systemDomain_.Reset();
  exceptionPending_ = 0;
  exception_.SetUndefined();
  // What the machine's objects still hold of each other in cycles goes now.
  collector_->ForceCollect(nullptr, 1);
}

ClassTraits* VM::BuildClass(const ClassInfoRecord& info) {
  GcPtr<ClassTraits> built;
  info.factory(built, *this);
  return RegisterNative(built.Get());
}

ClassTraits* VM::RegisterNative(ClassTraits* traits) {
  if (!traits) return nullptr;
  const ClassInfoRecord* info = traits->GetClassInfo();
  GcPtr<Namespace> ns = MakeInternedNamespace(NS_Public, info->type->package ? info->type->package : "");
  if (ns) systemDomain_->AddClassTraits(MakeConstString(info->type->name), *ns, traits);
  return traits;
}

Namespace* VM::GetPublicNamespace() const { return publicNs_.Get(); }
Namespace* VM::GetAS3Namespace() const { return as3Ns_.Get(); }
Namespace* VM::GetVectorNamespace() const { return vectorNs_.Get(); }
Namespace* VM::GetProxyNamespace() const { return proxyNs_.Get(); }
Namespace* VM::GetXMLNamespace() const { return xmlNs_.Get(); }
Namespace* VM::GetDefaultNamespace() const { return defaultNs_.Get(); }
VMAppDomain* VM::GetSystemDomain() const { return systemDomain_.Get(); }
VMAppDomain* VM::GetFrontDomain() const { return frontDomain_.Get(); }
VMAppDomain* VM::GetCurrentAppDomain() const { return frontDomain_.Get(); }
ClassTraits* VM::GetClassClass() const { return classClass_.Get(); }
ClassTraits* VM::GetObjectClass() const { return objectClass_.Get(); }
ClassTraits* VM::GetNamespaceClass() const { return namespaceClass_.Get(); }
ClassTraits* VM::GetFunctionClass() const { return functionClass_.Get(); }
ClassTraits* VM::GetBooleanClass() const { return booleanClass_.Get(); }
ClassTraits* VM::GetNumberClass() const { return numberClass_.Get(); }
ClassTraits* VM::GetIntClass() const { return intClass_.Get(); }
ClassTraits* VM::GetUIntClass() const { return uintClass_.Get(); }
ClassTraits* VM::GetStringClass() const { return stringClass_.Get(); }
ClassTraits* VM::GetQNameClass() const { return qnameClass_.Get(); }
ClassTraits* VM::GetVoidClass() const { return voidClass_.Get(); }

ASStringManager* VM::GetStringManager() const { return builtins_->GetManager(); }

ASString VM::GetBuiltin(unsigned index) const { return ASString(builtins_->Get(index)); }

ASString VM::MakeString(const char* text) const { return ASString(GetStringManager()->CreateString(text ? text : "")); }

ASString VM::MakeString(const char* text, size_t size) const { return ASString(GetStringManager()->CreateString(text, size)); }

ASString VM::MakeConstString(const char* text) const {
  if (!text) text = "";
  return ASString(GetStringManager()->CreateConstString(text, std::strlen(text)));
}

void VM::SetDefaultNamespace(Namespace* ns) { defaultNs_.SetPtr(ns); }

GcPtr<Namespace> VM::MakeInternedNamespace(unsigned kind, const ASString& uri) {
  if (kind == NS_Public) {
    const char* text = uri.ToCStr();
    if (uri.IsEmpty() && publicNs_) return GcPtr<Namespace>(publicNs_.Get());
    if (std::strcmp(text, kAS3NamespaceURI) == 0 && as3Ns_) return GcPtr<Namespace>(as3Ns_.Get());
    if (std::strcmp(text, kVectorNamespaceURI) == 0 && vectorNs_) return GcPtr<Namespace>(vectorNs_.Get());
    if (std::strcmp(text, kXMLNamespaceURI) == 0 && xmlNs_) return GcPtr<Namespace>(xmlNs_.Get());
  }
  InstanceTraits* namespaces = namespaceClass_ ? namespaceClass_->GetInstanceTraits() : nullptr;
  NamespaceSet* set = namespaces ? static_cast<NamespaceInstanceTraits*>(namespaces)->GetNamespaceSet() : nullptr;
  if (set) return set->FindOrCreate(kind, uri, Value::GetUndefined());
  // Before the Namespace class exists (while the machine is built): a namespace of its own.
  return GcPtr<Namespace>::AdoptFrom(NewOnVMHeap<Namespace>(*this, StatMV_VM_IntNamespace_Mem, *this, kind, uri));
}

GcPtr<Namespace> VM::MakeInternedNamespace(unsigned kind, const char* uri) {
  return MakeInternedNamespace(kind, MakeString(uri ? uri : ""));
}

InstanceTraits* VM::GetObjectInstanceTraits() const { return objectClass_ ? objectClass_->GetInstanceTraits() : nullptr; }

ClassTraits* VM::GetClassTraitsOfValue(const Value& v) {
  switch (v.GetKind()) {
    case Value::Kind_Undefined:
      return objectClass_.Get();
    case Value::Kind_Boolean:
      return booleanClass_.Get();
    case Value::Kind_Int:
      return intClass_.Get();
    case Value::Kind_UInt:
      return uintClass_.Get();
    case Value::Kind_Number:
      return numberClass_.Get();
    case Value::Kind_ThunkFunction:
    case Value::Kind_ThunkClosure:
    case Value::Kind_MethodInd:
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure:
      return functionClass_.Get();
    case Value::Kind_ClassTraits:
      return static_cast<ClassTraits*>(v.GetTraits());
    case Value::Kind_InstanceTraits: {
      Class* c = static_cast<InstanceTraits*>(v.GetTraits())->GetClass();
      return c ? c->GetClassTraits() : objectClass_.Get();
    }
    case Value::Kind_String:
      return v.IsNullString() ? objectClass_.Get() : stringClass_.Get();
    case Value::Kind_Namespace:
      return namespaceClass_.Get();
    case Value::Kind_Object: {
      Object* object = v.GetObject();
      if (!object) return objectClass_.Get();
      Traits* traits = object->GetTraits();
      if (traits->IsClassTraits()) return static_cast<ClassTraits*>(traits);
      Class* c = static_cast<InstanceTraits*>(traits)->GetClass();
      return c ? c->GetClassTraits() : objectClass_.Get();
    }
    default:
      return objectClass_.Get();
  }
}

Traits* VM::GetInstanceTraitsOfValue(const Value& v) {
  auto instancesOf = [](ClassTraits* c) -> Traits* { return c ? c->GetInstanceTraits() : nullptr; };
  switch (v.GetKind()) {
    case Value::Kind_Undefined:
      return instancesOf(voidClass_.Get());
    case Value::Kind_InstanceTraits:
    case Value::Kind_ClassTraits:
      return v.GetTraits();
    case Value::Kind_Object: {
      Object* object = v.GetObject();
      return object ? object->GetTraits() : instancesOf(objectClass_.Get());
    }
    default:
      return instancesOf(GetClassTraitsOfValue(v));
  }
}

Traits* VM::GetInstanceTraitsOfClassOrValue(const Value& v) {
  if (v.GetKind() == Value::Kind_ClassTraits) {
    InstanceTraits* instances = static_cast<ClassTraits*>(v.GetTraits())->GetInstanceTraits();
    return instances ? instances : (voidClass_ ? voidClass_->GetInstanceTraits() : nullptr);
  }
  if (v.IsObject() && v.GetObject() && v.GetObject()->GetTraits()->IsClassTraits()) {
    return static_cast<ClassTraits*>(v.GetObject()->GetTraits())->GetInstanceTraits();
  }
  return GetInstanceTraitsOfValue(v);
}

void VM::GetDefaultValue(Value& out, const ClassTraits* type) const {
  if (!type || type == classClass_.Get()) {
    out.SetUndefined();
  } else if (type == booleanClass_.Get()) {
    out.SetBool(false);
  } else if (type == intClass_.Get()) {
    out.SetSInt32(0);
  } else if (type == uintClass_.Get()) {
    out.SetUInt32(0);
  } else if (type == numberClass_.Get()) {
    out.SetNumber(std::numeric_limits<double>::quiet_NaN());
  } else {
    out.SetNull();
  }
}

}  // namespace Calyxa::Orl::AS3
