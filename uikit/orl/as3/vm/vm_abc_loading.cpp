// Binding a read ABC file to the machine: its classes registered in its domain and completed, its
// scripts' global objects made.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/classes/toplevel/script_global.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// Matched as a plain prefix by IsKitPackage: any namespace URI that begins with these characters
// counts.
constexpr char kKitPackage[] = "calyxa.orl";

// The class name of instance info i: its namespace and name.
bool ClassName(VMAbcFile& file, uint32_t classIndex, GcPtr<Namespace>& ns, ASString& name) {
  VM& vm = file.GetVM();
  const AbcFile& abc = file.GetAbcFile();
  // Callers pass an index below the instance-info count.
  const uint8_t* cursor = abc.GetInstanceInfos()[classIndex];
  AbcInstanceHeader header;
  if (!DecodeInstanceHeader(cursor, abc.GetDataEnd(), header)) {
    vm.ThrowVerifyError(VM::Error(vm, 1107));
    return false;
  }
  const MultinameRecord* record = file.GetMultinameRecord(header.name);
  if (!record) return false;
  // A class name must be a plain qualified name; any other multiname kind is refused with 1107.
  if (record->kind != MultinameRecord::Kind_QName) {
    vm.ThrowVerifyError(VM::Error(vm, 1107));
    return false;
  }
  ns = file.GetInternedNamespace(record->nsIndex);
  name = file.GetInternedString(record->nameIndex);
  // False with an exception pending when either the namespace or the name could not be made.
  return ns && !vm.IsExceptionPending();
}

}  // namespace

bool VMAbcFile::IsKitPackage(const ASString& uri) {
  // The length leaves out the terminating NUL. A URI equal to the prefix or extending it matches;
  // a shorter one is rejected before memcmp reads it.
  const size_t n = sizeof(kKitPackage) - 1;
  return uri.GetSize() >= n && std::memcmp(uri.ToCStr(), kKitPackage, n) == 0;
}

ClassTraits* VMAbcFile::GetClass(size_t i) const { return classes_[i].Get(); }

ClassTraits* VMAbcFile::GetMethodClass(uint32_t methodIndex) {
  const uint32_t methods = abc_->GetMethodCount();
  if (methodIndex >= methods || classes_.GetSize() == 0) return nullptr;
  // The map is built once for the file's method count. Slot values are 0 for no class, i+1 for
  // class i, and kShared for a method claimed by two classes.
  if (methodClasses_.size() != methods) {
    constexpr uint32_t kShared = 0xFFFFFFFFu;
    methodClasses_.assign(methods, 0);
    for (size_t i = 0; i < classes_.GetSize(); ++i) {
      InstanceTraits* instances = classes_[i] ? classes_[i]->GetInstanceTraits() : nullptr;
      VTable* table = instances && instances->GetAbcFile() == this ? instances->GetVTable() : nullptr;
      auto own = [&](uint32_t method) {
        uint32_t& owner = methodClasses_[method];
        // Method 12 claimed by class 0 gives 1, and a second claim by class 0 keeps 1; a claim by
        // class 2 then turns it to kShared.
        owner = owner == 0 || owner == i + 1 ? uint32_t(i + 1) : kShared;
      };
      for (size_t e = 0; table && e < table->GetSize(); ++e) {
        const Value& entry = table->GetEntry(e);
        // Only method entries whose owner is this class's own instance traits count, so entries
        // inherited from parents are skipped.
        if (entry.GetKind() != Value::Kind_MethodInd || entry.GetOwner() != instances || entry.AsUInt() >= methods) continue;
        own(entry.AsUInt());
      }
      // The instance initialiser runs on a new instance of the class, or of a subclass through
      // constructsuper.
      auto* script = table ? dynamic_cast<ScriptClassTraits*>(classes_[i].Get()) : nullptr;
      const uint32_t classIndex = script ? script->GetClassIndex() : 0;
      if (script && classIndex < abc_->GetInstanceInfos().GetSize()) {
        const uint8_t* cursor = abc_->GetInstanceInfos()[classIndex];
        AbcInstanceHeader header;
        uint32_t init = 0;
        // After the header, the interface list is skipped and the next varint is read as the
        // instance initialiser's method index.
        if (DecodeInstanceHeader(cursor, abc_->GetDataEnd(), header) && SkipIndexList(cursor, abc_->GetDataEnd()) &&
            ReadVarint(cursor, abc_->GetDataEnd(), init) && init < methods) {
          own(init);
        }
      }
    }
  }
  const uint32_t owner = methodClasses_[methodIndex];
  // kShared is larger than any class count, so a shared method gives null.
  return owner != 0 && owner <= classes_.GetSize() ? classes_[owner - 1].Get() : nullptr;
}

