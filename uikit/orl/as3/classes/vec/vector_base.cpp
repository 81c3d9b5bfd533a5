/*
 * Implements the range-checked element access and the object protocol of the typed vectors on top
 * of the virtual element interface that TypedVector supplies, along with the string element moves
 * and the Vector.<T>(v) conversion. Index names become element indices first, and every other name
 * falls to ObjectInstance. A write passes the fixed check, then CheckCoerce, then StoreAt. Errors
 * are raised on the VM and reported by a false return, so callers test the result and the pending
 * exception.
 */
#include "uikit/orl/as3/classes/vec/vector_base.h"

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"


namespace Calyxa::Orl::AS3 {

namespace {

// Vectors take every whole index name up to 4294967295; the range check does the rest.
bool VectorIndexOfName(const Multiname& name, uint32_t& index) { return ElementIndexOfName(name, index, 0xFFFFFFFFu); }

}  // namespace

void StringElement::MakeNew(VM& vm, T& e) {
  e = vm.GetStringManager()->GetNullNode();
  e->AddRef();
}

// The new node gains its reference before the old one loses its own, so storing the node an
// element already holds never frees it in between.
void StringElement::Store(T& e, const Value& v) {
  ASStringNode* node = v.GetStringNode();
  node->AddRef();
  if (e) e->Release();
  e = node;
}

// Nulling the slot makes a second drop of the same slot do nothing.
void StringElement::Drop(T& e) {
  if (e) e->Release();
  e = nullptr;
}

bool StringElement::Coerce(VM& vm, const Value& in, Value& out) { return vm.GetStringClass()->Coerce(in, out); }

bool VectorBase::CheckFixed() {
  if (!fixed_) return true;
  VM& vm = GetVM();
  vm.ThrowRangeError(VM::Error(vm, 1126));
  return false;
}

// An error the coercion raised itself is kept; 1034 is raised only when it refused without one.
bool VectorBase::CheckCoerce(const Value& in, Value& out) {
  if (CoerceElement(in, out)) return true;
  VM& vm = GetVM();
  if (!vm.IsExceptionPending()) vm.ThrowTypeError(VM::Error(vm, 1034));
  return false;
}

// Resize fails both on short memory and past kMaxLength. For a Number vector that cap is 2^30 / 8
// = 134217728 elements, so a length of 200000000 gives MemoryError 1000.
bool VectorBase::SetLength(uint64_t length) {
  if (!CheckFixed()) return false;
  if (Resize(length)) return true;
  VM& vm = GetVM();
  vm.ThrowMemoryError(VM::Error(vm, 1000));
  return false;
}

bool VectorBase::Set(uint64_t index, const Value& value) {
  VM& vm = GetVM();
  const uint64_t length = GetLength();
  // With a length of 3, index 3 appends on a vector that is not fixed and index 4 raises
  // RangeError 1125; a fixed vector refuses index 3 as well.
  if (index > length || (fixed_ && index == length)) {
    vm.ThrowRangeError(VM::Error(vm, 1125));
    return false;
  }
  // A write at the length appends first; the new element stays if the coercion then refuses.
  if (index == length && !Resize(length + 1)) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return false;
  }
  Value coerced;
  if (!CheckCoerce(value, coerced)) return false;
  StoreAt(index, coerced);
  return true;
}

bool VectorBase::Get(uint64_t index, Value& out) {
  if (index >= GetLength()) {
    VM& vm = GetVM();
    vm.ThrowRangeError(VM::Error(vm, 1125));
    return false;
  }
  GetValue(index, out);
  return true;
}

bool VectorBase::Fill(const Value& source) {
  VM& vm = GetVM();
  if (!CheckFixed()) return false;
  // A class object has class traits and is refused like a non-object. These false returns raise
  // nothing, so VectorClass::Call raises TypeError 1034 for them.
  if (!source.IsObject() || !source.GetObject() || source.GetObject()->GetTraits()->IsClassTraits()) return false;
  auto append = [&](const Value& element) {
    Value coerced;
    if (!CheckCoerce(element, coerced)) return false;
    if (PushValue(coerced)) return true;
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return false;
  };
  if (ArrayInstance* array = AsArray(source)) {
    const SparseArray& storage = array->GetStorage();
    // A length far beyond the buffer's cap fails at once instead of after billions of holes.
    if (storage.GetLength() > kMaxVectorBytes) {
      vm.ThrowMemoryError(VM::Error(vm, 1000));
      return false;
    }
    for (uint64_t i = 0; i < storage.GetLength(); ++i) {
      if (!append(storage.At(i))) break;
    }
  } else if (VectorBase* vector = AsVector(source)) {
    const uint64_t length = vector->GetLength();
    Value element;
    for (uint64_t i = 0; i < length; ++i) {
      vector->GetValue(i, element);
      // The first refused element stops the copy; the elements appended before it stay, and the
      // pending error makes the result false.
      if (!append(element)) break;
    }
  } else {
    return false;
  }
  return !vm.IsExceptionPending();
}

