#include "uikit/orl/as3/classes/toplevel/string_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/vm.h"

#include <climits>
#include <cmath>
#include <utility>

namespace Calyxa::Orl::AS3 {

namespace {

// The receiver as text; false with the conversion's error pending.
bool TextOfThis(VM& vm, const Value& thisValue, ASString& text) {
  text = vm.GetBuiltin(0);
  return thisValue.ToString(text);
}

// An index argument truncated toward zero; NaN and values beyond 32 bits give INT32_MIN.
bool IndexArgument(const Value& v, int32_t& out) {
  double d = 0;
  if (!v.ToNumber(d)) return false;
  d = std::trunc(d);
  out = (d >= double(INT32_MIN) && d <= double(INT32_MAX)) ? int32_t(d) : INT32_MIN;
  return true;
}

void StringLength(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ASString text = vm.GetBuiltin(0);
  if (TextOfThis(vm, thisValue, text)) result.SetSInt32(int32_t(text.GetLength()));
}

void StringCharAt(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  int32_t index = 0;
  if (!TextOfThis(vm, thisValue, text) || (argc && !IndexArgument(argv[0], index))) return;
  if (index < 0 || uint32_t(index) >= text.GetLength()) {
    result.AssignString(vm.GetBuiltin(0));
    return;
  }
  result.AssignString(text.Substring(uint32_t(index), uint32_t(index) + 1));
}

void StringIndexOf(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text)) return;
  if (argc == 0) {
    result.SetSInt32(-1);
    return;
  }
  ASString search = vm.GetBuiltin(0);
  if (!argv[0].ToString(search)) return;
  int32_t start = 0;
  if (argc > 1 && !argv[1].ToInt32(start)) return;
  if (search.IsEmpty()) {
    result.SetSInt32(0);
    return;
  }
  const uint32_t length = text.GetLength();
  const uint32_t searchLength = search.GetLength();
  int32_t found = -1;
  for (uint32_t i = start < 0 ? 0 : uint32_t(start); found < 0 && i < length; ++i) {
    if (length - i < searchLength) break;  // no later position can match
    uint32_t k = 0;
    while (k < searchLength && text.GetCharAt(i + k) == search.GetCharAt(k)) ++k;
    if (k == searchLength) found = int32_t(i);
  }
  result.SetSInt32(found);
}

void StringSubstring(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text)) return;
  const double length = text.GetLength();
  double bounds[2] = {0, 2147483647.0};
  for (unsigned i = 0; i < 2 && i < argc; ++i) {
    if (!argv[i].ToNumber(bounds[i])) return;
  }
  uint32_t clamped[2];
  for (int i = 0; i < 2; ++i) {
    const double d = std::isnan(bounds[i]) ? 0 : bounds[i];
    clamped[i] = d > length ? uint32_t(length) : d < 0 ? 0 : uint32_t(d);
  }
  if (clamped[1] < clamped[0]) std::swap(clamped[0], clamped[1]);
  result.AssignString(text.Substring(clamped[0], clamped[1]));
}

void StringToUpperCase(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ASString text = vm.GetBuiltin(0);
  if (TextOfThis(vm, thisValue, text)) result.AssignString(text.ToUpper());
}

// The prototype's toString and valueOf: the prototype itself is the empty text.
void PrototypeToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (thisValue.IsString()) {
    result.Assign(thisValue);
    return;
  }
  Class* stringClass = vm.GetStringClass()->GetInstanceTraits()->GetClass();
  if (thisValue.IsObject() && stringClass && thisValue.GetObject() == stringClass->GetPrototype()) {
    result.AssignString(vm.GetBuiltin(0));
    return;
  }
  vm.ThrowTypeError(VM::Error(vm, 1058));
}

const MethodThunkEntry kStringPrototype[] = {
    {&PrototypeToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&PrototypeToString, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr},
};

}  // namespace

const MethodThunkEntry kStringMethods[kStringMethodCount] = {
    {&StringLength, kUntypedArgs, "length", nullptr, PackMethod(1, 0, 0), nullptr},
    {&StringCharAt, kUntypedArgs, "charAt", nullptr, PackMethod(0, 0, 1, true), nullptr},
    {&StringIndexOf, kUntypedArgs, "indexOf", nullptr, PackMethod(0, 0, 2, true), nullptr},
    {&StringSubstring, kUntypedArgs, "substring", nullptr, PackMethod(0, 0, 2, true), nullptr},
    {&StringToUpperCase, kUntypedArgs, "toUpperCase", nullptr, PackMethod(0, 0, 0), nullptr},
};

bool StringClassTraits::Coerce(const Value& value, Value& out) const {
  VM& vm = GetVM();
  if (value.IsUndefined() || value.IsNullObject() || value.IsNullString()) {
    out.AssignString(vm.GetStringManager()->GetNullNode());
    return true;
  }
  ASString text = vm.GetBuiltin(0);
  if (!value.ToString(text)) return false;
  out.AssignString(text);
  return true;
}

void StringClass::Call(const Value&, Value& result, unsigned argc, Value* argv) { Construct(result, argc, argv); }

void StringClass::Construct(Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  ASString text = vm.GetBuiltin(0);
  if (argc && !argv[0].ToString(text)) return;
  result.AssignString(text);
}

void StringClass::InitPrototype(Object* prototype) {
  for (const MethodThunkEntry& entry : kStringPrototype) AddPrototypeFunction(*prototype, entry);
  Class::InitPrototype(prototype);
}

GcPtr<ClassTraits>& StringFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<StringClassTraits, PrimitiveInstanceTraits, StringClass>(out, vm, kStringClassInfo, Traits::Type_String);
}

}  // namespace Calyxa::Orl::AS3