void VMAbcFile::GetDefaultValue(Value& out, uint32_t kind, uint32_t index) {
  out.SetUndefined();
  // Index 0 and kinds that are not constant kinds give undefined without a pool lookup.
  if (index < 1 || !IsConstantKind(kind)) return;
  // The pool lookup raises VerifyError 1032 for a bad index; a default is then undefined.
  if (!GetConstant(out, index, kind)) out.SetUndefined();
}

bool VMAbcFile::RegisterClasses() {
  VM& vm = *vm_;
  const size_t count = abc_->GetInstanceInfos().GetSize();
  VMAppDomain* domain = domain_.Get();
  // First pass: every class is entered before any is completed, so that parents and interfaces
  // defined later in the file are found.
  for (uint32_t i = 0; i < count; ++i) {
    GcPtr<Namespace> ns;
    ASString name = vm.GetBuiltin(0);
    if (!ClassName(*this, i, ns, name)) return false;
    // Classes in the kit's package are neither looked up nor made.
    if (IsKitPackage(ns->GetUri())) continue;
    ClassTraits* found = domain->GetClassTraitsByName(name, *ns);
    // A public class missing from the domain chain is also looked up in the system domain.
    if (!found && ns->GetKind() == NS_Public) found = vm.GetClassTraitsInDomain(name, *ns, vm.GetSystemDomain());
    if (vm.IsExceptionPending()) return false;
    if (!found) {
      auto* made = NewOnVMHeap<ScriptClassTraits>(vm, StatMV_VM_ClassTraits_Mem, vm, *this, i);
      if (!made) {
        vm.ThrowMemoryError(VM::Error(vm, 1000));
        return false;
      }
      GcPtr<ClassTraits> traits = GcPtr<ClassTraits>::AdoptFrom(made);
      // The class is entered under its name before it is completed, which lets the second pass
      // find parents defined later in the file.
      if (!domain->AddClassTraits(name, *ns, made) || !classes_.PushBack(traits)) {
        vm.ThrowMemoryError(VM::Error(vm, 1000));
        return false;
      }
      continue;
    }
    VMAbcFile* other = found->GetAbcFile();
    // A class with no file, or one this file already defined, adds no dependency.
    if (!other || other == this) continue;
    bool listed = false;
    for (size_t k = 0; k < dependsOn_.GetSize() && !listed; ++k) listed = dependsOn_[k].Get() == other;
    if (!listed && !dependsOn_.PushBack(GcPtr<VMAbcFile>(other))) return false;
  }
  // For example, a file with three classes that all exist already makes nothing here and fails.
  if (count > 0 && classes_.GetSize() == 0) return false;
  // Second pass: each class made here is completed, its chain first.
  for (size_t i = 0; i < classes_.GetSize(); ++i) {
    auto* traits = static_cast<ScriptClassTraits*>(classes_[i].Get());
    if (traits->EnsureInstanceTraits()) continue;
    // The error is printed and cleared, so the caller sees false with no exception pending.
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
    return false;
  }
  return true;
}

