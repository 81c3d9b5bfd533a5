/*
 * Registers the Vector class and its int, uint, Number and String vector classes from static
 * records, and makes the vector classes of other element classes when they are first asked for.
 * ApplyVectorType maps the four built-in element classes to their library classes. It sends any
 * other element, with its qualified name, to ObjectVectorClass, which looks the class up by key in
 * the element's app domain. Failing that, it builds class traits, VectorObjectInstanceTraits
 * holding the element and a VectorClass object, then keeps them and enters them there. The element
 * held in those traits is what VectorElementClass hands to ObjectVector for coercing stores.
 */
#include "uikit/orl/as3/classes/vec/vector_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_methods.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

namespace Calyxa::Orl::AS3 {

namespace {

// Every vector record here starts from present and final.
constexpr uint32_t kVectorFlags = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;
// The typed classes take dynamic properties beside their elements.
constexpr uint32_t kTypedVectorFlags = kVectorFlags | ClassTypeRecord::Flag_Dynamic;

// Each typed vector record declares as many members as kVectorMethodCount counts.
constexpr uint16_t kVectorMemberCount = uint16_t(kVectorMethodCount);

// The instance traits of a vector of an element class: named "Vector.<" + the element's
// qualified name + ">", builtin kind 16.
class VectorObjectInstanceTraits : public InstanceTraits {
 public:
  VectorObjectInstanceTraits(VM& vm, ClassTraits* element, const ASString& name)
      : InstanceTraits(vm, vm.GetObjectInstanceTraits(), false, true, vm.GetVectorNamespace()), element_(element), name_(name) {
    // The type code lets AsVector, VectorBase::SetProperty and the any-vector coercion treat these
    // instances as vectors of an element class.
    typeCode_ = Type_VectorObject;
    SetInstanceSize(sizeof(ObjectVector));
    // The bindings of kObjectVectorMethods are added at construction, so every vector class of an
    // element class carries the same methods.
    for (const MethodThunkEntry& entry : kObjectVectorMethods) NoteBinding(AddMethod(kVectorIntClassInfo, entry));
  }
  // On allocation failure out becomes null rather than an instance, which VectorClass::Call turns
  // into MemoryError 1000.
  void MakeInstance(Value& out) override {
    void* memory = AllocInstance();
    Value made;
    if (memory) {
      made.AdoptObject(new (memory) ObjectVector(this));
    } else {
      made.SetNull();
    }
    out.Swap(made);
  }
  ClassTraits* GetElement() const { return element_.Get(); }
  // Vector.<*>'s, whose elements are of any type.
  bool IsAnyType() const { return anyType_; }
  void MarkAnyType() { anyType_ = true; }
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override {
    InstanceTraits::VisitChildren(collector, visit);
    // Visiting the element keeps its class alive for as long as these traits live.
    element_.Visit(collector, visit);
  }
  ASString GetName() const override { return name_; }
  // For a Sprite element in flash.display this gives the vector namespace URI, then "::", then
  // "Vector.<flash.display::Sprite>".
  ASString GetQualifiedName() const override { return GetVM().MakeConstString(kVectorNamespaceURI).ConcatText("::", 2).Concat(name_); }

 private:
  GcPtr<ClassTraits> element_;
  ASString name_;
  bool anyType_ = false;
};

// "pkg::Name", or the bare name of a top-level class.
ASString ElementName(ClassTraits& element) {
  InstanceTraits* instances = element.GetInstanceTraits();
  const ASString name = element.GetName();
  const Namespace* package = instances ? instances->GetPackageNamespace() : nullptr;
  // A class without instance traits or package, or in the empty package, keeps its bare name, so a
  // top-level Foo gives "Foo" while Sprite gives "flash.display::Sprite".
  if (!package || package->GetUri().IsEmpty()) return name;
  return package->GetUri().ConcatText("::", 2).Concat(name);
}


template <const ClassInfoRecord& Info, typename V, uint32_t TypeCode>
GcPtr<ClassTraits>& TypedVectorFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // The class object is a VectorClass, so calling a typed vector class as a function converts
  // through VectorClass::Call; the instances come from NativeInstanceTraits of the given
  // TypedVector kind, with the given type code.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<V>, VectorClass>(out, vm, Info, TypeCode);
}

}  // namespace

