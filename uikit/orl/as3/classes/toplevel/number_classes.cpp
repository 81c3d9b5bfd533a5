/*
 * Implements the class objects of Number, int and uint. Each constructor writes its constants into
 * raw storage just past the Class base, and the member-slot tables expose those bytes to scripts
 * by offset. The six prototype methods of each class come from one set of templates, instantiated
 * once per numeric kind, gathered in three method tables and installed by InitPrototype after the
 * base prototype setup. ToText writes the radix texts, Digits the fixed, exponential and precision
 * texts, and ValueOf returns the receiver after a kind check.
 */
#include "uikit/orl/as3/classes/toplevel/number_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/msg_format.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// Bit patterns, so that the quiet NaN carries its sign bit as the kernel's NaN does and
// MIN_VALUE is the smallest normal double.
constexpr uint64_t kNumberConstantBits[5] = {0xFFF8000000000000, 0xFFF0000000000000, 0x7FF0000000000000,
                                             0x0010000000000000, 0x7FEFFFFFFFFFFFFF};

template <typename T>
T* ConstantsOf(Class* object, unsigned offset) {
  // Addresses raw storage by a byte offset from the class object. Callers pass kConstantsOffset,
  // which the header sets to sizeof(Class), so the constants lie directly past the base.
  return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

// Selects which Value kind a template instantiation accepts as its receiver.
enum NumberKind { Kind_Number, Kind_Int, Kind_UInt };

bool IsKind(const Value& v, NumberKind kind) {
  // Kind_UInt is handled by the default branch.
  switch (kind) {
    case Kind_Number:
      return v.GetKind() == Value::Kind_Number;
    case Kind_Int:
      return v.GetKind() == Value::Kind_Int;
    default:
      return v.GetKind() == Value::Kind_UInt;
  }
}

double AsDouble(const Value& v) {
  // Widens an int or uint receiver to double; any other kind is read as a Number.
  switch (v.GetKind()) {
    case Value::Kind_Int:
      return v.AsInt();
    case Value::Kind_UInt:
      return v.AsUInt();
    default:
      return v.AsNumber();
  }
}

// The digits methods: toFixed (f), toExponential (E) and toPrecision (G) through the kernel's
// double formatter; a decimal comma of the C library's locale becomes a point there. Non-finite
// values give NaN, Infinity and -Infinity.
template <NumberKind Kind, char Letter>
void Digits(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  // Without an argument the count stays 0. That passes for toFixed and toExponential but fails
  // toPrecision's range. A failed conversion returns without assigning a result.
  uint32_t digits = 0;
  if (argc > 0 && !argv[0].ToUInt32(digits)) return;
  // toPrecision accepts 1 to 21 digits and the other two accept 0 to 20. A negative count
  // converted to uint32 lands far above either bound and raises RangeError 1002.
  const bool ok = Letter == 'G' ? digits >= 1 && digits <= 21 : digits <= 20;
  if (!ok) {
    vm.ThrowRangeError(VM::Error(vm, 1002));
    return;
  }
  const double value = AsDouble(thisValue);
  // The C library spells these "nan", "-nan" or "inf"; scripts see ActionScript's own words.
  if (!std::isfinite(value)) {
    result.AssignString(vm.MakeConstString(std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity"));
    return;
  }
  DoubleFormatter formatter(nullptr, value);
  char spec[16];
  // The spec is the letter, a colon and the precision: toFixed(2) builds "f:.2" and
  // toPrecision(21) builds "G:.21". Sixteen bytes hold any count that passed the check.
  std::snprintf(spec, sizeof(spec), "%c:.%u", Letter, unsigned(digits));
  formatter.Parse(StringSpan{spec, std::strlen(spec)});
  formatter.Convert();
  const StringSpan text = formatter.GetResult();
  result.AssignString(vm.MakeString(text.text, text.size));
}

// toString and toLocaleString with an optional radix: Number takes 2 to 36 (a finite value in
// another radix is written as its int), int and uint 2 to 16.
template <NumberKind Kind>
void ToText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  if (!IsKind(thisValue, Kind)) {
    vm.ThrowTypeError(VM::Error(vm, 1004));
    return;
  }
  uint32_t radix = 10;
  // An undefined radix keeps 10, just as a missing argument does. A failed conversion returns with
  // nothing assigned.
  if (argc > 0 && !argv[0].IsUndefined() && !argv[0].ToUInt32(radix)) return;
  // Number accepts a radix up to 36, while int and uint accept up to 16. This is checked before
  // any digit is written, so int's toString(17) raises RangeError 1003.
  if (radix < 2 || radix > (Kind == Kind_Number ? 36u : 16u)) {
    vm.ThrowRangeError(VM::Error(vm, 1003));
    return;
  }
  // Number in radix 10, and NaN or an infinity in any radix, go through the kernel's
  // NumberToString, so the radix loop below only sees finite values.
  if (Kind == Kind_Number && (radix == 10 || !std::isfinite(thisValue.AsNumber()))) {
    char text[40];
    const size_t size = NumberToString(text, sizeof(text), thisValue.AsNumber());
    result.AssignString(vm.MakeString(text, size));
    return;
  }
  // The digit writer knows the sixteen digits 0-f: a Number's radix past 16 writes its digits
  // the same way, each digit past 'f' as the letters continue.
  int64_t n = 0;
  // An int64 holds both uint's maximum and the negation of int's minimum, -2147483648, without
  // overflow.
  if (Kind == Kind_UInt) {
    n = thisValue.AsUInt();
  } else if (Kind == Kind_Int) {
    n = thisValue.AsInt();
  } else {
    // A Number in another radix is converted to int32 by ToInt32 and written from that integer.
    int32_t i = 0;
    thisValue.ToInt32(i);
    n = i;
  }
  char digits[40];
  // Digits are written backwards from the end of the buffer. Its 40 bytes exceed the longest case:
  // 32 binary digits plus a sign.
  char* p = digits + sizeof(digits);
  uint64_t magnitude = n < 0 ? uint64_t(-n) : uint64_t(n);
  // Trace for int -255 in radix 16: magnitude 255 gives 'f' (255 % 16 = 15), then 15 gives 'f',
  // then 0 ends the loop, and the sign makes "-ff". Zero still writes one '0' because the loop
  // body runs before the test.
  do {
    *--p = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % radix];
    magnitude /= radix;
  } while (magnitude);
  if (n < 0) *--p = '-';
  // The length is the span from p to the end of the buffer.
  result.AssignString(vm.MakeString(p, size_t(digits + sizeof(digits) - p)));
}

template <NumberKind Kind>
void ValueOf(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // A receiver of another kind, such as an int passed to Number's valueOf, raises TypeError 1004;
  // no conversion is tried.
  if (!IsKind(thisValue, Kind)) {
    vm.ThrowTypeError(VM::Error(vm, 1004));
    return;
  }
  result.Assign(thisValue);
}

// Number's radix methods use kStringOfNumber, while int's and uint's radix methods and every
// digits method use kStringOfUInt. The two arrays differ only in their second record.
const ClassTypeRecord* const kStringOfNumber[2] = {&kStringType, &kNumberType};
const ClassTypeRecord* const kStringOfUInt[2] = {&kStringType, &kUIntType};

// Expands to the six entries that kNumberMethodCount counts. toString and toLocaleString share
// ToText, so both give identical texts.
#define NUMBER_METHODS(Kind, RadixTypes)                                                                              \
  {                                                                                                                \
    {&ToText<Kind>, RadixTypes, "toString", kAS3NamespaceURI, PackMethod(0, 0, 1, true), nullptr},                 \
        {&ToText<Kind>, RadixTypes, "toLocaleString", kAS3NamespaceURI, PackMethod(0, 0, 1, true), nullptr},       \
        {&ValueOf<Kind>, kUntypedArgs, "valueOf", kAS3NamespaceURI, PackMethod(0, 0, 0), nullptr},                 \
        {&Digits<Kind, 'E'>, kStringOfUInt, "toExponential", kAS3NamespaceURI, PackMethod(0, 0, 1, true), nullptr}, \
        {&Digits<Kind, 'f'>, kStringOfUInt, "toFixed", kAS3NamespaceURI, PackMethod(0, 0, 1, true), nullptr},       \
        {&Digits<Kind, 'G'>, kStringOfUInt, "toPrecision", kAS3NamespaceURI, PackMethod(0, 0, 1, true), nullptr},   \
  }

}  // namespace

