#include "uikit/orl/as3/classes/toplevel/array_methods.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/array_sort.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Calyxa::Orl::AS3 {

ArrayInstance* ArrayReceiver(VM& vm, const Value& thisValue) {
  ArrayInstance* array = AsArray(thisValue);
  if (!array) vm.ThrowTypeError(VM::Error(vm, 1034));
  return array;
}

ArrayInstance* NewArrayLike(VM& vm, ArrayInstance& receiver, Value& holder) {
  static_cast<InstanceTraits*>(receiver.GetTraits())->MakeInstance(holder);
  ArrayInstance* made = AsArray(holder);
  if (!made && !vm.IsExceptionPending()) vm.RaiseMemoryError();
  return made;
}

bool IsNoValue(const Value& v) { return v.IsUndefined() || v.IsNullObject() || v.IsNullString(); }

bool IsFunctionValue(const Value& v) {
  switch (v.GetKind()) {
    case Value::Kind_ThunkFunction:
    case Value::Kind_MethodInd:
    case Value::Kind_VTableInd:
    case Value::Kind_ThunkClosure:
    case Value::Kind_VTableIndClosure:
      return true;
    default:
      return false;
  }
}

namespace {

// The result reaches the caller only when nothing is pending.
void Deliver(VM& vm, Value& result, Value& made) {
  if (!vm.IsExceptionPending()) result.Swap(made);
}

// A storage operation that refused: past the largest length, or memory.
void ThrowRefused(VM& vm) {
  if (!vm.IsExceptionPending()) vm.ThrowRangeError(VM::Error(vm, 1005));
}

void ArrayPush(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  if (!array->GetStorage().AppendValues(argc, argv)) {
    // Past the largest length nothing is appended.
    ThrowRefused(vm);
    return;
  }
  result.SetUInt32(array->GetLength());
}

void ArrayUnshift(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  if (!array->GetStorage().Insert(0, argc, argv)) {
    ThrowRefused(vm);
    return;
  }
  result.SetUInt32(array->GetLength());
}

// A hole at the end is simply dropped.
void ArrayPop(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  SparseArray& storage = array->GetStorage();
  Value removed;
  if (const uint64_t length = storage.GetLength(); length != 0) {
    removed = storage.At(length - 1);
    storage.DeleteRange(length - 1, 1, false);
  }
  result.Swap(removed);
}

void ArrayShift(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  SparseArray& storage = array->GetStorage();
  Value removed;
  if (storage.GetLength() != 0) {
    removed = storage.At(0);
    storage.CutRange(0, 1, nullptr);
  }
  result.Swap(removed);
}

void ArrayReverse(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  if (!array->GetStorage().Reverse()) {
    vm.RaiseMemoryError();
    return;
  }
  result.Assign(thisValue);
}

// One Array argument is spread; any other arguments, arrays among them, are single elements.
void ArrayConcat(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  Value made;
  ArrayInstance* out = NewArrayLike(vm, *array, made);
  if (!out) return;
  SparseArray& storage = out->GetStorage();
  bool stored = storage.Assign(array->GetStorage());
  if (ArrayInstance* spread = argc == 1 ? AsArray(argv[0]) : nullptr) {
    const SparseArray& source = spread->GetStorage();
    stored = stored && storage.AppendRange(source, 0, source.GetLength());
  } else {
    stored = stored && storage.AppendValues(argc, argv);
  }
  if (!stored) ThrowRefused(vm);
  Deliver(vm, result, made);
}

// Index arithmetic runs in 64 bits over the 32-bit length, so that lengths from 2^31 up count
// forward like any other.
int64_t Length32(const SparseArray& storage) { return int64_t(uint32_t(storage.GetLength())); }

// A start as slice and splice take it: counted from the end when negative, never below 0.
int64_t StartIndex(int64_t start, int64_t length) {
  if (start < 0) start += length;
  return std::max<int64_t>(start, 0);
}

void ArraySlice(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  const SparseArray& source = array->GetStorage();
  const int64_t length = Length32(source);
  const int64_t start = StartIndex(argv[0].AsInt(), length);
  int64_t end = argv[1].AsInt();
  if (end < 0) end += length;  // a still negative end copies nothing
  end = std::min(end, length);
  Value made;
  ArrayInstance* out = NewArrayLike(vm, *array, made);
  if (!out) return;
  // The range's holes stay holes: a far slice costs its elements, not its length.
  if (start < end && !out->GetStorage().AppendRange(source, uint64_t(start), uint64_t(end - start))) ThrowRefused(vm);
  Deliver(vm, result, made);
}

void ArraySplice(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  SparseArray& storage = array->GetStorage();
  const int64_t length = Length32(storage);
  int32_t first = 0;
  if (argc > 0 && !argv[0].ToInt32(first)) return;
  const int64_t start = StartIndex(first, length);
  // The count is clamped into what the array holds after the start: a negative one removes nothing
  // (read modulo 2^32 it would remove every element after the start).
  uint64_t count = uint64_t(std::max<int64_t>(0, length - start));
  if (argc >= 2) {
    double asked = 0;
    if (!argv[1].ToNumber(asked)) return;
    if (!(asked > 0)) {
      count = 0;
    } else if (asked < double(count)) {
      count = uint64_t(asked);
    }
  }
  Value made;
  ArrayInstance* removed = NewArrayLike(vm, *array, made);
  if (!removed) return;
  bool stored = storage.CutRange(uint64_t(start), count, &removed->GetStorage());
  if (argc > 2) {
    const uint64_t at = std::min<uint64_t>(uint64_t(start), storage.GetLength());
    stored = storage.Insert(at, argc - 2, argv + 2) && stored;
  }
  if (!stored) ThrowRefused(vm);
  Deliver(vm, result, made);
}

// The first index from `from` up whose element is strictly equal to x, or -1. Past the dense
// run only the stored keys are visited; a search for undefined stops at the first hole.
int64_t FindForward(const SparseArray& storage, const Value& x, uint64_t from, uint64_t length) {
  const uint64_t dense = std::min<uint64_t>(storage.GetDenseSize(), length);
  for (uint64_t i = from; i < dense; ++i) {
    if (Value::StrictEqual(storage.At(i), x)) return int64_t(i);
  }
  uint64_t next = std::max(from, dense);
  for (uint64_t key : storage.SparseKeysIn(next, length)) {
    if (x.IsUndefined() && key != next) return int64_t(next);
    if (Value::StrictEqual(storage.At(key), x)) return int64_t(key);
    next = key + 1;
  }
  return x.IsUndefined() && next < length ? int64_t(next) : -1;
}

// The same backwards from `from` down to 0.
int64_t FindBackward(const SparseArray& storage, const Value& x, uint64_t from) {
  const uint64_t dense = storage.GetDenseSize();
  if (from >= dense) {
    const std::vector<uint64_t> keys = storage.SparseKeysIn(dense, from + 1);
    uint64_t next = from;  // the highest index not yet looked at, plus one below: next + 1
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      if (x.IsUndefined() && *it != next) return int64_t(next);
      if (Value::StrictEqual(storage.At(*it), x)) return int64_t(*it);
      next = *it - 1;
    }
    // Between the dense run and the lowest key everything is a hole.
    if (x.IsUndefined() && next + 1 > dense) return int64_t(next);
    if (dense == 0) return -1;
    from = dense - 1;
  }
  for (uint64_t i = from + 1; i-- > 0;) {
    if (Value::StrictEqual(storage.At(i), x)) return int64_t(i);
  }
  return -1;
}

