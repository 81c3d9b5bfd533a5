// The conversions of values to Boolean, number, integer and text, the reduction of objects to
// primitives through their own toString and valueOf, and the language's == and relational
// comparison built on them. Numbers read and write text in the "C" locale.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/number_util.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/xml_support.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// Truncates to size - 1 bytes so there is always room for the terminator. A zero size writes
// nothing and returns 0.
size_t CopyBounded(char* buffer, size_t size, const char* text, size_t n) {
  if (size == 0) return 0;
  if (n >= size) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return n;
}

// A full-precision text whose last digit follows a run of zeros is the rounding remnant of a
// short decimal (4.300000000000001 is 4.3 plus one unit in the last place): the run and the digit
// go. A shorter text, or a shorter run, is the number as written (1.101 stays 1.101).
constexpr size_t kRemnantZeroRun = 6;

size_t CutRoundingRemnant(char* text, size_t n, int precision) {
  // A text of P significant digits and a point is longer than P; its last digit is not 0.
  if (n <= size_t(precision) || text[n - 1] == '0') return n;
  const char* point = static_cast<const char*>(std::memchr(text, '.', n));
  if (!point) return n;
  size_t significant = 0;
  bool leading = true;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++significant;
  }
  if (significant != size_t(precision)) return n;
  size_t runStart = n - 1;
  while (runStart > size_t(point - text) + 1 && text[runStart - 1] == '0') --runStart;
  const size_t run = n - 1 - runStart;
  // The run must follow a non-zero digit after the point.
  if (run < kRemnantZeroRun || runStart <= size_t(point - text) + 1) return n;
  // For "4.300000000000001" at precision 16, the run spans positions 3 to 15, 13 zeros, so the
  // text is cut to "4.3".
  return runStart;
}

bool IsBlank(const char* text, size_t size) { return SkipLeadingSpaces(text, size) == text + size; }

// The text of a String, Namespace or null-string value for the numeric reading.
bool TextOf(const Value& v, const char*& text, size_t& size) {
  ASStringNode* node = nullptr;
  if (v.GetKind() == Value::Kind_String) {
    if (v.IsNullString()) return false;
    node = v.GetStringNode();
  } else if (v.GetKind() == Value::Kind_Namespace && v.GetNamespace()) {
    node = v.GetNamespace()->GetUri().GetNode();
  }
  if (!node) return false;
  text = node->text;
  size = node->size;
  return true;
}

// The digits of an index text: false unless it is digits, then optionally '.' and only zeros.
bool IndexDigits(const ASStringNode* node, bool strict) {
  // The null node and "" are never indexes. The strict rule allows a leading 0 only in "0" itself,
  // which rejects "007" and "12.0". The lenient rule also accepts "12." and "12.000".
  if (!node || node->size == 0 || node == node->manager->GetNullNode()) return false;
  const char* t = node->text;
  const size_t n = node->size;
  if (t[0] < '0' || t[0] > '9') return false;
  if (strict && t[0] == '0') return n == 1;
  size_t i = 1;
  while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
  if (i == n) return true;
  if (strict || t[i] != '.') return false;
  for (++i; i < n; ++i) {
    if (t[i] != '0') return false;
  }
  return true;
}

double ReadIndexDigits(const ASStringNode* node) {
  double value = 0;
  // The text is known to be digits with an optional all-zero fraction here, so from_chars reads
  // "007" as 7 and "12.0" as 12.
  std::from_chars(node->text, node->text + node->size, value);
  return value;
}

void RaiseNotPrimitive(Object* object) {
  VM& vm = object->GetVM();
  // Error 1050 is raised against the object's VM, so the caller only reports false.
  vm.ThrowTypeError(VM::Error(vm, 1050));
}

// The primitive of an object for the numeric conversions: TypeError 1050 when it is again an
// object that could be reduced further.
bool ObjectToNumericPrimitive(Object* object, Value& primitive) {
  // Hint 1 asks for valueOf first. A result that is still a non-null object fails, while null or
  // any primitive is accepted.
  if (!object->ToPrimitive(primitive, 1)) return false;
  if (primitive.IsObject() && primitive.GetObject()) {
    RaiseNotPrimitive(object);
    return false;
  }
  return true;
}

}  // namespace