// One table per numeric kind; each instantiates the templates with its own kind, so the receiver
// checks differ.
const MethodThunkEntry kNumberMethods[kNumberMethodCount] = NUMBER_METHODS(Kind_Number, kStringOfNumber);
const MethodThunkEntry kIntMethods[kNumberMethodCount] = NUMBER_METHODS(Kind_Int, kStringOfUInt);
const MethodThunkEntry kUIntMethods[kNumberMethodCount] = NUMBER_METHODS(Kind_UInt, kStringOfUInt);

#undef NUMBER_METHODS

namespace {

void InstallPrototype(Object* prototype, const MethodThunkEntry* methods) {
  // Adds every entry of the given table to the prototype, after the caller has run the base Class
  // setup.
  for (size_t i = 0; i < kNumberMethodCount; ++i) AddPrototypeFunction(*prototype, methods[i]);
}

}  // namespace

void NumberClass::InitPrototype(Object* prototype) {
  Class::InitPrototype(prototype);
  InstallPrototype(prototype, kNumberMethods);
}

void intClass::InitPrototype(Object* prototype) {
  Class::InitPrototype(prototype);
  InstallPrototype(prototype, kIntMethods);
}

void uintClass::InitPrototype(Object* prototype) {
  Class::InitPrototype(prototype);
  InstallPrototype(prototype, kUIntMethods);
}

