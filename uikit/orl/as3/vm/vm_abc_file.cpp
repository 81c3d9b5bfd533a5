/*
 * Binds a read ABC file to one VM and one domain, and makes its pool entries on first use:
 * strings, namespaces, namespace sets, multinames, body headers, and run-time scope and function
 * traits. Each entry is cached so that later lookups return the same object. Every index taken
 * from the file is bounds-checked, and a failure leaves a VM exception pending and returns the
 * empty builtin string or null. Detaching from the VM (Unload, Finalize, Withdraw) shares one
 * guarded step, DropRegisteredNames, while the destructor frees the caches. VisitChildren reports
 * every collected pointer these caches hold, including those cached inside translated word code.
 */
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/tracer.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

// Hashes the key's own eight bytes, so keys compare by value; both the namespace table and the
// scope-traits table use it.
uint64_t VMAbcFile::IndexHash::operator()(uint64_t key) const { return HashBytesBackwards(&key, sizeof(key)); }

// The AddRef is undone in the destructor. SetHasFinalizer makes Finalize run before collection.
// The VM's file list entry is removed again by RemoveAbcFile in the destructor or in Unload.
VMAbcFile::VMAbcFile(VM& vm, AbcFile* abc, VMAppDomain* domain) : GcObject(vm.GetCollector()), vm_(&vm), domain_(domain), abc_(abc) {
  abc_->AddRef();
  SetHasFinalizer();
  vm.AddAbcFile(this);
}

VMAbcFile::~VMAbcFile() {
  // Multinames are placement-constructed on the VM heap rather than collected, so each one is
  // destroyed and freed by hand; null slots were never made.
  for (size_t i = 0; i < multinames_.GetSize(); ++i) {
    if (multinames_[i]) {
      multinames_[i]->~Multiname();
      vm_->GetHeap()->Free(multinames_[i]);
    }
  }
  // Does nothing when Unload, Finalize or Withdraw already ran, because unloaded_ is then set.
  DropRegisteredNames();
  vm_->RemoveAbcFile(this);
  // Each cached node was given its own AddRef in GetInternedString.
  for (size_t i = 0; i < strings_.GetSize(); ++i) {
    if (strings_[i]) strings_[i]->Release();
  }
  abc_->Release();
}

void VMAbcFile::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  domain_.Visit(collector, visit);
  for (size_t i = 0; i < keptClasses_.GetSize(); ++i) keptClasses_[i].Visit(collector, visit);
  for (size_t i = 0; i < classes_.GetSize(); ++i) classes_[i].Visit(collector, visit);
  for (size_t i = 0; i < dependsOn_.GetSize(); ++i) dependsOn_[i].Visit(collector, visit);
  for (size_t i = 0; i < scriptObjects_.GetSize(); ++i) scriptObjects_[i].Visit(collector, visit);
  for (size_t i = 0; i < namespaceSets_.GetSize(); ++i) namespaceSets_[i].Visit(collector, visit);
  for (size_t i = 0; i < multinames_.GetSize(); ++i) {
    if (multinames_[i]) multinames_[i]->Visit(collector, visit);
  }
  // Namespaces and scope traits sit in hash tables keyed by 64-bit keys, so they are reached
  // through ForEach rather than by index.
  namespaces_.ForEach([collector, visit](uint64_t, GcPtr<Namespace>& ns) { ns.Visit(collector, visit); });
  scopeTraits_.ForEach([collector, visit](uint64_t, GcPtr<InstanceTraits>& t) { t.Visit(collector, visit); });
  // The traits named by property caches in the word code, often the file's own.
  for (size_t i = 0; i < bodyCode_.GetSize(); ++i) {
    // A body that was never translated, or failed translation, has no word code and is skipped.
    if (WordCode* code = bodyCode_[i].wordCode) {
      for (GcPtrBase& traits : code->cachedTraits) traits.Visit(collector, visit);
      for (GcPtrBase& object : code->constants) object.Visit(collector, visit);
    }
  }
}

