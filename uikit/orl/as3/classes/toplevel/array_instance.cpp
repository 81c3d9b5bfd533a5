/*
 * Routes each property name of an Array instance either to its SparseArray elements or to the
 * ordinary dynamic properties. ElementIndexOfName makes the choice for every get, set, has, delete
 * and reference lookup. Enumeration shares one position space: positions 1 to length stand for
 * indices 0 to length - 1, and later positions are the dynamic properties, offset by length. The
 * constructor reads one numeric argument as a length and anything else as elements. The class
 * object writes its five sort constants into the memory just past Class, where kArrayClassMembers
 * reads them by offset.
 */
#include "uikit/orl/as3/classes/toplevel/array_instance.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/array_methods.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/prop_ref.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

namespace {

// The MemoryError is raised only when no exception is already pending, so an earlier error is not
// replaced.
void ThrowIfShort(VM& vm, bool stored) {
  if (!stored && !vm.IsExceptionPending()) vm.ThrowMemoryError(VM::Error(vm, 1000));
}

}  // namespace

// An attribute name is never an index.
bool ElementIndexOfName(const Multiname& name, uint32_t& index, uint32_t largest) {
  if (name.IsAttribute()) return false;
  const Value& v = name.GetName();
  switch (v.GetKind()) {
    case Value::Kind_Int:
      if (v.AsInt() < 0) return false;
      index = uint32_t(v.AsInt());
      break;
    case Value::Kind_UInt:
      // Any uint is accepted here; the final check drops values above largest, so 4294967295
      // becomes an ordinary name.
      index = v.AsUInt();
      break;
    case Value::Kind_Number: {
      // Only whole numbers name elements: 2.7, -1 and NaN are ordinary names.
      const double d = v.AsNumber();
      // The range test comes before the cast, so the conversion to uint32_t is always in range.
      // NaN fails the range test because both comparisons are false.
      if (!(d >= 0 && d <= double(largest)) || d != std::floor(d)) return false;
      index = uint32_t(d);
      break;
    }
    case Value::Kind_String:
      if (v.IsNullString() || !StrictArrayIndexFromText(v.GetStringNode(), index)) return false;
      break;
    default:
      return false;
  }
  // This bound applies to the int and string cases too, not only to Number.
  return index <= largest;
}

// Weak elements are not reported to the collector, so an array alone does not keep them alive.
void ArrayInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Instance::VisitChildren(collector, visit);
  storage_.ForEachValue([&](Value& v) {
    if (!v.IsWeak()) Value::VisitChild(collector, v, visit);
  });
}

bool ArrayInstance::Append(const Value& v) { return storage_.PushBack(v); }

bool ArrayInstance::AppendMoved(Value& v) { return storage_.AppendFromStack(&v, 1); }

// An index always reads from storage and returns true, even for a hole or past the end, which give
// undefined.
bool ArrayInstance::GetProperty(const Multiname& name, Value& out) {
  uint32_t index = 0;
  if (ArrayIndexOfName(name, index)) {
    out.Assign(storage_.At(index));
    return true;
  }
  return Instance::GetProperty(name, out);
}

// A write by index can grow the array: setting "5" on a two-element array makes the length 6.
bool ArrayInstance::SetProperty(const Multiname& name, const Value& value) {
  uint32_t index = 0;
  if (!ArrayIndexOfName(name, index)) return Instance::SetProperty(name, value);
  return SetElement(index, value);
}

bool ArrayInstance::SetElement(uint32_t index, const Value& value) {
  const bool stored = storage_.Set(index, value);
  ThrowIfShort(GetVM(), stored);
  return stored;
}

// The answer is the length test alone, so a hole at 3 counts as present and index 6 of a length-6
// array does not.
bool ArrayInstance::HasProperty(const Multiname& name, bool ownOnly) {
  uint32_t index = 0;
  if (ArrayIndexOfName(name, index)) return index < storage_.GetLength();
  return Instance::HasProperty(name, ownOnly);
}

// Past the length nothing is deleted and the answer is false.
bool ArrayInstance::DeleteProperty(const Multiname& name) {
  uint32_t index = 0;
  if (!ArrayIndexOfName(name, index)) return Instance::DeleteProperty(name);
  if (index >= storage_.GetLength()) return false;
  storage_.DeleteRange(index, 1, true);
  return true;
}

// With length 10, position 3 names "2" and position 12 is the dynamic property at position 2.
ASString ArrayInstance::GetNameAt(uint32_t index) {
  const uint64_t length = storage_.GetLength();
  if (index == 0) return GetVM().GetBuiltin(0);
  if (index <= length) {
    Value name(uint32_t(index - 1));
    ASString text = GetVM().GetBuiltin(0);
    name.ToString(text);
    return text;
  }
  return Instance::GetNameAt(uint32_t(index - length));
}

