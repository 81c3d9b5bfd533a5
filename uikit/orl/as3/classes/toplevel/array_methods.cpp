#include "uikit/orl/as3/classes/toplevel/array_methods.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

namespace {

ArrayInstance* ArrayOfThis(VM& vm, const Value& thisValue) {
  ArrayInstance* array = AsArray(thisValue);
  if (!array) vm.ThrowTypeError(VM::Error(vm, 1034));
  return array;
}

void ArrayPush(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ArrayInstance* array = ArrayOfThis(vm, thisValue);
  if (!array) return;
  if (!array->GetStorage().AppendValues(argc, argv)) {
    // Past the largest length nothing is appended.
    vm.ThrowRangeError(VM::Error(vm, 1005));
    return;
  }
  result.SetUInt32(array->GetLength());
}

void ArrayLengthGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (ArrayInstance* array = ArrayOfThis(vm, thisValue)) result.SetUInt32(array->GetLength());
}

// Shortening drops the elements at and above the new length; growing only makes holes.
void ArrayLengthSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  ArrayInstance* array = ArrayOfThis(vm, thisValue);
  uint32_t length = 0;
  if (array && argv[0].ToUInt32(length)) array->GetStorage().Resize(length);
}

// Appends count separators; false when the text would pass the cap.
bool AppendSeparators(StringBuffer& text, const ASString& separator, uint64_t count) {
  if (separator.IsEmpty() || count == 0) return true;
  if (count > (kMaxJoinBytes - text.GetSize()) / separator.GetSize()) return false;
  for (uint64_t i = 0; i < count; ++i) {
    if (!text.AppendText(separator.ToCStr(), ptrdiff_t(separator.GetSize()))) return false;
  }
  return true;
}

// The elements' texts between separators; holes, undefined, null and the null string add no
// text. The walk follows the stored elements, so the gaps between them cost one step each.
void JoinWith(VM& vm, ArrayInstance& array, const ASString& separator, Value& result) {
  const SparseArray& storage = array.GetStorage();
  StringBuffer text(vm.GetHeap());
  uint64_t separators = 0;
  bool fits = true;
  for (int64_t i = storage.NextIndex(SparseArray::kNoIndex); fits && i != SparseArray::kNoIndex; i = storage.NextIndex(i)) {
    const Value element(storage.At(uint64_t(i)));
    if (element.IsUndefined() || element.IsNullObject() || element.IsNullString()) continue;
    fits = AppendSeparators(text, separator, uint64_t(i) - separators);
    separators = uint64_t(i);
    ASString piece = vm.GetBuiltin(0);
    if (!element.ToString(piece)) return;
    fits = fits && piece.GetSize() <= kMaxJoinBytes - text.GetSize() && text.AppendText(piece.ToCStr(), ptrdiff_t(piece.GetSize()));
  }
  if (fits && storage.GetLength() > 0) fits = AppendSeparators(text, separator, storage.GetLength() - 1 - separators);
  if (!fits) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize()));
}

void ArrayJoin(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ArrayInstance* array = ArrayOfThis(vm, thisValue);
  if (!array) return;
  ASString separator = vm.MakeString(",");
  if (argc > 0 && !argv[0].ToString(separator)) return;
  JoinWith(vm, *array, separator, result);
}

// toLocaleString joins as toString does: the elements' own toLocaleString is not asked yet.
void ArrayToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ArrayInstance* array = ArrayOfThis(vm, thisValue);
  if (array) JoinWith(vm, *array, vm.MakeString(","), result);
}

}  // namespace

const MethodThunkEntry kArrayMethods[kArrayMethodCount] = {
    {&ArrayLengthGetter, kUntypedArgs, "length", nullptr, PackMethod(1, 0, 0), nullptr},
    {&ArrayLengthSetter, kUntypedArgs, "length", nullptr, PackMethod(2, 1, 1), nullptr},
    {&ArrayPush, kUntypedArgs, "push", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&ArrayJoin, kUntypedArgs, "join", nullptr, PackMethod(0, 0, 1, true), nullptr},
    {&ArrayPush, kUntypedArgs, "push", kAS3NamespaceURI, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&ArrayJoin, kUntypedArgs, "join", kAS3NamespaceURI, PackMethod(0, 0, 1, true), nullptr},
};

const MethodThunkEntry kArrayPrototype[2] = {
    {&ArrayToString, kUntypedArgs, "toLocaleString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&ArrayToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

}  // namespace Calyxa::Orl::AS3
