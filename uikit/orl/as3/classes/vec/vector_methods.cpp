#include "uikit/orl/as3/classes/vec/vector_methods.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/array_methods.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_sort.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Calyxa::Orl::AS3 {

VectorBase* NewVectorLike(VM& vm, VectorBase& receiver, Value& holder) {
  static_cast<InstanceTraits*>(receiver.GetTraits())->MakeInstance(holder);
  VectorBase* made = AsVector(holder);
  if (!made && !vm.IsExceptionPending()) vm.RaiseMemoryError();
  return made;
}

namespace {

template <typename V>
V* Receiver(VM& vm, const Value& thisValue) {
  auto* vector = dynamic_cast<V*>(AsVector(thisValue));
  if (!vector) vm.ThrowTypeError(VM::Error(vm, 1034));
  return vector;
}

// The result reaches the caller only when nothing is pending.
void Deliver(VM& vm, Value& result, Value& made) {
  if (!vm.IsExceptionPending()) result.Swap(made);
}

void ThrowMemory(VM& vm) {
  if (!vm.IsExceptionPending()) vm.ThrowMemoryError(VM::Error(vm, 1000));
}

// Appends an element already of the element type; MemoryError 1000 when the buffer is full.
bool Append(VM& vm, VectorBase& vector, const Value& element) {
  if (vector.PushValue(element)) return true;
  ThrowMemory(vm);
  return false;
}

// ---- the accessors ----

void LengthGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (VectorBase* vector = Receiver<VectorBase>(vm, thisValue)) result.SetUInt32(uint32_t(vector->GetLength()));
}

void LengthSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  VectorBase* vector = Receiver<VectorBase>(vm, thisValue);
  uint32_t length = 0;
  if (vector && argv[0].ToUInt32(length)) vector->SetLength(length);
}

void FixedGetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (VectorBase* vector = Receiver<VectorBase>(vm, thisValue)) result.SetBool(vector->IsFixed());
}

// No check: a fixed vector may be unfixed again.
void FixedSetter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  if (VectorBase* vector = Receiver<VectorBase>(vm, thisValue)) vector->SetFixed(argv[0].ToBoolean());
}

// ---- text ----

// The elements' text forms between separators. The walk re-reads the length, so a conversion
// that shortens the vector ends it; the text stops at the join cap with MemoryError 1000.
void JoinElements(VM& vm, VectorBase& vector, const char* separator, size_t separatorSize, Value& result) {
  StringBuffer text(vm.GetHeap());
  const uint64_t count = vector.GetLength();
  Value element;
  for (uint64_t i = 0; i < count && i < vector.GetLength(); ++i) {
    if (i > 0 && !text.AppendText(separator, ptrdiff_t(separatorSize))) break;
    vector.GetValue(i, element);
    if (!element.AppendToStringBuffer(text)) return;
    if (text.GetSize() > kMaxJoinBytes) break;
  }
  if (text.GetSize() > kMaxJoinBytes || vm.IsExceptionPending()) {
    ThrowMemory(vm);
    return;
  }
  result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize()));
}

void Join(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  VectorBase* vector = Receiver<VectorBase>(vm, thisValue);
  if (!vector) return;
  // A null separator is the null string, whose text is empty.
  const ASStringNode* separator = argv[0].IsString() ? argv[0].GetStringNode() : nullptr;
  Value made;
  JoinElements(vm, *vector, separator ? separator->text : "", separator ? separator->size : 0, made);
  Deliver(vm, result, made);
}

void ToText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  VectorBase* vector = Receiver<VectorBase>(vm, thisValue);
  if (!vector) return;
  Value made;
  JoinElements(vm, *vector, ",", 1, made);
  Deliver(vm, result, made);
}

// ---- the callback walks ----

enum class Walk { Every, Some, ForEach, Filter, Map };

// The kinds a callback may not be: every primitive and the machine's own kinds; a function value
// or an object passes (an object that is no function fails in the call itself).
bool IsCallableKind(const Value& v) { return IsFunctionValue(v) || v.IsObject(); }