// ---- numbers and text ----

int32_t DoubleToInt32(double x) {
  // Works on the truncated magnitude and puts the sign back at the end: -2.5 gives -2.
  if (!std::isfinite(x) || x == 0) return 0;
  double a = std::floor(std::fabs(x));
  // Reduces the magnitude modulo 2^32: 4294967301 becomes 5.
  if (a > 4294967295.0) a = std::fmod(a, 4294967296.0);
  if (a >= 2147483648.0) {
    // Magnitudes from 2^31 upward wrap: 2147483648 gives INT32_MIN, and -2147483649 gives
    // 0x80000000 - 1 = 2147483647.
    const uint32_t b = uint32_t(a - 2147483648.0);
    return int32_t(x < 0 ? 0x80000000u - b : 0x80000000u + b);
  }
  return x < 0 ? -int32_t(a) : int32_t(a);
}

double TextToNumber(const char* text, size_t size) {
  if (size == 0) return 0.0;
  size_t position = 0;
  const double reading = NumberUtil::StringToNumber(text, size, &position);
  const bool nan = NumberUtil::IsNaN(reading);
  // A reading that is NaN or zero yet used the whole text gives +0.
  if ((nan || reading == 0) && position == size) return 0.0;
  // A non-zero reading counts only if nothing but blanks follows it: "12 " gives 12, "12ab" gives
  // NaN.
  if (!nan && reading != 0) return IsBlank(text + position, size - position) ? reading : NumberUtil::NaN();
  // A zero reading followed by blanks, as in "0 ", stands as read.
  if (!nan && IsBlank(text + position, size - position)) return reading;
  // A reading that stopped at zero or at nothing may be a hexadecimal integer ("0x1A", "-0x10").
  size_t end = 0;
  // Otherwise the text is read again as an integer with the radix taken from its prefix. It must
  // then reach the end, apart from blanks, or the result is NaN.
  const double integer = NumberUtil::StringToInteger(text, size, 0, &end);
  if (NumberUtil::IsNaN(integer) || !IsBlank(text + end, size - end)) return NumberUtil::NaN();
  return integer;
}

