/*
 * VectorSort<E> is the sort native of the typed vectors, built for the five element kinds. It
 * reads its single argument either as a compare function or as option bits, copies the elements
 * into sort items and orders them with SortItems, which also reports a duplicate when uniqueness
 * is asked. Finish, or SortKeys for int, uint and Number elements under the numeric option, then
 * writes the sorted values back into the receiver, or into a new vector of the same class. A
 * duplicate gives a null result. The sorted result is swapped into result only when no exception
 * is pending.
 */
#include "uikit/orl/as3/classes/vec/vector_sort.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/array_methods.h"
#include "uikit/orl/as3/classes/toplevel/array_sort.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_methods.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

// The sorted elements become the receiver's (its length follows their number; the fixed flag is
// not asked) or a new vector's. A failed key conversion or compare function leaves the receiver
// as it was: an element left out of the items must not be lost from it.
template <typename E, typename Item>
void Finish(VM& vm, TypedVector<E>& vector, const Value& thisValue, const std::vector<Item>& items, uint32_t options,
            bool duplicate, Value& result) {
  // A conversion or compare function that threw leaves the receiver untouched, since nothing has
  // been written to it yet.
  if (vm.IsExceptionPending()) return;
  if (duplicate) {
    result.SetNull();
    return;
  }
  if (options & Sort_ReturnIndexedArray) {
    Value made;
    VectorBase* out = NewVectorLike(vm, vector, made);
    // NewVectorLike has already left MemoryError 1000 pending.
    if (!out) return;
    for (const Item& item : items) {
      if (!out->PushValue(item.value)) {
        vm.RaiseMemoryError();
        return;
      }
    }
    result.Swap(made);
    return;
  }
  // Resizing to the item count restores the length even if a compare function shrank the vector in
  // the meantime.
  if (!vector.ResizeElements(items.size())) {
    vm.RaiseMemoryError();
    return;
  }
  for (size_t j = 0; j < items.size(); ++j) E::Store(vector.ElementAt(j), items[j].value);
  result.Assign(thisValue);
}

// Carries only the key: in SortKeys, the elements are rebuilt from the sorted keys.
struct KeyItem {
  double key;
  void Swap(KeyItem& other) { std::swap(key, other.key); }
};

template <typename E>
void SortKeys(VM& vm, TypedVector<E>& vector, const Value& thisValue, bool descending, bool unique, uint32_t options,
              Value& result) {
  using Element = typename E::T;
  const uint64_t count = vector.GetLength();
  std::vector<KeyItem> items(count);
  // Each int, uint or Number element converts to double without loss, so the key alone stands for
  // the element.
  for (uint64_t i = 0; i < count; ++i) items[i].key = double(vector.ElementAt(i));
  const bool duplicate = SortItems(
      items, unique, [&](const KeyItem& x, const KeyItem& y) { return descending ? x.key > y.key : x.key < y.key; },
      [](const KeyItem& x, const KeyItem& y) { return x.key == y.key; });
  // A duplicate under the unique option returns null before anything is written, so the receiver
  // keeps its order.
  if (duplicate) {
    result.SetNull();
    return;
  }
  TypedVector<E>* target = &vector;
  Value made;
  if (options & Sort_ReturnIndexedArray) {
    // NewVectorLike builds a vector of the receiver's own class, which is TypedVector<E> here;
    // when it fails, MemoryError is already pending.
    target = static_cast<TypedVector<E>*>(NewVectorLike(vm, vector, made));
    if (!target) return;
  }
  if (!target->ResizeElements(count)) {
    vm.RaiseMemoryError();
    return;
  }
  // Every key came from an element of this very type, so it converts back exactly.
  for (uint64_t j = 0; j < count; ++j) target->ElementAt(j) = Element(items[j].key);
  if (options & Sort_ReturnIndexedArray) {
    result.Swap(made);
  } else {
    result.Assign(thisValue);
  }
}

}  // namespace

