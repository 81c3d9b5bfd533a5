#pragma once
// What the translator knows of one local, operand or scope slot: a constant, or a static type
// with whether the value may be null, and whether a with statement pushed it. Values are interned
// per translation, so two equal descriptions are one record and compare by pointer.

#include "uikit/kernel/as_string.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3 {

class ClassTraits;
class Object;
class Value;
class VM;

struct TracerValue {
  enum Kind : uint32_t {
    Kind_Void = 0,
    Kind_Undefined = 1,
    Kind_NoValue = 2,  // no path has written the slot yet; a join ignores it
    Kind_Boolean = 3,
    Kind_Number = 4,
    Kind_Int = 5,
    Kind_UInt = 6,
    Kind_String = 7,
    Kind_Object = 8,
    Kind_Type = 9,
  };
  enum Qualifier : uint32_t { MayBeNull = 0, IsNull = 1, NeverNull = 2 };
  static constexpr uint32_t kWithFlag = 1;

  uint32_t flags = 0;  // bit 0 with scope, bits 1-2 qualifier, bits 3-6 kind
  const ClassTraits* type = nullptr;
  union {
    uint8_t b;
    double d;
    int32_t i;
    uint32_t u;
    ASStringNode* s;
    Object* o;
    uint64_t bits;
  } payload{};

  Kind GetKind() const { return Kind((flags >> 3) & 0x0F); }
  Qualifier GetQualifier() const { return Qualifier((flags >> 1) & 3); }
  bool IsWith() const { return (flags & kWithFlag) != 0; }
  // A value folding may compute with; a known object is pushed as it is, never folded (its
  // conversions could run script).
  bool IsConstant() const { return GetKind() < Kind_Object || GetQualifier() == IsNull; }
  bool IsKnownObject() const { return GetKind() == Kind_Object; }
  static uint32_t MakeFlags(Kind kind, Qualifier q = MayBeNull, bool with = false) {
    return (uint32_t(kind) << 3) | (uint32_t(q) << 1) | (with ? kWithFlag : 0);
  }
};

// The interned values of one translation.
class TracerValueTable {
 public:
  explicit TracerValueTable(VM& vm);
  TracerValueTable(const TracerValueTable&) = delete;
  TracerValueTable& operator=(const TracerValueTable&) = delete;

  VM& GetVM() const { return vm_; }
  const TracerValue* Null() const { return null_; }
  const TracerValue* Undefined() const { return undefined_; }
  const TracerValue* NoValue() const { return noValue_; }
  const TracerValue* True() const { return true_; }
  const TracerValue* False() const { return false_; }
  const TracerValue* BooleanType() const { return boolean_; }
  const TracerValue* NumberType() const { return number_; }
  const TracerValue* IntType() const { return int_; }
  const TracerValue* UIntType() const { return uint_; }
  const TracerValue* Any() const;
  // The special constants of the push operations: 0 null, 1 undefined, 2 true, 3 false.
  const TracerValue* Special(unsigned index) const;

  const TracerValue* Intern(const TracerValue& v);
  const TracerValue* OfNumber(double d);
  const TracerValue* OfInt(int32_t i);
  const TracerValue* OfUInt(uint32_t u);
  const TracerValue* OfBool(bool b) const { return b ? true_ : false_; }
  const TracerValue* OfString(ASStringNode* s);
  // An object known while translating, of the given static type; never null.
  const TracerValue* OfObject(Object* o, const ClassTraits* type);
  // A value of the class's instance type: never null for the four value types.
  const TracerValue* OfType(const ClassTraits* type, TracerValue::Qualifier q = TracerValue::MayBeNull, bool with = false);
  const TracerValue* WithFlag(const TracerValue* v, bool with);
  // The constant a run-time value stands for; null for a value the translator does not hold as a
  // constant (objects, functions).
  const TracerValue* OfValue(const Value& v);
  // The run-time value of a constant.
  static void ToValue(const TracerValue& c, VM& vm, Value& out);

  // The types the typed forms look for.
  const ClassTraits* StaticType(const TracerValue* v) const;
  bool IsInt(const TracerValue* v) const { return StaticType(v) == intClass_; }
  bool IsUInt(const TracerValue* v) const { return StaticType(v) == uintClass_; }
  bool IsNumber(const TracerValue* v) const { return StaticType(v) == numberClass_; }
  bool IsBoolean(const TracerValue* v) const { return StaticType(v) == booleanClass_; }
  bool IsNumeric(const TracerValue* v) const { return IsInt(v) || IsUInt(v) || IsNumber(v); }
  // A String that is never null.
  bool IsString(const TracerValue* v) const;
  // The value holds no counted reference (a bit copy or a plain pop will do).
  bool HoldsNoReference(const TracerValue* v) const;

  // The string constants met, for the word code to keep.
  std::vector<ASString> TakeStrings() { return std::move(strings_); }

  // The join of two values where paths meet. False when the with flags differ (the caller raises
  // VerifyError 1068). strictNumbers keeps an int and a Number apart (their join is then the any
  // type), for joins no conversion can follow (into an exception handler).
  bool JoinValues(const TracerValue* c, const TracerValue* n, const TracerValue*& out, bool strictNumbers);

 private:
  static bool Equal(const TracerValue& a, const TracerValue& b);
  const TracerValue* Add(const TracerValue& v);

  VM& vm_;
  const ClassTraits* anyClass_;
  const ClassTraits* objectClass_;
  const ClassTraits* booleanClass_;
  const ClassTraits* numberClass_;
  const ClassTraits* intClass_;
  const ClassTraits* uintClass_;
  const ClassTraits* stringClass_;
  const ClassTraits* voidClass_;
  std::deque<TracerValue> records_;
  std::vector<ASString> strings_;  // the string constants, kept alive
  std::vector<std::vector<const TracerValue*>> buckets_;
  const TracerValue* null_;
  const TracerValue* void_;
  const TracerValue* undefined_;
  const TracerValue* noValue_;
  const TracerValue* true_;
  const TracerValue* false_;
  const TracerValue* boolean_;
  const TracerValue* number_;
  const TracerValue* int_;
  const TracerValue* uint_;
  const TracerValue* any_;
};

}  // namespace Calyxa::Orl::AS3