InstanceTraits* VMAbcFile::GetScopeTraits(uint64_t key) {
  GcPtr<InstanceTraits>* found = scopeTraits_.Get(key);
  return found ? found->Get() : nullptr;
}

bool VMAbcFile::KeepScopeTraits(uint64_t key, InstanceTraits* traits) {
  return scopeTraits_.Set(key, GcPtr<InstanceTraits>(traits));
}

InstanceTraits* VMAbcFile::GetFunctionTraits(uint32_t methodIndex) {
  // FunctionKey sets bit 63 and keeps the method index in the low 32 bits; for example, method 5
  // gives 0x8000000000000005.
  const uint64_t key = FunctionKey(methodIndex);
  if (InstanceTraits* kept = GetScopeTraits(key)) return kept;
  auto* made = NewOnVMHeap<FunctionInstanceTraits>(*vm_, StatMV_VM_InstanceTraits_Mem, *vm_, this, methodIndex);
  // AdoptFrom takes the new object's reference, so `held` releases it on a failure path; on
  // success the table's GcPtr keeps it alive after return.
  GcPtr<InstanceTraits> held = made ? GcPtr<InstanceTraits>::AdoptFrom(made) : GcPtr<InstanceTraits>();
  // Three failures share this path: no memory, traits that report themselves incomplete, and a
  // table that cannot store them. The memory error is raised only if nothing is pending yet, so an
  // error from the constructor is kept. Callers always get non-null traits.
  if (!made || !made->IsComplete() || !KeepScopeTraits(key, made)) {
    if (!vm_->IsExceptionPending()) vm_->ThrowMemoryError(VM::Error(*vm_, 1000));
    return vm_->GetFunctionTraits();
  }
  return made;
}

void VMAbcFile::Finalize() {
  // Collected without an unload (its movie let go of it, or it was never shown): the machine's
  // list of global objects holds its script objects uncounted, and they go with it.
  for (size_t i = 0; i < scriptObjects_.GetSize(); ++i) vm_->RemoveGlobalObject(scriptObjects_[i].Get());
  DropRegisteredNames();
}

bool VMAbcFile::Unload() {
  // Returns false while the VM tears down every file, or when this file was already removed from
  // the list.
  if (vm_->IsUnloading() || !vm_->IsAbcFileListed(this)) return false;
  // Holds a reference for the rest of the call, so the file stays alive while its entries are
  // taken out of the VM and the domain.
  GcPtr<VMAbcFile> self(this);
  vm_->RemoveAbcFile(this);
  UnregisterClasses();
  DropRegisteredNames();
  for (size_t i = 0; i < scriptObjects_.GetSize(); ++i) vm_->RemoveGlobalObject(scriptObjects_[i].Get());
  // Unlike Finalize, Unload also empties the list, so a later Finalize finds no globals to remove.
  scriptObjects_.Clear();
  return true;
}

void VMAbcFile::UnregisterClasses() {
  for (size_t i = 0; i < classes_.GetSize(); ++i) {
    if (classes_[i]) domain_->RemoveClassTraits(classes_[i].Get());
  }
  classes_.Clear();
  // With classes_ empty, GetMethodClass returns null for every method until classes are registered
  // again.
  methodClasses_.clear();
}

void VMAbcFile::DropRegisteredNames() {
  // The flag makes this run once across the destructor, Finalize, Unload and Withdraw.
  if (unloaded_) return;
  unloaded_ = true;
  // The finalizer only unloads: an unloaded file is freed with the first pass that finds it garbage.
  ClearHasFinalizer();
  vm_->UnregisterClassNames(*this);
  // Releases the one count that AddRegisteredName took for each node, last to first.
  for (size_t i = registeredNames_.GetSize(); i-- > 0;) registeredNames_[i]->Release();
  registeredNames_.Clear();
}

