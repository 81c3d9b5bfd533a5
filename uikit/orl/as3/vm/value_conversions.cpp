// The text form of values: the conversions that property names and dynamic attribute keys go
// through.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

size_t CopyBounded(char* buffer, size_t size, const char* text, size_t n) {
  if (size == 0) return 0;
  if (n >= size) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return n;
}

}  // namespace

size_t NumberToString(char* buffer, size_t size, double value) {
  if (value >= -2147483648.0 && value <= 2147483647.0 && value == double(int32_t(value))) {
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof(digits), int32_t(value));
    return CopyBounded(buffer, size, digits, size_t(r.ptr - digits));
  }
  if (std::isnan(value)) return CopyBounded(buffer, size, "NaN", 3);
  if (std::isinf(value)) return value > 0 ? CopyBounded(buffer, size, "Infinity", 8) : CopyBounded(buffer, size, "-Infinity", 9);
  // Integers below 1e21 print in full; everything else with 16 significant digits.
  const double magnitude = std::fabs(value);
  int precision = 16;
  if (magnitude >= 1e16 && magnitude < 1e21) {
    precision = magnitude >= 1e20 ? 21 : magnitude >= 1e19 ? 20 : magnitude >= 1e18 ? 19 : magnitude >= 1e17 ? 18 : 17;
  }
  char text[40];
  const auto r = std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::general, precision);
  const size_t n = size_t(r.ptr - text);
  // The exponent without its leading zeros.
  char out[48];
  size_t o = 0;
  int exponent = 0;
  bool negativeExponent = false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != 'e') {
      out[o++] = text[i];
      continue;
    }
    out[o++] = 'e';
    ++i;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
      negativeExponent = text[i] == '-';
      out[o++] = text[i++];
    }
    while (i < n && text[i] == '0' && i + 1 < n) ++i;
    for (; i < n; ++i) {
      exponent = exponent * 10 + (text[i] - '0');
      out[o++] = text[i];
    }
    break;
  }
  out[o] = 0;
  // A small negative exponent reads better in fixed notation: 1.5e-5 prints as 0.000015.
  const size_t sign = out[0] == '-' ? 1 : 0;
  if (negativeExponent && exponent >= 1 && exponent <= 6 && out[sign] >= '1' && out[sign] <= '9' && out[sign + 1] == '.') {
    char fixed[48];
    size_t f = 0;
    if (sign) fixed[f++] = '-';
    fixed[f++] = '0';
    fixed[f++] = '.';
    for (int z = 1; z < exponent; ++z) fixed[f++] = '0';
    for (size_t i = sign; i < o && out[i] != 'e'; ++i) {
      if (out[i] != '.') fixed[f++] = out[i];
    }
    return CopyBounded(buffer, size, fixed, f);
  }
  return CopyBounded(buffer, size, out, o);
}

bool Value::ToString(ASString& s) const {
  ASStringManager* strings = s.GetManager();
  auto setConst = [&s, strings](const char* text) { s = ASString(strings->CreateConstString(text, std::strlen(text))); };
  char buffer[40];
  switch (GetKind()) {
    case Kind_Undefined:
      setConst("undefined");
      return true;
    case Kind_Boolean:
      setConst(AsBool() ? "true" : "false");
      return true;
    case Kind_Int: {
      const auto r = std::to_chars(buffer, buffer + sizeof(buffer), AsInt());
      s = ASString(strings->CreateString(buffer, size_t(r.ptr - buffer)));
      return true;
    }
    case Kind_UInt: {
      const auto r = std::to_chars(buffer, buffer + sizeof(buffer), AsUInt());
      s = ASString(strings->CreateString(buffer, size_t(r.ptr - buffer)));
      return true;
    }
    case Kind_Number:
      s = ASString(strings->CreateString(buffer, NumberToString(buffer, sizeof(buffer), AsNumber())));
      return true;
    case Kind_ThunkFunction:
    case Kind_VTableInd:
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
      setConst("function Function() {}");
      return true;
    case Kind_MethodInd:
      return true;
    case Kind_InstanceTraits:
    case Kind_ClassTraits:
      s = ASString(strings->GetEmptyNode());
      return true;
    case Kind_String:
      if (IsNullString()) {
        setConst("null");
      } else {
        s = AsString();
      }
      return true;
    case Kind_Namespace:
      if (Namespace* ns = GetNamespace()) s = ns->GetUri();
      return true;
    case Kind_Object: {
      Object* object = GetObject();
      if (!object) {
        setConst("null");
        return true;
      }
      Value primitive;
      if (!object->ToPrimitive(primitive, 2)) return false;
      if (!primitive.IsPrimitive()) {
        VM& vm = object->GetVM();
        vm.ThrowTypeError(VM::Error(vm, 1050));
        return false;
      }
      return primitive.ToString(s);
    }
    default:
      return true;
  }
}

bool Object::ToPrimitive(Value& out, int hint) {
  const uint32_t type = GetTraits()->GetTypeCode();
  if (type == Traits::Type_XML || type == Traits::Type_XMLList) {
    hint = 2;
  } else if (hint == 0) {
    hint = type == Traits::Type_Date ? 2 : 1;
  }
  VM& vm = GetVM();
  auto call = [&](unsigned builtin, Value& result) {
    const Multiname name(vm.GetPublicNamespace(), Value(vm.GetBuiltin(builtin)));
    return CallProperty(name, result, 0, nullptr);
  };
  const unsigned first = hint == 2 ? BuiltinStrings::Str_toString : BuiltinStrings::Str_valueOf;
  const unsigned second = hint == 2 ? BuiltinStrings::Str_valueOf : BuiltinStrings::Str_toString;
  Value result;
  if (!call(first, result)) return false;
  out.Swap(result);
  if (out.IsPrimitive()) return true;
  Value again;
  if (!call(second, again)) return false;
  out.Swap(again);
  return true;
}

ASString VM::ValueToString(const Value& v) {
  ASString s = GetBuiltin(BuiltinStrings::Str_Empty);
  if (!v.ToString(s)) return GetBuiltin(BuiltinStrings::Str_Empty);
  return s;
}

}  // namespace Calyxa::Orl::AS3