// For positions up to the length, storage is asked for the next index after position - 1, so
// position 0 starts the search at -1. When no element remains, the dynamic properties start from
// their first position.
uint32_t ArrayInstance::GetNextIndex(uint32_t index) {
  const uint64_t length = storage_.GetLength();
  uint32_t dynamicFrom = 0;
  if (index <= length) {
    const int64_t next = storage_.NextIndex(int64_t(index) - 1);
    if (next != SparseArray::kNoIndex) return uint32_t(next + 1);
  } else {
    dynamicFrom = uint32_t(index - length);
  }
  // A zero from Instance means there are no further dynamic properties, and enumeration ends.
  const uint32_t dynamicNext = Instance::GetNextIndex(dynamicFrom);
  // Positions are 32-bit: the dynamic properties of an array of nearly 2^32 elements lie beyond
  // reach of enumeration.
  if (dynamicNext == 0 || dynamicNext > UINT32_MAX - length) return 0;
  return uint32_t(dynamicNext + length);
}

// Position 0 leaves out unchanged.
void ArrayInstance::GetValueAt(uint32_t index, Value& out) {
  const uint64_t length = storage_.GetLength();
  if (index == 0) return;
  if (index <= length) {
    out.Assign(storage_.At(index - 1));
    return;
  }
  Instance::GetValueAt(uint32_t(index - length), out);
}

// A name that is not an index goes to the ordinary dynamic property lookup. For an index with no
// stored element, out is left unchanged.
void ArrayInstance::FindDynamicProperty(PropRef& out, const Multiname& name) {
  uint32_t index = 0;
  if (!ArrayIndexOfName(name, index)) {
    Instance::FindDynamicProperty(out, name);
    return;
  }
  // A hole has no value to refer to: writes to it go through SetProperty.
  if (Value* element = storage_.Find(index)) out.SetDynamic(element, BorrowedObjectValue(this).Get());
}

// A single numeric argument is a length; 4294967297 wraps to a length of 1. Any other arguments,
// such as a single "3", become the elements.
void ArrayInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  if (argc == 1 && argv[0].IsNumeric()) {
    double length = 0;
    argv[0].ToNumber(length);
    if (!std::isfinite(length) || length != std::trunc(length) || length < 0) {
      vm.ThrowRangeError(VM::Error(vm, 1005));
      return;
    }
    // Whole lengths wrap modulo 2^32 (4294967296 gives 0); -0 gives 0.
    const double wrapped = std::fmod(length, 4294967296.0);
    storage_.Resize(uint64_t(wrapped));
    return;
  }
  // A failed append raises MemoryError 1000 unless an exception is already pending.
  ThrowIfShort(vm, storage_.AppendValues(argc, argv));
}

// Writes 1, 2, 4, 8 and 16 into five uint32 slots just past the Class fields. The object must be
// allocated with at least 20 bytes beyond sizeof(Class) for these writes and for
// kArrayClassMembers' reads.
ArrayClass::ArrayClass(ClassTraits* traits) : Class(traits) {
  static constexpr uint32_t kConstants[5] = {1, 2, 4, 8, 16};
  uint32_t* slots = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(this) + kConstantsOffset);
  for (size_t i = 0; i < 5; ++i) slots[i] = kConstants[i];
}

// Array called as a function constructs exactly as new does, with the same arguments.
void ArrayClass::Call(const Value&, Value& result, unsigned argc, Value* argv) { Construct(result, argc, argv); }

// The prototype functions are added before the base class sets up the prototype.
void ArrayClass::InitPrototype(Object* prototype) {
  for (const MethodThunkEntry& entry : kArrayPrototype) AddPrototypeFunction(*prototype, entry);
  Class::InitPrototype(prototype);
}

// The offsets step by 4, one uint32 each, in the same order as the constructor's values:
// CASEINSENSITIVE is 1 and NUMERIC is 16.
const MemberSlotEntry kArrayClassMembers[5] = {
    {"CASEINSENSITIVE", nullptr, PackMember(ArrayClass::kConstantsOffset, 7, true)},
    {"DESCENDING", nullptr, PackMember(ArrayClass::kConstantsOffset + 4, 7, true)},
    {"UNIQUESORT", nullptr, PackMember(ArrayClass::kConstantsOffset + 8, 7, true)},
    {"RETURNINDEXEDARRAY", nullptr, PackMember(ArrayClass::kConstantsOffset + 12, 7, true)},
    {"NUMERIC", nullptr, PackMember(ArrayClass::kConstantsOffset + 16, 7, true)},
};

// The Array class object is rejected even though its traits report the Array type code, because
// its traits are class traits.
ArrayInstance* AsArray(const Value& v) {
  if (!v.IsObject() || !v.GetObject()) return nullptr;
  Object* object = v.GetObject();
  const Traits* traits = object->GetTraits();
  if (traits->GetTypeCode() != Traits::Type_Array || traits->IsClassTraits()) return nullptr;
  return dynamic_cast<ArrayInstance*>(object);
}

}  // namespace Calyxa::Orl::AS3