bool VMAbcFile::AddRegisteredName(ASStringNode* name) {
  for (size_t i = 0; i < registeredNames_.GetSize(); ++i) {
    // A name that is already listed is accepted without a second count, so each listed node holds
    // exactly one reference.
    if (registeredNames_[i] == name) return true;
  }
  // If the push fails, no count is taken and false is returned.
  if (!registeredNames_.PushBack(name)) return false;
  name->AddRef();
  return true;
}

void VMAbcFile::RemoveRegisteredName(ASStringNode* name) {
  for (size_t i = 0; i < registeredNames_.GetSize(); ++i) {
    if (registeredNames_[i] != name) continue;
    // Swap-remove: the last name fills the hole, so order is not kept. Only one entry can match,
    // since duplicates are refused on add.
    registeredNames_[i] = registeredNames_[registeredNames_.GetSize() - 1];
    registeredNames_.Resize(registeredNames_.GetSize() - 1);
    name->Release();
    return;
  }
}

// No duplicate check: the same traits pushed twice are held twice.
bool VMAbcFile::KeepClass(ClassTraits* traits) { return keptClasses_.PushBack(GcPtr<ClassTraits>(traits)); }

int64_t VMAbcFile::GetMethodBodyIndex(uint32_t method) const { return abc_->GetMethodBodyIndex(method); }

MethodBodyCode* VMAbcFile::GetMethodBodyCode(int64_t bodyIndex) {
  const AbcFile::PositionTable& bodies = abc_->GetMethodBodies();
  // Both -1 (a method without a body) and an index past the body table raise VerifyError 1001.
  if (bodyIndex < 0 || uint64_t(bodyIndex) >= bodies.GetSize()) {
    vm_->ThrowVerifyError(VM::Error(*vm_, 1001));
    return nullptr;
  }
  if (bodyCode_.GetSize() != bodies.GetSize()) {
    // Sized once to the body count, so that the frames' pointers into it stay valid.
    if (!bodyCode_.Resize(bodies.GetSize())) {
      vm_->ThrowMemoryError(VM::Error(*vm_, 1000));
      return nullptr;
    }
  }
  MethodBodyCode& body = bodyCode_[size_t(bodyIndex)];
  if (!body.prepared) {
    // The counts a frame reserves come from the body's header; a file that announces more than a
    // method can use is refused rather than reserved.
    const uint8_t* cursor = bodies[size_t(bodyIndex)];
    // Five varints are read from the header; by the assignments below, values 1, 2 and 4 are the
    // operand, register and scope counts. For example, a header announcing 70000 registers exceeds
    // kMaxBodySlots (65535) and is refused with 1107.
    AbcFiveVarints header;
    if (!DecodeFiveVarints(cursor, abc_->GetDataEnd(), header) || header.values[1] > kMaxBodySlots ||
        header.values[2] > kMaxBodySlots || header.values[4] > kMaxBodySlots) {
      vm_->ThrowVerifyError(VM::Error(*vm_, 1107));
      return nullptr;
    }
    body.operandCount = header.values[1];
    body.registerCount = header.values[2];
    body.scopeCount = header.values[4];
    body.prepared = true;
  }
  // Translated on first use; a body that fails translation stays untranslated, so every call
  // fails again with the same error.
  if (!EnsureTranslated(*this, uint32_t(bodyIndex), body)) return nullptr;
  return &body;
}

