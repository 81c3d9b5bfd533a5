#pragma once
// The instance of Array: its elements in one dense run of values (index i is element i, the
// length is the element count). Element reads past the end give undefined.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ArrayInstance : public Instance {
 public:
  explicit ArrayInstance(InstanceTraits* traits) : Instance(traits) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  uint32_t GetLength() const { return uint32_t(elements_.GetSize()); }
  // Element i, or undefined past the end.
  const Value& At(uint32_t i) const { return i < elements_.GetSize() ? elements_[i] : Value::GetUndefined(); }
  // Appends a copy, or moves the value in (it is left undefined). False when memory is short or
  // the length would pass the largest array length.
  bool Append(const Value& v);
  bool AppendMoved(Value& v);

  // Index names read and write elements; every other name goes the way of a plain object.
  bool GetProperty(const Multiname& name, Value& out) override;
  bool SetProperty(const Multiname& name, const Value& value) override;

 private:
  ValueArray elements_;
};

// The Array instance behind an Array value, or null for any other value.
ArrayInstance* AsArray(const Value& v);

}  // namespace Calyxa::Orl::AS3
