#pragma once
// Where a property named by a multiname lives: a declared slot of the holder's traits, a dynamic
// attribute of the holder, or nowhere. Declared slots come first; only names in the public
// namespace are looked for among dynamic attributes.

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
  enum Tag : uintptr_t { Tag_Slot = 0, Tag_Dynamic = 1, Tag_Object = 2 };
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
  void Clear();

  // Declared slots of the value's traits, then its dynamic attributes.
  static void FindOnValue(PropRef& out, VM& vm, const Value& value, const Multiname& name, Mode mode);
  static void FindDynamic(PropRef& out, VM& vm, Object* object, Traits* traits, const Multiname& name, Mode mode);

  // Reads through the reference. False when nothing was read (an exception may be pending).
  bool GetValue(VM& vm, Value& out, bool unbound = false) const;
  // Writes through the reference: a declared slot by its binding, a dynamic attribute in place.
  bool SetValue(VM& vm, const Value& value) const;

 private:
  uintptr_t Pointer() const { return ref_ & ~uintptr_t(3); }

  uintptr_t ref_ = 0;
  uint64_t slotIndex_ = uint64_t(-1);
  Value holder_;
};

}  // namespace Calyxa::Orl::AS3
