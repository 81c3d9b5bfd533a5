/*
 * Makes and caches the traits of the scope objects a method body creates: activation traits whose
 * slots come from the body's trait list, and catch-scope traits with at most one slot named by a
 * handler's variable. DecodeBodyParts walks a body past its header and code to find the exception
 * entries and the trait list, and both Get functions start from it. New traits are made on the VM
 * heap and kept in the VMAbcFile under a key built from the body index (and handler), so later
 * calls return the kept traits. Failures return null with VerifyError 1107 or MemoryError 1000
 * pending.
 */
#include "uikit/orl/as3/classes/toplevel/scope_object_traits.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/trait_slots.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <algorithm>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

namespace {

// Always null, so callers can return it directly.
InstanceTraits* CorruptBody(VM& vm) {
  vm.ThrowVerifyError(VM::Error(vm, 1107));
  return nullptr;
}

// An error already pending, such as one raised while interning names, stays in place of
// MemoryError 1000.
InstanceTraits* NoScopeMemory(VM& vm) {
  if (!vm.IsExceptionPending()) vm.ThrowMemoryError(VM::Error(vm, 1000));
  return nullptr;
}

// Activation scope: Object's instance traits are the parent.
class ActivationTraits : public BodyScopeTraits {
 public:
  ActivationTraits(VM& vm, VMAbcFile& file)
      : BodyScopeTraits(vm, file, vm.GetObjectInstanceTraits(), Type_Activation, "activation@") {}
};

// The parent passed in is the Catch builtin's instance traits.
class CatchScopeTraits : public BodyScopeTraits {
 public:
  CatchScopeTraits(VM& vm, VMAbcFile& file, InstanceTraits* catchTraits)
      : BodyScopeTraits(vm, file, catchTraits, Type_Catch, "Catch") {}
};

// Keeps made traits with the file under the key; the traits, or null with the error pending.
InstanceTraits* Keep(VMAbcFile& file, uint64_t key, InstanceTraits* made) {
  if (!file.KeepScopeTraits(key, made)) return NoScopeMemory(file.GetVM());
  return made;
}

}  // namespace

// Body layout: five header varints, the code length, the code bytes, the exception count, the
// entries, then the trait list. The length is checked against the bytes left before the cursor
// moves past the code.
bool DecodeBodyParts(VMAbcFile& file, uint32_t bodyIndex, AbcBodyParts& out) {
  const AbcFile& abc = file.GetAbcFile();
  if (bodyIndex >= abc.GetMethodBodies().GetSize()) return false;
  const uint8_t* cursor = abc.GetMethodBodies()[bodyIndex];
  const uint8_t* end = abc.GetDataEnd();
  AbcFiveVarints header;
  uint32_t codeLength = 0;
  if (!DecodeFiveVarints(cursor, end, header) || !ReadVarint(cursor, end, codeLength) ||
      codeLength > uint64_t(end - cursor)) {
    return false;
  }
  cursor += codeLength;
  if (!ReadVarint(cursor, end, out.exceptionCount)) return false;
  out.exceptions = cursor;
  // Each entry takes five bytes at least, so the loop ends with the data.
  for (uint32_t i = 0; i < out.exceptionCount; ++i) {
    AbcFiveVarints entry;
    if (!DecodeFiveVarints(cursor, end, entry)) return false;
  }
  // The trait list is not checked here; AddAbcTraitBindings decodes it later.
  out.traits = cursor;
  return true;
}

BodyScopeTraits::BodyScopeTraits(VM& vm, VMAbcFile& file, InstanceTraits* parent, uint32_t typeCode, const char* name)
    : InstanceTraits(vm, parent, false, true, vm.GetPublicNamespace()), file_(&file), name_(name) {
  flags_ |= Flag_Abc;
  SetTypeCode(typeCode);
  // At least sizeof(ScriptObject), since MakeInstance constructs a ScriptObject in this memory; a
  // larger parent size is kept.
  SetInstanceSize(std::max<uint32_t>(parent ? parent->GetInstanceSize() : 0, uint32_t(sizeof(ScriptObject))));
}

void BodyScopeTraits::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  InstanceTraits::VisitChildren(collector, visit);
  // Keeps the ABC file alive as long as these traits.
  file_.Visit(collector, visit);
}

ASString BodyScopeTraits::GetName() const { return GetVM().MakeConstString(name_); }

VMAbcFile* BodyScopeTraits::GetAbcFile() const { return file_.Get(); }