size_t NumberToString(char* buffer, size_t size, double value) {
  // Integral values within int32 print as plain integers. -0.0 passes this test too and prints
  // "0".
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
  // Between 1e16 and 1e21 the precision is one more than the digits before the point, so the
  // general format stays fixed: 1e20 gets precision 21 and prints as 21 digits.
  if (magnitude >= 1e16 && magnitude < 1e21) {
    precision = magnitude >= 1e20 ? 21 : magnitude >= 1e19 ? 20 : magnitude >= 1e18 ? 19 : magnitude >= 1e17 ? 18 : 17;
  }
  char text[40];
  const auto r = std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::general, precision);
  const size_t length = size_t(r.ptr - text);
  // Without an exponent the text stands as it is, less a rounding remnant ("C" locale: the point
  // is always '.').
  if (!std::memchr(text, 'e', length)) return CopyBounded(buffer, size, text, CutRoundingRemnant(text, length, precision));
  // From here on the text carries an exponent, such as "1e+21" or "1.5e-05".
  const size_t n = length;
  // The exponent without its leading zeros.
  char out[48];
  size_t o = 0;
  int exponent = 0;
  bool negativeExponent = false;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] != 'e') {
      out[o++] = text[i] == ',' ? '.' : text[i];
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
  // A small negative exponent reads better in fixed notation: 1.5e-5 prints as 0.000015.
  const size_t sign = out[0] == '-' ? 1 : 0;
  // Only a mantissa written with a point after its first digit qualifies. 1.5e-5 becomes "0."
  // followed by four zeros and "15", while "1e-5" keeps its exponent form.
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

bool ArrayIndexFromText(const ASStringNode* node, uint32_t& index) {
  if (!IndexDigits(node, false)) return false;
  const double value = ReadIndexDigits(node);
  // Values above 2^32 - 1 are rejected. "4294967295" itself is accepted.
  if (value > 4294967295.0) return false;
  index = uint32_t(value);
  return true;
}

bool StrictArrayIndexFromText(const ASStringNode* node, uint32_t& index) {
  // The same range check as the lenient form, after the stricter digit test.
  if (!IndexDigits(node, true)) return false;
  const double value = ReadIndexDigits(node);
  if (value > 4294967295.0) return false;
  index = uint32_t(value);
  return true;
}

bool IntegralNumberFromText(const ASStringNode* node, double& value) {
  // Gives the number with no range limit, for callers that need integral texts larger than an
  // index.
  if (!IndexDigits(node, false)) return false;
  value = ReadIndexDigits(node);
  return true;
}

// ---- Value conversions ----

double Value::UndefinedNumber() { return NumberUtil::NaN(); }

// Never runs script. An object is true when non-null, and a namespace is always false. Strings are
// false when null or empty, and NaN is false along with both zeros.
bool Value::ToBoolean() const {
  switch (GetKind()) {
    case Kind_Boolean:
      return payload_.b != 0;
    case Kind_Int:
    case Kind_UInt:
      return payload_.u != 0;
    case Kind_Number:
      return !std::isnan(payload_.d) && payload_.d != 0;
    case Kind_ThunkFunction:
    case Kind_VTableInd:
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
      return true;
    case Kind_String:
      return !IsNullString() && payload_.node->size != 0;
    case Kind_Object:
      return payload_.gc != nullptr;
    default:  // undefined, a namespace, the internal kinds
      return false;
  }
}

bool Value::ToNumberOther(double& out) const {
  switch (GetKind()) {
    case Kind_String:
    case Kind_Namespace: {
      const char* text = nullptr;
      size_t size = 0;
      // The null string and a null namespace read as +0. Other texts go through TextToNumber, so
      // "" also gives +0.
      out = TextOf(*this, text, size) ? TextToNumber(text, size) : 0.0;
      return true;
    }
    case Kind_Object: {
      Object* object = GetObject();
      if (!object) {
        out = 0.0;
        return true;
      }
      Value primitive;
      // Hint 1 asks for valueOf first. A primitive from it is then converted, and it cannot run
      // script again.
      return ObjectToNumericPrimitive(object, primitive) && primitive.ToNumber(out);
    }
    default:
      // The function kinds read as +0; so do the internal kinds, whose text is empty.
      out = 0.0;
      return true;
  }
}

// Kind_Int is already handled inline by ToInt32. A uint keeps its bits, so 4294967295u reads as
// -1. A method-table value reads its slot index.
bool Value::ToInt32Other(int32_t& out) const {
  switch (GetKind()) {
    case Kind_Undefined:
    case Kind_ThunkFunction:
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
    case Kind_MethodInd:
    case Kind_InstanceTraits:
    case Kind_ClassTraits:
      out = 0;
      return true;
    case Kind_Boolean:
      out = payload_.b ? 1 : 0;
      return true;
    case Kind_Int:
    case Kind_UInt:
    case Kind_VTableInd:
      out = payload_.i;
      return true;
    case Kind_Number:
      out = DoubleToInt32(payload_.d);
      return true;
    case Kind_Object: {
      Object* object = GetObject();
      if (!object) {
        out = 0;
        return true;
      }
      Value primitive;
      return ObjectToNumericPrimitive(object, primitive) && primitive.ToInt32(out);
    }
    // Strings and namespaces pass through their Number and then through the modulo-2^32 wrap:
    // "4294967297" gives 1.
    default: {
      double number = 0;
      if (!ToNumberOther(number)) return false;
      out = DoubleToInt32(number);
      return true;
    }
  }
}

bool Value::ToUInt32(uint32_t& out) const {
  // The method-table index of kind 7 is ToInt32's alone: as a uint it reads like any function.
  if (GetKind() == Kind_VTableInd) {
    out = 0;
    return true;
  }
  int32_t bits = 0;
  // The uint is the same 32 bits as the int: -1 gives 4294967295.
  if (!ToInt32(bits)) return false;
  out = uint32_t(bits);
  return true;
}

bool Value::ToString(ASString& s) const {
  ASStringManager* strings = s.GetManager();
  // The fixed texts become constant strings of the out value's manager. Numbers are copied into
  // new strings.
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
      // A method index leaves s as the caller passed it.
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
      // A null namespace leaves s unchanged as well.
      if (Namespace* ns = GetNamespace()) s = ns->GetUri();
      return true;
    case Kind_Object: {
      Object* object = GetObject();
      if (!object) {
        setConst("null");
        return true;
      }
      Value primitive;
      // Hint 2 asks for toString first. A result that is still not primitive raises error 1050,
      // otherwise it converts without further script.
      if (!object->ToPrimitive(primitive, 2)) return false;
      if (!primitive.IsPrimitive()) {
        RaiseNotPrimitive(object);
        return false;
      }
      return primitive.ToString(s);
    }
    default:
      return true;
  }
}