template <Walk W>
void WalkElements(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  VectorBase* vector = Receiver<VectorBase>(vm, thisValue);
  if (!vector) return;
  Value made;
  VectorBase* out = nullptr;
  if constexpr (W == Walk::Filter || W == Walk::Map) {
    out = NewVectorLike(vm, *vector, made);
    if (!out) return;
  }
  const Value& callback = argv[0];
  const Value& thisObject = argv[1];
  bool answer = false;
  if (callback.IsUndefined() || callback.IsNullObject()) {
    // No callback: false, nothing, or the empty vector.
  } else if (!IsCallableKind(callback)) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
  } else {
    const Value& self = thisObject.IsUndefined() || thisObject.IsNullObject() ? callback : thisObject;
    // every, forEach and some visit the elements there were at the start; filter and map follow
    // the length. Either way an element is read only while it still exists.
    const uint64_t count = vector->GetLength();
    answer = W == Walk::Every;
    for (uint64_t i = 0; i < vector->GetLength(); ++i) {
      if constexpr (W == Walk::Every || W == Walk::Some || W == Walk::ForEach) {
        if (i >= count) break;
      }
      Value args[3];
      vector->GetValue(i, args[0]);
      args[1].SetUInt32(uint32_t(i));
      args[2] = thisValue;
      Value answered;
      if (!vm.ExecuteValue(callback, self, answered, 3, args) || vm.IsExceptionPending()) break;
      const bool isBoolean = answered.GetKind() == Value::Kind_Boolean;
      if constexpr (W == Walk::Every) {
        if (!isBoolean || !answered.AsBool()) {
          answer = false;
          break;
        }
      } else if constexpr (W == Walk::Some) {
        if (!isBoolean || answered.AsBool()) {
          answer = isBoolean;
          break;
        }
      } else if constexpr (W == Walk::Filter) {
        if (isBoolean && answered.AsBool() && !Append(vm, *out, args[0])) break;
      } else if constexpr (W == Walk::Map) {
        Value coerced;
        if (!out->CheckCoerce(answered, coerced) || !Append(vm, *out, coerced)) break;
      }
    }
  }
  if constexpr (W == Walk::Every || W == Walk::Some) made.SetBool(answer);
  if constexpr (W != Walk::ForEach) Deliver(vm, result, made);
}

// ---- growth and shrinking at the ends ----

void Push(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  VectorBase* vector = Receiver<VectorBase>(vm, thisValue);
  if (!vector || !vector->CheckFixed()) return;
  for (unsigned i = 0; i < argc; ++i) {
    Value coerced;
    if (!vector->CheckCoerce(argv[i], coerced) || !Append(vm, *vector, coerced)) return;
  }
  result.SetUInt32(uint32_t(vector->GetLength()));
}

// Each value must already be of the element class (or derive from it): no conversion, so an int
// is refused by a vector of Number and null by a vector of a class. Nothing changes on refusal.
template <typename E>
void Unshift(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  auto* vector = Receiver<TypedVector<E>>(vm, thisValue);
  if (!vector || !vector->CheckFixed()) return;
  ClassTraits* element = vector->GetElementClass();
  for (unsigned i = 0; i < argc; ++i) {
    ClassTraits* given = vm.GetClassTraitsOfValue(argv[i]);
    if (!element || !given || !element->IsParentTypeOf(given)) {
      vm.ThrowTypeError(VM::Error(vm, 1034));
      return;
    }
  }
  // The test above leaves only values that the element type keeps as they are; the coercion
  // still gives the stored payload its exact kind (a uint value that a class test let through
  // stays a uint).
  ValueArray coerced;
  if (!coerced.Resize(argc)) {
    ThrowMemory(vm);
    return;
  }
  for (unsigned i = 0; i < argc; ++i) {
    if constexpr (std::is_same_v<E, ObjectElement>) {
      coerced[i] = argv[i];
    } else if (!vector->CheckCoerce(argv[i], coerced[i])) {
      return;
    }
  }
  if (!vector->OpenElements(0, argc)) {
    ThrowMemory(vm);
    return;
  }
  for (unsigned i = 0; i < argc; ++i) E::Store(vector->ElementAt(i), coerced[i]);
  result.SetUInt32(uint32_t(vector->GetLength()));
}

// What pop and shift give for an empty vector.
template <typename E>
void EmptyResult(VM& vm, Value& out) {
  if constexpr (std::is_same_v<E, IntElement>) {
    out.SetSInt32(0);
  } else if constexpr (std::is_same_v<E, UIntElement>) {
    out.SetUInt32(0);
  } else if constexpr (std::is_same_v<E, NumberElement>) {
    out.SetNumber(std::nan(""));
  } else if constexpr (std::is_same_v<E, StringElement>) {
    out.AssignString(vm.GetBuiltin(0));
  } else {
    out.SetUndefined();
  }
}

