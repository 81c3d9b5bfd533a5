/*
 * Resolves where a property named by a multiname lives on a value, an object, a scope entry or a
 * list of global objects, records it in a PropRef, and reads or writes through that reference. The
 * search order is declared slots, then dynamic attributes when the traits are dynamic, then the
 * prototype of each traits in the parent chain, and on the FindBeyondSlots path a function
 * object's captured scopes last. One Searched record is shared by a whole lookup so that repeated
 * prototypes are skipped, and a nesting counter bounds recursion through a prototype's own
 * prototypes. Each step stops as soon as the VM has an exception pending. The VM property readers
 * at the end are built on these lookups.
 */
#include "uikit/orl/as3/vm/prop_ref.h"

#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vtable.h"

namespace Calyxa::Orl::AS3 {

namespace {

// A prototype is itself searched with its own prototypes; class prototypes are plain objects, so
// the nesting stays shallow, but the bound keeps a chain that scripts shaped finite.
constexpr unsigned kMaxPrototypeNesting = 16;

// Only XML instances qualify, because the XML class object has class traits with the same type
// code.
bool IsXMLInstance(const Traits* traits) { return traits->GetTypeCode() == Traits::Type_XML && !traits->IsClassTraits(); }

bool DynamicAllowed(Object* object, const Traits* traits, PropRef::Mode mode) {
  // A primitive has no object and therefore no dynamic attributes. In method-call mode an XML
  // instance is excluded so that its child elements cannot hide a method its prototype holds.
  return object && traits->IsDynamic() && (mode != PropRef::Mode_MethodCall || !IsXMLInstance(traits));
}

FunctionObject* AsFunctionObject(Object* object) {
  if (!object) return nullptr;
  const Traits* traits = object->GetTraits();
  // The Function class object itself has class traits and yields null, so only function instances
  // have their captured scopes searched.
  if (traits->GetTypeCode() != Traits::Type_Function || traits->IsClassTraits()) return nullptr;
  return dynamic_cast<FunctionObject*>(object);
}

// The prototype object of the class that a traits describes: of its class for instance traits,
// of Class for class traits.
Object* PrototypeOf(Traits* traits) {
  // Any traits that are not class traits are treated as InstanceTraits.
  Class* classObject = traits->IsClassTraits() ? traits->GetClassObject() : static_cast<InstanceTraits*>(traits)->GetClass();
  return classObject ? classObject->GetPrototype() : nullptr;
}

// The prototypes one lookup has searched: every prototype of a class is a plain Object whose own
// chain ends in Object's prototype, which a long chain would otherwise search at every level.
struct Searched {
  // Only the first eight prototypes are remembered. Any prototype met after that is searched again
  // each time it recurs, which costs time but gives the same answer.
  static constexpr unsigned kRemembered = 8;
  const Object* prototypes[kRemembered];
  unsigned count = 0;