// Mirrors ToString case by case, but writes the bytes straight into the buffer. A false return can
// come from the buffer or from the object's own conversion.
bool Value::AppendToStringBuffer(StringBuffer& buffer) const {
  char text[40];
  switch (GetKind()) {
    case Kind_Undefined:
      return buffer.AppendText("undefined", 9);
    case Kind_Boolean:
      return AsBool() ? buffer.AppendText("true", 4) : buffer.AppendText("false", 5);
    case Kind_Int:
      return buffer.AppendText(text, std::to_chars(text, text + sizeof(text), AsInt()).ptr - text);
    case Kind_UInt:
      return buffer.AppendText(text, std::to_chars(text, text + sizeof(text), AsUInt()).ptr - text);
    case Kind_Number:
      return buffer.AppendText(text, ptrdiff_t(NumberToString(text, sizeof(text), AsNumber())));
    case Kind_ThunkFunction:
    case Kind_VTableInd:
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
      return buffer.AppendText("function Function() {}", 22);
    case Kind_String:
      if (IsNullString()) return buffer.AppendText("null", 4);
      return buffer.AppendText(payload_.node->text, ptrdiff_t(payload_.node->size));
    case Kind_Namespace:
      if (Namespace* ns = GetNamespace()) return buffer.AppendText(ns->GetUri().ToCStr(), ptrdiff_t(ns->GetUri().GetSize()));
      return true;
    case Kind_Object: {
      Object* object = GetObject();
      if (!object) return buffer.AppendText("null", 4);
      Value primitive;
      if (!object->ToPrimitive(primitive, 2)) return false;
      if (!primitive.IsPrimitive()) {
        RaiseNotPrimitive(object);
        return false;
      }
      return primitive.AppendToStringBuffer(buffer);
    }
    default:  // the internal kinds append nothing
      return true;
  }
}

bool Value::ToPrimitive(ASStringManager& strings, Value& out, int hint) const {
  switch (GetKind()) {
    case Kind_ThunkFunction:
    case Kind_VTableInd:
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
      out.SetNumber(0.0);
      return true;
    case Kind_Namespace:
      if (Namespace* ns = GetNamespace()) {
        out.AssignString(ns->GetUri());
      } else {
        out.SetNull();
      }
      return true;
    case Kind_MethodInd:
    case Kind_InstanceTraits:
    case Kind_ClassTraits:
      // Internal kinds hold an index or a traits pointer, never an object: their text is empty.
      out.AssignString(strings.GetEmptyNode());
      return true;
    case Kind_Object:
      if (Object* object = GetObject()) return object->ToPrimitive(out, hint);
      // A null object gives +0 under hints 0 and 1, and "null" under hint 2. Any other hint leaves
      // out untouched.
      if (hint == 0 || hint == 1) {
        out.SetNumber(0.0);
      } else if (hint == 2) {
        out.AssignString(ASString(strings.CreateConstString("null", 4)));
      }
      return true;
    default:
      // Primitives copy themselves into out, with a counted copy.
      out.Assign(*this);
      return true;
  }
}