template <typename E, bool Last>
void TakeEnd(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* vector = Receiver<TypedVector<E>>(vm, thisValue);
  if (!vector || !vector->CheckFixed()) return;
  const uint64_t length = vector->GetLength();
  Value taken;
  if (length == 0) {
    EmptyResult<E>(vm, taken);
  } else {
    const uint64_t at = Last ? length - 1 : 0;
    vector->GetValue(at, taken);
    vector->EraseElements(at, 1);
  }
  result.Swap(taken);
}

// ---- copies ----

// A vector of exactly the receiver's class has its elements appended; an Array is Error 1001 and
// anything else TypeError 1034 (a value of the receiver's class that is no vector, its class
// object, has no elements a storage could hold). The result keeps what was appended before.
void Concat(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  VectorBase* vector = Receiver<VectorBase>(vm, thisValue);
  if (!vector) return;
  Value made;
  VectorBase* out = NewVectorLike(vm, *vector, made);
  if (!out) return;
  const auto appendAll = [&](VectorBase& from) {
    Value element;
    const uint64_t count = from.GetLength();
    for (uint64_t i = 0; i < count; ++i) {
      from.GetValue(i, element);
      if (!Append(vm, *out, element)) return false;
    }
    return true;
  };
  if (appendAll(*vector)) {
    for (unsigned k = 0; k < argc; ++k) {
      if (AsArray(argv[k])) {
        vm.ThrowError(VM::Error(vm, 1001));
        break;
      }
      VectorBase* other = AsVector(argv[k]);
      if (!other || other->GetTraits() != vector->GetTraits()) {
        vm.ThrowTypeError(VM::Error(vm, 1034));
        break;
      }
      if (!appendAll(*other)) break;
    }
  }
  Deliver(vm, result, made);
}

void Slice(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  VectorBase* vector = Receiver<VectorBase>(vm, thisValue);
  if (!vector) return;
  Value made;
  VectorBase* out = NewVectorLike(vm, *vector, made);
  if (!out) return;
  int32_t first = 0;
  int32_t last = 16777215;
  if (argc >= 1 && !argv[0].ToInt32(first)) return;
  if (argc >= 2 && !argv[1].ToInt32(last)) return;
  const int64_t length = int64_t(vector->GetLength());
  int64_t start = first;
  int64_t end = last;
  if (start < 0) start = std::max<int64_t>(start + length, 0);
  if (end < 0) end += length;
  end = std::min(end, length);
  Value element;
  // A conversion above may have run script code that shortened the vector.
  for (int64_t i = start; i < end && uint64_t(i) < vector->GetLength(); ++i) {
    vector->GetValue(uint64_t(i), element);
    if (!Append(vm, *out, element)) break;
  }
  Deliver(vm, result, made);
}

// The values to insert are coerced through the element class first, as push coerces; a refusal
// is TypeError 1034 before anything is removed.
template <typename E>
void Splice(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  auto* vector = Receiver<TypedVector<E>>(vm, thisValue);
  if (!vector || !vector->CheckFixed()) return;
  int32_t first = 0;
  if (argc >= 1 && !argv[0].ToInt32(first)) return;
  uint32_t deleteArg = 0;
  if (argc >= 2 && !argv[1].ToUInt32(deleteArg)) return;
  const unsigned inserted = argc > 2 ? argc - 2 : 0;
  ValueArray coerced;
  if (!coerced.Resize(inserted)) {
    ThrowMemory(vm);
    return;
  }
  for (unsigned i = 0; i < inserted; ++i) {
    if (!vector->CheckCoerce(argv[i + 2], coerced[i])) return;
  }
  // Conversions may run script code: the length is read after them.
  const int64_t length = int64_t(vector->GetLength());
  int64_t start = first;
  if (start < 0) start += length;
  uint64_t count = 0;
  if (argc < 2) {
    count = uint64_t(std::max<int64_t>(length - start, 0));
  } else {
    count = deleteArg;
    const int32_t end = int32_t(uint32_t(start) + deleteArg);
    if (end < 0 || end > length) {
      vm.ThrowRangeError(VM::Error(vm, 1125));
      return;
    }
  }
  Value made;
  VectorBase* out = NewVectorLike(vm, *vector, made);
  if (!out) return;
  if (start >= 0 && start <= length) {
    count = std::min<uint64_t>(count, uint64_t(length - start));
    Value element;
    for (uint64_t i = 0; i < count; ++i) {
      vector->GetValue(uint64_t(start) + i, element);
      if (!Append(vm, *out, element)) return;
    }
    vector->EraseElements(uint64_t(start), count);
    if (inserted > 0) {
      const uint64_t at = std::min<uint64_t>(uint64_t(start), vector->GetLength());
      if (!vector->OpenElements(at, inserted)) {
        ThrowMemory(vm);
        return;
      }
      for (unsigned i = 0; i < inserted; ++i) E::Store(vector->ElementAt(at + i), coerced[i]);
    }
  }
  Deliver(vm, result, made);
}

