#pragma once
// The method table of a traits: the parent's entries first (copied with their references), then
// one entry per own method and two per accessor pair (the getter's, then the setter's). An entry
// is a native thunk, an unbound bytecode method, or a plain value.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Object;
class Traits;

class VTable : public HeapObject {
 public:
  // Remembers the traits and copies the entries of the parent's table, which must exist.
  explicit VTable(Traits* traits);
  VTable(const VTable&) = delete;
  VTable& operator=(const VTable&) = delete;

  // False when the parent's entries could not be copied (memory short).
  bool IsValid() const { return valid_; }
  Traits* GetTraits() const { return traits_; }
  size_t GetSize() const { return entries_.GetSize(); }
  const Value& GetEntry(size_t index) const { return entries_[index]; }
  // Grows the table to cover index (new entries undefined) and stores the value. False when
  // memory is short.
  bool SetEntry(size_t index, const Value& value);
  // Appends n undefined entries; returns the index of the first, or -1 when memory is short.
  int64_t Append(size_t n);

  // The entry as a new value: an unbound method becomes a method-table-index function of the
  // owning traits; anything else is copied.
  void GetMethod(Value& out, size_t index) const;
  // The entry bound to an object: a native thunk becomes a thunk closure, an unbound method a
  // method-table-index closure (with the super-table flag when the caller supplied this table
  // instead of the object's own); anything else is copied.
  void GetBoundMethod(Value& out, size_t index, Object* object, bool suppliedTable) const;

  void Visit(GcCollector* collector, GcVisitFn visit);

 private:
  Traits* traits_;  // the owner; not counted
  ValueArray entries_;
  bool valid_ = true;
};

}  // namespace Calyxa::Orl::AS3