bool Object::ToPrimitive(Value& out, int hint) {
  const uint32_t type = GetTraits()->GetTypeCode();
  // XML values always convert as text. With no hint, a Date converts as text and everything else
  // as a number.
  if (type == Traits::Type_XML || type == Traits::Type_XMLList) {
    hint = 2;
  } else if (hint == 0) {
    hint = type == Traits::Type_Date ? 2 : 1;
  }
  VM& vm = GetVM();
  auto call = [&](unsigned builtin, Value& result) {
    const Multiname name(vm.GetPublicNamespace(), Value(vm.GetBuiltin(builtin)));
    // The call fails if it reports failure or if it leaves an exception pending.
    return CallProperty(name, result, 0, nullptr) && !vm.IsExceptionPending();
  };
  const unsigned first = hint == 2 ? BuiltinStrings::Str_toString : BuiltinStrings::Str_valueOf;
  const unsigned second = hint == 2 ? BuiltinStrings::Str_valueOf : BuiltinStrings::Str_toString;
  Value result;
  if (!call(first, result)) return false;
  // Swapping moves the result into out without a count change. The old contents of out are
  // released with result.
  out.Swap(result);
  if (out.IsPrimitive()) return true;
  Value again;
  if (!call(second, again)) return false;
  // The second method's result is taken even when it is not primitive. The callers check for that
  // and raise 1050.
  out.Swap(again);
  return true;
}

ASString VM::ValueToString(const Value& v) {
  ASString s = GetBuiltin(BuiltinStrings::Str_Empty);
  // A failed conversion returns the empty string instead of a partial result.
  if (!v.ToString(s)) return GetBuiltin(BuiltinStrings::Str_Empty);
  return s;
}

// ---- comparisons ----

namespace {

bool IsNullLike(const Value& v) { return v.IsNullObject() || v.IsNullString(); }

Object* InstanceOfType(const Value& v, uint32_t typeCode) {
  if (!v.IsObject() || !v.GetObject()) return nullptr;
  const Traits* traits = v.GetObject()->GetTraits();
  // Only instances qualify. A value whose traits are class traits is skipped even when its type
  // code matches.
  return traits->GetTypeCode() == typeCode && !traits->IsClassTraits() ? v.GetObject() : nullptr;
}

XMLSupport& XMLSupportOf(Object* object) { return *object->GetVM().GetXMLSupport(); }

bool SameKindEquals(const Value& a, const Value& b, bool& equal) {
  switch (a.GetKind()) {
    case Value::Kind_Undefined:
      equal = true;
      return true;
    case Value::Kind_Boolean:
      equal = a.AsBool() == b.AsBool();
      return true;
    case Value::Kind_Int:
    case Value::Kind_UInt:
      // Both sides share a kind here, so the 32-bit patterns compare directly.
      equal = a.AsInt() == b.AsInt();
      return true;
    case Value::Kind_Number:
      equal = a.AsNumber() == b.AsNumber();
      return true;
    case Value::Kind_ThunkFunction:
      equal = a.GetThunk() == b.GetThunk();
      return true;
    case Value::Kind_String:
      // One node per text; the null string equals only itself.
      equal = IsNullLike(a) ? IsNullLike(b) : a.GetStringNode() == b.GetStringNode();
      return true;
    case Value::Kind_MethodInd:
    case Value::Kind_VTableInd:
    case Value::Kind_VTableIndClosure:
      equal = a.GetIndex() == b.GetIndex() && a.GetOwner() == b.GetOwner();
      return true;
    case Value::Kind_ThunkClosure:
      equal = a.GetThunk() == b.GetThunk() && a.GetOwner() == b.GetOwner();
      return true;
    case Value::Kind_Namespace: {
      const Namespace* x = a.GetNamespace();
      const Namespace* y = b.GetNamespace();
      // Two namespaces are equal when both are non-null, their URI nodes are the same, and their
      // kinds match. Two null namespaces are not equal.
      equal = x && y && x->GetUri().GetNode() == y->GetUri().GetNode() && x->GetKind() == y->GetKind();
      return true;
    }
    case Value::Kind_InstanceTraits:
    case Value::Kind_ClassTraits:
      equal = a.GetTraits() == b.GetTraits();
      return true;
    // Only objects reach here, null included. The same pointer is equal. Otherwise only an XML
    // pair or a QName pair is asked further, and every other pair is unequal.
    default: {
      if (a.GetGcObject() == b.GetGcObject()) {
        equal = true;
        return true;
      }
      equal = false;
      bool handled = false;
      if (Object* x = InstanceOfType(a, Traits::Type_XML)) {
        if (InstanceOfType(b, Traits::Type_XML)) return XMLSupportOf(x).EqualsXML(a, b, handled, equal);
      } else if (Object* q = InstanceOfType(a, Traits::Type_QName)) {
        if (InstanceOfType(b, Traits::Type_QName)) return XMLSupportOf(q).EqualsQName(a, b, handled, equal);
      }
      return true;
    }
  }
}

// A kind that == turns into a Number before it compares again.
bool IsNumericOrBoolean(const Value& v) {
  const Value::Kind k = v.GetKind();
  return k == Value::Kind_Boolean || k == Value::Kind_Int || k == Value::Kind_UInt;
}

}  // namespace

