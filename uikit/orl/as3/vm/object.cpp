/*
 * Implements the script object protocol for Object and Instance. Property reads, writes, calls and
 * deletes first consult the traits' declared slots through PropRef or FindSlot, then fall back to
 * the object's dynamic attribute table. That table starts as a shared empty sentinel, is replaced
 * by a real table on the first add, and doubles when full; enumeration walks its entries by
 * 1-based index. An optional user-data block links the object to a host handler, which is told
 * when the handler is replaced or the object is destroyed. Instance adds declared slots that its
 * traits lay out, and can hand its memory back to them for reuse.
 */
#include "uikit/orl/as3/vm/object.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/vm/dyn_attr_hash.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/prop_ref.h"
#include "uikit/orl/as3/vm/property_cache.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

// Heap block that exists only while a handler is attached; owner is passed back to the handler
// untouched.
struct Object::UserData {
  void* owner;
  ObjectUserDataHandler* handler;
};

// Attributes start at the shared empty table, so no attribute memory is allocated until the first
// add.
Object::Object(Traits* traits) : GcObject(traits->GetVM().GetCollector()), traits_(traits), dynAttrs_(DynAttrHash::Empty()) {}

// userData_ is cleared and the handler detached before OnObjectDied runs, so a callback that
// queries this object sees no attachment.
Object::~Object() {
  if (userData_) {
    UserData* data = userData_;
    userData_ = nullptr;
    data->handler->object_ = nullptr;
    data->handler->OnObjectDied(data->owner, this);
    GlobalHeap->Free(data);
  }
  // Resetting to the shared empty table means any later read of dynAttrs_ sees no attributes
  // instead of the destroyed block.
  DynAttrHash::Destroy(dynAttrs_);
  dynAttrs_ = DynAttrHash::Empty();
}

void Object::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  dynAttrs_->Visit(collector, visit);
  GetTraits()->VisitSlots(this, collector, visit);
  traits_.Visit(collector, visit);
}

// The stored pointer may carry a non-owning tag bit, which is stripped before use.
Traits* Object::GetTraits() const { return static_cast<Traits*>(WithoutNonOwningBit(traits_.GetRaw())); }

VM& Object::GetVM() const { return GetTraits()->GetVM(); }

bool Object::SetProperty(const Multiname& name, const Value& value) {
  VM& vm = GetVM();
  const Value self(this);
  PropRef ref;
  // Set mode: the prototypes are not searched, so a write never lands on a prototype's property.
  PropRef::FindOnValue(ref, vm, self, name, PropRef::Mode_OwnOnly);
  if (vm.IsExceptionPending()) return false;
  if (ref.IsFound()) return ref.SetValue(vm, value);
  // Only a name that includes the public namespace may become a dynamic attribute; any other
  // unfound name falls through to ReferenceError 1056.
  if (GetTraits()->IsDynamic() && name.ContainsNamespace(*vm.GetPublicNamespace())) {
    if (SetDynamicProperty(name.GetName(), value, 0)) return true;
    // A dynamic object takes any public name: only memory can refuse it.
    if (!vm.IsExceptionPending()) vm.ThrowMemoryError(VM::Error(vm, 1000));
    return false;
  }
  vm.ThrowReferenceError(VM::Error(vm, 1056));
  return false;
}

bool Object::GetProperty(const Multiname& name, Value& out) {
  // PropRef::FindOnValue on the object itself, which holds itself for the lookup.
  VM& vm = GetVM();
  Traits* traits = GetTraits();
  uint64_t index = 0;
  // Fast path: a declared slot is read directly, without building a PropRef.
  if (SlotInfo* slot = traits->FindSlot(name, &index, this)) {
    const BorrowedObjectValue self(this);
    return slot->GetValue(vm, out, self.Get());
  }
  // FindSlot may itself throw; a pending exception ends the lookup before dynamic attributes are
  // searched.
  if (vm.IsExceptionPending()) return false;
  PropRef ref;
  PropRef::FindDynamic(ref, vm, this, traits, name, PropRef::Mode_Full);
  return ref.IsFound() && ref.GetValue(vm, out);
}

void Object::GetDynamicValue(uint32_t entryIndex, Value& out) {
  if (dynAttrs_->IsUsed(entryIndex)) {
    out.Assign(dynAttrs_->ValueAt(entryIndex));
  } else {
    out.SetUndefined();
  }
}

