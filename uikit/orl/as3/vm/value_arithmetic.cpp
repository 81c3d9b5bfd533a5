// The addition, typeof and comparison rules of the language.

#include "uikit/orl/as3/vm/value_arithmetic.h"

#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

namespace {

// One operand reduced to a primitive for the addition.
bool AddOperandPrimitive(VM& vm, Value& v) {
  // Primitives pass through unchanged. Function kinds add as +0, and so does a null object, so
  // null + 1 gives 1. A non-null object or a namespace is reduced in place by ToPrimitiveValue,
  // which may run script and fail.
  switch (v.GetKind()) {
    case Value::Kind_Undefined:
    case Value::Kind_Boolean:
    case Value::Kind_Int:
    case Value::Kind_UInt:
    case Value::Kind_Number:
    case Value::Kind_String:
      return true;
    case Value::Kind_ThunkFunction:
    case Value::Kind_VTableInd:
    case Value::Kind_ThunkClosure:
    case Value::Kind_VTableIndClosure:
      v.SetNumber(0);
      return true;
    case Value::Kind_Object:
      if (!v.GetObject()) {
        v.SetNumber(0);
        return true;
      }
      return v.ToPrimitiveValue(*vm.GetStringManager());
    case Value::Kind_Namespace:
      return v.ToPrimitiveValue(*vm.GetStringManager());
    default:
      // A method index or a traits value is no object: it adds as undefined does.
      v.SetUndefined();
      return true;
  }
}

}  // namespace

// Both operands are copied first, so that a reduction that fails, or b aliasing a, leaves a
// untouched. Only the last step writes a.
bool AddValues(VM& vm, Value& a, const Value& b) {
  Value left(a);
  Value right(b);
  // A String on either side concatenates the texts of both as they are (null reads "null");
  // otherwise both are first reduced to primitives, which may make a String.
  const bool text = left.IsString() || right.IsString();
  // When either side is already a String, no reduction runs. An object beside a String then turns
  // into text through ToString, with the string hint, so "a" + 1.5 gives "a1.5".
  if (!text && (!AddOperandPrimitive(vm, left) || !AddOperandPrimitive(vm, right))) return false;
  // The reduction itself may produce a String, for example an object whose valueOf returns text,
  // and that makes this a concatenation too.
  if (text || left.IsString() || right.IsString()) {
    // ToString takes its string manager from the out string, so each side starts as the VM's empty
    // builtin.
    ASString l = vm.GetBuiltin(BuiltinStrings::Str_Empty);
    ASString r = vm.GetBuiltin(BuiltinStrings::Str_Empty);
    if (!left.ToString(l) || !right.ToString(r)) return false;
    a.AssignString(l.Concat(r));
    return true;
  }
  double x = 0;
  double y = 0;
  // Neither side is text here: true + undefined gives 1 + NaN = NaN, and null + 2 gives 2.
  if (!left.ToNumber(x) || !right.ToNumber(y)) return false;
  a.SetNumber(x + y);
  return true;
}

ASString TypeOfValue(VM& vm, const Value& v) {
  unsigned index = BuiltinStrings::Str_unknown;
  switch (v.GetKind()) {
    case Value::Kind_Undefined:
      index = BuiltinStrings::Str_undefined;
      break;
    case Value::Kind_Boolean:
      index = BuiltinStrings::Str_boolean;
      break;
    case Value::Kind_Int:
    case Value::Kind_UInt:
    case Value::Kind_Number:
      index = BuiltinStrings::Str_number;
      break;
    case Value::Kind_String:
      // The null string reports "object", as null does.
      index = v.IsNullString() ? BuiltinStrings::Str_object : BuiltinStrings::Str_string;
      break;
    case Value::Kind_ThunkFunction:
    case Value::Kind_MethodInd:
    case Value::Kind_VTableInd:
    case Value::Kind_ThunkClosure:
    case Value::Kind_VTableIndClosure:
      index = BuiltinStrings::Str_function;
      break;
    case Value::Kind_Namespace:
    // A namespace is always "object". An object reports "function" or "xml" when its traits' type
    // code says so. Both traits kinds fall to the default and get Str_unknown.
    case Value::Kind_Object: {
      index = BuiltinStrings::Str_object;
      const Object* object = v.IsObject() ? v.GetObject() : nullptr;
      if (object) {
        const uint32_t code = object->GetTraits()->GetTypeCode();
        if (code == Traits::Type_Function) index = BuiltinStrings::Str_function;
        if (code == Traits::Type_XML || code == Traits::Type_XMLList) index = BuiltinStrings::Str_xml;
      }
      break;
    }
    default:
      break;
  }
  return vm.GetBuiltin(index);
}

bool RelateValues(const Value& a, const Value& b, unsigned relation, bool& holds) {
  int result = 0;
  // Each relation reads Compare in one order. A NaN gives Compare_Undefined, which matches neither
  // tested result, so all four relations are false. For example, 2 <= 2 runs Compare(2, 2), gets
  // NotLess, and holds.
  switch (relation) {
    case 0:  // a < b
      if (!Value::Compare(a, b, result)) return false;
      holds = result == Value::Compare_Less;
      return true;
    case 1:  // a <= b
      // a <= b holds exactly when b < a does not.
      if (!Value::Compare(b, a, result)) return false;
      holds = result == Value::Compare_NotLess;
      return true;
    case 2:  // a > b
      if (!Value::Compare(b, a, result)) return false;
      holds = result == Value::Compare_Less;
      return true;
    default:  // a >= b
      if (!Value::Compare(a, b, result)) return false;
      holds = result == Value::Compare_NotLess;
      return true;
  }
}

bool EqualValues(VM& vm, const Value& a, const Value& b, bool& equal) {
  (void)vm;
  return Value::AbstractEquals(a, b, equal);
}

// fmod keeps the sign of the dividend: -5 % 3 gives -2, and x % 0 gives NaN.
double ModuloNumbers(double a, double b) { return std::fmod(a, b); }

}  // namespace Calyxa::Orl::AS3
