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

bool WriteTrait(VM& vm, Traits& traits, VMAbcFile& file, const AbcTrait& trait, Object& object) {
  const MultinameRecord* name = file.GetMultinameRecord(trait.header.name);
  if (!name) return false;
  SlotInfo* slot = traits.FindSlotForAbcTrait(file, name->nsIndex, name->nameIndex);
  if (vm.IsExceptionPending()) return false;
  if (!slot) return true;
  Value value;
  if (trait.GetValueIndex() == 0) {
    vm.GetDefaultValue(value, slot->GetDataType(vm));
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