bool VMAbcFile::RunScripts(bool runLastScript) {
  VM& vm = *vm_;
  const uint8_t* cursor = abc_->GetScriptList();
  const uint8_t* end = abc_->GetDataEnd();
  uint32_t count = 0;
  // The script list begins with its count; each script then holds an initialiser index and a trait
  // list.
  if (!cursor || !ReadVarint(cursor, end, count)) {
    vm.ThrowVerifyError(VM::Error(vm, 1107));
    return false;
  }
  ScriptGlobal* last = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t init = 0;
    if (!ReadVarint(cursor, end, init)) {
      vm.ThrowVerifyError(VM::Error(vm, 1107));
      return false;
    }
    // The trait list start is kept for the global traits and for the class scan below.
    const uint8_t* traitList = cursor;
    if (!SkipTraits(cursor, end)) {
      vm.ThrowVerifyError(VM::Error(vm, 1107));
      return false;
    }
    auto* made = NewOnVMHeap<ScriptGlobalTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, *this, init, traitList);
    if (!made) {
      vm.ThrowMemoryError(VM::Error(vm, 1000));
      return false;
    }
    GcPtr<InstanceTraits> traits = GcPtr<InstanceTraits>::AdoptFrom(made);
    if (!made->Build()) return false;
    Value global;
    made->MakeInstance(global);
    if (vm.IsExceptionPending()) return false;
    auto* object = static_cast<ScriptGlobal*>(global.GetObject());
    if (!vm.AddGlobalObject(object) || !scriptObjects_.PushBack(GcPtr<Object>(object))) {
      vm.ThrowMemoryError(VM::Error(vm, 1000));
      return false;
    }
    last = object;
    // The script's classes defined by this file keep it as their script.
    const uint8_t* at = traitList;
    uint32_t traitCount = 0;
    // The result is not checked: SkipTraits above already walked this same list.
    ReadVarint(at, end, traitCount);
    for (uint32_t t = 0; t < traitCount; ++t) {
      AbcTrait trait;
      if (!DecodeTrait(at, end, trait)) break;
      // Only the low four bits give the trait kind.
      if ((trait.header.kind & 0x0F) != AbcTraitHeader::Kind_Class) continue;
      for (size_t c = 0; c < classes_.GetSize(); ++c) {
        auto* defined = static_cast<ScriptClassTraits*>(classes_[c].Get());
        auto* instances = static_cast<ScriptInstanceTraits*>(defined->GetInstanceTraits());
        // The first script to name a class becomes its script global; later scripts leave it
        // unchanged.
        if (defined->GetClassIndex() == trait.header.index && instances && !instances->GetScriptGlobal()) {
          instances->SetScriptGlobal(object);
        }
      }
    }
  }
  // Only the last script's initialiser runs, and only after every global object is made.
  if (runLastScript && last) last->RunScript();
  return !vm.IsExceptionPending();
}

void VMAbcFile::Withdraw() {
  // Unlike UnregisterClasses, this leaves classes_ filled; only the domain forgets them.
  for (size_t i = 0; i < classes_.GetSize(); ++i) domain_->RemoveClassTraits(classes_[i].Get());
  for (size_t i = 0; i < scriptObjects_.GetSize(); ++i) vm_->RemoveGlobalObject(scriptObjects_[i].Get());
  DropRegisteredNames();
}

GcPtr<VMAbcFile> VM::FindAbcFile(const char* key, VMAppDomain* domain) const {
  // Linear search by name within the same domain; a null key gives null.
  for (size_t i = 0; key && i < abcFiles_.GetSize(); ++i) {
    VMAbcFile* file = abcFiles_[i];
    if (file->GetDomain() == domain && std::strcmp(file->GetAbcFile().GetName().ToCStr(), key) == 0) {
      return GcPtr<VMAbcFile>(file);
    }
  }
  return nullptr;
}

GcPtr<VMAbcFile> VM::LoadAbcFile(AbcFile* abc, VMAppDomain* domain, bool runLastScript) {
  if (!abc) return nullptr;
  // With no domain given, the file loads into the VM's front domain.
  if (!domain) domain = GetFrontDomain();
  // The loading flag covers registration and script runs, and is cleared on both outcomes.
  SetLoading(true);
  auto* made = NewOnVMHeap<VMAbcFile>(*this, StatMV_VM_VMAbcFile_Mem, *this, abc, domain);
  GcPtr<VMAbcFile> file = made ? GcPtr<VMAbcFile>::AdoptFrom(made) : GcPtr<VMAbcFile>();
  const bool ok = file && file->RegisterClasses() && file->RunScripts(runLastScript);
  SetLoading(false);
  if (ok) return file;
  // A failed file leaves no trace: its names go, and the list forgets it with its last
  // reference.
  if (file) file->Withdraw();
  // A memory error is raised only when the file object itself could not be made; other failures
  // left their own exception or printed one.
  if (!made) ThrowMemoryError(Error(*this, 1000));
  return nullptr;
}

}  // namespace Calyxa::Orl::AS3