// indexOf and lastIndexOf: a negative start counts from the end; before the first element,
// indexOf searches from it and lastIndexOf finds nothing.
template <bool Forward>
void ArraySearch(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  const SparseArray& storage = array->GetStorage();
  const int64_t length = Length32(storage);
  int64_t from = argv[1].AsInt();
  if (from < 0) from += length;
  int64_t found = -1;
  if constexpr (Forward) {
    // A start that stays negative searches from the first element.
    if (from < 0) from = 0;
    if (from < length) found = FindForward(storage, argv[0], uint64_t(from), uint64_t(length));
  } else {
    from = std::min(from, length - 1);
    if (from >= 0) found = FindBackward(storage, argv[0], uint64_t(from));
  }
  // An index from 2^31 up does not fit the int result: it is given as the Number it is, never
  // as a negative int.
  if (found > INT32_MAX) {
    result.SetNumber(double(found));
  } else {
    result.SetSInt32(int32_t(found));
  }
}

void ArrayLengthGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (ArrayInstance* array = ArrayReceiver(vm, thisValue)) result.SetUInt32(array->GetLength());
}

// Shortening drops the elements at and above the new length; growing only makes holes.
void ArrayLengthSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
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

// The element's text for join (its String conversion) or for toLocaleString (its own
// toLocaleString called, a String result kept as it is). False with an exception pending.
bool ElementText(VM& vm, const Value& element, bool locale, ASString& piece) {
  if (!locale) return element.ToString(piece);
  bool called = false;
  Value text;
  vm.CallProperty(called, Multiname(vm.GetPublicNamespace(), Value(vm.MakeConstString("toLocaleString"))), element, text, 0,
                  nullptr);
  if (!called || vm.IsExceptionPending()) return false;
  return text.ToString(piece);
}

