#include "uikit/orl/as3/classes/vec/vector_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

namespace Calyxa::Orl::AS3 {

namespace {

constexpr uint32_t kVectorFlags = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;

// The instance traits of a vector of an element class: named "Vector.<" + the element's
// qualified name + ">", builtin kind 16.
class VectorObjectInstanceTraits : public InstanceTraits {
 public:
  VectorObjectInstanceTraits(VM& vm, ClassTraits* element, const ASString& name)
      : InstanceTraits(vm, vm.GetObjectInstanceTraits(), false, true, vm.GetVectorNamespace()), element_(element), name_(name) {
    typeCode_ = Type_VectorObject;
  }
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override {
    InstanceTraits::VisitChildren(collector, visit);
    element_.Visit(collector, visit);
  }
  ASString GetName() const override { return name_; }
  ASString GetQualifiedName() const override { return GetVM().MakeConstString(kVectorNamespaceURI).ConcatText("::", 2).Concat(name_); }

 private:
  GcPtr<ClassTraits> element_;
  ASString name_;
};

// "pkg::Name", or the bare name of a top-level class.
ASString ElementName(ClassTraits& element) {
  InstanceTraits* instances = element.GetInstanceTraits();
  const ASString name = element.GetName();
  const Namespace* package = instances ? instances->GetPackageNamespace() : nullptr;
  if (!package || package->GetUri().IsEmpty()) return name;
  return package->GetUri().ConcatText("::", 2).Concat(name);
}

}  // namespace

const ClassTypeRecord kVectorType = {kVectorFlags, 64, 0, 0, 0, 0, "Vector", kVectorNamespaceURI, &kObjectType, kNoInterfaces};
const ClassTypeRecord kVectorIntType = {kVectorFlags, 64, 0, 0, 0, 0, "Vector$int", kVectorNamespaceURI, &kObjectType, kNoInterfaces};
const ClassTypeRecord kVectorUIntType = {kVectorFlags, 64, 0, 0, 0, 0, "Vector$uint", kVectorNamespaceURI, &kObjectType, kNoInterfaces};
const ClassTypeRecord kVectorDoubleType = {kVectorFlags, 64, 0, 0, 0, 0, "Vector$double", kVectorNamespaceURI, &kObjectType,
                                           kNoInterfaces};
const ClassTypeRecord kVectorStringType = {kVectorFlags, 64, 0, 0, 0, 0, "Vector$String", kVectorNamespaceURI, &kObjectType,
                                           kNoInterfaces};

const ClassInfoRecord kVectorClassInfo = {&kVectorType, &CanonicalFactory<kVectorClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kVectorIntClassInfo = {&kVectorIntType, &CanonicalFactory<kVectorIntClassInfo, Traits::Type_VectorInt>,
                                             nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kVectorUIntClassInfo = {&kVectorUIntType, &CanonicalFactory<kVectorUIntClassInfo, Traits::Type_VectorUInt>,
                                              nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kVectorDoubleClassInfo = {&kVectorDoubleType,
                                                &CanonicalFactory<kVectorDoubleClassInfo, Traits::Type_VectorNumber>, nullptr,
                                                nullptr, nullptr, nullptr};
const ClassInfoRecord kVectorStringClassInfo = {&kVectorStringType,
                                                &CanonicalFactory<kVectorStringClassInfo, Traits::Type_VectorString>, nullptr,
                                                nullptr, nullptr, nullptr};

ClassTraits* ApplyVectorType(VM& vm, ClassTraits* element) {
  if (!element) return nullptr;
  if (element == vm.GetIntClass()) return vm.GetBuiltinClass(VM::Builtin_VectorInt);
  if (element == vm.GetUIntClass()) return vm.GetBuiltinClass(VM::Builtin_VectorUInt);
  if (element == vm.GetNumberClass()) return vm.GetBuiltinClass(VM::Builtin_VectorDouble);
  if (element == vm.GetStringClass()) return vm.GetBuiltinClass(VM::Builtin_VectorString);
  if (!element->GetInstanceTraits()) return nullptr;
  const ASString elementName = ElementName(*element);
  const ASString key = vm.MakeConstString("Vector$").Concat(elementName);
  VMAppDomain* domain = element->GetAppDomain();
  Namespace& ns = *vm.GetVectorNamespace();
  if (ClassTraits* found = domain->GetClassTraitsByName(key, ns)) return found;

  GcPtr<ClassTraits> made = GcPtr<ClassTraits>::AdoptFrom(NewOnVMHeap<ClassTraits>(vm, StatMV_VM_ClassTraits_Mem, vm, vm.GetObjectClass()));
  if (!made || !made->IsComplete()) return nullptr;
  made->SetTypeCode(Traits::Type_VectorObject);
  const ASString name = vm.MakeConstString("Vector.<").Concat(elementName).ConcatText(">", 1);
  auto* instances = NewOnVMHeap<VectorObjectInstanceTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, element, name);
  if (!instances) return nullptr;
  made->SetInstanceTraits(instances);
  instances->Release();
  // The element's file keeps its vector as long as the file lives; a native element's vector
  // lives with the library.
  VMAbcFile* file = element->GetAbcFile();
  const bool kept = file ? file->KeepClass(made.Get()) : vm.GetGlobalObject()->KeepClass(made.Get());
  if (!kept || !domain->AddClassTraits(key, ns, made.Get())) return nullptr;
  return made.Get();
}

}  // namespace Calyxa::Orl::AS3