bool Object::HasProperty(const Multiname& name, bool ownOnly) {
  VM& vm = GetVM();
  PropRef ref;
  // As a property read finds it: a non-public name never finds a dynamic property.
  PropRef::FindOnValue(ref, vm, Value(this), name, ownOnly ? PropRef::Mode_OwnOnly : PropRef::Mode_Full);
  return ref.IsFound();
}

// The multiname's namespace is not consulted: the name is converted to a string and removed from
// the dynamic table.
bool Object::DeleteProperty(const Multiname& name) {
  if (!GetTraits()->IsDynamic()) return false;
  VM& vm = GetVM();
  ASString key = vm.GetBuiltin(0);
  if (!name.GetName().ToString(key)) return false;
  return RemoveDynamicAttr(key.GetNode());
}

bool Object::GetDescendants(const Multiname&, Value& out) {
  out.SetUndefined();
  GetVM().ThrowTypeError(VM::Error(GetVM(), 1016));
  return false;
}

void Object::Call(const Value&, Value& result, unsigned, Value*) { result.SetUndefined(); }

bool Object::CallProperty(const Multiname& name, Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  const Value self(this);
  PropRef ref;
  PropRef::FindOnValue(ref, vm, self, name, PropRef::Mode_MethodCall);
  if (vm.IsExceptionPending()) return false;
  // A missing method is a TypeError on dynamic objects but a ReferenceError on sealed ones.
  if (!ref.IsFound()) {
    if (GetTraits()->IsDynamic()) {
      vm.ThrowTypeError(VM::Error(vm, 1006));
    } else {
      vm.ThrowReferenceError(VM::Error(vm, 1069));
    }
    return false;
  }
  Value function;
  if (!ref.GetValue(vm, function)) {
    if (!vm.IsExceptionPending()) vm.ThrowTypeError(VM::Error(vm, 1006));
    return false;
  }
  if (function.IsUndefined() || function.IsNullObject() || function.IsNullString()) {
    vm.ThrowTypeError(VM::Error(vm, 1006));
    return false;
  }
  // The object itself is passed as the this value of the call.
  return vm.ExecuteValue(function, self, result, argc, argv);
}

void Object::Construct(Value&, unsigned, Value*) {
  VM& vm = GetVM();
  vm.ThrowTypeError(VM::Error(vm, 1115));
}

ASString Object::GetTraitsName() const { return GetTraits()->GetName(); }

bool Object::SetDynamicProperty(const Value& key, const Value& value, uint32_t attrFlags) {
  VM& vm = GetVM();
  ASString name = vm.GetBuiltin(0);
  if (!key.ToString(name)) return false;
  return AddDynamicAttr(name, value, attrFlags);
}

ASString Object::GetNameAt(uint32_t index) {
  // Enumeration index i maps to entry i-1; index 0 or an unused entry gives builtin 0.
  if (index > 0 && dynAttrs_->IsUsed(index - 1)) return ASString(dynAttrs_->KeyAt(index - 1).name);
  return GetVM().GetBuiltin(0);
}

void Object::GetNameValueAt(uint32_t index, Value& out) { out.AssignString(GetNameAt(index)); }

uint32_t Object::GetNextIndex(uint32_t index) {
  // Starts at entry index-1 and asks for the next used entry after it. With entries 0 "first", 1
  // "hidden" (DontEnum), 2 "last": index 0 gives 1, index 1 skips entry 1 and gives 3, index 3
  // finds none and gives 0, which ends enumeration.
  for (int64_t e = dynAttrs_->NextUsed(int64_t(index) - 1); e >= 0; e = dynAttrs_->NextUsed(e)) {
    if (!(dynAttrs_->KeyAt(e).flags & Attr_DontEnum)) return uint32_t(e + 1);
  }
  return 0;
}

void Object::GetValueAt(uint32_t index, Value& out) {
  if (index > 0) GetDynamicValue(index - 1, out);
}

void Object::FindDynamicProperty(PropRef& out, const Multiname& name) {
  const Value& nameValue = name.GetName();
  int64_t entry = -1;
  // A non-null string name is looked up by its node directly; any other key is converted first,
  // and a failed conversion leaves out not found.
  if (nameValue.IsString() && !nameValue.IsNullString()) {
    entry = dynAttrs_->Find(nameValue.GetStringNode());
  } else {
    ASString key = GetVM().GetBuiltin(0);
    if (!nameValue.ToString(key)) return;
    entry = dynAttrs_->Find(key.GetNode());
  }
  if (entry >= 0) out.SetDynamic(&dynAttrs_->ValueAt(entry), BorrowedObjectValue(this).Get());
}

