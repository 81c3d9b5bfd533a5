#pragma once
// The instance of Array: its elements in a SparseArray, named by array indices (0 to 2^32 - 2);
// every other name is an ordinary dynamic property. Holes read as undefined. And the Array class
// object: the five sort constants, the constructor, which Array called as a function runs too.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/sparse_array.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ArrayInstance : public Instance {
 public:
  explicit ArrayInstance(InstanceTraits* traits) : Instance(traits) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  SparseArray& GetStorage() { return storage_; }
  const SparseArray& GetStorage() const { return storage_; }
  uint32_t GetLength() const { return uint32_t(storage_.GetLength()); }
  // Element i, or undefined for a hole or past the end.
  const Value& At(uint32_t i) const { return storage_.At(i); }
  // Appends a copy, or moves the value in (it is left undefined). False when memory is short or
  // the length would pass the largest array length.
  bool Append(const Value& v);
  bool AppendMoved(Value& v);
  // Element index (at most 0xFFFFFFFE) set to a copy of the value, as a write by that index's name
  // does; false, with MemoryError 1000 pending, when memory is short.
  bool SetElement(uint32_t index, const Value& value);

  bool GetProperty(const Multiname& name, Value& out) override;
  bool SetProperty(const Multiname& name, const Value& value) override;
  // An index name is present below the length, holes included.
  bool HasProperty(const Multiname& name, bool ownOnly) override;
  // Deleting an index makes a hole and keeps the length.
  bool DeleteProperty(const Multiname& name) override;
  // Positions 1 to length name the indices 0 to length - 1 (only those holding an element or a
  // hole of the dense run are visited); positions beyond continue with the dynamic properties.
  ASString GetNameAt(uint32_t index) override;
  uint32_t GetNextIndex(uint32_t index) override;
  void GetValueAt(uint32_t index, Value& out) override;
  void FindDynamicProperty(PropRef& out, const Multiname& name) override;
  // One numeric argument is a length (RangeError 1005 unless a whole number from 0 to 2^32 - 1);
  // any other arguments are the elements.
  void AS3Constructor(unsigned argc, const Value* argv) override;

 private:
  SparseArray storage_;
};

// The Array class object: the sort constants follow the class object's fields, and a call
// constructs as new does.
class ArrayClass : public Class {
 public:
  static constexpr unsigned kConstantsOffset = sizeof(Class);
  explicit ArrayClass(ClassTraits* traits);
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void InitPrototype(Object* prototype) override;
};

// CASEINSENSITIVE, DESCENDING, UNIQUESORT, RETURNINDEXEDARRAY and NUMERIC: read-only uints.
extern const MemberSlotEntry kArrayClassMembers[5];

// The Array instance behind an Array value, or null for any other value.
ArrayInstance* AsArray(const Value& v);

// The element index a property name gives: a String of digits without a leading zero, an int or
// uint, or a whole Number, from 0 to largest. False for an attribute and any other name.
bool ElementIndexOfName(const Multiname& name, uint32_t& index, uint32_t largest);
// Array indices run from 0 to 2^32 - 2.
inline bool ArrayIndexOfName(const Multiname& name, uint32_t& index) { return ElementIndexOfName(name, index, 0xFFFFFFFEu); }

}  // namespace Calyxa::Orl::AS3