  bool Contains(const Object* p) const {
    for (unsigned i = 0; i < count; ++i) {
      if (prototypes[i] == p) return true;
    }
    return false;
  }
  void Add(const Object* p) {
    if (count < kRemembered) prototypes[count++] = p;
  }
};

void FindOnObjectAt(PropRef& out, VM& vm, Object* object, const Multiname& name, PropRef::Mode mode, unsigned nesting,
                    Searched& searched);

// The prototypes of a traits chain, from the traits up; stops at the object itself.
void FindOnPrototypes(PropRef& out, VM& vm, Traits* traits, const Object* self, const Multiname& name, PropRef::Mode mode,
                      unsigned nesting, Searched& searched) {
  // Nesting counts how many prototypes deep this search is; past 16 levels nothing more is
  // searched.
  if (nesting > kMaxPrototypeNesting) return;
  unsigned steps = 0;
  // The steps counter stops the parent walk after Traits::kMaxChainDepth traits, whatever the
  // chain's length.
  for (Traits* t = traits; t && steps++ < Traits::kMaxChainDepth; t = t->GetParent()) {
    Object* prototype = PrototypeOf(t);
    if (vm.IsExceptionPending()) return;
    if (!prototype) continue;
    // When an object is its own class's prototype, searching it again would recurse on itself, so
    // the whole walk ends here rather than moving to the next parent.
    if (prototype == self) return;
    // A prototype searched before misses again: its properties are plain values.
    if (searched.Contains(prototype)) continue;
    searched.Add(prototype);
    // The prototype is searched like any object, slots first, and it becomes the holder of
    // whatever is found there.
    FindOnObjectAt(out, vm, prototype, name, mode, nesting + 1, searched);
    if (out.IsFound() || vm.IsExceptionPending()) return;
  }
}

void FindOnObjectAt(PropRef& out, VM& vm, Object* object, const Multiname& name, PropRef::Mode mode, unsigned nesting,
                    Searched& searched) {
  Traits* traits = object->GetTraits();
  uint64_t index = 0;
  // Because the holder is the object being searched, a property found on a prototype records the
  // prototype as its holder, not the original receiver.
  if (SlotInfo* slot = traits->FindSlot(name, &index, object)) {
    out.SetSlot(slot, index, BorrowedObjectValue(object).Get());
    return;
  }
  if (vm.IsExceptionPending()) return;
  if (DynamicAllowed(object, traits, mode)) {
    object->FindDynamicProperty(out, name);
    if (out.IsFound() || vm.IsExceptionPending()) return;
  }
  // Own-only mode stops here, after the object's own slots and dynamic attributes.
  if (mode == PropRef::Mode_OwnOnly) return;
  FindOnPrototypes(out, vm, traits, object, name, mode, nesting, searched);
}

}  // namespace

namespace {

// FindBeyondSlots with the prototypes this lookup has already searched (several objects searched in
// one lookup, such as the script globals, share Object's prototype: it is searched once).
void FindBeyondSlotsIn(PropRef& out, VM& vm, Object* object, Traits* traits, const Multiname& name, PropRef::Mode mode,
                       Searched& searched) {
  if (DynamicAllowed(object, traits, mode)) {
    object->FindDynamicProperty(out, name);
    if (out.IsFound() || vm.IsExceptionPending()) return;
  }
  if (mode == PropRef::Mode_OwnOnly) return;
  // Nesting starts at zero here because this is the top level of a lookup.
  FindOnPrototypes(out, vm, traits, object, name, mode, 0, searched);
  if (out.IsFound() || vm.IsExceptionPending()) return;
  if (FunctionObject* function = AsFunctionObject(object)) {
    const ValueArray& scopes = function->GetScopes();
    // For an empty scope array a null pointer and a count of zero are passed, so nothing is
    // searched. Each captured scope is searched in full mode from the last to the first.
    PropRef::FindInValues(out, vm, scopes.GetSize() ? &scopes[0] : nullptr, scopes.GetSize(), name);
  }
}

void FindInScopeValueIn(PropRef& out, VM& vm, const Value& entry, const Multiname& name, PropRef::Mode mode,
                        Searched& searched) {
  Traits* traits = vm.GetInstanceTraitsOfValue(entry);
  Object* object = entry.IsObject() ? entry.GetObject() : nullptr;
  // A value with no traits leaves out untouched.
  if (!traits) return;
  uint64_t index = 0;
  if (SlotInfo* slot = traits->FindSlot(name, &index, object)) {
    out.SetSlot(slot, index, entry);
    return;
  }
  if (vm.IsExceptionPending()) return;
  // A plain scope entry shows its declared slots only.
  if (!entry.IsWithScope() && traits->GetTypeCode() != Traits::Type_Global) return;
  // Searched by the name alone, whatever its namespace.
  FindBeyondSlotsIn(out, vm, object, traits, name, mode, searched);
}

}  // namespace

// After the declared slots: the dynamic attributes, then (unless own properties only) the
// prototypes, then a function's captured scopes.
void PropRef::FindBeyondSlots(PropRef& out, VM& vm, Object* object, Traits* traits, const Multiname& name, Mode mode) {
  Searched searched;
  FindBeyondSlotsIn(out, vm, object, traits, name, mode, searched);
}

void PropRef::SetSlot(SlotInfo* slot, uint64_t index, const Value& holder) {
  // The tag lives in the low two bits, so each stored pointer must be at least 4-byte aligned;
  // Pointer() masks those bits off again.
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

void PropRef::SetXMLMatch(Object* node, const Value& holder) {
  ref_ = reinterpret_cast<uintptr_t>(node) | Tag_XML;
  slotIndex_ = uint64_t(-1);
  holder_ = holder;
}

void PropRef::Clear() {
  // IsFound needs both a defined holder and a nonzero pointer, so clearing either one would be
  // enough, but both are reset.
  ref_ = 0;
  slotIndex_ = uint64_t(-1);
  holder_.SetUndefined();
}

void PropRef::FindOnValue(PropRef& out, VM& vm, const Value& value, const Multiname& name, Mode mode) {
  Traits* traits = vm.GetInstanceTraitsOfValue(value);
  // A primitive gets a null object but the traits of its class. This lets true.constructor reach
  // Boolean's prototype through FindDynamic.
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  if (!traits) return;
  uint64_t index = 0;
  if (SlotInfo* slot = traits->FindSlot(name, &index, object)) {
    out.SetSlot(slot, index, value);
    return;
  }
  if (vm.IsExceptionPending()) return;
  // Because this goes through FindDynamic, a non-public name that has no declared slot is not
  // found.
  FindDynamic(out, vm, object, traits, name, mode);
}

void PropRef::FindOnObject(PropRef& out, VM& vm, Object* object, const Multiname& name, Mode mode) {
  Searched searched;
  // A null object leaves out unchanged.
  if (object) FindOnObjectAt(out, vm, object, name, mode, 0, searched);
}

void PropRef::FindDynamic(PropRef& out, VM& vm, Object* object, Traits* traits, const Multiname& name, Mode mode) {
  // Only public names are dynamic or inherited through prototypes.
  if (!name.ContainsNamespace(*vm.GetPublicNamespace())) return;
  FindBeyondSlots(out, vm, object, traits, name, mode);
}

void PropRef::FindInScopeValue(PropRef& out, VM& vm, const Value& entry, const Multiname& name, Mode mode) {
  Searched searched;
  FindInScopeValueIn(out, vm, entry, name, mode, searched);
}

void PropRef::FindInValues(PropRef& out, VM& vm, const Value* values, size_t count, const Multiname& name) {
  // The loop counts down from count−1 to 0, so the last value (the innermost scope) is searched
  // first and the first match wins. A count of zero does nothing.
  for (size_t i = count; i-- > 0;) {
    FindInScopeValue(out, vm, values[i], name, Mode_Full);
    if (out.IsFound() || vm.IsExceptionPending()) return;
  }
}

void PropRef::FindInObjects(PropRef& out, VM& vm, Object* const* objects, size_t count, const Multiname& name,
                            const Traits* owner) {
  Searched searched;
  // When owner is given, objects from a different ABC file than the owner's are skipped.
  const VMAbcFile* ownerFile = owner ? owner->GetAbcFile() : nullptr;
  for (size_t i = 0; i < count; ++i) {
    Object* object = objects[i];
    if (!object) continue;
    if (owner && object->GetTraits()->GetAbcFile() != ownerFile) continue;
    // One Searched is shared by all the global objects, so a prototype reached from several of
    // them, such as Object's, is searched only once.
    FindInScopeValueIn(out, vm, BorrowedObjectValue(object).Get(), name, Mode_Full, searched);
    if (out.IsFound() || vm.IsExceptionPending()) return;
  }
}

bool PropRef::GetValue(VM& vm, Value& out, bool unbound) const {
  if (!IsFound()) return false;
  switch (GetTag()) {
    case Tag_Slot:
      // The slot is read with no vtable, and unbound is passed through unchanged.
      return GetSlotInfo()->GetValue(vm, out, holder_, nullptr, unbound);
    case Tag_Dynamic:
      out.Assign(*GetDynamicValue());
      if (out.IsWeak()) out.MakeStrong();
      return true;
    case Tag_Object:
      out.AssignObject(reinterpret_cast<Object*>(Pointer()));
      return true;
    case Tag_XML:
      return false;
  }
  return false;
}

bool PropRef::SetValue(VM& vm, const Value& value) const {
  if (!IsFound()) return false;
  switch (GetTag()) {
    case Tag_Slot:
      return GetSlotInfo()->SetSlotValue(vm, value, holder_);
    case Tag_Dynamic:
      // The attribute is overwritten in place, without any type conversion.
      GetDynamicValue()->Assign(value);
      return true;
    case Tag_Object:
    case Tag_XML:
      return false;
  }
  return false;
}

// ---- reading properties ----

void VM::GetPropertyOfValue(bool& ok, const Value& value, const Multiname& name, Value& out) {
  // A non-null object answers through its own GetProperty, which its class may override. Only
  // primitives and null objects go through FindOnValue.
  if (value.IsObject() && value.GetObject()) {
    ok = value.GetObject()->GetProperty(name, out) && !IsExceptionPending();
    return;
  }
  PropRef ref;
  PropRef::FindOnValue(ref, *this, value, name, PropRef::Mode_Full);
  // The read succeeds only when a reference was found, reading through it succeeded, and no
  // exception is pending.
  ok = ref.IsFound() && ref.GetValue(*this, out) && !IsExceptionPending();
}

void VM::GetSuperProperty(bool& ok, Traits* owner, Value& out, const Value& receiver, const Multiname& name, bool bind) {
  ok = false;
  // Without an owner, the receiver's own traits are used. The search starts at their parent, so a
  // method the owner overrides resolves to the base class's version.
  Traits* base = owner ? owner : GetInstanceTraitsOfValue(receiver);
  Traits* parent = base ? base->GetParent() : nullptr;
  if (!parent) return;
  Object* object = receiver.IsObject() ? receiver.GetObject() : nullptr;
  uint64_t index = 0;
  SlotInfo* slot = parent->FindSlot(name, &index, object);
  if (!slot) return;
  VTable* table = parent->GetVTable();
  // The slot is read with the parent's vtable; when the parent has no vtable the read fails. When
  // bind is false the method comes back unbound.
  ok = table && slot->GetValue(*this, out, receiver, table, !bind) && !IsExceptionPending();
}

}  // namespace Calyxa::Orl::AS3