// In place and without the fixed check; the result is the receiver.
template <typename E>
void Reverse(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* vector = Receiver<TypedVector<E>>(vm, thisValue);
  if (!vector) return;
  const uint64_t n = vector->GetLength();
  for (uint64_t i = 0; i < n / 2; ++i) std::swap(vector->ElementAt(i), vector->ElementAt(n - 1 - i));
  result.Assign(thisValue);
}

// ---- searches ----

// Equality by kind: the 32-bit values, numeric equality (NaN equals nothing, -0 equals +0), the
// same text, strict equality.
template <typename E>
bool SameElement(const typename E::T& element, const Value& x, const ASStringNode* nullNode) {
  if constexpr (std::is_same_v<E, IntElement>) {
    return element == x.AsInt();
  } else if constexpr (std::is_same_v<E, UIntElement>) {
    return element == x.AsUInt();
  } else if constexpr (std::is_same_v<E, NumberElement>) {
    return element == x.AsNumber();
  } else if constexpr (std::is_same_v<E, StringElement>) {
    // The null string equals only itself; other strings by their text.
    const ASStringNode* node = x.IsString() ? x.GetStringNode() : nullNode;
    if (element == node) return true;
    if (!element || !node || element == nullNode || node == nullNode || element->size != node->size) return false;
    return element->size == 0 || std::memcmp(element->text, node->text, element->size) == 0;
  } else {
    (void)nullNode;
    return Value::StrictEqual(element, x);
  }
}

template <typename E, bool Forward>
void Search(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  auto* vector = Receiver<TypedVector<E>>(vm, thisValue);
  if (!vector) return;
  const int64_t length = int64_t(vector->GetLength());
  const ASStringNode* nullNode = vm.GetStringManager()->GetNullNode();
  int64_t from = argv[1].AsInt();
  // Vectors of a class leave a negative start as it is: it finds nothing.
  if (from < 0 && !std::is_same_v<E, ObjectElement>) from += length;
  int64_t found = -1;
  if constexpr (Forward) {
    for (int64_t i = from < 0 ? length : from; i < length; ++i) {
      if (SameElement<E>(vector->ElementAt(uint64_t(i)), argv[0], nullNode)) {
        found = i;
        break;
      }
    }
  } else {
    for (int64_t i = std::min(from, length - 1); i >= 0; --i) {
      if (SameElement<E>(vector->ElementAt(uint64_t(i)), argv[0], nullNode)) {
        found = i;
        break;
      }
    }
  }
  result.SetSInt32(int32_t(found));
}

// ---- the tables ----

template <typename E>
struct SearchTypes {
  static constexpr const ClassTypeRecord* kElement = std::is_same_v<E, IntElement>      ? &kIntType
                                                     : std::is_same_v<E, UIntElement>   ? &kUIntType
                                                     : std::is_same_v<E, NumberElement> ? &kNumberType
                                                     : std::is_same_v<E, StringElement> ? &kStringType
                                                                                        : nullptr;
  static constexpr const ClassTypeRecord* kArgs[3] = {&kIntType, kElement, &kIntType};
};