ClassTraits* VectorElementClass(const Traits* instanceTraits) {
  // Only vectors of an element class have these traits. For the int, uint, Number and String
  // kinds, and for any other traits, this is null, and an ObjectVector with a null element refuses
  // every store with TypeError 1034.
  auto* traits = dynamic_cast<const VectorObjectInstanceTraits*>(instanceTraits);
  return traits ? traits->GetElement() : nullptr;
}

// The generic Vector record declares no members and lacks the dynamic flag of the typed ones.
const ClassTypeRecord kVectorType = {kVectorFlags, 64, 0, 0, 0, 0, "Vector", kVectorNamespaceURI, &kObjectType, kNoInterfaces};
const ClassTypeRecord kVectorIntType = {kTypedVectorFlags, sizeof(IntVector), 0, 0, kVectorMemberCount, 0, "Vector$int", kVectorNamespaceURI, &kObjectType, kNoInterfaces};
const ClassTypeRecord kVectorUIntType = {kTypedVectorFlags, sizeof(UIntVector), 0, 0, kVectorMemberCount, 0, "Vector$uint", kVectorNamespaceURI, &kObjectType, kNoInterfaces};
const ClassTypeRecord kVectorDoubleType = {kTypedVectorFlags, sizeof(NumberVector), 0, 0, kVectorMemberCount, 0, "Vector$double", kVectorNamespaceURI, &kObjectType,
                                           kNoInterfaces};
const ClassTypeRecord kVectorStringType = {kTypedVectorFlags, sizeof(StringVector), 0, 0, kVectorMemberCount, 0, "Vector$String", kVectorNamespaceURI, &kObjectType,
                                           kNoInterfaces};

const ClassInfoRecord kVectorClassInfo = {&kVectorType, &CanonicalFactory<kVectorClassInfo>, nullptr, nullptr, nullptr, nullptr};
// Each typed record names its own method table and builds through TypedVectorFactory with its own
// type code.
const ClassInfoRecord kVectorIntClassInfo = {&kVectorIntType, &TypedVectorFactory<kVectorIntClassInfo, IntVector, Traits::Type_VectorInt>,
                                             nullptr, nullptr, kIntVectorMethods, nullptr};
const ClassInfoRecord kVectorUIntClassInfo = {&kVectorUIntType, &TypedVectorFactory<kVectorUIntClassInfo, UIntVector, Traits::Type_VectorUInt>,
                                              nullptr, nullptr, kUIntVectorMethods, nullptr};
const ClassInfoRecord kVectorDoubleClassInfo = {&kVectorDoubleType,
                                                &TypedVectorFactory<kVectorDoubleClassInfo, NumberVector, Traits::Type_VectorNumber>,
                                                nullptr, nullptr, kNumberVectorMethods, nullptr};
const ClassInfoRecord kVectorStringClassInfo = {&kVectorStringType,
                                                &TypedVectorFactory<kVectorStringClassInfo, StringVector, Traits::Type_VectorString>,
                                                nullptr, nullptr, kStringVectorMethods, nullptr};

namespace {

// Vector.<*>: a vector of any values, and the type every vector has (a script's test for "any
// vector"). Its own class, apart from Vector.<Object>, which only vectors made so are.
class AnyVectorClassTraits : public ClassTraits {
 public:
  explicit AnyVectorClassTraits(VM& vm) : ClassTraits(vm, vm.GetObjectClass()) {}
  bool Coerce(const Value& value, Value& out) const override {
    // A vector instance of any element kind passes unchanged; everything else gets the ordinary
    // class coercion.
    if (value.IsObject() && IsVectorOfAnyKind(value.GetObject())) {
      out.Assign(value);
      return true;
    }
    return ClassTraits::Coerce(value, out);
  }

