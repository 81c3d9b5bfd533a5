// Operations on values that the steps and the class library share: strict equality, the
// conversions that replace a value in place, and the two entry points through which native code
// constructs script objects.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

namespace {

bool IsNumberKind(Value::Kind k) { return k == Value::Kind_Int || k == Value::Kind_UInt || k == Value::Kind_Number; }

// Two numbers of different kinds, by value: an int against a uint as integers (a negative int is
// never equal), an integer against a Number as doubles.
bool MixedNumbersEqual(const Value& a, const Value& b) {
  const Value::Kind ka = a.GetKind();
  const Value::Kind kb = b.GetKind();
  if (ka == Value::Kind_Int && kb == Value::Kind_UInt) return a.AsInt() >= 0 && uint32_t(a.AsInt()) == b.AsUInt();
  if (ka == Value::Kind_UInt && kb == Value::Kind_Int) return MixedNumbersEqual(b, a);
  double da = 0;
  double db = 0;
  a.ToNumber(da);
  b.ToNumber(db);
  return da == db;
}

}  // namespace

bool Value::StrictEqual(const Value& a, const Value& b) {
  const Kind ka = a.GetKind();
  const Kind kb = b.GetKind();
  if (ka != kb) return IsNumberKind(ka) && IsNumberKind(kb) && MixedNumbersEqual(a, b);
  switch (ka) {
    case Kind_Undefined:
      return true;
    case Kind_Boolean:
      return a.AsBool() == b.AsBool();
    case Kind_Int:
    case Kind_UInt:
      return a.AsUInt() == b.AsUInt();
    case Kind_Number:
      return a.AsNumber() == b.AsNumber();
    case Kind_ThunkFunction:
      return a.GetThunk() == b.GetThunk();
    case Kind_MethodInd:
    case Kind_VTableInd:
    case Kind_VTableIndClosure:
      return a.GetIndex() == b.GetIndex() && a.GetOwner() == b.GetOwner();
    case Kind_String:
      return a.GetStringNode() == b.GetStringNode();
    case Kind_Namespace:
    case Kind_Object:
      return a.GetGcObject() == b.GetGcObject();
    case Kind_ThunkClosure:
      return a.GetOwner() == b.GetOwner() && a.GetThunk() == b.GetThunk();
    default:
      return false;
  }
}

bool Value::ToNumberValue() {
  double d = 0;
  if (!ToNumber(d)) return false;
  SetNumber(d);
  return true;
}

bool Value::ToInt32Value() {
  int32_t i = 0;
  if (!ToInt32(i)) return false;
  SetSInt32(i);
  return true;
}

bool Value::ToUInt32Value() {
  uint32_t u = 0;
  if (!ToUInt32(u)) return false;
  SetUInt32(u);
  return true;
}

bool Value::ToStringValue(ASStringManager& strings) {
  ASString text(strings.GetEmptyNode());
  if (!ToString(text)) return false;
  AssignString(text);
  return true;
}

bool Value::ToPrimitiveValue(ASStringManager& strings) {
  if (IsPrimitive()) return true;
  Value primitive;
  if (!ToPrimitive(strings, primitive, 0)) return false;
  Swap(primitive);
  return true;
}

namespace {

// The outcome of a construction made for native code: the new object, or false with any error
// dropped.
bool TakeConstructed(VM& vm, Value& made, GcPtr<Object>& out) {
  out.Reset();
  if (vm.IsExceptionPending() || !made.IsObject() || !made.GetObject()) {
    vm.ClearException();
    return false;
  }
  out.SetPtr(made.GetObject());
  return true;
}

}  // namespace

bool VM::ConstructInstance(GcPtr<Object>& out, Object& classObject, unsigned argc, Value* argv) {
  Value made;
  classObject.Construct(made, argc, argv);
  return TakeConstructed(*this, made, out);
}

void VM::ConstructBuiltinInstance(bool& ok, GcPtr<Object>& out, const ASString& className, unsigned argc, Value* argv) {
  Value made;
  ConstructByName(className, GetSystemDomain(), made, argc, argv);
  ok = TakeConstructed(*this, made, out);
}

}  // namespace Calyxa::Orl::AS3
