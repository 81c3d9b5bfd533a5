#include "uikit/orl/as3/vm/prop_ref.h"

#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

void PropRef::SetSlot(SlotInfo* slot, uint64_t index, const Value& holder) {
  ref_ = reinterpret_cast<uintptr_t>(slot) | Tag_Slot;
  slotIndex_ = index;
  holder_ = holder;
}

void PropRef::SetDynamic(Value* value, const Value& holder) {
  ref_ = reinterpret_cast<uintptr_t>(value) | Tag_Dynamic;
  slotIndex_ = uint64_t(-1);
  holder_ = holder;
}

void PropRef::SetObject(Object* object, const Value& holder) {
  ref_ = reinterpret_cast<uintptr_t>(object) | Tag_Object;
  slotIndex_ = uint64_t(-1);
  holder_ = holder;
}

void PropRef::Clear() {
  ref_ = 0;
  slotIndex_ = uint64_t(-1);
  holder_.SetUndefined();
}

void PropRef::FindOnValue(PropRef& out, VM& vm, const Value& value, const Multiname& name, Mode mode) {
  Traits* traits = vm.GetInstanceTraitsOfValue(value);
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  if (!traits) return;
  uint64_t index = 0;
  if (SlotInfo* slot = traits->FindSlot(name, &index, object)) {
    out.SetSlot(slot, index, value);
    return;
  }
  if (vm.IsExceptionPending()) return;
  FindDynamic(out, vm, object, traits, name, mode);
}

void PropRef::FindDynamic(PropRef& out, VM& vm, Object* object, Traits* traits, const Multiname& name, Mode mode) {
  // Only public names are dynamic.
  if (!name.ContainsNamespace(*vm.GetPublicNamespace())) return;
  const bool xml = traits->GetTypeCode() == Traits::Type_XML && !traits->IsClassTraits();
  if (object && traits->IsDynamic() && (mode != Mode_MethodCall || !xml)) object->FindDynamicProperty(out, name);
}

bool PropRef::GetValue(VM& vm, Value& out, bool unbound) const {
  if (!IsFound()) return false;
  switch (GetTag()) {
    case Tag_Slot:
      return GetSlotInfo()->GetValue(vm, out, holder_, nullptr, unbound);
    case Tag_Dynamic:
      out = Value::CopyAsStrong(*GetDynamicValue());
      return true;
    case Tag_Object:
      out.AssignObject(reinterpret_cast<Object*>(Pointer()));
      return true;
  }
  return false;
}

bool PropRef::SetValue(VM& vm, const Value& value) const {
  if (!IsFound()) return false;
  switch (GetTag()) {
    case Tag_Slot:
      return GetSlotInfo()->SetSlotValue(vm, value, holder_);
    case Tag_Dynamic:
      GetDynamicValue()->Assign(value);
      return true;
    case Tag_Object:
      return false;
  }
  return false;
}

}  // namespace Calyxa::Orl::AS3