// The elements' texts between separators; holes, undefined, null and the null string add no
// text. The walk follows the stored elements, so the gaps between them cost one step each. A
// conversion that fails ends the walk with its exception pending.
void JoinWith(VM& vm, ArrayInstance& array, const ASString& separator, bool locale, Value& result) {
  const SparseArray& storage = array.GetStorage();
  StringBuffer text(vm.GetHeap());
  uint64_t separators = 0;
  bool fits = true;
  for (int64_t i = storage.NextIndex(SparseArray::kNoIndex); fits && i != SparseArray::kNoIndex; i = storage.NextIndex(i)) {
    // The element is held: its conversion may run script code that changes the array.
    const Value element(storage.At(uint64_t(i)));
    if (IsNoValue(element)) continue;
    fits = AppendSeparators(text, separator, uint64_t(i) - separators);
    separators = uint64_t(i);
    if (!fits) break;
    if (!locale) {
      // The text goes straight into the buffer: no string is made per element.
      if (!element.AppendToStringBuffer(text)) {
        if (vm.IsExceptionPending()) return;
        fits = false;  // memory
        break;
      }
      fits = text.GetSize() <= kMaxJoinBytes;
      continue;
    }
    ASString piece = vm.GetBuiltin(0);
    if (!ElementText(vm, element, locale, piece)) return;
    fits = piece.GetSize() <= kMaxJoinBytes - text.GetSize() && text.AppendText(piece.ToCStr(), ptrdiff_t(piece.GetSize()));
  }
  if (fits && storage.GetLength() > 0) fits = AppendSeparators(text, separator, storage.GetLength() - 1 - separators);
  if (!fits) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return;
  }
  result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize()));
}

void ArrayJoin(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  ASString separator = vm.MakeString(",");
  if (argc > 0 && !argv[0].ToString(separator)) return;
  JoinWith(vm, *array, separator, false, result);
}

template <bool Locale>
void ArrayToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  Value made;
  JoinWith(vm, *array, vm.MakeString(","), Locale, made);
  Deliver(vm, result, made);
}

enum class Walk { Every, Some, Filter, ForEach, Map };

// every, some, filter, forEach and map: the callback gets (element, index, array) for every index
// below the length as it stands before each call, holes as undefined.
template <Walk W>
void ArrayWalk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ArrayInstance* array = ArrayReceiver(vm, thisValue);
  if (!array) return;
  Value made;
  ArrayInstance* out = nullptr;
  if constexpr (W == Walk::Filter || W == Walk::Map) {
    out = NewArrayLike(vm, *array, made);
    if (!out) return;
  }
  const Value& callback = argv[0];
  const Value& thisObject = argc > 1 ? argv[1] : Value::GetNull();
  bool answer = false;
  // Every object counts as callable and answers a call for itself.
  if (!IsNoValue(callback) && (IsFunctionValue(callback) || callback.IsObject())) {
    const Value& self = IsNoValue(thisObject) ? callback : thisObject;
    const SparseArray& storage = array->GetStorage();
    answer = W == Walk::Every;
    for (uint64_t i = 0; i < storage.GetLength(); ++i) {
      Value args[3] = {storage.At(i), Value(uint32_t(i)), thisValue};
      Value answered;
      if (!vm.ExecuteValue(callback, self, answered, 3, args)) break;
      const bool isTrue = answered.GetKind() == Value::Kind_Boolean && answered.AsBool();
      const bool isFalse = answered.GetKind() == Value::Kind_Boolean && !answered.AsBool();
      if constexpr (W == Walk::Every) {
        if (!isTrue) {
          answer = false;
          break;
        }
      } else if constexpr (W == Walk::Some) {
        if (!isFalse) {
          answer = true;
          break;
        }
      } else if constexpr (W == Walk::Filter) {
        if (isTrue && !out->Append(storage.At(i))) ThrowRefused(vm);
      } else if constexpr (W == Walk::Map) {
        if (!out->Append(answered)) ThrowRefused(vm);
      }
      if (vm.IsExceptionPending()) break;
    }
  }
  if constexpr (W == Walk::Every || W == Walk::Some) made.SetBool(answer);
  if constexpr (W != Walk::ForEach) Deliver(vm, result, made);
}

