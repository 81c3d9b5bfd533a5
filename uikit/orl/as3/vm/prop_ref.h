#pragma once
// Where a property named by a multiname lives: a declared slot of the holder's traits, a dynamic
// attribute of the holder, an object on its prototype chain, or nowhere. Declared slots come
// first; only names in the public namespace are looked for among dynamic attributes and
// prototypes, except on the with-scope and global entries of a scope search.

#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Multiname;
class Object;
class SlotInfo;
class Traits;
class VM;

class PropRef {
 public:
  // Tag_XML: a child or attribute of an XML holder matched the name; it is read through the
  // holder's GetProperty (the list of every match), never through the reference.
  enum Tag : uintptr_t { Tag_Slot = 0, Tag_Dynamic = 1, Tag_Object = 2, Tag_XML = 3 };
  // Mode_OwnOnly: no prototype chain; Mode_MethodCall: an XML instance's dynamic properties (its
  // child elements) are not searched, so method names reach its prototype.
  enum Mode : int { Mode_Full = 0, Mode_OwnOnly = 1, Mode_MethodCall = 2 };

  PropRef() = default;

  bool IsFound() const { return !holder_.IsUndefined() && Pointer() != 0; }
  Tag GetTag() const { return Tag(ref_ & 3); }
  SlotInfo* GetSlotInfo() const { return GetTag() == Tag_Slot ? reinterpret_cast<SlotInfo*>(Pointer()) : nullptr; }
  Value* GetDynamicValue() const { return GetTag() == Tag_Dynamic ? reinterpret_cast<Value*>(Pointer()) : nullptr; }
  uint64_t GetSlotIndex() const { return slotIndex_; }
  const Value& GetHolder() const { return holder_; }

  void SetSlot(SlotInfo* slot, uint64_t index, const Value& holder);
  void SetDynamic(Value* value, const Value& holder);
  void SetObject(Object* object, const Value& holder);
  void SetXMLMatch(Object* node, const Value& holder);
  void Clear();

  // Declared slots of the value's traits, then its dynamic attributes, its prototypes and, for a
  // function object, the scopes it captured.
  static void FindOnValue(PropRef& out, VM& vm, const Value& value, const Multiname& name, Mode mode);
  // The same for an object reached on a prototype chain.
  static void FindOnObject(PropRef& out, VM& vm, Object* object, const Multiname& name, Mode mode);
  // The dynamic and prototype part of FindOnValue.
  static void FindDynamic(PropRef& out, VM& vm, Object* object, Traits* traits, const Multiname& name, Mode mode);
  // One scope-stack entry: its declared slots; a with-scope or global entry also its dynamic
  // attributes (by the name alone) and prototypes.
  static void FindInScopeValue(PropRef& out, VM& vm, const Value& entry, const Multiname& name, Mode mode);
  // Scope values from the last to the first.
  static void FindInValues(PropRef& out, VM& vm, const Value* values, size_t count, const Multiname& name);
  // Global objects in list order; with owner traits, only those of the owner's ABC file.
  static void FindInObjects(PropRef& out, VM& vm, Object* const* objects, size_t count, const Multiname& name,
                            const Traits* owner = nullptr);

  // Reads through the reference. False when nothing was read (an exception may be pending).
  bool GetValue(VM& vm, Value& out, bool unbound = false) const;
  // Writes through the reference: a declared slot by its binding, a dynamic attribute in place.
  bool SetValue(VM& vm, const Value& value) const;

 private:
  static void FindBeyondSlots(PropRef& out, VM& vm, Object* object, Traits* traits, const Multiname& name, Mode mode);
  uintptr_t Pointer() const { return ref_ & ~uintptr_t(3); }

  uintptr_t ref_ = 0;
  uint64_t slotIndex_ = uint64_t(-1);
  Value holder_;
};

}  // namespace Calyxa::Orl::AS3