// Index 0 is invalid for every pooled kind; kinds with fixed values (undefined, the two booleans,
// null) ignore the index.
bool VMAbcFile::GetConstant(Value& out, uint32_t index, uint32_t kind) {
  const AbcConstPool& pool = abc_->GetConstPool();
  switch (kind) {
    case 0x00:
      out.SetUndefined();
      return true;
    case 0x01:
      if (index == 0 || index >= pool.strings.GetSize()) break;
      out.AssignString(GetInternedString(index));
      return !vm_->IsExceptionPending();
    case 0x03:
      if (index == 0 || index >= pool.ints.GetSize()) break;
      out.SetSInt32(pool.ints[index]);
      return true;
    case 0x04:
      if (index == 0 || index >= pool.uints.GetSize()) break;
      out.SetUInt32(pool.uints[index]);
      return true;
    case 0x06: {
      // Doubles are not decoded up front: the pool records where the first one starts, and each
      // takes eight bytes. Index 3 therefore reads the bytes 16 to 23 after firstDouble, and
      // ReadDouble checks them against the data end.
      if (index == 0 || index >= pool.doubleCount || !pool.firstDouble) break;
      const uint8_t* at = pool.firstDouble + size_t(index - 1) * 8;
      double d = 0;
      if (!ReadDouble(at, abc_->GetDataEnd(), d)) break;
      out.SetNumber(d);
      return true;
    }
    case 0x0A:
    case 0x0B:
      // Both kinds land here; 0x0B gives true and 0x0A gives false.
      out.SetBool(kind == 0x0B);
      return true;
    case 0x0C:
      out.SetNull();
      return true;
    case 0x05:
    case 0x08:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1A: {
      // Every namespace kind reads the same namespace pool and returns the interned namespace, so
      // equal indexes give the same object.
      if (index == 0 || index >= pool.namespaces.GetSize()) break;
      GcPtr<Namespace> ns = GetInternedNamespace(index);
      if (!ns) return false;
      out.PickNamespace(ns.Get());
      return true;
    }
    default:
      break;
  }
  // Every break above, whether a bad index, an unknown kind or an unreadable double, raises
  // VerifyError 1032.
  RaiseBadIndex();
  return false;
}

VMAppDomain* VMAbcFile::GetDomain() const { return domain_.Get(); }

void VMAbcFile::RaiseBadIndex() { vm_->ThrowVerifyError(VM::Error(*vm_, 1032)); }

ASString VMAbcFile::MakeString(uint32_t index) {
  const char* text = nullptr;
  uint32_t length = 0;
  if (!abc_->GetString(index, text, length)) {
    RaiseBadIndex();
    // Falls back to builtin string 0, the same value GetInternedString gives for index 0, with the
    // error pending.
    return vm_->GetBuiltin(0);
  }
  return vm_->MakeString(text, length);
}

ASString VMAbcFile::GetInternedString(uint32_t index) {
  // Index 0 is not a pool entry; it gives builtin 0 without raising anything.
  if (index == 0) return vm_->GetBuiltin(0);
  if (index >= abc_->GetConstPool().strings.GetSize()) {
    RaiseBadIndex();
    return vm_->GetBuiltin(0);
  }
  if (index >= strings_.GetSize()) {
    const size_t old = strings_.GetSize();
    // If the cache cannot grow, the string is still made, but uncached, so each call makes a new
    // one.
    if (!strings_.Resize(index + 1)) return MakeString(index);
    // New slots start null, which marks them as not made yet.
    for (size_t i = old; i <= index; ++i) strings_[i] = nullptr;
  }
  if (!strings_[index]) {
    const ASString made = MakeString(index);
    // A failed string is returned uncached, so a later call tries again.
    if (vm_->IsExceptionPending()) return made;
    strings_[index] = made.GetNode();
    strings_[index]->AddRef();
  }
  return ASString(strings_[index]);
}

GcPtr<Namespace> VMAbcFile::MakeNamespace(uint32_t index) {
  const AbcConstPool& pool = abc_->GetConstPool();
  if (index >= pool.namespaces.GetSize()) {
    RaiseBadIndex();
    return nullptr;
  }
  const AbcNamespaceEntry& entry = pool.namespaces[index];
  // The declared name length is bounded by the file's data length before a string is made from it;
  // a null name pointer gives empty text.
  if (entry.nameLength > abc_->GetDataLength()) {
    RaiseBadIndex();
    return nullptr;
  }
  return vm_->MakeInternedNamespace(entry.kind, vm_->MakeString(entry.name ? entry.name : "", size_t(entry.nameLength)));
}