NumberClass::NumberClass(ClassTraits* traits) : Class(traits) {
  // memcpy copies the five 64-bit patterns byte for byte into the double storage, so each constant
  // keeps the exact bits of the table, including the NaN's sign bit. The order of the table fixes
  // which member name reads which pattern.
  std::memcpy(ConstantsOf<double>(this, kConstantsOffset), kNumberConstantBits, sizeof(kNumberConstantBits));
}

intClass::intClass(ClassTraits* traits) : Class(traits) {
  // int's MIN_VALUE goes at offset 0 and MAX_VALUE at offset 4, the offsets kIntClassMembers
  // reads.
  ConstantsOf<int32_t>(this, kConstantsOffset)[0] = INT32_MIN;
  ConstantsOf<int32_t>(this, kConstantsOffset)[1] = INT32_MAX;
}

uintClass::uintClass(ClassTraits* traits) : Class(traits) {
  // uint's limits sit at the same offsets, 0 and 4, that kUIntClassMembers reads.
  ConstantsOf<uint32_t>(this, kConstantsOffset)[0] = 0;
  ConstantsOf<uint32_t>(this, kConstantsOffset)[1] = UINT32_MAX;
}

// Each name reads the double at kConstantsOffset plus 8 times its position, matching the
// constructor's copy of kNumberConstantBits. Reordering either one alone swaps the constants'
// names.
const MemberSlotEntry kNumberClassMembers[5] = {
    {"NaN", nullptr, PackMember(NumberClass::kConstantsOffset, Storage_Number, true)},
    {"NEGATIVE_INFINITY", nullptr, PackMember(NumberClass::kConstantsOffset + 8, Storage_Number, true)},
    {"POSITIVE_INFINITY", nullptr, PackMember(NumberClass::kConstantsOffset + 16, Storage_Number, true)},
    {"MIN_VALUE", nullptr, PackMember(NumberClass::kConstantsOffset + 24, Storage_Number, true)},
    {"MAX_VALUE", nullptr, PackMember(NumberClass::kConstantsOffset + 32, Storage_Number, true)},
};
const MemberSlotEntry kIntClassMembers[2] = {
    {"MIN_VALUE", nullptr, PackMember(intClass::kConstantsOffset, Storage_Int, true)},
    {"MAX_VALUE", nullptr, PackMember(intClass::kConstantsOffset + 4, Storage_Int, true)},
};
const MemberSlotEntry kUIntClassMembers[2] = {
    {"MIN_VALUE", nullptr, PackMember(uintClass::kConstantsOffset, Storage_UInt, true)},
    {"MAX_VALUE", nullptr, PackMember(uintClass::kConstantsOffset + 4, Storage_UInt, true)},
};

}  // namespace Calyxa::Orl::AS3