template <typename E>
void VectorSort(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  // A receiver of another element kind fails the cast and raises 1034.
  auto* vector = dynamic_cast<TypedVector<E>*>(AsVector(thisValue));
  if (!vector) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  const Value& argument = argv[0];
  Value function;
  uint32_t options = 0;
  if (IsFunctionValue(argument) || argument.IsObject()) {
    // An object for which IsNoValue holds, such as null, leaves function undefined and options at
    // 0, so the default text order applies: {3,-0.5,1} sorts to <-0.5,1,3>.
    if (!IsNoValue(argument)) function = argument;
  } else {
    int32_t bits = 0;
    if (!argument.ToInt32(bits)) {
      // A conversion that threw keeps its own exception; 1034 is raised only when nothing is
      // pending.
      if (!vm.IsExceptionPending()) vm.ThrowTypeError(VM::Error(vm, 1034));
      return;
    }
    options = uint32_t(bits);
  }
  const uint64_t count = vector->GetLength();
  const bool descending = options & Sort_Descending;
  const bool unique = options & Sort_UniqueSort;
  Value made;
  if (!function.IsUndefined()) {
    std::vector<PlainSortItem> items(count);
    for (uint64_t i = 0; i < count; ++i) {
      vector->GetValue(i, items[i].value);
      // The item's index is stored as 32 bits, taken from the 64-bit position.
      items[i].index = uint32_t(i);
    }
    // A compare function has no options: no uniqueness check, no copy.
    SortItems(
        items, false, [&](const PlainSortItem& x, const PlainSortItem& y) { return CallCompareFunction(vm, function, x.value, y.value) < 0; },
        [](const PlainSortItem&, const PlainSortItem&) { return false; });
    // Options 0 and false are passed, so a compare function never yields a copy or a null.
    Finish(vm, *vector, thisValue, items, 0, false, made);
  } else if (options & Sort_Numeric) {
    // Only arithmetic element types take the key path. String and Object elements fall through to
    // the NumericSortItem path, which converts each element to a number.
    if constexpr (std::is_arithmetic_v<typename E::T>) {
      // int, uint and Number elements are their own keys: the items are the keys alone, and the
      // sorted keys are the sorted elements.
      SortKeys(vm, *vector, thisValue, descending, unique, options, made);
      if (!vm.IsExceptionPending()) result.Swap(made);
      return;
    }
    std::vector<NumericSortItem> items(count);
    for (uint64_t i = 0; i < count; ++i) {
      vector->GetValue(i, items[i].value);
      items[i].index = uint32_t(i);
      // A failed conversion returns before Finish, so the receiver and result stay unchanged.
      if (!items[i].value.ToNumber(items[i].key)) return;
    }
    const bool duplicate = SortItems(
        items, unique,
        [&](const NumericSortItem& x, const NumericSortItem& y) { return descending ? x.key > y.key : x.key < y.key; },
        [](const NumericSortItem& x, const NumericSortItem& y) { return x.key == y.key; });
    Finish(vm, *vector, thisValue, items, options, duplicate, made);
  } else {
    std::vector<StringSortItem> items(count);
    for (uint64_t i = 0; i < count; ++i) {
      StringSortItem& item = items[i];
      vector->GetValue(i, item.value);
      item.index = uint32_t(i);
      if (item.value.IsString()) {
        item.text = item.value;
      } else {
        // Starts from builtin string 0 and is overwritten by ToString. Non-string elements sort by
        // their text while keeping their original values.
        ASString text = vm.GetBuiltin(0);
        if (!item.value.ToString(text)) return;
        item.text.AssignString(text);
      }
    }
    const bool fold = options & Sort_CaseInsensitive;
    const bool collate = options & Sort_Collate;
    // The descending flag is folded into the comparison, so the same order drives both the
    // less-than test and the equality test used for uniqueness.
    const auto order = [&](const StringSortItem& x, const StringSortItem& y) {
      return SortStringCompare(x.Text(), y.Text(), descending, fold, collate);
    };
    const bool duplicate = SortItems(
        items, unique, [&](const StringSortItem& x, const StringSortItem& y) { return order(x, y) < 0; },
        [&](const StringSortItem& x, const StringSortItem& y) { return order(x, y) == 0; });
    Finish(vm, *vector, thisValue, items, options, duplicate, made);
  }
  if (!vm.IsExceptionPending()) result.Swap(made);
}

// These five explicit instantiations are the only kinds built from this file's template.
template void VectorSort<IntElement>(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*);
template void VectorSort<UIntElement>(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*);
template void VectorSort<NumberElement>(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*);
template void VectorSort<StringElement>(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*);
template void VectorSort<ObjectElement>(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*);

}  // namespace Calyxa::Orl::AS3