 private:
  static bool IsVectorOfAnyKind(const Object* object) {
    // Class objects are refused because a vector class carries the same type code as its
    // instances.
    if (!object || object->GetTraits()->IsClassTraits()) return false;
    const uint32_t code = object->GetTraits()->GetTypeCode();
    return code >= Traits::Type_VectorInt && code <= Traits::Type_VectorObject;
  }
};

// The vector class of an element class, keyed "Vector$" + elementName and named "Vector.<" +
// elementName + ">", found in the element's domain or made and entered there.
ClassTraits* ObjectVectorClass(VM& vm, ClassTraits* element, const ASString& elementName, bool anyType) {
  // For Sprite the key is "Vector$flash.display::Sprite". For Vector.<*> it is "Vector$*", which
  // differs from Object's own "Vector$Object", so the two stay separate classes in Object's
  // domain.
  const ASString key = vm.MakeConstString("Vector$").Concat(elementName);
  VMAppDomain* domain = element->GetAppDomain();
  Namespace& ns = *vm.GetVectorNamespace();
  // A second request for the same element in the same domain gets the class made the first time.
  if (ClassTraits* found = domain->GetClassTraitsByName(key, ns)) return found;

  ClassTraits* fresh = anyType ? NewOnVMHeap<AnyVectorClassTraits>(vm, StatMV_VM_ClassTraits_Mem, vm)
                               : NewOnVMHeap<ClassTraits>(vm, StatMV_VM_ClassTraits_Mem, vm, vm.GetObjectClass());
  GcPtr<ClassTraits> made = GcPtr<ClassTraits>::AdoptFrom(fresh);
  // A failed construction or incomplete traits gives null, with nothing entered in the domain.
  if (!made || !made->IsComplete()) return nullptr;
  made->SetTypeCode(Traits::Type_VectorObject);
  const ASString name = vm.MakeConstString("Vector.<").Concat(elementName).ConcatText(">", 1);
  auto* instances = NewOnVMHeap<VectorObjectInstanceTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, element, name);
  if (!instances) return nullptr;
  made->SetInstanceTraits(instances);
  // The creation reference is dropped once made holds the instance traits.
  instances->Release();
  // The class object registers itself with the instance traits, which own it from then on.
  void* classMemory = Class::Allocate(vm, sizeof(VectorClass));
  if (!classMemory) return nullptr;
  new (classMemory) VectorClass(made.Get());
  // The element's file keeps its vector as long as the file lives; a native element's vector
  // lives with the library.
  VMAbcFile* file = element->GetAbcFile();
  const bool kept = file ? file->KeepClass(made.Get()) : vm.GetGlobalObject()->KeepClass(made.Get());
  // Only a class that was both kept and entered is returned; either failure gives null.
  if (!kept || !domain->AddClassTraits(key, ns, made.Get())) return nullptr;
  // The any-type mark is set only on the first successful creation; later lookups return the class
  // found at the key, which is already marked.
  if (anyType) instances->MarkAnyType();
  return made.Get();
}

}  // namespace

ClassTraits* ApplyVectorType(VM& vm, ClassTraits* element) {
  if (!element) return nullptr;
  // The four built-in element classes never reach ObjectVectorClass; their vectors are the library
  // classes built from the static records.
  if (element == vm.GetIntClass()) return vm.GetBuiltinClass(VM::Builtin_VectorInt);
  if (element == vm.GetUIntClass()) return vm.GetBuiltinClass(VM::Builtin_VectorUInt);
  if (element == vm.GetNumberClass()) return vm.GetBuiltinClass(VM::Builtin_VectorDouble);
  if (element == vm.GetStringClass()) return vm.GetBuiltinClass(VM::Builtin_VectorString);
  // An element class without instance traits has no vector class.
  if (!element->GetInstanceTraits()) return nullptr;
  return ObjectVectorClass(vm, element, ElementName(*element), false);
}

ClassTraits* ApplyAnyVectorType(VM& vm) {
  ClassTraits* object = vm.GetObjectClass();
  // Vector.<*> is keyed under "*" in Object's domain, so it is made once and found from then on.
  return object ? ObjectVectorClass(vm, object, vm.MakeConstString("*"), true) : nullptr;
}

bool IsAnyVectorClass(const ClassTraits* type) {
  // Only the traits of a vector of an element class carry the any-type mark; the built-in kinds
  // and a null type give false.
  auto* instances = type ? dynamic_cast<const VectorObjectInstanceTraits*>(type->GetInstanceTraits()) : nullptr;
  return instances && instances->IsAnyType();
}

}  // namespace Calyxa::Orl::AS3