SlotInfo* Object::ResolveSlot(SlotInfo* slot, ASStringNode*, const Namespace*, uint64_t&) { return slot; }

bool Object::AddDynamicAttr(const ASString& name, const Value& value, uint32_t attrFlags) {
  return AddDynamicAttr(name.GetNode(), value, attrFlags);
}

bool Object::AddDynamicAttr(ASStringNode* name, const Value& value, uint32_t attrFlags) {
  // The value may live in this very table, which growing moves.
  const Value copy(value);
  // Global objects are told about a name they did not yet have, before room is checked.
  if (GetTraits()->GetTypeCode() == Traits::Type_Global && dynAttrs_->Find(name) < 0) NoteGlobalGainedName();
  // If growing fails, overwriting an existing name still succeeds because it needs no new entry.
  if (!EnsureDynamicRoom() && dynAttrs_->Find(name) < 0) return false;
  // Only kSetDontEnum (4) maps to Attr_DontEnum (1); every other flags value stores 0.
  return dynAttrs_->Set(name, copy, attrFlags == kSetDontEnum ? Attr_DontEnum : 0) >= 0;
}

bool Object::EnsureDynamicRoom() {
  // The first add replaces the shared sentinel with a table of kMinCapacity in this object's heap;
  // the tests show 8 buckets.
  if (dynAttrs_->IsSharedEmpty()) {
    DynAttrHash* table = DynAttrHash::Create(GlobalHeap->GetHeapOf(this), DynAttrHash::kMinCapacity);
    if (!table) return false;
    dynAttrs_ = table;
    return true;
  }
  if (!dynAttrs_->IsFull()) return true;
  // Doubles the capacity, for example 8 to 16; on failure dynAttrs_ keeps the old table and its
  // entries.
  DynAttrHash* grown = dynAttrs_->Resize(uint64_t(dynAttrs_->GetCapacity()) * 2);
  if (!grown) return false;
  dynAttrs_ = grown;
  return true;
}

Value* Object::FindDynamicAttr(ASStringNode* name) const {
  const int64_t entry = dynAttrs_->Find(name);
  return entry >= 0 ? &dynAttrs_->ValueAt(entry) : nullptr;
}

bool Object::RemoveDynamicAttr(ASStringNode* name) { return dynAttrs_->Remove(name); }

uint32_t Object::GetDynamicAttrCount() const { return dynAttrs_->GetCount(); }

bool Object::SetUserData(void* owner, ObjectUserDataHandler* handler, bool flag) {
  UserData* data = userData_;
  // A block is allocated only when attaching with none present; allocation failure returns before
  // any existing attachment is changed.
  if (handler && !data) {
    AllocInfo info;
    info.StatId = StatMV_VM_Mem;
    data = static_cast<UserData*>(GlobalHeap->AllocInHeapOf(this, sizeof(UserData), &info));
    if (!data) return false;
    data->handler = nullptr;
  }
  // Re-setting the same handler does not notify it; a different one, or null, makes the previous
  // handler hear OnObjectDied once.
  if (userData_ && userData_->handler && userData_->handler != handler) {
    ObjectUserDataHandler* previous = userData_->handler;
    previous->object_ = nullptr;
    previous->OnObjectDied(userData_->owner, this);
  }
  if (!handler) {
    if (userData_) GlobalHeap->Free(userData_);
    userData_ = nullptr;
    return true;
  }
  // The existing block is reused when replacing, so only the first attach allocates.
  data->owner = owner;
  data->handler = handler;
  userData_ = data;
  handler->object_ = this;
  handler->OnUserDataSet(this, flag);
  return true;
}

void* Object::GetUserDataOwner() const { return userData_ ? userData_->owner : nullptr; }

// ---- Instance ----

Instance::Instance(InstanceTraits* traits) : Object(traits) { traits->InitSlots(this); }

// Runs before Object's destructor, while the traits reference is still held.
Instance::~Instance() { GetTraits()->ReleaseSlots(this); }

void Instance::Free() {
  // The traits are read before the destructor drops this object's reference. With a count above
  // one they outlive that drop, so the block can go onto their free list.
  Traits* traits = GetTraits();
  if (traits->GetRefCount() <= 1) {
    delete this;
    return;
  }
  this->~Instance();
  traits->PushFreeBlock(this);
}

void Instance::AS3Constructor(unsigned, const Value*) {}

}  // namespace Calyxa::Orl::AS3
