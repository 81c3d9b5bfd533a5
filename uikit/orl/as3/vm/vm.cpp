/*
 * Builds and tears down the script machine. The constructor runs Build, which makes, in a fixed
 * order, the XML stub, the value stack, the system and front domains, the shared namespaces, the
 * built-in classes, and the global object with its class and function registrations. It then makes
 * ByteArray, the XML support and a prepared MemoryError, and Create deletes any machine whose
 * build failed. Other methods intern namespaces, make arrays and objects, keep the lists of global
 * objects and loaded ABC files, and map a value to its class traits, instance traits or the
 * default value of a type. MovieVM adds a cache of class traits looked up by qualified name after
 * the base build.
 */
#include "uikit/orl/as3/vm/vm.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_library.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/toplevel_functions.h"
#include "uikit/orl/as3/classes/toplevel/xml_class_support.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/xml_support.h"

#include <cstring>
#include <limits>
#include <new>

namespace Calyxa::Orl::AS3 {

namespace {

// The class infos of the built-in classes, in the order of VM::BuiltinClass; ApplicationDomain
// belongs to the class library, which BuiltinClassInfo asks by name.
const ClassInfoRecord* const kBuiltinClassInfos[VM::Builtin_Count] = {
    &kClassClassInfo,        &kObjectClassInfo,      &kNamespaceClassInfo,      &kFunctionClassInfo,
    &kBooleanClassInfo,      &kNumberClassInfo,      &kIntClassInfo,            &kUIntClassInfo,
    &kStringClassInfo,       &kArrayClassInfo,       &kQNameClassInfo,          &kCatchClassInfo,
    &kVectorClassInfo,       &kVectorIntClassInfo,   &kVectorUIntClassInfo,     &kVectorDoubleClassInfo,
    &kVectorStringClassInfo, nullptr,                &kDomainClassInfo,         &kVoidClassInfo,
};

// The ApplicationDomain entry of the table is null, so that index is found by package and name in
// the class library. Every other index reads the table. A null result makes Build fail.
const ClassInfoRecord* BuiltinClassInfo(unsigned which) {
  if (which == VM::Builtin_ApplicationDomain) return FindLibraryClass("flash.system", "ApplicationDomain");
  return kBuiltinClassInfos[which];
}

// A null class gives null instance traits, so the getters built on this return null before a class
// is built or after it is reset.
InstanceTraits* InstancesOf(const GcPtr<ClassTraits>& c) { return c ? c->GetInstanceTraits() : nullptr; }

}  // namespace

// initialised_ is set only when every Build step succeeds; Create tests it.
VM::VM(VMOutput* output, BuiltinStrings* builtins, GcCollector* collector)
    : builtins_(builtins), collector_(collector), output_(output) {
  // Every allocation of the machine comes from the heap that holds it.
  heap_ = GlobalHeap->GetHeapOf(this);
  if (!heap_) heap_ = GlobalHeap;
  if (Build()) initialised_ = 1;
}

// The construction steps in order. Each step uses what the earlier ones made, so the first that
// runs out of memory ends the construction; the destructor copes with what was made.
bool VM::Build() {
  // xml_ holds this stub until InitXMLSupport replaces it near the end of the build.
  XMLSupport* stub = NewOnVMHeap<XMLSupport>(*this, StatMV_VM_AS3VM_Mem, *this);
  if (!stub) return false;
  xml_.Adopt(stub);
  if (!stack_.Init(heap_)) return false;
  exceptionPending_ = 0;
  exception_.SetUndefined();

  VMAppDomain* system = NewOnVMHeap<VMAppDomain>(*this, StatMV_VM_AS3VM_Mem, *this, nullptr);
  if (!system) return false;
  systemDomain_.Adopt(system);
  VMAppDomain* front = NewOnVMHeap<VMAppDomain>(*this, StatMV_VM_AS3VM_Mem, *this, system);
  if (!front) return false;
  frontDomain_.Adopt(front);
  // The check requires the front domain to be the system domain's only child once it is made.
  if (system->GetChildCount() != 1) return false;

  // Each field gets its own public-kind namespace whose URI is a constant string; the bool reports
  // a failed allocation. MakeInternedNamespace hands back the public, AS3, vector and XML ones for
  // matching public URIs.
  auto ownNamespace = [this](GcPtr<Namespace>& field, const char* uri) {
    field.Adopt(NewOnVMHeap<Namespace>(*this, StatMV_VM_AS3VM_Mem, *this, NS_Public, MakeConstString(uri)));
    return bool(field);
  };
  if (!ownNamespace(publicNs_, "") || !ownNamespace(as3Ns_, kAS3NamespaceURI) ||
      !ownNamespace(vectorNs_, kVectorNamespaceURI) || !ownNamespace(proxyNs_, kProxyNamespaceURI) ||
      !ownNamespace(xmlNs_, kXMLNamespaceURI)) {
    return false;
  }

  // The built-in classes are built in the order of VM::BuiltinClass, and each is registered in the
  // system domain by BuildClass. The first missing info or failure ends the build.
  for (unsigned i = 0; i < Builtin_Count; ++i) {
    const ClassInfoRecord* info = BuiltinClassInfo(i);
    if (!info || !BuildClass(*info, builtinClasses_[i])) return false;
  }

  // The Function class is attached to these traits later, at UseClassOf, once the Function class
  // can be reached through its instance traits.
  functionTraits_.Adopt(MakeFunctionTraits(*this));
  if (!functionTraits_) return false;
  InstanceTraits* globalTraits = MakeGlobalTraits(*this);
  if (!globalTraits) return false;
  globalTraits_.Adopt(globalTraits);
  globalObject_ = NewOnVMHeap<LibraryGlobal>(*this, StatMV_VM_Instance_Mem, *this, globalTraits);
  if (!globalObject_) return false;
  globalValue_.AdoptObject(globalObject_);
  // The fixed registration list goes first, then each package's classes. After that come the
  // top-level functions under the empty package name, then the functions of each package that has
  // any.
  if (!globalObject_->RegisterClassList(kClassRegistrationList, kClassRegistrationCount)) return false;
  // The class library's packages come from its table (class_library.h), not from their headers.
  size_t packageCount = 0;
  const ClassPackageRecord* packages = GetClassLibrary(&packageCount);
  for (size_t i = 0; i < packageCount; ++i) {
    if (!globalObject_->RegisterClassList(packages[i].classes, packages[i].classCount)) return false;
  }
  if (!globalObject_->BindPackageFunctions("", kTopLevelFunctions, kTopLevelFunctionCount)) return false;
  for (size_t i = 0; i < packageCount; ++i) {
    const ClassPackageRecord& package = packages[i];
    if (package.functionCount == 0) continue;
    if (!globalObject_->BindPackageFunctions(package.name, package.functions, package.functionCount)) return false;
  }

  // ByteArray is built apart from the built-in table into byteArrayClass_, which MakeByteArray
  // depends on.
  const ClassInfoRecord* byteArray = FindLibraryClass("flash.utils", "ByteArray");
  if (!byteArray || !BuildClass(*byteArray, byteArrayClass_)) return false;
  // When the full support cannot be allocated, the stub stays and the build goes on.
  InitXMLSupport();

  // Function objects made at run time are instances of the Function class.
  InstanceTraits* functions = InstancesOf(builtinClasses_[Builtin_Function]);
  Class* functionClass = functions ? functions->GetClass() : nullptr;
  if (!functionClass || IsExceptionPending()) return false;
  functionTraits_->UseClassOf(functionClass);

  // The global object must be in globals_ before the build can succeed.
  if (!AddGlobalObject(globalObject_)) return false;

  // Class objects are Objects: the Class class traits take Object's as their parent. Both already
  // hold the root bindings.
  ClassTraits* classClass = builtinClasses_[Builtin_Class].Get();
  classClass->SetRootParent(builtinClasses_[Builtin_Object].Get());
  InstanceTraits* classes = classClass->GetInstanceTraits();
  Class* classObject = classes ? classes->GetClass() : nullptr;
  if (!classObject || !classObject->GetPrototype() || IsExceptionPending()) return false;
  // The classes built so far become global properties; every other listed class becomes one the
  // first time a script names it.
  if (!globalObject_->AddBuiltinClasses() || IsExceptionPending()) return false;
  // The error raised when the heap reaches its cap must not need room then, neither for its
  // class nor for itself: made later, it would fail and the script would catch a bare message
  // instead of a MemoryError.
  if (!GetClassTraitsForType(kMemoryErrorType) || IsExceptionPending()) return false;
  // Thrown once now so the error object exists. Swap moves it into spareMemoryError_ and leaves
  // exception_ with the previous, undefined, spare value, which ClearException then drops. The
  // code is the same one MakeInstanceOf throws.
  ThrowMemoryError(Error(*this, 1000));
  if (!IsExceptionPending() || !exception_.IsObject() || !exception_.GetObject()) return false;
  spareMemoryError_.Swap(exception_);
  ClearException();
  return true;
}

// The machine is placed on the given heap. Callers get either null or a machine whose Build
// finished.
VM* VM::Create(MemoryHeap* heap, VMOutput* output, BuiltinStrings* builtins, GcCollector* collector) {
  VM* vm = new (heap) VM(output, builtins, collector);
  if (vm && !vm->IsInitialised()) {
    delete vm;
    vm = nullptr;
  }
  return vm;
}

// The flags come first: with initialised_ cleared, GetLoadedAbcFiles returns nothing, and with
// unloading_ set, AddAbcFile lists nothing. Files are unloaded before the name tables, classes,
// namespaces, domains, frames and stack are dropped. The built-in classes go in reverse index
// order, and a forced collection ends the teardown.
VM::~VM() {
  // Destroying: no file is listed or handed out any more.
  initialised_ = 0;
  unloading_ = 1;
  UnloadAllAbcFiles();
  abcFiles_.Clear();
  abcFiles_.Reserve(0);
  // Both maps hold a reference on each name node, released here by hand before Clear.
  namesByClass_.ForEach([](const ClassTraits*, ASStringNode*& name) { name->Release(); });
  namesByClass_.Clear();
  classesByName_.ForEach([](ASStringNode*& name, GcPtr<ClassTraits>&) { name->Release(); });
  classesByName_.Clear();
  typeCache_.Clear();
  byteArrayClass_.Reset();
  globalValue_.SetUndefined();
  globalObject_ = nullptr;
  globalTraits_.Reset();
  defaultNs_.Reset();
  functionTraits_.Reset();
  for (unsigned i = Builtin_Count; i-- > 0;) builtinClasses_[i].Reset();
  xmlNs_.Reset();
  proxyNs_.Reset();
  vectorNs_.Reset();
  as3Ns_.Reset();
  publicNs_.Reset();
  frontDomain_.Reset();
  systemDomain_.Reset();
  defaultFrame_.Teardown(*this);
  callStack_.Destroy(*this);
  globals_.Clear();
  globals_.Reserve(0);
  exceptionPending_ = 0;
  exception_.SetUndefined();
  spareMemoryError_.SetUndefined();
  stack_.Destroy();
  xml_.Reset();
  // What the machine's objects still hold of each other in cycles goes now.
  collector_->ForceCollect(nullptr, 1);
}

// Success needs the factory to fill the field, no pending exception, and registration in the
// system domain.
bool VM::BuildClass(const ClassInfoRecord& info, GcPtr<ClassTraits>& field) {
  info.factory(field, *this);
  return field && !IsExceptionPending() && RegisterNative(field.Get());
}

// A class is registered under its instance traits' package namespace, or under the interned public
// namespace with an empty URI. During Build, that is publicNs_, already made before the classes.
bool VM::RegisterNative(ClassTraits* traits) {
  InstanceTraits* instances = traits->GetInstanceTraits();
  Namespace* ns = instances ? instances->GetPackageNamespace() : nullptr;
  GcPtr<Namespace> package = ns ? GcPtr<Namespace>(ns) : MakeInternedNamespace(NS_Public, "");
  return package && systemDomain_->AddClassTraits(traits->GetName(), *package, traits);
}

void VM::InitXMLSupport() {
  // The XML classes are built in: their support replaces the stub the machine started with.
  if (XMLSupport* support = NewOnVMHeap<XMLClassSupport>(*this, StatMV_VM_AS3VM_Mem, *this)) xml_.Adopt(support);
}

Namespace* VM::GetPublicNamespace() const { return publicNs_.Get(); }
Namespace* VM::GetAS3Namespace() const { return as3Ns_.Get(); }
Namespace* VM::GetVectorNamespace() const { return vectorNs_.Get(); }
Namespace* VM::GetProxyNamespace() const { return proxyNs_.Get(); }
Namespace* VM::GetXMLNamespace() const { return xmlNs_.Get(); }
Namespace* VM::GetDefaultNamespace() const { return defaultNs_.Get(); }
VMAppDomain* VM::GetSystemDomain() const { return systemDomain_.Get(); }
VMAppDomain* VM::GetFrontDomain() const { return frontDomain_.Get(); }
ClassTraits* VM::GetBuiltinClass(BuiltinClass which) const { return builtinClasses_[which].Get(); }
XMLSupport* VM::GetXMLSupport() const { return xml_.Get(); }
// A null support is ignored and the current one stays.
void VM::AdoptXMLSupport(XMLSupport* support) {
  if (support) xml_.Adopt(support);
}
ClassTraits* VM::GetByteArrayClass() const { return byteArrayClass_.Get(); }
InstanceTraits* VM::GetFunctionTraits() const { return functionTraits_.Get(); }
ClassTraits* MovieVM::GetCachedClass(CachedClass which) const { return cache_[which].Get(); }

ASStringManager* VM::GetStringManager() const { return builtins_->GetManager(); }

ASString VM::GetBuiltin(unsigned index) const { return ASString(builtins_->Get(index)); }

ASString VM::MakeString(const char* text) const { return ASString(GetStringManager()->CreateString(text ? text : "")); }

ASString VM::MakeString(const char* text, size_t size) const { return ASString(GetStringManager()->CreateString(text, size)); }

ASString VM::MakeConstString(const char* text) const {
  // The native tables' names are the program's constants: measured once per process, not again
  // by every machine.
  return ASString(GetStringManager()->CreateConstString(text ? text : ""));
}

void VM::SetDefaultNamespace(Namespace* ns) { defaultNs_.SetPtr(ns); }

// For the public kind, empty, AS3, vector and XML URIs return the shared fields once those exist.
// Any other request goes to the Namespace class's set. Before that class is built, the caller gets
// a fresh, unshared namespace.
GcPtr<Namespace> VM::MakeInternedNamespace(unsigned kind, const ASString& uri) {
  if (kind == NS_Public) {
    const char* text = uri.ToCStr();
    if (uri.IsEmpty() && publicNs_) return GcPtr<Namespace>(publicNs_.Get());
    if (std::strcmp(text, kAS3NamespaceURI) == 0 && as3Ns_) return GcPtr<Namespace>(as3Ns_.Get());
    if (std::strcmp(text, kVectorNamespaceURI) == 0 && vectorNs_) return GcPtr<Namespace>(vectorNs_.Get());
    if (std::strcmp(text, kXMLNamespaceURI) == 0 && xmlNs_) return GcPtr<Namespace>(xmlNs_.Get());
  }
  InstanceTraits* namespaces = InstancesOf(builtinClasses_[Builtin_Namespace]);
  NamespaceSet* set = namespaces ? static_cast<NamespaceInstanceTraits*>(namespaces)->GetNamespaceSet() : nullptr;
  if (set) return set->FindOrCreate(kind, uri, Value::GetUndefined());
  // Before the Namespace class exists (while the machine is built): a namespace of its own.
  return GcPtr<Namespace>::AdoptFrom(NewOnVMHeap<Namespace>(*this, StatMV_VM_IntNamespace_Mem, *this, kind, uri));
}

// A null URI becomes the empty string, so NS_Public with null yields the public namespace.
GcPtr<Namespace> VM::MakeInternedNamespace(unsigned kind, const char* uri) {
  return MakeInternedNamespace(kind, MakeString(uri ? uri : ""));
}

InstanceTraits* VM::GetObjectInstanceTraits() const { return InstancesOf(builtinClasses_[Builtin_Object]); }
InstanceTraits* VM::GetApplicationDomainInstanceTraits() const {
  return InstancesOf(builtinClasses_[Builtin_ApplicationDomain]);
}
InstanceTraits* VM::GetVectorIntInstanceTraits() const { return InstancesOf(builtinClasses_[Builtin_VectorInt]); }
InstanceTraits* VM::GetVectorUIntInstanceTraits() const { return InstancesOf(builtinClasses_[Builtin_VectorUInt]); }
InstanceTraits* VM::GetVectorNumberInstanceTraits() const { return InstancesOf(builtinClasses_[Builtin_VectorDouble]); }
InstanceTraits* VM::GetVectorStringInstanceTraits() const { return InstancesOf(builtinClasses_[Builtin_VectorString]); }

namespace {

// out is reset first, so on failure it stays empty and a MemoryError is left pending. Null traits,
// as for a class not built, fail the same way.
void MakeInstanceOf(VM& vm, InstanceTraits* traits, GcPtr<Object>& out) {
  out.Reset();
  Value made;
  if (traits) traits->MakeInstance(made);
  if (made.IsObject() && made.GetObject()) {
    out.SetPtr(made.GetObject());
  } else {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
  }
}

}  // namespace

void VM::MakeArray(GcPtr<Object>& out) { MakeInstanceOf(*this, InstancesOf(builtinClasses_[Builtin_Array]), out); }
void VM::MakeObject(GcPtr<Object>& out) { MakeInstanceOf(*this, GetObjectInstanceTraits(), out); }
void VM::MakeByteArray(GcPtr<Object>& out) { MakeInstanceOf(*this, InstancesOf(byteArrayClass_), out); }

// When full, the capacity grows to (size+1)*5/4+1. From size 4 that is 25/4+1 = 7, and from 0 it
// is 2. A failed Reserve returns false and leaves the list unchanged.
bool VM::AddGlobalObject(Object* global) {
  if (globals_.GetSize() == globals_.GetCapacity() && !globals_.Reserve((globals_.GetSize() + 1) * 5 / 4 + 1)) {
    return false;
  }
  return globals_.PushBack(global);
}

// Only the first match is removed; later entries shift down so the order is kept, and the storage
// is freed once the list is empty. A pointer not in the list changes nothing.
void VM::RemoveGlobalObject(Object* global) {
  for (size_t i = 0; i < globals_.GetSize(); ++i) {
    if (globals_[i] != global) continue;
    for (size_t k = i + 1; k < globals_.GetSize(); ++k) globals_[k - 1] = globals_[k];
    globals_.Resize(globals_.GetSize() - 1);
    if (globals_.GetSize() == 0) globals_.Reserve(0);
    return;
  }
}

void VM::AddAbcFile(VMAbcFile* file) {
  // A file made while the machine unloads or goes is not listed; a file that cannot be listed is
  // unloaded with its last reference instead.
  if (!unloading_) abcFiles_.PushBack(file);
}

// Removes the first match only, keeping the order of the rest.
void VM::RemoveAbcFile(VMAbcFile* file) {
  for (size_t i = 0; i < abcFiles_.GetSize(); ++i) {
    if (abcFiles_[i] != file) continue;
    for (size_t k = i + 1; k < abcFiles_.GetSize(); ++k) abcFiles_[k - 1] = abcFiles_[k];
    abcFiles_.Resize(abcFiles_.GetSize() - 1);
    return;
  }
}

// Appends a reference to each listed file and stops at the first failed PushBack. It returns how
// many were added, which is 0 once the destructor has started or when the build failed.
size_t VM::GetLoadedAbcFiles(ArrayBuf<GcPtr<VMAbcFile>>& out) const {
  if (!initialised_) return 0;
  size_t added = 0;
  for (size_t i = 0; i < abcFiles_.GetSize(); ++i) {
    if (!out.PushBack(GcPtr<VMAbcFile>(abcFiles_[i]))) break;
    ++added;
  }
  return added;
}

bool VM::IsAbcFileListed(const VMAbcFile* file) const {
  for (size_t i = 0; i < abcFiles_.GetSize(); ++i) {
    if (abcFiles_[i] == file) return true;
  }
  return false;
}

// unloading_ keeps files made during the unload off the list. Its previous value is restored, so
// the destructor's setting survives this call.
void VM::UnloadAllAbcFiles() {
  const uint8_t was = unloading_;
  unloading_ = 1;
  // Dropping a file's names lets go of what it holds, which may end other files: take each from
  // the list first.
  while (abcFiles_.GetSize()) {
    // The local reference keeps the file alive after it leaves the list, through Unload and
    // DropRegisteredNames.
    GcPtr<VMAbcFile> file(abcFiles_[0]);
    RemoveAbcFile(file.Get());
    file->Unload();
    file->DropRegisteredNames();
  }
  abcFiles_.Reserve(0);
  unloading_ = was;
}

// The file of the top call frame; null when no frame runs.
VMAbcFile* VM::GetCurrentAbcFile() const {
  const CallFrame* top = callStack_.Top();
  return top ? top->abcFile : nullptr;
}

const char* VM::GetCurrentAbcFileName() const {
  const VMAbcFile* file = GetCurrentAbcFile();
  return file ? file->GetAbcFile().GetName().ToCStr() : nullptr;
}

// Undefined, a null string, a null object and any kind not listed map to Object. The five method
// and closure kinds map to Function. An object whose traits are class traits returns those traits;
// an instance returns its class's traits, or Object when it has no class.
ClassTraits* VM::GetClassTraitsOfValue(const Value& v) {
  switch (v.GetKind()) {
    case Value::Kind_Undefined:
      return GetObjectClass();
    case Value::Kind_Boolean:
      return GetBooleanClass();
    case Value::Kind_Int:
      return GetIntClass();
    case Value::Kind_UInt:
      return GetUIntClass();
    case Value::Kind_Number:
      return GetNumberClass();
    case Value::Kind_ThunkFunction:
    case Value::Kind_ThunkClosure:
    case Value::Kind_MethodInd:
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure:
      return GetFunctionClass();
    case Value::Kind_ClassTraits:
      return static_cast<ClassTraits*>(v.GetTraits());
    case Value::Kind_InstanceTraits: {
      Class* c = static_cast<InstanceTraits*>(v.GetTraits())->GetClass();
      return c ? c->GetClassTraits() : GetObjectClass();
    }
    case Value::Kind_String:
      return v.IsNullString() ? GetObjectClass() : GetStringClass();
    case Value::Kind_Namespace:
      return GetNamespaceClass();
    case Value::Kind_Object: {
      Object* object = v.GetObject();
      if (!object) return GetObjectClass();
      Traits* traits = object->GetTraits();
      if (traits->IsClassTraits()) return static_cast<ClassTraits*>(traits);
      Class* c = static_cast<InstanceTraits*>(traits)->GetClass();
      return c ? c->GetClassTraits() : GetObjectClass();
    }
    default:
      return GetObjectClass();
  }
}

// Undefined gives void's instance traits, and traits values give themselves. An object gives its
// own traits, and null gives Object's instance traits. Other kinds use the instance traits of
// their class: int 5 maps to the int class, then to its instance traits.
Traits* VM::GetInstanceTraitsOfValue(const Value& v) {
  auto instancesOf = [](ClassTraits* c) -> Traits* { return c ? c->GetInstanceTraits() : nullptr; };
  switch (v.GetKind()) {
    case Value::Kind_Undefined:
      return instancesOf(GetVoidClass());
    case Value::Kind_InstanceTraits:
    case Value::Kind_ClassTraits:
      return v.GetTraits();
    case Value::Kind_Object: {
      Object* object = v.GetObject();
      return object ? object->GetTraits() : instancesOf(GetObjectClass());
    }
    default:
      return instancesOf(GetClassTraitsOfValue(v));
  }
}

// For a class, whether a class traits value or a class object, this gives the instances of that
// class. Class traits without instance traits fall back to void's. Every other value goes through
// GetInstanceTraitsOfValue.
Traits* VM::GetInstanceTraitsOfClassOrValue(const Value& v) {
  if (v.GetKind() == Value::Kind_ClassTraits) {
    InstanceTraits* instances = static_cast<ClassTraits*>(v.GetTraits())->GetInstanceTraits();
    return instances ? instances : (GetVoidClass() ? GetVoidClass()->GetInstanceTraits() : nullptr);
  }
  if (v.IsObject() && v.GetObject() && v.GetObject()->GetTraits()->IsClassTraits()) {
    return static_cast<ClassTraits*>(v.GetObject()->GetTraits())->GetInstanceTraits();
  }
  return GetInstanceTraitsOfValue(v);
}

// No type and Class give undefined. Boolean gives false, int and uint give 0, and Number gives
// NaN. Any other type gives null.
void VM::GetDefaultValue(Value& out, const ClassTraits* type) const {
  if (!type || type == GetClassClass()) {
    out.SetUndefined();
  } else if (type == GetBooleanClass()) {
    out.SetBool(false);
  } else if (type == GetIntClass()) {
    out.SetSInt32(0);
  } else if (type == GetUIntClass()) {
    out.SetUInt32(0);
  } else if (type == GetNumberClass()) {
    out.SetNumber(std::numeric_limits<double>::quiet_NaN());
  } else {
    out.SetNull();
  }
}

// ---- MovieVM ----

namespace {

// The cached classes by qualified name, in the order they are looked up (the kit's own event
// classes after flash.events.TextEvent).
struct CachedName {
  MovieVM::CachedClass slot;
  const char* name;
};
// Lookups follow this table's order, not the order of the slots.
const CachedName kCachedNames[] = {
    {MovieVM::Cache_Graphics, "flash.display.Graphics"},
    {MovieVM::Cache_Transform, "flash.geom.Transform"},
    {MovieVM::Cache_Matrix, "flash.geom.Matrix"},
    {MovieVM::Cache_Matrix3D, "flash.geom.Matrix3D"},
    {MovieVM::Cache_PerspectiveProjection, "flash.geom.PerspectiveProjection"},
    {MovieVM::Cache_ColorTransform, "flash.geom.ColorTransform"},
    {MovieVM::Cache_Event, "flash.events.Event"},
    {MovieVM::Cache_MouseEvent, "flash.events.MouseEvent"},
    {MovieVM::Cache_KeyboardEvent, "flash.events.KeyboardEvent"},
    {MovieVM::Cache_FocusEvent, "flash.events.FocusEvent"},
    {MovieVM::Cache_TextEvent, "flash.events.TextEvent"},
    {MovieVM::Cache_GamePadAnalogEvent, "calyxa.orl.GamePadAnalogEvent"},
    {MovieVM::Cache_MouseEventEx, "calyxa.orl.MouseEventEx"},
    {MovieVM::Cache_KeyboardEventEx, "calyxa.orl.KeyboardEventEx"},
    {MovieVM::Cache_FocusEventEx, "calyxa.orl.FocusEventEx"},
    {MovieVM::Cache_TextEventEx, "calyxa.orl.TextEventEx"},
    {MovieVM::Cache_TimerEvent, "flash.events.TimerEvent"},
    {MovieVM::Cache_ProgressEvent, "flash.events.ProgressEvent"},
    {MovieVM::Cache_StatusEvent, "flash.events.StatusEvent"},
    {MovieVM::Cache_AccelerometerEvent, "flash.events.AccelerometerEvent"},
    {MovieVM::Cache_GeolocationEvent, "flash.events.GeolocationEvent"},
    {MovieVM::Cache_Point, "flash.geom.Point"},
    {MovieVM::Cache_Rectangle, "flash.geom.Rectangle"},
    {MovieVM::Cache_TextFormat, "flash.text.TextFormat"},
    {MovieVM::Cache_EventDispatcher, "flash.events.EventDispatcher"},
    {MovieVM::Cache_Vector3D, "flash.geom.Vector3D"},
};

}  // namespace

// Nothing is looked up when the base build failed. Each name is searched from the front domain. A
// failed lookup's exception is cleared so the next lookups, and Create, start with none pending.
MovieVM::MovieVM(MovieRoot* root, VMOutput* output, BuiltinStrings* builtins, GcCollector* collector)
    : VM(output, builtins, collector), root_(root) {
  if (!IsInitialised()) return;
  for (const CachedName& cached : kCachedNames) {
    Class* found = GetClassTraits(MakeConstString(cached.name), GetFrontDomain());
    // A class that cannot be made leaves its slot null; users of the slot test for null.
    if (IsExceptionPending()) ClearException();
    if (found) cache_[cached.slot].SetPtr(found->GetClassTraits());
  }
}

MovieVM::~MovieVM() {
  // Slots are reset in reverse order, before the base destructor tears down the classes.
  for (unsigned i = Cache_Count; i-- > 0;) cache_[i].Reset();
}

MovieVM* MovieVM::Create(MemoryHeap* heap, MovieRoot* root, VMOutput* output, BuiltinStrings* builtins,
                         GcCollector* collector) {
  // Just as in VM::Create, a machine whose build failed is deleted and null comes back.
  MovieVM* vm = new (heap) MovieVM(root, output, builtins, collector);
  if (vm && !vm->IsInitialised()) {
    delete vm;
    return nullptr;
  }
  // The interpreter returns at once while nothing runs.
  if (vm) Interpreter::Execute(*vm, 1);
  return vm;
}

}  // namespace Calyxa::Orl::AS3