const ClassTypeRecord* const kStartEnd[3] = {nullptr, &kIntType, &kIntType};
const ClassTypeRecord* const kSearch[3] = {nullptr, nullptr, &kIntType};
const ClassTypeRecord* const kCallback[3] = {nullptr, &kFunctionType, nullptr};
const ClassTypeRecord* const kNamesOptions[3] = {nullptr, &kObjectType, &kObjectType};
const DefaultValueRef kSliceEnd[1] = {{DefaultValueRef::Kind_Int, 2}};        // 16777215
const DefaultValueRef kLastIndexFrom[1] = {{DefaultValueRef::Kind_Int, 1}};   // 2147483647
const DefaultValueRef kNullThisObject[1] = {{DefaultValueRef::Kind_Null, 0}};

constexpr uint32_t kNone = PackMethod(0, 0, 0);
constexpr uint32_t kAny = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
constexpr uint32_t kCallbackArgs = PackMethod(0, 1, 2, false, 1);

}  // namespace

// Each method in the public namespace, where untyped code finds it, and in the AS3 namespace,
// which compilers name for receivers they know to be Arrays.
#define ARRAY_METHOD(thunk, types, name, packed, defaults)    \
  {thunk, types, name, nullptr, packed, defaults}, {thunk, types, name, kAS3NamespaceURI, packed, defaults}

const MethodThunkEntry kArrayMethods[kArrayMethodCount] = {
    {&ArrayLengthGetter, kUntypedArgs, "length", nullptr, PackMethod(1, 0, 0), nullptr},
    {&ArrayLengthSetter, kUntypedArgs, "length", nullptr, PackMethod(2, 1, 1), nullptr},
    ARRAY_METHOD(&ArrayJoin, kUntypedArgs, "join", PackMethod(0, 0, 1, true), nullptr),
    ARRAY_METHOD(&ArrayPop, kUntypedArgs, "pop", kNone, nullptr),
    ARRAY_METHOD(&ArrayPush, kUntypedArgs, "push", kAny, nullptr),
    ARRAY_METHOD(&ArrayReverse, kUntypedArgs, "reverse", kNone, nullptr),
    ARRAY_METHOD(&ArrayConcat, kUntypedArgs, "concat", kAny, nullptr),
    ARRAY_METHOD(&ArrayShift, kUntypedArgs, "shift", kNone, nullptr),
    ARRAY_METHOD(&ArraySlice, kStartEnd, "slice", PackMethod(0, 0, 2, false, 1), kSliceEnd),
    ARRAY_METHOD(&ArrayUnshift, kUntypedArgs, "unshift", kAny, nullptr),
    ARRAY_METHOD(&ArraySplice, kUntypedArgs, "splice", kAny, nullptr),
    ARRAY_METHOD(&ArraySort, kUntypedArgs, "sort", kAny, nullptr),
    ARRAY_METHOD(&ArraySortOn, kNamesOptions, "sortOn", PackMethod(0, 1, 2), nullptr),
    ARRAY_METHOD(&ArraySearch<true>, kSearch, "indexOf", PackMethod(0, 1, 2), nullptr),
    ARRAY_METHOD(&ArraySearch<false>, kSearch, "lastIndexOf", PackMethod(0, 1, 2, false, 1), kLastIndexFrom),
    ARRAY_METHOD(&ArrayWalk<Walk::Every>, kCallback, "every", kCallbackArgs, kNullThisObject),
    ARRAY_METHOD(&ArrayWalk<Walk::Filter>, kCallback, "filter", kCallbackArgs, kNullThisObject),
    ARRAY_METHOD(&ArrayWalk<Walk::ForEach>, kCallback, "forEach", kCallbackArgs, kNullThisObject),
    ARRAY_METHOD(&ArrayWalk<Walk::Map>, kCallback, "map", kCallbackArgs, kNullThisObject),
    ARRAY_METHOD(&ArrayWalk<Walk::Some>, kCallback, "some", kCallbackArgs, kNullThisObject),
};

#undef ARRAY_METHOD

const MethodThunkEntry kArrayPrototype[2] = {
    {&ArrayToString<true>, kUntypedArgs, "toLocaleString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&ArrayToString<false>, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

}  // namespace Calyxa::Orl::AS3