bool Value::AbstractEquals(const Value& left, const Value& right, bool& equal) {
  equal = false;
  // XMLList answers for itself, whichever side it is on.
  if (Object* list = InstanceOfType(left, Traits::Type_XMLList)) {
    bool handled = false;
    return XMLSupportOf(list).EqualsXMLList(left, right, handled, equal);
  }
  if (Object* list = InstanceOfType(right, Traits::Type_XMLList)) {
    bool handled = false;
    return XMLSupportOf(list).EqualsXMLList(right, left, handled, equal);
  }
  Value a(left);
  Value b(right);
  // Each round turns at least one side into a Number or a primitive; four rounds always end it.
  for (int round = 0; round < 6; ++round) {
    // For example, 5 against 5u: the int becomes 5.0, then the uint becomes 5.0, and the Numbers
    // compare equal on the third round.
    if (a.GetKind() == b.GetKind()) return SameKindEquals(a, b, equal);
    for (int side = 0; side < 2; ++side) {
      const Value& x = side == 0 ? a : b;
      const Value& y = side == 0 ? b : a;
      // An XML value on either side may settle the comparison itself. When it leaves handled
      // false, the general rules continue.
      if (Object* xml = InstanceOfType(x, Traits::Type_XML)) {
        bool handled = false;
        if (!XMLSupportOf(xml).EqualsValue(x, y, handled, equal)) return false;
        if (handled) return true;
      }
    }
    // The null string stands for null: equal to null and to undefined, to nothing else.
    if (IsNullLike(a) && IsNullLike(b)) {
      equal = true;
      return true;
    }
    if (a.IsUndefined() || b.IsUndefined()) {
      equal = IsNullLike(a.IsUndefined() ? b : a);
      return true;
    }
    if (IsNullLike(a) || IsNullLike(b)) {
      equal = false;
      return true;
    }
    const Kind ka = a.GetKind();
    const Kind kb = b.GetKind();
    if ((ka == Kind_Number && kb == Kind_String) || (ka == Kind_String && kb == Kind_Number)) {
      double x = 0, y = 0;
      // Neither side is an object here, so these conversions run no script.
      a.ToNumber(x);
      b.ToNumber(y);
      equal = x == y;
      return true;
    }
    if (IsNumericOrBoolean(a) || IsNumericOrBoolean(b)) {
      // Only one side converts per round: true == "1" makes true into 1.0, and the next round
      // compares 1 with "1" as Numbers.
      Value& converted = IsNumericOrBoolean(a) ? a : b;
      double number = 0;
      converted.ToNumber(number);
      converted.SetNumber(number);
      continue;
    }
    const bool aObject = ka == Kind_Object;
    const bool bObject = kb == Kind_Object;
    if ((aObject && (kb == Kind_String || kb == Kind_Number)) || (bObject && (ka == Kind_String || ka == Kind_Number))) {
      Value& reduced = aObject ? a : b;
      Value primitive;
      // The object is reduced with no hint, so a Date compares as text. The loop then starts again
      // with the primitive.
      if (!reduced.GetObject()->ToPrimitive(primitive, 0)) return false;
      reduced.Swap(primitive);
      continue;
    }
    // Any other pair of kinds, such as an object against a namespace or a function, is unequal.
    return true;
  }
  // If the rounds run out, equal stays false.
  return true;
}