void BodyScopeTraits::MakeInstance(Value& out) {
  VM& vm = GetVM();
  void* memory = AllocInstance();
  auto* object = memory ? new (memory) ScriptObject(this, valueCount_) : nullptr;
  Value made;
  if (object) made.AdoptObject(object);
  // HasValues false means the value array was not allocated; the object is already held by made,
  // so it goes when made does.
  if (!object || !object->HasValues()) {
    NoScopeMemory(vm);
    out.SetNull();
    return;
  }
  InitSlots(object);
  // Only activation traits set traitList_; a catch scope's slot keeps the value InitSlots gives
  // it.
  if (traitList_ && !InitTraitSlots(*this, *file_, traitList_, *object)) {
    out.SetNull();
    return;
  }
  out.Swap(made);
}

InstanceTraits* BodyScopeTraits::GetActivationTraits(VMAbcFile& file, uint32_t bodyIndex) {
  VM& vm = file.GetVM();
  const uint64_t key = VMAbcFile::ActivationKey(bodyIndex);
  // A kept traits is returned without decoding again.
  if (InstanceTraits* kept = file.GetScopeTraits(key)) return kept;
  AbcBodyParts parts;
  if (!DecodeBodyParts(file, bodyIndex, parts)) return CorruptBody(vm);
  auto* made = NewOnVMHeap<ActivationTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, file);
  if (!made) return NoScopeMemory(vm);
  // held owns the new traits across the early returns below.
  GcPtr<InstanceTraits> held = GcPtr<InstanceTraits>::AdoptFrom(made);
  made->traitList_ = parts.traits;
  // valueCount_ grows by one for each data trait bound from the list.
  if (!AddAbcTraitBindings(*made, file, parts.traits, made->valueCount_)) return nullptr;
  return Keep(file, key, made);
}

InstanceTraits* BodyScopeTraits::GetCatchTraits(VMAbcFile& file, uint32_t bodyIndex, uint32_t handler) {
  VM& vm = file.GetVM();
  // No body has that many handlers, and its key would be the next body's activation key.
  if (handler == UINT32_MAX) return CorruptBody(vm);
  const uint64_t key = VMAbcFile::CatchKey(bodyIndex, handler);
  if (InstanceTraits* kept = file.GetScopeTraits(key)) return kept;
  AbcBodyParts parts;
  if (!DecodeBodyParts(file, bodyIndex, parts) || handler >= parts.exceptionCount) return CorruptBody(vm);
  const uint8_t* cursor = parts.exceptions;
  AbcFiveVarints entry;
  // DecodeBodyParts already decoded every entry and handler is below the count, so these calls
  // succeed; for handler 2, entries 0, 1 and 2 are read and entry ends as the third.
  for (uint32_t i = 0; i <= handler; ++i) DecodeFiveVarints(cursor, file.GetAbcFile().GetDataEnd(), entry);
  // The fifth varint of an entry is its variable name; 0 means no variable, so the scope has no
  // slot.
  const uint32_t variable = entry.values[4];
  ClassTraits* catchClass = vm.GetBuiltinClass(VM::Builtin_Catch);
  InstanceTraits* parent = catchClass ? catchClass->GetInstanceTraits() : nullptr;
  if (!parent) return NoScopeMemory(vm);
  auto* made = NewOnVMHeap<CatchScopeTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, file, parent);
  if (!made) return NoScopeMemory(vm);
  GcPtr<InstanceTraits> held = GcPtr<InstanceTraits>::AdoptFrom(made);
  if (variable != 0) {
    // The variable is the scope's one slot; the handler's code stores the exception in it.
    const MultinameRecord* record = file.GetMultinameRecord(variable);
    if (!record) return nullptr;
    if (record->kind != MultinameRecord::Kind_QName) return CorruptBody(vm);
    GcPtr<Namespace> ns = file.GetInternedNamespace(record->nsIndex);
    const ASString name = file.GetInternedString(record->nameIndex);
    // Interning errors are checked first, so a null namespace alone is taken as a memory failure.
    if (vm.IsExceptionPending()) return nullptr;
    if (!ns) return NoScopeMemory(vm);
    // Slot 0 of the value array, with no value type.
    if (made->AddValueArraySlot(name.GetNode(), ns.Get(), 0, nullptr) < 0) return NoScopeMemory(vm);
    made->valueCount_ = 1;
  }
  return Keep(file, key, made);
}

}  // namespace Calyxa::Orl::AS3