const ClassTypeRecord* const kUIntArg[2] = {nullptr, &kUIntType};
const ClassTypeRecord* const kBooleanArg[2] = {nullptr, &kBooleanType};
const ClassTypeRecord* const kStringArg[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kCallbackArgs[3] = {nullptr, &kFunctionType, &kObjectType};
const ClassTypeRecord* const kSomeArgs[3] = {nullptr, nullptr, &kObjectType};
const DefaultValueRef kComma[1] = {{DefaultValueRef::Kind_String, 1}};
const DefaultValueRef kLastIndexFrom[1] = {{DefaultValueRef::Kind_Int, 1}};  // 2147483647

constexpr uint32_t kNone = PackMethod(0, 0, 0);
constexpr uint32_t kAny = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
constexpr uint32_t kCallback = PackMethod(0, 1, 2);

// Each method in the public namespace, where untyped code finds it, and in the AS3 namespace,
// which compilers name for receivers they know to be vectors.
#define VECTOR_METHOD(thunk, types, name, packed, defaults) \
  {thunk, types, name, nullptr, packed, defaults}, {thunk, types, name, kAS3NamespaceURI, packed, defaults}

// The table of one element kind E.
#define VECTOR_METHODS(E) {                                                                                                  \
    {&LengthGetter, kUntypedArgs, "length", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},              \
    {&LengthSetter, kUIntArg, "length", nullptr, PackMethod(MethodThunkEntry::Code_Setter, 1, 1), nullptr},                  \
    {&FixedSetter, kBooleanArg, "fixed", nullptr, PackMethod(MethodThunkEntry::Code_Setter, 1, 1), nullptr},                 \
    {&FixedGetter, kUntypedArgs, "fixed", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},                \
    VECTOR_METHOD(&ToText, kUntypedArgs, "toString", kNone, nullptr),                                                        \
    VECTOR_METHOD(&ToText, kUntypedArgs, "toLocaleString", kNone, nullptr),                                                  \
    VECTOR_METHOD(&Join, kStringArg, "join", PackMethod(0, 0, 1, false, 1), kComma),                                         \
    VECTOR_METHOD(&WalkElements<Walk::Every>, kCallbackArgs, "every", kCallback, nullptr),                                   \
    VECTOR_METHOD(&WalkElements<Walk::ForEach>, kCallbackArgs, "forEach", kCallback, nullptr),                               \
    VECTOR_METHOD(&WalkElements<Walk::Map>, kCallbackArgs, "map", kCallback, nullptr),                                       \
    VECTOR_METHOD(&Push, kUntypedArgs, "push", kAny, nullptr),                                                               \
    VECTOR_METHOD(&WalkElements<Walk::Some>, kSomeArgs, "some", kCallback, nullptr),                                         \
    VECTOR_METHOD(&Unshift<E>, kUntypedArgs, "unshift", kAny, nullptr),                                                      \
    VECTOR_METHOD(&Concat, kUntypedArgs, "concat", kAny, nullptr),                                                           \
    VECTOR_METHOD(&WalkElements<Walk::Filter>, kCallbackArgs, "filter", kCallback, nullptr),                                 \
    VECTOR_METHOD((&TakeEnd<E, true>), kUntypedArgs, "pop", kNone, nullptr),                                                 \
    VECTOR_METHOD(&Reverse<E>, kUntypedArgs, "reverse", kNone, nullptr),                                                     \
    VECTOR_METHOD((&TakeEnd<E, false>), kUntypedArgs, "shift", kNone, nullptr),                                              \
    VECTOR_METHOD(&Slice, kUntypedArgs, "slice", PackMethod(0, 0, 2, true), nullptr),                                        \
    VECTOR_METHOD(&VectorSort<E>, kUntypedArgs, "sort", PackMethod(0, 1, 1), nullptr),                                       \
    VECTOR_METHOD(&Splice<E>, kUntypedArgs, "splice", kAny, nullptr),                                                        \
    VECTOR_METHOD((&Search<E, true>), SearchTypes<E>::kArgs, "indexOf", PackMethod(0, 1, 2), nullptr),                       \
    VECTOR_METHOD((&Search<E, false>), SearchTypes<E>::kArgs, "lastIndexOf", PackMethod(0, 1, 2, false, 1), kLastIndexFrom)}

}  // namespace

const MethodThunkEntry kIntVectorMethods[kVectorMethodCount] = VECTOR_METHODS(IntElement);
const MethodThunkEntry kUIntVectorMethods[kVectorMethodCount] = VECTOR_METHODS(UIntElement);
const MethodThunkEntry kNumberVectorMethods[kVectorMethodCount] = VECTOR_METHODS(NumberElement);
const MethodThunkEntry kStringVectorMethods[kVectorMethodCount] = VECTOR_METHODS(StringElement);
const MethodThunkEntry kObjectVectorMethods[kVectorMethodCount] = VECTOR_METHODS(ObjectElement);

#undef VECTOR_METHODS
#undef VECTOR_METHOD

}  // namespace Calyxa::Orl::AS3