GcPtr<Namespace> VMAbcFile::GetInternedNamespace(uint32_t index) {
  // The high 32 bits are all ones and the index fills the low half; index 7 gives
  // 0xFFFFFFFF00000007.
  const uint64_t key = uint64_t(index) | (uint64_t(0xFFFFFFFF) << 32);
  if (GcPtr<Namespace>* found = namespaces_.Get(key)) return *found;
  GcPtr<Namespace> made = MakeNamespace(index);
  // Failures are not cached, so a bad index raises again on every lookup.
  if (made) namespaces_.Add(key, made);
  return made;
}

GcPtr<NsSet> VMAbcFile::MakeNamespaceSet(uint32_t index) {
  // Each call builds a new set; GetInternedNamespaceSet does the caching.
  ArrayBuf<uint32_t> indexes;
  if (!abc_->GetNamespaceSet(index, indexes)) {
    RaiseBadIndex();
    return nullptr;
  }
  AllocInfo info;
  info.StatId = StatMV_VM_IntNamespaceSet_Mem;
  void* memory = vm_->GetHeap()->Alloc(sizeof(NsSet), &info);
  // An allocation failure returns null here without raising anything.
  if (!memory) return nullptr;
  GcPtr<NsSet> set = GcPtr<NsSet>::AdoptFrom(new (memory) NsSet(*vm_));
  for (size_t i = 0; i < indexes.GetSize(); ++i) {
    GcPtr<Namespace> ns = GetInternedNamespace(indexes[i]);
    // One bad member drops the whole set through its GcPtr. A member lookup leaves 1032 pending; a
    // failed Append raises nothing here.
    if (!ns || !set->Append(ns.Get())) return nullptr;
  }
  return set;
}

GcPtr<NsSet> VMAbcFile::GetInternedNamespaceSet(uint32_t index) {
  if (index < namespaceSets_.GetSize() && namespaceSets_[index]) return namespaceSets_[index];
  GcPtr<NsSet> made = MakeNamespaceSet(index);
  if (!made) return made;
  // The cache grows only to index+1; if it cannot grow, the set is returned uncached.
  if (index >= namespaceSets_.GetSize() && !namespaceSets_.Resize(size_t(index) + 1)) return made;
  namespaceSets_[index] = made;
  return made;
}

const MultinameRecord* VMAbcFile::GetMultinameRecord(uint32_t index) {
  const AbcConstPool& pool = abc_->GetConstPool();
  if (index >= pool.multinames.GetSize()) {
    RaiseBadIndex();
    return nullptr;
  }
  return &pool.multinames[index];
}

const Multiname* VMAbcFile::GetMultiname(uint32_t index) {
  if (index < multinames_.GetSize() && multinames_[index]) return multinames_[index];
  const MultinameRecord* record = GetMultinameRecord(index);
  if (!record) return nullptr;
  if (index >= multinames_.GetSize()) {
    const size_t old = multinames_.GetSize();
    // Grown to the whole multiname pool at once, so later indexes need no resize.
    if (!multinames_.Resize(abc_->GetConstPool().multinames.GetSize())) {
      vm_->ThrowMemoryError(VM::Error(*vm_, 1000));
      return nullptr;
    }
    for (size_t i = old; i < multinames_.GetSize(); ++i) multinames_[i] = nullptr;
  }
  AllocInfo info;
  info.StatId = StatMV_VM_VMAbcFile_Mem;
  void* memory = vm_->GetHeap()->Alloc(sizeof(Multiname), &info);
  if (!memory) {
    vm_->ThrowMemoryError(VM::Error(*vm_, 1000));
    return nullptr;
  }
  auto* made = new (memory) Multiname(*this, *record);
  // The constructor resolves names through this file. If it raised, the half-made object is
  // destroyed and freed, and the slot stays null, so a later call retries.
  if (vm_->IsExceptionPending()) {
    made->~Multiname();
    vm_->GetHeap()->Free(memory);
    return nullptr;
  }
  // Owned raw pointer; the destructor destroys and frees it.
  multinames_[index] = made;
  return made;
}

}  // namespace Calyxa::Orl::AS3
