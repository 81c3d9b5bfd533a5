#include "uikit/orl/as3/runtime/trait_slots.h"

#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vtable.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <limits>
#include <string_view>

namespace Calyxa::Orl::AS3 {

namespace {

// Raises the init counter for its scope, so that constants may be written.
class InitScope {
 public:
  explicit InitScope(VM& vm) : vm_(vm) { vm_.EnterInit(); }
  ~InitScope() { vm_.LeaveInit(); }
  InitScope(const InitScope&) = delete;
  InitScope& operator=(const InitScope&) = delete;

 private:
  VM& vm_;
};

// The value a slot without an initialiser starts at: its declared type's default. A slot typed by
// its traits says it; a slot left untyped there (a script global's, or one whose class may be
// declared later) goes by the name it was declared with: * starts undefined, int and uint 0,
// Number NaN, Boolean false, and every class null.
void StartValue(VM& vm, VMAbcFile& file, uint32_t typeIndex, SlotInfo& slot, Value& out) {
  const ClassTraits* type = slot.GetDataType(vm);
  if (type && type != vm.GetClassClass()) {
    vm.GetDefaultValue(out, type);
    return;
  }
  if (typeIndex == 0) {
    out.SetUndefined();
    return;
  }
  out.SetNull();
  const MultinameRecord* record = file.GetMultinameRecord(typeIndex);
  if (!record || record->kind != MultinameRecord::Kind_QName || record->nsIndex == MultinameRecord::kNoNamespace) {
    return;
  }
  const AbcConstPool& pool = file.GetAbcFile().GetConstPool();
  if (record->nsIndex >= pool.namespaces.GetSize()) return;
  const AbcNamespaceEntry& ns = pool.namespaces[record->nsIndex];
  const char* text = nullptr;
  uint32_t length = 0;
  if (ns.kind != 0 || ns.nameLength != 0 || !file.GetAbcFile().GetString(record->nameIndex, text, length)) return;
  const std::string_view name(text, length);
  if (name == "int") {
    out.SetSInt32(0);
  } else if (name == "uint") {
    out.SetUInt32(0);
  } else if (name == "Number") {
    out.SetNumber(std::numeric_limits<double>::quiet_NaN());
  } else if (name == "Boolean") {
    out.SetBool(false);
  }
}

bool WriteTrait(VM& vm, Traits& traits, VMAbcFile& file, const AbcTrait& trait, Object& object) {
  const MultinameRecord* name = file.GetMultinameRecord(trait.header.name);
  if (!name) return false;
  SlotInfo* slot = traits.FindSlotForAbcTrait(file, name->nsIndex, name->nameIndex);
  if (vm.IsExceptionPending()) return false;
  if (!slot) return true;
  Value value;
  if (trait.GetValueIndex() == 0) {
    StartValue(vm, file, trait.header.index, *slot, value);
  } else if (!file.GetConstant(value, trait.GetValueIndex(), trait.GetValueKind())) {
    return false;
  }
  return slot->SetSlotValue(vm, value, Value(&object));
}

}  // namespace

bool InitTraitSlots(Traits& traits, VMAbcFile& file, const uint8_t* traitList, Object& object) {
  VM& vm = traits.GetVM();
  InitScope scope(vm);
  const uint8_t* end = file.GetAbcFile().GetDataEnd();
  uint32_t count = 0;
  if (!traitList || !ReadVarint(traitList, end, count)) {
    vm.ThrowVerifyError(VM::Error(vm, 1107));
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    AbcTrait trait;
    if (!DecodeTrait(traitList, end, trait)) {
      vm.ThrowVerifyError(VM::Error(vm, 1107));
      return false;
    }
    const uint32_t kind = trait.header.kind & 0xF;
    if (kind != AbcTraitHeader::Kind_Slot && kind != AbcTraitHeader::Kind_Const) continue;
    if (!WriteTrait(vm, traits, file, trait, object)) return false;
  }
  return true;
}

void Traits::SetMethodByName(ASStringNode* name, const Namespace& ns, const Value& value, SlotInfo::BindingKind kind) {
  if (ns.GetKind() != NS_Public) return;
  // The links lead from the binding added last to the earlier ones: the first in table order is
  // the last public one met.
  SlotInfo* first = nullptr;
  unsigned steps = 0;
  for (int64_t index = slots_.FindFirstByName(name); index >= 0 && steps < kMaxChainDepth; ++steps) {
    SlotInfo* slot = slots_.GetSlotInfo(uint64_t(index));
    if (!slot) break;
    if (slot->GetNamespace() && slot->GetNamespace()->GetKind() == NS_Public) first = slot;
    index = slots_.GetNextSameName(uint64_t(index));
  }
  if (!first || (first->GetKind() == SlotInfo::Bind_Method && kind != SlotInfo::Bind_Method)) return;
  VTable* table = GetVTable();
  if (table && first->GetValuePos() >= 0 && size_t(first->GetValuePos()) < table->GetSize()) {
    table->SetEntry(size_t(first->GetValuePos()), value);
  }
}

}  // namespace Calyxa::Orl::AS3