// An index name never falls back to a named property: past the length it raises RangeError 1125
// through Get.
bool VectorBase::GetProperty(const Multiname& name, Value& out) {
  uint32_t index = 0;
  if (VectorIndexOfName(name, index)) return Get(index, out);
  return ObjectInstance::GetProperty(name, out);
}

bool VectorBase::SetProperty(const Multiname& name, const Value& value) {
  uint32_t index = 0;
  if (VectorIndexOfName(name, index)) return Set(index, value);
  // Only vectors of an element class refuse new names (ReferenceError 1056); the int, uint, Number
  // and String vectors pass them on to ObjectInstance.
  if (GetTraits()->GetTypeCode() == Traits::Type_VectorObject) {
    VM& vm = GetVM();
    vm.ThrowReferenceError(VM::Error(vm, 1056));
    return false;
  }
  return ObjectInstance::SetProperty(name, value);
}

bool VectorBase::HasProperty(const Multiname& name, bool ownOnly) {
  uint32_t index = 0;
  if (VectorIndexOfName(name, index)) return index < GetLength();
  return ObjectInstance::HasProperty(name, ownOnly);
}

bool VectorBase::DeleteProperty(const Multiname& name) {
  uint32_t index = 0;
  if (!VectorIndexOfName(name, index)) return ObjectInstance::DeleteProperty(name);
  // An index at or past the length reports false without an error, before the fixed check is made.
  if (index >= GetLength()) return false;
  // Deleting shortens the vector, which a fixed one never allows.
  if (!CheckFixed()) return false;
  RemoveAt(index);
  return true;
}

// Enumeration cursors run from 1 to the length, cursor i naming element i - 1: cursor 1 gives "0",
// while cursor 0 or one past the length gives builtin string 0.
ASString VectorBase::GetNameAt(uint32_t index) {
  ASString text = GetVM().GetBuiltin(0);
  if (index == 0 || index > GetLength()) return text;
  Value(uint32_t(index - 1)).ToString(text);
  return text;
}

// For a length of 2 the cursor goes 0, 1, 2 and then 0, which ends the walk.
uint32_t VectorBase::GetNextIndex(uint32_t index) { return index < GetLength() ? index + 1 : 0; }

void VectorBase::GetValueAt(uint32_t index, Value& out) {
  // Cursor 0 leaves out as it was.
  if (index > 0) Get(index - 1, out);
}

void VectorBase::AS3Constructor(unsigned argc, const Value* argv) {
  if (argc >= 1) {
    uint32_t length = 0;
    if (!argv[0].ToUInt32(length) || !SetLength(length)) return;
  }
  // The flag is set only after SetLength, which a fixed vector would refuse; a failed length
  // conversion or resize returns before the flag is read.
  if (argc >= 2) fixed_ = argv[1].ToBoolean();
}

void VectorClass::Call(const Value&, Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  if (argc != 1) {
    vm.ThrowRangeError(VM::Error(vm, 1112));
    return;
  }
  const Value& source = argv[0];
  InstanceTraits* instances = GetClassTraits()->GetInstanceTraits();
  // undefined, null and a vector of exactly this class come back as they are, without a copy; any
  // other vector kind is converted element by element.
  if (source.IsUndefined() || source.IsNullObject() ||
      (source.IsObject() && source.GetObject()->GetTraits() == static_cast<Traits*>(instances))) {
    result.Assign(source);
    return;
  }
  Value made;
  instances->MakeInstance(made);
  VectorBase* vector = AsVector(made);
  // MakeInstance can give null when no instance memory is found, and AsVector turns that into this
  // MemoryError.
  if (!vector) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  if (vector->Fill(source)) {
    result.Swap(made);
  } else if (!vm.IsExceptionPending()) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
  }
}

VectorBase* AsVector(const Value& v) {
  if (!v.IsObject() || !v.GetObject()) return nullptr;
  const Traits* traits = v.GetObject()->GetTraits();
  const uint32_t code = traits->GetTypeCode();
  // The type code range is checked before the dynamic_cast. Class objects are excluded because a
  // vector class of an element class carries the same type code as its instances.
  if (traits->IsClassTraits() || code < Traits::Type_VectorInt || code > Traits::Type_VectorObject) return nullptr;
  return dynamic_cast<VectorBase*>(v.GetObject());
}

}  // namespace Calyxa::Orl::AS3