namespace {

// Step 2 of the relational comparison: the primitive a side compares as.
bool RelationalPrimitive(const Value& v, Value& out) {
  switch (v.GetKind()) {
    case Value::Kind_ThunkFunction:
    case Value::Kind_VTableInd:
    case Value::Kind_ThunkClosure:
    case Value::Kind_VTableIndClosure:
      out.SetNumber(0.0);
      return true;
    case Value::Kind_Namespace:
      if (v.GetNamespace()) {
        out.AssignString(v.GetNamespace()->GetUri());
      } else {
        out.SetNumber(0.0);
      }
      return true;
    case Value::Kind_MethodInd:
    case Value::Kind_InstanceTraits:
    case Value::Kind_ClassTraits:
      out.SetNumber(0.0);
      return true;
    case Value::Kind_String:
      // The null string compares as +0, as null does.
      if (v.IsNullString()) {
        out.SetNumber(0.0);
      } else {
        out.Assign(v);
      }
      return true;
    case Value::Kind_Object:
      // Objects are reduced with hint 1, so valueOf is called first.
      if (Object* object = v.GetObject()) return object->ToPrimitive(out, 1);
      out.SetNumber(0.0);
      return true;
    default:
      out.Assign(v);
      return true;
  }
}

// Same kinds of int, uint, Number or String; false for any other pair.
bool CompareSameKind(const Value& a, const Value& b, int& result) {
  if (a.GetKind() != b.GetKind()) return false;
  switch (a.GetKind()) {
    case Value::Kind_Int:
      result = a.AsInt() < b.AsInt() ? Value::Compare_Less : Value::Compare_NotLess;
      return true;
    case Value::Kind_UInt:
      result = a.AsUInt() < b.AsUInt() ? Value::Compare_Less : Value::Compare_NotLess;
      return true;
    case Value::Kind_Number:
      if (std::isnan(a.AsNumber()) || std::isnan(b.AsNumber())) {
        result = Value::Compare_Undefined;
      } else {
        result = a.AsNumber() < b.AsNumber() ? Value::Compare_Less : Value::Compare_NotLess;
      }
      return true;
    case Value::Kind_String: {
      // Null strings are refused so that Compare turns them into +0.
      if (a.IsNullString() || b.IsNullString()) return false;
      const ASStringNode* x = a.GetStringNode();
      const ASStringNode* y = b.GetStringNode();
      const int c = std::memcmp(x->text, y->text, x->size < y->size ? x->size : y->size);
      // Byte order, with a proper prefix first: "ab" < "abc", and "B" < "a".
      result = (c < 0 || (c == 0 && x->size < y->size)) ? Value::Compare_Less : Value::Compare_NotLess;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool Value::Compare(const Value& a, const Value& b, int& result) {
  // The fast path runs no conversion. Different kinds, or any other same-kind pair, go through
  // primitives.
  if (CompareSameKind(a, b, result)) return true;
  Value x, y;
  if (!RelationalPrimitive(a, x) || !RelationalPrimitive(b, y)) return false;
  // Two objects whose valueOf both return Strings compare here as texts.
  if (CompareSameKind(x, y, result)) return true;
  double m = 0, n = 0;
  // Mixed primitives compare as Numbers: "10" against 9 gives 10 against 9, which is NotLess, and
  // int 3 against 3.5 gives Less.
  if (!x.ToNumber(m) || !y.ToNumber(n)) return false;
  if (std::isnan(m) || std::isnan(n)) {
    result = Compare_Undefined;
  } else {
    result = m < n ? Compare_Less : Compare_NotLess;
  }
  return true;
}

// ---- array indexes ----

bool Value::ToArrayIndex(uint32_t& index) const {
  switch (GetKind()) {
    case Kind_Int:
      if (AsInt() < 0) return false;
      index = uint32_t(AsInt());
      return true;
    case Kind_UInt:
      index = AsUInt();
      return true;
    case Kind_Number: {
      const double d = AsNumber();
      // NaN fails !(d >= 0), -0 passes as index 0, and 1.5 fails the integral test.
      if (!(d >= 0) || d > 4294967295.0 || d != std::floor(d)) return false;
      index = uint32_t(d);
      return true;
    }
    case Kind_String:
      return ArrayIndexFromText(GetStringNode(), index);
    default:
      return false;
  }
}

bool Value::ToStrictArrayIndex(uint32_t& index) const {
  switch (GetKind()) {
    case Kind_Int:
    case Kind_UInt:
    case Kind_Number:
      // Each number counts, wrapped: -1 gives 4294967295, and 1.5 gives 1.
      return ToUInt32(index);
    case Kind_String:
      return StrictArrayIndexFromText(GetStringNode(), index);
    default:
      return false;
  }
}

}  // namespace Calyxa::Orl::AS3
